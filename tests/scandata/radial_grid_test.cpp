// The common radial grid and the fit-limit clamps.

#include "scandata/radial_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"

namespace {

// Point p is the first of scan i at or beyond r (the last at or below r when last is set).
void ExpectEdgePoint(int i, int p, float r, bool last) {
  const float* radius = ppScanRadius[i];
  if (!last) {
    EXPECT_GE(radius[p], r) << "scan " << i;
    if (p > 1) {
      EXPECT_LT(radius[p - 1], r) << "scan " << i;
    }
  } else {
    EXPECT_LE(radius[p], r) << "scan " << i;
    if (p < pnScanPoints[i]) {
      EXPECT_GT(radius[p + 1], r) << "scan " << i;
    }
  }
}

bool gSerialFit = false;
bool SerialFit() { return gSerialFit; }
bool ComponentsOneAndThree(int c) { return c == 1 || c == 3; }

class RadialGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScanDataGlobals();
    gSerialFit = false;
  }
  void TearDown() override { ResetScanDataGlobals(); }

  // Absorbance scans from 6.0 (6.05) with 201 points 0.005 cm apart, signal 0.2 + r.
  void TwoAbsorbanceScans(float start2 = 6.05f, float end = 7.0f) {
    bAbsorbanceData = 1;
    const int n2 = static_cast<int>(std::lround((end - start2) / 0.005f)) + 1;
    InstallScanSet({LinearScan("a.RA1", 100, 191, 6.0f, 0.005f, 0.2f, 1.0f),
                    LinearScan("b.RA1", 200, n2, start2, 0.005f, 0.2f, 1.0f)});
  }

  testkit::ScriptedDialogHost dialogs_;
};

TEST_F(RadialGrid, InterferenceScansWithOneFirstRadiusShareTheirGrid) {
  bInterferenceData = 1;
  // The later scan in file order is the earlier in time: its arrays become the grid.
  InstallScanSet({LinearScan("1.IP1", 900, 500, 5.9f, 0.002f, 0.0f, 1.0f),
                  LinearScan("2.IP1", 300, 500, 5.9f, 0.002f, 1.0f, 1.0f)});
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  EXPECT_EQ(bGridInterpolated, 0);
  EXPECT_EQ(nGridPoints, 500);
  EXPECT_EQ(pGridRadius, ppScanRadius[2]);
  EXPECT_EQ(ppGridSignal[1], ppScanSignal[1]);
  EXPECT_EQ(ppGridSignal[2], ppScanSignal[2]);
  // Means: scan 2 lies 1 above scan 1 everywhere.
  EXPECT_NEAR(pGridMeanOverScans[10], ppScanSignal[1][10] + 0.5f, 1e-5);
  EXPECT_NEAR(pScanMeanOverGrid[2] - pScanMeanOverGrid[1], 1.0f, 1e-5);
  EXPECT_EQ(nGridFitFirst, 1);
  EXPECT_EQ(nGridFitLast, 500);
  EXPECT_EQ(xNGridValues, 1000.0f);
  for (int p = 1; p <= nGridPoints; ++p) ASSERT_EQ(pTINoise[p], 0.0f);
  // Freeing the grid leaves the scans' arrays to the set (the sanitizer build sees a double free).
  FreeCommonRadialGrid(nScans);
  EXPECT_EQ(pGridRadius, nullptr);
  EXPECT_EQ(ppScanSignal[1][500], 0.0f + 5.9f + 499 * 0.002f);
}

TEST_F(RadialGrid, InterferenceScansWithOtherRadiiAreInterpolated) {
  bInterferenceData = 1;
  InstallScanSet({LinearScan("1.IP1", 100, 500, 5.9f, 0.002f, 0.0f, 1.0f),
                  LinearScan("2.IP1", 200, 500, 5.901f, 0.002f, 0.0f, 1.0f)});
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  EXPECT_EQ(bGridInterpolated, 1);
  EXPECT_NE(pGridRadius, ppScanRadius[1]);
}

// Absorbance scans always get a grid of their own: a = mean first radius, s = xRadialResolution,
// points a + j s for j = 1..n, n counted while a + (n-1) s <= mean last radius.  A linear signal
// interpolates exactly onto it.
TEST_F(RadialGrid, AbsorbanceScansAreInterpolatedOntoTheirOwnGrid) {
  bAbsorbanceData = 1;
  xRadialResolution = 0.003f;
  InstallScanSet({LinearScan("a.RA1", 100, 201, 6.0f, 0.005f, 0.2f, 1.0f),
                  LinearScan("b.RA1", 200, 201, 6.0f, 0.005f, 0.5f, 1.0f)});
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  EXPECT_EQ(bGridInterpolated, 1);
  EXPECT_NE(pGridRadius, ppScanRadius[1]);
  EXPECT_NE(ppGridSignal[1], ppScanSignal[1]);
  EXPECT_NEAR(pGridRadius[1], 6.003f, 1e-5);  // one step above the mean first radius
  EXPECT_GT(pGridRadius[nGridPoints], 7.0f);  // beyond the mean last radius
  EXPECT_NEAR(nGridPoints, 1.0 / 0.003 + 2, 1.0);
  for (int p = 1; p <= nGridPoints; ++p) {
    const float r = pGridRadius[p];
    if (r > 7.0f) continue;  // beyond the data: extrapolated
    ASSERT_NEAR(ppGridSignal[1][p], 0.2f + r, 2e-5) << p;
    ASSERT_NEAR(ppGridSignal[2][p], 0.5f + r, 2e-5) << p;
    ASSERT_NEAR(pGridMeanOverScans[p], 0.35f + r, 2e-5) << p;
  }
  EXPECT_NEAR(pScanMeanOverGrid[2] - pScanMeanOverGrid[1], 0.3f, 1e-5);
  EXPECT_NEAR(xNGridValues, 2.0f * static_cast<float>(nGridPoints), 0.0f);
}

TEST_F(RadialGrid, IntensityScansAreGriddedAsAbsorbance) {
  bIntensityData = 1;
  TestScan scan = LinearScan("i.RI1", 100, 101, 6.0f, 0.01f, 800.0f, 0.0f);
  scan.third.assign(scan.r.size(), 80.0f);  // log10(800 / 80) = 1
  scan.third[50] = 0.0f;                    // a reading that is not above 0 gives 0
  InstallScanSet({scan, scan});
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  EXPECT_NEAR(ppGridSignal[1][10], 1.0f, 1e-6);
  EXPECT_NEAR(ppGridSignal[2][nGridPoints - 20], 1.0f, 1e-6);
}

TEST_F(RadialGrid, StepsBelowTheFinestResolutionEndTheirCount) {
  for (float step : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 1e-9f}) {
    SCOPED_TRACE(step);
    TwoAbsorbanceScans(6.0f);
    xRadialResolution = step;
    ASSERT_EQ(BuildCommonRadialGrid(), 0);
    // The finest step, 0.001 cm, from 6.0 cm to the mean last radius 6.975 cm: 977 points
    // (the single-precision count may differ by one).
    EXPECT_NEAR(nGridPoints, 977, 1);
    EXPECT_NEAR(pGridRadius[2] - pGridRadius[1], 0.001f, 1e-6);
  }
}

TEST_F(RadialGrid, ScansTooShortToInterpolateLeaveZeros) {
  bAbsorbanceData = 1;
  InstallScanSet({LinearScan("a.RA1", 100, 3, 6.0f, 0.01f, 1.0f, 0.0f),
                  LinearScan("b.RA1", 200, 3, 6.0f, 0.01f, 1.0f, 0.0f)});
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  ASSERT_GE(nGridPoints, 1);
  for (int i = 1; i <= 2; ++i)
    for (int p = 1; p <= nGridPoints; ++p) ASSERT_EQ(ppGridSignal[i][p], 0.0f);
  for (int p = 1; p <= nGridPoints; ++p) ASSERT_EQ(pGridMeanOverScans[p], 0.0f);
}

TEST_F(RadialGrid, AbsurdRadiiRefuseTheGridInsteadOfLooping) {
  bAbsorbanceData = 1;
  InstallScanSet({LinearScan("a.RA1", 100, 10, 6.0f, 1e5f, 1.0f, 0.0f)});
  EXPECT_EQ(BuildCommonRadialGrid(), 1);
  EXPECT_EQ(nGridPoints, 0);
  EXPECT_EQ(pGridRadius, nullptr);
  EXPECT_EQ(dialogs_.countContaining("too large"), 1);
}

TEST_F(RadialGrid, NoScansNoGrid) {
  EXPECT_EQ(BuildCommonRadialGrid(), 1);
  EXPECT_EQ(nGridPoints, 0);
}

TEST_F(RadialGrid, LeftLimitRisesToTheDataAndTheMeniscus) {
  TwoAbsorbanceScans();
  Bottom = 7.25f;
  struct Case {
    float meniscus, left, expected;
  };
  for (const Case& c : {Case{5.95f, 5.9f, 6.05f}, Case{6.1f, 5.9f, 6.11f}, Case{5.95f, 7.3f, 5.96f}}) {
    SCOPED_TRACE(c.left);
    Meniscus = c.meniscus;
    FitLeftLim = c.left;
    bChangedSinceRun = 0;
    ApplyLeftFitLimit();
    EXPECT_FLOAT_EQ(FitLeftLim, c.expected);
    EXPECT_EQ(bChangedSinceRun, 1);
  }
  // 6.05 is scan 2's first point; scan 1 reaches it at its 11th.
  Meniscus = 5.95f;
  FitLeftLim = 5.9f;
  ApplyLeftFitLimit();
  EXPECT_NEAR(pnFitFirstPoint[1], 11, 1);
  ExpectEdgePoint(1, pnFitFirstPoint[1], FitLeftLim, false);
  EXPECT_EQ(pnFitFirstPoint[2], 1);
}

TEST_F(RadialGrid, RightLimitStopsAtTheShortestScanAndSaysSo) {
  bAbsorbanceData = 1;
  InstallScanSet({LinearScan("a.RA1", 100, 241, 6.0f, 0.005f, 0.2f, 1.0f),     // to 7.20
                  LinearScan("b.RA1", 200, 221, 6.05f, 0.005f, 0.2f, 1.0f)});  // to 7.15
  Meniscus = 5.95f;
  Bottom = 7.25f;
  FitRightLim = 7.2f;
  ApplyRightFitLimit();
  EXPECT_FLOAT_EQ(FitRightLim, 7.15f);
  ASSERT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_EQ(dialogs_.asked()[0].text,
            "possible problem with right limit in file b.RA1\nsetting right limit to 7.150");
  EXPECT_NEAR(pnFitLastPoint[1], 231, 1);
  ExpectEdgePoint(1, pnFitLastPoint[1], FitRightLim, true);
  EXPECT_EQ(pnFitLastPoint[2], 221);

  // During a serialized fit the limit moves without a box.
  dialogs_.clear();
  pfnSerialFitRunning = SerialFit;
  gSerialFit = true;
  FitRightLim = 7.2f;
  ApplyRightFitLimit();
  EXPECT_FLOAT_EQ(FitRightLim, 7.15f);
  EXPECT_TRUE(dialogs_.asked().empty());
}

TEST_F(RadialGrid, RightLimitFallsBackToTheBottom) {
  bAbsorbanceData = 1;
  InstallScanSet({LinearScan("a.RA1", 100, 261, 6.0f, 0.005f, 0.2f, 1.0f)});  // to 7.30
  Meniscus = 5.95f;
  Bottom = 7.25f;
  for (float right :
       {6.5f, 5.5f, 7.245f}) {  // below the left limit, below the meniscus, too close to the bottom
    SCOPED_TRACE(right);
    FitLeftLim = 6.6f;
    FitRightLim = right;
    ApplyRightFitLimit();
    EXPECT_FLOAT_EQ(FitRightLim, static_cast<float>(7.25f - 0.01));
  }
  EXPECT_TRUE(dialogs_.asked().empty());
}

TEST_F(RadialGrid, LightScatteringDataSkipTheCellRules) {
  bDLSData = 1;
  InstallScanSet({LinearScan("a.dlsdat", 100, 50, -6.0f, 0.1f, 1.0f, 0.0f)});
  Meniscus = Bottom = 0;
  FitLeftLim = -5.0f;
  ApplyLeftFitLimit();
  EXPECT_FLOAT_EQ(FitLeftLim, -5.0f);
  FitRightLim = -1.5f;
  ApplyRightFitLimit();
  EXPECT_FLOAT_EQ(FitRightLim, -1.5f);
  EXPECT_NEAR(pnFitLastPoint[1], 46, 1);
  ExpectEdgePoint(1, pnFitLastPoint[1], FitRightLim, true);
  EXPECT_TRUE(dialogs_.asked().empty());
}

TEST_F(RadialGrid, LimitsSetTheGridFitRangeAndItsMeans) {
  TwoAbsorbanceScans(6.0f);
  Meniscus = 5.95f;
  Bottom = 7.25f;
  FitLeftLim = 6.2f;
  FitRightLim = 6.6f;
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  ASSERT_GT(nGridFitFirst, 1);
  EXPECT_GE(pGridRadius[nGridFitFirst], 6.2f);
  EXPECT_LT(pGridRadius[nGridFitFirst - 1], 6.2f);
  EXPECT_LE(pGridRadius[nGridFitLast], 6.6f);
  EXPECT_GT(pGridRadius[nGridFitLast + 1], 6.6f);
  const int count = nGridFitLast - nGridFitFirst + 1;
  EXPECT_FLOAT_EQ(xNGridValues, 2.0f * static_cast<float>(count));
  // Signal 0.2 + r averaged over 6.2 .. 6.6 cm.
  EXPECT_NEAR(pScanMeanOverGrid[1], 0.2f + 0.5f * (pGridRadius[nGridFitFirst] + pGridRadius[nGridFitLast]),
              1e-4);
  EXPECT_NEAR(xGridSignalSum, 2.0f * count * pScanMeanOverGrid[1], 1e-5 * xGridSignalSum);

  // A fit range that holds no grid point: every mean 0.
  FitLeftLim = 6.6f;
  FitRightLim = 6.4f;
  ApplyLeftFitLimit();
  ASSERT_GT(nGridFitFirst, nGridFitLast);
  EXPECT_EQ(xNGridValues, 0.0f);
  EXPECT_EQ(pScanMeanOverGrid[1], 0.0f);
  EXPECT_EQ(pScanMeanOverGrid[2], 0.0f);
}

TEST_F(RadialGrid, NoiseWorkArraysForTheIncludedComponents) {
  TwoAbsorbanceScans(6.0f);
  pfnComponentIncluded = ComponentsOneAndThree;
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  for (int c : {1, 3}) {
    ASSERT_NE(ppComponentGridSignal[c], nullptr);
    ASSERT_NE(pComponentGridWork[c], nullptr);
    ASSERT_NE(pComponentScanWork[c], nullptr);
    EXPECT_EQ(ppComponentGridSignal[c][2][nGridPoints], 0.0f);
  }
  for (int c : {2, 4}) {
    EXPECT_EQ(ppComponentGridSignal[c], nullptr);
    EXPECT_EQ(pComponentGridWork[c], nullptr);
  }
  EXPECT_EQ(nNoiseWorkScans, 2);
  EXPECT_EQ(nNoiseWorkPoints, nGridPoints);
  // A rebuild replaces them; freeing the set releases them (leaks show in the sanitizer build).
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  FreeScanSet();
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(ppComponentGridSignal[c], nullptr);
  EXPECT_EQ(nGridPoints, 0);
}

// Signals changed in place (the nonlinear detection switching what the scans show): the grid
// follows them on its own radii, keeps its arrays and the fitted noise, and equals a grid built
// anew.
TEST_F(RadialGrid, ARefreshFollowsChangedSignalsOnTheSameArrays) {
  TwoAbsorbanceScans();
  pfnComponentIncluded = ComponentsOneAndThree;
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  FitLeftLim = 6.3f;
  ApplyLeftFitLimit();
  float* const row = ppGridSignal[2];
  float* const componentRow = ppComponentGridSignal[1][1];
  pTINoise[5] = 0.25f;
  pRINoise[2] = -0.5f;
  for (int i = 1; i <= 2; ++i)
    for (int p = 1; p <= pnScanPoints[i]; ++p) ppScanSignal[i][p] = std::sqrt(ppScanSignal[i][p]) + i;
  ASSERT_EQ(RefreshGridSignals(), 0);
  EXPECT_EQ(ppGridSignal[2], row);
  EXPECT_EQ(ppComponentGridSignal[1][1], componentRow);
  EXPECT_EQ(pTINoise[5], 0.25f);
  EXPECT_EQ(pRINoise[2], -0.5f);
  std::vector<float> refreshed(ppGridSignal[2] + 1, ppGridSignal[2] + nGridPoints + 1);
  const float mean = pGridMeanOverScans[40], scanMean = pScanMeanOverGrid[1], sum = xGridSignalSum;
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  EXPECT_EQ(std::vector<float>(ppGridSignal[2] + 1, ppGridSignal[2] + nGridPoints + 1), refreshed);
  EXPECT_EQ(pGridMeanOverScans[40], mean);
  EXPECT_EQ(pScanMeanOverGrid[1], scanMean);
  EXPECT_EQ(xGridSignalSum, sum);
}

TEST_F(RadialGrid, ARefreshOfAGridThatNoLongerFitsBuildsItAnew) {
  // No grid yet.
  TwoAbsorbanceScans();
  ASSERT_EQ(RefreshGridSignals(), 0);
  EXPECT_GT(nGridPoints, 0);
  // A shared grid whose scans' arrays were replaced.
  bAbsorbanceData = 0;
  bInterferenceData = 1;
  InstallScanSet({LinearScan("1.IP1", 300, 50, 5.9f, 0.01f, 0.0f, 1.0f),
                  LinearScan("2.IP1", 900, 50, 5.9f, 0.01f, 1.0f, 1.0f)});
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  ASSERT_EQ(RefreshGridSignals(), 0);
  EXPECT_EQ(ppGridSignal[2], ppScanSignal[2]);
  InstallScanSet({LinearScan("1.IP1", 300, 60, 5.9f, 0.01f, 0.0f, 1.0f),
                  LinearScan("2.IP1", 900, 60, 5.9f, 0.01f, 1.0f, 1.0f),
                  LinearScan("3.IP1", 1500, 60, 5.9f, 0.01f, 2.0f, 1.0f)});
  ASSERT_EQ(RefreshGridSignals(), 0);
  EXPECT_EQ(nGridPoints, 60);
  EXPECT_EQ(pGridRadius, ppScanRadius[1]);
  EXPECT_EQ(ppGridSignal[3], ppScanSignal[3]);
}

}  // namespace
