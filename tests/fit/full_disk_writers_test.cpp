// The batch writers of the fit (serial-fit results, the sorted list files, the closing file of a
// watched series) on a disk that fills part way: the failure is reported, the file they would
// have replaced stays byte for byte, and no temporary file is left beside it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/file_name_tables.h"
#include "fit/serial_fit_results.h"
#include "fit/watched_series.h"
#include "platform/core/error_box.h"
#include "tests/testkit/core.h"

namespace {

// Mixes both kinds of line end, so a rewrite that translated them would fail the byte comparison.
// It is far shorter than the 512-byte limit and is written before the limit applies.
const std::string kPrevious = "previous results\r\nkept\n";

// Writes 4000 bytes against a limit of 512, then repeats the same call without the limit to show
// that nothing else stood in its way.
TEST(FullDiskWriters, SerialFitResultsKeepThePreviousFile) {
  testkit::TempFolder folder;
  const std::string path = folder.file("integrals_RA1");
  testkit::WriteFile(path, kPrevious);
  const std::string text(4000, '7');
  {
    // The limit lasts only to the end of this block, so the checks and the second write run
    // without it.
    testkit::FileSizeLimit full(512);
    EXPECT_FALSE(WriteSerialTextFile(path, text));
  }
  EXPECT_EQ(testkit::ReadFile(path), kPrevious);
  // The target is the only entry left, so the failed write removed its temporary file.
  EXPECT_EQ(testkit::FolderEntries(folder.str()), std::vector<std::string>{"integrals_RA1"});
  EXPECT_TRUE(WriteSerialTextFile(path, text));
  EXPECT_EQ(testkit::ReadFile(path), text);
}

TEST(FullDiskWriters, SortedListFilesKeepThePreviousList) {
  testkit::TempFolder folder;
  testkit::ScriptedDialogHost host;
  // The tables are global, so they are emptied before the test and again at its end.
  FreeGroupKeys();
  FreeFileNameTables();
  const std::string list = folder.file("list.FI2_A");
  testkit::WriteFile(list, kPrevious);
  double t = 10;
  for (int k = 1; k <= 60; ++k) {
    // Pads the number to five digits, 00001.FI2_A to 00060.FI2_A. Sixty names of 11 characters are
    // 660 characters already, more than the limit.
    const std::string name = std::string(5 - std::to_string(k).size(), '0') + std::to_string(k) + ".FI2_A";
    AddToFileNameTable(folder.file(name), ".FI2_A", t += 100, 0, 0, 1e9);
  }
  std::string last;
  {
    testkit::FileSizeLimit full(512);
    EXPECT_EQ(WriteSortedListFile(&last, false), 0);
  }
  // A failed write must not report a list name to the caller.
  EXPECT_TRUE(last.empty());
  EXPECT_EQ(testkit::ReadFile(list), kPrevious);
  EXPECT_EQ(testkit::FolderEntries(folder.str()), std::vector<std::string>{"list.FI2_A"});
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"\n\aAttention: could not open " + list});
  // No entry is added again: the tables survive the failure, so the same call can be repeated.
  EXPECT_EQ(WriteSortedListFile(&last, false), 1);
  EXPECT_EQ(testkit::ReadFile(list).substr(0, 14), "newformat n=1\n");
  FreeGroupKeys();
  FreeFileNameTables();
}

TEST(FullDiskWriters, TheClosingFileOfAWatchedSeriesIsWholeOrAbsent) {
  testkit::TempFolder folder;
  std::vector<std::string> boxes;
  // The handler refers to the local boxes, so the previous one has to be put back before the test
  // ends.
  const platform::ErrorBoxHandler previous =
      platform::SetErrorBoxHandler([&](const std::string& text, bool) { boxes.push_back(text); });
  szSeriesFolder = folder.str();
  const std::string path = folder.file("distFinis.txt");
  testkit::WriteFile(path, kPrevious);
  for (int k = 1; k <= 40; ++k)
    aWatchedSets.push_back({"/a/list.FI" + std::to_string(k), "FI" + std::to_string(k)});
  {
    testkit::FileSizeLimit full(512);
    EXPECT_FALSE(WriteDistFinis());
  }
  EXPECT_EQ(testkit::ReadFile(path), kPrevious);
  EXPECT_EQ(testkit::FolderEntries(folder.str()), std::vector<std::string>{"distFinis.txt"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "\n\aAttention: could not open " + path + " - please create manually to stop Vimbo's watch");
  EXPECT_EQ(aWatchedSets.size(), 40u);  // still to be closed
  // The retry succeeds with the sets kept from the failed call, and only then is the list emptied.
  EXPECT_TRUE(WriteDistFinis());
  // Confirms that the whole file really is larger than the limit that stopped the first attempt.
  EXPECT_GT(testkit::ReadFile(path).size(), 512u);
  EXPECT_TRUE(aWatchedSets.empty());
  platform::SetErrorBoxHandler(previous);
  szSeriesFolder.clear();
}

}  // namespace
