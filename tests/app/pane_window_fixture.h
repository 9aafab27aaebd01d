#pragma once
// The started program with its main window at a client size of exactly 1400 x 1000 and the panes'
// scans installed on request (tests/plot/pane_scans.h); afterwards every setting of the panes and
// of the window's paint that a test may change is put back.  Colours follow the time (the
// preference at start).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/preference_files.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/screen_button.h"
#include "scandata/globals.h"
#include "tests/plot/pane_scans.h"
#include "tests/testkit/main_window.h"

namespace panetest {

// The pictures (played metafiles) of a draw log by name and origin.
inline int CountPictures(const std::vector<platform::Primitive>& log, const std::string& name,
                         platform::Primitive::Origin origin = platform::Primitive::Origin::Paint) {
  int n = 0;
  for (const auto& p : log)
    n += p.kind == platform::Primitive::Kind::Picture && p.text == name && p.origin == origin;
  return n;
}

class PaneWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w = &program.Start();
    // The on-screen buttons are the process's, not the window's: an earlier test's stay otherwise.
    w->DestroyNoiseButtons(false);
    w->DestroyConfirmButtons(false);
    w->DestroyPointActionButtons();
    w->SetClientSize(1400, 1000);
    savedColors_ = bScanColorFromTime;
    bScanColorFromTime = 1;
  }
  void TearDown() override {
    w->SetDrawLog(nullptr);
    w->SetPaintLog(nullptr);
    program.Stop();
    ResetPanes();
    bScanColorFromTime = savedColors_;
    bUpdateDataPlotDuringFit = bUpdateResidualPlotDuringFit = bUpdateBitmapDuringFit = 0;
    bUpdateDistributionPlotDuringFit = 0;
    xMaxUpdateInterval = 1;
    MINMENISCUS = 5.8f, MAXMENISCUS = 6.6f, MINBOTTOM = 7.1f, MAXBOTTOM = 7.3f;
    bFitAvailable = 0;
    blocalFitTimeIndepNoise = 0;
    bExperimentalInitialDistribution = 0;
    bBufferSedCorrection = bBufMeniscusDiff = 0;
    bPlaceMeniscusBottom = bPlaceRefMeniscus = bPlaceFitLimit = 0;
    bCursorShown = 0;
    nCursorLineX = 0;
    bRealtimeUpdate = 0;
    bContinuousModel = 0;
    bUsePriorProbabilities = 0;
    delete pDistributionPlot;
    pDistributionPlot = nullptr;
    delete pConfirmButton;
    pConfirmButton = nullptr;
    blocalVaryMeniscusWarned = 0;
    nInitScanPoints = 0;
  }
  // Three absorbance scans, meniscus 6.0, bottom 7.2, limits 6.05 / 7.15 (or the scans given).
  void Load(PaneScans setup = {}) {
    InstallPaneScans(setup);
    w->Invalidate();
  }

  testkit::TestProgram program;
  TXLAWindow* w = nullptr;

 private:
  std::uint8_t savedColors_ = 1;
};

}  // namespace panetest
