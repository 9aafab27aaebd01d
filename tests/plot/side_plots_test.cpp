// Side plots over the panes: the scans' temperatures and rotor speeds against time, the residual
// histogram, the temperature check of a new scan set, and freeing a side plot with everything it
// holds.

#include "plot/side_plots.h"

#include <gtest/gtest.h>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/residual_histogram.h"
#include "scandata/globals.h"
#include "tests/plot/pane_scans.h"
#include "tests/testkit/testkit.h"

namespace {

// Runs the side plot commands on global state and reads the result back from the globals pSidePlot
// and SidePlotArrays(). The tests that need scans fill a PaneScans, install it, call a command and
// then check curves, styles, titles and ranges. The calibration plot takes its arrays as arguments
// instead, and the temperature check shows its plot only when it fails. The fixture resets the
// panes after each test, so that scans and plots of one test do not reach the next, and its dialog
// host records the message boxes.
class SidePlots : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has ended the test body early, so cleanup belongs here and not at the
  // end of a test.
  void TearDown() override { panetest::ResetPanes(); }
  testkit::ScriptedDialogHost dialogs;
};

TEST_F(SidePlots, TemperaturesAndRotorSpeedsAgainstElapsedTimeInTimeOrder) {
  panetest::PaneScans setup;
  setup.temperatures = {20.0f, 20.4f, 19.8f};
  setup.rpms = {3000, 50000, 60000};
  panetest::InstallPaneScans(setup);
  // File scan 3 is the earliest.
  pScanHeaders[3].dTime = 10;
  // Position in time on the left, file scan number on the right, both from 1. Scan 3 comes first
  // with time 10, then scans 1 and 2 with 1000 and 2000, so temperatures given as 20.0, 20.4, 19.8
  // are expected as 19.8, 20.0, 20.4.
  pnScanOrder[1] = 3, pnScanOrder[2] = 1, pnScanOrder[3] = 2;
  struct Case {
    bool (*show)();
    const char* yTitle;
    std::vector<float> y;
  } cases[] = {{ShowTemperaturePlot, "temperature (C)", {19.8f, 20.0f, 20.4f}},
               {ShowRotorSpeedPlot, "rpm", {60000, 3000, 50000}}};
  // The second command runs while the first one's plot is still up, so this also covers replacing
  // one side plot by another.
  for (const Case& c : cases) {
    ASSERT_TRUE(c.show());
    ASSERT_NE(pSidePlot, nullptr);
    EXPECT_STREQ(pSidePlot->szXLabel, "elapsed time (sec)");
    EXPECT_STREQ(pSidePlot->szYLabel, c.yTitle);
    ASSERT_EQ(pSidePlot->nCurves, 1);
    EXPECT_EQ(pSidePlot->GetCurveStyle(0), 6);
    EXPECT_EQ(pSidePlot->nMarkerSize, 10);
    EXPECT_TRUE(pSidePlot->bConnectPoints);
    // Over both panes: 50..950.
    EXPECT_EQ(pSidePlot->nTop, 50);
    EXPECT_EQ(pSidePlot->nBottom, 950);
    // An ASSERT, because the loop below reads the arrays up to element 3.
    ASSERT_EQ(SidePlotArrays().nSidePoints, 3);
    const float times[] = {10, 1000, 2000};
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(SidePlotArrays().pSideX1[k], times[k - 1]);
      // The side plot arrays count from 1 and the expected values from 0, hence k - 1 on one side
      // only.
      EXPECT_EQ(SidePlotArrays().pSideY[1][k], c.y[static_cast<std::size_t>(k - 1)]);
    }
  }
}

TEST_F(SidePlots, HundredScansGetSmallerMarkers) {
  panetest::PaneScans setup;
  setup.scans = 100;
  setup.dr = 0.1f;
  panetest::InstallPaneScans(setup);
  ASSERT_TRUE(ShowTemperaturePlot());
  // Half the size that three scans get in the test above.
  EXPECT_EQ(pSidePlot->nMarkerSize, 5);
}

// No scans are installed here: each command has to return false and leave no plot behind.
TEST_F(SidePlots, NothingWithoutScans) {
  EXPECT_FALSE(ShowTemperaturePlot());
  EXPECT_FALSE(ShowRotorSpeedPlot());
  EXPECT_FALSE(ShowHistogramSidePlot());
  EXPECT_EQ(pSidePlot, nullptr);
}

TEST_F(SidePlots, HistogramSidePlotKeepsTheBarsItDraws) {
  panetest::PaneScans setup;
  setup.scans = 20;
  // The residuals depend on both arguments and stay within -0.002 to 0.002, so they spread over
  // the histogram instead of falling on one value.
  setup.residual = [](int k, int j) { return 0.002f * std::sin(1.3f * j + k); };
  panetest::InstallPaneScans(setup);
  ASSERT_TRUE(ShowHistogramSidePlot());
  EXPECT_STREQ(pSidePlot->szXLabel, "residual value");
  EXPECT_STREQ(pSidePlot->szYLabel, "frequency");
  ASSERT_EQ(pSidePlot->nCurves, 2);
  EXPECT_EQ(pSidePlot->GetCurveStyle(0), 21);
  EXPECT_EQ(pSidePlot->GetCurveColor(0), RGB(100, 100, 100));
  EXPECT_EQ(pSidePlot->GetCurveStyle(1), 12);
  EXPECT_EQ(pSidePlot->GetCurveColor(1), RGB(255, 0, 0));
  // The bars are drawn from their edges when the side plot is rendered, after the command: the
  // edges live with the side plot (an address sanitizer build checks every read).
  std::vector<platform::Primitive> log;
  // The plot keeps only a pointer to this local vector. It has to be set before MakeMetaFile,
  // which fills it, and the plot is freed before the vector goes out of scope.
  pSidePlot->pDrawLog = &log;
  EXPECT_TRUE(pSidePlot->MakeMetaFile());
  int bars = 0;
  for (const auto& p : log)
    bars += p.kind == platform::Primitive::Kind::Rectangle && p.color == QColor(100, 100, 100);
  // One grey rectangle for each side point; the color test keeps other rectangles out of the
  // count.
  EXPECT_EQ(bars, SidePlotArrays().nSidePoints);
  FreeSidePlot();
  EXPECT_EQ(pSidePlot, nullptr);
  EXPECT_EQ(SidePlotArrays().pSideX1, nullptr);
  EXPECT_EQ(SidePlotArrays().pSideY[3], nullptr);
  EXPECT_EQ(SidePlotArrays().nSidePoints, 0);
}

// The calibration plot: the pairs as markers and the fitted line beyond the outer pairs by a tenth
// of their distance (a single pair drawn twice, its line from 0.7 to 1.3 times its x); the ranges
// are those of the line, y widened by 5 %, and the paint keeps them.
TEST_F(SidePlots, PowerLawCalibrationShowsThePairsAndTheLineAcrossThem) {
  // Pairs at 4, 5 and 6 span 2, a tenth of which is 0.2, so the line runs from 3.8 to 6.2 and
  // keeps the inner x of 5. The single pair at 5 gives 0.7 * 5 = 3.5 and 1.3 * 5 = 6.5.
  struct Case {
    std::vector<float> logM, logS;  // 1-based: element 0 unused
    std::vector<float> lineX;
  } cases[] = {{{0, 4, 5, 6}, {0, 0.4f, 1.0f, 1.6f}, {3.8f, 5, 6.2f}}, {{0, 5}, {0, 0.6f}, {3.5f, 6.5f}}};
  const float slope = 0.6f, intercept = -2;
  for (const Case& c : cases) {
    const int rows = static_cast<int>(c.logM.size()) - 1;
    ASSERT_TRUE(ShowPowerLawCalibrationPlot(c.logM.data(), c.logS.data(), rows, intercept, slope, "cap"));
    ASSERT_NE(pSidePlot, nullptr);
    ASSERT_EQ(pSidePlot->nCurves, 2);
    EXPECT_EQ(pSidePlot->GetCurveStyle(0), 6);
    EXPECT_EQ(pSidePlot->GetCurveStyle(1), -1);
    EXPECT_EQ(pSidePlot->nMarkerSize, 10);
    EXPECT_EQ(nMarkSize, 15);
    EXPECT_STREQ(pSidePlot->szXLabel, "log10(M)");
    EXPECT_STREQ(pSidePlot->szYLabel, "log10(s)");
    EXPECT_EQ(pSidePlot->nTop, 50);
    EXPECT_EQ(pSidePlot->nBottom, 950);
    const CCurve& points = *pSidePlot->pCurves[0];
    const CCurve& line = *pSidePlot->pCurves[1];
    ASSERT_EQ(line.x->count, c.lineX.size());
    // Markers and line have equally many points, which lets one index run through both curves
    // below.
    ASSERT_EQ(points.x->count, line.x->count);
    for (std::size_t k = 0; k < c.lineX.size(); ++k) {
      const long i = static_cast<long>(k);
      EXPECT_FLOAT_EQ(line.x->GetAt(i), c.lineX[k]) << k;
      EXPECT_FLOAT_EQ(line.y->GetAt(i), slope * c.lineX[k] + intercept) << k;
      // With several pairs, point k is row k + 1 of the 1-based input; with a single pair both
      // points are row 1.
      const std::size_t row = rows == 1 ? 1 : k + 1;
      EXPECT_EQ(points.x->GetAt(i), c.logM[row]);
      EXPECT_EQ(points.y->GetAt(i), c.logS[row]);
    }
    // The slope is positive, so the front end has the smaller y. In the first case y runs from 0.6
    // * 3.8 - 2 = 0.28 to 1.72; 5 % of 1.44 is 0.072, which gives a range of 0.208 to 1.792.
    const float y0 = slope * c.lineX.front() + intercept, y1 = slope * c.lineX.back() + intercept;
    EXPECT_FLOAT_EQ(pSidePlot->xMin, c.lineX.front());
    EXPECT_FLOAT_EQ(pSidePlot->xMax, c.lineX.back());
    EXPECT_FLOAT_EQ(pSidePlot->yMin, y0 - 0.05f * (y1 - y0));
    EXPECT_FLOAT_EQ(pSidePlot->yMax, y1 + 0.05f * (y1 - y0));
    EXPECT_EQ(bSidePlotFixedRange, 1);
  }
  FreeSidePlot();
  EXPECT_EQ(SidePlotArrays().pSideY[3], nullptr);
  // The previous plot is already freed, so the null pointer afterwards shows that a call with no
  // rows creates none.
  EXPECT_FALSE(ShowPowerLawCalibrationPlot(nullptr, nullptr, 0, 0, 0, "cap"));
  EXPECT_EQ(pSidePlot, nullptr);
}

TEST_F(SidePlots, TemperatureCheckShowsThePlotAndWarnsBeyondTheLimit) {
  // The limit itself still passes: an offset of 1.0 is accepted and 1.5 is not, in either
  // direction.
  struct Case {
    float offset;
    bool ok;
  } cases[] = {{1.0f, true}, {-1.0f, true}, {1.5f, false}, {-1.5f, false}};
  for (const Case& c : cases) {
    panetest::PaneScans setup;
    setup.temperatures = {20.0f, 20.0f + c.offset, 20.0f};
    panetest::InstallPaneScans(setup);
    dialogs.clear();
    EXPECT_EQ(CheckTemperatureFluctuations(1.0f), c.ok) << c.offset;
    if (c.ok) {
      EXPECT_TRUE(dialogs.asked().empty());
      // The passing cases stand first in the table, so no failing case has put up a plot by the
      // time this is checked.
      EXPECT_EQ(pSidePlot, nullptr);
      continue;
    }
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].caption, "ERROR");
    EXPECT_EQ(dialogs.asked()[0].text, "temperature fluctuations exceed 1.0 degrees");
    EXPECT_EQ(dialogs.asked()[0].message.icon, platform::Icon::Error);
    ASSERT_NE(pSidePlot, nullptr);
    EXPECT_STREQ(pSidePlot->szYLabel, "temperature (C)");
  }
}

}  // namespace
