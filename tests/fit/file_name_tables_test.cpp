// Groups of scans of equal detector settings: the key of a sorted copy, the time rules that keep a
// group's scans apart by the chosen spacing, and the list files written from the groups.

#include "fit/file_name_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/fluorescence_sort.h"
#include "platform/core/error_box.h"
#include "scandata/list_files.h"
#include "tests/testkit/core.h"

namespace {

TEST(FileNameTables, GroupKeyMarksExtensionChannelVoltageRangeAndGain) {
  const struct {
    const char* ext;
    char channel;
    float volts;
    int range, gain;
    const char* key;
  } cases[] = {{".FI2", 'A', 550.4f, 1, 2, ".FI2_A_PMV550_r1_g2"},
               {".FI2", 'B', 550.4f, 1, 2, ".FI2_B_PMV550_r1_g2"},
               {".FI1", 'A', 549.99f, 3, 10, ".FI1_A_PMV549_r3_g10"}};
  for (const auto& c : cases)
    EXPECT_EQ(FluorescenceGroupKey(c.ext, c.channel, c.volts, c.range, c.gain), c.key);
}

TEST(FileNameTables, KeysAreNumberedFromOneInOrderOfArrival) {
  InitGroupKeys();
  EXPECT_EQ(FindGroupKey("a"), 1);
  EXPECT_EQ(FindGroupKey("b"), 2);
  EXPECT_EQ(FindGroupKey("a"), 1);
  for (int k = 3; k <= kMaxGroupKeys; ++k) ASSERT_EQ(FindGroupKey("k" + std::to_string(k)), k);
  EXPECT_EQ(FindGroupKey("one too many"), 0);
  FreeGroupKeys();
  EXPECT_EQ(GroupKeyCount(), 0);
}

// t min 0, t max 3600, target 10: spacing 360 s.
TEST(FileNameTables, AGroupKeepsScansMoreThanTheSpacingApartInsideTheTimeWindow) {
  FreeGroupKeys();
  FreeFileNameTables();
  const double tMin = 0, tMax = 3600, spacing = (tMax - tMin) / 10;
  const struct {
    double time;
    bool kept;
  } scans[] = {{0, false},      // not later than t min
               {100, true},     // the group's first scan
               {460, false},    // exactly the spacing after the last kept one
               {460.5, true},   // just beyond
               {900, true},     //
               {3599, true},    // below t max
               {3999, false}};  // beyond t max
  for (const auto& s : scans)
    EXPECT_EQ(AddToFileNameTable("/d/sorted/x" + std::to_string(s.time), "k", s.time, tMin, spacing, tMax),
              s.kept)
        << s.time;
  ASSERT_EQ(FileNameTableCount(), 1);
  EXPECT_EQ(ppFileNameTable[0].paths.size(), 4u);
  FreeGroupKeys();
  FreeFileNameTables();
}

TEST(FileNameTables, EachGroupGetsAListThatTheListReaderReadsBack) {
  testkit::TempFolder folder;
  FreeGroupKeys();
  FreeFileNameTables();
  const std::string sorted = folder.str();
  const char* a[] = {"00001.FI2_A_PMV550_r1_g2", "00002.FI2_A_PMV550_r1_g2"};
  const char* b[] = {"00001.FI2_B_PMV550_r1_g2"};
  double t = 10;
  for (const char* name : a) AddToFileNameTable(sorted + name, ".FI2_A_PMV550_r1_g2", t += 100, 0, 0, 1e9);
  for (const char* name : b) AddToFileNameTable(sorted + name, ".FI2_B_PMV550_r1_g2", t += 100, 0, 0, 1e9);
  std::string last;
  EXPECT_EQ(WriteSortedListFile(&last, false), 2);
  EXPECT_EQ(last, folder.file("list.FI2_B_PMV550_r1_g2"));
  std::string text;
  ASSERT_EQ(ReadListText(folder.file("list.FI2_A_PMV550_r1_g2"), kMaxListTextChars, text), 0);
  EXPECT_EQ(text, "newformat n=1\n" + folder.path().string() + "\n" + a[0] + "\n" + a[1] + "\n");
  const ParsedList parsed = ParseListText(text);
  EXPECT_EQ(parsed.entries, (FileSelection{folder.path().string(), a[0], a[1]}));
  FreeGroupKeys();
  FreeFileNameTables();
}

TEST(FileNameTables, ASetOfNumberedFilesHasItsLimit) {
  std::vector<std::string> boxes;
  const platform::ErrorBoxHandler previous =
      platform::SetErrorBoxHandler([&](const std::string& text, bool) { boxes.push_back(text); });
  FreeFileNameTables();
  for (int k = 1; k <= kMaxFileNameTableSize; ++k)
    ASSERT_TRUE(AddToFirstTable("/d/" + std::to_string(k), "FI1"));
  EXPECT_FALSE(AddToFirstTable("/d/more", "FI1"));
  EXPECT_EQ(boxes, (std::vector<std::string>{"\n\aAttention: too many files in set FI1"}));
  FreeFileNameTables();
  platform::SetErrorBoxHandler(previous);
}

// The threshold test looks from the first point at or beyond r min up to r max, but never at the
// last point of the scan.
TEST(FileNameTables, SignalThresholdSparesTheLastPoint) {
  const float r[] = {0, 6.4f, 6.5f, 6.6f, 6.7f, 6.8f};
  const struct {
    const char* what;
    float y[6];
    float noise[6];
    bool passes;
  } cases[] = {{"all high", {0, 9, 9, 9, 9, 9}, {0, 0, 0, 0, 0, 0}, true},
               {"low inside", {0, 9, 9, 1, 9, 9}, {0, 0, 0, 0, 0, 0}, false},
               {"low before r min", {0, 1, 9, 9, 9, 9}, {0, 0, 0, 0, 0, 0}, true},
               {"low only at the last point", {0, 9, 9, 9, 9, 1}, {0, 0, 0, 0, 0, 0}, true},
               {"noisy inside", {0, 9, 9, 9, 9, 9}, {0, 0, 0, 0, 200, 0}, false}};
  for (const auto& c : cases)
    EXPECT_EQ(PassesSignalThreshold(5, r, c.y, c.noise, 6.5f, 7.0f, 5, 100), c.passes) << c.what;
  // No point at or beyond r min: passes.
  EXPECT_TRUE(PassesSignalThreshold(5, r, cases[1].y, nullptr, 8.0f, 9.0f, 5, 100));
}

}  // namespace
