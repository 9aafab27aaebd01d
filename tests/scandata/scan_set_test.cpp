// Releasing the scan set and rebuilding the load list from it.

#include "scandata/scan_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numerics/ccurve.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/scan_files.h"
#include "tests/testkit/core.h"

namespace {

// The hooks below are free functions without access to the fixture, so their counts live at
// namespace scope.
int gPlotsDestroyed = 0;
int gDetectionFreed = 0;
void DestroyPlots() { ++gPlotsDestroyed; }
void FreeDetection() { ++gDetectionFreed; }

class ScanSet : public ::testing::Test {
 protected:
  // The reset clears the hooks and itself frees a set, so the counters and hooks are set after it.
  // Each test then starts from zero calls.
  void SetUp() override {
    ResetScanDataGlobals();
    gPlotsDestroyed = gDetectionFreed = 0;
    pfnDestroyDataPlots = DestroyPlots;
    pfnFreeNonlinearDetectionArrays = FreeDetection;
  }
  void TearDown() override { ResetScanDataGlobals(); }

  // Three scans read in the order t = 300, 100, 200 s.
  void ThreeScans() {
    // With a = 0 and b = 1 the signal equals the radius, from 6.00 to 6.19 cm. File order and time
    // order differ on purpose, so a mix-up of the two shows.
    InstallScanSet({LinearScan("00001.RA1", 300, 20, 6.0f, 0.01f, 0, 1),
                    LinearScan("00002.RA1", 100, 20, 6.0f, 0.01f, 0, 1),
                    LinearScan("00003.RA1", 200, 20, 6.0f, 0.01f, 0, 1)});
  }

  // Copies the 1-based entries into strings, so the result stays valid after the list is freed or
  // rebuilt.
  std::vector<std::string> LoadList() const {
    std::vector<std::string> list;
    for (int i = 1; i <= nTmpFileNames; ++i) list.emplace_back(ppTmpFileName[i]);
    return list;
  }

  testkit::ScriptedDialogHost dialogs_;
};

TEST_F(ScanSet, FreeingAnEmptySetStillDestroysThePlots) {
  // Cleared first, so the 1 expected below can only come from the call.
  bChangedSinceRun = 0;
  FreeScanSet();
  EXPECT_EQ(gPlotsDestroyed, 1);
  EXPECT_EQ(gDetectionFreed, 1);
  EXPECT_EQ(nScans, 0);
  EXPECT_EQ(bChangedSinceRun, 1);
}

TEST_F(ScanSet, FreeingReleasesEveryArrayAndKeepsTheLoadList) {
  ThreeScans();
  bAbsorbanceData = 1;
  // Builds the grid so that the grid checks after the release have something to lose.
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  // The folder must be set before the list is built, because it becomes the front of every entry.
  std::snprintf(szLoadPath, sizeof szLoadPath, "/data/run1");
  BuildFileListFromScans(0);
  // Both flags start opposite to what the release must leave: the accepted warning is withdrawn
  // and the change flag raised.
  bSRangeWarningAccepted = 1;
  bChangedSinceRun = 0;

  FreeScanSet();
  EXPECT_EQ(nScans, 0);
  EXPECT_EQ(ppScanRadius, nullptr);
  EXPECT_EQ(ppScanSignal, nullptr);
  EXPECT_EQ(ppScanFit, nullptr);
  EXPECT_EQ(ppScanFileName, nullptr);
  EXPECT_EQ(pScanHeaders, nullptr);
  EXPECT_EQ(ppDataCurve, nullptr);
  EXPECT_EQ(ppRadiusVec, nullptr);
  EXPECT_EQ(pnScanPoints, nullptr);
  EXPECT_EQ(pnScanOrder, nullptr);
  EXPECT_EQ(nGridPoints, 0);
  EXPECT_EQ(pGridRadius, nullptr);
  EXPECT_EQ(pTINoise, nullptr);
  EXPECT_EQ(bSRangeWarningAccepted, 0);
  EXPECT_EQ(bChangedSinceRun, 1);
  EXPECT_EQ(gPlotsDestroyed, 2);  // the install freed the empty set first
  // The load list outlives the set.
  EXPECT_EQ(nTmpFileNames, 3);
  EXPECT_EQ(LoadList()[0], "/data/run1/00002.RA1");

  // A set whose loader failed half-way: null slots are skipped.
  ThreeScans();
  // The slot is set to null after the delete; otherwise FreeScanSet would meet a dangling pointer
  // and delete it twice.
  delete[] ppScanFileName[2];
  ppScanFileName[2] = nullptr;
  delete ppDataCurve[3];
  ppDataCurve[3] = nullptr;
  FreeScanSet();
  EXPECT_EQ(nScans, 0);
}

TEST_F(ScanSet, LoadListFollowsTimeOrder) {
  ThreeScans();
  std::snprintf(szLoadPath, sizeof szLoadPath, "/data/run1");
  BuildFileListFromScans(0);
  EXPECT_EQ(LoadList(), (std::vector<std::string>{"/data/run1/00002.RA1", "/data/run1/00003.RA1",
                                                  "/data/run1/00001.RA1"}));
  EXPECT_STREQ(szDataDir, "/data/run1/");
  // The name parts belong to scan 1, the first in file order, although the list itself begins with
  // 00002.
  EXPECT_STREQ(szDataName, "00001");
  EXPECT_STREQ(szDataExt, ".RA1");

  // Scan 3 (t = 200 s) left out.
  BuildFileListFromScans(3);
  EXPECT_EQ(LoadList(), (std::vector<std::string>{"/data/run1/00002.RA1", "/data/run1/00001.RA1"}));

  // A trailing separator makes no difference.
  std::snprintf(szLoadPath, sizeof szLoadPath, "/data/run1/");
  BuildFileListFromScans(0);
  EXPECT_EQ(LoadList()[2], "/data/run1/00001.RA1");

  // An index that names no scan leaves none out.
  BuildFileListFromScans(7);
  EXPECT_EQ(nTmpFileNames, 3);

  FreeFileList();
  EXPECT_EQ(nTmpFileNames, 0);
  EXPECT_EQ(ppTmpFileName, nullptr);
  FreeFileList();  // on no list
}

// Here the load path names the file itself instead of its folder. The entry must equal that path,
// without the scan name appended a second time. The file is really written, so the path exists on
// disk when the list is built.
TEST_F(ScanSet, SingleFileLoadListsTheFileBesideItself) {
  testkit::TempFolder folder;
  testkit::WriteTestScan(folder.file("00001.RA1"),
                         testkit::MakeScan('R', 10, 6.0, 0.01, [](double) { return 0.5; }));
  InstallScanSet({LinearScan("00001.RA1", 100, 10, 6.0f, 0.01f, 0, 1)});
  std::snprintf(szLoadPath, sizeof szLoadPath, "%s", folder.file("00001.RA1").c_str());
  BuildFileListFromScans(0);
  ASSERT_EQ(nTmpFileNames, 1);
  EXPECT_EQ(LoadList()[0], folder.file("00001.RA1"));
}

}  // namespace
