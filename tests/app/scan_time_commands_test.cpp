// Scan times, speed steps and initial data through the window: the check after Load New Files
// (command 200) with its corrected reload, the speed profile taken up at load, command 922's
// times from a reference scan handing over to the raw-data save, and command 202's initial data
// extended at the fit limits only while the simulations start from it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "fit/globals.h"
#include "lamm/globals.h"
#include "platform/core/file_times.h"
#include "platform/core/preference_files.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/initial_data.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

namespace fs = std::filesystem;

class ScanTimeCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    w = &program.Start();
  }
  void TearDown() override {
    program.Stop();
    Reset();
  }
  static void Reset() {
    FreeInitialData();
    FreeScanSet();
    FreeFileList();
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = nullptr;
    bVariableSpeed = bTimesFromW2t = bExperimentalInitialDistribution = 0;
    bEquilibriumData = 0;
    bInitialScanLoaded = 0;
    Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
    bCheckElapsedTime = 1;
  }
  // Scans at the given speeds and times; file times kBase + fileTimes[k].
  std::vector<std::string> Write(const std::vector<double>& rpm, const std::vector<double>& times,
                                 const std::vector<double>& fileTimes) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < times.size(); ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%05zu.RA1", k + 1);
      testkit::ScanFileSpec s = testkit::MakeScan('R', 60, 5.9, 0.02, [](double r) { return 0.2 + r - 5.9; });
      s.rpm = rpm[k];
      s.time = times[k];
      testkit::WriteTestScan(folder.file(name), s);
      platform::FileTimes t = platform::GetFileTimes(folder.file(name));
      t.modifySec = t.accessSec = testkit::kScanFileTimeBase + static_cast<long long>(fileTimes[k]);
      platform::SetFileTimes(folder.file(name), t);
      names.push_back(name);
    }
    return names;
  }
  void Load(const std::vector<std::string>& names) {
    program.dialogs.answerFiles(folder.str(), names).answerPrompt(std::string("1"));
    w->SendCommand(CM_LOAD_NEW_FILES);
  }

  testkit::TestProgram program;
  TXLAWindow* w = nullptr;
  testkit::TempFolder folder;
};

TEST_F(ScanTimeCommands, ASlowClockIsCorrectedAndTheSetReloadedFromTheCopies) {
  const auto names = Write({50000, 50000, 50000}, {1000, 2800, 4600}, {0, 1805, 3610});
  program.dialogs.answerFiles(folder.str(), names).answerPrompt(std::string("1")).answerMessage(platform::IDYES);
  w->SendCommand(CM_LOAD_NEW_FILES);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(program.dialogs.countContaining("save corrected files and reload?"), 1);  // not checked again
  ASSERT_EQ(nScans, 3);
  EXPECT_EQ(std::string(ppScanFileName[1]), "tcorr_00001.RA1");
  EXPECT_NEAR(pScanHeaders[pnScanOrder[3]].dRecordedTime, std::floor(4600 * 3610.0 / 3600.0), 1e-9);
  EXPECT_EQ(pScanHeaders[1].bTimeCorrected, 1);
  ASSERT_EQ(program.launcher.files.size(), 1u);
  EXPECT_EQ(program.launcher.files[0], folder.file("timestampanalysis.RA1"));
  EXPECT_EQ(w->Caption(), "SEDIMENTATION ANALYSIS -> " + folder.file("tcorr_00001.RA1") + "...");

  // Turned off, the check asks nothing.
  bCheckElapsedTime = 0;
  program.dialogs.clear();
  Load(Write({50000, 50000}, {1000, 1010}, {0, 0}));
  EXPECT_EQ(nScans, 2);
  EXPECT_EQ(program.dialogs.countContaining("CHECK TIME STAMP"), 0);
}

// Speeds that the headers describe and no step file: the load completes without a box.  A step
// file that contradicts the scans is reported.
TEST_F(ScanTimeCommands, ASpeedChangeWithoutAStepFileLoadsSilently) {
  bVariableSpeed = 1;  // from an earlier set
  Load(Write({3000, 40000}, {1000, 5000}, {1000, 5000}));
  EXPECT_EQ(nScans, 2);
  EXPECT_EQ(program.dialogs.countContaining("speedsteps.txt"), 0);
  EXPECT_EQ(bVariableSpeed, 0);
  ASSERT_NE(pDataPlot, nullptr);

  testkit::WriteFile(folder.file("speedsteps.txt"), "0 3000 280\n90000 40000 280\n");
  program.dialogs.clear();
  Load(Write({3000, 40000}, {1000, 5000}, {1000, 5000}));
  EXPECT_EQ(nScans, 2);
  EXPECT_EQ(
      program.dialogs.countContaining("oops - speedsteps.txt rotor speed profile inconsistent with data"), 1);
}

TEST_F(ScanTimeCommands, TimesFromAReferenceScanThenTheRawDataSave) {
  Load(Write({50000, 50000, 50000}, {1000, 2000, 3000}, {1000, 2000, 3000}));
  ASSERT_EQ(nScans, 3);
  for (const char* name : {"00001.RA1", "00003.RA1"}) {
    platform::FileTimes t = platform::GetFileTimes(folder.file(name));
    t.modifySec += 7;  // both 7 s later on the file clock
    platform::SetFileTimes(folder.file(name), t);
  }
  program.dialogs.clear();
  program.dialogs.answerMessage(platform::IDNO).answerPrompt(std::string("2")).answerMessage(platform::IDYES);
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDNO).answerFileCancel();
  w->SendCommand(CM_RESTORE_TIME_AND_W2T);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_DOUBLE_EQ(pScanHeaders[pnScanOrder[1]].dRecordedTime, 1007);
  EXPECT_DOUBLE_EQ(pScanHeaders[pnScanOrder[3]].dRecordedTime, 3007);
  EXPECT_EQ(program.dialogs.countContaining("save raw data in new directory"), 1);
}

TEST_F(ScanTimeCommands, InitialDataExtendOnlyWhileTheSimulationsStartFromThem) {
  program.dialogs.answerFiles(folder.str(), {"00001.RA1"});
  w->SendCommand(CM_SET_INITIAL_DATA);
  EXPECT_EQ(program.dialogs.countContaining("please load data files first"), 1);
  EXPECT_EQ(program.dialogs.asked()[0].file.title, "Select Initial Data");

  Load(Write({50000, 50000, 50000}, {1000, 2000, 3000}, {1000, 2000, 3000}));
  program.dialogs.clear();
  program.dialogs.answerFiles(folder.str(), {"00001.RA1"});
  w->SendCommand(CM_SET_INITIAL_DATA);
  ASSERT_EQ(nInitScanPoints, 60);
  EXPECT_EQ(bInitialScanLoaded, 1);
  const std::vector<float> loaded(pInitScanSignal, pInitScanSignal + nInitScanPoints + 1);
  // Option off: applying the limits leaves the scan as read.
  FitLeftLim = 6.2f;
  ApplyLeftFitLimit();
  EXPECT_EQ(std::vector<float>(pInitScanSignal, pInitScanSignal + nInitScanPoints + 1), loaded);
  // On: the meniscus side is extended (the scan rises toward the bottom, so the line lies below the
  // data near the meniscus, down to the baseline).
  bExperimentalInitialDistribution = 1;
  ApplyLeftFitLimit();
  EXPECT_NE(std::vector<float>(pInitScanSignal, pInitScanSignal + nInitScanPoints + 1), loaded);
}

}  // namespace
