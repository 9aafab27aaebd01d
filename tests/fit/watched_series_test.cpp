// The files of the series watched by the external plotting program: Vimbo's list of sets read as
// its writer means it (the last line never taken), sets assembled from numbered scan files, older
// files moved to free numbered names, and the closing file.  Hostile files never crash.

#include "fit/watched_series.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fit/file_name_tables.h"
#include "platform/core/error_box.h"
#include "platform/core/file_reading.h"
#include "scandata/list_files.h"
#include "tests/testkit/core.h"

namespace {

namespace fs = std::filesystem;

// Uses the "%f" form, six digits after the point, so 6.0f gives "6.000000", the same shape as the
// numbers expected in distFinis.txt. The longest float needs 39 digits, a sign, a point and six
// decimals, 47 characters, so 64 is enough.
std::string Fixed(float x) {
  char s[64];
  std::snprintf(s, sizeof s, "%f", x);
  return s;
}

// Gives each test its own temporary folder as the series folder and collects error boxes as texts
// instead of showing them. The watched sets and the mode are globals, so SetUp resets them;
// otherwise one test's sets would be seen by the next.
class WatchedSeries : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler captures this and writes to boxes, so it must not outlive the fixture; the
    // handler it replaces is kept for TearDown to put back.
    previous_ =
        platform::SetErrorBoxHandler([this](const std::string& text, bool) { boxes.push_back(text); });
    szSeriesFolder = folder.str();
    bWatchListMode = false;
    aWatchedSets.clear();
  }
  void TearDown() override {
    platform::SetErrorBoxHandler(previous_);
    szSeriesFolder.clear();
    aWatchedSets.clear();
    FreeFileNameTables();
  }
  void Touch(const std::string& name) { testkit::WriteFile(folder.file(name), "x\n"); }
  // Both ends are included and the numbers are padded to five digits: ("FI1", 1, 3) makes
  // 00001.FI1, 00002.FI1 and 00003.FI1.
  void TouchNumbers(const std::string& ext, int first, int last) {
    for (int k = first; k <= last; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%05d.%s", k, ext.c_str());
      Touch(name);
    }
  }
  // The names listed in a list file, read back through the list reader.
  std::vector<std::string> Listed(const std::string& listPath) {
    std::string text;
    // EXPECT rather than ASSERT, because the fatal macros return without a value and so cannot
    // stand in a function that returns one.
    EXPECT_EQ(ReadListText(listPath, kMaxListTextChars, text), 0);
    const ParsedList parsed = ParseListText(text);
    std::vector<std::string> names;
    // Entry 0 is the folder, checked below, so the file names start at entry 1.
    for (std::size_t i = 1; i < parsed.entries.size(); ++i) names.push_back(parsed.entries[i]);
    EXPECT_EQ(parsed.entries.empty() ? "" : parsed.entries[0], folder.path().string());
    return names;
  }
  // Must format names exactly as TouchNumbers does, since the lists are compared name by name.
  static std::vector<std::string> Numbered(const std::string& ext, std::vector<int> numbers) {
    std::vector<std::string> names;
    for (int k : numbers) {
      char name[32];
      std::snprintf(name, sizeof name, "%05d.%s", k, ext.c_str());
      names.push_back(name);
    }
    return names;
  }

  testkit::TempFolder folder;
  // Texts in the order they were raised. Tests that run several cases clear it between them, so
  // that the counts are per case.
  std::vector<std::string> boxes;

 private:
  platform::ErrorBoxHandler previous_;
};

TEST_F(WatchedSeries, TheLastLineIsNeverTakenSoTheWriterEndsWithAnEmptyLine) {
  // The text holds the lines a, b and an empty one; dropping the last leaves a and b. Without the
  // extra newline b is itself the last line and is lost.
  EXPECT_EQ(TakenLines("a\nb\n\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(TakenLines("a\nb\n"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(TakenLines("a\nb"), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(TakenLines("a").empty());
  EXPECT_TRUE(TakenLines("").empty());
}

TEST_F(WatchedSeries, LinesParseAsWordsOfAnyLengthAndThreeWholeNumbers) {
  // Outside list mode a line needs two words and then three whole numbers, and further words are
  // ignored. In list mode a line is one path: an empty line passes, a blank inside the path does
  // not.
  struct Case {
    const char* line;
    bool listMode;
    bool parses;
  } cases[] = {{"None FI1 1 100 1", false, true},   {"pre RA2 3 9 2 extra", false, true},
               {"None FI1 1 100", false, false},    {"None FI1 a 100 1", false, false},
               {"None FI1 1 x100 1", false, false}, {"", false, false},
               {"/data/list.FI1", true, true},      {"", true, true},
               {"/data/my list.FI1", true, false}};
  for (const Case& c : cases) {
    std::vector<WatchedLine> out;
    EXPECT_EQ(ParseWatchedLines({c.line}, c.listMode, out), c.parses) << c.line;
  }
  std::vector<WatchedLine> out;
  const std::string longWord(5000, 'p');
  // One line joins several edge cases: words of 5000 characters, a negative first number, a last
  // number beyond int, an explicit plus sign and a trailing carriage return from a Windows line
  // end.
  ASSERT_TRUE(ParseWatchedLines({longWord + " " + longWord + " -2 99999999999 +3\r"}, false, out));
  EXPECT_EQ(out[0].words[0].size(), 5000u);
  EXPECT_EQ(out[0].first, -2);
  EXPECT_EQ(out[0].last, 2147483647);  // kept inside the int range
  EXPECT_EQ(out[0].step, 3);
}

TEST_F(WatchedSeries, TwoSetsByScanNumbersWithTheirStepsAndTheFinalEmptyLine) {
  TouchNumbers("FI1", 1, 100);
  TouchNumbers("FI2", 1, 100);
  testkit::WriteFile(folder.file("toBeProcessed.txt"), "None FI1 1 100 1\nNone FI2 1 100 5\n\n");
  ASSERT_TRUE(ReadWatchedLists());
  ASSERT_EQ(aWatchedSets.size(), 2u);
  EXPECT_EQ(aWatchedSets[0].name, "FI1");
  EXPECT_EQ(aWatchedSets[1].name, "FI2");
  EXPECT_EQ(aWatchedSets[0].listFile, folder.file("list.FI1"));
  std::vector<int> all, stepped;
  for (int k = 1; k <= 100; ++k) all.push_back(k);
  // Steps of 5 from 1 give 1, 6, ... 96. The next would be 101, past the end, yet the last number
  // 100 is listed too, so the set has 21 names.
  for (int k = 1; k <= 96; k += 5) stepped.push_back(k);
  stepped.push_back(100);
  EXPECT_EQ(Listed(aWatchedSets[0].listFile), Numbered("FI1", all));
  EXPECT_EQ(Listed(aWatchedSets[1].listFile), Numbered("FI2", stepped));
  EXPECT_TRUE(boxes.empty());

  // Without the final empty line the second set is not taken.
  testkit::WriteFile(folder.file("toBeProcessed.txt"), "None FI1 1 100 1\nNone FI2 1 100 5\n");
  // A new reading replaces the sets of the one before: the count is 1, not 3.
  ASSERT_TRUE(ReadWatchedLists());
  EXPECT_EQ(aWatchedSets.size(), 1u);
}

TEST_F(WatchedSeries, SetsFromMissingFilesAsAUserWouldExpect) {
  TouchNumbers("FI1", 1, 99);  // 100 missing
  std::string list;
  // A gap in the numbering is passed over without a message; the set simply has 99 names.
  ASSERT_TRUE(BuildFileSet(&list, "", "FI1", 1, 100, 1));
  EXPECT_EQ(Listed(list).size(), 99u);
  EXPECT_TRUE(boxes.empty());

  const struct {
    int first, last, step;
    const char* message;
  } failures[] = {{1, 100, 1, "\aproblem creating list FI3: only 0 files found"},
                  {100, 1, 1, "\aproblem creating list FI3: only 0 files found"}};  // last below first
  for (const auto& f : failures) {
    boxes.clear();
    EXPECT_FALSE(BuildFileSet(&list, "", "FI3", f.first, f.last, f.step));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], f.message);
  }
  // A step of 0 would never reach the last number: taken as 1.
  TouchNumbers("FI4", 1, 3);
  ASSERT_TRUE(BuildFileSet(&list, "", "FI4", 1, 3, 0));
  EXPECT_EQ(Listed(list), Numbered("FI4", {1, 2, 3}));
}

TEST_F(WatchedSeries, AFailingSetEndsTheReadingAndKeepsTheSetsBeforeIt) {
  TouchNumbers("FI1", 1, 5);
  testkit::WriteFile(folder.file("toBeProcessed.txt"), "None FI1 1 5 1\nNone FI9 1 5 1\nNone FI1 1 5 2\n\n");
  ASSERT_TRUE(ReadWatchedLists());
  EXPECT_EQ(aWatchedSets.size(), 1u);
  ASSERT_EQ(boxes.size(), 2u);
  // Two boxes for one failure: BuildFileSet reports the count first, then the reader names the
  // line, counted from 1, and quotes it.
  EXPECT_EQ(boxes[0], "\aproblem creating list FI9: only 0 files found");
  EXPECT_EQ(boxes[1], "\aproblem creating list #2: None FI9 1 5 1");
}

TEST_F(WatchedSeries, ListModeTakesPathsAndPassesOverEmptyLines) {
  bWatchListMode = true;
  // List mode reads listOfLists.txt instead of toBeProcessed.txt. The test creates neither listed
  // path, so a set is taken without its list file having to exist.
  testkit::WriteFile(folder.file("listOfLists.txt"), "/a/list.RA1\n\n/b/list.RA2\n\n");
  ASSERT_TRUE(ReadWatchedLists());
  ASSERT_EQ(aWatchedSets.size(), 2u);
  EXPECT_EQ(aWatchedSets[0].listFile, "/a/list.RA1");
  EXPECT_EQ(aWatchedSets[1].listFile, "/b/list.RA2");
  // In list mode the whole path serves as the name; with scan numbers it is the extension.
  EXPECT_EQ(aWatchedSets[0].name, "/a/list.RA1");
}

TEST_F(WatchedSeries, HostileFilesEndTheReadingWithAMessageAndNeverCrash) {
  const std::string path = folder.file("toBeProcessed.txt");
  // The result and the message vary independently: an empty file fails silently, while a single
  // unfinished line succeeds with no sets. The explicit length in the second case keeps the bytes
  // after the embedded zero, where a plain C string would end.
  struct Case {
    std::string text;
    bool result;
    std::string box;
  } cases[] = {{"", false, ""},
               {std::string("\x01\xff\x00\x7f junk\n\n", 12), false, "\aparsing error of " + path},
               {"None FI1 1 100 1", true, ""},  // a missing last line: nothing taken, no set
               {std::string(100000, 'z') + "\n\n", false, "\aparsing error of " + path}};
  for (const Case& c : cases) {
    boxes.clear();
    testkit::WriteFile(path, c.text);
    const bool read = ReadWatchedLists();
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], c.box);
    }
    EXPECT_EQ(read, c.result);
    EXPECT_TRUE(aWatchedSets.empty());
  }
  // A missing file gets the opening message, unlike an empty one, which gives none.
  fs::remove(path);
  boxes.clear();
  EXPECT_FALSE(ReadWatchedLists());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "\n\aAttention: could not open " + path);
}

TEST_F(WatchedSeries, AFolderOrAFailedReadCannotBeOpened) {
  const std::string path = folder.file("toBeProcessed.txt");
  fs::create_directory(path);
  EXPECT_FALSE(ReadWatchedLists());
  // The folder has to go first, as a file cannot be written under a name a folder holds.
  fs::remove(path);
  testkit::WriteFile(path, "None FI1 1 3 1\n\n");
  {
    // The fault lasts only for this block, so the file exists and the reading alone fails.
    platform::ScopedReadFault fault(5);
    EXPECT_FALSE(ReadWatchedLists());
  }
  // Boxes are not cleared in between: one identical message from each of the two readings.
  EXPECT_EQ(boxes, std::vector<std::string>(2, "\n\aAttention: could not open " + path));
  EXPECT_TRUE(aWatchedSets.empty());
}

TEST_F(WatchedSeries, OlderFilesMoveToTheFirstFreeNumber) {
  Touch("listOfLists.txt");
  Touch("listOfLists(1).txt");
  int n = 1;
  EXPECT_EQ(NumberedFreeName(folder.file("listOfLists.txt"), 1, &n), folder.file("listOfLists(2).txt"));
  EXPECT_EQ(n, 2);
  // The search starts at n, now 2, so the result is number 2 although no SerialFit file exists at
  // all. Passing the number on gives files moved together the same number.
  EXPECT_EQ(NumberedFreeName(folder.file("SerialFit.pptx"), n, &n), folder.file("SerialFit(2).pptx"));
}

TEST_F(WatchedSeries, DistFinisHasOneLinePerSetReadAndForgetsThem) {
  aWatchedSets = {{"/a/list.FI1", "FI1"}, {"/a/list.FI2", "FI2"}, {"/a/list.FI3", "FI3"}};
  // The result arrays count from 1 while aWatchedSets counts from 0: the set at index 0 uses row
  // 1. Row 2 is left alone, so its expected text is built from whatever it holds.
  pWatchedRmsd[1] = 0.01f, pWatchedMeniscus[1] = 6.0f, pWatchedFf0[1] = 1.25f;
  pWatchedRmsd[3] = 0.03f, pWatchedMeniscus[3] = 6.1f, pWatchedFf0[3] = 1.5f;
  ASSERT_TRUE(WriteDistFinis());
  // Every set read has its line; set 2, not processed, keeps what its row held.
  const std::string text = testkit::ReadFile(folder.file("distFinis.txt"));
  EXPECT_EQ(text, "FI1\t0.010000\t6.000000\t1.250000\nFI2\t" + Fixed(pWatchedRmsd[2]) + "\t" +
                      Fixed(pWatchedMeniscus[2]) + "\t" + Fixed(pWatchedFf0[2]) +
                      "\nFI3\t0.030000\t6.100000\t1.500000\n");
  EXPECT_TRUE(aWatchedSets.empty());
  // No such folder exists, so the file cannot be created. The failure is reported even though the
  // first write has already emptied the sets.
  szSeriesFolder = folder.file("missing") + "/";
  EXPECT_FALSE(WriteDistFinis());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("please create manually to stop Vimbo's watch"), std::string::npos);
}

}  // namespace
