// What a screen or mode owns goes when the data under it go: the M* screen entered on equilibrium
// scans and then a light-scattering set, a new equilibrium set or a velocity set loaded, or a model
// chosen; each followed by a paint of the window, which must show the new data's panes.  The real
// equilibrium run of ../shared/realdata (44 scans) in the user's own sequence, and small synthetic
// sets that always run.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/mstar_screen.h"
#include "app/realtime_update.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "tests/app/dls_decay_set.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

namespace fs = std::filesystem;

// Equilibrium-like scans: an exponential gradient from 6.9 to 7.2 cm, one per speed.
std::vector<std::string> WriteEquilibriumScans(const std::string& folder, int count, const char* prefix) {
  std::vector<std::string> names;
  for (int k = 1; k <= count; ++k) {
    testkit::ScanFileSpec s = testkit::MakeScan('R', 151, 6.9, 0.002, [k](double r) {
      return 0.1 + 0.4 * std::exp((2.0 + k) * (r * r - 7.2 * 7.2) / 2);
    });
    s.rpm = 8000 + 2000 * k;
    s.time = 36000.0 * k;
    char name[32];
    std::snprintf(name, sizeof name, "%s%05d.RA2", prefix, k);
    testkit::WriteTestScan(folder + "/" + name, s);
    names.push_back(name);
  }
  return names;
}

class ScreenState : public ::testing::Test {
 protected:
  void SetUp() override {
    keep.keep(bInfoWizardMessages, bAlwaysLoadG2, bFitMAndS, bEquilibriumData, bDLSData, bContinuousModel,
              bMCDinS, bCMSmoothing, bMStarEnteredBefore, blocalFitRINoise, blocalFitTimeIndepNoise,
              xBaseline, bDiscreteSpecies, bCalibrationScreen, bScanIdentification);
    FreeScanSet();
    FreeFileList();
    w = &program.Start();
    w->SetClientSize(1400, 1000);
    bInfoWizardMessages = 0;
    bAlwaysLoadG2 = 0;
    bCMSmoothing = bMStarEnteredBefore = 0;
    bContinuousModel = 0;
  }
  void TearDown() override {
    if (bRealtimeUpdate) CmStopRealtimeUpdate(*w);
    if (bMStarScreen || bMStarData) LeaveMStarMulti(*w);
    program.Stop();
    FreeScanSet();
    FreeFileList();
    bDLSData = bEquilibriumData = 0;
  }
  std::string Folder() const { return data.path().string(); }
  void LoadEquilibrium(const std::vector<std::string>& names) {
    program.dialogs.answerFiles(Folder(), names);
    w->SendCommand(CM_LOAD_EQUILIBRIUM_DATA);
    ASSERT_EQ(nScans, static_cast<int>(names.size()));
  }
  void EnterMStar() {
    w->SendCommand(CM_M_STAR_TRANSFORM);
    ASSERT_EQ(bMStarScreen, 1);
    ASSERT_NE(MStarPlots().pMStarSignalPlot, nullptr);
    w->RenderClient();
  }
  void LoadDls() {
    testkit::WriteDecayDlsSet(data.file("a.dlsdat"), 60, 2000);
    program.dialogs.answerFiles(Folder(), {"a.dlsdat"});
    w->SendCommand(CM_LOAD_DLS_DATA);
    ASSERT_EQ(bDLSData, 1);
    ASSERT_EQ(nScans, 1);
  }
  // After the load the window shows the panes of the new data, and nothing of the screen is left.
  void ExpectPanesOfNewData(const char* image) {
    EXPECT_EQ(bMStarScreen, 0);
    EXPECT_EQ(bMStarData, 0);
    EXPECT_EQ(MStarPlots().pMStarSignalPlot, nullptr);
    EXPECT_EQ(MStarPlots().pMStarPlot, nullptr);
    EXPECT_EQ(MStarPlots().nMStarButtons, 0);
    ASSERT_NE(pDataPlot, nullptr);
    const QImage shown = w->RenderClient();
    testkit::SaveImage(shown, image);
    EXPECT_FALSE(shown.isNull());
  }

  testkit::GlobalsRestorer keep;
  testkit::TempFolder data;
  testkit::TestProgram program;
  TXLAWindow* w = nullptr;
};

// The user's sequence on the real run: 44 scans loaded as equilibrium data, the M* screen, then a
// converted light-scattering file loaded; the next paint shows the light-scattering panes.
TEST_F(ScreenState, RealRunMStarThenLightScattering) {
  const std::string real = testkit::RealDataDir();
  const fs::path source = fs::path(real) / "abs-equilibrium-segb";
  if (real.empty() || !fs::exists(source)) GTEST_SKIP() << "no real data beside the repository";
  std::vector<std::string> names;
  for (int k = 1; k <= 44; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.RA2", k);
    fs::copy_file(source / name, data.path() / name);
    names.push_back(name);
  }
  LoadEquilibrium(names);
  EnterMStar();
  LoadDls();
  ExpectPanesOfNewData("screen_state_real_mstar_then_dls.png");
}

// The same on a small synthetic set, and the other ways the data or the model change under the
// screen: a new equilibrium set, a model chosen.  (Load New Files and Add More Files are refused
// while the screen is shown.)
TEST_F(ScreenState, MStarScreenGoesWithItsData) {
  struct Case {
    const char* name;
    int next;  // 0 light scattering, 1 new equilibrium set, 2 a model
  };
  for (const Case c : {Case{"dls", 0}, Case{"equilibrium", 1}, Case{"model", 2}}) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> first =
        WriteEquilibriumScans(Folder(), 3, std::string(c.name).substr(0, 1).c_str());
    LoadEquilibrium(first);
    EnterMStar();
    if (c.next == 0) {
      LoadDls();
    } else if (c.next == 1) {
      LoadEquilibrium(WriteEquilibriumScans(Folder(), 2, "n"));
    } else {
      w->SendCommand(CM_CONTINUOUS_CM);
    }
    ExpectPanesOfNewData((std::string("screen_state_mstar_then_") + c.name + ".png").c_str());
    program.dialogs.clear();
  }
}

// The data panes made anew while the M* screen stands in for the data pane: here by a model chosen
// while the test of approach to equilibrium is on (leaving the test brings the panes of the scans
// back).  The screen goes first, so that its signal plot is deleted once, by its owner.
TEST_F(ScreenState, PanesMadeAnewUnderTheMStarScreen) {
  program.dialogs.permissive([] { return 0u; });  // every question: Cancel or No
  LoadEquilibrium(WriteEquilibriumScans(Folder(), 3, ""));
  program.dialogs.permissive([] { return 1u; });  // the test's questions: Yes, OK, the defaults
  w->SendCommand(CM_TEST_EQUILIBRIUM_APPROACH);
  program.dialogs.permissive([] { return 0u; });
  ASSERT_EQ(bApproachToEqTest, 1);
  EnterMStar();
  w->SendCommand(CM_MONOMER_DIMER);
  EXPECT_EQ(bApproachToEqTest, 0);
  ExpectPanesOfNewData("screen_state_mstar_over_eq_test_then_model.png");
  LoadEquilibrium(WriteEquilibriumScans(Folder(), 2, "n"));
  ExpectPanesOfNewData("screen_state_mstar_over_eq_test_then_load.png");
  w->SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);
}

// The modes that follow the loaded data end with them: the realtime update of files (which would
// otherwise reload the old folder's files over the new set at its next tick) and the calibration
// screen of the scaling-law models.  The realtime update's own reloads keep it running.
TEST_F(ScreenState, ModesOfTheOldDataEndWhenOtherDataAreLoaded) {
  program.dialogs.permissive([] { return 0u; });  // every question: Cancel or No
  LoadEquilibrium(WriteEquilibriumScans(Folder(), 2, ""));
  w->SendCommand(CM_REALTIME_UPDATE_OF_FILES);
  ASSERT_EQ(bRealtimeUpdate, 1);
  ASSERT_TRUE(w->HasTimer(kRealtimeTimerId));
  WriteEquilibriumScans(Folder(), 3, "");  // a third file arrives
  w->FireTimer(kRealtimeTimerId);
  EXPECT_EQ(bRealtimeUpdate, 1) << "its own reload keeps the mode";
  EXPECT_EQ(nScans, 3);

  bCalibrationScreen = 1;
  LoadDls();
  EXPECT_EQ(bRealtimeUpdate, 0);
  EXPECT_FALSE(w->HasTimer(kRealtimeTimerId));
  EXPECT_FALSE(w->IsMenuItemChecked(CM_REALTIME_UPDATE_OF_FILES));
  EXPECT_EQ(bCalibrationScreen, 0);
  w->FireTimer(kRealtimeTimerId);
  EXPECT_EQ(bDLSData, 1);
  EXPECT_EQ(nScans, 1) << "no tick reloads the old files over the new set";
  testkit::SaveImage(w->RenderClient(), "screen_state_realtime_then_dls.png");
}

}  // namespace
