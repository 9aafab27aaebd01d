// The view of the loaded scan set: it cannot write the scans, it is a handful of pointers (passed
// by value in the hot loops), and a view taken before a raw-data edit reads the edited scans,
// because it holds the set's arrays, not the rows, so the engines may take it once per routine.

#include "scandata/scan_set_view.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "scandata/globals.h"
#include "scandata/raw_data_tools.h"
#include "tests/scandata/scan_set_builder.h"

namespace {

// An analysis that holds the view cannot change the loaded data in place.
static_assert(std::is_same_v<decltype(std::declval<ScanSetView>().Signal(1)), const float*>);
static_assert(std::is_same_v<decltype(std::declval<ScanSetView>().Radius(1)), const float*>);
static_assert(std::is_same_v<decltype(std::declval<ScanSetView>().StdDev(1)), const float*>);
static_assert(std::is_same_v<decltype(std::declval<ScanSetView>().Header(1)), const ScanHeader&>);
static_assert(!std::is_lvalue_reference_v<decltype(std::declval<ScanSetView>().Points(1))>);
static_assert(!std::is_lvalue_reference_v<decltype(std::declval<ScanSetView>().FitFirst(1))>);
static_assert(!std::is_lvalue_reference_v<decltype(std::declval<ScanSetView>().ByTime(1))>);
// Cheap to pass by value: copied as its pointers, no larger than the arrays it shows.
static_assert(std::is_trivially_copyable_v<ScanSetView>);
static_assert(sizeof(ScanSetView) <= 9 * sizeof(void*) + sizeof(int) + alignof(void*));

class ScanSetViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScanDataGlobals();
    Meniscus = 5.8f;
    Bottom = 7.3f;
  }
  void TearDown() override { ResetScanDataGlobals(); }
};

TEST_F(ScanSetViewTest, NoSetLoadedGivesAnEmptyViewWithoutArrays) {
  const ScanSetView scans = LoadedScans();
  EXPECT_EQ(scans.Count(), 0);
  EXPECT_FALSE(scans.HasRadius() || scans.HasSignal() || scans.HasPoints() || scans.HasFitRange() ||
               scans.HasHeaders() || scans.HasOrder());
}

// Three scans of 11 points from 6.0 cm in steps of 0.1 cm, signal a + b r, loaded out of time
// order (300, 100, 200 s).  Excluding 6.2..6.4 cm gives every scan new, shorter arrays: 8 points,
// the third of them at 6.5 cm with signal a + 6.5 b.  The view taken before the edit reads all of
// that, and the time order of the set.
TEST_F(ScanSetViewTest, AViewTakenBeforeARawDataEditReadsTheEditedScans) {
  InstallScanSet({LinearScan("00001.RA1", 300, 11, 6.0f, 0.1f, 0.1f, 0.25f),
                  LinearScan("00002.RA1", 100, 11, 6.0f, 0.1f, 0.2f, 0.30f),
                  LinearScan("00003.RA1", 200, 11, 6.0f, 0.1f, 0.3f, 0.35f)});
  const ScanSetView scans = LoadedScans();
  ASSERT_EQ(scans.Count(), 3);
  EXPECT_EQ(scans.ByTime(1), 2);
  EXPECT_EQ(scans.ByTime(3), 1);
  EXPECT_DOUBLE_EQ(scans.Time(scans.ByTime(2)), 200.0);

  ASSERT_EQ(ExcludeRadialRegion(6.15f, 6.45f), 0);
  const float a[] = {0, 0.1f, 0.2f, 0.3f}, b[] = {0, 0.25f, 0.30f, 0.35f};
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(scans.Points(i), 8) << "scan " << i;
    // Float radii and a + b r in float: a few ulps.
    EXPECT_NEAR(scans.Radius(i)[3], 6.5f, 1e-5f);
    EXPECT_NEAR(scans.Signal(i)[3], a[i] + 6.5f * b[i], 1e-5f);
    EXPECT_NEAR(scans.Radius(i)[8], 7.0f, 1e-5f);
  }
}

}  // namespace
