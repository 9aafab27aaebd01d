// The total-concentration profile of the level table at a time: level radii linear in time between
// the table's points (every level at the meniscus at t = 0, the last interval extrapolated), and
// the profile linear between the levels around each radius.

#include "lammsystems/ctot_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lamm/globals.h"
#include "scandata/globals.h"
#include "tests/testkit/core.h"

namespace {

constexpr double kM = 6.0;
// Three levels 0.1, 0.2, 0.3 (delta 0.1); level i moves outward at v_i cm/s; table times 10 j s.
constexpr double kV[4] = {0, 1e-4, 2e-4, 3e-4};

class CtotTable : public ::testing::Test {
 protected:
  void SetUp() override {
    keep.keep(nScans, nLammGrid, Meniscus, Bottom, pLammRadius);
    Meniscus = static_cast<float>(kM);
    Bottom = 7.2f;
    nScans = 2;
    nLammGrid = 3;
    ASSERT_TRUE(AllocIsoConcentrationTable());
    ASSERT_EQ(IsoConcTable().nCtotLevels, 3);
    IsoConcTable().xCtotLevelStep = 0.1;
    for (int i = 1; i <= 3; ++i) IsoConcTable().pCtotLevels[i] = 0.1 * i;
    for (int j = 1; j <= nCtotTimes; ++j) {
      IsoConcTable().pCtotTimes[j] = 10.0 * j;
      for (int i = 1; i <= 3; ++i)
        IsoConcTable().ppTimeLevelRadius[j][i] = kM + kV[i] * IsoConcTable().pCtotTimes[j];
    }
  }
  void TearDown() override { FreeIsoConcentrationTable(); }
  static double R(int i, double t) { return kM + kV[i] * t; }
  std::vector<double> At(double t, std::vector<double> r) {
    r.insert(r.begin(), 0.0);
    EXPECT_TRUE(InterpolateCtotProfileAt(t, r.data(), static_cast<int>(r.size()) - 1));
    return std::vector<double>(IsoConcTable().pCtotProfile + 1, IsoConcTable().pCtotProfile + r.size());
  }
  testkit::GlobalsRestorer keep;
};

TEST_F(CtotTable, AtTimeZeroTheWholeProfileIsTheHighestLevel) {
  const std::vector<double> c = At(0, {kM, 6.2, 7.2});
  for (double v : c) EXPECT_DOUBLE_EQ(v, 0.3);
  for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(IsoConcTable().pLevelRadiusAtT[i], kM);
}

TEST_F(CtotTable, ProfileBetweenLevelsAndTimes) {
  // The table's radii are exact in t, so linear interpolation (and extrapolation beyond
  // t_last = 1000 s) reproduces them; between two level radii the profile is linear.
  struct Case {
    const char* what;
    double t;
  } cases[] = {{"inside the first interval", 4}, {"between table times", 505}, {"beyond the last", 1400}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const double t = k.t;
    At(t, {kM});
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(IsoConcTable().pLevelRadiusAtT[i], R(i, t), 1e-12);
    // The level radii as computed, so that a radius lies exactly at one.
    const double R1 = IsoConcTable().pLevelRadiusAtT[1], R2 = IsoConcTable().pLevelRadiusAtT[2],
                 R3 = IsoConcTable().pLevelRadiusAtT[3];
    const double r12 = 0.25 * R1 + 0.75 * R2;
    const std::vector<double> c = At(t, {kM, R1 - 1e-6, R1, r12, R3, R3 + 0.01});
    EXPECT_DOUBLE_EQ(c[0], 0.1);           // before every level: the lowest
    EXPECT_DOUBLE_EQ(c[1], 0.1);           // before level 1 still
    EXPECT_DOUBLE_EQ(c[2], 0.1);           // at level 1's radius: level 1
    EXPECT_NEAR(c[3], 0.1 + 0.075, 1e-9);  // three quarters of the way to level 2
    EXPECT_DOUBLE_EQ(c[4], 0.3);           // at the highest level's radius
    EXPECT_DOUBLE_EQ(c[5], 0.3);           // beyond every level: the plateau
  }
}

TEST_F(CtotTable, ARadiusWhereLevelsCoincideTakesTheHighestOfThem) {
  for (int j = 1; j <= nCtotTimes; ++j) {
    IsoConcTable().ppTimeLevelRadius[j][1] = IsoConcTable().ppTimeLevelRadius[j][2] = 6.3;
    IsoConcTable().ppTimeLevelRadius[j][3] = 6.9;
  }
  const std::vector<double> c = At(500, {6.3, 6.6});
  EXPECT_DOUBLE_EQ(c[0], 0.2);
  // Halfway from the pair at 6.3 to level 3 at 6.9: from 0.2 toward 0.3.
  EXPECT_NEAR(c[1], 0.25, 1e-9);
}

TEST_F(CtotTable, TableTimesThatCoincideDivideByNothing) {
  // A last scan at time 0: every table time is 0.
  for (int j = 1; j <= nCtotTimes; ++j) IsoConcTable().pCtotTimes[j] = 0;
  const std::vector<double> c = At(50, {kM, 6.1, 7.0});
  for (double v : c) EXPECT_TRUE(std::isfinite(v));
  for (int i = 1; i <= 3; ++i)
    EXPECT_DOUBLE_EQ(IsoConcTable().pLevelRadiusAtT[i], IsoConcTable().ppTimeLevelRadius[nCtotTimes][i]);
}

TEST(CtotTableStorage, AllocationFreeAndFailure) {
  testkit::GlobalsRestorer keep;
  keep.keep(nScans, nLammGrid);
  nScans = 40;
  struct Case {
    int grid, levels;
  } cases[] = {{1000, 100}, {60, 60}, {1, 1}};
  for (const Case& c : cases) {
    nLammGrid = c.grid;
    ASSERT_TRUE(AllocIsoConcentrationTable());
    EXPECT_EQ(IsoConcTable().nCtotLevels, c.levels);
    EXPECT_EQ(IsoConcTable().nCtotTableScans, 40);
    EXPECT_EQ(IsoConcTable().nCtotTableGrid, c.grid);
    // Every row is its own, zero-filled.
    IsoConcTable().ppScanLevelRadius[40][c.levels] = 1;
    IsoConcTable().ppTimeLevelRadius[1][1] = 2;
    EXPECT_EQ(IsoConcTable().ppScanLevelRadius[39][c.levels], 0);
    EXPECT_EQ(IsoConcTable().ppTimeLevelRadius[nCtotTimes][c.levels], 0);
    EXPECT_EQ(IsoConcTable().pCtotTimes[nCtotTimes], 0);
  }
  FreeIsoConcentrationTable();
  EXPECT_EQ(IsoConcTable().bCtotTableAllocated, 0);
  EXPECT_EQ(IsoConcTable().ppScanLevelRadius, nullptr);
  EXPECT_EQ(IsoConcTable().pCtotLevels, nullptr);
  double r[2] = {0, 6.5};
  EXPECT_FALSE(InterpolateCtotProfileAt(10, r, 1));
  FreeIsoConcentrationTable();  // nothing to free: nothing happens

  SetCtotTableAllocationLimit(100);
  EXPECT_FALSE(AllocIsoConcentrationTable());
  EXPECT_EQ(IsoConcTable().bCtotTableAllocated, 0);
  EXPECT_EQ(IsoConcTable().ppTimeLevelRadius, nullptr);
  SetCtotTableAllocationLimit(0);
  nScans = 0;
  EXPECT_FALSE(AllocIsoConcentrationTable());
}

}  // namespace
