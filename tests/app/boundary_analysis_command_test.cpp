// The boundary analyses in the started program, as a user gives them: scans loaded with Load New
// Files, "van Holde - Weischet transform" (292) or the extrapolation of ls-g*(s) area fractions
// (293) chosen with its plot, Run.  The extrapolation plot covers the data and residual panes with
// one column of points per scan (or set) and one line per fraction to its intercept at
// 1/sqrt(t) = 0; Copy Data Table holds its numbers; Escape removes it.  The renderings are saved
// under the build folder for a person to look at.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/solver_arrays.h"
#include "platform/core/dialog_host.h"
#include "platform/core/keys.h"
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
#include "tests/testkit/text.h"

namespace {

// The darkest pixel (lowest grey) in a square of half-size d around p.
int DarkestNear(const QImage& image, QPoint p, int d) {
  int darkest = 255;
  for (int y = p.y() - d; y <= p.y() + d; ++y)
    for (int x = p.x() - d; x <= p.x() + d; ++x)
      if (image.rect().contains(x, y)) darkest = std::min(darkest, qGray(image.pixel(x, y)));
  return darkest;
}

// Whether a pixel near p differs from white.
bool InkedNear(const QImage& image, QPoint p, int d) {
  for (int y = p.y() - d; y <= p.y() + d; ++y)
    for (int x = p.x() - d; x <= p.x() + d; ++x)
      if (image.rect().contains(x, y) && image.pixel(x, y) != qRgb(255, 255, 255)) return true;
  return false;
}

// The rows of a tab-separated table.
std::vector<std::vector<double>> Rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : testkit::SplitLines(text)) {
    std::vector<double> row = testkit::NumbersIn(line);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

class BoundaryAnalysisCommand : public ::testing::Test {
 protected:
  // 4 S with D 6e-7 cm^2/s, 0.5 OD, 25 scans every 300 s from 1800 s at 50 000 rpm, meniscus 6.0,
  // bottom 7.2, radii every 0.003 cm, loaded from files; fit limits 6.05-7.15 cm.
  void LoadScans(int n = 25) {
    synthetic::Settings st;
    st.species = {{4.0, 6e-7, 0.5}};
    st.times = synthetic::EvenTimes(1800, 300, n);
    st.radii = synthetic::EvenRadii(6.005f, 7.196f, 398);
    st.optics = 'R';
    const std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
    ASSERT_EQ(scans.size(), static_cast<std::size_t>(n));
    for (const std::string& p : synthetic::WriteScanFiles(scans, data.path().string()))
      names.push_back(std::filesystem::path(p).filename().string());
    w = &program.Start();
    w->SetClientSize(1400, 1000);
    program.dialogs.answerFiles(data.path().string(), names).answerPrompt("1");
    w->SendCommand(CM_LOAD_NEW_FILES);
    ASSERT_EQ(nScans, n);
    bInfoWizardMessages = 0;
  }
  void SetCell() {
    Meniscus = 6.0f;
    Bottom = 7.2f;
    FitLeftLim = 6.05f;
    ApplyLeftFitLimit();
    FitRightLim = 7.15f;
    ApplyRightFitLimit();
    pFitParams[13] = Meniscus;
    pFitParams[14] = Bottom;
    pFitParams[15] = 0;
  }
  void TearDown() override {
    FreeLsgExtrapolation();
    FreeContiModelArrays();
    FreeScanSet();
    FreeFileList();
    program.Stop();
    FreeLammArrays();
    Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
    bContinuousModel = bBoundaryAnalysis = bLsGExtrapolation = bVanHoldeWeischet = bLsGStar = 0;
    bShowAnalysisPlot = bWantAnalysisPlot = 0;
    xMCDResolution = 100;
    nBoundaryFractions = 20;
  }

  // Checks the analysis plot on the rendered window: it covers the data and residual panes, every
  // point and the intercept of every line are drawn where the plot maps them.
  void CheckAnalysisPlot(const QImage& image, int rows, int K) {
    ASSERT_NE(pAnalysisPlot, nullptr);
    const CWINPlot& plot = *pAnalysisPlot;
    EXPECT_EQ(plot.nTop, nDataPlotTop);
    EXPECT_EQ(plot.nBottom, nResidPlotBottom);
    EXPECT_EQ(plot.nCurves, rows + K);
    auto pixel = [&](float x, float y) {
      return QPoint(ClientPixelX(plot.MapX(x), 1400), ClientPixelY(plot.MapY(y), 1000));
    };
    for (int i = 1; i <= rows; i += 3)
      for (int j = 1; j <= K; j += 3) {
        const int x = plot.MapX(pExtrapX[i]), y = plot.MapY(ppExtrapValues[j][i]);
        EXPECT_TRUE(x >= plot.nLeft && x <= plot.nRight && y >= plot.nTop && y <= plot.nBottom)
            << i << "," << j;
        EXPECT_TRUE(InkedNear(image, pixel(pExtrapX[i], ppExtrapValues[j][i]), 2))
            << "row " << i << " fraction " << j;
      }
    for (int j = 1; j <= K; ++j) {
      EXPECT_EQ(ppExtrapLines[j][rows + 1], pMCDGrid[j]);  // the line ends at the result's s
      EXPECT_LT(DarkestNear(image, pixel(0, ppExtrapLines[j][rows + 1]), 2), 200) << "line " << j;
    }
  }

  runtest::ModelSnapshot model;
  runtest::Restore saved{&bInfoWizardMessages, &blocalFitTimeIndepNoise,
                         &blocalFitRINoise,    &blocalAutoVaryBaseline,
                         &bRegShowBoth,        &bRegMaxEnt,
                         &bMultiThreading,     &nThreads};
  testkit::TempFolder data;
  std::vector<std::string> names;
  testkit::TestProgram program;
  TXLAWindow* w = nullptr;
};

TEST_F(BoundaryAnalysisCommand, VanHoldeWeischetShowsItsExtrapolationPlot) {
  LoadScans();
  // Sedimentation, 10 fractions, with the plot.
  program.dialogs.answerMessage(platform::IDYES).answerPrompt("10").answerMessage(platform::IDYES);
  w->SendCommand(CM_VAN_HOLDE_WEISCHET);
  ASSERT_EQ(bBoundaryAnalysis, 1);
  ASSERT_EQ(bWantAnalysisPlot, 1);
  SetCell();
  program.dialogs.clear();
  w->SendCommand(CM_RUN);
  EXPECT_TRUE(program.dialogs.asked().empty());
  ASSERT_EQ(bFitAvailable, 1);
  ASSERT_EQ(nMCDGridPoints, 10);
  ASSERT_EQ(bShowAnalysisPlot, 1);
  for (int j = 3; j <= 8; ++j) EXPECT_NEAR(pMCDGrid[j], 4.0, 0.1) << j;

  const QImage image = w->RenderClient();
  testkit::SaveImage(image, "van_holde_weischet_extrapolation.png");
  ASSERT_EQ(image.size(), QSize(1400, 1000));
  CheckAnalysisPlot(image, nScans, 10);

  // Copy Data Table: 1/sqrt(t) (0 last), each fraction's line, then its points (0 in the last row).
  w->SendCommand(CM_COPY_DATA_TABLE);
  const auto rows = Rows(program.clipboard.text());
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(nScans + 1));
  for (int i = 1; i <= nScans + 1; ++i) {
    const auto& row = rows[static_cast<std::size_t>(i - 1)];
    ASSERT_EQ(row.size(), 21u);
    EXPECT_NEAR(row[0], pExtrapX[i], 1e-6);
    for (int j = 1; j <= 10; ++j) {
      EXPECT_NEAR(row[static_cast<std::size_t>(j)], ppExtrapLines[j][i], 1e-4);
      EXPECT_NEAR(row[static_cast<std::size_t>(10 + j)], i <= nScans ? ppExtrapValues[j][i] : 0, 1e-4);
    }
  }

  // Escape removes the plot; the panes come back.
  w->DeliverKeyDown(platform::VK_ESCAPE, 27);
  EXPECT_EQ(pAnalysisPlot, nullptr);
  EXPECT_EQ(bShowAnalysisPlot, 0);
  EXPECT_EQ(pExtrapX, nullptr);
  const QImage after = w->RenderClient();
  testkit::SaveImage(after, "van_holde_weischet_after_escape.png");
  ASSERT_NE(pDistributionPlot, nullptr);
}

TEST_F(BoundaryAnalysisCommand, ExtrapolationShowsGOfSAndItsPlot) {
  LoadScans(12);
  program.dialogs.answerMessage(platform::IDYES);  // the plot
  w->SendCommand(CM_LSGS_EXTRAPOLATION);
  ASSERT_EQ(bLsGExtrapolation, 1);
  ASSERT_EQ(bWantAnalysisPlot, 1);
  SetCell();
  pFitParams[1] = 1;
  pFitParams[5] = 10;
  pFitParams[9] = 60;
  pFitParams[11] = 10;
  pFitParams[3] = 3;
  program.dialogs.clear();
  w->SendCommand(CM_RUN);
  EXPECT_TRUE(program.dialogs.asked().empty());
  ASSERT_EQ(bFitAvailable, 1);
  ASSERT_EQ(nSetsDone, 4);
  for (int j = 1; j <= 10; ++j) EXPECT_NEAR(pMCDGrid[j], 4.0, 0.3) << j;

  const QImage image = w->RenderClient();
  testkit::SaveImage(image, "lsg_extrapolation_plot.png");
  CheckAnalysisPlot(image, 4, 10);
  // G(s) in the distribution pane: points of the cumulative amounts at the intercepts.
  ASSERT_NE(pDistributionPlot, nullptr);
  const CWINPlot& dist = *pDistributionPlot;
  EXPECT_EQ(dist.GetCurveStyle(0), 6);
  for (int j = 1; j <= 10; j += 3) {
    const QPoint p(ClientPixelX(dist.MapX(pMCDGrid[j]), 1400), ClientPixelY(dist.MapY(pMCDValues[j]), 1000));
    EXPECT_TRUE(InkedNear(image, p, 2)) << j;
  }
  // Without the analysis plot the distribution pane shows G(s) below the panes.
  w->DeliverKeyDown(platform::VK_ESCAPE, 27);
  const QImage pane = w->RenderClient();
  testkit::SaveImage(pane, "lsg_extrapolation_distribution.png");
  EXPECT_EQ(pAnalysisPlot, nullptr);
}

}  // namespace
