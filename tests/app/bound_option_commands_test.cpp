// The option commands that hand their values to engines built elsewhere: the error surfaces of a
// fit (241, 244, 245, on no menu), the time-dependent s and M (266) and the elimination of the
// interference offset (220).  Without their engines they are not bound (disabled in the menus);
// with recording engines installed before the program starts, the tests see what each command
// proposes, when it ends silently, and the values each engine receives, in order.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/command_modules.h"
#include "app/globals.h"
#include "distrib/engine_entries.h"
#include "fit/engine_entries.h"
#include "platform/core/cursors.h"
#include "scandata/engine_entries.h"
#include "tests/app/help_mode_check.h"
#include "tests/app/model_commands_fixture.h"
#include "tests/app/recording_entries.h"
#include "tests/plot/plot_test_util.h"

namespace {

using modeltest::ModelCommandsTest;
using Names = std::vector<std::string>;

// Recording engines of the commands, installed for the object's lifetime.
class RecordingOptionEngines {
 public:
  // The initializers save the hooks found at construction before the body replaces them, so the
  // destructor can put the same ones back and later tests see the earlier state.
  RecordingOptionEngines()
      : sm_(pfnErrorSurfaceSM),
        s1s2_(pfnErrorSurfaceS1S2),
        k_(pfnErrorProfileK),
        moving_(pfnFitTimeDepMovingSets),
        increasing_(pfnFitTimeDepIncreasingSets),
        align_(pfnAlignInterferenceScans),
        save_(pfnSaveAlignedInterferenceData) {
    pfnErrorSurfaceSM = [this](const ErrorSurfaceRequest& r) { Surface("ErrorSurfaceSM", r); };
    pfnErrorSurfaceS1S2 = [this](const ErrorSurfaceRequest& r) { Surface("ErrorSurfaceS1S2", r); };
    pfnErrorProfileK = [this](const ErrorProfileRequest& r) {
      Record("ErrorProfileK");
      profiles.push_back(r);
    };
    pfnFitTimeDepMovingSets = [this] { return TimeDep("FitTimeDepMovingSets"); };
    pfnFitTimeDepIncreasingSets = [this] { return TimeDep("FitTimeDepIncreasingSets"); };
    pfnAlignInterferenceScans = [this](float offset, float radius) {
      Record("AlignInterferenceScans");
      aligned.push_back({offset, radius});
    };
    pfnSaveAlignedInterferenceData = [this](const std::string& path) {
      Record("SaveAlignedInterferenceData");
      savedPaths.push_back(path);
    };
  }
  // Must run before the object's memory goes: the installed lambdas hold this and would otherwise
  // record into a destroyed object.
  ~RecordingOptionEngines() {
    pfnErrorSurfaceSM = sm_;
    pfnErrorSurfaceS1S2 = s1s2_;
    pfnErrorProfileK = k_;
    pfnFitTimeDepMovingSets = moving_;
    pfnFitTimeDepIncreasingSets = increasing_;
    pfnAlignInterferenceScans = align_;
    pfnSaveAlignedInterferenceData = save_;
  }
  // A copy would save the recording lambdas as the hooks to restore, and those lambdas would still
  // point to the first object.
  RecordingOptionEngines(const RecordingOptionEngines&) = delete;
  RecordingOptionEngines& operator=(const RecordingOptionEngines&) = delete;

  Names calls;
  // Filled in step with calls, so cursors[i] belongs to calls[i] as long as neither is cleared.
  // Tests that clear calls alone can't pair the two by index afterwards.
  std::vector<platform::Cursor> cursors;  // the cursor while each engine ran
  std::vector<ErrorSurfaceRequest> surfaces;
  std::vector<ErrorProfileRequest> profiles;
  std::vector<std::pair<float, float>> aligned;
  std::vector<std::string> savedPaths;
  // Kept here, not local to TimeDep, because the plot is given the curve's address and is used
  // after the engine has returned.
  std::unique_ptr<plottest::TestCurve> timeDepCurve;

 private:
  // Takes the cursor at the moment of the call, the only time the wait cursor of a running command
  // can be seen; once the command has returned it is the arrow again.
  void Record(const std::string& name) {
    calls.push_back(name);
    cursors.push_back(platform::CurrentCursor());
  }
  void Surface(const std::string& name, const ErrorSurfaceRequest& r) {
    Record(name);
    surfaces.push_back(r);
  }
  // The fits leave their plot of s against time, as the analysis does.
  bool TimeDep(const std::string& name) {
    Record(name);
    timeDepCurve = plottest::MakeCurve({100, 200, 300}, {4.1f, 4.3f, 4.2f});
    // The plot passes to the command through the global pTimeDepPlot. The command is expected to
    // release it and set the pointer to null; the old pointer is overwritten here without being
    // deleted.
    pTimeDepPlot = new CWINPlot();
    pTimeDepPlot->AddCurve(&timeDepCurve->curve);
    return true;
  }
  std::function<void(const ErrorSurfaceRequest&)> sm_, s1s2_;
  std::function<void(const ErrorProfileRequest&)> k_;
  std::function<bool()> moving_, increasing_;
  std::function<void(float, float)> align_;
  std::function<void(const std::string&)> save_;
};

// The main window with two absorbance scans and the recording engines (made before the program
// starts, so that the commands are bound).
class BoundOptionCommands : public ModelCommandsTest {
 protected:
  // The fixture's members exist before SetUp runs, so the recording hooks are already in place
  // when the base class sets up the window.
  void SetUp() override {
    ModelCommandsTest::SetUp();
    keep.keep(nScansPerTimeSet, bExperimentalInitialDistribution, bInterferenceData, bOldFilenameConvention,
              bInfoWizardMessages, bShowFitInfoOnPaint);
    bInfoWizardMessages = 0;
    bShowFitInfoOnPaint = 0;
    // Drops what was recorded during the start, so that asked() holds just the dialogs of the
    // test's own commands and their number can be compared exactly.
    program.dialogs.clear();
  }
  void TearDown() override {
    // Catches a plot left over when a test stopped before the command released it. After a normal
    // run the pointer is null and the delete does nothing.
    delete pTimeDepPlot;
    pTimeDepPlot = nullptr;
    ModelCommandsTest::TearDown();
  }
  // Queues the prompt answers in the order the command will ask for them; nullopt stands for
  // Cancel.
  void Script(const std::vector<std::optional<std::string>>& answers) {
    for (const std::optional<std::string>& a : answers) program.dialogs.answerPrompt(a);
  }
  // The prompts asked: text, caption and the field as it opened.
  std::vector<std::vector<std::string>> Prompts() const {
    // Messages and file dialogs are left out, so the size of the result counts prompts alone,
    // including one that was cancelled.
    std::vector<std::vector<std::string>> p;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::Prompt) p.push_back({a.prompt.prompt, a.caption, a.prompt.initial});
    return p;
  }
  // Returns the first file dialog since the last clear(), or null when none was opened. The
  // pointer leads into the recorded list, so it must be used before the dialogs are cleared again.
  const testkit::Asked* FileDialog() const {
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::File) return &a;
    return nullptr;
  }

  runtest::RecordingEntries run;
  RecordingOptionEngines engines;
};

// A plain TEST, since the fixture would install the recording engines that this case must do
// without.
TEST(BoundOptionCommandsWithoutEngines, AreNotBoundAndTheirMenuItemsAreDisabled) {
  // Declared before the program, so that it is in force when Start() decides which commands to
  // bind.
  runtest::RecordingEntries emptyEntries(false);
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  for (int id : {CM_ELIMINATE_INTERFERENCE_OFFSET, CM_FIT_TIME_DEPENDENT_SM, CM_SM_CONTOUR, CM_S1_S2_CONTOUR,
                 CM_K_CONTOUR}) {
    EXPECT_FALSE(w.HasCommand(id)) << id;
    EXPECT_FALSE(w.SendCommand(id)) << id;
  }
  // Just these two are looked up in the menus; the three contour commands are on no menu.
  EXPECT_FALSE(w.IsMenuItemEnabled(CM_ELIMINATE_INTERFERENCE_OFFSET));
  EXPECT_FALSE(w.IsMenuItemEnabled(CM_FIT_TIME_DEPENDENT_SM));
  // The commands of the same menus that need no engine are bound.
  EXPECT_TRUE(w.IsMenuItemEnabled(CM_FIT_T0));
  EXPECT_TRUE(w.IsMenuItemEnabled(CM_EXCLUDE_WORST_SCAN));
  // Refusing an unbound command is silent: SendCommand returns false and no dialog appears.
  EXPECT_TRUE(program.dialogs.asked().empty());
}

// ---- Error surfaces -------------------------------------------------------------------------------

TEST_F(BoundOptionCommands, SAndMSurfaceProposesComponentOneAndHandsOverTheValuesInOrder) {
  // The model's values differ from all the typed answers, so a proposal taken from an earlier
  // answer instead of the model would show up below.
  pS[1] = 3.5f;
  pMorD[1] = 45000;
  Script({"2", "5", "0.5", "40000", "60000", "5000", "0.011", "3", "50000"});
  program.dialogs.answerFiles(Folder(), {"surface.dat"});
  ASSERT_TRUE(w->SendCommand(CM_SM_CONTOUR));
  // Minimum, maximum and start all open with the model's value; only the increments depend on the
  // answers, as a fifth of the range just typed. The prompt named "starting s2" carries M here,
  // which is why it opens with 45000 and its answer ends in qStart.
  const std::vector<std::vector<std::string>> expected = {
      {"minimum s", "s and M Contour", "3.500000"},
      {"maximum s", "s and M Contour", "3.500000"},
      {"s increment", "s and M Contour", "0.600000"},  // (5 - 2) x 0.2
      {"minimum M", "s and M Contour", "45000.000000"},
      {"maximum M", "s and M Contour", "45000.000000"},
      {"M increment", "s and M Contour", "4000.000000"},  // (60000 - 40000) x 0.2
      {"rmsd contour level (0 for all)", "s and M Contour", ""},
      {"starting s1", "s1 and M Contour", "3.500000"},
      {"starting s2", "s1 and M Contour", "45000.000000"},
  };
  EXPECT_EQ(Prompts(), expected);
  const testkit::Asked* file = FileDialog();
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->file.save);
  EXPECT_EQ(file->file.title, "save generated data as");
  EXPECT_EQ(file->file.initialName, "contour.dat");
  EXPECT_TRUE(file->file.overwritePrompt);
  EXPECT_TRUE(file->file.defaultExt.empty());
  EXPECT_EQ(file->file.bufferChars, 260u);
  // The loaders' description has its settings back.
  EXPECT_FALSE(w->ofnOpen.save);
  EXPECT_TRUE(w->ofnOpen.multiSelect);
  EXPECT_EQ(w->ofnOpen.title, "select files");

  ASSERT_EQ(engines.calls, Names{"ErrorSurfaceSM"});
  // The wait cursor must be set before the engine starts and be gone when the command returns, so
  // both moments are checked.
  EXPECT_EQ(engines.cursors[0], platform::Cursor::Wait);
  EXPECT_EQ(platform::CurrentCursor(), platform::Cursor::Arrow);
  const ErrorSurfaceRequest& r = engines.surfaces[0];
  EXPECT_EQ(r.path, data.file("surface.dat"));
  // The p fields hold the s range and the q fields the M range. Listing them in prompt order makes
  // two swapped answers fail the comparison.
  const std::vector<float> values = {r.pMin,  r.pMax,  r.pStep,  r.qMin,  r.qMax,
                                     r.qStep, r.level, r.pStart, r.qStart};
  EXPECT_EQ(values, (std::vector<float>{2, 5, 0.5f, 40000, 60000, 5000, 0.011f, 3, 50000}));
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

// Each range must be walked from its minimum to its maximum: a step of the other sign, or of 0,
// ends the command silently at once; so does any Cancel.
TEST_F(BoundOptionCommands, SurfacesEndSilentlyOnAStepAgainstTheRangeOrACancel) {
  struct Case {
    const char* name;
    int id;
    std::vector<std::optional<std::string>> answers;
    // Counts the prompt that ended the command too: 3 is minimum, maximum and step of the first
    // range, 6 adds the second range, and 9 adds the level and both starts.
    std::size_t prompts;  // asked before the end
    bool cancelFile = false;
  };
  // The sign of the step must match maximum minus minimum: from 3 to 2 a step of 0.1 would move
  // away from the end, while -0.2 is accepted and the prompts go on. A step of 0 is refused even
  // for the single point 3 to 3.
  const Case cases[] = {
      {"S1S2StepAgainstARisingRange", CM_S1_S2_CONTOUR, {"2", "3", "-0.1"}, 3},
      {"S1S2StepAgainstAFallingRange", CM_S1_S2_CONTOUR, {"3", "2", "0.1"}, 3},
      {"S1S2ZeroStepOnASinglePoint", CM_S1_S2_CONTOUR, {"3", "3", "0"}, 3},
      {"S1S2SecondRangeAgainstItsStep", CM_S1_S2_CONTOUR, {"3", "2", "-0.2", "5", "6", "-1"}, 6},
      {"SMFallingRangeWithAPositiveStep", CM_SM_CONTOUR, {"5", "2", "0.5"}, 3},
      {"SMCancelAtTheSecondStart",
       CM_SM_CONTOUR,
       {"2", "5", "0.5", "1", "2", "0.5", "0", "3", std::nullopt},
       9},
      {"SMCancelAtTheFile", CM_SM_CONTOUR, {"2", "5", "0.5", "1", "2", "0.5", "0", "3", "4"}, 9, true},
      {"SMCancelAtTheFirstPrompt", CM_SM_CONTOUR, {std::nullopt}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the dialogs of the case before, which would otherwise be counted again.
    program.dialogs.clear();
    Script(c.answers);
    if (c.cancelFile) program.dialogs.answerFileCancel();
    w->SendCommand(c.id);
    EXPECT_EQ(Prompts().size(), c.prompts);
    EXPECT_EQ(FileDialog() != nullptr, c.cancelFile);
    // Prompts plus the possible file dialog account for the whole list, so an error message would
    // make the count too high.
    EXPECT_EQ(program.dialogs.asked().size(), c.prompts + (c.cancelFile ? 1 : 0));  // no message
    EXPECT_TRUE(engines.calls.empty());
    // An answer left over would mean that the command ended earlier than the case says.
    EXPECT_TRUE(program.dialogs.allAnswersUsed());
  }
}

// The s1-s2 surface of the non-ideal multiple-species model: falling ranges with negative steps
// are walked as given.
TEST_F(BoundOptionCommands, S1S2SurfaceProposesBothSpeciesAndTakesFallingRanges) {
  w->SendCommand(CM_NONIDEAL_MULTIPLE_SPECIES);
  // Set after the model was chosen, so the proposals must reflect these values; they also differ
  // from the typed starts 2.5 and 7.5.
  xNonidealS1 = 2;
  xNonidealS2 = 7;
  program.dialogs.clear();
  // Both ranges fall: s1 from 3 to 1 by -0.5 and s2 from 8 to 6 by -1. The level 0 asks for all
  // contours.
  Script({"3", "1", "-0.5", "8", "6", "-1", "0", "2.5", "7.5"});
  program.dialogs.answerFiles(Folder(), {"s1s2.dat"});
  w->SendCommand(CM_S1_S2_CONTOUR);
  // Each range spans -2, so both increments are proposed as -2 x 0.2 = -0.4. This command shows
  // them in exponent form, unlike the s and M surface.
  const std::vector<std::vector<std::string>> expected = {
      {"minimum s1", "s1,s2 Contour", "2.000000"},
      {"maximum s1", "s1,s2 Contour", "2.000000"},
      {"s1 increment", "s1,s2 Contour", "-4.000000e-01"},  // (1 - 3) x 0.2
      {"minimum s2", "s1,s2 Contour", "7.000000"},
      {"maximum s2", "s1,s2 Contour", "7.000000"},
      {"s2 increment", "s1,s2 Contour", "-4.000000e-01"},
      {"rmsd contour level (0 for all)", "s1,s2 Contour", ""},
      {"starting s1", "s1,s2 Contour", "2.000000"},
      {"starting s2", "s1,s2 Contour", "7.000000"},
  };
  EXPECT_EQ(Prompts(), expected);
  EXPECT_EQ(FileDialog()->file.initialName, "contour.dat");
  ASSERT_EQ(engines.calls, Names{"ErrorSurfaceS1S2"});
  const ErrorSurfaceRequest& r = engines.surfaces[0];
  const std::vector<float> values = {r.pMin,  r.pMax,  r.pStep,  r.qMin,  r.qMax,
                                     r.qStep, r.level, r.pStart, r.qStart};
  // Minimum stays above maximum in the request: the command neither swaps the ends nor drops the
  // sign of the step.
  EXPECT_EQ(values, (std::vector<float>{3, 1, -0.5f, 8, 6, -1, 0, 2.5f, 7.5f}));
  EXPECT_EQ(r.path, data.file("s1s2.dat"));
}

TEST_F(BoundOptionCommands, KProfileOnlyForMonomerDimerAndTrimer) {
  // The discrete species: nothing is asked.
  w->SendCommand(CM_K_CONTOUR);
  // The command is bound but does not fit the model in use, so it ends without a message.
  EXPECT_TRUE(program.dialogs.asked().empty());
  for (int model : {CM_MONOMER_DIMER, CM_MONOMER_TRIMER}) {
    SCOPED_TRACE(model);
    w->SendCommand(model);
    // For both models the proposed lg(K) comes from this parameter. It is set after the model
    // command, so the value is the test's own.
    pFitParams[3] = 4.5f;
    program.dialogs.clear();
    // Makes profiles[0] below the request of the present model and the size check meaningful in
    // the second round.
    engines.profiles.clear();
    Script({"3", "6", "0.25"});
    program.dialogs.answerFiles(Folder(), {"k.dat"});
    w->SendCommand(CM_K_CONTOUR);
    // One range and no start or level, hence three prompts. The step is a tenth of the range here,
    // not a fifth: 3 x 0.1 = 0.3.
    const std::vector<std::vector<std::string>> expected = {
        {"minimum lg(K)", "K Contour", "4.500000"},
        {"maximum lg(K)", "K Contour", "4.500000"},
        {"lg(K) increment", "K Contour", "0.300000"},  // (6 - 3) x 0.1
    };
    EXPECT_EQ(Prompts(), expected);
    EXPECT_EQ(FileDialog()->file.initialName, "Kcontour.dat");
    ASSERT_EQ(engines.profiles.size(), 1u);
    const ErrorProfileRequest& r = engines.profiles[0];
    EXPECT_EQ((std::vector<float>{r.kMin, r.kMax, r.kStep}), (std::vector<float>{3, 6, 0.25f}));
    EXPECT_EQ(r.path, data.file("k.dat"));
  }
}

// In help mode each shows the help prompt and nothing else, whatever the model and data.
TEST_F(BoundOptionCommands, InHelpModeTheyOnlyShowTheHelpPrompt) {
  // These two flags let the time-dependence and offset commands past their own data checks, so
  // that silence can be put down to help mode alone.
  bInterferenceData = 1;
  bExperimentalInitialDistribution = 1;
  helptest::ExpectOnlyTheHelpPrompt(program, *w,
                                    {CM_SM_CONTOUR, CM_S1_S2_CONTOUR, CM_K_CONTOUR, CM_FIT_TIME_DEPENDENT_SM,
                                     CM_ELIMINATE_INTERFERENCE_OFFSET});
  // Neither an option engine nor a model run may start behind the help prompt.
  EXPECT_TRUE(engines.calls.empty());
  EXPECT_TRUE(run.calls.empty());
}

// ---- Time-dependent s and M -----------------------------------------------------------------------

TEST_F(BoundOptionCommands, TimeDependenceNeedsTheExperimentalInitialDistribution) {
  // This precondition is tested before the number of scans is asked for: the message is the single
  // dialog.
  bExperimentalInitialDistribution = 0;
  w->SendCommand(CM_FIT_TIME_DEPENDENT_SM);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "time dependence analysis");
  EXPECT_EQ(program.dialogs.asked()[0].text,
            "please switch to experimental initial  condition (in parameter box) and load initial scan");
  EXPECT_TRUE(engines.calls.empty());
  EXPECT_TRUE(run.calls.empty());
}

TEST_F(BoundOptionCommands, TimeDependenceFitsTheSetsChosenCopiesTheirPlotAndRunsAgain) {
  struct Case {
    const char* name;
    // Yes to the first question settles the choice, so the second is asked only after a No. The
    // length of this list is therefore also the number of questions expected.
    std::vector<int> answers;  // the two questions
    const char* engine;        // nullptr: none
  };
  const Case cases[] = {
      {"MovingSets", {platform::IDYES}, "FitTimeDepMovingSets"},
      {"IncreasingSets", {platform::IDNO, platform::IDYES}, "FitTimeDepIncreasingSets"},
      {"Neither", {platform::IDNO, platform::IDNO}, nullptr},
  };
  // Without this flag the command would stop at its message before the first prompt.
  bExperimentalInitialDistribution = 1;
  nScansPerTimeSet = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The number typed in one round is kept and proposed in the next: the first case opens with 4,
    // the later ones with 5.
    const std::string shown = nScansPerTimeSet == 4 ? "4.000000" : "5.000000";
    program.dialogs.clear();
    engines.calls.clear();
    run.calls.clear();
    // The clipboard's counter runs on through the cases, so each is measured against its value
    // just before the command.
    const int copies = program.clipboard.changes;
    // A fraction is cut off, not rounded: 5.7 becomes 5, as checked further down.
    program.dialogs.answerPrompt("5.7");
    for (int a : c.answers) program.dialogs.answerMessage(a);
    w->SendCommand(CM_FIT_TIME_DEPENDENT_SM);
    const std::vector<testkit::Asked>& asked = program.dialogs.asked();
    ASSERT_EQ(asked.size(), 1 + c.answers.size());
    EXPECT_EQ(asked[0].prompt.prompt, "enter number of scans per set");
    EXPECT_EQ(asked[0].caption, "FIT TIME DEPENDENT s,M");
    EXPECT_EQ(asked[0].prompt.initial, shown);
    EXPECT_EQ(asked[1].text, "moving average (scans 1-4, 2-5, 3-6,...)");
    EXPECT_EQ(asked[1].caption, "FIT TIME DEPENDENT s,M");
    if (c.answers.size() > 1) {
      EXPECT_EQ(asked[2].text, "increasing set (scans 1-4, 1-5, 1-6,...)");
    }
    // Holds in the case "Neither" as well: the number is stored even when no fit follows.
    EXPECT_EQ(nScansPerTimeSet, 5);
    if (c.engine) {
      EXPECT_EQ(engines.calls, Names{c.engine});
      // The plot of the fits went to the clipboard as a picture and is released; the model ran.
      EXPECT_EQ(program.clipboard.changes, copies + 1);
      EXPECT_FALSE(program.clipboard.svg.isEmpty());
      EXPECT_EQ(pTimeDepPlot, nullptr);
      EXPECT_EQ(run.names(), Names{"RunDiscreteSed"});
    } else {
      // Two times No ends the command with nothing fitted, copied or run.
      EXPECT_TRUE(engines.calls.empty());
      EXPECT_EQ(program.clipboard.changes, copies);
      EXPECT_TRUE(run.calls.empty());
    }
    EXPECT_TRUE(program.dialogs.allAnswersUsed());
  }
}

// ---- Interference offset --------------------------------------------------------------------------

TEST_F(BoundOptionCommands, InterferenceScansAreAlignedAtTheRadiusAndOfferedToBeSaved) {
  // Absorbance data: nothing to align.
  w->SendCommand(CM_ELIMINATE_INTERFERENCE_OFFSET);
  // Absorbance scans make the command return before the radius is asked for.
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_TRUE(engines.calls.empty());

  bInterferenceData = 1;
  struct Case {
    bool oldNames;
    const char* proposed;
  };
  // The naming convention changes only the file name proposed for saving; the rest of the dialogue
  // must be the same in both rounds.
  for (const Case& c : {Case{false, "a0000x.rxx"}, Case{true, "newdat.rxx"}}) {
    SCOPED_TRACE(c.proposed);
    bOldFilenameConvention = c.oldNames;
    program.dialogs.clear();
    engines.calls.clear();
    // Cleared so that aligned[0] is this round's call. The list of saved paths is not cleared,
    // which is why its last entry is read below.
    engines.aligned.clear();
    // Painting now leaves the window valid, so an invalid window at the end of the round comes
    // from the command.
    w->RenderClient();
    program.dialogs.answerPrompt("6.5").answerMessage(platform::IDYES).answerFiles(Folder(), {"aligned.rxx"});
    w->SendCommand(CM_ELIMINATE_INTERFERENCE_OFFSET);
    const std::vector<testkit::Asked>& asked = program.dialogs.asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].prompt.prompt, "sort at radius (cm)");
    EXPECT_EQ(asked[0].prompt.initial, "7.000000");
    EXPECT_EQ(asked[1].caption, "SAVE DATA");
    EXPECT_EQ(asked[1].text, "save new interference data?");
    EXPECT_EQ(asked[2].file.title, "save aligned interference data as");
    EXPECT_EQ(asked[2].file.initialName, c.proposed);
    EXPECT_TRUE(asked[2].file.overwritePrompt);
    // The order matters: the scans must be aligned before they are offered for saving.
    EXPECT_EQ(engines.calls, (Names{"AlignInterferenceScans", "SaveAlignedInterferenceData"}));
    // The command passes an offset of 0 and the typed radius, not the proposed 7.0.
    EXPECT_EQ(engines.aligned[0], std::make_pair(0.0f, 6.5f));
    EXPECT_EQ(engines.savedPaths.back(), data.file("aligned.rxx"));
    // The aligned scans are shown: the window is to be painted anew.
    EXPECT_TRUE(w->IsInvalid());
  }
  // No to the save, and Cancel at the radius.
  program.dialogs.clear();
  engines.calls.clear();
  // Answers for two commands in a row: the first aligns at 6.5 and declines to save, the second is
  // cancelled at its radius prompt.
  program.dialogs.answerPrompt("6.5").answerMessage(platform::IDNO).answerPrompt(std::nullopt);
  w->SendCommand(CM_ELIMINATE_INTERFERENCE_OFFSET);
  w->SendCommand(CM_ELIMINATE_INTERFERENCE_OFFSET);
  // A single entry shows both outcomes: alignment without a save from the first command, and
  // nothing from the cancelled one.
  EXPECT_EQ(engines.calls, Names{"AlignInterferenceScans"});
  EXPECT_EQ(FileDialog(), nullptr);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

}  // namespace
