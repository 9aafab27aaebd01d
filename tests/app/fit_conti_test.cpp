// Fit (215) of a c(s) model in the started program: seeded scans of two species (4 S and 8 S,
// f/f0 1.20, meniscus 6.000 cm) loaded with Load New Files, "Continuous c(s) Distribution" (275)
// chosen, meniscus and f/f0 floated from 6.01 cm and 1.3.  While the fit runs, the window shows
// the parameter rows in its upper left (x = 10, y = 70 ... 210) over the panes; at its end the
// meniscus and f/f0 are found and the distribution shows in its pane.  Renderings during and
// after the fit are saved under the build folder for a person to look at.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "numerics/globals.h"
#include "numerics/random.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "tests/app/recording_entries.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/core.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

// Dark pixels in a band of the image.
// Dark pixels in the box of a text, as the window placed it.
int DarkIn(const QImage& image, const QRectF& box);

int DarkIn(const QImage& image, int x0, int x1, int y0, int y1) {
  int dark = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) dark += qGray(image.pixel(x, y)) < 100;
  return dark;
}

int DarkIn(const QImage& image, const QRectF& box) {
  if (box.isEmpty()) return 0;
  const QRect r = box.toAlignedRect();
  return DarkIn(image, r.left(), r.right(), r.top(), r.bottom());
}

// The started program at 1400 x 1000 with the seeded scans loaded and c(s) chosen.
TXLAWindow& StartWithCs(testkit::TestProgram& program, testkit::TempFolder& data) {
  const synthetic::Settings st = synthetic::TwoSpeciesFf0Settings(12, 400, 110, 31);
  const std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
  EXPECT_EQ(scans.size(), 12u);
  std::vector<std::string> names;
  for (const std::string& p : synthetic::WriteScanFiles(scans, data.path().string()))
    names.push_back(std::filesystem::path(p).filename().string());

  TXLAWindow& w = program.Start();
  w.SetClientSize(1400, 1000);
  program.dialogs.answerFiles(data.path().string(), names).answerPrompt("1");  // every scan
  w.SendCommand(CM_LOAD_NEW_FILES);
  EXPECT_EQ(nScans, 12);
  bInfoWizardMessages = 0;
  w.SendCommand(CM_CONTINUOUS_CS);
  EXPECT_EQ(bMCDinS, 1);
  // The entries as the parameter dialog leaves them: grid 1-12 S of 30 points, P 0.68, f/f0 1.3
  // and the meniscus 6.01 cm floating within 5.95 .. 6.05 cm, no systematic noise.
  Meniscus = 6.01f;
  Bottom = 7.2f;
  MINMENISCUS = 5.95f, MAXMENISCUS = 6.05f;
  bUserMeniscusBottomLimits = 1;
  blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
  bRegShowBoth = 0;
  bRegMaxEnt = 1;
  nLammThreads = nThreads = 2;
  bMultiThreading = 1;
  xFitTolerance = 0.01f;
  for (int e = 1; e <= nFitParams; ++e) pbFitParams[e] = 0;
  pFitParams[13] = Meniscus;
  pFitParams[14] = Bottom;
  pFitParams[15] = 0;
  pFitParams[1] = 1;
  pFitParams[5] = 12;
  pFitParams[9] = 30;
  pFitParams[2] = 0.68f;
  pFitParams[11] = 1.3f;
  pbFitParams[11] = pbFitParams[13] = 1;
  CopyFitVectorToParams();
  SeedGasdev(5);
  return w;
}

void CleanUp(testkit::TestProgram& program) {
  FreeContiModelArrays();
  FreeScanSet();
  FreeFileList();
  program.Stop();
  FreeLammArrays();
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
  bContinuousModel = bMCDinS = 0;
}

// The settings each test changes and gives back.
#define RESTORED_FIT_SETTINGS                                                                                \
  &blocalVaryMeniscus, &blocalVaryBottom, &bInfoWizardMessages, &blocalFitTimeIndepNoise, &blocalFitRINoise, \
      &blocalAutoVaryBaseline, &bRegShowBoth, &bRegMaxEnt, &MINMENISCUS, &MAXMENISCUS,                       \
      &bUserMeniscusBottomLimits, &xFitTolerance, &bSaveBestParamsDuringFit, &bShowFitInfoOnPaint,           \
      &nLammThreads, &nThreads, &bMultiThreading

TEST(FitContinuousDistribution, MeniscusAndFrictionalRatioOfACsAreFoundAndShownWhileFitting) {
  runtest::ModelSnapshot model;
  runtest::Restore saved{RESTORED_FIT_SETTINGS};
  testkit::TempFolder data;
  testkit::TestProgram program;
  TXLAWindow& w = StartWithCs(program, data);

  // The window as it is after the sixth evaluation has shown the parameter rows.
  QImage during;
  QRectF rmsdBox, meniscusBox;  // where the window put those rows then
  std::vector<std::pair<int, std::string>> rows;
  platform::StatusTextDisplay windowDisplay;
  windowDisplay = platform::SetStatusTextDisplay([&](int x, int y, const std::string& text) {
    windowDisplay(x, y, text);
    if (x == 10 && y >= 70 && y <= 210 && during.isNull()) rows.emplace_back(y, text);
    if (x == 10 && y == 210 && FitRun().nSimCount >= 6 && during.isNull()) {
      during = w.RenderClient();
      rmsdBox = w.StatusTextBox(10, 90);
      meniscusBox = w.StatusTextBox(10, 150);
    }
    if (during.isNull() && y == 210) rows.clear();
  });
  program.dialogs.clear();
  ASSERT_TRUE(w.HasCommand(CM_FIT));
  w.SendCommand(CM_FIT);
  platform::SetStatusTextDisplay(windowDisplay);
  EXPECT_TRUE(program.dialogs.asked().empty()) << program.dialogs.asked().front().text;
  EXPECT_FALSE(w.bFitActive);

  EXPECT_NEAR(Meniscus, 6.0f, 0.005f);
  EXPECT_NEAR(xFrictionalRatio, 1.2f, 0.1f);
  EXPECT_EQ(bFitAvailable, 1);
  // The rmsd the fit leaves (and the fit information shows) is that of the fitted curves: the noise.
  EXPECT_NEAR(xRmsd, 0.005f, 0.05f * 0.005f);

  // During the fit: the eight rows at y = 70 ... 210, the meniscus row naming the vertex shown.
  ASSERT_FALSE(during.isNull());
  testkit::SaveImage(during, "fit_cs_while_fitting.png");
  ASSERT_EQ(during.size(), QSize(1400, 1000));
  ASSERT_EQ(rows.size(), 8u);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(rows[k].first, 70 + 20 * k);
  EXPECT_EQ(rows[1].second.rfind("rmsd=", 0), 0u) << rows[1].second;
  EXPECT_EQ(rows[2].second.rfind("frict ratio = 1.", 0), 0u) << rows[2].second;
  EXPECT_EQ(rows[3].second, "Bottom = 7.200000             ");
  ASSERT_EQ(rows[4].second.rfind("Meniscus = ", 0), 0u) << rows[4].second;
  const double shownMeniscus = std::atof(rows[4].second.c_str() + 11);
  EXPECT_TRUE(shownMeniscus >= 5.95 && shownMeniscus <= 6.05) << rows[4].second;
  EXPECT_EQ(rows[6].second, "vbar = 0.7300 (fix)");
  // Their text stands in the window: dark pixels in the boxes of the rmsd and meniscus rows.
  EXPECT_GT(DarkIn(during, rmsdBox), 60);
  EXPECT_GT(DarkIn(during, meniscusBox), 60);

  // After the fit the window is painted anew: data with their fits, residuals, and the distribution
  // in its pane.
  testkit::ProcessEvents();  // the repaint the fit asked for
  const QImage after = w.RenderClient();
  testkit::SaveImage(after, "fit_cs_done.png");
  EXPECT_GT(DarkIn(after, 100, 1300, 640, 940), 200);

  CleanUp(program);
}

// The same fit by Marquardt-Levenberg: while it runs, the counters line names the ML step and the
// line below it shows the engine's test rmsd, point count and damping.
TEST(FitContinuousDistribution, MarquardtLevenbergShowsItsStepAndDampingWhileFitting) {
  runtest::ModelSnapshot model;
  runtest::Restore saved{RESTORED_FIT_SETTINGS, &bSimplexFit, &bMarquardtLevenberg, &bSimulatedAnnealing};
  testkit::TempFolder data;
  testkit::TestProgram program;
  TXLAWindow& w = StartWithCs(program, data);
  ASSERT_EQ(nScans, 12);
  bSimplexFit = bSimulatedAnnealing = 0;
  bMarquardtLevenberg = 1;
  QImage during;
  QRectF counterBox, engineBox;
  std::string counters, engine;
  platform::StatusTextDisplay windowDisplay;
  windowDisplay = platform::SetStatusTextDisplay([&](int x, int y, const std::string& text) {
    windowDisplay(x, y, text);
    if (!during.isNull() || x != 10) return;
    if (y == 30) counters = text;
    if (y == 50 && FitRun().nSimCount >= 4) {
      engine = text;
      during = w.RenderClient();
      counterBox = w.StatusTextBox(10, 30);
      engineBox = w.StatusTextBox(10, 50);
    }
  });
  program.dialogs.clear();
  w.SendCommand(CM_FIT);
  platform::SetStatusTextDisplay(windowDisplay);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_NEAR(Meniscus, 6.0f, 0.005f);
  EXPECT_NEAR(xFrictionalRatio, 1.2f, 0.1f);
  EXPECT_NEAR(xRmsd, 0.005f, 0.05f * 0.005f);
  ASSERT_FALSE(during.isNull());
  testkit::SaveImage(during, "fit_cs_ml_while_fitting.png");
  ASSERT_EQ(during.size(), QSize(1400, 1000));
  EXPECT_EQ(counters.rfind("sim #", 0), 0u) << counters;
  EXPECT_NE(counters.find(", ML step #"), std::string::npos) << counters;
  EXPECT_EQ(engine.rfind("testrmsd=0.00", 0), 0u) << engine;
  int points = 0;  // inside the fit limits, every scan
  for (int s = 1; s <= nScans; ++s) points += pnFitLastPoint[s] - pnFitFirstPoint[s] + 1;
  EXPECT_NE(engine.find("(n=" + std::to_string(points) + ",lambda="), std::string::npos) << engine;
  // The two lines stand in the window.
  EXPECT_GT(DarkIn(during, counterBox), 60);
  EXPECT_GT(DarkIn(during, engineBox), 60);
  CleanUp(program);
}

// A key pressed while a continuous model is being fitted ends the fit, whichever model: the
// objective polls the window after each evaluation, so that a model whose runs solve no Lamm
// equation (ls-g*(s)) is stopped as promptly as one whose runs do.  The key arrives at the first
// poll of the fit; without it each of these fits runs to its own end (hundreds of evaluations).
TEST(FitContinuousDistribution, AKeyEndsTheFitOfEveryContinuousModel) {
  for (const int model : {CM_LSGS, CM_CONTINUOUS_CS}) {
    runtest::ModelSnapshot snapshot;
    runtest::Restore saved{RESTORED_FIT_SETTINGS};
    testkit::TempFolder data;
    testkit::TestProgram program;
    TXLAWindow& w = StartWithCs(program, data);
    w.SendCommand(model);
    bStopRequest = 0;
    pbFitParams[13] = 1;  // the meniscus floats in both
    CopyFitVectorToParams();
    program.dialogs.clear();
    {
      testkit::PollScript script;
      script.At(1, [&] { testkit::PressKey(w, Qt::Key_Space, Qt::NoModifier, " "); });
      w.SendCommand(CM_FIT);
      EXPECT_GE(script.polls(), 1) << model;
    }
    EXPECT_FALSE(w.bFitActive || bComputing) << model;
    EXPECT_EQ(SerialFitRun().bFitInterrupted, 1) << model;
    // The evaluations after the key return at once; the fit's final evaluation follows.
    EXPECT_LT(FitRun().nSimCount, 40) << model;
    CleanUp(program);
  }
}

// Equilibrium gradients at three speeds, loaded with "load sedimentation equilibrium data".
TXLAWindow& StartWithEquilibrium(testkit::TestProgram& program, testkit::TempFolder& data) {
  std::vector<std::string> names;
  for (int k = 1; k <= 3; ++k) {
    testkit::ScanFileSpec s = testkit::MakeScan('R', 76, 6.9, 0.004, [k](double r) {
      return 0.05 + 0.3 * std::exp((1.0 + k) * (r * r - 7.2 * 7.2) / 2);
    });
    s.rpm = 2000 + 1000 * k;
    s.time = 60.0 * k;
    names.push_back("eq" + std::to_string(k) + ".RA2");
    testkit::WriteTestScan(data.path().string() + "/" + names.back(), s);
  }
  TXLAWindow& w = program.Start();
  w.SetClientSize(1000, 720);
  program.dialogs.answerFiles(data.path().string(), names);
  w.SendCommand(CM_LOAD_EQUILIBRIUM_DATA);
  EXPECT_EQ(nScans, 3);
  bInfoWizardMessages = 0;
  return w;
}

// A continuous model whose Run refuses equilibrium data (ls-g*(s) has no diffusion) is not
// searched: the Fit gives the Run's one message and evaluates nothing, where each evaluation
// used to give the message again and the restarts wandered around refused values for ever.
TEST(FitContinuousDistribution, AModelTheRunRefusesForTheDataIsNotSearched) {
  runtest::ModelSnapshot snapshot;
  runtest::Restore saved{RESTORED_FIT_SETTINGS};
  testkit::TempFolder data;
  testkit::TestProgram program;
  TXLAWindow& w = StartWithEquilibrium(program, data);
  w.SendCommand(CM_LSGS);
  ASSERT_EQ(bLsGStar, 1);
  pFitParams[5] = 100000;  // a grid that reaches every radius
  pFitParams[11] = 1.3f;
  pbFitParams[11] = pbFitParams[13] = 1;
  CopyFitVectorToParams();
  program.dialogs.clear();
  FitRun().nSimCount = 0;
  {
    testkit::HangGuard guard("the Fit of a refused model", 120);
    w.SendCommand(CM_FIT);
  }
  EXPECT_EQ(program.dialogs.countContaining("not available for equilibrium data"), 1);
  EXPECT_EQ(FitRun().nSimCount, 0);  // nothing evaluated
  EXPECT_FALSE(w.bFitActive || bComputing);
  CleanUp(program);
}

}  // namespace
