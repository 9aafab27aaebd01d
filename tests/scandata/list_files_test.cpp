// List files and the load list: the two forms of list text with their comments and line ends,
// reading a list into the load list, writing the load list back, and the edits of cell and
// folder that the batch fits make.

#include "scandata/list_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"

namespace {

// Copies the 1-based global load list into a 0-based vector, so entry 1 becomes element 0 and a
// whole list can be compared in one expectation. With nTmpFileNames at 0 the result is empty.
std::vector<std::string> LoadList() {
  std::vector<std::string> list;
  for (int i = 1; i <= nTmpFileNames; ++i) list.push_back(ppTmpFileName[i]);
  return list;
}

// The load list and its paths live in globals, so they are reset on both sides of each test;
// otherwise entries from one test would show up in the next.
class ListFiles : public ::testing::Test {
 protected:
  void SetUp() override { ResetScanDataGlobals(); }
  void TearDown() override {
    ResetScanDataGlobals();
    // ReadListFile leaves the factor of the last list here, 2 after the first list read below, so
    // it goes back to 1 for later tests.
    nLoadEveryNth = 1;
  }
  testkit::TempFolder folder;
  // Records the message boxes, so tests can count a refusal by its text or check that none was
  // shown.
  testkit::ScriptedDialogHost dialogs;
};

TEST(ListText, FormsCommentsAndLineEnds) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> entries;
    int everyNth;
    bool newForm;
  };
  // A percent sign cuts the rest of its line but not the blank before it, hence the entry "/d "
  // with its trailing space. The old form has no tag line, and there the underscore before the
  // extension becomes a dot with the case kept: scan_ra1 gives scan.ra1. Of n=12345 only the first
  // four digits count, giving 1234.
  const std::vector<Case> cases = {
      {"new form", "newformat n=2\n/d\na.RA1\nb.RA1\n", {"/d", "a.RA1", "b.RA1"}, 2, true},
      {"tag in any case", "NEWFORMAT N=1\n/d\na.RA1\n", {"/d", "a.RA1"}, 1, true},
      {"factor of four digits at most", "newformat n=12345\n/d\na.RA1\n", {"/d", "a.RA1"}, 1234, true},
      {"no factor", "newformat n=\n/d\na.RA1\n", {"/d", "a.RA1"}, 1, true},
      {"old form", "/d\nscan_ra1\nb_RA1\n", {"/d", "scan.ra1", "b.RA1"}, 1, false},
      {"comment line first", "% cell 2\n/d\na.RA1\n", {"/d", "a.RA1"}, 1, false},
      {"indented comment line", "newformat n=1\n  % note\n/d\na.RA1\n", {"/d", "a.RA1"}, 1, true},
      {"comment after an entry", "newformat n=1\n/d %run 3\na.RA1% best\n", {"/d ", "a.RA1"}, 1, true},
      {"CR LF", "newformat n=1\r\n/d\r\na.RA1\r\nb.RA1\r\n", {"/d", "a.RA1", "b.RA1"}, 1, true},
      {"no final line end", "newformat n=1\n/d\na.RA1", {"/d", "a.RA1"}, 1, true},
      {"an empty line ends the entries", "newformat n=1\n/d\na.RA1\n\nb.RA1\n", {"/d", "a.RA1"}, 1, true},
      {"one full path", "newformat n=1\n/d/a.RA1\n", {"/d/a.RA1"}, 1, true},
  };
  for (const Case& c : cases) {
    const ParsedList list = ParseListText(c.text);
    EXPECT_EQ(list.entries, c.entries) << c.what;
    EXPECT_EQ(list.everyNth, c.everyNth) << c.what;
    EXPECT_EQ(list.newForm, c.newForm) << c.what;
  }
}

TEST(ListText, EveryNthRuleKeepsTheFirstOfEachGroup) {
  // Element 0 is the folder and is not counted: a factor of 2 keeps files 1, 3 and 5, a factor of
  // 4 keeps 1 and 5, and 0 keeps all six. A selection with a single entry is a full path, which
  // stays whatever the factor.
  const FileSelection six{"/d", "1", "2", "3", "4", "5", "6"};
  EXPECT_EQ(KeptFileEntries(six, 2), (std::vector<std::string>{"1", "3", "5"}));
  EXPECT_EQ(KeptFileEntries(six, 4), (std::vector<std::string>{"1", "5"}));
  EXPECT_EQ(KeptFileEntries(six, 0), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(KeptFileEntries({"/d/a.RA1"}, 3), (std::vector<std::string>{"/d/a.RA1"}));
}

TEST_F(ListFiles, ReadingAListGivesTheLoadListItsFullPaths) {
  const std::string list = folder.file("list.RA1");
  // With n=2 the first of each pair stays: a and c are kept, b is dropped.
  testkit::WriteFile(list, "newformat n=2\n/data/run\na.RA1\nb.RA1\nc.RA1\n");
  EXPECT_EQ(ReadListFile(list), 0);
  EXPECT_EQ(LoadList(), (std::vector<std::string>{"/data/run/a.RA1", "/data/run/c.RA1"}));
  EXPECT_EQ(nLoadEveryNth, 2);
  EXPECT_STREQ(szLoadPath, "/data/run");
  EXPECT_STREQ(szDataDir, "/data/run/");

  // A list that names one file after its folder: that file.
  testkit::WriteFile(list, "newformat n=1\n/data/run\nb.RA1\n");
  EXPECT_EQ(ReadListFile(list), 0);
  EXPECT_EQ(LoadList(), (std::vector<std::string>{"/data/run/b.RA1"}));

  // A list that cannot be opened changes nothing.
  EXPECT_EQ(ReadListFile(folder.file("nothing.RA1")), 1);
  EXPECT_EQ(LoadList(), (std::vector<std::string>{"/data/run/b.RA1"}));
  EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(ListFiles, ListsBeyondTheLimitsAreRefused) {
  const std::string list = folder.file("list.RA1");
  testkit::WriteFile(list, "newformat n=1\n/d\nkeep.RA1\n");
  ASSERT_EQ(ReadListFile(list), 0);

  std::string text = "newformat n=1\n/d\n";
  // The loop includes kMaxScans itself, so the list holds one file more than the limit.
  for (int k = 0; k <= kMaxScans; ++k) text += "s" + std::to_string(k) + ".RA1\n";
  testkit::WriteFile(list, text);
  EXPECT_EQ(ReadListFile(list), 3);
  EXPECT_EQ(dialogs.countContaining("too many scans selected"), 1);
  EXPECT_EQ(LoadList(), (std::vector<std::string>{"/d/keep.RA1"}));

  // The excess sits in a comment line, so the entries alone would be acceptable: the limit applies
  // to the raw text, before comments are removed.
  testkit::WriteFile(list, "newformat n=1\n/d\na.RA1\n%" + std::string(kMaxListTextChars, 'x') + "\n");
  EXPECT_EQ(ReadListFile(list), 2);
  EXPECT_EQ(dialogs.countContaining("list file too long"), 1);
  EXPECT_EQ(LoadList(), (std::vector<std::string>{"/d/keep.RA1"}));

  testkit::WriteFile(list, "newformat n=1\n/" + std::string(300, 'd') + "\na.RA1\n");
  EXPECT_EQ(ReadListFile(list), 4);
  EXPECT_EQ(dialogs.countContaining("path too long"), 1);
  EXPECT_EQ(LoadList(), (std::vector<std::string>{"/d/keep.RA1"}));
}

// The written list names the folder without its trailing separator and reads back to the list.
TEST_F(ListFiles, WrittenListReadsBackToTheSameLoadList) {
  // The set carries the same file names as the load list below; the list is written only when the
  // two agree.
  InstallScanSet({LinearScan("a.RA2", 100, 10, 6, 0.1f, 0, 1), LinearScan("b.RA2", 200, 10, 6, 0.1f, 0, 1)});
  const std::vector<std::string> paths{folder.file("a.RA2"), folder.file("b.RA2")};
  ASSERT_EQ(SetLoadList(paths), 0);
  EXPECT_EQ(WriteListFile(), 0);
  EXPECT_EQ(testkit::ReadFile(folder.file("list_corr.RA2")),
            "newformat n=1\n" + folder.path().string() + "\na.RA2\nb.RA2\n");
  // Empties the load list, so the comparison below can only pass on what the read brings back.
  FreeFileList();
  EXPECT_EQ(ReadListFile(folder.file("list_corr.RA2")), 0);
  EXPECT_EQ(LoadList(), paths);

  // A load list that does not describe the set is not written.
  ASSERT_EQ(SetLoadList({folder.file("c.RA3")}), 0);
  // The status is 0 here too, so only the absent file shows that nothing was written.
  EXPECT_EQ(WriteListFile(), 0);
  EXPECT_FALSE(std::filesystem::exists(folder.file("list_corr.RA3")));
}

TEST_F(ListFiles, CellAndFolderEditsOfTheLoadList) {
  struct Case {
    int cell;
    std::string entry, expected;
  };
  // The cell number replaces the last character of the extension. 0 is a valid cell, while 9 and
  // -1 leave the entry as it was.
  for (const Case& c : {Case{3, "/data/x.RA1", "/data/x.RA3"}, Case{0, "/data/x.IP7", "/data/x.IP0"},
                        Case{9, "/data/x.RA1", "/data/x.RA1"}, Case{-1, "/data/x.RA1", "/data/x.RA1"}}) {
    ASSERT_EQ(SetLoadList({c.entry}), 0);
    SetCellInFileList(c.cell);
    EXPECT_EQ(LoadList(), std::vector<std::string>{c.expected}) << c.cell;
  }
  // The whole name of the folder holding the file is replaced, not just its digits: run3 becomes
  // 5, not run5. The third entry has that folder directly under the root.
  ASSERT_EQ(SetLoadList({"/data/run3/x.RA1", "/data/run3/y.RA1", "/run3/z.RA1"}), 0);
  SetFolderNumberInFileList(5);
  EXPECT_EQ(LoadList(), (std::vector<std::string>{"/data/5/x.RA1", "/data/5/y.RA1", "/5/z.RA1"}));
}

TEST_F(ListFiles, AllListedFilesExistOnlyWhenEveryOneOpens) {
  testkit::WriteFile(folder.file("a.RA1"), "x");
  ASSERT_EQ(SetLoadList({folder.file("a.RA1")}), 0);
  EXPECT_TRUE(AllListedFilesExist());
  // The missing file comes second, so a check that stopped at the first entry would wrongly pass.
  ASSERT_EQ(SetLoadList({folder.file("a.RA1"), folder.file("b.RA1")}), 0);
  EXPECT_FALSE(AllListedFilesExist());
}

}  // namespace
