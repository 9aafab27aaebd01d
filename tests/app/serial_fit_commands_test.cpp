// The serialized fits as the user gives them: 593 by cell and folder, 904 over the list files of a
// folder and 923 with the sets chosen in Vimbo (a stand-in program), with the engines of Run and
// Fit recorded (recording_entries.h), so that the tests see which set ran when and what each set
// left beside its scans.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/txla_window.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/watched_series.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/globals.h"
#include "platform/core/interrupt.h"
#include "platform/core/keys.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "plot/analysis_plots.h"
#include "plot/external_viewers.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/list_files.h"
#include "scandata/scan_set.h"
#include "tests/app/recording_entries.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"
#include "tests/testkit/text.h"

namespace {

namespace fs = std::filesystem;
using platform::IDNO;
using platform::IDYES;

bool Exists(const std::string& path) { return fs::exists(path); }

// Pixels of a client rectangle that are not white (the image may have a device pixel ratio).
int InkIn(const QImage& image, const QRect& rect) {
  const double ratio = image.devicePixelRatio();
  int ink = 0;
  for (int y = static_cast<int>(rect.top() * ratio); y < static_cast<int>((rect.bottom() + 1) * ratio); ++y)
    for (int x = static_cast<int>(rect.left() * ratio); x < static_cast<int>((rect.right() + 1) * ratio); ++x)
      if (image.valid(x, y) && image.pixelColor(x, y) != QColor(Qt::white)) ++ink;
  return ink;
}

// A distribution c(s) = 1 on s = 1 ... 10 S, as a c(s) run would leave it: integrated from 2 to 5 S
// (exact for the piecewise-linear form) c = 3, sw = 3.5, ctot = 9.
class FlatDistribution {
 public:
  FlatDistribution() {
    for (int i = 1; i <= 10; ++i) grid_[i] = static_cast<float>(i), values_[i] = 1.0f;
    x_.AttachFrom(grid_, 10, 1);
    y_.AttachFrom(values_, 10, 1);
  }
  void Install() {
    nMCDGridPoints = 10;
    pMCDGrid = grid_;
    pMCDValues = values_;
    DistPlotCurves().pDistCurve = &curve_;
  }
  // The program never keeps pointers into a distribution that has gone: a later load frees the
  // distribution it finds.
  ~FlatDistribution() {
    if (pMCDGrid == grid_) pMCDGrid = nullptr;
    if (pMCDValues == values_) pMCDValues = nullptr;
    if (DistPlotCurves().pDistCurve == &curve_) DistPlotCurves().pDistCurve = nullptr;
  }

 private:
  float grid_[11] = {}, values_[11] = {};
  CVector x_, y_;
  CCurve curve_{&x_, &y_};
};

class SerialFits : public ::testing::Test {
 protected:
  void SetUp() override {
    keep.keep(SerialFitRun().bSerialFitRunning, SerialFitRun().bSerialRestoreParams,
              SerialFitRun().bSerialMonteCarlo, SerialFitRun().bSeriesInterrupted,
              SerialFitRun().nSerialFitError, bCheckElapsedTime, bUserInterrupted, nLoadEveryNth);
    keep.keep(bContinuousModel, bMCDinS, bCsPlusDiscrete, bCsPlusDiscreteD, bCsff0, bCsff0PlusDiscrete,
              bBoundaryAnalysis, bDiscreteSpecies, xFrictionalRatio, FitRightLim, FitLeftLim,
              blocalVaryBottom);
    keep.keep(nMCDGridPoints, pMCDGrid, pMCDValues, DistPlotCurves().pDistCurve, xConvolutionWidth,
              bRadialConvolution, bFluorescenceData, bAbsorbanceData, xRmsd, Meniscus, Bottom);
    keep.keep(szProgramFolder, szTempFolder);
    FreeScanSet();
    FreeFileList();
    bCheckElapsedTime = 0;
    bContinuousModel = bMCDinS = bCsPlusDiscrete = bCsPlusDiscreteD = bCsff0 = bCsff0PlusDiscrete = 0;
    bBoundaryAnalysis = 0;
    SerialFitRun().bSerialFitRunning = SerialFitRun().bSerialRestoreParams =
        SerialFitRun().bSerialMonteCarlo = SerialFitRun().bSeriesInterrupted = 0;
    entries.action = [this](const std::string& name) {
      if (onEntry) onEntry(name);
    };
    w = &program.Start();
  }
  void TearDown() override {
    program.Stop();
    FreeScanSet();
    FreeFileList();
  }

  std::string Folder() const { return data.path().string(); }
  std::string Path(const std::string& name) const { return data.file(name); }

  // Three scans 00001 ... 00003 with the extension ext, in folder (default: the data folder).
  // saturated: absorbance 1.9 between 6.9 and 7.0 cm.
  std::vector<std::string> WriteSet(const std::string& ext, const std::string& folder = "",
                                    bool saturated = false) {
    testkit::ScanFileSpec s = testkit::MakeScan(
        'R', 121, 5.9, 0.01, [&](double r) { return saturated && r > 6.905 && r < 7.0 ? 1.9 : 0.1 * r; });
    s.cell = ext.back() - '0';
    return testkit::WriteScanSeries(folder.empty() ? Folder() : folder, s, 3, 600, ext);
  }
  void Load(const std::vector<std::string>& names, const std::string& folder = "") {
    program.dialogs.answerFiles(folder.empty() ? Folder() : folder, names).answerPrompt("1");
    w->SendCommand(CM_LOAD_NEW_FILES);
    ASSERT_EQ(nScans, static_cast<int>(names.size()));
    program.dialogs.clear();
  }
  // The answers in the order of the questions: "Y" and "N" to a question box, "-" cancels a
  // prompt, any other text is typed into a prompt.
  void Answers(std::vector<std::string> answers) {
    for (const std::string& a : answers) {
      if (a == "Y" || a == "N")
        program.dialogs.answerMessage(a == "Y" ? IDYES : IDNO);
      else if (a == "-")
        program.dialogs.answerPrompt(std::nullopt);
      else
        program.dialogs.answerPrompt(a);
    }
  }
  void SelectCs() {
    bContinuousModel = bMCDinS = 1;
    bDiscreteSpecies = 0;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const testkit::Asked& a : program.dialogs.asked())
      t.push_back(a.kind == testkit::Asked::Kind::Prompt ? a.prompt.prompt : a.text);
    return t;
  }
  int Count(const std::string& name) const {
    const std::vector<std::string> n = entries.names();
    return static_cast<int>(std::count(n.begin(), n.end(), name));
  }
  static std::vector<std::string> LoadList() {
    std::vector<std::string> list;
    for (int i = 1; i <= nTmpFileNames; ++i) list.push_back(ppTmpFileName[i]);
    return list;
  }

  runtest::RecordingEntries entries;
  runtest::ModelSnapshot model;
  testkit::GlobalsRestorer keep;
  testkit::TestProgram program;
  testkit::TempFolder data;
  TXLAWindow* w = nullptr;
  std::function<void(const std::string&)> onEntry;
};

// ---- 593 -----------------------------------------------------------------------------------------

TEST_F(SerialFits, CellSeriesRunsEveryCellUntilTheUserStopsIt) {
  for (int cell = 1; cell <= 7; ++cell) WriteSet(".RA" + std::to_string(cell));
  const struct {
    int stopAnswer;  // to "stop series?" after a stop during the fit of set 2
    int fits;
  } cases[] = {{IDNO, 7}, {IDYES, 2}};
  for (const auto& c : cases) {
    for (const auto& e : fs::directory_iterator(data.path()))
      if (e.path().extension() != ".RA1" && e.path().extension().string().rfind(".RA", 0) != 0)
        fs::remove(e.path());
    Load({"00001.RA1", "00002.RA1", "00003.RA1"});
    entries.calls.clear();
    std::vector<std::vector<std::string>> lists;
    bool runningInFit = true;
    onEntry = [&](const std::string& name) {
      if (name != "FitDiscreteModel") return;
      lists.push_back(LoadList());
      runningInFit = runningInFit && SerialFitRun().bSerialFitRunning;
      if (lists.size() == 2) bUserInterrupted = 1;
    };
    bCheckElapsedTime = 1;
    // Time stamps corrected, cell mode, no folder mode, cells 1 ... 7, fit each, restore.
    Answers({"Y", "Y", "N", "1", "7", "Y", "Y", c.stopAnswer == IDYES ? "Y" : "N"});
    w->SendCommand(CM_SERIALIZE_FIT_BY_CELL);

    ASSERT_EQ(static_cast<int>(lists.size()), c.fits) << c.stopAnswer;
    EXPECT_TRUE(runningInFit);
    for (std::size_t k = 0; k < lists.size(); ++k) {
      std::vector<std::string> expected = lists[0];
      for (std::string& path : expected) path.back() = static_cast<char>('1' + k);
      EXPECT_EQ(lists[k], expected) << k;
    }
    // Each run set leaves its xp and Dravnik files beside its scans; a stopped one none.
    for (int cell = 1; cell <= 7; ++cell) {
      const std::string e = "_RA" + std::to_string(cell);
      const bool done = cell <= c.fits && !(c.stopAnswer == IDYES && cell == 2);
      EXPECT_EQ(Exists(Path("data" + e + ".xp")), done) << cell;
      EXPECT_EQ(Exists(Path("from_ravlen_series" + e + ".dravnik")), done) << cell;
      EXPECT_EQ(Exists(Path("from_ravlen_series" + e + ".Dravnik_PAR")), done) << cell;
    }
    // The questions asked: those before the loop and "stop series?", no box inside the loop.
    const std::vector<std::string> texts = Texts();
    EXPECT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts.back(), "stop series?");
    EXPECT_EQ(SerialFitRun().bSerialFitRunning, 0);
    EXPECT_EQ(SerialFitRun().bSerialRestoreParams, 0);
    EXPECT_EQ(bCheckElapsedTime, 1);  // on again after the series
    bCheckElapsedTime = 0;
    program.dialogs.clear();
  }
}

TEST_F(SerialFits, CellSeriesEndsAtOnceWhenTheTimeStampsAreNotCorrected) {
  WriteSet(".RA1");
  Load({"00001.RA1", "00002.RA1", "00003.RA1"});
  entries.calls.clear();
  bCheckElapsedTime = 1;
  Answers({"N"});
  w->SendCommand(CM_SERIALIZE_FIT_BY_CELL);
  EXPECT_TRUE(entries.calls.empty());
  EXPECT_EQ(Texts().size(), 1u);
  EXPECT_EQ(bCheckElapsedTime, 1);
}

TEST_F(SerialFits, FolderModeProposesTheCellBounds) {
  WriteSet(".RA1");
  Load({"00001.RA1", "00002.RA1", "00003.RA1"});
  entries.calls.clear();
  // Cell and folder mode, no xp files; cells 2 ... 3, then the folder prompt cancelled.
  Answers({"Y", "Y", "N", "2", "3", "-"});
  w->SendCommand(CM_SERIALIZE_FIT_BY_CELL);
  std::vector<std::string> prompts;
  for (const testkit::Asked& a : program.dialogs.asked())
    if (a.kind == testkit::Asked::Kind::Prompt) prompts.push_back(a.prompt.prompt + " " + a.prompt.initial);
  EXPECT_EQ(prompts, (std::vector<std::string>{"minimum cell number value 1.000000",
                                               "maximum cell number value 7.000000",
                                               "minimum subdir value 2.000000"}));
  EXPECT_TRUE(entries.calls.empty());  // a cancelled bound ends the command
  EXPECT_EQ(SerialFitRun().bSerialFitRunning, 0);
}

TEST_F(SerialFits, ContinuousSetsLeaveDistributionIntegralsAndErrorFiles) {
  WriteSet(".RA1");
  WriteSet(".RA2");
  Load({"00001.RA1", "00002.RA1", "00003.RA1"});
  SelectCs();
  xFrictionalRatio = 1.25f;
  FlatDistribution flat;
  flat.Install();
  entries.calls.clear();
  std::string errorAfterSet1;
  int runs = 0;
  onEntry = [&](const std::string& name) {
    if (name != "RunContiSed") return;
    ++runs;
    // Every set is run twice (by its reload and by the series); the failure code is the last run's.
    SerialFitRun().nSerialFitError = runs <= 2 ? 11 : 10;
    if (runs == 3) errorAfterSet1 = testkit::ReadFile(Path("error.txt"));
  };
  // Cell mode 1 ... 2, no fit, no restore, one integration range 2 ... 5 S, no Monte-Carlo.
  Answers({"Y", "N", "1", "2", "N", "N", "Y", "2", "5", "N", "N"});
  w->SendCommand(CM_SERIALIZE_FIT_BY_CELL);

  EXPECT_EQ(Count("RunContiSed"), 4);
  EXPECT_EQ(Count("ContiSimplexFit"), 0);
  EXPECT_EQ(errorAfterSet1, "error occured (invalid error code)");
  EXPECT_EQ(testkit::ReadFile(Path("error.txt")), "Nelder-Mead not converged");
  for (const char* e : {".RA1", ".RA2"}) {
    const std::vector<std::string> dist =
        testkit::SplitLines(testkit::ReadFile(Path(std::string("distribution") + e)));
    ASSERT_EQ(dist.size(), 10u) << e;
    EXPECT_EQ(testkit::NumbersIn(dist[3]), (std::vector<double>{4, 1}));
    EXPECT_EQ(testkit::ReadFile(Path(std::string("ff0") + e)), "1.250000e+00 \n");
    const std::vector<std::string> integrals =
        testkit::SplitLines(testkit::ReadFile(Path(std::string("integrals") + e)));
    ASSERT_EQ(integrals.size(), 2u);
    EXPECT_EQ(integrals[0], "smin, smax, c, sw, ctot");
    const std::vector<double> v = testkit::NumbersIn(integrals[1]);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v[2], 3.0, 1e-5);
    EXPECT_NEAR(v[3], 3.5, 1e-5);
    EXPECT_NEAR(v[4], 9.0, 1e-5);
  }
  EXPECT_FALSE(Exists(Path("MCdata")));
  // The questions before the loop, in order, and nothing after them.
  EXPECT_EQ(Texts(),
            (std::vector<std::string>{
                "incremental cell number?", "incremental highest subdirectory?", "minimum cell number value",
                "maximum cell number value", "fit each set?", "restore previous params if available?",
                "with automatic integration?", "s min for integration", "s max for integration",
                "another integration range?", "with Monte-Carlo error analysis?"}));
}

// A Monte-Carlo folder that cannot be made is a failure of the set (code 7); the c(s,ff0) models
// write the thirteen-column table and never run the Monte-Carlo step.
TEST_F(SerialFits, MonteCarloFolderFailureAndSizeShapeModels) {
  WriteSet(".RA1");
  testkit::WriteFile(Path("MCdata"), "a file where the folder would go");
  const struct {
    bool sizeShape;
    std::vector<std::string> answers;  // after the cell bounds 1 ... 1
    const char* error;                 // "" for none
    std::size_t columns;
  } cases[] = {{false, {"N", "N", "Y", "2", "5", "N", "Y", "10"}, "could not create MC directory", 5},
               {true, {"N", "N", "Y", "2", "5", "1", "2", "N", "Y", "10"}, "", 13}};
  for (const auto& c : cases) {
    fs::remove(Path("error.txt"));
    Load({"00001.RA1", "00002.RA1", "00003.RA1"});
    SelectCs();
    bCsff0 = c.sizeShape;
    FlatDistribution flat;
    flat.Install();
    std::vector<std::string> answers = {"Y", "N", "1", "1"};
    answers.insert(answers.end(), c.answers.begin(), c.answers.end());
    Answers(answers);
    w->SendCommand(CM_SERIALIZE_FIT_BY_CELL);
    EXPECT_TRUE(program.dialogs.allAnswersUsed());
    if (*c.error)
      EXPECT_EQ(testkit::ReadFile(Path("error.txt")), c.error);
    else
      EXPECT_FALSE(Exists(Path("error.txt")));
    EXPECT_FALSE(Exists(Path("MCintegrals.RA1")));
    const std::vector<std::string> integrals = testkit::SplitLines(testkit::ReadFile(Path("integrals.RA1")));
    ASSERT_EQ(integrals.size(), 2u);
    EXPECT_EQ(testkit::NumbersIn(integrals[1]).size(), c.columns);
    EXPECT_EQ(SerialFitRun().bSerialMonteCarlo, 1);
    program.dialogs.clear();
  }
}

// ---- 904 -----------------------------------------------------------------------------------------

TEST_F(SerialFits, ListSeriesIsOnlyForCsModels) {
  WriteSet(".RA1");
  Load({"00001.RA1", "00002.RA1", "00003.RA1"});
  // A discrete model after a c(s) model: bMCDinS stays set through the model reset.
  bMCDinS = 1;
  bContinuousModel = 0;
  w->SendCommand(CM_SERIALIZE_FIT_BY_LIST);
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "currently only implemented for c(s) distribution analysis (please switch first)"}));
  EXPECT_TRUE(program.launcher.files.empty());
}

TEST_F(SerialFits, ListSeriesWithoutListsWritesNothingAndOpensTheSummary) {
  WriteSet(".RA1");
  Load({"00001.RA1", "00002.RA1", "00003.RA1"});
  SelectCs();
  xConvolutionWidth = 0.02f;
  // No fit, no restore, the right limit kept, no Vimbo, no integration.
  Answers({"N", "N", "N", "N", "N"});
  w->SendCommand(CM_SERIALIZE_FIT_BY_LIST);
  EXPECT_FALSE(Exists(Path("summary.txt")));
  EXPECT_FALSE(Exists(Path("idswsig.txt")));
  EXPECT_EQ(program.launcher.files, (std::vector<std::string>{Path("summary.txt")}));
  EXPECT_FLOAT_EQ(xConvolutionWidth, 0.02f);
  EXPECT_EQ(SerialFitRun().bSerialFitRunning, 0);
}

TEST_F(SerialFits, ListSeriesPassesOverASaturatedSetAndSummarizesTheOthers) {
  WriteSet(".RA1", "", true);  // absorbance 1.9 at 6.95 cm
  WriteSet(".RA2");
  testkit::WriteTestListFile(Path("list.RA1"), Folder(), {"00001.RA1", "00002.RA1", "00003.RA1"});
  testkit::WriteTestListFile(Path("list.RA2"), Folder(), {"00001.RA2", "00002.RA2", "00003.RA2"});
  Load({"00001.RA2", "00002.RA2", "00003.RA2"});
  SelectCs();
  FlatDistribution flat;
  flat.Install();
  xConvolutionWidth = 0.02f;
  entries.calls.clear();
  std::vector<std::string> fitted;
  QImage duringFit;
  onEntry = [&](const std::string& name) {
    xRmsd = 0.09f;
    xConvolutionWidth = 0.05f;  // a set's own settings
    if (name == "ContiSimplexFit") {
      fitted.push_back(LoadList()[0]);
      duringFit = w->BackingImage().copy();
    }
  };
  w->SetClientSize(1400, 1000);
  // Fit each, no restore, right limit kept, no Vimbo, integration 2 ... 5, no Monte-Carlo.
  Answers({"Y", "N", "N", "N", "Y", "2", "5", "N", "N"});
  w->SendCommand(CM_SERIALIZE_FIT_BY_LIST);

  EXPECT_EQ(fitted, (std::vector<std::string>{Path("00001.RA2")}));
  const std::vector<std::string> summary = testkit::SplitLines(testkit::ReadFile(Path("summary.txt")));
  ASSERT_EQ(summary.size(), 4u);
  EXPECT_EQ(summary[0], "smin, smax, c(in range), c(tot), sw(in range), Mwavg(in range), rmsd, rmsd/ctot(%)");
  EXPECT_EQ(summary[1], Path("list.RA1"));
  EXPECT_EQ(summary[2], "signal maxed out");
  EXPECT_EQ(summary[3].rfind("#2 - " + Path("list.RA2") +
                                 ":           2.000 - 5.000: c=3.000000 (ctot = 9.000000) "
                                 "sw=3.500 , Mapp=",
                             0),
            0u);
  EXPECT_NE(summary[3].find("rmsd = 0.090000 (rmsd/ctot = 1.00%)"), std::string::npos);
  const std::vector<std::string> ids = testkit::SplitLines(testkit::ReadFile(Path("idswsig.txt")));
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], Path("list.RA1") + " 0 0 0");
  EXPECT_EQ(testkit::NumbersIn(ids[1].substr(Path("list.RA2").size())).size(), 3u);
  EXPECT_FALSE(Exists(Path("distribution.RA1")));
  EXPECT_TRUE(Exists(Path("distribution.RA2")));
  const std::vector<std::string> integrals = testkit::SplitLines(testkit::ReadFile(Path("integrals.RA2")));
  ASSERT_EQ(integrals.size(), 2u);
  EXPECT_EQ(integrals[1].substr(0, 37), "2.000 5.000  3.000000 9.000000 3.500 ");
  EXPECT_FLOAT_EQ(xConvolutionWidth, 0.02f);  // the series' settings back
  EXPECT_EQ(program.launcher.files, (std::vector<std::string>{Path("summary.txt")}));

  // While set 2 is fitted the window names it at (300, 240) (client 1400 x 1000).
  testkit::SaveImage(duringFit, "list-series-next-set-1400x1000.png");
  EXPECT_GT(InkIn(duringFit, QRect(300, 238, 200, 18)), 50);  // "#2: next list.RA2"
  EXPECT_EQ(InkIn(duringFit, QRect(300, 258, 200, 10)), 0);
}

// ---- 923 -----------------------------------------------------------------------------------------

class WatchedFits : public SerialFits {
 protected:
  std::string VimboPath() const { return szProgramFolder + kVimboFolder + "/" + kVimboExeName; }
  // A stand-in Vimbo that records its arguments and writes body's text as the file named.
  void WriteVimbo(const std::string& file, const std::string& text) {
    fs::create_directories(fs::path(VimboPath()).parent_path());
    std::string body = testkit::RecordingStandInBody(record);
    if (!file.empty()) body += "printf '" + text + "' > \"$3/" + file + "\"\n";
    testkit::WriteStandIn(VimboPath(), body);
  }
  std::string record = (fs::temp_directory_path() / ("vimbo-record-" + std::to_string(::getpid()))).string();
};

TEST_F(WatchedFits, SetsChosenByScanNumbersRunUntilAStopAndAllGetTheirClosingLine) {
  std::string sets;
  for (int k = 1; k <= 5; ++k) {
    WriteSet(".RA" + std::to_string(k));
    sets += "None RA" + std::to_string(k) + " 1 3 1\\n";
  }
  testkit::RunningLauncher launcher;
  WriteVimbo("toBeProcessed.txt", sets + "\\n");
  Load({"00001.RA1", "00002.RA1", "00003.RA1"});
  SelectCs();
  FlatDistribution flat;
  flat.Install();
  int fits = 0;
  onEntry = [&](const std::string& name) {
    if (name != "ContiSimplexFit") return;
    xRmsd = 0.01f * ++fits;
    if (fits == 2) bUserInterrupted = 1;
  };
  // Part of the series; sets by scan numbers; fit each, no restore; then "stop series?" Yes.
  Answers({"Y", "N", "Y", "N", "Y"});
  w->SendCommand(CM_SERIALIZE_FIT_WITH_MONITORING);

  ASSERT_EQ(launcher.launches.size(), 1u);
  EXPECT_EQ(launcher.launches[0].program, VimboPath());
  EXPECT_EQ(launcher.launches[0].args, (std::vector<std::string>{"--cofs", "--watch", Folder()}));
  EXPECT_EQ(fits, 2);
  const std::vector<std::string> finis = testkit::SplitLines(testkit::ReadFile(Path("distFinis.txt")));
  ASSERT_EQ(finis.size(), 5u);
  EXPECT_EQ(finis[0].substr(0, 13), "RA1\t0.010000\t");
  EXPECT_EQ(finis[4].substr(0, 4), "RA5\t");
  // Set 1 is shown to Vimbo; set 2 was stopped before its files.
  EXPECT_TRUE(Exists(Path("dfrRA1.txt")));
  const std::vector<std::string> dist = testkit::SplitLines(testkit::ReadFile(Path("distRA1.txt")));
  ASSERT_FALSE(dist.empty());
  EXPECT_EQ(dist.back(), "-999.999 -999.999");
  EXPECT_FALSE(Exists(Path("dfrRA2.txt")));
  EXPECT_EQ(testkit::ReadFile(Path("list.RA3")).substr(0, 14), "newformat n=1\n");
  EXPECT_EQ(SerialFitRun().bSerialFitRunning, 0);
  EXPECT_TRUE(aWatchedSets.empty());
  fs::remove(record);
}

TEST_F(WatchedFits, OlderFilesMoveAsideAndAKeyEndsTheWaitForVimbosFile) {
  WriteSet(".RA1");
  testkit::WriteFile(Path("listOfLists.txt"), "old\n");
  testkit::WriteFile(Path("listOfLists(1).txt"), "older\n");
  testkit::WriteFile(Path("SerialFit.pptx"), "slides");
  testkit::RunningLauncher launcher;
  WriteVimbo("", "");  // Vimbo writes nothing
  Load({"00001.RA1", "00002.RA1", "00003.RA1"});
  SelectCs();
  entries.calls.clear();
  testkit::FakeClock clock(10);
  testkit::PollScript polls;
  polls.At(1, [&] { w->DeliverKeyDown(platform::VK_SPACE, ' '); });
  Answers({"Y", "Y"});  // part of the series; look for existing lists
  w->SendCommand(CM_SERIALIZE_FIT_WITH_MONITORING);

  EXPECT_EQ(testkit::ReadFile(Path("listOfLists(2).txt")), "old\n");
  EXPECT_EQ(testkit::ReadFile(Path("listOfLists(1).txt")), "older\n");
  EXPECT_EQ(testkit::ReadFile(Path("SerialFit(2).pptx")), "slides");
  EXPECT_FALSE(Exists(Path("listOfLists.txt")));
  ASSERT_EQ(launcher.launches.size(), 1u);
  EXPECT_EQ(launcher.launches[0].args[1], "--watchlist");
  const std::vector<std::string> texts = Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(),
            "oops - can't seem to find " + Path("listOfLists.txt") + " ... sorry, stopping here");
  // The key ended the wait after its first second, not after eleven.
  EXPECT_LT(polls.polls(), 300);
  EXPECT_TRUE(entries.calls.empty());
  EXPECT_FALSE(Exists(Path("distFinis.txt")));
  EXPECT_EQ(platform::CurrentCursor(), platform::Cursor::Arrow);
}

TEST_F(WatchedFits, WithoutVimboNothingStarts) {
  WriteSet(".RA1");
  Load({"00001.RA1", "00002.RA1", "00003.RA1"});
  SelectCs();
  Answers({"Y"});
  w->SendCommand(CM_SERIALIZE_FIT_WITH_MONITORING);
  EXPECT_EQ(Texts().back(), "sorry, could not find Vimbo file at " + VimboPath());
  EXPECT_TRUE(program.launcher.launches.empty());
}

// ---- 903 -----------------------------------------------------------------------------------------

class FluorescenceSort : public SerialFits {
 protected:
  // A fluorescence scan named name: cell, time, settings in its comment, signal 5 with an optional
  // dip at 6.7 cm or at its last point.
  void WriteFluorescence(const std::string& name, int cell, double time, const char* settings = "550.4 2 1",
                         double dipAt = 0) {
    testkit::ScanFileSpec s = testkit::MakeScan(
        'F', 51, 6.5, 0.01, [&](double r) { return dipAt > 0 && std::fabs(r - dipAt) < 0.004 ? 0.1 : 5.0; });
    float volts = 0;
    int gain = 0, range = 0;
    std::sscanf(settings, "%f %d %d", &volts, &gain, &range);
    char comment[120];
    std::snprintf(comment, sizeof comment, "fluorescence Voltage: %.1f Gain: %d Range: %d", volts, gain,
                  range);
    s.comment = comment;
    s.cell = cell;
    s.time = time;
    testkit::WriteTestScan(Path(name), s);
  }
  std::vector<std::string> Sorted() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data.path() / "sorted"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FluorescenceSort, FolderSortGroupsBySettingsAndListsAtTheSpacing) {
  WriteFluorescence("A00001.FI2", 2, 100);
  WriteFluorescence("A00002.FI2", 2, 460);  // exactly 360 s after the last kept scan
  WriteFluorescence("A00003.FI2", 2, 900);
  WriteFluorescence("B00001.FI2", 2, 100);
  WriteFluorescence("A00004.FI4", 4, 100);  // the reference cell
  WriteFluorescence("C00001.FI2", 2, 100);  // no channel name
  Load({"A00001.FI2", "A00002.FI2", "A00003.FI2"});
  // Sort the folder, lists 0 ... 3600 s with 10 scans, cell 4 left out; no threshold test.
  Answers({"Y", "Y", "0", "3600", "10", "4", "N"});
  w->SendCommand(CM_SORT_FLUORESCENCE_DATA);

  EXPECT_EQ(Sorted(), (std::vector<std::string>{"00001.FI2_A_PMV550_r1_g2", "00001.FI2_B_PMV550_r1_g2",
                                                "00002.FI2_A_PMV550_r1_g2", "00003.FI2_A_PMV550_r1_g2",
                                                "list.FI2_A_PMV550_r1_g2", "list.FI2_B_PMV550_r1_g2"}));
  EXPECT_EQ(nScans, 3);  // the loaded scans stay
  const std::string sorted = (data.path() / "sorted").string();
  EXPECT_EQ(testkit::ReadFile(sorted + "/list.FI2_A_PMV550_r1_g2"),
            "newformat n=1\n" + sorted + "\n00001.FI2_A_PMV550_r1_g2\n00003.FI2_A_PMV550_r1_g2\n");
  // The list reads back as the load list of the group.
  ASSERT_EQ(ReadListFile(sorted + "/list.FI2_A_PMV550_r1_g2"), 0);
  EXPECT_EQ(LoadList(), (std::vector<std::string>{sorted + "/00001.FI2_A_PMV550_r1_g2",
                                                  sorted + "/00003.FI2_A_PMV550_r1_g2"}));
  // A copy keeps its source's modification time.
  EXPECT_EQ(fs::last_write_time(sorted + "/00003.FI2_A_PMV550_r1_g2"),
            fs::last_write_time(Path("A00003.FI2")));
}

TEST_F(FluorescenceSort, ThresholdAndTargetDecideWhatIsCopiedAndListed) {
  WriteFluorescence("A00001.FI2", 2, 100);
  WriteFluorescence("A00002.FI2", 2, 500, "550.4 2 1", 6.7);  // a dip inside [6.5, 7]
  WriteFluorescence("A00003.FI2", 2, 900, "550.4 2 1", 7.0);  // low at its last point only
  Load({"A00001.FI2", "A00003.FI2"});
  // Sort the folder, lists with a target of 0 (none), threshold 6.5 ... 7 cm, signal >= 1.
  Answers({"Y", "Y", "0", "3600", "0", "4", "Y", "6.5", "7", "1", "100"});
  w->SendCommand(CM_SORT_FLUORESCENCE_DATA);
  EXPECT_EQ(Sorted(), (std::vector<std::string>{"00001.FI2_A_PMV550_r1_g2", "00003.FI2_A_PMV550_r1_g2"}));
}

TEST_F(FluorescenceSort, LoadedScansAreCopiedWithoutFilterAndAnUnreadableFileEndsTheFolderSort) {
  WriteFluorescence("A00001.FI2", 2, 100);
  WriteFluorescence("A00004.FI4", 4, 200, "600 1 3");
  Load({"A00001.FI2", "A00004.FI4"});
  Answers({"N"});  // the loaded scans
  w->SendCommand(CM_SORT_FLUORESCENCE_DATA);
  EXPECT_EQ(Sorted(), (std::vector<std::string>{"00001.FI2_A_PMV550_r1_g2", "00004.FI4_A_PMV600_r3_g1"}));

  fs::remove_all(data.path() / "sorted");
  testkit::WriteFile(Path("A00002.FI2"), std::string(4000, '\x01'));  // not a scan, as large as one
  WriteFluorescence("A00003.FI2", 2, 900);
  Answers({"Y", "Y", "0", "3600", "10", "4", "N"});
  w->SendCommand(CM_SORT_FLUORESCENCE_DATA);
  EXPECT_EQ(Sorted(), (std::vector<std::string>{"00001.FI2_A_PMV550_r1_g2"}));  // no list, no later copy
}

TEST_F(FluorescenceSort, WithoutFluorescenceDataTheUserIsAskedToLoadThem) {
  WriteSet(".RA1");
  Load({"00001.RA1", "00002.RA1", "00003.RA1"});
  w->SendCommand(CM_SORT_FLUORESCENCE_DATA);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"please load data"}));
  EXPECT_FALSE(Exists(Path("sorted")));
}

}  // namespace
