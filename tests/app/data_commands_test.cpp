// The Data menu's saves and further loads as the user gives them: Save Fit Data (203), save Noise
// in file (252), Save Raw Data Set (263), the equilibrium profile (225), Add More Files (226), the
// equilibrium and light-scattering loads (515, 298), Edit Data Files (201), Update Saved Fit
// Parameters (827) and the M* transformation (896).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/text_editor.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/list_files.h"
#include "scandata/scan_set.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

namespace fs = std::filesystem;

class DataCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    keep.keep(bFitMAndS, bEquilibriumData, bElectrophoresisData, bDLSData, bMStarScreen, bMStarData, bMCDinS,
              blocalFitTimeIndepNoise, blocalFitRINoise, bKeepFinalProfile, bIntensityData, nLoadEveryNth,
              bOldFilenameConvention);
    keep.keep(Meniscus, Bottom, FitLeftLim, FitRightLim, MAXMENISCUS, MINMENISCUS, MAXBOTTOM, MINBOTTOM,
              blocalFitTimeIndepNoise, blocalFitRINoise, bFitBaseline);
    FreeScanSet();
    FreeFileList();
    w = &program.Start();
  }
  void TearDown() override {
    program.Stop();
    FreeScanSet();
    FreeFileList();
  }
  std::string Path(const std::string& name) const { return data.file(name); }
  std::string Folder() const { return data.path().string(); }
  // Scans 00012.ip1 and 00013.ip1 of 300 points, their fits 0.5 and residuals 0.01.
  void TwoFittedScans() {
    InstallScanSet({LinearScan("00012.ip1", 1000, 300, 6.0f, 0.005f, 0.2f, 0),
                    LinearScan("00013.ip1", 2000, 300, 6.0f, 0.005f, 0.2f, 0)});
    for (int i = 1; i <= 2; ++i) {
      pScanHeaders[i].cType = 'P';
      for (int p = 1; p <= 300; ++p) ppScanFit[i][p] = 0.5f, ppScanResidual[i][p] = 0.01f;
    }
    pnFitFirstPoint[1] = 20;
    pnFitLastPoint[1] = 300;
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> t;
    for (const testkit::Asked& a : program.dialogs.asked())
      t.push_back(a.kind == testkit::Asked::Kind::File ? "[" + a.file.title + "] " + a.file.initialName
                                                       : a.caption + ": " + a.text);
    return t;
  }

  testkit::GlobalsRestorer keep;
  testkit::TestProgram program;
  testkit::TempFolder data;
  TXLAWindow* w = nullptr;
};

TEST_F(DataCommands, SaveFitDataWritesFitsAndResidualsAndOffersEveryDialog) {
  TwoFittedScans();
  program.dialogs.answerFiles(Folder(), {"f0000x.rxx"})
      .answerFiles(Folder(), {"r0000x.rxx"})
      .answerFileCancel();
  w->SendCommand(CM_SAVE_FIT_DATA);
  EXPECT_EQ(Titles(),
            (std::vector<std::string>{"[save fitted data as] f0000x.rxx", "[save residuals as] r0000x.rxx",
                                      "[save some fit parameters as] fitparams.rxx"}));
  for (const char* name : {"f0012.ip1", "f0013.ip1", "r0012.ip1", "r0013.ip1"})
    EXPECT_TRUE(fs::exists(Path(name)));
  const std::string f = testkit::ReadFile(Path("f0012.ip1"));
  EXPECT_EQ(f.substr(0, f.find('\r')), "[T OK]fitted to 00012.ip1");
  EXPECT_EQ(std::count(f.begin(), f.end(), '\n'), 2 + 281);
  const std::string r = testkit::ReadFile(Path("r0012.ip1"));
  EXPECT_EQ(r.substr(0, r.find('\r')), "[T OK]residuals to 00012.ip1");
  EXPECT_EQ(std::count(r.begin(), r.end(), '\n'), 2 + 281);

  // A cancelled dialog still offers the next; an existing file is replaced only on Yes.
  program.dialogs.clear();
  program.dialogs.answerFileCancel()
      .answerFiles(Folder(), {"r0000x.rxx"})
      .answerMessage(platform::IDNO)
      .answerFileCancel();
  w->SendCommand(CM_SAVE_FIT_DATA);
  EXPECT_EQ(Titles(), (std::vector<std::string>{
                          "[save fitted data as] f0000x.rxx", "[save residuals as] r0000x.rxx",
                          "ERROR: file " + Path("r0012.ip1") + " already exists!\nOverwrite all?",
                          "ERROR: residuals not saved", "[save some fit parameters as] fitparams.rxx"}));
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

// The c(s) models keep their saved fit parameters: 203 and 827 rewrite the data set's file.
TEST_F(DataCommands, SavedFitParametersAreRewrittenForTheCsModels) {
  TwoFittedScans();
  std::snprintf(szTmpParsFile, kPathChars, "%s", Path("~tmppars.ip1").c_str());
  bMCDinS = 1;
  bEquilibriumData = 0;
  program.dialogs.answerFileCancel().answerFileCancel().answerFileCancel();
  w->SendCommand(CM_SAVE_FIT_DATA);
  EXPECT_TRUE(fs::exists(Path("~tmppars.ip1")));
  fs::remove(Path("~tmppars.ip1"));
  w->SendCommand(CM_UPDATE_SAVED_FIT_PARAMETERS);
  EXPECT_TRUE(fs::exists(Path("~tmppars.ip1")));
  // Not for a discrete model.
  fs::remove(Path("~tmppars.ip1"));
  bMCDinS = 0;
  w->SendCommand(CM_UPDATE_SAVED_FIT_PARAMETERS);
  EXPECT_FALSE(fs::exists(Path("~tmppars.ip1")));
}

TEST_F(DataCommands, IntensityFitsMayBecomeAbsorbanceAndOldNamesFollowTheChosenName) {
  TwoFittedScans();
  bIntensityData = 1;
  bOldFilenameConvention = 1;
  program.dialogs.answerFiles(Folder(), {"fit.rxx"})
      .answerMessage(platform::IDYES)
      .answerMessage(platform::IDYES)
      .answerFileCancel()
      .answerFileCancel();
  w->SendCommand(CM_SAVE_FIT_DATA);
  const std::vector<std::string> t = Titles();
  ASSERT_GE(t.size(), 5u);
  EXPECT_EQ(t[0], "[save fitted data as] fit.rxx");
  EXPECT_EQ(t[1], "SAVE FITS: convert intensities to absorbance data?");
  EXPECT_EQ(t[2], "ERROR: file " + Path("fit.ip1") + " already exists!\nOverwrite all?");  // the second scan
  EXPECT_EQ(t[3], "[save residuals as] res.rxx");
  EXPECT_EQ(t[4], "[save some fit parameters as] fit.par");
  const std::string f = testkit::ReadFile(Path("fit.ip1"));
  EXPECT_EQ(f.substr(0, f.find('\r')), "[T OK]fitted to 00013.ip1");
}

TEST_F(DataCommands, NoiseRawDataAndEquilibriumSavesOfferOnlyWhatApplies) {
  TwoFittedScans();
  // Only radially invariant noise fitted: only its dialog.
  blocalFitTimeIndepNoise = 0;
  blocalFitRINoise = 1;
  program.dialogs.answerFileCancel();
  w->SendCommand(CM_SAVE_NOISE_IN_FILE);
  EXPECT_EQ(Titles(), std::vector<std::string>{"[save radial independent noise component as] RIN.rxx"});

  // Light-scattering data: straight to the raw-data dialog, then the refusal.
  program.dialogs.clear();
  bDLSData = 1;
  program.dialogs.answerFiles(Folder(), {"x.rxx"});
  w->SendCommand(CM_SAVE_RAW_DATA_SET);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"[save raw data in new directory] x.rxx",
                                                "ERROR: not implemented for DLS data"}));
  EXPECT_FALSE(fs::exists(Path("x00012.ip1")));
  bDLSData = 0;

  // Speed names when asked for.
  program.dialogs.clear();
  for (int i = 1; i <= 2; ++i) pScanHeaders[i].fRpm = 40000, pScanHeaders[i].fWavelength = 280;
  program.dialogs.answerMessage(platform::IDYES).answerFiles(Folder(), {"20k280_001.ra1"});
  w->SendCommand(CM_SAVE_RAW_DATA_SET);
  EXPECT_EQ(Titles()[0], ": save data with wavelenth/speed information in filename (e.g. '20k280_001.ra1')?");
  EXPECT_TRUE(fs::exists(Path("40k280_0012.ip1")));
  EXPECT_TRUE(fs::exists(Path("40k280_0013.ip1")));

  // The final profile of a simulation run to equilibrium: the latest scan's fit.
  program.dialogs.clear();
  bKeepFinalProfile = 0;
  w->SendCommand(CM_SAVE_EQUILIBRIUM_DATA);
  EXPECT_TRUE(program.dialogs.asked().empty());
  bSimulateToEquilibrium = 1;  // the same flag under the name of command 223's option
  EXPECT_EQ(bKeepFinalProfile, 1);
  for (int p = 1; p <= 300; ++p) ppScanFit[2][p] = 0.75f;
  program.dialogs.answerFiles(Folder(), {"eq.rxx"});
  w->SendCommand(CM_SAVE_EQUILIBRIUM_DATA);
  EXPECT_EQ(Titles(), std::vector<std::string>{"[save equilibrium data as] eq.rxx"});
  const std::string eq = testkit::ReadFile(Path("eq.rxx"));
  EXPECT_EQ(eq.substr(0, eq.find('\r')), "[T OK]equilibrium");
  EXPECT_NE(eq.find("   6.0000  7.50000e-01 \r\n"), std::string::npos);
  EXPECT_EQ(std::count(eq.begin(), eq.end(), '\n'), 2 + 300);
}

TEST_F(DataCommands, FurtherLoadCommands) {
  // 226 with the M* screen: nothing at all.
  bMStarScreen = 1;
  w->SendCommand(CM_ADD_MORE_FILES);
  EXPECT_TRUE(program.dialogs.asked().empty());
  bMStarScreen = bMStarData = 0;

  // 226 adds the picked files to the loaded set.
  const std::vector<std::string> more = testkit::WriteScanSeries(
      Folder(), testkit::MakeScan('R', 141, 5.9, 0.01, [](double r) { return r; }), 3, 600, ".RA2");
  program.dialogs.answerFiles(Folder(), {more[0], more[1]}).answerPrompt("1");
  w->SendCommand(CM_LOAD_NEW_FILES);
  ASSERT_EQ(nScans, 2);
  program.dialogs.clear();
  program.dialogs.answerFiles(Folder(), {more[2]});
  w->SendCommand(CM_ADD_MORE_FILES);
  EXPECT_EQ(program.dialogs.asked()[0].file.title, "select files to add to set 1");
  EXPECT_EQ(nScans, 3);
  FreeScanSet();

  // 515 cancelled still switches Fit M and s on.
  if (bFitMAndS) w->SendCommand(CM_FIT_M_AND_S);
  ASSERT_EQ(bFitMAndS, 0);
  program.dialogs.clear();
  program.dialogs.answerFileCancel();
  w->SendCommand(CM_LOAD_EQUILIBRIUM_DATA);
  EXPECT_EQ(program.dialogs.asked()[0].file.title, "select files in set 1 to fit");
  EXPECT_EQ(bFitMAndS, 1);

  // 515 on a list file named LIST in capitals reads it and writes no new list.
  const std::vector<std::string> names = testkit::WriteScanSeries(
      Folder(), testkit::MakeScan('R', 141, 5.9, 0.01, [](double r) { return r; }), 3, 600, ".RA1");
  testkit::WriteFile(Path("LIST.xyz"), "newformat n=2\n" + Folder() + "\n" + names[0] + "\n" + names[1] +
                                           "\n" + names[2] + "\n");
  program.dialogs.clear();
  program.dialogs.answerFiles(Folder(), {"LIST.xyz"});
  w->SendCommand(CM_LOAD_EQUILIBRIUM_DATA);
  EXPECT_EQ(nScans, 2);  // every second file
  EXPECT_EQ(bEquilibriumData, 1);
  EXPECT_FALSE(fs::exists(Path("list.RA1")));
  EXPECT_EQ(w->Caption(), "SEDIMENTATION EQUILIBRIUM ANALYSIS -> " + Folder() + "/" + names[0] + "...");

  // 515 on picked files writes their list.
  program.dialogs.clear();
  program.dialogs.answerFiles(Folder(), {names[0], names[1]});
  w->SendCommand(CM_LOAD_EQUILIBRIUM_DATA);
  EXPECT_EQ(nScans, 2);
  EXPECT_EQ(testkit::ReadFile(Path("list.RA1")),
            "newformat n=1\n" + Folder() + "\n" + names[0] + "\n" + names[1] + "\n");

  // 827 with the c(s) model and equilibrium data: nothing.
  bMCDinS = 1;
  fs::remove(szTmpParsFile);
  w->SendCommand(CM_UPDATE_SAVED_FIT_PARAMETERS);
  EXPECT_FALSE(fs::exists(szTmpParsFile));

  // 896 without equilibrium data.
  bEquilibriumData = 0;
  program.dialogs.clear();
  w->SendCommand(CM_M_STAR_TRANSFORM);
  EXPECT_EQ(Titles(), std::vector<std::string>{"ERROR: equilibrium data set must be loaded for MSTAR"});

  // 298 switches Fit M and s off after its loader, and the load filter is the AUC one again.
  program.dialogs.clear();
  testkit::WriteFile(Path("a.dlsdat"), "x\n");
  program.dialogs.answerFiles(Folder(), {"a.dlsdat"});
  w->SendCommand(CM_LOAD_DLS_DATA);
  EXPECT_EQ(program.dialogs.asked()[0].file.filters[0].text, "Ravlen DLS Files (*.dlsdat*)");
  // The file is no light-scattering data set: the loader names it.
  EXPECT_TRUE(std::any_of(
      program.dialogs.asked().begin(), program.dialogs.asked().end(),
      [&](const testkit::Asked& a) { return a.caption == "LOAD ERROR" && a.text == Path("a.dlsdat"); }));
  EXPECT_EQ(bFitMAndS, 0);
  ASSERT_FALSE(w->ofnOpen.filters.empty());
  EXPECT_EQ(w->ofnOpen.filters[0].text, TXLAWindow::LoadFilters()[0].text);
}

TEST_F(DataCommands, EditDataFilesOpensTheChosenFileInTheTextEditor) {
  const platform::TextEditorSetting previous = platform::TextEditor();
  platform::SetTextEditor({"texteditor", {}});
  testkit::WriteFile(Path("00012.ra1"), "x\n");
  program.dialogs.answerFiles(Folder(), {"00012.ra1"});
  w->SendCommand(CM_EDIT_DATA_FILES);
  platform::SetTextEditor(previous);
  EXPECT_EQ(program.dialogs.asked()[0].file.title, "Select File to Edit");
  ASSERT_EQ(program.launcher.launches.size(), 1u);
  EXPECT_EQ(program.launcher.launches[0].program, "texteditor");
  EXPECT_EQ(program.launcher.launches[0].args, std::vector<std::string>{Path("00012.ra1")});
}

}  // namespace
