// Inputs that are not files to read, given to every loader as the user gives them: a FIFO (whose
// open would wait for a writer for ever), a socket and a character device (/dev/zero, which never
// ends) as a scan of command 200 "Load New Files", as its list file, as a ".dlsdat" file of
// command 298 "load DLS Data" and as the export of a light-scattering converter (544 "old DOS
// BIC"); and files far larger than any of their kind.  Each is refused at once with the loader's
// own report, nothing stays loaded, and the window takes the next command.  A guard fails the test
// should a load hang; the peak size of the process shows that nothing large was read.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/preference_files.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

namespace fs = std::filesystem;

// A light-scattering file of three points (one more line than points: the last is dropped).
constexpr const char* kDlsdat =
    "sample\nA 20.000000 0 1.00 1.333000 0.010020 90.000000 6.328000e-07\n"
    "   1.00000e-06  9.00000e-01 \n   2.00000e-06  8.00000e-01 \n   4.00000e-06  6.00000e-01 \n"
    "   8.00000e-06  4.00000e-01 \n";

class UnreadableInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeScanSet();
    FreeFileList();
    keep.keep(nLoadEveryNth, bEquilibriumData, bDLSData, bCheckElapsedTime);
    w = &program.Start();
    bCheckElapsedTime = 0;  // the scans written here carry no time stamps to check
  }
  void TearDown() override {
    program.Stop();
    FreeScanSet();
    FreeFileList();
  }

  // A folder of its own for each kind of input, with one good scan.
  std::string Folder(const std::string& name) const {
    const fs::path folder = data.path() / name;
    fs::create_directories(folder / "out");
    testkit::WriteTestScan((folder / "00001.RA1").string(),
                           testkit::MakeScan('R', 100, 6.0, 0.01, [](double r) { return 0.1 * r; }));
    return folder.string();
  }
  bool Told(const std::string& caption, const std::string& text) const {
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.caption == caption && a.text == text) return true;
    return false;
  }
  void LoadScans(const std::string& folder, const std::vector<std::string>& names) {
    program.dialogs.clear();
    program.dialogs.answerFiles(folder, names);
    if (names.size() > 1) program.dialogs.answerPrompt(std::string("1"));  // every n-th file
    w->SendCommand(CM_LOAD_NEW_FILES);
  }
  void LoadDls(const std::string& folder, const std::string& name) {
    program.dialogs.clear();
    program.dialogs.answerFiles(folder, {name});
    w->SendCommand(CM_LOAD_DLS_DATA);
  }
  void Convert(const std::string& folder, const std::string& name) {
    program.dialogs.clear();
    program.dialogs.answerFiles(folder, {name});
    program.dialogs.answerFiles(folder + "/out", {"00001.dlsdat"});
    w->SendCommand(CM_CONVERT_DLS_OLD_DOS_BIC);
  }
  // After a refused input the window still loads good files.
  void GoodLoadsStillWork(const std::string& folder) {
    testkit::WriteTestScan(folder + "/good.RA1",
                           testkit::MakeScan('R', 100, 6.0, 0.01, [](double r) { return 0.1 * r; }));
    LoadScans(folder, {"00001.RA1", "good.RA1"});
    EXPECT_EQ(nScans, 2);
    testkit::WriteFile(folder + "/good.dlsdat", kDlsdat);
    LoadDls(folder, "good.dlsdat");
    EXPECT_EQ(nScans, 1);
    EXPECT_EQ(bDLSData, 1);
  }

  testkit::GlobalsRestorer keep;
  testkit::TestProgram program;
  testkit::TempFolder data;
  TXLAWindow* w = nullptr;
};

TEST_F(UnreadableInputs, PipesSocketsAndDevicesAreRefusedAtOnceByEveryLoader) {
  struct Kind {
    const char* name;
    bool (*make)(const std::string& path);
  };
  const Kind kinds[] = {
      {"fifo", testkit::MakeFifo},
      {"socket", testkit::MakeSocketFile},
      {"device", [](const std::string& path) { return testkit::MakeLink(path, "/dev/zero"); }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string folder = Folder(kind.name);
    for (const char* name : {"00002.RA1", "list.RA1", "b.dlsdat", "export.dat"})
      ASSERT_TRUE(kind.make(folder + "/" + name)) << name;
    testkit::HangGuard guard(std::string("loading a ") + kind.name);

    LoadScans(folder, {"00001.RA1", "00002.RA1"});
    EXPECT_TRUE(Told("LOAD ERROR", folder + "/00002.RA1"));
    EXPECT_EQ(nScans, 0);

    LoadScans(folder, {"list.RA1"});
    EXPECT_EQ(program.dialogs.countContaining("could not open " + folder + "/list.RA1"), 1);
    EXPECT_EQ(nScans, 0);

    LoadDls(folder, "b.dlsdat");
    EXPECT_TRUE(Told("LOAD ERROR", folder + "/b.dlsdat"));
    EXPECT_EQ(nScans, 0);

    Convert(folder, "export.dat");
    EXPECT_TRUE(
        Told("MAKE DLS DATA", "no data converted from " + folder + "/export.dat\nthe file cannot be read"));
    EXPECT_TRUE(fs::is_empty(folder + "/out"));

    GoodLoadsStillWork(folder);
  }
}

// A 2 GB file (sparse: made at once, taking no disk) as a scan, a ".dlsdat" file and an export is
// refused by its size, unread, with a report that names the file and its size; /dev/zero, which
// never ends, is refused as a device.  Neither raises the process's peak size by anything near
// the file.
TEST_F(UnreadableInputs, HugeFilesAndEndlessDevicesAreRefusedWithoutReadingThem) {
  const std::string folder = Folder("huge");
  for (const char* name : {"00002.RA1", "b.dlsdat", "export.dat"})
    ASSERT_TRUE(testkit::MakeSparseFile(folder + "/" + name, 2ull << 30)) << name;
  ASSERT_TRUE(testkit::MakeLink(folder + "/00003.RA1", "/dev/zero"));
  ASSERT_TRUE(testkit::MakeLink(folder + "/c.dlsdat", "/dev/zero"));
  testkit::HangGuard guard("loading huge files");
  const unsigned long long peakBefore = testkit::PeakResidentBytes();

  LoadScans(folder, {"00001.RA1", "00002.RA1"});
  EXPECT_TRUE(Told("LOAD ERROR",
                   folder + "/00002.RA1\nfile too large: 2147483648 bytes (at most 67108864 are read)"));
  EXPECT_EQ(nScans, 0);
  LoadScans(folder, {"00001.RA1", "00003.RA1"});
  EXPECT_TRUE(Told("LOAD ERROR", folder + "/00003.RA1"));
  EXPECT_EQ(nScans, 0);

  LoadDls(folder, "b.dlsdat");
  EXPECT_TRUE(
      Told("LOAD ERROR", folder + "/b.dlsdat\nfile too large: 2147483648 bytes (at most 16777216 are read)"));
  EXPECT_EQ(nScans, 0);
  LoadDls(folder, "c.dlsdat");
  EXPECT_TRUE(Told("LOAD ERROR", folder + "/c.dlsdat"));
  EXPECT_EQ(nScans, 0);

  Convert(folder, "export.dat");
  EXPECT_TRUE(
      Told("MAKE DLS DATA", "no data converted from " + folder +
                                "/export.dat\nfile too large: 2147483648 bytes (at most 67108864 are read)"));
  EXPECT_TRUE(fs::is_empty(folder + "/out"));

  EXPECT_LT(testkit::PeakResidentBytes() - peakBefore, (2ull << 30) / 16);
  GoodLoadsStillWork(folder);
}

}  // namespace
