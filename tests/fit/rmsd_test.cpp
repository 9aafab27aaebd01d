// The rmsd of a fit: over every scan's points inside the fit limits, data minus fit.

#include "fit/rmsd.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fit/globals.h"
#include "scandata/globals.h"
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
  EXPECT_EQ(xNFitPoints, 6.0f);
  // No point inside any range: 0, with a count of 0.
  pnFitFirstPoint[1] = 7, pnFitLastPoint[1] = 6;
  pnFitFirstPoint[2] = 3, pnFitLastPoint[2] = 2;
  EXPECT_EQ(CalculateRmsd(), 0.0f);
  EXPECT_EQ(xNFitPoints, 0.0f);
  ResetScanDataGlobals();
}

}  // namespace
