// Loading scans as the user does it: command 200 "Load New Files" with picked scan files or a
// list file, and files dropped on the main window.  Each case checks what the set holds
// afterwards (which scans, in which order, with which geometry and options) and what the user
// was told.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/file_reading.h"
#include "platform/core/file_times.h"
#include "platform/core/preference_files.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/distribution_plot.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/list_files.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set.h"
#include "scandata/scanfile_format.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"
#include "tests/testkit/text.h"

namespace {

namespace fs = std::filesystem;
using testkit::ScanFileSpec;

// A scan from r0 to r1 cm in steps of dr with a straight signal.
ScanFileSpec Scan(char letter, double time, double r0 = 5.9, double r1 = 7.3, double dr = 0.01) {
  const int n = static_cast<int>(std::lround((r1 - r0) / dr)) + 1;
  ScanFileSpec s = testkit::MakeScan(letter, n, r0, dr, [](double r) { return 0.2 + 0.5 * (r - 5.9); });
  s.time = time;
  return s;
}

// The state a load leaves behind, back to the start of a session.
void ResetLoadState() {
  FreeScanSet();
  FreeFileList();
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
  nLoadEveryNth = 1;
  bEquilibriumData = bElectrophoresisData = bLoadAsElectrophoresis = 0;
  xRadialResolution = 0.001f;
  bTimesFromW2t = 0;
  blocalFitTimeIndepNoise = blocalFitRINoise = 0;
  bUserMeniscusBottomLimits = 0;
  bFitBaseline = 0;
}

class LoadCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLoadState();
    w = &program.Start();
  }
  void TearDown() override {
    program.Stop();
    ResetLoadState();
  }

  std::string Folder() const { return data.path().string(); }
  std::string Path(const std::string& name) const { return data.file(name); }
  void Write(const std::string& name, const ScanFileSpec& scan) const {
    testkit::WriteTestScan(Path(name), scan);
  }
  std::vector<std::string> Series(int count, const std::string& ext = ".RA1", char letter = 'R') const {
    return testkit::WriteScanSeries(Folder(), Scan(letter, 1000), count, 100, ext);
  }
  // Picks names in the open dialog of command 200; everyNth answers the every-n-th prompt (null:
  // no prompt is expected, as for a list file).
  void Load(const std::vector<std::string>& names, const char* everyNth = "1") {
    program.dialogs.answerFiles(Folder(), names);
    if (everyNth) program.dialogs.answerPrompt(std::string(everyNth));
    w->SendCommand(CM_LOAD_NEW_FILES);
  }
  std::vector<std::string> LoadedNames() const {
    std::vector<std::string> names;
    for (int i = 1; i <= nScans; ++i) names.push_back(ppScanFileName[i]);
    return names;
  }
  // Whether a box with this caption and text was shown.
  bool Told(const std::string& caption, const std::string& text) const {
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.caption == caption && a.text == text) return true;
    return false;
  }

  testkit::TestProgram program;
  testkit::TempFolder data;
  TXLAWindow* w = nullptr;
};

TEST_F(LoadCommands, EveryNthFileOfTheSelectionLoadsAndTheSelectionIsListed) {
  const std::vector<std::string> names = Series(10);
  Load(names, "3");
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"00001.RA1", "00004.RA1", "00007.RA1", "00010.RA1"}));
  EXPECT_EQ(nLoadEveryNth, 3);
  // The list beside the scans names the whole selection with its factor.
  std::string expected = "newformat n=3\n" + Folder() + "\n";
  for (const std::string& n : names) expected += n + "\n";
  EXPECT_EQ(testkit::ReadFile(Path("list.RA1")), expected);
  EXPECT_EQ(w->Caption(), "SEDIMENTATION ANALYSIS -> " + Folder() + "/00001.RA1...");
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  // The open dialog: many files of the last data folder, which is now the scans' folder.
  const testkit::Asked& dialog = program.dialogs.asked()[0];
  EXPECT_EQ(dialog.file.title, "select files to fit");
  EXPECT_TRUE(dialog.file.multiSelect);
  EXPECT_EQ(dialog.file.bufferChars, 128000u);
  std::string lastFolder;
  ReadLastDataFolder(lastFolder);
  EXPECT_EQ(lastFolder, data.str());
}

TEST_F(LoadCommands, AThousandScansLoadAndOneMoreIsRefused) {
  ScanFileSpec small = Scan('R', 100, 5.9, 7.35, 0.05);
  const std::vector<std::string> names = testkit::WriteScanSeries(Folder(), small, 1001, 10, ".RA1");
  Load(std::vector<std::string>(names.begin(), names.begin() + 1000));
  EXPECT_EQ(nScans, 1000);
  EXPECT_FALSE(Told("LOAD ERROR", "too many scans selected"));
  Load(names);
  EXPECT_TRUE(Told("LOAD ERROR", "too many scans selected"));
  EXPECT_EQ(nScans, 0);
}

// One file is an equilibrium scan or a mistake: the user is asked.  In the equilibrium mode the
// scan is read without radial averaging, so every row of the file is a point.
TEST_F(LoadCommands, OneFileAsksForTheEquilibriumModeAndLoadsItUnaveraged) {
  const std::vector<std::string> three = Series(3);
  Load(three);
  ASSERT_EQ(nScans, 3);
  xRadialResolution = 0.005f;
  Write("eq.RA1", Scan('R', 5000, 5.9, 7.3, 0.002));

  program.dialogs.answerFiles(Folder(), {"eq.RA1"}).answerPrompt("1").answerMessage(platform::IDNO);
  w->SendCommand(CM_LOAD_NEW_FILES);
  EXPECT_TRUE(Told("ERROR", "only one file selected"));
  EXPECT_TRUE(Told("LOAD ERROR", "switch to Equilibrium Data Mode?"));
  EXPECT_EQ(LoadedNames(), three);
  EXPECT_EQ(bEquilibriumData, 0);

  program.dialogs.answerFiles(Folder(), {"eq.RA1"}).answerPrompt("1").answerMessage(platform::IDYES);
  w->SendCommand(CM_LOAD_NEW_FILES);
  ASSERT_EQ(nScans, 1);
  EXPECT_EQ(bEquilibriumData, 1);
  EXPECT_EQ(pnScanPoints[1], 701);
  EXPECT_STREQ(ppScanFileName[1], "eq.RA1");
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

TEST_F(LoadCommands, InterferenceMixedWithOtherOpticsIsRefusedAndAnUnreadableFileReleasesTheSet) {
  Write("a.RA1", Scan('R', 100));
  Write("b.IP1", Scan('P', 200));
  Write("c.RI1", Scan('I', 300));
  Load({"a.RA1", "b.IP1"});
  EXPECT_TRUE(Told("ERROR", "mixed data types"));
  EXPECT_EQ(nScans, 0);

  Load({"a.RA1", "c.RI1"});
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"a.RA1", "c.RI1"}));

  testkit::WriteFile(Path("bad.RA1"), "not a scan\nX 1 2 3\n");
  program.dialogs.clear();
  Load({"a.RA1", "bad.RA1", "c.RI1"});
  EXPECT_TRUE(Told("LOAD ERROR", Path("bad.RA1")));
  EXPECT_EQ(nScans, 0);
  EXPECT_EQ(ppScanRadius, nullptr);
}

// Without a meniscus, bottom or fit limits the cell is taken from scan 1; the right limit is
// moved to the end of the shortest scan (with a note) and the left limit keeps 0.01 cm from the
// meniscus.
TEST_F(LoadCommands, UnsetGeometryComesFromTheFirstScanAndTheLimitsFitEveryScan) {
  Write("a.RA1", Scan('R', 100, 5.95, 7.25));
  Write("b.RA1", Scan('R', 200, 6.0, 7.05));
  Load({"a.RA1", "b.RA1"});
  ASSERT_EQ(nScans, 2);
  EXPECT_FLOAT_EQ(Meniscus, 5.95f);
  EXPECT_FLOAT_EQ(Bottom, 7.25f);
  EXPECT_FLOAT_EQ(FitRightLim, 7.05f);
  EXPECT_EQ(program.dialogs.countContaining("possible problem with right limit in file b.RA1"), 1);
  EXPECT_FLOAT_EQ(FitLeftLim, 6.0f);
  EXPECT_GE(FitLeftLim, Meniscus + 0.01f);
  EXPECT_FLOAT_EQ(pFitParams[13], 5.95f);
  EXPECT_FLOAT_EQ(pFitParams[14], 7.25f);
}

// The bounds of a fitted meniscus and bottom follow the cell: meniscus +/- 0.02 cm, bottom
// +/- 0.05 cm (+/- 0.1 cm for fluorescence), but the meniscus stays inside the left fit limit and
// the bottom beyond the right one.
TEST_F(LoadCommands, MeniscusAndBottomBoundsFollowTheCellInsideTheFitLimits) {
  struct Case {
    char letter;
    float maxMeniscus, minMeniscus, maxBottom, minBottom;
  };
  for (const Case& c : {Case{'R', 6.009f, 5.98f, 7.25f, 7.181f}, Case{'F', 6.009f, 5.9f, 7.3f, 7.181f}}) {
    Write("s1.RA1", Scan(c.letter, 100));
    Write("s2.RA1", Scan(c.letter, 200));
    Meniscus = 6.0f;
    Bottom = 7.2f;
    FitLeftLim = 6.01f;
    FitRightLim = 7.18f;
    bUserMeniscusBottomLimits = 1;  // a load forgets bounds the user entered for other data
    Load({"s1.RA1", "s2.RA1"});
    ASSERT_EQ(nScans, 2) << c.letter;
    EXPECT_FLOAT_EQ(MAXMENISCUS, c.maxMeniscus) << c.letter;
    EXPECT_FLOAT_EQ(MINMENISCUS, c.minMeniscus) << c.letter;
    EXPECT_FLOAT_EQ(MAXBOTTOM, c.maxBottom) << c.letter;
    EXPECT_FLOAT_EQ(MINBOTTOM, c.minBottom) << c.letter;
    EXPECT_EQ(bUserMeniscusBottomLimits, 0);
  }
}

TEST_F(LoadCommands, ScansAreOrderedByTimeAndTheOpticsSetTheOptions) {
  Write("a.RA1", Scan('R', 300));
  Write("b.RA1", Scan('R', 100));
  Write("c.RA1", Scan('R', 200));
  Load({"a.RA1", "b.RA1", "c.RA1"});
  ASSERT_EQ(nScans, 3);
  EXPECT_EQ((std::vector<int>{pnScanOrder[1], pnScanOrder[2], pnScanOrder[3]}), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(xSignalPerMgMl, 1.0);
  EXPECT_EQ(blocalFitTimeIndepNoise, 0);
  EXPECT_EQ(bFitBaseline, 1);

  // Interference: time-invariant and radially invariant noise, 3.3 fringes per mg/ml.
  Write("a.IP1", Scan('P', 100));
  Write("b.IP1", Scan('P', 200));
  Load({"a.IP1", "b.IP1"});
  EXPECT_EQ(blocalFitTimeIndepNoise, 1);
  EXPECT_EQ(blocalFitRINoise, 1);
  EXPECT_EQ(xSignalPerMgMl, 3.3);

  // Intensity: the model fits the file's second intensity channel (its third column).
  Write("a.RI1", Scan('I', 100));
  Write("b.RI1", Scan('I', 200));
  Load({"a.RI1", "b.RI1"});
  ASSERT_EQ(nScans, 2);
  const ScanFileSpec file = Scan('I', 100);
  EXPECT_NEAR(ppScanSignal[1][10], file.third[9], 1e-5);
  EXPECT_NEAR(ppScanStdDev[1][10], file.signal[9], 1e-5);
  EXPECT_EQ(xSignalPerMgMl, 1.0);
}

// Intensity files carry the reference channel in their second column and the sample channel,
// which the model fits, in their third; the loaded scan's signal is the sample and its third-column
// array the reference.  "Save Intensity Data as Absorbance Data" (231) then writes the sample's
// absorbance A = log10(I_reference / I_sample): positive where the sample absorbs, and the value
// from which the evaluation turns a model back into the sample's intensity, I_reference 10^-A.
TEST_F(LoadCommands, IntensityScansSaveAsTheAbsorbanceOfTheSampleChannel) {
  auto absorbance = [](double r) { return 0.1 + 0.6 * (r - 5.9); };  // 0.1 .. 0.94 OD
  for (const char* name : {"a.RI1", "b.RI1"}) {
    ScanFileSpec s = Scan('I', name[0] == 'a' ? 100 : 200);
    s.third.clear();
    for (std::size_t k = 0; k < s.x.size(); ++k) {
      s.signal[k] = 800 + 50 * std::sin(7 * s.x[k]);  // the reference's lamp profile
      s.third.push_back(s.signal[k] * std::pow(10.0, -absorbance(s.x[k])));
    }
    Write(name, s);
  }
  Load({"a.RI1", "b.RI1"});
  ASSERT_EQ(nScans, 2);
  program.dialogs.clear();
  w->SendCommand(CM_SAVE_INTENSITY_AS_ABSORBANCE);
  EXPECT_TRUE(program.dialogs.asked().empty());
  for (int i = 1; i <= 2; ++i) {
    const std::string name = i == 1 ? "a.Ra1" : "b.Ra1";
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = testkit::SplitLines(testkit::ReadFile(Path(name)), "\r\n");
    ASSERT_EQ(static_cast<int>(lines.size()), 2 + pnScanPoints[i]);
    EXPECT_EQ(lines[1][0], 'R');
    for (int p = 1; p <= pnScanPoints[i]; ++p) {
      const std::vector<double> v = testkit::NumbersIn(lines[static_cast<std::size_t>(p + 1)]);
      ASSERT_EQ(v.size(), 3u) << p;
      // Written "%e" with five decimals: 1e-5 relative in each intensity.
      EXPECT_NEAR(v[1], absorbance(v[0]), 2e-5) << p;
      EXPECT_NEAR(std::pow(10.0, -v[1]) * v[2], ppScanSignal[i][p], 1e-4 * ppScanSignal[i][p]) << p;
    }
  }
}

// After a load the user hears of temperatures that wander, and of options the data cannot use.
TEST_F(LoadCommands, TheLoadWarnsOfTemperatureDriftAndUnsuitedOptions) {
  ScanFileSpec warm = Scan('R', 200);
  warm.temperature = 21.5;
  Write("a.RA1", Scan('R', 100));
  Write("b.RA1", warm);
  Load({"a.RA1", "b.RA1"});
  EXPECT_TRUE(Told("ERROR", "temperature fluctuations exceed 1.0 degrees"));
  EXPECT_EQ(nScans, 2);
  EXPECT_FLOAT_EQ(xTemperatureK, 21.5f + 273.15f);

  program.dialogs.clear();
  warm.temperature = 21.0;
  Write("b.RA1", warm);
  Load({"a.RA1", "b.RA1"});
  EXPECT_FALSE(Told("ERROR", "temperature fluctuations exceed 1.0 degrees"));

  // The scan-time correction cannot handle fluorescence data yet.
  Write("a.FI1", Scan('F', 100));
  Write("b.FI1", Scan('F', 200));
  bSimulateTimeResolution = 1;
  Load({"a.FI1", "b.FI1"});
  EXPECT_TRUE(
      Told("ZADErazedaz", "scan time correction for fluorescence data not yet implemented, switching off"));
  EXPECT_EQ(bSimulateTimeResolution, 0);
}

// With the times taken from omega^2 t, a scan's time is omega^2 t / omega^2:
// 2.7e10 / (50000 rpm * 2 pi / 60)^2 = 984.84 s.
TEST_F(LoadCommands, TimesFromOmegaSquaredT) {
  ScanFileSpec s = Scan('R', 1200);
  s.rpm = 50000;
  s.w2t = 2.7e10;
  Write("a.RA1", s);
  s.time = 1300;
  s.w2t = 2.8e10;
  Write("b.RA1", s);
  bTimesFromW2t = 1;
  Load({"a.RA1", "b.RA1"});
  ASSERT_EQ(nScans, 2);
  EXPECT_NEAR(pScanHeaders[1].dTime, 984.84, 0.01);
  EXPECT_EQ(pScanHeaders[1].dRecordedTime, 1200);
}

// List files picked in the open dialog: each text loads the files it names.
TEST_F(LoadCommands, ListFilesLoadTheFilesTheyName) {
  const std::vector<std::string> names = Series(6);
  Write("scan.ra1", Scan('R', 50));
  Write("scan2.ra1", Scan('R', 150));
  const std::string f = Folder();
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> loaded;
  };
  const std::vector<Case> cases = {
      {"factor 2",
       "newformat n=2\n" + f + "\n00001.RA1\n00002.RA1\n00003.RA1\n00004.RA1\n00005.RA1\n00006.RA1\n",
       {"00001.RA1", "00003.RA1", "00005.RA1"}},
      {"upper case tag", "NEWFORMAT N=1\n" + f + "\n00001.RA1\n00002.RA1\n", {"00001.RA1", "00002.RA1"}},
      {"old form", f + "\nscan_ra1\nscan2_ra1\n", {"scan.ra1", "scan2.ra1"}},
      {"comment first", "% run 3, cell 1\n" + f + "\n00004.RA1\n00005.RA1\n", {"00004.RA1", "00005.RA1"}},
      {"comment after the folder",
       "newformat n=1\n" + f + " %the folder\n00002.RA1\n00003.RA1\n",
       {"00002.RA1", "00003.RA1"}},
      {"comment line inside",
       "newformat n=1\n" + f + "\n00002.RA1\n% skip none\n00006.RA1\n",
       {"00002.RA1", "00006.RA1"}},
      {"CR LF", "newformat n=1\r\n" + f + "\r\n00001.RA1\r\n00006.RA1\r\n", {"00001.RA1", "00006.RA1"}},
      {"one file", "newformat n=1\n" + f + "\n00003.RA1\n", {"00003.RA1"}},
  };
  for (const Case& c : cases) {
    testkit::WriteFile(Path("list.RA1"), c.text);
    Load({"list.RA1"}, nullptr);
    EXPECT_EQ(LoadedNames(), c.loaded) << c.what;
  }
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  // The folder line keeps what stands before its comment.
  testkit::WriteFile(Path("list.RA1"), "newformat n=1\n" + f + " %the folder\n00002.RA1\n00003.RA1\n");
  Load({"list.RA1"}, nullptr);
  EXPECT_STREQ(szLoadPath, (f + " ").c_str());
}

// A list made on another computer names a folder that does not exist here; its scans lie beside
// the list.
TEST_F(LoadCommands, ListedFilesMissingFromTheirFolderAreTakenFromBesideTheList) {
  Series(3);
  testkit::WriteFile(Path("list.RA1"), "newformat n=1\n/no/such/run\n00001.RA1\n00002.RA1\n00003.RA1\n");
  program.dialogs.answerFiles(Folder(), {"list.RA1"}).answerMessage(platform::IDYES);
  w->SendCommand(CM_LOAD_NEW_FILES);
  EXPECT_TRUE(Told("LOAD ERROR",
                   "could not find files in /no/such/run/00001.RA1 - use file from " + Folder() + "/ ?"));
  EXPECT_EQ(nScans, 3);
  EXPECT_EQ(bUseListFileFolder, 0);
  EXPECT_EQ(w->Caption(), "SEDIMENTATION ANALYSIS -> " + Folder() + "/...");
}

// The list of a loaded set, written as "list_corr", reads back to the same scans.
TEST_F(LoadCommands, WrittenListReadsBack) {
  Series(3, ".RA2");
  Load({"00001.RA2", "00002.RA2", "00003.RA2"});
  ASSERT_EQ(nScans, 3);
  CopyToBuffer(szLoadPath, kPathChars, Folder());
  BuildFileListFromScans(0);
  EXPECT_EQ(WriteListFile(), 0);
  EXPECT_EQ(testkit::ReadFile(Path("list_corr.RA2")),
            "newformat n=1\n" + Folder() + "\n00001.RA2\n00002.RA2\n00003.RA2\n");
  FreeScanSet();
  Load({"list_corr.RA2"}, nullptr);
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"00001.RA2", "00002.RA2", "00003.RA2"}));

  // A one-scan set (an equilibrium scan): its list names the folder and the one file, and loads
  // that file.
  program.dialogs.answerFiles(Folder(), {"00002.RA2"}).answerPrompt("1").answerMessage(platform::IDYES);
  w->SendCommand(CM_LOAD_NEW_FILES);
  ASSERT_EQ(nScans, 1);
  BuildFileListFromScans(0);
  EXPECT_EQ(WriteListFile(), 0);
  EXPECT_EQ(testkit::ReadFile(Path("list_corr.RA2")), "newformat n=1\n" + Folder() + "\n00002.RA2\n");
  FreeScanSet();
  Load({"list_corr.RA2"}, nullptr);
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"00002.RA2"}));
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

// A folder picked in place of a list, scan or experiment file, or a file whose read fails part
// way (a dropped network share), ends that load with the file's own report; the program and the
// loaded set live on.
TEST_F(LoadCommands, FoldersAndFilesFailingMidReadAreReportedNotFatal) {
  Series(3);
  Load({"00001.RA1", "00002.RA1", "00003.RA1"});
  ASSERT_EQ(nScans, 3);
  fs::create_directory(Path("list.RA9"));
  program.dialogs.clear();
  Load({"list.RA9"}, nullptr);  // a list that cannot be read changes nothing and says which it was
  EXPECT_EQ(nScans, 3);
  EXPECT_EQ(program.dialogs.messageTexts(),
            std::vector<std::string>{"\n\aAttention: could not open " + Path("list.RA9")});
  program.dialogs.clear();

  testkit::WriteFile(Path("list.RA2"), "newformat n=1\n" + Folder() + "\n00001.RA1\n00002.RA1\n");
  {
    platform::ScopedReadFault fault(10);
    Load({"list.RA2"}, nullptr);
  }
  EXPECT_EQ(nScans, 3);
  EXPECT_EQ(program.dialogs.messageTexts(),
            std::vector<std::string>{"\n\aAttention: could not open " + Path("list.RA2")});
  // A symbolic-link loop as the list: the same.
  ASSERT_EQ(::symlink(Path("list.RA3").c_str(), Path("list.RA3").c_str()), 0);
  program.dialogs.clear();
  Load({"list.RA3"}, nullptr);
  EXPECT_EQ(nScans, 3);
  EXPECT_EQ(program.dialogs.messageTexts(),
            std::vector<std::string>{"\n\aAttention: could not open " + Path("list.RA3")});

  // A scan that is a folder, or fails while it is read: the load error names it.
  fs::create_directory(Path("00004.RA1"));
  Load({"00001.RA1", "00004.RA1"});
  EXPECT_TRUE(Told("LOAD ERROR", Path("00004.RA1")));
  EXPECT_EQ(nScans, 0);
  program.dialogs.clear();
  {
    platform::ScopedReadFault fault(40);
    Load({"00001.RA1", "00002.RA1"});
  }
  EXPECT_TRUE(Told("LOAD ERROR", Path("00001.RA1")));
  EXPECT_EQ(nScans, 0);

  fs::create_directory(Path("run.xp"));
  program.dialogs.clear();
  program.dialogs.answerFiles(Folder(), {"run.xp"});
  w->SendCommand(CM_LOAD_NEW_FILES);
  EXPECT_EQ(program.dialogs.countContaining("could not open " + Path("run.xp")), 1);
  EXPECT_EQ(nScans, 0);
  // The window still takes commands: a good load after all that.
  Load({"00001.RA1", "00002.RA1"});
  EXPECT_EQ(nScans, 2);
}

TEST_F(LoadCommands, ListTextBeyondTheSelectionBufferIsRefused) {
  Series(2);
  std::string text = "newformat n=1\n" + Folder() + "\n00001.RA1\n00002.RA1\n";
  text += std::string(128000, '%') + "\n";
  testkit::WriteFile(Path("list.RA1"), text);
  Load({"list.RA1"}, nullptr);
  EXPECT_EQ(program.dialogs.countContaining("list file too long"), 1);
  EXPECT_EQ(nScans, 0);
}

TEST_F(LoadCommands, DroppedScanFilesLoadEveryNthInTheOrderGiven) {
  const std::vector<std::string> names = Series(5);
  std::vector<std::string> paths;
  for (const std::string& n : names) paths.push_back(Path(n));
  program.dialogs.answerPrompt("2");
  w->DeliverDropFiles(paths);
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"00001.RA1", "00003.RA1", "00005.RA1"}));
  EXPECT_EQ(nTmpFileNames, 3);
  EXPECT_EQ(w->Caption(), "SEDIMENTATION ANALYSIS -> " + Path("00001.RA1") + "...");

  // With a set loaded the user is asked first; No leaves the set.
  program.dialogs.answerMessage(platform::IDNO);
  w->DeliverDropFiles({Path("00002.RA1"), Path("00004.RA1")});
  EXPECT_TRUE(Told("DROPPING FILES", "erase currently loaded data?"));
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"00001.RA1", "00003.RA1", "00005.RA1"}));
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

TEST_F(LoadCommands, DroppedFilesOfOtherOpticsAreIgnoredAndLowerCaseExtensionsLoad) {
  Write("a.RI1", Scan('I', 100));
  Write("b.RI1", Scan('I', 200));
  w->DeliverDropFiles({Path("a.RI1"), Path("b.RI1")});
  EXPECT_EQ(nScans, 0);
  EXPECT_TRUE(program.dialogs.asked().empty());

  Write("a.ra2", Scan('R', 100));
  Write("b.ra2", Scan('R', 200));
  program.dialogs.answerPrompt("1");
  w->DeliverDropFiles({Path("a.ra2"), Path("b.ra2")});
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"a.ra2", "b.ra2"}));
}

TEST_F(LoadCommands, OneDroppedFileIsAnExperimentOrAParameterFile) {
  testkit::WriteFile(Path("run.xp"), "1 (ExperimentType: DLS)\n");
  w->DeliverDropFiles({Path("run.xp")});
  EXPECT_TRUE(Told("ERROR", "can only load xp files from sedimentation velocity"));

  testkit::WriteFile(Path("~tmppars.RA1"), "1\n");
  program.dialogs.answerMessage(platform::IDNO);
  w->DeliverDropFiles({Path("~tmppars.RA1")});
  EXPECT_TRUE(Told("DROPPING FILES", "switch to parameter file " + Path("~tmppars.RA1") + "?"));

  // Any other single file is ignored.
  program.dialogs.clear();
  Write("a.RA1", Scan('R', 100));
  w->DeliverDropFiles({Path("a.RA1")});
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(nScans, 0);
}

// The 44 scans of a real equilibrium run (three rotor speeds over two days), with file times that
// agree with their recorded times as the instrument writes them.
TEST_F(LoadCommands, RealEquilibriumRunLoadsInTimeOrder) {
  const std::string root = testkit::RealDataDir();
  if (root.empty() || !fs::exists(root + "/abs-equilibrium-segb")) GTEST_SKIP() << "real data absent";
  const std::string source = root + "/abs-equilibrium-segb";
  std::vector<std::string> names;
  const long long base = 1600000000;  // s since 1970
  for (int k = 1; k <= 44; ++k) {
    char name[24];
    std::snprintf(name, sizeof name, "%05d.RA2", k);
    names.push_back(name);
    fs::copy_file(source + "/" + name, Path(name));
    ScanHeader header;
    int n = 0;
    float *r = nullptr, *y = nullptr, *t = nullptr;
    ASSERT_EQ(ReadScanFile(Path(name).c_str(), &header, &n, &r, &y, &t, nullptr, 0), 1);
    free_vector(r, 1, n);
    free_vector(y, 1, n);
    if (t) free_vector(t, 1, n);
    platform::FileTimes times;
    times.valid = true;
    times.accessSec = times.modifySec = base + static_cast<long long>(header.dRecordedTime);
    ASSERT_TRUE(platform::SetFileTimes(Path(name), times));
  }
  Load(names);
  ASSERT_EQ(nScans, 44);
  for (int k = 1; k <= 44; ++k) EXPECT_EQ(pnScanOrder[k], k) << k;
  EXPECT_EQ(pScanHeaders[pnScanOrder[1]].dTime, 3501);
  EXPECT_EQ(pScanHeaders[pnScanOrder[44]].dTime, 168127);
  EXPECT_NEAR(Meniscus, 5.703, 0.0005);
  EXPECT_NEAR(Bottom, 7.301, 0.0005);
  EXPECT_NEAR(MAXMENISCUS, 5.707, 0.0005);
  EXPECT_NEAR(MINBOTTOM, 7.251, 0.0005);
  EXPECT_FALSE(Told("ERROR", "temperature fluctuations exceed 1.0 degrees"));
  // Three constant speeds, all in the headers, and no step file: nothing to tell the user.
  for (const testkit::Asked& a : program.dialogs.asked())
    EXPECT_NE(a.kind, testkit::Asked::Kind::Message) << a.caption << ": " << a.text;
  EXPECT_EQ(pRotorSpeedProfile, nullptr);
  EXPECT_EQ(bVariableSpeed, 0);
}

// A velocity set with its c(s) distribution, then an equilibrium set of other radii loaded over
// it, at the default window size and a large one: the new set's window shows nothing of the old
// distribution, and the old meniscus, bottom and fit limits, which lie outside the new scans, give
// way to the new set's own; the model stays.
TEST_F(LoadCommands, NewDataReplaceTheOldSetsDistributionAndMarkers) {
  for (const QSize client : {QSize(1000, 720), QSize(1600, 1000)}) {
    SCOPED_TRACE(client.width());
    w->SetClientSize(client.width(), client.height());
    const testkit::TempFolder velocity, equilibrium;
    for (int k = 1; k <= 3; ++k) {
      char name[24];
      std::snprintf(name, sizeof name, "v%d.RA1", k);
      testkit::WriteTestScan(velocity.file(name), Scan('R', 1000 * k, 5.9, 7.3));
    }
    program.dialogs.answerFiles(velocity.str(), {"v1.RA1", "v2.RA1", "v3.RA1"});
    program.dialogs.answerPrompt(std::string("1"));
    w->SendCommand(CM_LOAD_NEW_FILES);
    ASSERT_EQ(nScans, 3);
    w->RenderClient();  // a warning's side plot is shown once
    Meniscus = 5.95f, Bottom = 7.25f, FitLeftLim = 6.0f, FitRightLim = 7.1f;
    bContinuousModel = 1, bMCDinS = 1;
    ASSERT_TRUE(AllocDistributionArrays(5));
    for (int i = 1; i <= 5; ++i) {
      pMCDGrid[i] = static_cast<float>(i);
      pMCDValues[i] = i == 3 ? 2.0f : 0.25f;
    }
    MakeDistributionPlot();
    RedrawDistributionPlot();
    w->Invalidate();
    const QImage before = w->RenderClient().convertToFormat(QImage::Format_RGB32);
    testkit::SaveImage(before, "new-data-before-" + std::to_string(client.width()) + ".png");
    // The old distribution's frame in client pixels.
    const double sx = client.width() / 1400.0, sy = client.height() / 1000.0;
    const QRect frame(QPoint(static_cast<int>(pDistributionPlot->nLeft * sx) + 2,
                             static_cast<int>(pDistributionPlot->nTop * sy) + 2),
                      QPoint(static_cast<int>(pDistributionPlot->nRight * sx) - 2,
                             static_cast<int>(pDistributionPlot->nBottom * sy) - 2));
    std::vector<QPoint> ink;
    for (int y = frame.top(); y <= frame.bottom(); ++y)
      for (int x = frame.left(); x <= frame.right(); ++x)
        if (before.pixel(x, y) != qRgb(255, 255, 255)) ink.emplace_back(x, y);
    ASSERT_GT(ink.size(), 50u) << "the distribution is on screen";

    std::vector<std::string> names;
    for (int k = 1; k <= 3; ++k) {
      char name[24];
      std::snprintf(name, sizeof name, "e%d.RA2", k);
      testkit::WriteTestScan(equilibrium.file(name), Scan('R', 100000 * k, 6.8, 7.15, 0.005));
      names.push_back(name);
    }
    program.dialogs.answerFiles(equilibrium.str(), names);
    program.dialogs.answerPrompt(std::string("1"));
    w->SendCommand(CM_LOAD_NEW_FILES);
    ASSERT_EQ(nScans, 3);
    EXPECT_EQ(pDistributionPlot, nullptr);
    EXPECT_EQ(pMCDValues, nullptr);
    EXPECT_EQ(bFitAvailable, 0);
    EXPECT_EQ(bContinuousModel, 1) << "the model stays";
    EXPECT_NEAR(Meniscus, 6.8, 1e-4);
    EXPECT_NEAR(Bottom, 7.15, 1e-4);
    EXPECT_GE(FitLeftLim, 6.8f);
    EXPECT_LE(FitRightLim, 7.15f);
    std::vector<platform::Primitive> log;
    w->SetDrawLog(&log);
    w->Invalidate();
    const QImage after = w->RenderClient().convertToFormat(QImage::Format_RGB32);
    w->SetDrawLog(nullptr);
    testkit::SaveImage(after, "new-data-after-" + std::to_string(client.width()) + ".png");
    for (const platform::Primitive& p : log) EXPECT_NE(p.text, "distribution plot");
    // Where the old curve and frame were, the new set's panes may draw their own lines, but the
    // old picture is gone: hardly any of its pixels is left as it was.
    std::size_t same = 0;
    for (const QPoint& p : ink) same += after.pixel(p) == before.pixel(p);
    EXPECT_LT(same, ink.size() / 10) << same << " of " << ink.size();
    FreeContiModelArrays();
    bContinuousModel = bMCDinS = 0;
    ResetLoadState();
  }
}

}  // namespace
