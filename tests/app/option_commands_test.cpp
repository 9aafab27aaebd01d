// The option commands of the Options menu and the Special entries of the Model menu, as the user
// gives them with three absorbance scans of cell 1 loaded: one table of the commands that set a
// switch or ask for numbers (prompts, captions, defaults, the settings they leave, their check
// marks), then those that reload the data or run the model again (radial resolution, cell, worst
// scan), the start time of the simulation and its fit, the gradient check of the next Run, the
// simulated annealing and help mode.
//
// Every load is counted (the data panes are made once per load) and the Run command's engine
// records its calls, so that "reload" and "reload and run" are seen as the user would see them.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "numerics/globals.h"
#include "platform/core/build_mode.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/list_files.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"
#include "tests/app/help_mode_check.h"
#include "tests/app/recording_entries.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

using Answers = std::vector<std::optional<std::string>>;
using Names = std::vector<std::string>;

// An absorbance scan of cell `cell` from 5.9 to 7.3 cm in steps of 0.01 cm: a straight profile of
// height `amplitude` (0.5 signal per cm, so that no gradient check objects).
testkit::ScanFileSpec Scan(double amplitude, double time, int cell = 1) {
  testkit::ScanFileSpec s = testkit::MakeScan(
      'R', 141, 5.9, 0.01, [amplitude](double r) { return amplitude * (0.2 + 0.5 * (r - 5.9)); });
  s.time = time;
  s.cell = cell;
  return s;
}

// A question as the user saw it.
struct Question {
  std::string text;
  std::string caption;
  std::string shown;  // the prompt's field as it opened (prompts only)
};

class OptionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    keep.keep(xRadialResolution, Meniscus, Bottom, FitLeftLim, FitRightLim, nLoadEveryNth, bEquilibriumData);
    keep.keep(bGradientCheck, xMaxGradient, bRemoveSpikes, xSpikeLevelAbsorbance, xSpikeLevelFluorescence);
    keep.keep(bNColumnFormat, nDataFileColumns, bOldFilenameConvention, nInitPolyOrder,
              xInitExtrapolationFactor);
    keep.keep(xLammStopThreshold, xSimplexRandomization, bSedTimeOffset, bFitT0, xSimStartTime);
    keep.keep(bSimplexFit, bSimulatedAnnealing, bMarquardtLevenberg, xSAStartTemp, FitRun().xSATemperature,
              nSANumberOfTemps, nSAItMax, bSAFinalML, bSARefine);
    keep.keep(blocalFitTimeIndepNoise, blocalFitRINoise, bFitBaseline, bUserMeniscusBottomLimits, nWorstScan);
    // The Help Wizard's comments on the residuals after a Run are tested with Run.
    keep.keep(bInfoWizardMessages, bShowFitInfoOnPaint);
    bInfoWizardMessages = 0;
    bShowFitInfoOnPaint = 0;
    for (const char* name : {"00001.RA1", "00002.RA1", "00003.RA1"}) names.push_back(name);
    // The second scan in time is the largest, so its residuals are the largest before any fit.
    testkit::WriteTestScan(data.file(names[0]), Scan(1.0, 1000));
    testkit::WriteTestScan(data.file(names[1]), Scan(1.6, 1100));
    testkit::WriteTestScan(data.file(names[2]), Scan(1.3, 1200));
    w = &program.Start();
    w->SetClientSize(1400, 1000);
    CountLoads();
    // The recorded Run redraws the panes, as the evaluation does when it has run.
    entries.action = [](const std::string&) {
      RedrawDataPlot(true);
      UpdateResidualPlot(true);
    };
  }
  void TearDown() override {
    // The scans go while the program is there to drop their plots with them.
    FreeScanSet();
    FreeFileList();
    program.Stop();
  }

  // Every load and reload makes the data panes once: counted from here on.
  void CountLoads() {
    ScanLoadHooks hooks = GetScanLoadHooks();
    std::function<void()> make = hooks.makeDataPlots;
    hooks.makeDataPlots = [this, make] {
      ++loads;
      if (make) make();
    };
    SetScanLoadHooks(std::move(hooks));
  }
  // "Load New Files" with the three scans, every one of them.
  void LoadScans() {
    program.dialogs.answerFiles(data.path().string(), names).answerPrompt(std::string("1"));
    w->SendCommand(CM_LOAD_NEW_FILES);
    ASSERT_EQ(nScans, 3);
    loads = 0;
    entries.calls.clear();
    program.dialogs.clear();
  }
  void Script(const Answers& answers) {
    for (const std::optional<std::string>& a : answers) {
      if (!a)
        program.dialogs.answerPrompt(std::nullopt);
      else if (*a == "Yes" || *a == "No")
        program.dialogs.answerMessage(*a == "Yes" ? platform::IDYES : platform::IDNO);
      else
        program.dialogs.answerPrompt(*a);
    }
  }
  std::vector<Question> Questions() const {
    std::vector<Question> q;
    for (const testkit::Asked& a : program.dialogs.asked())
      q.push_back({a.kind == testkit::Asked::Kind::Prompt ? a.prompt.prompt : a.text, a.caption,
                   a.kind == testkit::Asked::Kind::Prompt ? a.prompt.initial : ""});
    return q;
  }
  Names LoadedNames() const {
    Names n;
    for (int i = 1; i <= nScans; ++i) n.push_back(ppScanFileName[i]);
    return n;
  }
  Names LoadList() const {
    Names n;
    for (int i = 1; i <= nTmpFileNames; ++i) n.push_back(ppTmpFileName[i]);
    return n;
  }
  // The entry of the preferences file (0-based line).
  double PreferenceEntry(int index) const {
    std::vector<std::string> lines;
    const std::string text = testkit::ReadFile(program.file("ravlenparams.ini"));
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return index < static_cast<int>(lines.size()) ? std::stod(lines[static_cast<std::size_t>(index)]) : -1;
  }
  // Error and ok sounds as they are played.
  void SoundsOn() {
    for (const char* name : {"error.wav", "question.wav", "ok.wav", "info.wav"})
      testkit::WriteFile(program.file(std::string("sounds/") + name), "RIFF");
    bSoundOn = 1;
    CountSoundFiles();
    program.sounds.played.clear();
  }
  bool Played(const std::string& sound) const {
    for (const auto& p : program.sounds.played)
      if (p.path == program.file("sounds/" + sound + ".wav")) return true;
    return false;
  }

  testkit::GlobalsRestorer keep;
  runtest::RecordingEntries entries;  // before the program: Run is bound to a recorder
  runtest::ModelSnapshot model;
  testkit::TempFolder data;
  testkit::TestProgram program;
  TXLAWindow* w = nullptr;
  Names names;
  int loads = 0;
};

// ---- Switches and number prompts ------------------------------------------------------------------

// A setting the table checks after the command: its name, how to read it, the value expected.
struct Setting {
  const char* name;
  std::function<double()> value;
  double expected;
};
#define SETTING(global, expected)                                                        \
  Setting {                                                                              \
#global, [] { return static_cast<double>(global); }, static_cast < double>(expected) \
  }

struct OptionCase {
  const char* name;
  int id;
  std::function<void()> before;  // the state the command starts from
  Answers answers;               // prompts: the typed text (nullopt: Cancel); "Yes"/"No": questions
  std::vector<Question> asked;   // what the command asked, in order
  std::vector<Setting> after;
  std::map<int, bool> marks = {};
};

const OptionCase kOptionCases[] = {
    {"GradientCheckOffWithoutQuestion",
     CM_FLAG_TOO_STRONG_GRADIENTS,
     nullptr,
     {},
     {},
     {SETTING(bGradientCheck, 0), SETTING(xMaxGradient, 500)},
     {{CM_FLAG_TOO_STRONG_GRADIENTS, false}}},
    {"GradientCheckOnAsksForTheSteepestGradient",
     CM_FLAG_TOO_STRONG_GRADIENTS,
     [] { bGradientCheck = 0; },
     {"250"},
     {{"maximum gradient allowed (signal/cm):", "EXCLUDE EXCESS GRADIENTS", "500.000000"}},
     {SETTING(bGradientCheck, 1), SETTING(xMaxGradient, 250)},
     {{CM_FLAG_TOO_STRONG_GRADIENTS, true}}},
    {"GradientCheckOnEvenWhenTheQuestionIsCancelled",
     CM_FLAG_TOO_STRONG_GRADIENTS,
     [] { bGradientCheck = 0; },
     {std::nullopt},
     {{"maximum gradient allowed (signal/cm):", "EXCLUDE EXCESS GRADIENTS", "500.000000"}},
     {SETTING(bGradientCheck, 1), SETTING(xMaxGradient, 500)},
     {{CM_FLAG_TOO_STRONG_GRADIENTS, true}}},
    {"SpikesLoadedWithoutQuestion",
     CM_DONT_LOAD_SPIKES,
     nullptr,
     {},
     {},
     {SETTING(bRemoveSpikes, 0), SETTING(xSpikeLevelAbsorbance, 0.4f), SETTING(xSpikeLevelFluorescence, 100)},
     {{CM_DONT_LOAD_SPIKES, false}}},
    {"SpikesRemovedAtTheLevelsGiven",
     CM_DONT_LOAD_SPIKES,
     [] { bRemoveSpikes = 0; },
     {"0.2", "50"},
     {{"level considered as spike when occuring isolated:", "EXCLUDE SPIKES", "0.400000"},
      {"spike threshold for FDS:", "EXCLUDE SPIKES", "100.000000"}},
     {SETTING(bRemoveSpikes, 1), SETTING(xSpikeLevelAbsorbance, 0.2f), SETTING(xSpikeLevelFluorescence, 50)},
     {{CM_DONT_LOAD_SPIKES, true}}},
    {"SpikesRemovedAtTheOldLevelsWhenBothQuestionsAreCancelled",
     CM_DONT_LOAD_SPIKES,
     [] { bRemoveSpikes = 0; },
     {std::nullopt, std::nullopt},
     {{"level considered as spike when occuring isolated:", "EXCLUDE SPIKES", "0.400000"},
      {"spike threshold for FDS:", "EXCLUDE SPIKES", "100.000000"}},
     {SETTING(bRemoveSpikes, 1), SETTING(xSpikeLevelAbsorbance, 0.4f), SETTING(xSpikeLevelFluorescence, 100)},
     {{CM_DONT_LOAD_SPIKES, true}}},
    {"PolynomOrderTakesTheWholePartThenTheDistanceFactor",
     CM_SET_POLYNOM_ORDER,
     nullptr,
     {"2.7", "1.5"},
     {{"polynom order = ", "enter float", "1.000000"},
      {"extrapolation distance factor", "enter float", "1.000000"}},
     {SETTING(nInitPolyOrder, 2), SETTING(xInitExtrapolationFactor, 1.5f)}},
    {"PolynomOrderCancelledAsksNothingMore",
     CM_SET_POLYNOM_ORDER,
     nullptr,
     {std::nullopt},
     {{"polynom order = ", "enter float", "1.000000"}},
     {SETTING(nInitPolyOrder, 1), SETTING(xInitExtrapolationFactor, 1)}},
    {"SimplexSettingsStopThresholdAndRandomization",
     CM_SIMPLEX_SETTINGS,
     nullptr,
     {"2e-5", "0.05"},
     {{"maximum relativ change < ", "enter float", "1.000000e-06"},
      {"%initial randomization in simplex", "enter float", "1.000000e-02"}},
     {SETTING(xLammStopThreshold, 2e-5f), SETTING(xSimplexRandomization, 0.05f)}},
    {"SimplexSettingsCancelledKeepTheirValues",
     CM_SIMPLEX_SETTINGS,
     nullptr,
     {std::nullopt, std::nullopt},
     {{"maximum relativ change < ", "enter float", "1.000000e-06"},
      {"%initial randomization in simplex", "enter float", "1.000000e-02"}},
     {SETTING(xLammStopThreshold, 1e-6), SETTING(xSimplexRandomization, 0.01f)}},
    {"NColumnsOnWithTheWholeNumberOfColumns",
     CM_SET_N_COLUMNS,
     nullptr,
     {"3.9"},
     {{"enter number of columns in data file (r|A|?...)", "SET N COLUMNS", "2.000000"}},
     {SETTING(bNColumnFormat, 1), SETTING(nDataFileColumns, 3)},
     {{CM_SET_N_COLUMNS, true}}},
    {"NColumnsCancelledStaysOff",
     CM_SET_N_COLUMNS,
     nullptr,
     {std::nullopt},
     {{"enter number of columns in data file (r|A|?...)", "SET N COLUMNS", "2.000000"}},
     {SETTING(bNColumnFormat, 0), SETTING(nDataFileColumns, 2)},
     {{CM_SET_N_COLUMNS, false}}},
    {"NColumnsOffWithoutQuestion",
     CM_SET_N_COLUMNS,
     [] {
       bNColumnFormat = 1;
       nDataFileColumns = 5;
     },
     {},
     {},
     {SETTING(bNColumnFormat, 0), SETTING(nDataFileColumns, 5)},
     {{CM_SET_N_COLUMNS, false}}},
    {"OldFilenameConventionOn",
     CM_OLD_FILENAME_CONVENTION,
     nullptr,
     {},
     {},
     {SETTING(bOldFilenameConvention, 1)},
     {{CM_OLD_FILENAME_CONVENTION, true}}},
    {"OldFilenameConventionOff",
     CM_OLD_FILENAME_CONVENTION,
     [] { bOldFilenameConvention = 1; },
     {},
     {},
     {SETTING(bOldFilenameConvention, 0)},
     {{CM_OLD_FILENAME_CONVENTION, false}}},
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class OptionCommandTable : public OptionCommands, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionCommandTable, AsksSetsAndMarks) {
  const OptionCase& c = GetParam();
  LoadScans();
  if (c.before) c.before();
  // The marks agree with the settings the command starts from.
  w->CheckMenuItem(CM_FLAG_TOO_STRONG_GRADIENTS, bGradientCheck != 0);
  w->CheckMenuItem(CM_DONT_LOAD_SPIKES, bRemoveSpikes != 0);
  w->CheckMenuItem(CM_SET_N_COLUMNS, bNColumnFormat != 0);
  w->CheckMenuItem(CM_OLD_FILENAME_CONVENTION, bOldFilenameConvention != 0);
  Script(c.answers);
  ASSERT_TRUE(w->SendCommand(c.id));
  const std::vector<Question> asked = Questions();
  ASSERT_EQ(asked.size(), c.asked.size());
  for (std::size_t k = 0; k < asked.size(); ++k) {
    EXPECT_EQ(asked[k].text, c.asked[k].text) << k;
    EXPECT_EQ(asked[k].caption, c.asked[k].caption) << k;
    EXPECT_EQ(asked[k].shown, c.asked[k].shown) << k;
  }
  for (const Setting& s : c.after) EXPECT_DOUBLE_EQ(s.value(), s.expected) << s.name;
  for (const auto& [id, checked] : c.marks) EXPECT_EQ(w->IsMenuItemChecked(id), checked) << id;
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  // None of them reads the data again or runs the model, and the paint follows the prompts.
  EXPECT_EQ(loads, 0);
  EXPECT_TRUE(entries.calls.empty());
  EXPECT_EQ(w->bPromptOpen, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, OptionCommandTable, ::testing::ValuesIn(kOptionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

// ---- Start time of the simulation and its fit ----------------------------------------------------

TEST_F(OptionCommands, TimeOffsetAsksEachTimeAndItsFitNeedsIt) {
  LoadScans();
  const Question offset{"offset by (sec)", "SET SIMULATION START TIME", ""};
  auto lastPrompt = [&] {
    const testkit::Asked& a = program.dialogs.asked().back();
    return Question{a.prompt.prompt, a.caption, a.prompt.initial};
  };
  auto marks = [&] {
    return std::make_pair(w->IsMenuItemChecked(CM_FIT_T0),
                          w->IsMenuItemChecked(CM_SEDIMENTATION_TIME_OFFSET));
  };

  // 256 on: the offset goes into entry 24.
  program.dialogs.answerPrompt("120");
  w->SendCommand(CM_SEDIMENTATION_TIME_OFFSET);
  EXPECT_EQ(lastPrompt().text, offset.text);
  EXPECT_EQ(lastPrompt().caption, offset.caption);
  EXPECT_EQ(lastPrompt().shown, "0.000000e+00");
  EXPECT_EQ(bSedTimeOffset, 1);
  EXPECT_FLOAT_EQ(xSimStartTime, 120);
  EXPECT_FLOAT_EQ(pFitParams[24], 120);
  EXPECT_EQ(marks(), std::make_pair(false, true));

  // 255 with the offset on: the fit flag of entry 24, no question.
  program.dialogs.clear();
  w->SendCommand(CM_FIT_T0);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(bFitT0, 1);
  EXPECT_EQ(pbFitParams[24], 1);
  EXPECT_EQ(marks(), std::make_pair(true, true));

  // 256 again: off, asked once more, and the fit of t0 goes with it.
  program.dialogs.answerPrompt("-30");
  w->SendCommand(CM_SEDIMENTATION_TIME_OFFSET);
  EXPECT_EQ(lastPrompt().text, offset.text);
  EXPECT_EQ(lastPrompt().shown, "120.000000");
  EXPECT_EQ(bSedTimeOffset, 0);
  EXPECT_EQ(bFitT0, 0);
  EXPECT_EQ(pbFitParams[24], 0);
  EXPECT_FLOAT_EQ(pFitParams[24], -30);
  EXPECT_EQ(marks(), std::make_pair(false, false));

  // 255 with the offset off: the offset is switched on and asked first (Cancel keeps -30).
  program.dialogs.clear();
  program.dialogs.answerPrompt(std::nullopt);
  w->SendCommand(CM_FIT_T0);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(lastPrompt().text, offset.text);
  EXPECT_EQ(bSedTimeOffset, 1);
  EXPECT_EQ(bFitT0, 1);
  EXPECT_EQ(pbFitParams[24], 1);
  EXPECT_FLOAT_EQ(pFitParams[24], -30);
  EXPECT_EQ(marks(), std::make_pair(true, true));

  // 255 again clears the flag and leaves the offset on.
  w->SendCommand(CM_FIT_T0);
  EXPECT_EQ(bFitT0, 0);
  EXPECT_EQ(pbFitParams[24], 0);
  EXPECT_EQ(bSedTimeOffset, 1);
  EXPECT_EQ(marks(), std::make_pair(false, true));
  // The vector's next packing keeps the flag the commands set.
  bFitT0 = 1;
  CopyParamsToFitVector();
  EXPECT_EQ(pbFitParams[24], 1);
  EXPECT_EQ(loads, 0);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

// ---- Radial resolution ----------------------------------------------------------------------------

TEST_F(OptionCommands, RadialResolutionBelowTheMinimumBecomesAllDataAndTheSameValueAsksNothingMore) {
  LoadScans();
  xRadialResolution = 0.001f;
  program.dialogs.answerPrompt("0.0005");
  w->SendCommand(CM_SET_RADIAL_RESOLUTION);
  const std::vector<Question> asked = Questions();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, "defaut 0.001 (=all data):");
  EXPECT_EQ(asked[0].caption, "SET RADIAL RESOLUTION");
  EXPECT_EQ(asked[0].shown, "1.000000e-03");
  EXPECT_EQ(asked[1].text, "setting to minimum 0.001 (all data)");
  EXPECT_EQ(asked[1].caption, "SET RADIAL RESOLUTION");
  EXPECT_FLOAT_EQ(xRadialResolution, 0.001f);
  EXPECT_EQ(loads, 0);

  // The value in force again: neither saved nor reloaded.
  xRadialResolution = 0.02f;
  program.dialogs.clear();
  program.dialogs.answerPrompt("0.02");
  w->SendCommand(CM_SET_RADIAL_RESOLUTION);
  EXPECT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(loads, 0);
  EXPECT_TRUE(entries.calls.empty());
}

// A new resolution is saved as the start-up default on Yes and, with Yes to the reload, the scans
// are read again averaged over it and the model runs.
TEST_F(OptionCommands, NewRadialResolutionIsSavedAndTheScansAreReloadedAveragedAndRun) {
  LoadScans();
  ASSERT_EQ(pnScanPoints[1], 141);
  program.dialogs.answerPrompt("0.02").answerMessage(platform::IDYES).answerMessage(platform::IDYES);
  w->SendCommand(CM_SET_RADIAL_RESOLUTION);
  const std::vector<Question> asked = Questions();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[1].text, "save as startup default?");
  EXPECT_EQ(asked[2].text, "need to reload files for the change to take effect\nreload now?");
  EXPECT_FLOAT_EQ(xRadialResolution, 0.02f);
  EXPECT_NEAR(PreferenceEntry(1), 0.02, 1e-9);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(entries.names(), Names{"RunDiscreteSed"});
  EXPECT_EQ(LoadedNames(), names);
  // Averaged over 0.02 cm: the 141 rows 0.01 cm apart become 70 pairs and the last row alone, each
  // pair at its mean radius with its mean signal (the profile is straight, so the signal there).
  for (int i = 1; i <= nScans; ++i) {
    ASSERT_EQ(pnScanPoints[i], 71) << i;
    for (int j = 1; j <= 70; ++j) {
      const double r = 5.905 + 0.02 * (j - 1);
      ASSERT_NEAR(ppScanRadius[i][j], r, 1e-4) << i << " " << j;
    }
    EXPECT_NEAR(ppScanRadius[i][71], 7.3, 1e-4);
  }
  EXPECT_NEAR(ppScanSignal[2][1], 1.6 * (0.2 + 0.5 * 0.005), 1e-4);

  // No to both: the new value holds for the next load only, the file keeps the saved one.
  program.dialogs.clear();
  program.dialogs.answerPrompt("0.005").answerMessage(platform::IDNO).answerMessage(platform::IDNO);
  w->SendCommand(CM_SET_RADIAL_RESOLUTION);
  EXPECT_FLOAT_EQ(xRadialResolution, 0.005f);
  EXPECT_NEAR(PreferenceEntry(1), 0.02, 1e-9);
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

TEST_F(OptionCommands, NewRadialResolutionWithoutScansAsksNoReload) {
  program.dialogs.answerPrompt("0.004").answerMessage(platform::IDNO);
  w->SendCommand(CM_SET_RADIAL_RESOLUTION);
  EXPECT_EQ(program.dialogs.asked().size(), 2u);
  EXPECT_FLOAT_EQ(xRadialResolution, 0.004f);
  EXPECT_EQ(loads, 0);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

// ---- Change Cell ----------------------------------------------------------------------------------

TEST_F(OptionCommands, ChangeCellLoadsTheSameScansOfTheOtherCell) {
  // Cell 4 holds the same scans at twice the height.
  testkit::WriteTestScan(data.file("00001.RA4"), Scan(2.0, 1000, 4));
  testkit::WriteTestScan(data.file("00002.RA4"), Scan(3.2, 1100, 4));
  testkit::WriteTestScan(data.file("00003.RA4"), Scan(2.6, 1200, 4));
  LoadScans();
  program.dialogs.answerPrompt("4");
  w->SendCommand(CM_CHANGE_CELL);
  const std::vector<Question> asked = Questions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "cell number:");
  EXPECT_EQ(asked[0].caption, "LOAD DATA");
  EXPECT_EQ(asked[0].shown, "1.000000");
  EXPECT_EQ(LoadList(), (Names{data.file("00001.RA4"), data.file("00002.RA4"), data.file("00003.RA4")}));
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(entries.calls.empty());
  EXPECT_EQ(LoadedNames(), (Names{"00001.RA4", "00002.RA4", "00003.RA4"}));
  EXPECT_EQ(pScanHeaders[1].nCell, 4);
  EXPECT_NEAR(ppScanSignal[2][1], 3.2 * 0.2, 1e-4);
  EXPECT_EQ(w->Caption(), "SEDIMENTATION ANALYSIS -> " + data.file("00001.RA4") + "...");

  // A cell beyond 0-8 leaves the list as it is; the scans are read again all the same.
  program.dialogs.clear();
  program.dialogs.answerPrompt("9");
  w->SendCommand(CM_CHANGE_CELL);
  EXPECT_EQ(program.dialogs.asked()[0].prompt.initial, "4.000000");
  EXPECT_EQ(LoadedNames(), (Names{"00001.RA4", "00002.RA4", "00003.RA4"}));
  EXPECT_EQ(loads, 2);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

TEST_F(OptionCommands, ChangeCellWithoutScansPicksTheFilesFirstAndEndsWhenNoneAreLoaded) {
  testkit::WriteTestScan(data.file("00001.RA2"), Scan(1.0, 1000, 2));
  testkit::WriteTestScan(data.file("00002.RA2"), Scan(1.0, 1100, 2));
  program.dialogs.answerFiles(data.path().string(), names).answerPrompt(std::string("1")).answerPrompt("2");
  w->SendCommand(CM_CHANGE_CELL);
  const std::vector<testkit::Asked>& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].kind, testkit::Asked::Kind::File);
  EXPECT_EQ(asked[2].prompt.prompt, "cell number:");
  // The first two scans exist in cell 2, the third does not: the reload says so and drops the set.
  EXPECT_EQ(program.dialogs.countContaining(data.file("00003.RA2")), 1);
  EXPECT_EQ(nScans, 0);

  // Load New Files cancelled: nothing is asked further and nothing loaded.
  program.dialogs.clear();
  program.dialogs.answerFileCancel();
  w->SendCommand(CM_CHANGE_CELL);
  EXPECT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(nScans, 0);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

// ---- Exclude Worst Scan ---------------------------------------------------------------------------

TEST_F(OptionCommands, WorstScanOfTheRmsFileLeavesTheSetWhichIsReloadedAndRun) {
  LoadScans();
  // Nothing named yet: nothing happens.
  ASSERT_EQ(nWorstScan, 0);
  w->SendCommand(CM_EXCLUDE_WORST_SCAN);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(nScans, 3);

  // The paint writes "ScanRms.dat": before any fit the largest scan has the largest residuals.
  w->RenderClient();
  ASSERT_EQ(nWorstScan, 2);
  w->SendCommand(CM_EXCLUDE_WORST_SCAN);
  const std::vector<Question> asked = Questions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "removing 00002.RA1");
  EXPECT_EQ(asked[0].caption, "REMOVING SCAN");
  EXPECT_EQ(LoadList(), (Names{data.file("00001.RA1"), data.file("00003.RA1")}));
  EXPECT_EQ(LoadedNames(), (Names{"00001.RA1", "00003.RA1"}));
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(entries.names(), Names{"RunDiscreteSed"});

  // What the user sees: the two scans left, the data pane scaled to them (the largest now 1.3 high).
  testkit::SaveImage(w->RenderClient(), "exclude_worst_scan.png");
  ASSERT_NE(pDataPlot, nullptr);
  EXPECT_EQ(pDataPlot->nCurves, 2);
  EXPECT_LT(pDataPlot->yMax, 1.6f * 0.9f);
  EXPECT_GE(pDataPlot->yMax, 1.3f * 0.9f);
}

TEST_F(OptionCommands, WorstScanOfAnEarlierSetIsNotRemovedFromANewOne) {
  LoadScans();
  w->RenderClient();
  ASSERT_EQ(nWorstScan, 2);
  // The set is loaded anew: the worst scan of the old one is forgotten with its panes.
  LoadScans();
  EXPECT_EQ(nWorstScan, 0);
  w->SendCommand(CM_EXCLUDE_WORST_SCAN);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(nScans, 3);
  EXPECT_EQ(loads, 0);

  // Without scans nothing happens either.
  FreeScanSet();
  nWorstScan = 2;
  w->SendCommand(CM_EXCLUDE_WORST_SCAN);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(loads, 0);
  EXPECT_TRUE(entries.calls.empty());
}

// ---- The gradient check of the next Run --------------------------------------------------------

TEST_F(OptionCommands, NextRunChecksTheGradientEnteredAndRunsFreelyWithTheCheckOff) {
  LoadScans();
  // The scans rise by 0.5 to 0.8 signal per cm; the check is switched off and on again with 0.6.
  w->SendCommand(CM_FLAG_TOO_STRONG_GRADIENTS);
  program.dialogs.answerPrompt("0.6");
  w->SendCommand(CM_FLAG_TOO_STRONG_GRADIENTS);
  EXPECT_FLOAT_EQ(xMaxGradient, 0.6f);
  program.dialogs.clear();
  w->SendCommand(CM_RUN);
  EXPECT_TRUE(entries.calls.empty());
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "ERROR");
  EXPECT_EQ(program.dialogs.asked()[0].text.rfind("max gradient exceeded:", 0), 0u);
  EXPECT_NE(program.dialogs.asked()[0].text.find("00002.RA1"), std::string::npos);

  w->SendCommand(CM_FLAG_TOO_STRONG_GRADIENTS);
  program.dialogs.clear();
  w->SendCommand(CM_RUN);
  EXPECT_EQ(entries.names(), Names{"RunDiscreteSed"});
  EXPECT_TRUE(program.dialogs.asked().empty());
}

// ---- Simulated annealing --------------------------------------------------------------------------

struct AnnealingCase {
  const char* finalAnswer;  // nullptr: Cancel
  bool startFinalML, startRefine;
  bool finalML, refine;
  const char* shownFinal;
};

TEST_F(OptionCommands, SimulatedAnnealingAsksItsScheduleAndTheRefinementAfterIt) {
  const AnnealingCase cases[] = {
      {"1", false, true, true, false, "2.000000"},     {"2", true, false, false, true, "1.000000"},
      {"0", true, false, false, false, "1.000000"},    {"1.5", false, false, false, false, "0.000000e+00"},
      {nullptr, false, true, false, true, "2.000000"},
  };
  for (const AnnealingCase& c : cases) {
    SCOPED_TRACE(c.finalAnswer ? c.finalAnswer : "Cancel");
    bSAFinalML = c.startFinalML;
    bSARefine = c.startRefine;
    program.dialogs.answerMessage(platform::IDNO);
    w->SendCommand(CM_SIMPLEX_ALGORITHM);
    program.dialogs.clear();
    program.dialogs.answerPrompt("3").answerPrompt("12.8").answerPrompt("250.9");
    if (c.finalAnswer)
      program.dialogs.answerPrompt(std::string(c.finalAnswer));
    else
      program.dialogs.answerPrompt(std::nullopt);
    program.dialogs.answerMessage(platform::IDNO);
    w->SendCommand(CM_SIMULATED_ANNEALING);
    const std::vector<Question> asked = Questions();
    ASSERT_EQ(asked.size(), 5u);
    const char* texts[] = {"starting 'temperature' (rel increase glob.chisq)", "# of temperature steps",
                           "# of iterations per temperature", "final ML (1), Simplex (2), or none (0)"};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(asked[static_cast<std::size_t>(k)].text, texts[k]);
      EXPECT_EQ(asked[static_cast<std::size_t>(k)].caption, "Fit With Simulated Annealing");
    }
    EXPECT_EQ(asked[3].shown, c.shownFinal);
    EXPECT_EQ(asked[4].text, "save as default setting?");
    EXPECT_EQ(asked[4].caption, "SET PREFERENCE");
    EXPECT_FLOAT_EQ(xSAStartTemp, 3);
    EXPECT_FLOAT_EQ(FitRun().xSATemperature, 3);
    EXPECT_EQ(nSANumberOfTemps, 12);
    EXPECT_EQ(nSAItMax, 250);
    EXPECT_EQ(bSAFinalML, c.finalML);
    EXPECT_EQ(bSARefine, c.refine);
    EXPECT_TRUE(bSimulatedAnnealing && !bSimplexFit && !bMarquardtLevenberg);
    EXPECT_TRUE(w->IsMenuItemChecked(CM_SIMULATED_ANNEALING));
    EXPECT_FALSE(w->IsMenuItemChecked(CM_SIMPLEX_ALGORITHM));
    EXPECT_FALSE(w->IsMenuItemChecked(CM_MARQUARDT_LEVENBERG));
  }
  // Yes stores the method as the default: entry 12 = 2.
  EXPECT_DOUBLE_EQ(PreferenceEntry(12), 1);
  program.dialogs.answerPrompt(std::nullopt).answerPrompt(std::nullopt).answerPrompt(std::nullopt);
  program.dialogs.answerPrompt(std::nullopt).answerMessage(platform::IDYES);
  w->SendCommand(CM_SIMULATED_ANNEALING);
  EXPECT_DOUBLE_EQ(PreferenceEntry(12), 2);
  EXPECT_FLOAT_EQ(xSAStartTemp, 3);  // the cancelled prompts kept their settings
  EXPECT_EQ(nSAItMax, 250);
  // Marquardt-Levenberg takes the mark away again.
  program.dialogs.answerMessage(platform::IDNO);
  w->SendCommand(CM_MARQUARDT_LEVENBERG);
  EXPECT_FALSE(w->IsMenuItemChecked(CM_SIMULATED_ANNEALING));
  EXPECT_TRUE(w->IsMenuItemChecked(CM_MARQUARDT_LEVENBERG));
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

// In the Fenk mode annealing needs only its schedule: no refinement after it, no default to save.
TEST(SimulatedAnnealingInTheFenkMode, AsksTheScheduleOnly) {
  testkit::GlobalsRestorer keep;
  keep.keep(bSimplexFit, bSimulatedAnnealing, bMarquardtLevenberg, xSAStartTemp, FitRun().xSATemperature,
            nSANumberOfTemps, nSAItMax, bSAFinalML, bSARefine);
  testkit::TestProgram program(BuildMode::Fenk);
  TXLAWindow& w = program.Start();
  program.dialogs.answerPrompt("1.5").answerPrompt("20").answerPrompt("100");
  ASSERT_TRUE(w.SendCommand(CM_SIMULATED_ANNEALING));
  ASSERT_EQ(program.dialogs.asked().size(), 3u);
  EXPECT_EQ(program.dialogs.asked()[2].prompt.prompt, "# of iterations per temperature");
  EXPECT_TRUE(bSimulatedAnnealing && !bSimplexFit);
  EXPECT_TRUE(w.IsMenuItemChecked(CM_SIMULATED_ANNEALING));
  EXPECT_FALSE(w.IsMenuItemChecked(CM_SIMPLEX_ALGORITHM));
  EXPECT_FLOAT_EQ(FitRun().xSATemperature, 1.5f);
  EXPECT_EQ(nSANumberOfTemps, 20);
  EXPECT_EQ(nSAItMax, 100);
  EXPECT_EQ(bSAFinalML, 1);
}

// The window starts with the marks of the switches as they are.
TEST(OptionMarksAtStart, FollowTheSwitches) {
  testkit::GlobalsRestorer keep;
  keep.keep(bRemoveSpikes, bGradientCheck, bNColumnFormat, bOldFilenameConvention, bSedTimeOffset, bFitT0);
  bRemoveSpikes = bGradientCheck = 0;
  bNColumnFormat = bOldFilenameConvention = bSedTimeOffset = bFitT0 = 1;
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  EXPECT_FALSE(w.IsMenuItemChecked(CM_DONT_LOAD_SPIKES));
  EXPECT_FALSE(w.IsMenuItemChecked(CM_FLAG_TOO_STRONG_GRADIENTS));
  for (int id : {CM_SET_N_COLUMNS, CM_OLD_FILENAME_CONVENTION, CM_SEDIMENTATION_TIME_OFFSET, CM_FIT_T0})
    EXPECT_TRUE(w.IsMenuItemChecked(id)) << id;
}

// ---- Help mode ------------------------------------------------------------------------------------

TEST_F(OptionCommands, InHelpModeTheCommandsWithTheHelpTestOnlyShowTheHelpPrompt) {
  LoadScans();
  helptest::ExpectOnlyTheHelpPrompt(program, *w,
                                    {CM_DONT_LOAD_SPIKES, CM_SET_POLYNOM_ORDER, CM_SET_N_COLUMNS,
                                     CM_OLD_FILENAME_CONVENTION, CM_SEDIMENTATION_TIME_OFFSET, CM_FIT_T0});
  EXPECT_TRUE(bRemoveSpikes && !bNColumnFormat && !bOldFilenameConvention && !bSedTimeOffset && !bFitT0);
  EXPECT_EQ(nInitPolyOrder, 1);
  // The gradient switch has no help test: it acts and help mode stays for the next command.
  program.dialogs.clear();
  w->bHelpMode = 1;
  w->SendCommand(CM_FLAG_TOO_STRONG_GRADIENTS);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(bGradientCheck, 0);
  EXPECT_EQ(w->bHelpMode, 1);
}

}  // namespace
