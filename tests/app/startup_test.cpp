// Start-up of the program: the program folder's files, the caption of each build mode, the
// application's name, the transfer buffers and the open-file descriptions of the main window.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <cstring>
#include <filesystem>
#include <limits>

#include "app/dialog_transfers.h"
#include "equilibrium/fenk_params.h"
#include "equilibrium/globals.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "platform/qt/screen_fit.h"
#include "plot/external_viewers.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "tests/testkit/main_window.h"

namespace fs = std::filesystem;

namespace {

TEST(StartUp, EmptyProgramFolderGetsTempFolderAndLastFolderFile) {
  testkit::TestProgram program(BuildMode::Analysis, /*withProgramData=*/false);
  TXLAWindow& w = program.Start();

  EXPECT_TRUE(fs::is_directory(program.file("temp")));
  // The last-folder file holds the program folder with its trailing separator and no line end.
  EXPECT_EQ(testkit::ReadFile(program.file("ravlen.ini")), program.folder.str());
  EXPECT_EQ(w.Caption(), "Sedimentation Analysis");
  EXPECT_EQ(program.app().Name(), "ZADErazedaz");
  // The desktop (task bar, window class) shows the program's name.
  EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "Ravlen");
  EXPECT_TRUE(program.dialogs.asked().empty());

  EXPECT_EQ(szTempFolder, program.folder.str() + "temp/");
  EXPECT_EQ(szParamPrefsFile, program.folder.str() + "ravlenparams.ini");
  EXPECT_EQ(szLammPrefsFile, program.folder.str() + "ravlenlammparams.ini");
  EXPECT_EQ(szFenkParamsFile, program.folder.str() + "ravlensimappeqparams.ini");
  EXPECT_EQ(szErrorSoundFile, program.folder.str() + "sounds/error.wav");
  EXPECT_EQ(szDistribDatFile, program.folder.str() + "temp/distrib.dat");
}

TEST(StartUp, ZoomHistoryAndResidualHistogramStartCleared) {
  DataZoom().nZoomLevel = 4;
  DataZoom().pZoomXMax[4] = 7.1f;
  bShowResidualHistogram = 1;
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  EXPECT_EQ(DataZoom().nZoomLevel, 0);
  EXPECT_EQ(DataZoom().pZoomXMax[4], 0.0f);
  EXPECT_EQ(bShowResidualHistogram, 0);
  EXPECT_FALSE(w.IsMenuItemChecked(943));
}

TEST(StartUp, MenuItemsOfMissingViewersAreRemoved) {
  testkit::TestProgram program;
  // Only the sedimentation movie viewer is installed.
  fs::create_directories(program.file("bin"));
  testkit::WriteFile(program.file("bin/") + kViewerExeNames[1], "");
  TXLAWindow& w = program.Start();
  EXPECT_FALSE(w.HasMenuItem(878));
  EXPECT_TRUE(w.HasMenuItem(879));
  for (int id : {880, 881, 882, 883}) EXPECT_FALSE(w.HasMenuItem(id)) << id;
  EXPECT_EQ(bViewerPresent[1], 1);
  EXPECT_EQ(szViewerExe[0], program.folder.str() + "bin/" + kViewerExeNames[0]);
}

TEST(StartUp, ExistingLastFolderFileIsKept) {
  testkit::TestProgram program;
  testkit::WriteFile(program.file("ravlen.ini"), "/data/run7/");
  program.Start();
  EXPECT_EQ(testkit::ReadFile(program.file("ravlen.ini")), "/data/run7/");
}

// The program folder that the start-up writes into the new last-folder file names no data: the
// first open dialogs (the loads' and the single-file one) start in the home folder, and once data
// were loaded, in their folder.
TEST(StartUp, FirstFileDialogsOpenAtHomeThenInTheLastDataFolder) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  ASSERT_EQ(testkit::ReadFile(program.file("ravlen.ini")), program.folder.str());
  const std::string home = QDir::homePath().toStdString();

  program.dialogs.answerFileCancel();
  w.SendCommand(CM_LOAD_NEW_FILES);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(platform::FileDialogFolder(program.dialogs.asked().back().file.initialFolder), home);
  program.dialogs.answerFileCancel();
  char path[260] = {};
  EXPECT_FALSE(w.ChooseOpenFileName(path, sizeof path, "Pick Rotor Speed File"));
  EXPECT_EQ(platform::FileDialogFolder(program.dialogs.asked().back().file.initialFolder), home);

  const testkit::TempFolder data;
  SaveLastDataFolder(data.file("00001.RA1"));
  program.dialogs.answerFileCancel();
  w.SendCommand(CM_LOAD_NEW_FILES);
  EXPECT_EQ(program.dialogs.asked().back().file.initialFolder, data.str());
}

TEST(StartUp, CaptionOfEachBuildMode) {
  struct Case {
    BuildMode mode;
    const char* caption;
  };
  const Case cases[] = {
      {BuildMode::Analysis, "Sedimentation Analysis"},
      {BuildMode::MStar, "Sedimentation Analysis"},
      {BuildMode::Fenk,
       "Fenk: tool for creating rotor speed profiles in time-optimized sedimentation equilibrium"},
  };
  for (const Case& c : cases) {
    testkit::TestProgram program(c.mode);
    EXPECT_EQ(program.Start().Caption(), c.caption) << static_cast<int>(c.mode);
  }
}

TEST(StartUp, PlainFileNamedTempIsReportedOnceAndStartUpGoesOn) {
  testkit::TestProgram program;
  testkit::WriteFile(program.file("temp"), "not a folder");
  TXLAWindow& w = program.Start();

  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  const testkit::Asked& box = program.dialogs.asked()[0];
  EXPECT_EQ(box.caption, "ERROR");
  EXPECT_EQ(box.text, "could not create " + program.folder.str() + "temp");
  EXPECT_EQ(box.message.buttons, platform::Buttons::OK);
  EXPECT_FALSE(box.message.ownedByWindow);
  // The window is there all the same, and later paths are still built.
  EXPECT_EQ(w.Caption(), "Sedimentation Analysis");
  EXPECT_EQ(szMofsFile, program.folder.str() + "mofs.dat");
}

TEST(StartUp, OpenFileDescriptionsOfferTheLoadFilters) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  const char* expected[] = {
      "All AUC Files (*.IP*;*.RA*;*.RI*;*.R0*;*.FI*;*.xp;*list*.*)",
      "Previously Loaded Lists (list*.*)",
      "DRAVNIK Experiments (*.xp)",
      "cell 1 (*.*1)",
      "cell 2 (*.*2)",
      "cell 3 (*.*3)",
      "cell 4 (*.*4)",
      "cell 5 (*.*5)",
      "cell 6 (*.*6)",
      "cell 7 (*.*7)",
      "cell 8 (*.*8)",
      "Interference Files (*.IP*)",
      "Absorbance Files (*.RA*)",
      "Intensity Files (*.RI*)",
      "Fluorescence Files (*.FI*)",
      "All Files (*.*)",
  };
  const char* patterns[] = {"*.IP*;*.RA*;*.RI*;*.R0*;*.FI*;*.xp;*list*.*",
                            "list*.*",
                            "*.xp",
                            "*.*1",
                            "*.*2",
                            "*.*3",
                            "*.*4",
                            "*.*5",
                            "*.*6",
                            "*.*7",
                            "*.*8",
                            "*.IP*",
                            "*.RA*",
                            "*.RI*",
                            "*.FI*",
                            "*.*"};
  for (const platform::FileDialogRequest* ofn : {&w.ofnOpen, &w.ofnOpen2}) {
    EXPECT_EQ(ofn->title, "select files");
    EXPECT_TRUE(ofn->multiSelect);
    EXPECT_TRUE(ofn->fileMustExist);
    EXPECT_TRUE(ofn->pathMustExist);
    EXPECT_FALSE(ofn->save);
    EXPECT_EQ(ofn->bufferChars, 128000u);
    EXPECT_EQ(ofn->filterIndex, 1);
    EXPECT_EQ(ofn->defaultExt, "*");
    ASSERT_EQ(ofn->filters.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
      EXPECT_EQ(ofn->filters[i].text, expected[i]);
      EXPECT_EQ(ofn->filters[i].pattern, patterns[i]);
    }
  }
}

TEST(StartUp, SingleFileDialogKeepsItsSettingsUntilTheLoadSettingsReturn) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  testkit::WriteFile(program.file("ravlen.ini"), program.folder.str() + "data/");
  program.dialogs.answerFiles(program.folder.str() + "data", {"speedsteps.txt"});
  char path[260] = {};
  ASSERT_TRUE(w.ChooseOpenFileName(path, sizeof path, "load rotor speed profile"));
  EXPECT_STREQ(path, (program.folder.str() + "data/speedsteps.txt").c_str());
  const platform::FileDialogRequest& asked = program.dialogs.asked().back().file;
  EXPECT_EQ(asked.title, "load rotor speed profile");
  EXPECT_EQ(asked.initialFolder, program.folder.str() + "data/");
  EXPECT_FALSE(asked.multiSelect);
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].pattern, "*.*");
  EXPECT_FALSE(w.ofnOpen.multiSelect);

  TXLAWindow::SetLoadSettings(w.ofnOpen);
  EXPECT_TRUE(w.ofnOpen.multiSelect);
  EXPECT_EQ(w.ofnOpen.filters.size(), 16u);
}

TEST(StartUp, SaveDialogProposesFolderAndNameAndCopiesTheChoiceSafely) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  program.dialogs.answerFiles("/results", {"a_rather_long_name_for_the_fit.dat"});
  char path[16] = "/old/fit.dat";
  ASSERT_TRUE(w.ChooseSaveFileName(path, sizeof path, "save fit", "dat"));
  const platform::FileDialogRequest& asked = program.dialogs.asked().back().file;
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(asked.title, "save fit");
  EXPECT_EQ(asked.initialFolder, "/old");
  EXPECT_EQ(asked.initialName, "fit.dat");
  EXPECT_EQ(asked.defaultExt, "dat");
  EXPECT_FALSE(asked.overwritePrompt);
  EXPECT_EQ(asked.bufferChars, 260u);
  // A choice longer than the caller's buffer is cut and stays terminated.
  EXPECT_EQ(std::strlen(path), sizeof path - 1);
  EXPECT_STREQ(path, "/results/a_rath");

  program.dialogs.answerFileCancel();
  EXPECT_FALSE(w.ChooseSaveFileName(path, sizeof path, "save fit", nullptr));
  EXPECT_STREQ(path, "/results/a_rath");
}

TEST(StartUp, TransferBuffersStartAsTheDialogsExpect) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  const ParamsTransferBuffer& p = w.Transfers().ParamsTransfer;
  const std::uint32_t rows[4][4] = {{p.st401, p.st402, p.st403, p.st404},
                                    {p.st408, p.st409, p.st410, p.st411},
                                    {p.st415, p.st416, p.st417, p.st418},
                                    {p.st422, p.st423, p.st424, p.st425}};
  for (const auto& row : rows) {
    EXPECT_EQ(row[0], 1u);
    EXPECT_EQ(row[1], 1u);
    EXPECT_EQ(row[2], 0u);
    EXPECT_EQ(row[3], 1u);
  }
  EXPECT_EQ(p.st429, 0u);
  EXPECT_EQ(p.st430, 1u);
  EXPECT_EQ(p.st431, 1u);
  EXPECT_EQ(p.st441, 1u);
  EXPECT_EQ(p.st454, 0u);
  EXPECT_STREQ(p.sz405, "");
  EXPECT_STREQ(p.sz443, "");
  EXPECT_EQ(w.Transfers().PriorParamsTransfer.stUsePrior, 0u);
  EXPECT_STREQ(w.Transfers().PriorParamsTransfer.szFileName, "");
  EXPECT_STREQ(w.Transfers().SimAppEqTransfer.sz628, "");
  EXPECT_EQ(w.Transfers().BufferSedTransfer.st553, 0u);
  EXPECT_EQ(w.Transfers().DensgradTransfer.st857, 0u);
  EXPECT_EQ(w.Transfers().FloToolsTransfer.st615, 0u);
  EXPECT_EQ(w.bHelpMode, 0);
  EXPECT_EQ(w.bRunActive, 0);
  EXPECT_EQ(w.bFitActive, 0);
  EXPECT_EQ(w.bPromptOpen, 0);
}

// The built-in Fenk parameters, in the order of the file.
const std::vector<double> kFenkDefaults = {
    15000, 0, 280,  280,   900, 30000, 7.2, 6.75, 7.15, 6.77,   1, 0,   20, 0.001, 5, 1.5, 0, 0, 1, 1, 1,
    0,     0, 4.31, 65000, 1.4, 1,     0,   0,    6.5,  130000, 0, 1.4, 1,  0,     0, 0,   1, 1, 0, 0};

// The three counts of the Fenk file (species 10, speed-law parameters 14, repeats 18) take their
// defaults when the file holds a number outside their range.
TEST(StartUp, FenkCountsOutOfRangeFallBackToTheirDefaults) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  testkit::TestProgram program(BuildMode::Fenk);
  program.Start();
  struct Case {
    std::size_t entry;
    double value;
    int* count;
    int expected;
  };
  const Case cases[] = {
      {10, 1e10, &nSimSpecies, 1},     {10, nan, &nSimSpecies, 1},   {10, 3, &nSimSpecies, 1},
      {10, 2.5, &nSimSpecies, 2},      {14, 1e10, &nSpeedParams, 5}, {14, inf, &nSpeedParams, 5},
      {14, -inf, &nSpeedParams, 5},    {14, nan, &nSpeedParams, 5},  {14, 0, &nSpeedParams, 5},
      {14, 100.5, &nSpeedParams, 100}, {18, 1e10, &nRepeats, 1},     {18, inf, &nRepeats, 1},
      {18, nan, &nRepeats, 1},         {18, -3, &nRepeats, 1},       {18, 12, &nRepeats, 12},
  };
  for (const Case& c : cases) {
    std::vector<double> values = kFenkDefaults;
    values[c.entry] = c.value;
    testkit::WriteNumberLines(program.file("odd.ini"), values);
    *c.count = -7;
    EXPECT_TRUE(ReadSimAppEqParams(program.file("odd.ini")));
    EXPECT_EQ(*c.count, c.expected) << c.entry << " = " << c.value;
  }
  testkit::WriteNumberLines(program.file("defaults.ini"), kFenkDefaults);
  EXPECT_TRUE(ReadSimAppEqParams(program.file("defaults.ini")));
  EXPECT_TRUE(program.dialogs.asked().empty());
}

TEST(StartUp, FenkModeReadsItsParameterFile) {
  const std::vector<double>& defaults = kFenkDefaults;
  ASSERT_EQ(defaults.size(), 41u);
  testkit::TestProgram program(BuildMode::Fenk);
  std::vector<double> values = defaults;
  values[0] = 22000;  // final speed
  values[6] = 7.1;    // bottom
  values[14] = 7.9;   // speed-law parameters, floored
  values[19] = 0;     // save scans off
  values[34] = 2.5;   // D of species 1, stored times 1e7
  testkit::WriteNumberLines(program.file("ravlensimappeqparams.ini"), values);
  program.Start();
  EXPECT_FLOAT_EQ(xFinalRpm, 22000);
  EXPECT_FLOAT_EQ(xBottom, 7.1f);
  EXPECT_EQ(nSpeedParams, 7);
  EXPECT_EQ(bSaveScans, 0);
  EXPECT_FLOAT_EQ(xD1, 2.5e-7f);
  EXPECT_FLOAT_EQ(xM2, 130000);
  EXPECT_TRUE(szParamFileName.empty());
  EXPECT_TRUE(program.dialogs.asked().empty());

  // A file one line short is ignored whole.
  std::vector<double> shortFile = defaults;
  shortFile.pop_back();
  testkit::WriteNumberLines(program.file("short.ini"), shortFile);
  EXPECT_FALSE(ReadSimAppEqParams(program.file("short.ini")));
  EXPECT_FLOAT_EQ(xFinalRpm, 22000);

  // Back to the built-in values for the other tests of this program.
  testkit::WriteNumberLines(program.file("defaults.ini"), defaults);
  EXPECT_TRUE(ReadSimAppEqParams(program.file("defaults.ini")));
  xD1 = 0;
}

}  // namespace
