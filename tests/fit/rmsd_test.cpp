// The rmsd of a fit: over every scan's points inside the fit limits, data minus fit.

#include "fit/rmsd.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fit/globals.h"
#include "fit/nonlinear_detection.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"
#include "tests/scandata/scan_set_builder.h"

namespace {

TEST(CalculateRmsd, OverThePointsInsideEachScansFitRange) {
  ResetScanDataGlobals();
  EXPECT_EQ(CalculateRmsd(), 0.0f) << "no scans";
  // Two scans of 10 points; the fit misses by 0.3 inside the ranges and by 5 outside them.
  InstallScanSet({LinearScan("a", 1, 10, 6.0f, 0.1f, 1, 0), LinearScan("b", 2, 10, 6.0f, 0.1f, 1, 0)});
  for (int s = 1; s <= 2; ++s)
    for (int j = 1; j <= 10; ++j) ppScanFit[s][j] = ppScanSignal[s][j] - 5.0f;
  pnFitFirstPoint[1] = 3, pnFitLastPoint[1] = 6;  // 4 points
  pnFitFirstPoint[2] = 1, pnFitLastPoint[2] = 2;  // 2 points
  for (int j = 3; j <= 6; ++j) ppScanFit[1][j] = ppScanSignal[1][j] - 0.3f;
  for (int j = 1; j <= 2; ++j) ppScanFit[2][j] = ppScanSignal[2][j] + 0.3f;
  EXPECT_NEAR(CalculateRmsd(), 0.3f, 1e-6);
  EXPECT_NEAR(xRmsd, 0.3f, 1e-6);
  EXPECT_EQ(FitRun().xNFitPoints, 6.0f);
  // No point inside any range: 0, with a count of 0.
  pnFitFirstPoint[1] = 7, pnFitLastPoint[1] = 6;
  pnFitFirstPoint[2] = 3, pnFitLastPoint[2] = 2;
  EXPECT_EQ(CalculateRmsd(), 0.0f);
  EXPECT_EQ(FitRun().xNFitPoints, 0.0f);
  ResetScanDataGlobals();
}

}  // namespace

namespace {

TEST(CalculateRmsd, LeavesOutTheInitialDistributionAndHonoursTheScanSubset) {
  // Three scans in time order c (t 100), a (t 200), b (t 300), each missing its fit by 1, 2, 3.
  ResetScanDataGlobals();
  InstallScanSet({LinearScan("a", 200, 5, 6.0f, 0.1f, 1, 0), LinearScan("b", 300, 5, 6.0f, 0.1f, 1, 0),
                  LinearScan("c", 100, 5, 6.0f, 0.1f, 1, 0)});
  const float miss[] = {0, 2, 3, 1};  // by file index
  for (int s = 1; s <= 3; ++s)
    for (int j = 1; j <= 5; ++j) {
      ppScanFit[s][j] = ppScanSignal[s][j] + miss[s];
      pnFitFirstPoint[s] = 1, pnFitLastPoint[s] = 5;
    }
  struct Case {
    const char* name;
    bool initial, subset;
    int first, last;
    float rmsd, points;
  };
  const Case cases[] = {
      {"all", false, false, 0, 0, std::sqrt(14.0f / 3), 15},
      {"initial distribution: the first in time order is not data", true, false, 0, 0, std::sqrt(13.0f / 2),
       10},
      {"subset positions 2..2", false, true, 2, 2, 2, 5},
      {"subset wins over the initial scan", true, true, 1, 1, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bInitialScanLoaded = c.initial;
    FitRun().bScanSubsetFit = c.subset;
    FitRun().nSubsetFirstScan = c.first;
    FitRun().nSubsetLastScan = c.last;
    EXPECT_NEAR(CalculateRmsd(), c.rmsd, 1e-6);
    EXPECT_EQ(FitRun().xNFitPoints, c.points);
    // The rmsd of the nonlinear-detection copies counts the same scans.
    EXPECT_NEAR(RmsdOfScanArrays(LoadedScans(), ppScanSignal, ppScanFit), c.rmsd, 1e-6);
  }
  bInitialScanLoaded = 0;
  FitRun().bScanSubsetFit = 0;
  FitRun().nSubsetFirstScan = 1;
  FitRun().nSubsetLastScan = 0;
  ResetScanDataGlobals();
  EXPECT_EQ(CalculateRmsd(), 0.0f) << "no scans";
}

}  // namespace
