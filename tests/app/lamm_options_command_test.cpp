// The Lamm options command: menu id 611 reached through the window runs the options dialog on the
// window's transfer buffer, and a changed option can be saved as the default; the command itself
// (RunLammOptionsCommand) driven through the scripted host, without a window.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/lamm_equation_parameters.h"
#include "app/dialog_transfers.h"
#include "lamm/globals.h"
#include "lamm/lamm_options.h"
#include "lamm/lamm_options_dialog.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "resources/command_ids.h"
#include "resources/dialogs.h"
#include "scandata/globals.h"
#include "tests/lamm/lamm_options_fixture.h"
#include "tests/testkit/main_window.h"

namespace {

// The command overwrites global options and writes the options file, so the test notes both grid
// values first and puts them back, in memory and in the file, at the end.
TEST(LammOptionsMenuCommand, ChangedGridIsAppliedAndSavedAsDefault) {
  const int grid = nLammGrid, defaultGrid = nGridSize;
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  EXPECT_TRUE(w.IsMenuItemEnabled(CM_LAMM_EQUATION_PARAMETERS));

  // The answers are queued before the command is sent, because the dialog and the question after
  // it run inside SendCommand. IDYES answers the question whether to save the new parameters as
  // default.
  program.dialogs.answerParam({{IDC_LP_GRID_SIZE, "500"}}, platform::IDOK).answerMessage(platform::IDYES);
  ASSERT_TRUE(w.SendCommand(CM_LAMM_EQUATION_PARAMETERS));
  EXPECT_EQ(nLammGrid, 500);
  EXPECT_EQ(w.bPromptOpen, 0);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  // The options file now starts the next run with the new default grid.
  nGridSize = 1000;
  // nGridSize was set to 1000 just before, so a 500 here comes from reading the file and not from
  // what the command left in memory.
  ASSERT_TRUE(ReadLammEqParameterPreferences(program.file("ravlenlammparams.ini")));
  EXPECT_EQ(nGridSize, 500);

  // No message answer is queued, since a cancelled dialog leads to no question about saving.
  program.dialogs.answerParam({{IDC_LP_GRID_SIZE, "250"}}, platform::IDCANCEL);
  w.SendCommand(CM_LAMM_EQUATION_PARAMETERS);
  EXPECT_EQ(nLammGrid, 500);  // Cancel changes nothing
  nLammGrid = grid;
  nGridSize = defaultGrid;
  // Writes the restored values over the 500 that the command had saved, so that file and globals
  // agree again.
  SaveLammEqParameterPreferences(program.file("ravlenlammparams.ini"));
}

}  // namespace

// ---- The command "Lamm Equation Parameters" and its dialog, driven through the scripted host ----

namespace {

using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

// Two scans: one recorded at 3000 rpm after 150 s with omega^2 t = 1.0e7, one at 50000 rpm.
class LammOptionsCommand : public LammOptionsTest {
 protected:
  // The options are process-wide globals. Each test starts without arrays, so a later
  // AllocLammArrays sizes them from the grid that the test has set, and with a fixed cell from 6.0
  // to 7.2 against which radii can be checked.
  LammOptionsCommand() {
    InitLammPTransfer(buffer);
    FreeLammArrays();
    SetLammArrayModel({});
    savedMeniscus_ = Meniscus;
    savedBottom_ = Bottom;
    Meniscus = 6.0f;
    Bottom = 7.2f;
  }
  // Runs before the base fixture is torn down. The data-kind flags are cleared because they limit
  // what the dialog accepts, and a flag left set would change the outcome of the next test.
  ~LammOptionsCommand() override {
    FreeLammArrays();
    UnloadScans();
    Meniscus = savedMeniscus_;
    Bottom = savedBottom_;
    bIntensityData = bFluorescenceData = bVariableSpeed = 0;
    bInhomogeneousSolvent = bZoneCentrifugation = 0;
  }

  // The scans are held by pointer so that a test can also run the command with no data loaded,
  // which takes a different path for the speed steps.
  void LoadTwoScans() { scans_ = std::make_unique<TwoRecordedScans>(); }
  void UnloadScans() { scans_.reset(); }

  // The command with the given speed-step actions (none: the speed steps are left alone).
  int Run(const SpeedStepActions& speedSteps = {}) {
    // The same buffer is passed on each call, so a test that runs the command twice can follow a
    // change from one showing to the next. The returned value is the button that closed the
    // dialog.
    return RunLammOptionsCommand(buffer, dir.file("ravlenlammparams.ini"), {}, speedSteps);
  }
  // The folder belongs to the single test, so a file found here was written by that test's own
  // command.
  bool OptionsFileWritten() const { return std::filesystem::exists(dir.file("ravlenlammparams.ini")); }

  testkit::TempFolder dir;
  testkit::ScriptedDialogHost host;
  LammPTransferBuffer buffer;

 private:
  std::unique_ptr<TwoRecordedScans> scans_;
  float savedMeniscus_ = 0, savedBottom_ = 0;
};

TEST_F(LammOptionsCommand, CancelChangesNothing) {
  // Differs from the default of 1000 on purpose: nLammGrid is the grid in use and nGridSize the
  // default, and Cancel must not copy one over the other.
  nLammGrid = 300;
  ASSERT_TRUE(AllocLammArrays());
  // Kept for comparison after the command: a reallocation for the entered 500 points would show in
  // the array size or in this address.
  double* const radius = pLammRadius;
  host.answerParam({{IDC_LP_GRID_SIZE, "500"}, {IDC_LP_CLAVERIE, "1"}, {IDC_LP_TOLERANCE, "5"}}, IDCANCEL);
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(nGridSize, 1000);
  EXPECT_EQ(nLammGrid, 300);
  EXPECT_EQ(bClaverieAlgorithm, 0);
  EXPECT_FLOAT_EQ(xFitTolerance, 0.01f);
  EXPECT_EQ(pLammRadius, radius);
  EXPECT_EQ(nLammArraysSize, 300);
  EXPECT_FALSE(OptionsFileWritten());
  // The one thing asked is the dialog itself, so no question about saving followed.
  EXPECT_EQ(host.asked().size(), 1u);
}

TEST_F(LammOptionsCommand, OkWithoutChangeAsksNothingAndWritesNothing) {
  // An empty answer accepts the fields as shown. The command has to find no difference between
  // them and the current options, or it would ask about saving.
  host.answerParam({}, IDOK);
  EXPECT_EQ(Run(), IDOK);
  EXPECT_EQ(host.asked().size(), 1u);
  EXPECT_FALSE(OptionsFileWritten());
  EXPECT_EQ(nGridSize, 1000);
  EXPECT_EQ(bMovingHatAlgorithm, 1);
}

TEST_F(LammOptionsCommand, NewGridSizeReallocatesAndIsSavedOnYes) {
  ASSERT_TRUE(AllocLammArrays());
  EXPECT_EQ(nLammArraysSize, 1000);
  host.answerParam({{IDC_LP_GRID_SIZE, "500"}}, IDOK).answerMessage(IDYES);
  EXPECT_EQ(Run(), IDOK);
  EXPECT_EQ(nGridSize, 500);
  EXPECT_EQ(nLammGrid, 500);
  EXPECT_EQ(nContiRememberedGrid, 500);
  EXPECT_EQ(nLammArraysSize, 500);
  // Point 500 was an inner point of the old 1000-point grid. That it now lies on Bottom shows that
  // the radii were computed anew, not just the memory resized.
  EXPECT_DOUBLE_EQ(pLammRadius[500], Bottom);
  EXPECT_EQ(host.countContaining("save new parameters as default?"), 1);
  EXPECT_EQ(host.asked().back().caption, "LAMM EQUATION PARAMETERS");
  ASSERT_TRUE(OptionsFileWritten());
  // The grid size is the fifth line of the file, written as a real number with six decimals
  // although it is a whole number.
  EXPECT_EQ(testkit::SplitLines(testkit::ReadFile(dir.file("ravlenlammparams.ini")))[4], "500.000000");
}

// Every option edited in the dialog and saved: the file holds exactly the stored bytes.
TEST_F(LammOptionsCommand, TheDialogWritesTheStoredFileOfItsValues) {
  host.answerParam({{IDC_LP_AUTO_THRESHOLD, "7.5"},
                    {IDC_LP_SHUT_OFF_BACKDIFF, "0"},
                    {IDC_LP_BACKDIFF_LEVEL, "2.5e-3"},
                    {IDC_LP_AUTO_GRID_SIZE, "0"},
                    {IDC_LP_GRID_SIZE, "640"},
                    {IDC_LP_POINTS_PER_SIGMA, "6.5"},
                    {IDC_LP_GRID_UPPER, "1800"},
                    {IDC_LP_GRID_LOWER, "60"},
                    {IDC_LP_TIMES_FROM_W2T, "1"},
                    {IDC_LP_RAMP_ROTOR, "0"},
                    {IDC_LP_CHECK_ACCELERATION, "0"},
                    {IDC_LP_CLAVERIE, "1"},
                    {IDC_LP_AUTO_ALGORITHM, "0"},
                    {IDC_LP_FIXED_DT, "1"},
                    {IDC_LP_AUTO_SGRID, "0"},
                    {IDC_LP_SGRID_VALUE, "3.25"},
                    {IDC_LP_TOLERANCE, "2"},
                    {IDC_LP_MAX_DC, "0.75"},
                    {IDC_LP_OPTIMIZE_LEVEL, "45"},
                    {IDC_LP_OPTIMIZE_SPACING, "0"},
                    {IDC_LP_TRUNCATE, "0"},
                    {IDC_LP_TRUNCATE_LOG10, "-5"},
                    {IDC_LP_TIME_RESOLUTION, "1"},
                    {IDC_LP_RADIAL_RESOLUTION, "1"},
                    {IDC_LP_SCANNER_SPEED, "1.5"},
                    {IDC_LP_CONVOLUTION_RANGE, "0.012"}},
                   IDOK)
      .answerMessage(IDYES);
  EXPECT_EQ(Run(), IDOK);
  // The comparison is byte for byte, so a change in the order of the lines or in the number format
  // fails here even if the file could still be read back.
  EXPECT_EQ(testkit::ReadFile(dir.file("ravlenlammparams.ini")), StoredOptionsFile("after_dialog.ini"));
}

TEST_F(LammOptionsCommand, GridSizeTakesTheIntegerPartAndNoSaveOnNo) {
  // The fraction is cut off, not rounded: 750.9 gives 750, where rounding would give 751.
  // Answering No keeps the new grid for this run and leaves the file unwritten.
  host.answerParam({{IDC_LP_GRID_SIZE, "750.9"}}, IDOK).answerMessage(IDNO);
  Run();
  EXPECT_EQ(nGridSize, 750);
  EXPECT_EQ(nLammGrid, 750);
  EXPECT_EQ(nLammArraysAllocated, 0);  // no arrays: nothing to reallocate
  EXPECT_FALSE(OptionsFileWritten());
}

TEST_F(LammOptionsCommand, AlgorithmChoice) {
  // Claverie explicitly: the moving frame goes, and with it the arrays made for it.
  ASSERT_TRUE(AllocLammArrays());
  // Unlike a new grid size, which replaces the arrays at once, a change of algorithm frees them
  // and leaves them unallocated.
  host.answerParam({{IDC_LP_CLAVERIE, "1"}}, IDOK).answerMessage(IDNO);
  Run();
  EXPECT_EQ(bAutoFEAlgorithm, 0);
  EXPECT_EQ(bClaverieAlgorithm, 1);
  EXPECT_EQ(bMovingHatAlgorithm, 0);
  EXPECT_EQ(nLammArraysAllocated, 0);

  // Back to "automatic": the moving-frame flag is set again, the static grid cleared.
  host.answerParam({{IDC_LP_AUTO_ALGORITHM, "1"}}, IDOK).answerMessage(IDNO);
  // The answer names just the button that is switched on. The flags below show that the earlier
  // Claverie choice is cleared along with it.
  Run();
  EXPECT_EQ(bAutoFEAlgorithm, 1);
  EXPECT_EQ(bClaverieAlgorithm, 0);
  EXPECT_EQ(bMovingHatAlgorithm, 1);
}

TEST_F(LammOptionsCommand, NegativeNumbersAreRefusedExceptForTheTruncationLogarithm) {
  // The refused -5 brings one message, and the dialog then takes the second set of entries. There
  // the -5 is a base-10 logarithm, so it is accepted and gives a threshold of 10^-5.
  host.answerParam({{IDC_LP_GRID_SIZE, "-5"}}, IDOK)
      .answerParam({{IDC_LP_GRID_SIZE, "1000"}, {IDC_LP_TRUNCATE_LOG10, "-5"}}, IDOK)
      .answerMessage(IDNO);
  EXPECT_EQ(Run(), IDOK);
  EXPECT_EQ(host.countContaining("Invalid Entry"), 1);
  EXPECT_EQ(nGridSize, 1000);
  EXPECT_NEAR(xTruncateThreshold, 1e-5, 1e-12);
}

TEST_F(LammOptionsCommand, TextsThatAreNoNumbersAreRefused) {
  // A plain strtod would let several of these through: it reads "nan", turns "1e999" into infinity
  // and yields zero for "-0" and for an empty text. The dialog has to refuse them itself.
  for (const char* text : {"abc", "-0", "", "nan", "1e999"}) {
    // Drops the answers and the record of the previous text, so that the count of one below holds
    // for each text separately.
    host.clear();
    // A refused entry does not end the dialog, so a second answer is needed to leave it. Cancel
    // keeps the tolerance at its old value.
    host.answerParam({{IDC_LP_TOLERANCE, text}}, IDOK).answerParam({}, IDCANCEL);
    EXPECT_EQ(Run(), IDCANCEL) << text;
    EXPECT_EQ(host.countContaining("Invalid Entry"), 1) << text;
  }
  EXPECT_FLOAT_EQ(xFitTolerance, 0.01f);
}

TEST_F(LammOptionsCommand, ToleranceIsEnteredInPercent) {
  host.answerParam({{IDC_LP_TOLERANCE, "0.5"}}, IDOK).answerMessage(IDNO);
  Run();
  // The entry is divided by 100: 0.5 percent is stored as 0.005.
  EXPECT_FLOAT_EQ(xFitTolerance, 0.005f);
}

TEST_F(LammOptionsCommand, MaxDcSetsTheStepThresholdsOnlyWhenChanged) {
  host.answerParam({}, IDOK);
  Run();
  EXPECT_DOUBLE_EQ(xDtMaxRelIncrease, 1.0);
  EXPECT_DOUBLE_EQ(xDtMinRelIncrease, 0.1);
  EXPECT_DOUBLE_EQ(xDtTargetRelIncrease, 0.5);
  // The thresholds that follow from 0.5 (0.5, 0.025, 0.1) do not stand in the proportions of the
  // initial ones (1.0, 0.1, 0.5). Recomputing them on every OK would therefore alter the settings
  // of a user who changed nothing.
  host.answerParam({{IDC_LP_MAX_DC, "0.5"}}, IDOK).answerMessage(IDNO);
  Run();
  EXPECT_DOUBLE_EQ(xFixedDt, 0.5);
  EXPECT_DOUBLE_EQ(xDtMaxRelIncrease, 0.5);
  EXPECT_DOUBLE_EQ(xDtMinRelIncrease, 0.025);
  EXPECT_DOUBLE_EQ(xDtTargetRelIncrease, 0.1);
}

TEST_F(LammOptionsCommand, TimesFromW2tAndBack) {
  LoadTwoScans();
  host.answerParam({{IDC_LP_TIMES_FROM_W2T, "1"}}, IDOK).answerMessage(IDNO);
  Run();
  EXPECT_EQ(bTimesFromW2t, 1);
  EXPECT_EQ(bRampOmega, 0);
  // 1.0e7 / (3000 pi / 30)^2 = 1.0e7 / 98696 = 101.32 s
  EXPECT_NEAR(pScanHeaders[1].dTime, 101.32, 0.01);
  // The second scan comes to about 729.5 s: 50000 rpm is 5236 rad/s, its square 2.7416e7, and
  // 2.0e10 / 2.7416e7 = 729.5. Its recorded time is 800 s.
  EXPECT_NEAR(pScanHeaders[2].dTime, 2.0e10 / std::pow(50000 * 3.14159265358979 / 30, 2), 1e-6);
  // The conversion replaces dTime but leaves dRecordedTime alone, which keeps the original time at
  // hand for the way back to 150 s and 800 s.
  EXPECT_DOUBLE_EQ(pScanHeaders[1].dRecordedTime, 150.0);

  host.answerParam({{IDC_LP_RAMP_ROTOR, "1"}}, IDOK).answerMessage(IDNO);
  Run();
  EXPECT_EQ(bTimesFromW2t, 0);
  EXPECT_EQ(bRampOmega, 1);
  EXPECT_DOUBLE_EQ(pScanHeaders[1].dTime, 150.0);
  EXPECT_DOUBLE_EQ(pScanHeaders[2].dTime, 800.0);
}

TEST_F(LammOptionsCommand, SpeedStepsWithoutDataFallBackToTheRampedRotor) {
  // The acceleration check is off beforehand and also left off in the dialog, so the 1 expected at
  // the end can come from nothing but the fallback.
  bCheckRotorAcceleration = 0;
  int reloads = 0;
  const SpeedStepActions steps{[&] {
                                 ++reloads;
                                 return true;
                               },
                               {}};
  host.answerParam({{IDC_LP_SPEED_STEPS, "1"}, {IDC_LP_CHECK_ACCELERATION, "0"}}, IDOK).answerMessage(IDNO);
  Run(steps);
  EXPECT_EQ(host.countContaining("Please Load SV Data First"), 1);
  EXPECT_EQ(reloads, 0);
  EXPECT_EQ(bRampOmega, 1);
  EXPECT_EQ(bTimesFromW2t, 0);
  EXPECT_EQ(bCheckRotorAcceleration, 1);
}

TEST_F(LammOptionsCommand, SpeedStepsAreReloadedWithDataAndDroppedWhenLeft) {
  LoadTwoScans();
  int reloads = 0, drops = 0;
  const SpeedStepActions steps{[&] {
                                 ++reloads;
                                 // The command reads this flag at the next showing to mark speed
                                 // steps as the current rotor choice, so the action has to set it
                                 // as a successful reload does.
                                 bVariableSpeed = 1;
                                 return true;
                               },
                               [&] { ++drops; }};
  host.answerParam({{IDC_LP_SPEED_STEPS, "1"}}, IDOK);
  Run(steps);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(bVariableSpeed, 1);
  EXPECT_EQ(bRampOmega, 1);
  // The speed-step choice alone does not ask to save.
  EXPECT_EQ(host.countContaining("save new parameters"), 0);

  // Shown again: "using speedsteps" is the rotor choice, the acceleration check is shown clear.
  host.answerParam({}, IDOK);
  Run(steps);
  EXPECT_EQ(buffer.stSpeedSteps, 1u);
  EXPECT_EQ(buffer.stRampRotor, 0u);
  EXPECT_EQ(bRampOmega, 1);
  EXPECT_EQ(bTimesFromW2t, 0);
  // Still one: accepting the dialog with speed steps already in use does not load them a second
  // time.
  EXPECT_EQ(reloads, 1);

  host.answerParam({{IDC_LP_RAMP_ROTOR, "1"}, {IDC_LP_CHECK_ACCELERATION, "1"}}, IDOK);
  Run(steps);
  EXPECT_EQ(drops, 1);
  // The drop action of this test merely counts its calls, so it is the command itself that clears
  // the flag.
  EXPECT_EQ(bVariableSpeed, 0);
}

TEST_F(LammOptionsCommand, LeavingTheMovingFrameClearsItsFixedStepAndShowsTheDialogAgain) {
  // The automatic choice is switched off so that the moving frame counts as chosen by hand, the
  // state in which a fixed step can be in force.
  bAutoFEAlgorithm = 0;
  bFixedDt = 1;
  // Two dialog answers are queued because the command shows the dialog again once it has cleared
  // the fixed step. The empty one accepts that second showing as it stands.
  host.answerParam({{IDC_LP_CLAVERIE, "1"}}, IDOK).answerParam({}, IDOK).answerMessage(IDNO);
  Run();
  EXPECT_EQ(host.countContaining("switching off fixed dt - confirm"), 1);
  // The second showing changes nothing more; the question comes once, for the first.
  EXPECT_EQ(host.countContaining("save new parameters"), 1);
  EXPECT_EQ(bFixedDt, 0);
  EXPECT_EQ(bClaverieAlgorithm, 1);
  EXPECT_TRUE(host.allAnswersUsed());
}

TEST_F(LammOptionsCommand, DataKindsRestrictTheOptions) {
  bFluorescenceData = 1;
  // No message answer is queued here: the refused option falls back to its old value, so nothing
  // is left to save.
  host.answerParam({{IDC_LP_TIME_RESOLUTION, "1"}}, IDOK);
  Run();
  EXPECT_EQ(bSimulateTimeResolution, 0);
  EXPECT_EQ(host.countContaining("scan time correction for fluorescence data not yet implemented"), 1);

  bIntensityData = 1;
  host.answerParam({{IDC_LP_EXPERIMENTAL_INITIAL, "1"}}, IDOK);
  Run();
  EXPECT_EQ(bExperimentalInitialDistribution, 0);
  EXPECT_EQ(bConstantInitialDistribution, 1);

  bIntensityData = 0;
  bInhomogeneousSolvent = 1;
  // A plain OK is enough, because the message concerns the truncation setting as it stands and not
  // a new entry.
  host.answerParam({}, IDOK);
  Run();
  // The text is matched exactly as the message spells it, so the two have to be changed together.
  EXPECT_EQ(host.countContaining("dyanmically trucate grid"), 1);
}

TEST_F(LammOptionsCommand, ExperimentalInitialDistributionExcludesRampAndW2tTimes) {
  LoadTwoScans();
  // The two choices conflict and the experimental distribution wins. The first scan therefore
  // keeps its recorded 150 s instead of the 101.32 s that omega^2 t would give.
  host.answerParam({{IDC_LP_EXPERIMENTAL_INITIAL, "1"}, {IDC_LP_TIMES_FROM_W2T, "1"}}, IDOK)
      .answerMessage(IDNO);
  Run();
  EXPECT_EQ(bExperimentalInitialDistribution, 1);
  EXPECT_EQ(bConstantInitialDistribution, 0);
  EXPECT_EQ(bTimesFromW2t, 0);
  EXPECT_EQ(bRampOmega, 0);
  EXPECT_DOUBLE_EQ(pScanHeaders[1].dTime, 150.0);
}

// The dialog's layout (resource 631) and the buffer's bindings fit together: every control of the
// layout that holds a value has its field, and the radio buttons form the two groups.
TEST_F(LammOptionsCommand, LayoutAndBindingsOfTheDialogFitTogether) {
  platform::ParamDialog d;
  ASSERT_EQ(platform::BuildParamDialog(Dialog631(), LammPBindings(), buffer, &d),
            platform::kParamDialogBuilt);
  // Counts the controls that carry a value, so adding or removing one in the layout means
  // adjusting this number and the bindings together.
  EXPECT_EQ(d.Values().size(), 29u);
  // The group numbers are compared with each other and not with fixed values, so renumbering the
  // groups does no harm as long as each button stays with its own.
  const int rotor = d.find(IDC_LP_TIMES_FROM_W2T)->group, algorithm = d.find(IDC_LP_AUTO_ALGORITHM)->group;
  EXPECT_NE(rotor, algorithm);
  for (int id : {IDC_LP_RAMP_ROTOR, IDC_LP_SPEED_STEPS}) EXPECT_EQ(d.find(id)->group, rotor);
  for (int id : {IDC_LP_CLAVERIE, IDC_LP_MOVING_HAT}) EXPECT_EQ(d.find(id)->group, algorithm);
  EXPECT_EQ(d.find(IDC_LP_BACKDIFF_LEVEL)->box, "Backdiffusion");
  EXPECT_EQ(d.find(IDC_LP_SCANNER_SPEED)->box, "Account for Finite Resolution in ABS");
  EXPECT_EQ(d.find(IDC_LP_TOLERANCE)->box, "");
  EXPECT_EQ(d.boxes.size(), 5u);
}

TEST_F(LammOptionsCommand, BadEntryBeepsAndShowsInputError) {
  host.answerParam({{IDC_LP_POINTS_PER_SIGMA, "many"}}, IDOK).answerParam({}, IDCANCEL);
  EXPECT_EQ(Run(), IDCANCEL);
  ASSERT_GE(host.asked().size(), 2u);
  // Entry 0 is the dialog itself; the error box follows directly, before the dialog takes its next
  // answer.
  const testkit::Asked& box = host.asked()[1];
  EXPECT_EQ(box.kind, testkit::Asked::Kind::Message);
  EXPECT_EQ(box.caption, "Input Error");
  EXPECT_EQ(box.text, "Invalid Entry");
  EXPECT_EQ(host.beeps(), 1);
}

}  // namespace
