// The time-to-equilibrium optimizer's progress on the rendered window at 1400 x 1000: at a new best
// the rms difference to equilibrium (magenta) and the scaled rotor speed (blue) against time over
// the data and residual panes, and the status line at (50, 10); a new picture replaces the last.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/globals.h"
#include "equilibrium/time_to_eq_optimizer.h"
#include "fit/globals.h"
#include "numerics/nrutil.h"
#include "plot/cwinplot.h"
#include "plot/optimizer_progress_plot.h"
#include "tests/testkit/main_window.h"

namespace {

bool ColorNear(const QImage& img, QPoint p, QColor c, int reach) {
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const QPoint q(p.x() + dx, p.y() + dy);
      if (img.rect().contains(q) && img.pixelColor(q) == c) return true;
    }
  return false;
}

TEST(OptimizerProgressView, ShowsTheBestApproachAndItsSpeedOverThePanes) {
  testkit::TestProgram program(BuildMode::Fenk);
  TXLAWindow* w = &program.Start();
  w->SetClientSize(1400, 1000);
  testkit::GlobalsRestorer keep;
  keep.keep(FitRun().xBestRmsd, nSpeedParams, bExponentialLaw, xRoundRpm, EqOptimizer().bSimplexPenalties,
            FitRun().nFitStepCount, EqOptimizer().nSimplexEvals, EqOptimizer().xSimDuration, nSimSpecies, xVbar1,
            xDensity, xSimTemperature);
  keep.keep(xFinalRpm, xOverspeedTime, xStepInterval, xAccelUp, xAccelDown, xBottom, xMeniscus, xRightLimit,
            xLeftLimit, xEpsilon, xMaxOverConc, bContinueHistory, xInitialRpm, xInitialStep, bJustRunFile);
  xFinalRpm = 15000;
  xOverspeedTime = 30000;
  xStepInterval = 900;
  xAccelUp = xAccelDown = 280;
  xBottom = 7.2f;
  xMeniscus = 6.75f;
  xRightLimit = 7.15f;
  xLeftLimit = 6.77f;
  xEpsilon = 0.001f;
  xMaxOverConc = 1.5f;
  bContinueHistory = 0;
  xInitialRpm = 0;
  xInitialStep = 0;
  bJustRunFile = 0;
  FitRun().xBestRmsd = 1e30f;
  xRoundRpm = 1;
  EqOptimizer().bSimplexPenalties = 0;
  bExponentialLaw = 1;
  xVbar1 = 0.73f;
  FitRun().nFitStepCount = 2;
  EqOptimizer().nSimplexEvals = 7;
  nSpeedParams = 5;
  const float c0[] = {0, 1}, s[] = {0, 4.31f}, d[] = {0, 5.957e-7f};
  StoreOptimizerSpecies(40 * 3600, 1, c0, s, d);
  std::vector<float> p = {0, 1, 0.5f, 0.3f, 0.2f, 0.1f};
  const float score = AppEqSimplexSim(p.data());
  ASSERT_LT(score, 40);
  ShowOptimizerProgress(score, p.data());
  CWINPlot* plot = OptimizerProgressPlot();
  ASSERT_NE(plot, nullptr);

  const QImage img = w->RenderClient();
  testkit::SaveImage(img, "optimizer-progress-1400x1000.png");
  ASSERT_EQ(img.size(), QSize(1400, 1000));
  auto pixel = [&](float x, float y) { return QPoint(plot->MapX(x) * 1400 / 1399, plot->MapY(y)); };
  const CApproachToEqSim& sim = *pOptimizerSim;
  // The difference at 10 h and 15 h, the speed (scaled: 0.1 at 35000 rpm) at 1.1 h.
  for (int i : {20, 30}) {
    ASSERT_LT(sim.pRmsDiff[i], 0.1f);
    EXPECT_TRUE(ColorNear(img, pixel(sim.pTimeH[i], sim.pRmsDiff[i]), QColor(255, 0, 255), 3)) << i;
  }
  // From 1 h to 1.25 h the rotor holds the law's speed of 1 h: 15000 (1 + 0.5 exp(-1 h / 5 h)).
  const float rpm = static_cast<float>(15000 * (1 + 0.5 * std::exp(-0.2)));
  EXPECT_TRUE(ColorNear(img, pixel(1.1f, rpm * 0.1f / 35000), QColor(0, 0, 240), 3));
  EXPECT_EQ(EqOptimizer().szOptimizerStatus,
            "(2) 07: " + std::string(QString::asprintf("%.3f", static_cast<double>(score)).toStdString()) +
                " h | om(0)=22500 | decay-time = 5.0 h | 0.500000 | ... | 0.100000");

  // A new best replaces the picture (the old plot is deleted by its owner).
  ShowOptimizerProgress(score, p.data());
  EXPECT_NE(OptimizerProgressPlot(), nullptr);
  delete pOptimizerSim;
  pOptimizerSim = nullptr;
  free_vector(pSpeedParams, 1, nSpeedParams);
  pSpeedParams = nullptr;
  program.Stop();
  EXPECT_EQ(OptimizerProgressPlot(), nullptr);
}

}  // namespace
