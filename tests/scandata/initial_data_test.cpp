// The experimental initial-data scan: read beside a loaded set, and extended beyond the fit limits
// by the line through block means (checked against the means computed here).

#include "scandata/initial_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "platform/core/preference_files.h"
#include "scandata/globals.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scan_files.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

// Radii 5.905, 5.915, ... 7.295 cm: no radius falls on a limit.
constexpr int kPoints = 140;
double Radius(int k) { return 5.905 + 0.01 * (k - 1); }

class InitialData : public ::testing::Test {
 protected:
  void SetUp() override {
    Meniscus = 6.0f;
    Bottom = 7.2f;
    nInitPolyOrder = 1;
    xInitExtrapolationFactor = 1;
  }
  void TearDown() override {
    FreeInitialData();
    bIntensityData = 0;
    bInitialScanLoaded = 0;
    Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
    ResetScanDataGlobals();
  }
  void Install(double (*signal)(double)) {
    FreeInitialData();
    nInitScanPoints = kPoints;
    pInitScanRadius = vector(1, kPoints);
    pInitScanSignal = vector(1, kPoints);
    for (int k = 1; k <= kPoints; ++k) {
      pInitScanRadius[k] = static_cast<float>(Radius(k));
      pInitScanSignal[k] = static_cast<float>(signal(Radius(k)));
    }
    before.assign(pInitScanSignal, pInitScanSignal + kPoints + 1);
  }
  // The line through the means of points [a1..b1] and [a2..b2] (of the values before extension).
  double Line(int a1, int b1, int a2, int b2, double r) const {
    const auto mean = [&](int a, int b, bool radius) {
      double s = 0;
      for (int k = a; k <= b; ++k) s += radius ? static_cast<float>(Radius(k)) : before[k];
      return s / (b - a + 1);
    };
    const double x1 = mean(a1, b1, true), y1 = mean(a1, b1, false);
    const double x2 = mean(a2, b2, true), y2 = mean(a2, b2, false);
    return y1 + (y2 - y1) * (r - x1) / (x2 - x1);
  }
  testkit::ScriptedDialogHost host;
  std::vector<float> before;
};

TEST_F(InitialData, TheMeniscusSideIsTheLineThroughTwoBlocksNeverBelowTheBaselineNorRising) {
  // Left limit 6.1, target 6.2: points 21 (6.105) .. 30 (6.195) in two blocks of five; points 1..21
  // are replaced.
  FitLeftLim = 6.1f;
  const float baseline = 0.9f;
  struct Case {
    const char* what;
    double (*signal)(double);
  };
  const Case cases[] = {
      {"rising toward the bottom", [](double r) { return 1 + 3 * (r - 6.0); }},
      {"falling toward the bottom", [](double r) { return 2 - 3 * (r - 6.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(c.signal);
    ExtrapolateInitialDataLeft(baseline);
    std::vector<double> expected(kPoints + 1);
    for (int k = 21; k >= 1; --k) {
      expected[k] = std::max<double>(Line(21, 25, 26, 30, static_cast<float>(Radius(k))), baseline);
      if (k < 21) expected[k] = std::min(expected[k], expected[k + 1]);
    }
    for (int k = 1; k <= 21; ++k) EXPECT_NEAR(pInitScanSignal[k], expected[k], 1e-5) << k;
    for (int k = 22; k <= kPoints; ++k) EXPECT_EQ(pInitScanSignal[k], before[k]) << k;
  }
  // The rising case reaches the baseline near the meniscus; the falling one is flat there.
  Install(cases[0].signal);
  ExtrapolateInitialDataLeft(baseline);
  EXPECT_EQ(pInitScanSignal[1], baseline);
}

TEST_F(InitialData, TheBottomSideTakesBlocksThreeTimesItsDistanceDown) {
  // Right limit 7.1, bottom 7.2: blocks from 7.1 down to 6.8 -- points 120 (7.095) .. 91 (6.805),
  // 15 each; points 120..140 are replaced, no monotone pass.
  FitRightLim = 7.1f;
  Install([](double r) { return 0.5 + 0.2 * (r - 6.0) * (r - 6.0); });
  ExtrapolateInitialDataRight(0.0f);
  for (int k = 120; k <= kPoints; ++k)
    EXPECT_NEAR(pInitScanSignal[k], Line(91, 105, 106, 120, static_cast<float>(Radius(k))), 1e-5) << k;
  for (int k = 1; k < 120; ++k) EXPECT_EQ(pInitScanSignal[k], before[k]) << k;
}

TEST_F(InitialData, WithoutEnoughPointsOrForIntensityDataTheScanStays) {
  Install([](double r) { return r; });
  // Meniscus 6.09, limit 6.1: one point between limit and target, no blocks of two.
  Meniscus = 6.09f;
  FitLeftLim = 6.1f;
  ExtrapolateInitialDataLeft(0.0f);
  // Right: limit 7.199, bottom 7.2, target 7.196: no point between them.
  FitRightLim = 7.199f;
  ExtrapolateInitialDataRight(0.0f);
  EXPECT_EQ(std::vector<float>(pInitScanSignal, pInitScanSignal + kPoints + 1), before);
  EXPECT_TRUE(host.asked().empty());

  Meniscus = 6.0f;
  FitRightLim = 7.1f;
  bIntensityData = 1;
  ExtrapolateInitialDataLeft(0.0f);
  ExtrapolateInitialDataRight(0.0f);
  EXPECT_EQ(std::vector<float>(pInitScanSignal, pInitScanSignal + kPoints + 1), before);
  EXPECT_EQ(host.countContaining("initial extrapolation not implemented yet!"), 2);
  EXPECT_EQ(host.asked()[0].caption, "ERROR");
}

TEST_F(InitialData, AScanBesideTheLoadedSetBecomesTheInitialData) {
  testkit::TempFolder folder;
  EXPECT_EQ(LoadInitialData(folder.file("none.RA1").c_str()), 0);
  EXPECT_EQ(host.countContaining("please load data files first"), 1);

  testkit::ScanFileSpec first = testkit::MakeScan('R', 40, 5.9, 0.02, [](double r) { return r - 5.0; });
  first.time = 1000;
  const std::vector<std::string> names = testkit::WriteScanSeries(folder.str(), first, 3, 600);
  FileSelection selection{folder.str()};
  selection.insert(selection.end(), names.begin(), names.end());
  LoadAllData(selection);
  ASSERT_EQ(nScans, 3);
  host.clear();

  // The set's first scan: the initial condition, and its fit is its own signal.
  const std::uint8_t check = bCheckElapsedTime;
  bCheckElapsedTime = 1;
  ASSERT_EQ(LoadInitialData(folder.file(names[0]).c_str()), 1);
  EXPECT_EQ(nInitScanPoints, 40);
  EXPECT_EQ(bInitialScanLoaded, 1);
  const int earliest = pnScanOrder[1];
  for (int k = 1; k <= pnScanPoints[earliest]; ++k) EXPECT_EQ(ppScanFit[earliest][k], ppScanSignal[earliest][k]);
  EXPECT_TRUE(host.asked().empty());

  // A checked file beside an unchecked set: warned, loaded all the same; a later time is no
  // initial condition.
  testkit::ScanFileSpec tagged = first;
  tagged.comment = "[T OK]checked";
  tagged.time = 1300;
  testkit::WriteTestScan(folder.file("tagged.RA1"), tagged);
  ASSERT_EQ(LoadInitialData(folder.file("tagged.RA1").c_str()), 1);
  EXPECT_EQ(host.countContaining(folder.file("tagged.RA1") + "\n time stamp correction discrepancy with previous data!"),
            1);
  EXPECT_EQ(host.asked().back().caption, "LOAD ERROR");
  EXPECT_EQ(bInitialScanLoaded, 0);
  bCheckElapsedTime = check;

  host.clear();
  EXPECT_EQ(LoadInitialData(folder.file("none.RA1").c_str()), 0);
  EXPECT_EQ(host.countContaining(folder.file("none.RA1")), 1);
  EXPECT_EQ(nInitScanPoints, 0);
}

}  // namespace
