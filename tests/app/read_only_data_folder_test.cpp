// Scans on a folder the user cannot write to (an instrument export on a read-only share): Load New
// Files, Run and Fit of a c(s) model work without an error box; the work files of the set (the list
// of the load, the parameter file, the grid file) go to the program's temp folder with one
// notice, and nothing is added to the data folder.  The list files a program leaves beside scans
// are picked with them by "select all" and are never read as scans.
//
// Root ignores permission bits: when the folder made read-only can still be written, the folder's
// write probe is replaced to refuse it, and the test checks that nothing lands there anyway.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/globals.h"
#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "numerics/random.h"
#include "platform/core/program_paths.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "scandata/work_folder.h"
#include "tests/app/recording_entries.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/main_window.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class ReadOnlyDataFolder : public ::testing::Test {
 protected:
  void TearDown() override {
    SetFolderWriteProbe(nullptr);
    fs::permissions(data.path(), fs::perms::owner_all, fs::perm_options::add);
    FreeContiModelArrays();
    FreeScanSet();
    FreeFileList();
    program.Stop();
    FreeLammArrays();
    Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
    bContinuousModel = bMCDinS = 0;
  }
  // Scans of two species, the stray list files of an earlier session beside them, and the folder
  // made read-only for real or, where the permission bits do not stop this user, by its probe.
  std::vector<std::string> WriteReadOnlyScans() {
    const synthetic::Settings st = synthetic::TwoSpeciesFf0Settings(8, 400, 110, 31);
    std::vector<std::string> names;
    for (const std::string& p : synthetic::WriteScanFiles(synthetic::MakeScans(st), data.path().string()))
      names.push_back(fs::path(p).filename().string());
    const std::string ext = fs::path(names[0]).extension().string();
    testkit::WriteFile(data.file("list" + ext), "newformat n=1\n/elsewhere\n00001" + ext + "\n");
    testkit::WriteFile(data.file("list_corr" + ext), "newformat n=1\n/elsewhere\n00002" + ext + "\n");
    names.push_back("list" + ext);
    names.push_back("list_corr" + ext);
    std::sort(names.begin(), names.end());
    fs::permissions(data.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (::access(data.path().c_str(), W_OK) == 0) {
      const std::string folder = data.path().string() + "/";
      SetFolderWriteProbe([folder](const std::string& f) { return f != folder && f != folder + "/"; });
    }
    return names;
  }
  int Errors() const {
    int n = 0;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::Message &&
          (a.message.icon == platform::Icon::Error || a.caption.find("ERROR") != std::string::npos))
        ++n;
    return n;
  }

  runtest::ModelSnapshot model;
  runtest::Restore saved{
      &bInfoWizardMessages, &blocalFitTimeIndepNoise,  &blocalFitRINoise, &blocalAutoVaryBaseline,
      &xFitTolerance,       &bSaveBestParamsDuringFit, &nLammThreads,     &nThreads,
      &bMultiThreading};
  testkit::TempFolder data;
  testkit::TestProgram program;
};

TEST_F(ReadOnlyDataFolder, LoadRunAndFitWithoutErrorBoxesAndNothingWrittenThere) {
  const std::vector<std::string> picked = WriteReadOnlyScans();
  const std::set<std::string> before = Names(data.path());
  TXLAWindow& w = program.Start();
  w.SetClientSize(1400, 1000);
  bInfoWizardMessages = 0;
  // "Select all": the eight scans and the two list files.
  program.dialogs.answerFiles(data.path().string(), picked).answerPrompt("1");
  w.SendCommand(CM_LOAD_NEW_FILES);
  ASSERT_EQ(nScans, 8) << "the list files are not scans";
  for (int i = 1; i <= nScans; ++i)
    EXPECT_EQ(std::string(ppScanFileName[i]).rfind("list", 0), std::string::npos);
  EXPECT_EQ(program.dialogs.countContaining("cannot be written to"), 1);
  EXPECT_EQ(Errors(), 0);
  EXPECT_EQ(std::string(szTmpParsFile).rfind(szTempFolder, 0), 0u) << szTmpParsFile;
  EXPECT_EQ(std::string(szSdistFile).rfind(szTempFolder, 0), 0u) << szSdistFile;
  EXPECT_TRUE(fs::exists(szTempFolder + "list" + fs::path(picked[0]).extension().string()));

  // c(s) with a small grid, Run, then Fit of the meniscus.
  w.SendCommand(CM_CONTINUOUS_CS);
  ASSERT_EQ(bMCDinS, 1);
  Meniscus = 6.01f;
  Bottom = 7.2f;
  blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
  nLammThreads = nThreads = 2;
  bMultiThreading = 1;
  xFitTolerance = 0.05f;
  bSaveBestParamsDuringFit = 1;
  for (int e = 1; e <= nFitParams; ++e) pbFitParams[e] = 0;
  pFitParams[13] = Meniscus;
  pFitParams[14] = Bottom;
  pFitParams[15] = 0;
  pFitParams[1] = 1;
  pFitParams[5] = 12;
  pFitParams[9] = 15;
  pFitParams[2] = 0.68f;
  pFitParams[11] = 1.2f;
  pbFitParams[13] = 1;
  CopyFitVectorToParams();
  SeedGasdev(5);
  w.SendCommand(CM_RUN);
  EXPECT_GT(xRmsd, 0.0f);
  w.SendCommand(CM_FIT);
  EXPECT_EQ(Errors(), 0);
  EXPECT_EQ(program.dialogs.countContaining("cannot be written to"), 1) << "one notice for the folder";
  EXPECT_EQ(Names(data.path()), before) << "nothing written beside the data";
}

}  // namespace
