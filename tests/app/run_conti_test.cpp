// Run (213) of c(s) in the started program, as a user gives it: the scans of two species loaded
// with Load New Files, "Continuous c(s) Distribution" (275) chosen and its grid entered, Run.  The
// distribution appears in its pane below the residuals, inside the pane's frame, with its two
// peaks where the species are; the rendering is saved under the build folder for a person to look
// at.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/solver_arrays.h"
#include "platform/core/preference_files.h"
#include "plot/analysis_plots.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "tests/app/recording_entries.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/main_window.h"

namespace {

// The darkest pixel (lowest grey) in a square of half-size d around (x, y).
int DarkestNear(const QImage& image, int x, int y, int d) {
  int darkest = 255;
  for (int py = y - d; py <= y + d; ++py)
    for (int px = x - d; px <= x + d; ++px)
      if (image.rect().contains(px, py)) darkest = std::min(darkest, qGray(image.pixel(px, py)));
  return darkest;
}

TEST(RunContinuousDistribution, CsOfLoadedScansIsShownInItsPane) {
  runtest::ModelSnapshot model;
  runtest::Restore saved{&bInfoWizardMessages, &blocalFitTimeIndepNoise,
                         &blocalFitRINoise,    &blocalAutoVaryBaseline,
                         &bRegShowBoth,        &bRegMaxEnt,
                         &bMultiThreading,     &nThreads};
  const std::vector<synthetic::Scan> scans = synthetic::MakeScans(synthetic::TwoSpeciesRunSettings(false));
  ASSERT_EQ(scans.size(), 36u);
  testkit::TempFolder data;
  std::vector<std::string> names;
  for (const std::string& p : synthetic::WriteScanFiles(scans, data.path().string()))
    names.push_back(std::filesystem::path(p).filename().string());
  ASSERT_EQ(names.size(), 36u);

  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  w.SetClientSize(1400, 1000);
  program.dialogs.answerFiles(data.path().string(), names).answerPrompt("1");  // every scan
  w.SendCommand(CM_LOAD_NEW_FILES);
  ASSERT_EQ(nScans, 36);
  bInfoWizardMessages = 0;
  w.SendCommand(CM_CONTINUOUS_CS);
  ASSERT_EQ(bMCDinS, 1);
  // The entries as the parameter dialog leaves them: cell, fit limits, grid 0-15 S of 200 points,
  // P 0.68, f/f0 1.35, no systematic noise.
  Meniscus = 6.05f;
  Bottom = 7.25f;
  FitLeftLim = 6.08f;
  ApplyLeftFitLimit();
  FitRightLim = 7.20f;
  ApplyRightFitLimit();
  blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
  pFitParams[13] = Meniscus;
  pFitParams[14] = Bottom;
  pFitParams[15] = 0;
  pFitParams[1] = 0;
  pFitParams[5] = 15;
  pFitParams[9] = 200;
  pFitParams[2] = 0.68f;
  pFitParams[11] = 1.35f;
  CopyFitVectorToParams();

  program.dialogs.clear();
  ASSERT_TRUE(w.HasCommand(CM_RUN));
  xRmsd = 12.5f;  // the rmsd of an earlier computation
  w.SendCommand(CM_RUN);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(bFitAvailable, 1);
  // The Run itself sets the rmsd of the curves it left: the root mean square of data minus fit
  // over the fitted points, summed here in double precision.
  double ssr = 0, points = 0;
  for (int s = 1; s <= nScans; ++s)
    for (int j = pnFitFirstPoint[s]; j <= pnFitLastPoint[s]; ++j) {
      const double d = ppScanSignal[s][j] - ppScanFit[s][j];
      ssr += d * d;
      points += 1;
    }
  ASSERT_GT(points, 0);
  EXPECT_NEAR(xRmsd, std::sqrt(ssr / points), 1e-3 * std::sqrt(ssr / points));
  EXPECT_FALSE(w.bRunActive);
  ASSERT_NE(pDistributionPlot, nullptr);
  ASSERT_EQ(nMCDGridPoints, 200);
  EXPECT_EQ(nDataPlotBottom, 350);
  EXPECT_EQ(nResidPlotTop, 405);
  EXPECT_EQ(nResidPlotBottom, 575);

  const QImage image = w.RenderClient();
  testkit::SaveImage(image, "run_cs_distribution.png");
  ASSERT_EQ(image.size(), QSize(1400, 1000));
  // Every point of the distribution lies inside the pane's frame (the paint rescaled the plot).
  const CWINPlot& plot = *pDistributionPlot;
  EXPECT_EQ(plot.nTop, 630);
  EXPECT_EQ(plot.nBottom, 950);
  int peak = 1;
  for (int i = 1; i <= nMCDGridPoints; ++i) {
    const int x = plot.MapX(pMCDGrid[i]), y = plot.MapY(pMCDValues[i]);
    EXPECT_TRUE(x >= plot.nLeft && x <= plot.nRight && y >= plot.nTop && y <= plot.nBottom)
        << "point " << i << " at (" << x << ", " << y << ")";
    if (pMCDValues[i] > pMCDValues[peak]) peak = i;
  }
  EXPECT_NEAR(pMCDGrid[peak], 3.2, 0.2);
  // The curve is drawn there: dark pixels at the peak of the 3.2 S species and on the baseline at
  // 12 S, where nothing sediments.
  auto pixel = [&](float s, float c) {
    return QPoint(ClientPixelX(plot.MapX(s), 1400), ClientPixelY(plot.MapY(c), 1000));
  };
  const QPoint top = pixel(pMCDGrid[peak], pMCDValues[peak]);
  EXPECT_LT(DarkestNear(image, top.x(), top.y(), 2), 100) << top.x() << ", " << top.y();
  int at12 = 1;
  while (pMCDGrid[at12] < 12) ++at12;
  const QPoint base = pixel(pMCDGrid[at12], pMCDValues[at12]);
  EXPECT_LT(DarkestNear(image, base.x(), base.y(), 2), 100) << base.x() << ", " << base.y();

  // The distribution goes with the program's model: the panes take the window again.
  FreeContiModelArrays();
  EXPECT_EQ(pDistributionPlot, nullptr);
  EXPECT_EQ(nDataPlotBottom, 475);
  // The scans go while the program is there to drop their plots with them.
  FreeScanSet();
  FreeFileList();
  program.Stop();
  FreeLammArrays();
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
  bContinuousModel = bMCDinS = 0;
}

}  // namespace
