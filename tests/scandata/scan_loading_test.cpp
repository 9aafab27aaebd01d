// The loading pipeline below the commands: appending scans to a loaded set, reloading the load
// list (with and without a run), refusing paths that the set's buffers cannot hold, and what the
// loaders ask of the layers above through their hooks.

#include "scandata/scan_loading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scandata/globals.h"
#include "scandata/list_files.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scan_files.h"

namespace {

testkit::ScanFileSpec Scan(double time, double r0 = 5.9, double r1 = 7.3) {
  const int n = static_cast<int>((r1 - r0) / 0.01 + 0.5) + 1;
  testkit::ScanFileSpec s =
      testkit::MakeScan('R', n, r0, 0.01, [](double r) { return 0.1 + 0.3 * (r - 5.9); });
  s.time = time;
  return s;
}

class ScanLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScanDataGlobals();
    previous_ = SetScanLoadHooks(Hooks());
  }
  void TearDown() override {
    SetScanLoadHooks(std::move(previous_));
    ResetScanDataGlobals();
    nLoadEveryNth = 1;
  }
  // Hooks that record what the loaders asked for.
  ScanLoadHooks Hooks() {
    ScanLoadHooks h;
    h.newDataBounds = [this](bool m, bool b) { bounds.push_back({m, b}); };
    h.makeDataPlots = [this] { calls.push_back("plots"); };
    h.rerun = [this] { calls.push_back("rerun"); };
    h.setCaption = [this](const std::string& c) { caption = c; };
    h.realtimeUpdate = [] { return false; };
    return h;
  }
  std::string Write(const std::string& name, double time, double r0 = 5.9, double r1 = 7.3) {
    testkit::WriteTestScan(data.file(name), Scan(time, r0, r1));
    return name;
  }
  FileSelection Selection(const std::vector<std::string>& names) const {
    FileSelection s{data.path().string()};
    s.insert(s.end(), names.begin(), names.end());
    return s;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 1; i <= nScans; ++i) names.push_back(ppScanFileName[i]);
    return names;
  }

  testkit::TempFolder data;
  testkit::ScriptedDialogHost dialogs;
  std::vector<std::pair<bool, bool>> bounds;
  std::vector<std::string> calls;
  std::string caption;
  ScanLoadHooks previous_;
};

TEST_F(ScanLoading, LoadTakesTheCellFromScanOneOnlyWhenUnset) {
  LoadAllData(Selection({Write("a.RA1", 200, 5.95, 7.25), Write("b.RA1", 100)}));
  ASSERT_EQ(nScans, 2);
  EXPECT_EQ(bounds, (std::vector<std::pair<bool, bool>>{{true, true}}));
  EXPECT_FLOAT_EQ(Meniscus, 5.95f);
  Bottom = 7.2f;
  LoadAllData(Selection({"a.RA1", "b.RA1"}));
  EXPECT_EQ(bounds.back(), (std::pair<bool, bool>{false, false}));
  EXPECT_FLOAT_EQ(Bottom, 7.2f);
  EXPECT_STREQ(szTmpParsFile, data.file("~tmppars.RA1").c_str());
  EXPECT_STREQ(szSdistFile, data.file("sdist.RA1").c_str());
  EXPECT_STREQ(szNotesFile, data.file("notes.RA1").c_str());
}

// Added scans join the set in time order; the grid is rebuilt for the larger set.
TEST_F(ScanLoading, AddedScansJoinTheSetInTimeOrder) {
  LoadAllData(Selection({Write("a.RA1", 300), Write("b.RA1", 100)}));
  ASSERT_EQ(nScans, 2);
  AddMoreData(Selection({Write("c.RA1", 200), Write("d.RA1", 400)}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.RA1", "b.RA1", "c.RA1", "d.RA1"}));
  EXPECT_EQ((std::vector<int>{pnScanOrder[1], pnScanOrder[2], pnScanOrder[3], pnScanOrder[4]}),
            (std::vector<int>{2, 3, 1, 4}));
  EXPECT_GT(nGridPoints, 0);
  EXPECT_NE(ppGridSignal[4], nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"plots", "plots"}));
  // Without a set, adding is loading.
  FreeScanSet();
  AddMoreData(Selection({"c.RA1", "d.RA1"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"c.RA1", "d.RA1"}));
}

// The nonlinear detection keeps copies sized by the scan count: they go before the count grows.
TEST_F(ScanLoading, AddingReleasesTheNonlinearDetectionCopiesFirst) {
  LoadAllData(Selection({Write("a.RA1", 100), Write("b.RA1", 200)}));
  static int countAtRelease;
  countAtRelease = -1;
  pfnFreeNonlinearDetectionArrays = [] { countAtRelease = nScans; };
  AddMoreData(Selection({Write("c.RA1", 300)}));
  EXPECT_EQ(countAtRelease, 2);
  EXPECT_EQ(nScans, 3);
}

TEST_F(ScanLoading, AddingBeyondTheLimitIsRefusedBeforeAnyChange) {
  LoadAllData(Selection({Write("a.RA1", 100), Write("b.RA1", 200)}));
  const int gridPoints = nGridPoints;
  FileSelection many{data.path().string()};
  for (int k = 0; k < kMaxScans - 1; ++k) many.push_back("x" + std::to_string(k) + ".RA1");
  AddMoreData(many);
  EXPECT_EQ(dialogs.countContaining("too many scans selected"), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.RA1", "b.RA1"}));
  EXPECT_EQ(nGridPoints, gridPoints);
}

// Every added file is tried and reported; one that cannot be read releases the whole set.
TEST_F(ScanLoading, AFailedAddReleasesTheWholeSetAfterTryingEveryFile) {
  LoadAllData(Selection({Write("a.RA1", 100), Write("b.RA1", 200)}));
  AddMoreData(Selection({"missing1.RA1", Write("c.RA1", 300), "missing2.RA1"}));
  EXPECT_EQ(dialogs.countContaining(data.file("missing1.RA1")), 1);
  EXPECT_EQ(dialogs.countContaining(data.file("missing2.RA1")), 1);
  EXPECT_EQ(nScans, 0);
  EXPECT_EQ(ppScanFileName, nullptr);
}

TEST_F(ScanLoading, AddedScansWithAnotherTimeTagAreReportedOnce) {
  testkit::ScanFileSpec tagged = Scan(100);
  tagged.comment = "[T OK] checked";
  testkit::WriteTestScan(data.file("a.RA1"), tagged);
  tagged.time = 200;
  testkit::WriteTestScan(data.file("b.RA1"), tagged);
  LoadAllData(Selection({"a.RA1", "b.RA1"}));
  AddMoreData(Selection({Write("c.RA1", 300), Write("d.RA1", 400)}));
  EXPECT_EQ(dialogs.countContaining("time stamp correction discrepancy with previous data!"), 1);
  EXPECT_EQ(nScans, 4);
}

TEST_F(ScanLoading, ReloadReadsTheLoadListAndNamesItsFirstEntry) {
  Write("a.RA1", 200);
  Write("b.RA1", 100);
  ASSERT_EQ(SetLoadList({data.file("a.RA1"), data.file("b.RA1")}), 0);
  ReloadAllData();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.RA1", "b.RA1"}));
  EXPECT_EQ(caption, "SEDIMENTATION ANALYSIS -> " + data.file("a.RA1") + "...");
  EXPECT_EQ(std::string(szLoadPath), data.path().string());
  EXPECT_EQ(std::string(szDataDir), data.str());

  // With a run: the folder stays, the model runs on the new scans.
  CopyToBuffer(szLoadPath, kPathChars, "/elsewhere");
  calls.clear();
  ReloadAllDataAndRun();
  EXPECT_EQ(nScans, 2);
  EXPECT_STREQ(szLoadPath, "/elsewhere");
  EXPECT_EQ(calls, (std::vector<std::string>{"plots", "rerun"}));
}

TEST_F(ScanLoading, AFailedReloadIsReportedExceptDuringASerializedFit) {
  Write("a.RA1", 100);
  ASSERT_EQ(SetLoadList({data.file("a.RA1"), data.file("gone.RA1")}), 0);
  ReloadAllData();
  EXPECT_EQ(dialogs.countContaining(data.file("gone.RA1")), 1);
  EXPECT_EQ(nScans, 0);
  pfnSerialFitRunning = [] { return true; };
  ReloadAllDataAndRun();
  EXPECT_EQ(dialogs.countContaining(data.file("gone.RA1")), 1);
  EXPECT_EQ(nScans, 0);
}

// A path that the set's 260-character buffers cannot hold whole is refused before the loaded set
// changes: a cut path would name another file.
TEST_F(ScanLoading, PathsTooLongForTheBuffersAreRefusedBeforeAnyChange) {
  LoadAllData(Selection({Write("a.RA1", 100), Write("b.RA1", 200)}));
  const std::string deep = data.path().string() + "/" + std::string(250, 'd');
  LoadAllData({deep, "a.RA1", "b.RA1"});
  EXPECT_EQ(dialogs.countContaining("path too long"), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.RA1", "b.RA1"}));
  AddMoreData({deep, "c.RA1"});
  EXPECT_EQ(dialogs.countContaining("path too long"), 2);
  EXPECT_EQ(nScans, 2);
  EXPECT_EQ(SetLoadList({deep + "/c.RA1"}), 1);
}

TEST_F(ScanLoading, AveragingWidthIsTheRadialResolutionOutsideTheEquilibriumMode) {
  xRadialResolution = 0.001f;
  EXPECT_EQ(LoadAveragingWidth(), 0.0f);
  xRadialResolution = 0.005f;
  EXPECT_EQ(LoadAveragingWidth(), 0.005f);
  bEquilibriumData = 1;
  EXPECT_EQ(LoadAveragingWidth(), 0.0f);
}

}  // namespace
