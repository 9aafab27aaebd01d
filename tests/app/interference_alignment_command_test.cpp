// Eliminate Interference Offset (220) with the program's own engines: interference scans that
// differ by whole fringes are brought onto the earliest one at the chosen radius, and the saved
// files hold the aligned scans under their "a" names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "fit/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "tests/scandata/scan_read_back.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"
#include "tests/testkit/text.h"

namespace {

namespace fs = std::filesystem;

void ResetScans() {
  FreeScanSet();
  FreeFileList();
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
  bInterferenceData = 0;
  bOldFilenameConvention = 0;
  nLoadEveryNth = 1;
  xRadialResolution = 0.001f;
  blocalFitTimeIndepNoise = blocalFitRINoise = 0;  // interference data switch them on
  bFitBaseline = 0;
}

// The fringe profile every scan shares, in fringes.
double Profile(double r) { return 0.3 + 2.0 * (r - 6.0) * (r - 6.0); }

TEST(InterferenceAlignmentCommand, WritesEveryScanShiftedByWholeFringesUnderItsAName) {
  ResetScans();
  testkit::TempFolder data;
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  EXPECT_TRUE(w.IsMenuItemEnabled(CM_ELIMINATE_INTERFERENCE_OFFSET));

  // Three scans of one profile, the later ones off by +3 and -2 fringes plus 0.1 fringe, which the
  // alignment keeps (it shifts by whole fringes only).
  const double offsets[] = {0, 3.1, -1.9};
  const char* names[] = {"00011.IP1", "00012.IP1", "00013.IP1"};
  for (int k = 0; k < 3; ++k) {
    testkit::ScanFileSpec scan =
        testkit::MakeScan('P', 121, 5.9, 0.01, [&](double r) { return Profile(r) + offsets[k]; });
    scan.time = 1000 + 500 * k;
    scan.comment = "raw";
    testkit::WriteTestScan(data.file(names[k]), scan);
  }
  program.dialogs.answerFiles(data.path().string(), {names[0], names[1], names[2]}).answerPrompt("1");
  w.SendCommand(CM_LOAD_NEW_FILES);
  ASSERT_EQ(nScans, 3);
  ASSERT_TRUE(bInterferenceData);

  program.dialogs.clear();
  const fs::path out = data.path() / "aligned";
  fs::create_directories(out);
  program.dialogs.answerPrompt("6.5")
      .answerMessage(platform::IDYES)
      .answerFiles(out.string(), {"a0000x.rxx"});
  ASSERT_TRUE(w.SendCommand(CM_ELIMINATE_INTERFERENCE_OFFSET));
  EXPECT_TRUE(program.dialogs.allAnswersUsed());

  // Expected: scan 1 as it was, scan 2 less 3 fringes, scan 3 plus 2 fringes (the 0.1 stays).
  const double expectedShift[] = {0, 0.1, 0.1};
  const char* written[] = {"a0011.IP1", "a0012.IP1", "a0013.IP1"};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(written[k]);
    const ReadBack b = Read((out / written[k]).string());
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.n, 121);
    EXPECT_EQ(b.header.cType, 'P');
    EXPECT_NEAR(b.header.dTime, 1000 + 500 * k, 1e-6);
    for (int p = 0; p < b.n; p += 30) {
      EXPECT_NEAR(b.r[p], 5.9 + 0.01 * p, 1e-5);
      EXPECT_NEAR(b.y[p], Profile(b.r[p]) + expectedShift[k], 2e-5);  // written with 5 decimals
    }
    // The comment line names the scan it came from (after the writer's time tag).
    std::vector<std::string> lines = testkit::SplitLines(testkit::ReadFile((out / written[k]).string()));
    ASSERT_FALSE(lines.empty());
    if (!lines[0].empty() && lines[0].back() == '\r') lines[0].pop_back();
    const std::string comment = std::string("aligned ") + names[k];
    EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), comment.size())), comment)
        << lines[0];
  }
  // The raw files are untouched.
  EXPECT_EQ(testkit::ReadFile(data.file(names[1])).rfind("raw", 0), 0u);
  program.Stop();
  ResetScans();
}

}  // namespace
