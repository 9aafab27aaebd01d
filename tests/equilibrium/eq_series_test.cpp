// The series of an equilibrium run and the rms difference between scans by which its approach to
// equilibrium is judged.  Truths: for two scans on the same radii whose difference is an offset c
// plus a ramp g (r - mean r) over N evenly spaced points h apart, the offset-corrected rmsd is
// |g| h sqrt((N^2 - 1) / 12) (the standard deviation of N evenly spaced values); absorbance from
// intensities is log10(s / i).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "equilibrium/eq_approach_test.h"
#include "equilibrium/eq_scan_series.h"
#include "equilibrium/globals.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "scandata/scan_set_view.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"

namespace {

struct EqScan {
  std::string name;
  int cell;
  float nm;
  float rpm;
  double time;
  float offset = 0;  // added to the signal
};

// Scans of 50 points from 6.0 cm in steps of 0.01 cm with signal exp(r - 6) + offset.
void Install(const std::vector<EqScan>& wanted) {
  std::vector<TestScan> scans;
  for (const EqScan& s : wanted) {
    TestScan t = LinearScan(s.name, s.time, 50, 6.0f, 0.01f, 0, 0);
    for (int p = 0; p < 50; ++p) t.y[p] = std::exp(t.r[p] - 6.0f) + s.offset;
    scans.push_back(t);
  }
  InstallScanSet(scans);
  for (int i = 1; i <= nScans; ++i) {
    const EqScan& s = wanted[i - 1];
    pScanHeaders[i].cType = 'R';
    pScanHeaders[i].nCell = s.cell;
    pScanHeaders[i].fWavelength = s.nm;
    pScanHeaders[i].fRpm = s.rpm;
  }
}

class EqSeries : public ::testing::Test {
 protected:
  void TearDown() override {
    FreeScanSet();
    ResetScanDataGlobals();
    bVariableSpeed = 0;
    EqTestTables().nEqSeries = 0;
    EqTestTables().aEqExcluded.clear();
    EqTestTables().aEqAccepted.clear();
  }
};

// Collects the series the grouping reports, each as its scans in time order.
std::vector<std::vector<int>> Series(float tolerance = 5) {
  std::vector<std::vector<int>> all;
  GroupEquilibriumScans(
      LoadedScans(), tolerance,
      [&](const EqScanGroup&, const EqScanSeries& s) { all.push_back(s.InTimeOrder(LoadedScans())); },
      nullptr);
  return all;
}

// The rmsd reads the set it is handed, not the loaded one (none is loaded here): two scans of 40
// points 0.02 cm apart held by the test, the second the first plus 0.1 and a ramp of slope -3 per
// cm, give |g| h sqrt((N^2 - 1) / 12) over points 5..24 (N = 20).
TEST_F(EqSeries, TheRmsdReadsTheScanSetItIsHanded) {
  ASSERT_EQ(nScans, 0);
  constexpr int n = 40;
  std::vector<float> r(n + 1), y1(n + 1), y2(n + 1);
  for (int p = 1; p <= n; ++p) {
    r[p] = 6.5f + 0.02f * static_cast<float>(p - 1);
    y1[p] = std::exp(r[p] - 6.5f);
    y2[p] = y1[p] + 0.1f - 3.0f * (r[p] - 6.8f);
  }
  float* radius[3] = {nullptr, r.data(), r.data()};
  float* signal[3] = {nullptr, y1.data(), y2.data()};
  int points[3] = {0, n, n}, first[3] = {0, 1, 1}, last[3] = {0, n, n}, order[3] = {0, 1, 2};
  ScanHeader headers[3] = {};
  ScanSetArrays a;
  a.count = 2;
  a.radius = radius;
  a.signal = signal;
  a.points = points;
  a.fitFirst = first;
  a.fitLast = last;
  a.headers = headers;
  a.order = order;
  const ScanSetView held(a);
  const double expected = 3.0 * 0.02 * std::sqrt((20.0 * 20.0 - 1.0) / 12.0);
  EXPECT_NEAR(RmsdBetweenScansInRange(held, 2, 1, 5, 24), expected, 2e-5);
  // The loaded set (empty) has no such scans: nothing to compare.
  EXPECT_EQ(RmsdBetweenScansInRange(LoadedScans(), 2, 1, 5, 24), 0.0f);
}

TEST_F(EqSeries, RmsdRemovesTheOffsetAndMeasuresTheRest) {
  Install({{"00001.RA1", 1, 280, 10000, 100}, {"00002.RA1", 1, 280, 10000, 200, 0.25f}});
  // A constant offset is no difference (up to the rounding of the single-precision signals).
  EXPECT_NEAR(RmsdBetweenScansInRange(LoadedScans(), 2, 1, 1, 50), 0.0f, 1e-7);
  // A ramp of slope g = 2 per cm on top of the offset, over points 11..40 (N = 30, h = 0.01).
  for (int p = 1; p <= 50; ++p) ppScanSignal[2][p] += 2.0f * (ppScanRadius[2][p] - 6.2f);
  const double expected = 2.0 * 0.01 * std::sqrt((30.0 * 30.0 - 1.0) / 12.0);
  struct Case {
    int a, b;
  };
  for (Case c : {Case{11, 40}, Case{40, 11}}) {
    EXPECT_NEAR(RmsdBetweenScansInRange(LoadedScans(), 2, 1, c.a, c.b), expected, 1e-5) << c.a << ".." << c.b;
  }
  // Limits beyond the reference's points are its ends (N = 50).
  EXPECT_NEAR(RmsdBetweenScansInRange(LoadedScans(), 2, 1, -3, 80),
              2.0 * 0.01 * std::sqrt((2500.0 - 1.0) / 12.0), 1e-5);
  // The recorded difference of the range: radius of the reference and d - mean(d), a zero-mean ramp.
  std::vector<float> radii, diffs;
  RmsdBetweenScansInRange(LoadedScans(), 2, 1, 11, 40, &radii, &diffs);
  ASSERT_EQ(radii.size(), 31u);
  EXPECT_FLOAT_EQ(radii[1], ppScanRadius[1][11]);
  EXPECT_NEAR(diffs[1], -2.0 * 0.01 * 14.5, 1e-5);
  EXPECT_NEAR(diffs[30], 2.0 * 0.01 * 14.5, 1e-5);
  // Nothing to compare: the same scan, an index outside the set.
  EXPECT_EQ(RmsdBetweenScansInRange(LoadedScans(), 1, 1, 1, 50), 0.0f);
  EXPECT_EQ(RmsdBetweenScansInRange(LoadedScans(), 3, 1, 1, 50), 0.0f);
  EXPECT_EQ(RmsdBetweenScansInRange(LoadedScans(), 1, 0, 1, 50), 0.0f);
}

TEST_F(EqSeries, RmsdInterpolatesOntoTheReferenceRadii) {
  Install({{"00001.RA1", 1, 280, 10000, 100}, {"00002.RA1", 1, 280, 10000, 200}});
  // Scan 1 on radii shifted by half a step with a linear signal: interpolation is exact inside, so
  // a scan that is the same line plus an offset differs by nothing but the offset.
  for (int p = 1; p <= 50; ++p) {
    ppScanRadius[1][p] = 6.005f + 0.01f * (p - 1);
    ppScanSignal[1][p] = 3.0f * ppScanRadius[1][p] + 0.1f;
    ppScanSignal[2][p] = 3.0f * ppScanRadius[2][p];
  }
  EXPECT_NEAR(RmsdBetweenScansInRange(LoadedScans(), 1, 2, 5, 45), 0.0f, 2e-6);
}

TEST_F(EqSeries, IntensityScansCompareAsAbsorbance) {
  Install({{"00001.RI1", 1, 280, 10000, 100}});
  // As the loaders leave them: the file's third column is the signal, its second the other array.
  ppScanStdDev[1] = new float[51];
  for (int p = 1; p <= 50; ++p) {
    ppScanSignal[1][p] = 2.0f;
    ppScanStdDev[1][p] = 0.5f;
  }
  ppScanStdDev[1][7] = 0;
  ppScanSignal[1][8] = -1;
  const std::vector<float> v = EqScanValues(LoadedScans(), 1);
  EXPECT_NEAR(v[1], std::log10(2.0 / 0.5), 1e-6);
  EXPECT_EQ(v[7], 10.0f);
  EXPECT_EQ(v[8], 10.0f);
  EXPECT_FALSE(EqScanPointValid(LoadedScans(), 1, 7));
  EXPECT_TRUE(EqScanPointValid(LoadedScans(), 1, 9));
  delete[] ppScanStdDev[1];
  ppScanStdDev[1] = nullptr;
}

TEST_F(EqSeries, GroupsByCellWavelengthAndSpeedLatestLast) {
  // Loading order mixes wavelengths and speeds; times are not in loading order within a series.
  Install({{"00001.RA1", 1, 280, 10000, 300},
           {"00002.RA1", 1, 230, 10000, 100},
           {"00003.RA1", 1, 281, 10000, 100},
           {"00004.RA1", 1, 280, 20000, 900},
           {"00005.RA1", 1, 279, 10000, 200},
           {"00006.RA1", 2, 280, 10000, 150},
           {"00007.RA1", 1, 230, 20000, 800}});
  const std::vector<std::vector<int>> expected = {{0, 3, 5, 1}, {0, 4}, {0, 2}, {0, 7}, {0, 6}};
  EXPECT_EQ(Series(), expected);
}

TEST_F(EqSeries, AScanExactlyFiveNanometresAwayIsSorted) {
  // 285 nm is 5 nm from the group's first scan at 280 nm: it makes no group of its own and must
  // still be part of the 280-nm group; 285.4 nm shares the key 285 and must be too.
  Install({{"00001.RA1", 1, 280, 10000, 100},
           {"00002.RA1", 1, 285, 10000, 200},
           {"00003.RA1", 1, 285.4f, 10000, 300}});
  EXPECT_EQ(Series(), (std::vector<std::vector<int>>{{0, 1, 2, 3}}));
}

TEST_F(EqSeries, ChannelNamesSplitGroups) {
  Install({{"i001.RA1", 1, 280, 10000, 100},
           {"m001.RA1", 1, 280, 10000, 100},
           {"i002.RA1", 1, 280, 10000, 200},
           {"m002.RA1", 1, 280, 10000, 200}});
  std::vector<char> channels;
  GroupEquilibriumScans(
      LoadedScans(), 5, [&](const EqScanGroup& g, const EqScanSeries&) { channels.push_back(g.channel); },
      nullptr);
  EXPECT_EQ(Series(), (std::vector<std::vector<int>>{{0, 1, 3}, {0, 2, 4}}));
  EXPECT_EQ(channels, (std::vector<char>{'i', 'm'}));
}

TEST_F(EqSeries, TablesGrowBeyondTheirOldSizes) {
  // Twelve speeds in one group (ten was the old table) and 210 groups (200 was the old table).
  std::vector<EqScan> wanted;
  for (int k = 1; k <= 12; ++k) wanted.push_back({"s.RA1", 1, 280, 1000.0f * k, 100.0 * k});
  for (int k = 1; k <= 210; ++k) wanted.push_back({"g.RA1", 2 + k / 50, 200.0f + 11.0f * (k % 50), 5000, 50});
  Install(wanted);
  EXPECT_EQ(Series().size(), 12u + 210u);
}

TEST_F(EqSeries, VariableSpeedMakesOneSeriesPerCellAndWavelength) {
  Install({{"00001.RA1", 1, 280, 10000, 100},
           {"00002.RA1", 1, 280, 14000, 200},
           {"00003.RA1", 1, 280, 20000, 300}});
  bVariableSpeed = 1;
  EXPECT_EQ(Series(), (std::vector<std::vector<int>>{{0, 1, 2, 3}}));
}

TEST_F(EqSeries, FileNumbers) {
  struct Case {
    const char* name;
    int number;
  };
  for (Case c :
       {Case{"00012.RA1", 12}, Case{"/data/run/00007.RI2", 7}, Case{"eq10k_280.RA1", 0}, Case{"", 0}})
    EXPECT_EQ(ScanFileNumber(c.name), c.number) << c.name;
}

TEST_F(EqSeries, TheTestTableSortsBySpeedAndMarksTheCurrentOne) {
  // Loaded with the fast series first; the 20 000-rpm series began last in time.
  Install({{"00005.RA2", 2, 280, 20000, 5000},
           {"00006.RA2", 2, 280, 20000, 6000},
           {"00001.RA2", 2, 280, 10000, 1000},
           {"00002.RA2", 2, 280, 10000, 2000},
           {"00003.RA2", 2, 280, 14000, 3000},
           {"00004.RA2", 2, 280, 14000, 4000}});
  BuildEqTestSeries(LoadedScans());
  ASSERT_EQ(EqTestTables().nEqSeries, 3);
  EXPECT_EQ(EqTestTables().ppEqSeriesScans[1], (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(EqTestTables().ppEqSeriesScans[2], (std::vector<int>{0, 5, 6}));
  EXPECT_EQ(EqTestTables().ppEqSeriesScans[3], (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(
      (std::vector<int>{EqTestTables().pbEqSeriesCurrentSpeed[1], EqTestTables().pbEqSeriesCurrentSpeed[2],
                        EqTestTables().pbEqSeriesCurrentSpeed[3]}),
      (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(EqTestTables().xEqTopSpeed, 20000.0);
  EXPECT_EQ(EqTestTables().bEqSingleCell, 1);
  EXPECT_EQ(EqTestTables().nEqSingleCell, 2);
  ASSERT_EQ(EqTestTables().nEqSeriesExt, 1);
  EXPECT_EQ(EqTestTables().ppszEqSeriesExt[1], ".RA2");
  EXPECT_EQ(EqTestTables().pnEqExtFirstNumber[1], 1);
  // A declined (cell, wavelength) stays out of the rebuilt table's includes.
  AppendEqSeriesPair(LoadedScans(), EqTestTables().aEqExcluded, 1);
  BuildEqTestSeries(LoadedScans());
  EXPECT_EQ(EqTestTables().pbEqSeriesIncluded[1] + EqTestTables().pbEqSeriesIncluded[2] +
                EqTestTables().pbEqSeriesIncluded[3],
            0);
}

TEST_F(EqSeries, ResultsOfOneSeries) {
  // Three scans: the first differs from the latest by a ramp, the second by an offset only.
  Install({{"00001.RA1", 1, 280, 10000, 3600},
           {"00002.RA1", 1, 280, 10000, 7200, 0.5f},
           {"00003.RA1", 1, 280, 10000, 3.0 * 3600}});
  for (int p = 1; p <= 50; ++p) ppScanSignal[1][p] += 1.0f * (ppScanRadius[1][p] - 6.2f);
  BuildEqTestSeries(LoadedScans());
  EqTestTables().pnEqSeriesFirstPoint[1] = 1;
  EqTestTables().pnEqSeriesLastPoint[1] = 50;
  AllocEqTestResults(EqTestTables().nEqSeries);
  ASSERT_EQ(ComputeEqTestResults(LoadedScans()), 0);
  const EqSeriesResult& r = EqTestTables().aEqTestResults[1];
  ASSERT_EQ(r.rmsd.size(), 3u);
  EXPECT_NEAR(r.dtHours[1], -2.0, 1e-6);
  EXPECT_NEAR(r.dtHours[2], -1.0, 1e-6);
  EXPECT_NEAR(r.elapsedHours[1], 1.0, 1e-6);
  EXPECT_NEAR(r.rmsd[1], 0.01 * std::sqrt((2500.0 - 1.0) / 12.0), 1e-5);
  EXPECT_NEAR(r.rmsd[2], 0.0f, 1e-7);
  EXPECT_NEAR(EqTestTables().pEqSeriesLastPairRmsd[1], 0.0f, 1e-7);
  // The shape: exp(r - 6) over the range, centred and divided by its span.
  const double span = std::exp(0.49) - 1.0;
  double mean = 0;
  for (int p = 1; p <= 50; ++p) mean += std::exp(0.01 * (p - 1));
  mean /= 50;
  EXPECT_NEAR(r.shapeY[1], (1.0 - mean) / span, 1e-5);
  EXPECT_NEAR(r.shapeX[1], -0.245, 1e-5);
  // A count that does not match the results is refused.
  AllocEqTestResults(EqTestTables().nEqSeries + 1);
  EXPECT_EQ(ComputeEqTestResults(LoadedScans()), 1);
  FreeEqTestResults();
}

TEST_F(EqSeries, TimeCoursesAreSavedPerShownSeriesByItsNumber) {
  // Series 1 (10 000 rpm) has one scan, series 2 (20 000 rpm) three: only "_2" is written, one line
  // per earlier scan.
  Install({{"00001.RA1", 1, 280, 10000, 3600},
           {"00002.RA1", 1, 280, 20000, 7200},
           {"00003.RA1", 1, 280, 20000, 10800, 0.1f},
           {"00004.RA1", 1, 280, 20000, 14400}});
  BuildEqTestSeries(LoadedScans());
  ASSERT_EQ(EqTestTables().nEqSeries, 2);
  AllocEqTestResults(EqTestTables().nEqSeries);
  ASSERT_EQ(ComputeEqTestResults(LoadedScans()), 0);
  EXPECT_FALSE(EqSeriesShown(1));
  EXPECT_EQ(EqTestTables().aEqTestResults[1].rmsd.size(), 1u) << "no curve for one scan";
  testkit::TempFolder folder;
  ASSERT_EQ(SaveEqTestTimeCourses(folder.file("approach_to_eq_test.txt")), 0);
  EXPECT_FALSE(std::filesystem::exists(folder.file("approach_to_eq_test_1.txt")));
  const std::string text = testkit::ReadFile(folder.file("approach_to_eq_test_2.txt"));
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "2.000000 -2.000000 0.000000\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);

  // A full disk part way: reported, and the courses saved before stay as they were.
  testkit::ScriptedDialogHost host;
  {
    testkit::FileSizeLimit full(30);
    EXPECT_EQ(SaveEqTestTimeCourses(folder.file("approach_to_eq_test.txt")), 1);
  }
  EXPECT_EQ(testkit::ReadFile(folder.file("approach_to_eq_test_2.txt")), text);
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"\nAttention: could not write " +
                                                          folder.file("approach_to_eq_test_2.txt")});
  EXPECT_EQ(testkit::FolderEntries(folder.str()), std::vector<std::string>{"approach_to_eq_test_2.txt"});
  FreeEqTestResults();
}

}  // namespace
