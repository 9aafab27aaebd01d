// The total-concentration level table built from scans with known boundaries: the levels, the
// level radii of every scan, the early-time fit of each level, the table over time, its files,
// and the data and noise left as they were.

#include "distrib/iso_concentration_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/ctot_table.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"
#include "tests/testkit/text.h"

namespace {

constexpr float kM = 6.0f, kB = 7.2f;

// A sharp boundary: 0 inside r_b, `plateau` from r_b on, on radii 6.0 + 2^-7 k (exact floats)
// with r_b itself among them.
TestScan Step(double time, double rb, float plateau = 1.0f) {
  TestScan s;
  s.name = "s" + std::to_string(time);
  s.time = time;
  const double step = 1.0 / 128;
  bool placed = false;
  for (double r = kM + step; r < kB; r += step) {
    if (!placed && r >= rb) {
      if (r > rb) s.r.push_back(static_cast<float>(rb)), s.y.push_back(plateau);
      placed = true;
    }
    s.r.push_back(static_cast<float>(r));
    s.y.push_back(r >= rb ? plateau : 0.0f);
  }
  return s;
}

class IsoTable : public distribtest::DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    keep.keep(nLammGrid, bCtotFromData, xBaseline, blocalFitTimeIndepNoise, blocalFitRINoise,
              blocalAutoVaryBaseline, szTempFolder);
    szTempFolder = temp.str();
    nLammGrid = 500;
    bCtotFromData = 0;
    xBaseline = 0;
    blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
  }
  void TearDown() override {
    FreeIsoConcentrationTable();
    SetCtotTableAllocationLimit(0);
    DistribTest::TearDown();
  }
  // The scans with their signal as the fit values (the estimate from the fit), whole fit ranges.
  void Install(const std::vector<TestScan>& scans) {
    InstallScanSet(scans);
    Meniscus = kM;
    Bottom = kB;
    for (int s = 1; s <= nScans; ++s)
      for (int p = 1; p <= pnScanPoints[s]; ++p) ppScanFit[s][p] = ppScanSignal[s][p];
  }
  testkit::GlobalsRestorer keep;
  testkit::TempFolder temp;
};

TEST_F(IsoTable, LevelsAndTimesFromTheLargestValueInsideTheFitLimits) {
  nLammGrid = 60;
  xBaseline = 0.02f;
  Install({Step(600, 6.3, 0.8f), Step(1200, 6.5, 0.7f)});
  // A larger value outside scan 1's fit range does not count.
  ppScanFit[1][pnScanPoints[1]] = 5;
  pnFitLastPoint[1] = pnScanPoints[1] - 1;
  ASSERT_EQ(BuildIsoConcentrationTable(), 0);
  ASSERT_EQ(IsoConcTable().nCtotLevels, 60);
  const double delta = (0.8 - 0.02) / 60;
  EXPECT_NEAR(IsoConcTable().xCtotLevelStep, delta, 1e-7);
  EXPECT_NEAR(IsoConcTable().pCtotLevels[1], 0.02, 1e-7);
  EXPECT_NEAR(IsoConcTable().pCtotLevels[60], 0.8 - delta, 1e-6);
  for (int j : {1, 37, 100}) EXPECT_DOUBLE_EQ(IsoConcTable().pCtotTimes[j], j * 12.0);

  // The same maximum from the gridded signal inside the grid's fit limits.
  bCtotFromData = 1;
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  ppGridSignal[1][nGridPoints] = 5;
  nGridFitLast = nGridPoints - 1;
  nGridFitFirst = 1;
  ASSERT_EQ(BuildIsoConcentrationTable(), 0);
  EXPECT_NEAR(IsoConcTable().xCtotLevelStep, delta, 1e-7);
}

TEST_F(IsoTable, LevelRadiiOfEachScanInTimeOrderOverItsOwnFitRange) {
  // File order 2, 3, 1 by time; scan 3 (the earliest) starts its fit range inside its plateau.
  Install({Step(1800, 6.9), Step(600, 6.3), Step(1200, 6.6, 0.5f)});
  pnFitFirstPoint[2] = 50;  // r = 6.39 > r_b = 6.3: every value is 1
  ASSERT_EQ(BuildIsoConcentrationTable(), 0);
  const int L = IsoConcTable().nCtotLevels;
  ASSERT_EQ(L, 100);
  // Row 1 (600 s): every level lies below the first value: the meniscus.
  for (int j = 1; j <= L; ++j) EXPECT_EQ(IsoConcTable().ppScanLevelRadius[1][j], kM) << j;
  // Row 2 (1200 s): levels up to 0.5 at its boundary, the ones above its plateau at the bottom.
  EXPECT_FLOAT_EQ(IsoConcTable().ppScanLevelRadius[2][1], ppScanRadius[3][1]);  // level 0: the first point
  EXPECT_FLOAT_EQ(IsoConcTable().ppScanLevelRadius[2][2], 6.6f);
  EXPECT_FLOAT_EQ(IsoConcTable().ppScanLevelRadius[2][51], 6.6f);  // 0.50 exactly: at or above
  EXPECT_EQ(IsoConcTable().ppScanLevelRadius[2][52], kB);
  // Row 3 (1800 s): its own boundary.
  EXPECT_FLOAT_EQ(IsoConcTable().ppScanLevelRadius[3][2], 6.9f);
  EXPECT_FLOAT_EQ(IsoConcTable().ppScanLevelRadius[3][100], 6.9f);

  // The files: one row per scan and 100 rows of the table, L values each as "\t%f".
  struct File {
    const char* name;
    int rows;
  } files[] = {{"ppBoundaryFracts.dat", 3}, {"ppNonIdCtotTable.dat", 100}};
  for (const File& f : files) {
    ASSERT_TRUE(std::ifstream(szTempFolder + f.name)) << f.name;
    const std::vector<std::string> rows = testkit::SplitLines(testkit::ReadFile(szTempFolder + f.name));
    for (const std::string& line : rows) EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), L);
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(f.rows)) << f.name;
  }
  const std::string first = testkit::SplitLines(testkit::ReadFile(szTempFolder + "ppBoundaryFracts.dat"))[0];
  EXPECT_EQ(first.substr(0, 10), "\t6.000000\t");
}

// Level radii that move as x = a t + b t^2 (a = 2^-13 cm/s, b = 2^-26 cm/s^2, times multiples of
// 80 s: every radius an exact float), the vertex -a/2b = -4096 s before t = 0.
double Parabola(double t) { return std::ldexp(t, -13) + std::ldexp(t * t, -26); }

TEST_F(IsoTable, EarlyTimesFollowTheParabolaOrTheLine) {
  struct Case {
    const char* what;
    std::vector<double> times;  // the first scan first
    bool parabola;
  } cases[] = {
      // 320 .. 960 s: 9 early scans (up to 3 t_first), then later ones up to 3200 s.
      {"more than 5 early points: the parabola", synthetic::EvenTimes(320, 80, 37), true},
      // 320, 640, 960: 3 early points: the least-squares line through the origin.
      {"3 early points: the line", synthetic::EvenTimes(320, 320, 10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TestScan> scans;
    for (double t : c.times) scans.push_back(Step(t, kM + Parabola(t)));
    Install(scans);
    ASSERT_EQ(BuildIsoConcentrationTable(), 0);
    const double tFirst = c.times.front(), tLast = c.times.back();
    double tx = 0, t2 = 0;
    for (double t : c.times)
      if (t <= 3 * tFirst) tx += t * Parabola(t), t2 += t * t;
    int early = 0;
    for (int j = 1; j <= nCtotTimes && IsoConcTable().pCtotTimes[j] <= tFirst; ++j, ++early) {
      const double t = j * tLast / 100;
      const double want = kM + (c.parabola ? Parabola(t) : tx / t2 * t);
      for (int level : {2, 50, 100})
        EXPECT_NEAR(IsoConcTable().ppTimeLevelRadius[j][level], want, 1e-9 * want) << j;
    }
    EXPECT_EQ(early, static_cast<int>(std::floor(100 * tFirst / tLast)));
    // Later times: linear in time between the scans around them.
    const int j = 57;
    const double t = j * tLast / 100;
    std::size_t k = 1;
    while (c.times[k] <= t) ++k;
    const double w = (t - c.times[k - 1]) / (c.times[k] - c.times[k - 1]);
    const double want = kM + Parabola(c.times[k - 1]) + w * (Parabola(c.times[k]) - Parabola(c.times[k - 1]));
    EXPECT_NEAR(IsoConcTable().ppTimeLevelRadius[j][30], want, 1e-9 * want);
  }
}

TEST_F(IsoTable, OneTimeOnlyFillsEveryTimePointByTheEarlyRule) {
  struct Case {
    const char* what;
    std::vector<double> times, radii;
    double expected30;  // level 30's radius at table time 30 (j = 6 for 500 s)
  } cases[] = {
      // One point: the mean displacement 0.05 cm is less than half the column: the meniscus.
      {"one scan", {500}, {6.05}, kM},
      {"one scan past the middle", {500}, {6.9}, kB},
      // The table's last time, 100 t / 100, rounds above t = 327.683 s: that time holds the scan's
      // own radius (6.05 at level 30), the earlier ones the early rule's meniscus.
      {"one scan at a time the table rounds past", {327.683}, {6.05}, kM},
      // Three scans at 500 s: a line through the origin of slope mean(x)/500 (no parabola: the
      // determinant of one time is 0).
      {"scans sharing one time",
       {500, 500, 500, 500, 500, 500, 500},
       {6.05, 6.06, 6.07, 6.08, 6.09, 6.1, 6.11},
       kM + (0.08 / 500) * 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TestScan> scans;
    for (std::size_t k = 0; k < c.times.size(); ++k) scans.push_back(Step(c.times[k], c.radii[k]));
    Install(scans);
    ASSERT_EQ(BuildIsoConcentrationTable(), 0);
    for (int j = 1; j <= nCtotTimes; ++j)
      for (int i = 1; i <= IsoConcTable().nCtotLevels; ++i)
        ASSERT_TRUE(std::isfinite(IsoConcTable().ppTimeLevelRadius[j][i]));
    EXPECT_NEAR(IsoConcTable().ppTimeLevelRadius[6][30], c.expected30, 1e-5);
    EXPECT_DOUBLE_EQ(IsoConcTable().pCtotTimes[100], c.times.back());
    if (c.times.size() == 1 && IsoConcTable().pCtotTimes[100] > c.times[0]) {
      for (int i = 1; i <= IsoConcTable().nCtotLevels; ++i)
        EXPECT_EQ(IsoConcTable().ppTimeLevelRadius[100][i], IsoConcTable().ppScanLevelRadius[1][i]);
    }
  }
}

TEST_F(IsoTable, LastScanAtTimeZeroDividesByNothing) {
  Install({Step(0, 6.1), Step(0, 6.2)});
  ASSERT_EQ(BuildIsoConcentrationTable(), 0);
  for (int j = 1; j <= nCtotTimes; ++j) {
    EXPECT_EQ(IsoConcTable().pCtotTimes[j], 0);
    for (int i = 1; i <= IsoConcTable().nCtotLevels; ++i)
      ASSERT_TRUE(std::isfinite(IsoConcTable().ppTimeLevelRadius[j][i]));
  }
  nLammGrid = 3;
  double r[4] = {0, 6.0, 6.15, 7.0};
  ASSERT_EQ(BuildIsoConcentrationTable(), 0);
  ASSERT_TRUE(InterpolateCtotProfileAt(100, r, 3));
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::isfinite(IsoConcTable().pCtotProfile[k]));
}

// The noise the model fitted is left out of the values as they are read: the table of the noisy
// data equals that of the clean data, and scans, fits and noise estimates keep every bit.
TEST_F(IsoTable, FittedNoiseIsLeftOutWithoutTouchingTheData) {
  const std::vector<double> times = {600, 900, 1200, 1500};
  std::vector<TestScan> clean;
  // Boundaries on the radii every scan shares, so that the grid is the scans' own.
  for (double t : times) clean.push_back(Step(t, 6.0 + std::floor(0.0003 * t * 128) / 128, 0.75f));
  struct Case {
    const char* what;
    bool ti, ri, baseline, fromData;
  } cases[] = {{"TI and RI, from the fit", true, true, false, false},
               {"TI only, from the data", true, false, false, true},
               {"RI only, from the data", false, true, false, true},
               {"the solved baseline", false, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bCtotFromData = c.fromData;
    blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
    xBaseline = 0;
    Install(clean);
    ASSERT_EQ(BuildCommonRadialGrid(), 0);
    ASSERT_EQ(BuildIsoConcentrationTable(), 0);
    std::vector<double> want;
    for (int k = 1; k <= nScans; ++k)
      want.insert(want.end(), IsoConcTable().ppScanLevelRadius[k] + 1,
                  IsoConcTable().ppScanLevelRadius[k] + 101);
    std::vector<double> levels(IsoConcTable().pCtotLevels + 1, IsoConcTable().pCtotLevels + 101);

    // The same scans with noise of exact binary fractions added, and the noise as fitted.
    std::vector<TestScan> noisy = clean;
    for (std::size_t k = 0; k < noisy.size(); ++k)
      for (std::size_t p = 0; p < noisy[k].y.size(); ++p)
        noisy[k].y[p] += (c.ti ? 0.015625f * static_cast<float>(p % 3) : 0.0f) +
                         (c.ri ? 0.03125f * static_cast<float>(k) : 0.0f) + (c.baseline ? 0.25f : 0.0f);
    Install(noisy);
    ASSERT_EQ(BuildCommonRadialGrid(), 0);
    blocalFitTimeIndepNoise = c.ti;
    blocalFitRINoise = c.ri;
    blocalAutoVaryBaseline = c.baseline;
    if (c.baseline) xBaseline = 0.25f;
    for (int p = 1; p <= nGridPoints; ++p)
      pTINoise[p] = c.ti ? 0.015625f * static_cast<float>((p - 1) % 3) : 0.0f;
    for (int k = 1; k <= nScans; ++k) pRINoise[k] = c.ri ? 0.03125f * static_cast<float>(k - 1) : 0.0f;
    auto snapshot = [] {
      std::vector<float> all(pTINoise + 1, pTINoise + nGridPoints + 1);
      all.insert(all.end(), pRINoise + 1, pRINoise + nScans + 1);
      all.push_back(xBaseline);
      for (int k = 1; k <= nScans; ++k) {
        all.insert(all.end(), ppScanSignal[k] + 1, ppScanSignal[k] + pnScanPoints[k] + 1);
        all.insert(all.end(), ppScanFit[k] + 1, ppScanFit[k] + pnScanPoints[k] + 1);
        all.insert(all.end(), ppGridSignal[k] + 1, ppGridSignal[k] + nGridPoints + 1);
      }
      return all;
    };
    const std::vector<float> before = snapshot();
    ASSERT_EQ(BuildIsoConcentrationTable(), 0);
    const std::vector<float> after = snapshot();
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(float)), 0);
    std::vector<double> got;
    for (int k = 1; k <= nScans; ++k)
      got.insert(got.end(), IsoConcTable().ppScanLevelRadius[k] + 1,
                 IsoConcTable().ppScanLevelRadius[k] + 101);
    EXPECT_EQ(got, want);
    EXPECT_EQ(std::vector<double>(IsoConcTable().pCtotLevels + 1, IsoConcTable().pCtotLevels + 101), levels);
  }
}

TEST_F(IsoTable, AllocatedAnewForAnotherScanCountOrGridAndNothingWithoutMemory) {
  Install({Step(600, 6.3), Step(1200, 6.6)});
  ASSERT_EQ(BuildIsoConcentrationTable(), 0);
  EXPECT_EQ(IsoConcTable().nCtotTableScans, 2);
  // More scans and a smaller Lamm grid: rows for every scan, 80 levels.
  nLammGrid = 80;
  Install({Step(600, 6.3), Step(900, 6.4), Step(1200, 6.6), Step(1500, 6.75)});
  ASSERT_EQ(BuildIsoConcentrationTable(), 0);
  EXPECT_EQ(IsoConcTable().nCtotTableScans, 4);
  EXPECT_EQ(IsoConcTable().nCtotLevels, 80);
  EXPECT_FLOAT_EQ(IsoConcTable().ppScanLevelRadius[4][80], 6.75f);

  FreeIsoConcentrationTable();
  SetCtotTableAllocationLimit(10);
  EXPECT_EQ(BuildIsoConcentrationTable(), 1);
  EXPECT_EQ(IsoConcTable().bCtotTableAllocated, 0);
}

// The table describes the loaded set: releasing the set (every load does) releases it.
TEST_F(IsoTable, ReleasedWithTheScanSet) {
  void (*const kept)() = pfnFreeIsoConcentrationTable;
  pfnFreeIsoConcentrationTable = FreeIsoConcentrationTable;
  Install({Step(600, 6.3), Step(1200, 6.6)});
  ASSERT_EQ(BuildIsoConcentrationTable(), 0);
  FreeScanSet();
  EXPECT_EQ(IsoConcTable().bCtotTableAllocated, 0);
  EXPECT_EQ(IsoConcTable().ppTimeLevelRadius, nullptr);
  pfnFreeIsoConcentrationTable = kept;
}

}  // namespace
