// The panes made from the loaded scans: what MakeDataPlots puts into the data and residual plots
// for each data type, where LayoutMainPlots places them with the bitmap band and the histogram,
// and the residuals that UpdateResidualPlot computes.

#include "plot/data_panes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/preference_files.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/scan_colors.h"
#include "scandata/globals.h"
#include "tests/plot/pane_scans.h"

namespace {

using panetest::PaneScans;

// Fixture that fixes the scan colouring: the flag is cleared before each test, because the
// expectations compare curve colours with ScanColor(i) and, once, with a literal red.
class DataPanes : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = bScanColorFromTime;
    bScanColorFromTime = 0;
  }
  // The panes go first and the flag is put back last, so a test leaves neither plots nor a changed
  // colouring to the next one.
  void TearDown() override {
    panetest::ResetPanes();
    bScanColorFromTime = saved_;
  }

 private:
  std::uint8_t saved_;
};

struct TypeCase {
  char type;
  int scans;
  const char* dataTitle;
  const char* residualTitle;
  int dataStyle;    // style of the scans' data curves
  int markerSize;   // of the data plot
  int extraCurves;  // data curves beyond one per scan
};

// Each row installs its own scans and then reads the plots which that installation left;
// MakeDataPlots is not called here directly.
TEST_F(DataPanes, CurvesTitlesAndMarkersFollowTheDataType) {
  const TypeCase cases[] = {
      {'R', 3, "absorbance [OD]", "residuals [OD]", 6, 2, 0},
      {'I', 3, "intensity", "intensity", 6, 2, 3},  // with their standard deviations
      {'F', 3, "fluorescence counts", "fluorescence counts", -1, 2, 0},
      {'P', 3, "fringes", "fringes", 6, 0, 0},
      {'P', 51, "fringes", "fringes", -1, 0, 0},  // many interference scans: lines
  };
  for (const TypeCase& c : cases) {
    PaneScans setup;
    setup.type = c.type;
    setup.scans = c.scans;
    setup.dr = 0.02f;
    panetest::InstallPaneScans(setup);
    // Labels a failure with its row, for example "P x51"; the two 'P' rows differ only by this
    // count and the expected style.
    const std::string what = std::string(1, c.type) + " x" + std::to_string(c.scans);
    // An assertion rather than an expectation, since the pointers are dereferenced right below.
    ASSERT_TRUE(pDataPlot && pResidualPlot && pResidualHistPlot) << what;
    EXPECT_STREQ(pDataPlot->szYLabel, c.dataTitle) << what;
    EXPECT_STREQ(pResidualPlot->szYLabel, c.residualTitle) << what;
    EXPECT_EQ(pDataPlot->nMarkerSize, c.markerSize) << what;
    // The count must hold before the loops index the curves: three 'I' scans give 3 + 3 = 6
    // curves, so the indices 0 to 5 exist.
    ASSERT_EQ(pDataPlot->nCurves, c.scans + c.extraCurves) << what;
    ASSERT_EQ(pResidualPlot->nCurves, c.scans) << what;
    EXPECT_TRUE(pDataPlot->bRightTickLabels) << what;
    for (int i = 1; i <= c.scans; ++i) {
      // Two numberings meet here: i is the 1-based rank in time and s the scan at that rank, while
      // the plot counts its curves from 0. The curve belongs to scan s, but its colour follows the
      // rank i.
      const int s = pnScanOrder[i];
      EXPECT_EQ(pDataPlot->pCurves[i - 1], ppDataCurve[s]) << what << " scan " << i;
      EXPECT_EQ(pDataPlot->GetCurveStyle(i - 1), c.dataStyle) << what;
      EXPECT_EQ(pDataPlot->GetCurveColor(i - 1), ScanColor(i)) << what;
      EXPECT_EQ(pResidualPlot->pCurves[i - 1], ppResidualCurve[s]) << what;
      EXPECT_EQ(pResidualPlot->GetCurveStyle(i - 1), -1) << what;
      EXPECT_EQ(pResidualPlot->GetCurveColor(i - 1), ScanColor(i)) << what;
    }
    for (int i = 1; i <= c.extraCurves; ++i) {
      // The standard deviations come after all data curves, not interleaved with them: with three
      // scans they are curves 3, 4 and 5, each in the colour of its scan.
      const int curve = c.scans + i - 1;
      EXPECT_EQ(pDataPlot->pCurves[curve], ppStdDevCurve[pnScanOrder[i]]) << what;
      EXPECT_EQ(pDataPlot->GetCurveStyle(curve), 7) << what;
      EXPECT_EQ(pDataPlot->GetCurveColor(curve), ScanColor(i)) << what;
    }
    // The histogram pane shows the bars and the Gaussian.
    ASSERT_EQ(pResidualHistPlot->nCurves, 2) << what;
    EXPECT_EQ(pResidualHistPlot->GetCurveStyle(0), 21) << what;
    EXPECT_EQ(pResidualHistPlot->GetCurveColor(0), RGB(100, 100, 100)) << what;
    EXPECT_EQ(pResidualHistPlot->GetCurveStyle(1), 12) << what;
    EXPECT_EQ(pResidualHistPlot->GetCurveColor(1), RGB(255, 0, 0)) << what;
  }
}

TEST_F(DataPanes, ScansAreAddedInTimeOrder) {
  PaneScans setup;
  setup.scans = 3;
  panetest::InstallPaneScans(setup);
  // Reorder: the file-order scan 3 is the earliest.
  pScanHeaders[3].dTime = 1;
  pnScanOrder[1] = 3, pnScanOrder[2] = 1, pnScanOrder[3] = 2;
  // The installation already made plots in the old order, so they are made again to pick up the
  // new one.
  MakeDataPlots();
  EXPECT_EQ(pDataPlot->pCurves[0], ppDataCurve[3]);
  // Scan 3 now has rank 1 and therefore takes the first colour, which shows that the colour does
  // not follow the file number.
  EXPECT_EQ(pDataPlot->GetCurveColor(0), RGB(255, 0, 0));
  EXPECT_EQ(pDataPlot->pCurves[1], ppDataCurve[1]);
}

TEST_F(DataPanes, LightScatteringTitlesAndNoHistogram) {
  PaneScans setup;
  panetest::InstallPaneScans(setup);
  // The scans were installed as another data type; the type flags are exchanged by hand and the
  // plots made anew.
  bAbsorbanceData = 0;
  bDLSData = 1;
  // One element more than there are scans, because scans are numbered from 1 and element 0 stays
  // unused.
  pDLSHeaders = new DlsHeader[nScans + 1];
  MakeDataPlots();
  EXPECT_STREQ(pDataPlot->szYLabel, "g(2)-1 intensity autocorrelation ");
  EXPECT_EQ(pResidualHistPlot, nullptr);
  pDLSHeaders[1].bFieldACF = 1;
  MakeDataPlots();
  EXPECT_STREQ(pResidualPlot->szYLabel, "g(1) field autocorrelation ");
}

// No scans are installed, so MakeDataPlots has to return without creating either pane.
TEST_F(DataPanes, NothingWithoutADataCurve) {
  MakeDataPlots();
  EXPECT_EQ(pDataPlot, nullptr);
  EXPECT_EQ(pResidualPlot, nullptr);
}

// Frame edges on the canvas: layout x stretched by 1.4 (75 -> 104, 975 -> 1364), y as it is.
struct LayoutCase {
  int scans;
  bool bitmap, histogram;
  int residualTop, residualRight;
  const char* why;
};

// The band takes min(scans, 200) units from the top of the residual pane at 550: 3 scans give 553,
// 120 give 670, and 300 stop at 750. The expected x values lie one below the plain product, as 775
// * 1.4 = 1085 is expected as 1084.
TEST_F(DataPanes, ResidualPlotLeavesRoomForTheBandAndTheHistogram) {
  const LayoutCase cases[] = {
      {3, true, false, 553, 1364, "one layout unit per scan"},
      {3, false, false, 550, 1364, "no band"},
      {120, true, false, 670, 1364, "120 scans"},
      {300, true, false, 750, 1364, "at most half of the residual pane (550..950)"},
      {3, true, true, 553, 1084, "the histogram takes 200 units: 75..775"},
  };
  for (const LayoutCase& c : cases) {
    PaneScans setup;
    setup.scans = c.scans;
    setup.dr = 0.05f;
    bShowResidualBitmap = c.bitmap;
    bShowResidualHistogram = c.histogram;
    panetest::InstallPaneScans(setup);
    // Set again so that the layout below runs with the flags of this row, whatever the
    // installation leaves in them.
    bShowResidualBitmap = c.bitmap;
    bShowResidualHistogram = c.histogram;
    LayoutMainPlots();
    EXPECT_EQ(pResidualPlot->nTop, c.residualTop) << c.why;
    EXPECT_EQ(pResidualPlot->nBottom, 950) << c.why;
    EXPECT_EQ(pResidualPlot->nLeft, 104) << c.why;
    EXPECT_EQ(pResidualPlot->nRight, c.residualRight) << c.why;
    EXPECT_EQ(pDataPlot->nTop, 50) << c.why;
    EXPECT_EQ(pDataPlot->nBottom, 475) << c.why;
    if (c.histogram) {
      // 785..975 from the band's top, without y ticks.
      EXPECT_EQ(pResidualHistPlot->nLeft, 1098) << c.why;
      EXPECT_EQ(pResidualHistPlot->nRight, 1364) << c.why;
      // The histogram starts at 550 even where the band pushes the residual plot down to 553.
      EXPECT_EQ(pResidualHistPlot->nTop, 550) << c.why;
      EXPECT_TRUE(pResidualHistPlot->bNoYTicks) << c.why;
    }
  }
}

// With no scans installed the plot pointers are null; both calls must cope with that even while
// the histogram is switched on.
TEST_F(DataPanes, LayoutWithoutPlotsChangesNothing) {
  bShowResidualHistogram = 1;
  LayoutMainPlots();
  LayoutAndRenderMainPlots();
  EXPECT_EQ(pResidualHistPlot, nullptr);
}

TEST_F(DataPanes, ResidualsAreZeroOutsideTheFitRangeAndSignalMinusFitInside) {
  PaneScans setup;
  // The factor (j % 7) - 3 runs from -3 to 3 and grows with the scan number k, so scan 3 reaches
  // 0.001 * 3 * 3 = 0.009 on either side.
  setup.residual = [](int k, int j) { return 0.001f * k * ((j % 7) - 3); };
  panetest::InstallPaneScans(setup);
  UpdateResidualPlot(true);
  for (int s = 1; s <= nScans; ++s) {
    // The fit range must end short of the scan on both sides; otherwise no point would lie outside
    // it and the check for zeros would test nothing.
    ASSERT_GT(pnFitFirstPoint[s], 1);
    ASSERT_LT(pnFitLastPoint[s], pnScanPoints[s]);
    for (int j = 1; j <= pnScanPoints[s]; ++j) {
      const bool inside = j >= pnFitFirstPoint[s] && j <= pnFitLastPoint[s];
      const float expected = inside ? ppScanSignal[s][j] - ppScanFit[s][j] : 0.0f;
      EXPECT_FLOAT_EQ(ppScanResidual[s][j], expected) << "scan " << s << " point " << j;
    }
  }
  // The residual plot maps x as the data plot above it does (a radius at the same column of both
  // panes), draws each scan's residuals over its fit range only, and has y over the residuals.
  ASSERT_NE(pDataPlot, nullptr);
  EXPECT_FLOAT_EQ(pResidualPlot->xMin, pDataPlot->xMin);
  EXPECT_FLOAT_EQ(pResidualPlot->xMax, pDataPlot->xMax);
  EXPECT_LT(pResidualPlot->xMin, 6.05f);
  EXPECT_GT(pResidualPlot->xMax, 7.15f);
  // Equal x limits give equal columns only if the frames also share their left and right edges, so
  // the mapping itself is compared.
  for (int v : {6, 7}) EXPECT_EQ(pResidualPlot->MapX(static_cast<float>(v)), pDataPlot->MapX(static_cast<float>(v)));
  for (int k = 1; k <= nScans; ++k) {
    const int s = pnScanOrder[k];
    // Fit points count from 1 and curve points from 0, hence the shift: fit point 5 is curve point
    // 4. Both ends are included.
    EXPECT_EQ(pResidualPlot->pFirstPoint[k - 1], pnFitFirstPoint[s] - 1) << k;
    EXPECT_EQ(pResidualPlot->pLastPoint[k - 1], pnFitLastPoint[s] - 1) << k;
  }
  // The y range ends at the extreme residuals themselves, without a margin.
  EXPECT_NEAR(pResidualPlot->yMax, 0.009f, 1e-6);
  EXPECT_NEAR(pResidualPlot->yMin, -0.009f, 1e-6);
  ASSERT_NE(GetResidualPlotMetaFile(), nullptr);
}

TEST_F(DataPanes, WithoutFitLimitsEveryPointHasItsResidual) {
  PaneScans setup;
  // A constant residual exposes any point still treated as outside a range: it would hold 0 and
  // miss by 0.002, far beyond the tolerance.
  setup.residual = [](int, int) { return 0.002f; };
  panetest::InstallPaneScans(setup);
  FitLeftLim = 0;
  bWriteScanRms = 0;
  UpdateResidualPlot(true);
  for (int s = 1; s <= nScans; ++s)
    for (int j = 1; j <= pnScanPoints[s]; ++j) EXPECT_NEAR(ppScanResidual[s][j], 0.002f, 1e-6);
}

TEST_F(DataPanes, DataRangeSpansTheFitLimitsOfTheGrid) {
  PaneScans setup;
  panetest::InstallPaneScans(setup);
  float x0, x1, y0, y1;
  // Asserted because the four outputs have no initial values and are read below.
  ASSERT_TRUE(DataRangeOfFitLimits(&x0, &x1, &y0, &y1));
  // The same 0.01 margin as on the right, here below a left end of 6.00.
  EXPECT_FLOAT_EQ(x0, 5.99f);
  EXPECT_NEAR(x1, pGridRadius[nGridFitLast] + 0.01f, 1e-6);
  EXPECT_LE(pGridRadius[nGridFitLast], 7.15f);
  // The boundaries run from 0 to 1 inside the limits.
  EXPECT_NEAR(y0, -0.1f, 1e-3);
  // One tenth of the span is added at each end: 0 to 1 becomes -0.1 to 1.1.
  EXPECT_NEAR(y1, 1.1f, 1e-3);
}

}  // namespace
