// Nonlinear detection: the measured and transformed versions of data and model, which version the
// scans show, and the copies following the scan set through reloads, added scans and scans whose
// points changed.

#include "fit/nonlinear_detection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/globals.h"
#include "numerics/nrutil.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"
#include "scandata/scan_set_view.h"
#include "tests/fit/evaluation_fixture.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/scan_files.h"

namespace fittest {
namespace {

using Rows = std::vector<std::vector<float>>;

// T(x) = (x - b)^p + b above b, computed here on its own.
float T(float x, double p, double b) { return x > b ? static_cast<float>(std::pow(x - b, p) + b) : x; }

class NonlinearDetection : public EvaluationTest {
 protected:
  // Three scans of 101 points, signal 1.0 .. 2.0 (a different slope each), model 0.95 x signal.
  void InstallSet(double slope = 1.0) {
    std::vector<TestScan> scans;
    data_.clear();
    for (int j = 1; j <= 3; ++j) {
      scans.push_back(LinearScan("s" + std::to_string(j), 100.0 * j, 101, 6.0f, 0.01f,
                                 static_cast<float>(1 - 6 * slope * j), static_cast<float>(slope * j)));
      data_.push_back(scans.back().y);
    }
    pfnComponentIncluded = nullptr;
    InstallScanSet(scans);
    pfnFreeNonlinearDetectionArrays = FreeNonlinearDetectionArrays;
    pfnReapplyNonlinearDetection = [](int rebuild) {
      ReapplyNonlinearDetection(LoadedScans(), rebuild != 0);
    };
    bAbsorbanceData = 1;
    Meniscus = 5.9f;
    Bottom = 7.2f;
    // The grid's build applies a transform in force to the new data.
    ASSERT_EQ(BuildCommonRadialGrid(), 0);
    for (int s = 1; s <= nScans; ++s)
      for (int p = 1; p <= pnScanPoints[s]; ++p) ppScanFit[s][p] = 0.95f * data_[s - 1][p - 1];
    model_ = Snapshot(ppScanFit);
  }
  static Rows Snapshot(float** rows) {
    Rows r;
    for (int s = 1; s <= nScans; ++s) r.emplace_back(rows[s] + 1, rows[s] + pnScanPoints[s] + 1);
    return r;
  }
  static Rows Copies(float** rows) {
    Rows r;
    for (int s = 1; s <= NonlinDetection().nNonlinScans; ++s)
      r.emplace_back(rows[s] + 1, rows[s] + NonlinDetection().pnNonlinPoints[s] + 1);
    return r;
  }
  static Rows Transformed(const Rows& rows, double p, double b) {
    Rows t = rows;
    for (auto& row : t)
      for (float& x : row) x = T(x, p, b);
    return t;
  }
  Rows data_, model_;
};

TEST_F(NonlinearDetection, PowerOneAndBaselineZeroChangeNothing) {
  InstallSet();
  bNonlinearDetection = 1;
  for (bool show : {true, false}) {
    ASSERT_TRUE(SetNonlinearDetection(LoadedScans(), 1, 0, show));
    EXPECT_EQ(Snapshot(ppScanSignal), data_);
    EXPECT_EQ(Snapshot(ppScanFit), model_);
    EXPECT_EQ(Copies(NonlinDetection().pNonlinRawData), data_);
    EXPECT_EQ(Copies(NonlinDetection().pNonlinTransData), data_);
    EXPECT_EQ(Copies(NonlinDetection().pNonlinRawModel), model_);
    EXPECT_EQ(Copies(NonlinDetection().pNonlinTransModel), model_);
  }
}

TEST_F(NonlinearDetection, ValuesAboveTheBaselineAreTransformedAndTheOthersPass) {
  InstallSet();
  bNonlinearDetection = 1;
  ASSERT_TRUE(SetNonlinearDetection(LoadedScans(), 0.7, 1.5, true));
  EXPECT_EQ(Snapshot(ppScanSignal), Transformed(data_, 0.7, 1.5));
  EXPECT_EQ(Snapshot(ppScanFit), Transformed(model_, 0.7, 1.5));
  EXPECT_EQ(Copies(NonlinDetection().pNonlinRawData), data_);
  int below = 0;
  for (const auto& row : data_)
    for (float x : row) below += x <= 1.5f;
  EXPECT_GT(below, 0);
  EXPECT_EQ(NonlinDetection().bShowingTransformed, 1);
  EXPECT_EQ(NonlinDetection().xAppliedNonlinPower, 0.7);
  EXPECT_EQ(NonlinDetection().xAppliedNonlinBaseline, 1.5);
  // Both rmsd values, each of its own version.
  EXPECT_GT(NonlinDetection().xTransformedRmsd, 0.0f);
  EXPECT_GT(NonlinDetection().xUntransformedRmsd,
            NonlinDetection().xTransformedRmsd);  // the power below 1 compresses the differences
}

TEST_F(NonlinearDetection, TheSamePowerAndBaselineAgainOnlySwitchTheDisplay) {
  InstallSet();
  bNonlinearDetection = 1;
  ASSERT_TRUE(SetNonlinearDetection(LoadedScans(), 0.7, 1.5, true));
  NonlinDetection().pNonlinTransData[1][101] = 99;  // a mark that a recomputation would overwrite
  ASSERT_TRUE(SetNonlinearDetection(LoadedScans(), 0.7, 1.5, false));
  EXPECT_EQ(Snapshot(ppScanSignal), data_);
  EXPECT_EQ(NonlinDetection().pNonlinTransData[1][101], 99.0f);
  ASSERT_TRUE(SetNonlinearDetection(LoadedScans(), 0.7, 1.5, true));
  EXPECT_EQ(ppScanSignal[1][101], 99.0f);
}

TEST_F(NonlinearDetection, ANonPositivePowerMakesTheMeasuredModelAboveTheBaselineBPlusOne) {
  for (double power : {0.0, -0.5}) {
    InstallSet();
    bNonlinearDetection = 1;
    ASSERT_TRUE(SetNonlinearDetection(LoadedScans(), power, 1.5, true));
    ASSERT_TRUE(TransformModelNonlinearDetection(LoadedScans()));
    for (int s = 1; s <= nScans; ++s)
      for (int p = 1; p <= pnScanPoints[s]; ++p)
        ASSERT_EQ(NonlinDetection().pNonlinRawModel[s][p], ppScanFit[s][p] > 1.5f ? 2.5f : ppScanFit[s][p]);
  }
}

TEST_F(NonlinearDetection, TheModelOfAnEvaluationReachesBothVersions) {
  InstallSet();
  bNonlinearDetection = 1;
  // Shown transformed: the fit rows are in transformed units.
  ASSERT_TRUE(SetNonlinearDetection(LoadedScans(), 0.5, 1.2, true));
  for (int s = 1; s <= nScans; ++s)
    for (int p = 1; p <= pnScanPoints[s]; ++p) ppScanFit[s][p] = 1.2f + 0.01f * p;
  ASSERT_TRUE(TransformModelNonlinearDetection(LoadedScans()));
  for (int p = 1; p <= 101; ++p) {
    ASSERT_EQ(NonlinDetection().pNonlinTransModel[2][p], 1.2f + 0.01f * p);
    // (x - b)^2 + b in float keeps about five digits of x - b.
    ASSERT_NEAR(T(NonlinDetection().pNonlinRawModel[2][p], 0.5, 1.2), 1.2f + 0.01f * p, 1e-5f);
  }
  // Shown measured: the fit rows are in measured units.
  ASSERT_TRUE(SetNonlinearDetection(LoadedScans(), 0.5, 1.2, false));
  for (int p = 1; p <= pnScanPoints[2]; ++p) ppScanFit[2][p] = 1.7f;
  ASSERT_TRUE(TransformModelNonlinearDetection(LoadedScans()));
  EXPECT_EQ(NonlinDetection().pNonlinRawModel[2][7], 1.7f);
  EXPECT_EQ(NonlinDetection().pNonlinTransModel[2][7], T(1.7f, 0.5, 1.2));
}

TEST_F(NonlinearDetection, NothingHappensWithoutTheOptionOrWithoutScans) {
  InstallSet();
  EXPECT_FALSE(SetNonlinearDetection(LoadedScans(), 0.7, 1.5, true));
  EXPECT_FALSE(RefreshNonlinearDetection(LoadedScans(), 0.7, 1.5, true));
  EXPECT_FALSE(TransformModelNonlinearDetection(LoadedScans()));
  EXPECT_FALSE(AllocNonlinearDetectionArrays(LoadedScans()));
  EXPECT_EQ(NonlinDetection().pNonlinRawData, nullptr);
  EXPECT_EQ(Snapshot(ppScanSignal), data_);
  bNonlinearDetection = 1;
  FreeScanSet();
  EXPECT_FALSE(SetNonlinearDetection(LoadedScans(), 0.7, 1.5, true));
  EXPECT_FALSE(ReapplyNonlinearDetection(LoadedScans(), true));
}

// The transform is shown in the loaded scans: a view of another set (here the loaded radii and
// counts with signal rows of its own) is refused, and neither set nor the copies change.
TEST_F(NonlinearDetection, AViewOfAnotherSetIsRefused) {
  InstallSet();
  bNonlinearDetection = 1;
  Rows own = data_;
  std::vector<float*> rows(nScans + 1, nullptr);
  for (int s = 1; s <= nScans; ++s) rows[s] = own[s - 1].data() - 1;
  ScanSetArrays arrays = LoadedScanArrays();
  arrays.signal = rows.data();
  const ScanSetView other(arrays);
  EXPECT_FALSE(SetNonlinearDetection(other, 0.7, 1.5, true));
  // The evaluations' form answers for the option alone, and leaves the set as it is too.
  RefreshNonlinearDetection(other, 0.7, 1.5, true);
  EXPECT_FALSE(AllocNonlinearDetectionArrays(other));
  EXPECT_FALSE(TransformModelNonlinearDetection(other));
  EXPECT_EQ(NonlinDetection().pNonlinRawData, nullptr);
  EXPECT_EQ(Snapshot(ppScanSignal), data_);
  EXPECT_EQ(own, data_);
  // The loaded set's own view still takes the transform.
  ASSERT_TRUE(SetNonlinearDetection(LoadedScans(), 0.7, 1.5, true));
  EXPECT_EQ(Snapshot(ppScanSignal), Transformed(data_, 0.7, 1.5));
}

// Releasing the copies while the scans show transformed data gives the scans their measured data
// back, as the release of the scan set and the loaders expect.
TEST_F(NonlinearDetection, FreeingTheCopiesPutsTheMeasuredVersionsBack) {
  InstallSet();
  bNonlinearDetection = 1;
  ASSERT_TRUE(SetNonlinearDetection(LoadedScans(), 0.8, 1.2, true));
  ASSERT_NE(Snapshot(ppScanSignal), data_);
  FreeNonlinearDetectionArrays();
  EXPECT_EQ(Snapshot(ppScanSignal), data_);
  EXPECT_EQ(Snapshot(ppScanFit), model_);
  EXPECT_EQ(NonlinDetection().pNonlinRawData, nullptr);
  EXPECT_EQ(NonlinDetection().bShowingTransformed, 0);
}

TEST_F(NonlinearDetection, AReloadedSetShowsTheLastPowerAndBaselineAgain) {
  InstallSet();
  bNonlinearDetection = 1;
  bShowTransformed = 1;
  ASSERT_TRUE(SetNonlinearDetection(LoadedScans(), 0.8, 1.2, true));
  // A new set of other data: the grid build re-applies the transform.
  InstallSet(0.5);
  EXPECT_EQ(NonlinDetection().xAppliedNonlinPower, 0.8);
  EXPECT_EQ(NonlinDetection().xAppliedNonlinBaseline, 1.2);
  EXPECT_EQ(Copies(NonlinDetection().pNonlinRawData), data_);
  EXPECT_EQ(Snapshot(ppScanSignal), Transformed(data_, 0.8, 1.2));
  // The grid holds what the scans show (scan 1: 1 + 0.5 (r - 6), 1.45 at 6.9 cm).
  int k = 1;
  while (pGridRadius[k] < 6.9f) ++k;
  EXPECT_NEAR(ppGridSignal[1][k], T(1 + 0.5f * (pGridRadius[k] - 6), 0.8, 1.2), 1e-4);
}

// Scans appended to the set: the copies are made anew for the larger set, and the measured data of
// the scans already loaded are the file's, bit for bit.
TEST_F(NonlinearDetection, AddedScansGetCopiesAndTheLoadedOnesKeepTheirMeasuredData) {
  testkit::TempFolder folder;
  std::vector<std::string> names;
  for (int j = 1; j <= 3; ++j) {
    testkit::ScanFileSpec setup =
        testkit::MakeScan('R', 121, 6.0, 0.01, [j](double r) { return 1 + j * (r - 6); });
    setup.time = 100.0 * j;
    names.push_back("s" + std::to_string(j) + ".RA1");
    testkit::WriteTestScan(folder.file(names.back()), setup);
  }
  const ScanLoadHooks hooks = SetScanLoadHooks({});
  LoadAllData({folder.path().string(), names[0], names[1]});
  ASSERT_EQ(nScans, 2);
  const Rows measured = Snapshot(ppScanSignal);
  bNonlinearDetection = 1;
  bShowTransformed = 1;
  ASSERT_TRUE(SetNonlinearDetection(LoadedScans(), 0.8, 1.2, true));
  AddMoreData({folder.path().string(), names[2]});
  ASSERT_EQ(nScans, 3);
  ASSERT_EQ(NonlinDetection().nNonlinScans, 3);
  for (int s = 1; s <= 2; ++s)
    EXPECT_EQ(
        std::vector<float>(NonlinDetection().pNonlinRawData[s] + 1,
                           NonlinDetection().pNonlinRawData[s] + NonlinDetection().pnNonlinPoints[s] + 1),
        measured[s - 1]);
  for (int p = 1; p <= pnScanPoints[3]; ++p)
    ASSERT_EQ(ppScanSignal[3][p], T(NonlinDetection().pNonlinRawData[3][p], 0.8, 1.2));
  SetScanLoadHooks(hooks);
}

// An edit that changes a scan's points while the scans show transformed data (excluding a radial
// region, for one): the copies no longer fit and are made anew, without reading or writing past
// a scan, and the measured values come back from the transformed ones.
TEST_F(NonlinearDetection, ScansWhosePointsChangedGetNewCopies) {
  InstallSet();
  bNonlinearDetection = 1;
  ASSERT_TRUE(SetNonlinearDetection(LoadedScans(), 0.8, 1.2, true));
  // Scan 2 loses its first 30 points, scan 3 gains 20 (its last radius repeated further out).
  const auto resize = [](int s, int first, int n) {
    for (float** rows : {ppScanRadius, ppScanSignal, ppScanFit, ppScanSpeciesSignal, ppScanResidual}) {
      float* row = vector(1, n);
      for (int p = 1; p <= n; ++p) {
        const int from = std::min(p + first - 1, pnScanPoints[s]);
        row[p] =
            rows[s][from] + (rows == ppScanRadius && p + first - 1 > pnScanPoints[s] ? 0.001f * p : 0.0f);
      }
      free_vector(rows[s], 1, pnScanPoints[s]);
      rows[s] = row;
    }
    pnScanPoints[s] = n;
  };
  resize(2, 31, 71);
  resize(3, 1, 121);
  ASSERT_TRUE(RefreshNonlinearDetection(LoadedScans(), 0.8, 1.2, true));
  EXPECT_EQ(NonlinDetection().pnNonlinPoints[2], 71);
  EXPECT_EQ(NonlinDetection().pnNonlinPoints[3], 121);
  for (int p = 1; p <= 71; ++p)
    ASSERT_NEAR(NonlinDetection().pNonlinRawData[2][p], data_[1][p + 29], 1e-5f * data_[1][p + 29]);
  for (int p = 1; p <= 101; ++p)
    ASSERT_NEAR(NonlinDetection().pNonlinRawData[3][p], data_[2][p - 1], 1e-5f * data_[2][p - 1]);
  for (int p = 1; p <= 101; ++p) ASSERT_EQ(NonlinDetection().pNonlinRawData[1][p], data_[0][p - 1]);
  FreeNonlinearDetectionArrays();
  EXPECT_NEAR(ppScanSignal[2][1], data_[1][30], 1e-5f * data_[1][30]);
}

}  // namespace
}  // namespace fittest
