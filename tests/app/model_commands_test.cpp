// The model commands as the user gives them, with two absorbance scans at 20 C loaded: one table of
// commands with the state they start from and what they leave (refusals, model flags, check marks,
// fit-vector entries, working grid, solver arrays), then the behaviours that take more than one
// step (repeated prompts, help mode, the Run of the Faxen simulation, leaving the modes of the
// equilibrium tools).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/commands/command_modules.h"
#include "app/txla_app.h"
#include "distrib/conti_grid.h"
#include "numerics/hydrodynamics.h"
#include "numerics/physics.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "tests/app/model_commands_fixture.h"

namespace {

using modeltest::ModelCommandsTest;

// What a command does to the global solver arrays, which are allocated before it.
enum class Arrays { Reallocated, Untouched };

// One row of the table. A row with a refusal is checked only for that refusal and for nothing
// having changed, so its later fields are not read. For any other row, whatever flags and marks it
// leaves out are expected to be off.
struct ModelCase {
  // Also becomes the last part of the GoogleTest name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  const char* name;
  int id;
  // May be null. It runs before the solver arrays are allocated and before the flags and marks are
  // noted for comparison.
  std::function<void(ModelCommandsTest&)> before;  // the state and the answers the command starts from
  const char* refusal = nullptr;                   // the refusal's text: nothing may change
  // bMCDinS is listed here as well, although ModelFlags() leaves it out; the test looks it up
  // separately.
  std::vector<std::uint8_t*> flags = {};           // model flags set afterwards (every other one clear)
  std::vector<int> marks = {};                     // model items checked afterwards (the others not)
  // Keyed by the index into pFitParams, which counts from 1. A value of 0 is compared exactly,
  // others within a relative 2e-6, and entries not named here are not looked at.
  std::map<int, double> entries = {};              // fit-vector entries afterwards
  int grid = 0;                                    // nLammGrid afterwards (0: not checked)
  Arrays arrays = Arrays::Reallocated;
  // Runs last, after the checks common to the accepted commands, and may send further commands.
  std::function<void(ModelCommandsTest&)> after = nullptr;
};

// ---- States to start from ---------------------------------------------------------------------
void DlsData(ModelCommandsTest&) { bDLSData = 1; }
// Used while a case is being set up: whatever this command changes becomes part of the state that
// the tested command starts from.
void Select(ModelCommandsTest& t, int id) { t.w->SendCommand(id); }
// c(M) after a run: its molar-mass grid (the s column empty) and the distribution plot the grid
// set-up makes.
void CMAfterRun(ModelCommandsTest& t) {
  Select(t, CM_CONTINUOUS_CM);
  // A failed ASSERT leaves only this helper, not the test that called it; the test therefore asks
  // HasFailure() after the set-up.
  ASSERT_TRUE(SetupContiGrid());
  ASSERT_NE(pDistributionPlot, nullptr);
}

// The floor of 1e-30 keeps the division defined for y = 0. Any x other than 0 then gives a huge
// result, which is why expected zeros are compared directly instead.
double Relative(double x, double y) { return std::fabs(x - y) / std::max(std::fabs(y), 1e-30); }
// Goes from M to D and from M and D to s, at the temperature of the loaded scans. It gives the s
// ends expected when a c(M) range is carried over to c(s).
float SOfMAt20(float m) { return SFromMD(m, DFromM(m, 20), 20); }
// Buffer viscosity in poise of water at 20 C.
constexpr double kWaterPoise = 0.01002;
// Mass action of A + B <-> AB at the reacting system's start (signals 0.5, factors 1, K = 1):
// e = 0.5 + 0.5 + 1 = 2, complex = (2 - sqrt(4 - 1)) / 2.
const double kStartComplex = (2 - std::sqrt(3.0)) / 2;

// The rows are filled by position: name, id, set-up, refusal, flags, marks, entries, grid, arrays,
// last check. Two nullptr after the id thus mean no set-up and no refusal, and a row that stops
// early takes the defaults. The table is built during static initialisation, so a helper called in
// it works from the globals as they stand at start-up, not from what a case sets.
const ModelCase kCases[] = {
    // ---- Refusals --------------------------------------------------------------------------------
    {"LinearGeometryRefusesDlsData", 280, DlsData, "this model is not implemented for DLS data"},
    {"NonidealSingleRefusesEquilibriumData", 227, [](ModelCommandsTest&) { bEquilibriumData = 1; },
     "this model is not implemented for equilibrium data"},
    {"SizeAndShapeRefusesBufferMismatch", 595, [](ModelCommandsTest&) { bBufferSedCorrection = 1; },
     "this model does not work in buffer mismatch mode"},
    {"IRhRefusesWithoutDlsData", 503, nullptr, "need DLS data for this analysis"},
    {"CsNonidealRefusesNoiseFromCM", 585,
     [](ModelCommandsTest& t) {
       // The model before decides: with the same noise setting but c(s) in place of c(M), the
       // command is accepted, as the case CsNonidealAfterCsWithNoise shows.
       Select(t, CM_CONTINUOUS_CM);
       blocalFitTimeIndepNoise = 1;
     },
     "need to run normal c(s) first, to get estimates for baselines"},
    {"PresetEquilibriumRefusesAZeroSignalFactor", 523, [](ModelCommandsTest&) { xReactExtB = 0; },
     "the signal factors of A and B must not be 0:\nthe complex at equilibrium cannot be computed"},

    // ---- Discrete species and geometries ---------------------------------------------------------
    {"DiscreteFromStokesRadii",
     198,
     [](ModelCommandsTest& t) {
       // The flag is on only while the Stokes-radius model is entered. It is cleared again below,
       // so that the tested command starts from radii without light scattering data.
       bDLSData = 1;
       t.program.dialogs.answerPrompt(std::string("0.01002"));
       Select(t, CM_DLS_DISCRETE_STOKES_RADII);
       bDLSData = 0;
       // Given in nm, so the expected entry 1 is the D of 2.5e-9 m, scaled by 1e7 to units of 1e-7
       // cm^2/s. The second radius of 0 must come out as an entry of 0.
       pMorD[1] = 2.5f;  // nm
       pMorD[2] = 0;
       pbFitS[1] = 1;
       // Carries the edited component arrays into the fit vector, so it has to follow the edits.
       CopyParamsToFitVector();
     },
     nullptr,
     {&bDiscreteSpecies},
     {198},
     {{1, DFromStokesRadius(2.5e-9f, 20) * 1e7}, {2, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0}},
     1000,
     Arrays::Reallocated,
     [](ModelCommandsTest&) {
       // The set-up floated the s of component 1. None of the float marks may survive, and both
       // loops count from 1 with the last index included.
       for (int k = 1; k <= nFitParams; ++k) EXPECT_EQ(pbFitParams[k], 0) << k;
       for (int c = 1; c <= nComponents; ++c) EXPECT_EQ(pbComponentIncluded[c], 0) << c;
     }},
    {"ElectrophoresisGeometry",
     291,
     nullptr,
     nullptr,
     {&bDiscreteSpecies, &bElectrophoresis},
     {291},
     {{9, 0}, {12, 0}},
     0,
     Arrays::Reallocated,
     [](ModelCommandsTest&) {
       // The sum is rounded in float, so this comparison allows a few units in the last place.
       // Entry 14 below must equal Bottom exactly.
       EXPECT_FLOAT_EQ(Bottom, Meniscus + 0.4f);
       EXPECT_EQ(pFitParams[14], Bottom);
       // Starting from the M-and-s mode, the command has to switch it off itself.
       EXPECT_EQ(bFitMAndS, 0);  // D and s
       EXPECT_EQ(bClaverieAlgorithm, 1);
       EXPECT_EQ(bMovingHatAlgorithm, 0);
     }},
    {"ZoneSpeciesFloatTheLamella",
     246,
     nullptr,
     nullptr,
     {&bDiscreteSpecies, &bZoneCentrifugation},
     {246},
     {{23, 0.1}},
     0,
     Arrays::Reallocated,
     [](ModelCommandsTest&) {
       // The table checks that entry 23 holds 0.1; this checks that it is floated as well.
       EXPECT_EQ(pbFitParams[23], 1);
       EXPECT_EQ(pbComponentIncluded[4], 0);
       EXPECT_EQ(bMovingHatAlgorithm, 1);
     }},
    {"LinearGeometryOnTheStaticGrid",
     280,
     nullptr,
     nullptr,
     {&bDiscreteSpecies, &bLinearLammEquation},
     {280},
     {{9, 0}, {10, 0}, {11, 0}, {12, 0}},
     0,
     Arrays::Reallocated,
     [](ModelCommandsTest&) {
       // The three solver choices are checked together: the command must leave Claverie on and
       // both others off.
       EXPECT_EQ(bClaverieAlgorithm, 1);
       EXPECT_EQ(bAutoFEAlgorithm, 0);
       EXPECT_EQ(bMovingHatAlgorithm, 0);
     }},
    {"HelpModeLeftPendingByTheConstantAreaGeometry",
     282,
     [](ModelCommandsTest& t) { t.w->bHelpMode = 1; },
     nullptr,
     {&bDiscreteSpecies, &bSpecialGeometry282},
     {},
     {},
     0,
     Arrays::Reallocated,
     [](ModelCommandsTest& t) {
       // Command 282 selects its model without using up the help mode. The next model command does
       // use it up, so it changes no model and the flag of 282 stays set.
       EXPECT_EQ(t.w->bHelpMode, 1);
       t.w->SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);  // shows the help page instead
       EXPECT_EQ(t.w->bHelpMode, 0);
       EXPECT_EQ(bSpecialGeometry282, 1);
     }},

    // ---- Interacting and non-ideal systems --------------------------------------------------------
    {"MonomerDimerStartsFixed",
     197,
     [](ModelCommandsTest&) { pbFitParams[5] = 1; },
     nullptr,
     {&bMonomerDimer},
     {},
     {},
     0,
     Arrays::Reallocated,
     [](ModelCommandsTest&) {
       // The set-up floated entry 5, so the loop shows that the command clears the marks and does
       // not merely find them clear.
       for (int k = 1; k <= nFitParams; ++k) EXPECT_EQ(pbFitParams[k], 0) << k;
       EXPECT_EQ(bFitMAndS, 1);  // unchanged
     }},
    {"MonomerTetramerOctamer",
     520,
     nullptr,
     nullptr,
     {&bMonomer148},
     {},
     {{1, 34237}, {2, 136948}, {12, 273896}, {3, 3.155}, {7, 7.4048}, {5, 2.2}, {6, 6.03}, {8, 9.06}},
     0,
     Arrays::Reallocated,
     [](ModelCommandsTest&) { EXPECT_EQ(bFitMAndS, 1); }},
    {"MonomerDimerTetramerInTheDAndSMode",
     228,
     [](ModelCommandsTest& t) { ToggleFitMAndS(*t.w); },
     nullptr,
     {&bMonomer124},
     {},
     {{1, 34237}, {2, 68474}, {12, 136948}},
     0,
     Arrays::Reallocated,
     [](ModelCommandsTest&) {
       // The set-up toggled the mode away from M and s, so a 1 here was set by the command. The
       // masses in the table follow the monomer: 34237, twice that is 68474, and four times is
       // 136948.
       EXPECT_EQ(bFitMAndS, 1);
       EXPECT_EQ(bClaverieAlgorithm, 1);
     }},
    {"NonidealSingleLeavesTheMAndSMode",
     227,
     nullptr,
     nullptr,
     {&bNonidealSingle},
     {227},
     {{10, -8}, {11, -8}},
     0,
     Arrays::Reallocated,
     [](ModelCommandsTest&) { EXPECT_EQ(bFitMAndS, 0); }},
    {"NonidealMultipleStartsFixed",
     893,
     [](ModelCommandsTest&) { ExtraParams[28].bFit = 1; },
     nullptr,
     {&bNonidealMultiSpecies},
     {893},
     {{10, -8}, {11, -8}, {25, 6.5}},
     0,
     Arrays::Reallocated,
     [](ModelCommandsTest&) {
       EXPECT_EQ(bFitMAndS, 0);
       // The set-up turned on the fit mark of extra parameter 28, and no mark in the vector may be
       // left on.
       for (int k = 1; k <= nFitParams; ++k) EXPECT_EQ(pbFitParams[k], 0) << k;
     }},
    {"ReactingSystemInTheMAndSMode",
     267,
     [](ModelCommandsTest& t) { ToggleFitMAndS(*t.w); },
     nullptr,
     {&bABComplex},
     {},
     {{9, 0.5},
      {10, 0.5},
      {1, 100000},
      {2, 100000},
      {3, 200000},
      {5, 7},
      {6, 7},
      {7, 11},
      {11, kStartComplex}},
     0,
     Arrays::Reallocated,
     [](ModelCommandsTest&) {
       // Set by the command, as the set-up had toggled it off. The expected complex is (2 -
       // 1.7321) / 2 = 0.1340, which satisfies the mass action with K = 1: (0.5 - 0.1340)^2 =
       // 0.1340.
       EXPECT_EQ(bFitMAndS, 1);
       EXPECT_NE(ppReactingSystemSet[1], nullptr);  // the arrays follow the new model
     }},
    {"EquilibriumAnalysisWarnsWithoutEquilibriumData",
     284,
     nullptr,
     nullptr,
     {&bEquilibriumAnalysis},
     {},
     {},
     0,
     Arrays::Untouched,
     [](ModelCommandsTest& t) {
       // The message is a warning and no refusal: the model flag is set all the same, and both
       // kinds of noise are switched on.
       EXPECT_TRUE(t.Told("Equilibrium Analysis", "please load equilibrium data"));
       EXPECT_EQ(blocalFitTimeIndepNoise, 1);
       EXPECT_EQ(blocalFitRINoise, 1);
     }},
    {"PresetEquilibriumComputesTheComplex",
     523,
     nullptr,
     nullptr,
     {&bEquilibriumABAnalysis},
     {},
     {{11, kStartComplex}, {5, 1}, {6, 1}, {7, 1}, {3, 200000}},
     0,
     Arrays::Untouched,
     [](ModelCommandsTest& t) {
       // Here too the warning does not stop the command: entry 11 holds the computed complex.
       EXPECT_TRUE(t.Told("Equilibrium Analysis", "please load equilibrium data"));
     }},

    // ---- Continuous distributions ---------------------------------------------------------------
    {"CMFromDiscreteKeepsMolarMassEnds",
     235,
     nullptr,
     nullptr,
     {&bContinuousModel},
     {235},
     {{1, 10000},
      {5, 500000},
      {9, 100},
      {11, 1.2},
      {3, 0.73},
      {7, 1.0},
      {12, kWaterPoise},
      {4, 0.3},
      {2, 0.95}},
     500},
    {"CMFromDiscreteConvertsSEnds",
     235,
     [](ModelCommandsTest&) {
       // Ends as small as 1 and 20 are read as s values and converted to molar masses, whereas the
       // case before keeps its ends of 10000 and 500000.
       MCDsmin = 1;
       MCDsmax = 20;
     },
     nullptr,
     {&bContinuousModel},
     {235},
     {{1, CalculateM(1)}, {5, CalculateM(20)}},
     500},
    {"CMFromCsConvertsInPlace",
     235,
     [](ModelCommandsTest& t) {
       Select(t, CM_CONTINUOUS_CS);
       // Cleared after c(s) is selected, so that the check at the end sees only what the c(M)
       // command does.
       bChangedSinceRun = 0;
     },
     nullptr,
     {&bContinuousModel},
     {235},
     {{1, 10000}, {5, 500000}},
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest&) { EXPECT_EQ(bChangedSinceRun, 0); }},  // no reset
    {"CMLeavesTheExtrapolation",  // whose grid of 1 to 10 S becomes molar masses
     235,
     [](ModelCommandsTest& t) {
       // Selecting the extrapolation asks a question, so its answer must be queued before the
       // Select below.
       t.program.dialogs.answerMessage(platform::IDNO);
       Select(t, CM_LSGS_EXTRAPOLATION);
     },
     nullptr,
     {&bContinuousModel},
     {235},
     {{1, CalculateM(1)}, {5, CalculateM(10)}},
     500},
    {"CsFromDiscrete", 275, nullptr, nullptr, {&bContinuousModel, &bMCDinS}, {275}, {{1, 0}, {5, 15}}, 500},
    {"CsFromARunOfCMConvertsTheEndsToS",
     275,
     CMAfterRun,
     nullptr,
     {&bContinuousModel, &bMCDinS},
     {275},
     {{1, SOfMAt20(10000)}, {5, SOfMAt20(500000)}},
     500,
     Arrays::Untouched,
     [](ModelCommandsTest& t) {
       // The ends of the c(M) run, 10000 and 500000, reappear as their s values. The user gets
       // this note with an empty caption, and no solver array is allocated anew.
       EXPECT_TRUE(t.Told("", "may need to recalculate before integrating distribution data"));
     }},
    {"CsFromZoneCsLeavesTheBandLoading",
     275,
     [](ModelCommandsTest& t) { Select(t, CM_ZONE_CENTRIFUGATION_CS); },
     nullptr,
     {&bContinuousModel, &bMCDinS},
     {275},
     {{1, 0}, {5, 15}},
     500},
    {"CsWithMsTable",
     587,
     nullptr,
     nullptr,
     {&bContinuousModel, &bCsWithMsTable},
     {587},
     {{1, 2}, {5, 20}, {10, 350}, {6, 0}},
     500},
    {"CsWithDiscreteComponentByD",
     531,
     [](ModelCommandsTest& t) { ToggleFitMAndS(*t.w); },
     nullptr,
     {&bContinuousModel, &bCsPlusDiscreteD},
     {531},
     {{1, 0}, {5, 20}, {10, 1}},
     500},
    {"CsScalingLaw",
     872,
     nullptr,
     nullptr,
     {&bContinuousModel, &bCsScalingLaw},
     {872},
     {{1, 0.5}, {5, 20}, {11, 0.003}, {18, 0.667}},
     500},
    {"CsFf0WithDiscrete",
     598,
     [](ModelCommandsTest&) { xRadialResolution = 0.003f; },
     nullptr,
     {&bContinuousModel, &bCsff0PlusDiscrete},
     {598},
     {{1, 0.1}, {5, 20}, {10, 1}, {6, 2}, {8, 10}, {16, 350}},
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest&) { EXPECT_EQ(xReg2DWeight, 1.0f); }},
    {"CsNonidealAfterCsWithNoise",
     585,
     [](ModelCommandsTest& t) {
       // The accepted counterpart of CsNonidealRefusesNoiseFromCM: the noise estimates now come
       // from c(s).
       Select(t, CM_CONTINUOUS_CS);
       blocalFitTimeIndepNoise = 1;
     },
     nullptr,
     {&bContinuousModel, &bCsPlusNonidealDiscrete},
     {},
     {{1, 0}, {5, 20}, {10, 350}, {6, 0}, {20, -8}, {21, -8}},
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest&) { EXPECT_EQ(bFitMAndS, 1); }},
    {"CsConformationalChange",
     514,
     nullptr,
     nullptr,
     {&bContinuousModel, &bCsConformationalChange},
     {514},
     {{1, 0}, {5, 20}, {10, 200000}, {6, 7}, {8, 10}},
     500},
    {"CsBimodalFf0",
     548,
     [](ModelCommandsTest&) { bFitFf0Second = 1; },
     nullptr,
     {&bContinuousModel, &bCsBimodalFf0},
     {548},
     {{1, 0}, {5, 20}, {10, 2}, {6, 10}, {8, 20}},
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest&) { EXPECT_EQ(pbFitParams[6], 1); }},
    {"CsBimodalFf0WithDiscrete",
     870,
     [](ModelCommandsTest&) { xDiscreteS = 4; },
     nullptr,
     {&bContinuousModel, &bCsBimodalFf0PlusDiscrete},
     {870},
     {{1, 0}, {5, 20}, {10, 2}, {6, 10}, {8, 20}, {16, 350}, {17, 4}},
     500},
    {"CsFixFf0FloatingVbar",
     602,
     nullptr,
     nullptr,
     {&bContinuousModel, &bCsFixFf0FloatVbar},
     {602},
     {{1, 2}, {5, 20}, {11, 0.73}, {3, 1.2}},
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest&) { EXPECT_EQ(bFitFrictionalRatio, 0); }},
    {"CsWormlikeChain",
     603,
     nullptr,
     nullptr,
     {&bContinuousModel, &bCsWormlikeChain},
     {603},
     {{1, 2}, {5, 20}, {11, 36}, {10, 23}, {6, 9000}, {8, 0.4}},
     500},
    {"CsLinearRods",
     521,
     [](ModelCommandsTest&) { xRodMassPerLength = 3500; },
     nullptr,
     {&bContinuousModel, &bCsLinearRods},
     {},
     {{1, 2}, {5, 20}, {11, 3500}},
     500},
    {"CsFf0AtFullResolutionNeedsPreAveraging", 595, nullptr,
     "radial pre-averaging of data points is recommended (at 0.003)!)\n(Loading Options->Set Radial "
     "Resolution)"},
    {"CsInvariantDFromDiscrete",
     526,
     nullptr,
     nullptr,
     {&bContinuousModel, &bCsInvariantD},
     {526},
     {{1, 2}, {5, 20}},
     500},
    {"CsInvariantDAfterARunOfCM",
     526,
     CMAfterRun,
     nullptr,
     {&bContinuousModel, &bCsInvariantD},
     {526},
     {{1, 1}, {5, 10}},
     500},
    {"ZoneCsWithTikhonov",
     511,
     nullptr,
     nullptr,
     {&bContinuousModel, &bMCDinS, &bZoneCs, &bZoneCentrifugation},
     {511},
     {{2, 0.99}, {1, SOfMAt20(10000)}, {5, SOfMAt20(500000)}, {23, 0.1}},  // the c(M) ends as s
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest& t) {
       EXPECT_EQ(bRegTikhonov, 1);
       // Checked by itself because the regularization item is not among the model items: it is on
       // here, yet the list of checked model items is just {511}.
       EXPECT_TRUE(t.w->IsMenuItemChecked(CM_REGULARIZATION_2ND_DERIVATIVE));
       EXPECT_EQ(pbFitParams[23], 1);
     }},
    {"CMInvariantDIsBuoyant",
     277,
     nullptr,
     nullptr,
     {&bContinuousModel, &bCMInvariantD},
     {235, 277},
     {{1, 10000}, {5, 500000}},
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest& t) { EXPECT_TRUE(t.Told(kApplicationName, "distribution will be c(Mbuoyant)")); }},
    {"FMScalingLawWithoutCalibration",
     887,
     [](ModelCommandsTest& t) {
       t.program.dialogs.answerMessage(platform::IDNO);  // "enter new s(M) power-law calibration?"
       // Floated beforehand, so that the checks below can tell that the command itself turns the
       // exponent's mark off.
       bFitScalingBs = 1;
     },
     nullptr,
     {&bContinuousModel, &bFMScalingLaw},
     {887},
     {{1, 10000}, {5, 500000}, {11, 0.003}, {18, 0.667}},
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest& t) {
       EXPECT_EQ(pbFitParams[18], 0);  // the exponent starts fixed
       EXPECT_EQ(bFitScalingBs, 0);
       EXPECT_EQ(bCalibrationScreen, 1);
       EXPECT_EQ(bRegTikhonov, 1);
       EXPECT_TRUE(t.Told("C(M) POWERLAW", "enter new s(M) power-law calibration?"));
     }},
    {"CMPowerLawWithoutItsCoefficients",
     278,
     [](ModelCommandsTest& t) {
       // The first prompt is cancelled and the second answered. One missing coefficient is enough
       // to drop s(M), which leaves the plain c(M) with item 235 checked.
       t.program.dialogs.answerPrompt(std::nullopt).answerPrompt(std::string("0.5"));
     },
     nullptr,
     {&bContinuousModel},
     {235},
     {},
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest& t) {
       EXPECT_TRUE(t.Told(kApplicationName, "information missing, switching off s(M)"));
       // The 0.5 typed at the second prompt is not kept, and the coefficient stands at 0.47. The
       // exact comparison works because no float rounding lies between the two values.
       EXPECT_EQ(xSofMCoeffB, 0.47);
     }},
    {"CMVbarPriorWithoutItsScale",
     279,
     [](ModelCommandsTest& t) {
       // Only the last of three prompts is cancelled, yet the values already typed are dropped
       // too: the offset ends at 1.04248 and not at the 1 given here.
       t.program.dialogs.answerPrompt(std::string("1"))
           .answerPrompt(std::string("0.02"))
           .answerPrompt(std::nullopt);
     },
     nullptr,
     {&bContinuousModel},
     {235},
     {},
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest& t) {
       EXPECT_TRUE(t.Told(kApplicationName, "information missing, switching off vbar(M)"));
       EXPECT_EQ(xVbarMOffset, 1.04248);
     }},

    // ---- Apparent distributions, boundary analyses, light scattering -----------------------------
    {"LsgsSwitchesToTikhonovAndW2tTimes",
     288,
     nullptr,
     nullptr,
     {&bContinuousModel, &bMCDinS, &bLsGStar},
     {288},
     {{2, 0.683}, {9, 100}, {1, 1}, {5, 20}},
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest& t) {
       EXPECT_EQ(bRegTikhonov, 1);
       EXPECT_EQ(t.program.dialogs.countContaining("switching on times from w^2t option"), 1);
       EXPECT_EQ(bTimesFromW2t, 1);
       // Records that this model switched the times over, which is what lets a later model give
       // the recorded times back.
       EXPECT_EQ(bW2tTimesByLsgs, 1);
     }},
    {"LsgsWithDiscreteComponentKeepsTheW2tTimes",
     539,
     nullptr,
     nullptr,
     {&bContinuousModel, &bMCDinS, &bLsGStarPlusDiscrete},
     {539},
     {{2, 0.683}, {9, 100}, {1, 1}, {5, 20}, {10, 350}, {6, 0}},
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest&) {
       EXPECT_EQ(bRegTikhonov, 1);
       EXPECT_EQ(bTimesFromW2t, 1);
       EXPECT_EQ(bW2tTimesByLsgs, 0);  // a later model keeps them
     }},
    // The zone and electrophoresis forms of ls-g*(s) clear the concentrations of the discrete
    // models but keep f/f0 and the buffer viscosity in entries 11 and 12: zeros there would reach
    // the distribution's hydrodynamics as f/f0 = 0 and a viscosity of 0.
    {"ZoneLsgsKeepsFrictionalRatioAndViscosity",
     510,
     nullptr,
     nullptr,
     {&bContinuousModel, &bMCDinS, &bLsGStar, &bZoneCentrifugation, &bZoneLsGStar},
     {510},
     {{2, 0.95}, {9, 100}, {1, 1}, {5, 20}, {10, 0}, {11, 1.0}, {12, kWaterPoise}, {23, 0.1}},
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest&) {
       EXPECT_EQ(xFrictionalRatio, 1.0f);
       // The relative viscosity is the buffer's over that of water, 0.01002 / 0.01002 = 1. A zero
       // in entry 12 would show here as 0.
       EXPECT_NEAR(RELVISCOSITY, 1.0, 1e-6);
       EXPECT_EQ(pbFitParams[23], 1);
       // Each flag is 0 or 1, so a sum of 0 means that none of the three solvers is chosen.
       EXPECT_EQ(bAutoFEAlgorithm + bMovingHatAlgorithm + bClaverieAlgorithm, 0);
     }},
    {"ElectrophoreticLsgvKeepsFrictionalRatioAndViscosity",
     501,
     nullptr,
     nullptr,
     {&bContinuousModel, &bMCDinS, &bLsGStar, &bElectrophoresisLsG},
     {501},
     {{2, 0.683}, {9, 100}, {1, 1}, {5, 20}, {10, 0}, {11, 1.2}, {12, kWaterPoise}},
     500,
     Arrays::Reallocated,
     [](ModelCommandsTest&) {
       // The same rule as for the zone form, here with f/f0 at 1.2 in entry 11.
       EXPECT_NEAR(RELVISCOSITY, 1.0, 1e-6);
       EXPECT_EQ(bAutoFEAlgorithm + bMovingHatAlgorithm + bClaverieAlgorithm, 0);
     }},
    {"LsgsExtrapolationAsksForItsPlot",
     293,
     [](ModelCommandsTest& t) { t.program.dialogs.answerMessage(platform::IDYES); },
     nullptr,
     {&bContinuousModel, &bBoundaryAnalysis, &bLsGExtrapolation},
     {293},
     {{1, 1}, {5, 10}, {9, 50}, {11, 20}, {2, 0.68}, {3, 3}},
     0,
     Arrays::Untouched,
     [](ModelCommandsTest& t) {
       // Follows from the IDYES queued in the set-up.
       EXPECT_EQ(bWantAnalysisPlot, 1);
       EXPECT_FLOAT_EQ(xRegConfidenceLevel, 0.9f);
       EXPECT_EQ(bRegShowBoth, 0);
       EXPECT_EQ(t.program.dialogs.countContaining("has not been fully examined"), 1);
     }},
    {"ElectrophoreticCvOnItsOwnGrid",
     513,
     [](ModelCommandsTest&) { bElectrophoresisData = 1; },
     nullptr,
     {&bContinuousModel, &bElectrophoresisCv, &bCMInvariantD, &bElectrophoresis},
     {513},
     {{2, 0.683}, {1, 1}, {5, 20}, {3, 0}, {12, kWaterPoise}},
     200,
     Arrays::Reallocated,
     [](ModelCommandsTest&) { EXPECT_EQ(nLammArraysSize, 500); }},  // by the base only
    {"ElectrophoreticCvRefusedWithoutItsData", 513, nullptr, "need electrophoresis data for this model"},
    {"IRhDistribution",
     503,
     DlsData,
     nullptr,
     {&bContinuousModel, &bDLSIRh},
     {503},
     {{1, 1}, {5, 50}, {2, 0.55}},
     500},
    {"IRhTimeCourse",
     522,
     DlsData,
     nullptr,
     {&bContinuousModel, &bDLSIRhTimeCourse},
     {522},
     {{1, 1}, {5, 50}, {2, 0.55}},
     500},
    {"IDDistribution",
     502,
     DlsData,
     nullptr,
     {&bContinuousModel, &bDLSID},
     {502},
     {{1, 0.1}, {5, 10}, {2, 0.55}},
     500},
    {"StokesRadiiFromD",
     536,
     [](ModelCommandsTest& t) {
       bDLSData = 1;
       // Switches from M and s to D and s, so that the values put into pMorD next are taken as
       // diffusion coefficients.
       ToggleFitMAndS(*t.w);
       pMorD[1] = 2.0f;  // 1e-7 cm^2/s
       pMorD[2] = 0;
       CopyParamsToFitVector();
       t.program.dialogs.answerPrompt(std::string("0.02004"));  // twice the viscosity of water
     },
     nullptr,
     {&bDiscreteSpecies, &bDlsStokesRadii},
     {536},
     {{1, StokesEinsteinD(2e-7f, 20) * 1e9 / 2}, {2, 0}},
     0,
     Arrays::Untouched,
     [](ModelCommandsTest&) {
       // The viscosity typed in the set-up gives 0.02004 / 0.01002 = 2.
       EXPECT_NEAR(RELVISCOSITY, 2.0, 1e-5);
       // Component 2 was given a D of 0. It gets a radius of 0 and is left out of the model.
       EXPECT_EQ(pbComponentIncluded[2], 0);
       EXPECT_EQ(pbFitParams[15], 1);
     }},
    {"CumulantsOfOneComponent",
     890,
     DlsData,
     nullptr,
     {&bDiscreteSpecies, &bCumulantAnalysis},
     {890},
     {{2, 0}, {3, 0}, {4, 0}},
     0,
     Arrays::Untouched,
     [](ModelCommandsTest&) {
       EXPECT_EQ(bFitMAndS, 0);
       EXPECT_EQ(pbComponentIncluded[1], 1);
       EXPECT_EQ(pbFitParams[9], 1);
       for (int c = 2; c <= nComponents; ++c) {
         EXPECT_EQ(pbComponentIncluded[c], 0) << c;
         // Component c has this entry at 8 + c, so component 1 uses entry 9, which must float, and
         // component 2 uses entry 10, which must not.
         EXPECT_EQ(pbFitParams[8 + c], 0) << c;
       }
       EXPECT_EQ(pbFitParams[15], 1);
     }},
};

// The case's name in test listings.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture to one table row, so each row runs as its own test with a program and scans of
// its own.
class EveryModelCommand : public ModelCommandsTest, public ::testing::WithParamInterface<ModelCase> {};

// Brings the program to the row's starting state, allocates the solver arrays behind a counting
// hook and notes flags, marks and grid. It then sends the one command and branches: a refusal must
// have changed nothing, and an accepted command must have left just what the row says.
TEST_P(EveryModelCommand, LeavesItsModel) {
  const ModelCase& c = GetParam();
  // The refusal branch counts the sounds played, so sound has to be on.
  bSoundOn = 1;
  // Calling an empty std::function throws, hence the test here and again before the last check.
  if (c.before) c.before(*this);
  // Stops the case if a set-up helper failed, since an ASSERT inside a helper does not end the
  // test.
  ASSERT_FALSE(HasFailure());
  // The arrays exist, and each allocation is counted.
  static int allocations;
  // The counter is static so that the lambda can use it without a capture. It therefore keeps its
  // count from the row before and must be reset.
  allocations = 0;
  const LammArrayModel programModel = GetLammArrayModel();
  LammArrayModel counting = programModel;
  // The lambda holds its own copy of the program's hooks and calls through to the real one, so the
  // allocation goes on as usual and is only counted.
  counting.reactingSystem = [programModel] {
    ++allocations;
    return programModel.reactingSystem();
  };
  SetLammArrayModel(counting);
  // Needed for the count to mean anything: commands do not create solver arrays that do not exist,
  // so without this every row would show no allocation.
  ASSERT_TRUE(AllocLammArrays());
  // Drops the allocation just made from the count.
  allocations = 0;
  // Taken after the set-up, because a refused command must leave the model that the set-up chose,
  // not the one the program started with.
  std::vector<std::uint8_t> flagsBefore;
  for (std::uint8_t* f : modeltest::ModelFlags()) flagsBefore.push_back(*f);
  const std::vector<int> marksBefore = CheckedModelItems();
  const int gridBefore = nLammGrid;
  // Forgets what the set-up asked, so that messages found later come from the tested command. The
  // answers the set-up queued are still needed, so clear() must not be used here.
  program.dialogs.clearAsked();
  program.sounds.played.clear();

  w->SendCommand(c.id);
  // Put back before the checks, because the refusal branch returns early and an ASSERT may end the
  // test.
  SetLammArrayModel(programModel);

  if (c.refusal) {
    // The electrophoresis refusal is a plain note of the program, the pre-averaging one a warning.
    const std::string text = c.refusal;
    // Words in the text pick the expected caption and sound. "need electrophoresis data for this
    // model" is a silent note under the application's name, the pre-averaging text sounds under
    // ATTENTION, and all others sound under ERROR. A new refusal containing either word would be
    // sorted the same way.
    const bool note = text.find("electrophoresis") != std::string::npos;
    const bool warning = text.find("pre-averaging") != std::string::npos;
    EXPECT_TRUE(Told(note ? kApplicationName : (warning ? "ATTENTION" : "ERROR"), c.refusal));
    const bool sound = !note;
    // An ASSERT, because the next check reads the first element.
    ASSERT_EQ(program.sounds.played.size(), sound ? 1u : 0u);
    if (sound) {
      EXPECT_EQ(program.sounds.played[0].path, program.file("sounds/info.wav"));
    }
    std::vector<std::uint8_t> flagsAfter;
    for (std::uint8_t* f : modeltest::ModelFlags()) flagsAfter.push_back(*f);
    EXPECT_EQ(flagsAfter, flagsBefore);
    EXPECT_EQ(CheckedModelItems(), marksBefore);
    EXPECT_EQ(nLammGrid, gridBefore);
    // A refused command must not even have rebuilt the arrays at their old size.
    EXPECT_EQ(allocations, 0);
    return;
  }
  // Walks all model flags, not just the row's, so a flag left over from the starting model fails
  // the case.
  for (std::uint8_t* f : modeltest::ModelFlags()) {
    const bool expected = std::find(c.flags.begin(), c.flags.end(), f) != c.flags.end();
    EXPECT_EQ(*f, expected ? 1 : 0) << "flag " << (f - modeltest::ModelFlags()[0]);
  }
  // ModelFlags() does not contain bMCDinS, so the loop above has not checked it.
  const bool inS = std::find(c.flags.begin(), c.flags.end(), &bMCDinS) != c.flags.end();
  EXPECT_EQ(bMCDinS, inS ? 1 : 0);
  // Compares order as well as content, so a row with two marks lists them in the order of the
  // model items.
  EXPECT_EQ(CheckedModelItems(), c.marks);
  for (const auto& [k, value] : c.entries) {
    // The vector holds floats and the table doubles: 0.1 stored as a float is off by about 1.5e-8
    // of its value, well inside the limit of 2e-6. Expected zeros have no such rounding.
    if (value == 0)
      EXPECT_EQ(pFitParams[k], 0.0f) << "entry " << k;
    else
      EXPECT_LT(Relative(pFitParams[k], value), 2e-6)
          << "entry " << k << ": " << pFitParams[k] << " for " << value;
  }
  if (c.grid) {
    EXPECT_EQ(nLammGrid, c.grid);
  }
  if (c.arrays == Arrays::Reallocated) {
    // At least one, since a command that passes through another model on its way may allocate more
    // than once.
    EXPECT_GE(allocations, 1);
    EXPECT_EQ(nLammArraysAllocated, 1);
    // The arrays may be larger than the working grid: the electrophoretic c(v) works on 200 points
    // in arrays of 500.
    EXPECT_GE(nLammArraysSize, nLammGrid);
  } else {
    EXPECT_EQ(allocations, 0);
  }
  if (c.after) c.after(*this);
}

INSTANTIATE_TEST_SUITE_P(ModelCommands, EveryModelCommand, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

// ---- Behaviours over several steps ------------------------------------------------------------

TEST_F(ModelCommandsTest, ExternalLoadingCellSelectedAgainAsksOnlyTheOilVolume) {
  program.dialogs.answerPrompt(std::string("0.02"));
  w->SendCommand(CM_EXTERNAL_LOADING_CELL);
  EXPECT_EQ(bExternalLoadingCell, 1);
  EXPECT_FLOAT_EQ(xOilVolume, 0.02f);
  // Clears the record of the first selection, so that the count below covers the second one alone.
  program.dialogs.clear();
  program.dialogs.answerPrompt(std::nullopt);
  w->SendCommand(CM_EXTERNAL_LOADING_CELL);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "EXTERNAL LOADING GEOMETRY");
  EXPECT_EQ(program.dialogs.asked()[0].prompt.prompt, "enter volume of oil used in run [ml]");
  // Cancelling the prompt does not keep the earlier 0.02: the volume becomes 0, while the model
  // stays selected.
  EXPECT_EQ(xOilVolume, 0.0f);
  EXPECT_EQ(bExternalLoadingCell, 1);
}

TEST_F(ModelCommandsTest, ElectrophoresisDataLoadWithTheirModelOnASmallGrid) {
  testkit::ScanFileSpec scan = modeltest::AbsorbanceScan();
  scan.electrophoresisHeader = true;
  // The other extension and the "ep" argument keep these files apart from those that SetUp wrote
  // to the same folder.
  const std::vector<std::string> files = testkit::WriteScanSeries(Folder(), scan, 2, 100, ".RA2", "ep");
  program.dialogs.answerFiles(Folder(), files);
  program.dialogs.answerPrompt(std::string("1"));
  w->SendCommand(CM_LOAD_ELECTROPHORESIS_DATA);
  EXPECT_EQ(bElectrophoresisData, 1);
  // The request to load as electrophoresis lasts for one loading only, while the mark on the data
  // remains.
  EXPECT_EQ(bLoadAsElectrophoresis, 0);
  EXPECT_EQ(bElectrophoresis, 1);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_ELECTROPHORESIS_DISCRETE_SPECIES));
  EXPECT_EQ(nLammGrid, 200);
}

// The Faxen approximation replaces the Lamm solutions for one Run only.
TEST_F(ModelCommandsTest, FaxenSimulationHoldsItsModeForTheRunOnly) {
  // Static, so that the handler below can record into it without capturing anything, and emptied
  // because it outlives a single run of the test.
  static std::vector<int> faxenDuringRun;
  faxenDuringRun.clear();
  // Takes the place of the real Run: it does no fit and only notes the mode at the moment Run is
  // called.
  w->BindHandler(CM_RUN, [](TXLAWindow&) { faxenDuringRun.push_back(bFaxenMode); });
  w->SendCommand(CM_FAXEN_SIMULATION);
  // One element of 1 shows two things: Run was called exactly once, and the mode was on at that
  // time.
  EXPECT_EQ(faxenDuringRun, std::vector<int>{1});
  EXPECT_EQ(bFaxenMode, 0);
  EXPECT_EQ(CheckedModelItems(), std::vector<int>{198});  // no model of its own
}

// A model selected again keeps what was edited since, and the equilibrium analysis warns once.
TEST_F(ModelCommandsTest, SelectingTheSameModelAgainChangesNothing) {
  w->SendCommand(CM_MONOMER_DIMER_TETRAMER);
  // Stands for an edit by the user. A full selection would write the starting value back over it.
  pFitParams[6] = 7.5f;  // an edited s of the middle species
  w->SendCommand(CM_MONOMER_DIMER_TETRAMER);
  EXPECT_EQ(pFitParams[6], 7.5f);
  program.dialogs.clear();
  w->SendCommand(CM_EQUILIBRIUM_ANALYSIS);
  // The model is already selected, so the second command must add no second warning.
  w->SendCommand(CM_EQUILIBRIUM_ANALYSIS);
  EXPECT_EQ(program.dialogs.countContaining("please load equilibrium data"), 1);
  EXPECT_EQ(bEquilibriumAnalysis, 1);
}

TEST_F(ModelCommandsTest, ZoneCsShowsTheRegularizationNotes) {
  struct {
    // With Tikhonov on beforehand, the command first announces maximum entropy and then Tikhonov;
    // with maximum entropy already on, only the Tikhonov note appears.
    bool tikhonovBefore;
    int maxEntNotes;
  } cases[] = {{false, 0}, {true, 1}};
  for (const auto& c : cases) {
    // Leaves the zone model of the previous round, because selecting a model that is already on
    // can do nothing.
    w->SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);
    // Set after the discrete model is chosen and before the zone command, which is the one meant
    // to see it.
    bRegTikhonov = c.tikhonovBefore;
    bRegMaxEnt = !c.tikhonovBefore;
    program.dialogs.clear();
    w->SendCommand(CM_ZONE_CENTRIFUGATION_CS);
    EXPECT_EQ(program.dialogs.countContaining("Switching now to Maximum Entropy Regularization"),
              c.maxEntNotes);
    EXPECT_TRUE(Told("ls-g(s)", "Please Note: Switching now to Tikhonov-Phillips Regularization"));
    EXPECT_FLOAT_EQ(xRegConfidenceLevel, 0.99f);
  }
}

TEST_F(ModelCommandsTest, VanHoldeWeischetSelectedAgainAsksBothQuestionsAgain) {
  // Answers in the order of the questions: sedimentation, the resolution, and no plot.
  program.dialogs.answerMessage(platform::IDYES)
      .answerPrompt(std::string("30"))
      .answerMessage(platform::IDNO);
  w->SendCommand(CM_VAN_HOLDE_WEISCHET);
  EXPECT_EQ(bBoundaryAnalysis, 1);
  EXPECT_EQ(bVhwFlotation, 0);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_VAN_HOLDE_WEISCHET));
  program.dialogs.clear();
  // Only two answers this time: the plot question does not return. Answering no to sedimentation
  // turns flotation on.
  program.dialogs.answerMessage(platform::IDNO).answerPrompt(std::string("40"));
  w->SendCommand(CM_VAN_HOLDE_WEISCHET);
  EXPECT_EQ(program.dialogs.countContaining("van Holde-Weischet for sedimentation?"), 1);
  EXPECT_EQ(Prompted("enter resolution"), 1);
  EXPECT_EQ(bVhwFlotation, 1);
  EXPECT_EQ(xMCDResolution, 40.0f);
  // Shows that both queued answers were really asked for.
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

TEST_F(ModelCommandsTest, StokesRadiiCancelledChangeNothingNotEvenTheViscosity) {
  bDLSData = 1;
  // Read before the command, because the prompt is for the viscosity and a cancel must leave this
  // value as it was.
  const float viscosity = RELVISCOSITY;
  program.dialogs.answerPrompt(std::nullopt);
  w->SendCommand(CM_DLS_DISCRETE_STOKES_RADII);
  EXPECT_EQ(bDlsStokesRadii, 0);
  EXPECT_EQ(RELVISCOSITY, viscosity);
  // The discrete species is the model the program starts with, and it must still be the checked
  // one.
  EXPECT_TRUE(w->IsMenuItemChecked(CM_NON_INTERACTING_DISCRETE_SPECIES));
}

// The ls-g*(s) times from omega^2 t go back, with a note, when another model is chosen.  The scans
// took 10 % of their omega^2 t in an acceleration, so the two kinds of times differ.
TEST_F(ModelCommandsTest, LsgsGivesTheRecordedTimesBackWhenLeft) {
  for (int k = 1; k <= nScans; ++k) pScanHeaders[k].dW2t *= 0.9;
  const double recorded = pScanHeaders[1].dRecordedTime;
  w->SendCommand(CM_LSGS);
  ASSERT_EQ(bTimesFromW2t, 1);
  // For a recorded time of 1000 s this expects 900 s, within 0.1 s. The tolerance is there because
  // w2t is rounded when written to the file.
  EXPECT_NEAR(pScanHeaders[1].dTime, 0.9 * recorded, 1e-4 * recorded);  // w2t as written in the file
  program.dialogs.clearAsked();
  w->SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);
  EXPECT_TRUE(Told("", "switching off times from w^2t option"));
  EXPECT_EQ(bTimesFromW2t, 0);
  EXPECT_EQ(bW2tTimesByLsgs, 0);
  // Compared exactly: the time must be the recorded one itself, not one calculated back from w2t.
  EXPECT_EQ(pScanHeaders[1].dTime, recorded);
}

// The reset alone: no model flag and no mark; the plain-c(s) flag, the mode of the components and
// the vector stay; the ls-g*(s) times go back.
TEST_F(ModelCommandsTest, ResetAloneClearsTheModelAndGivesTheRecordedTimesBack) {
  for (int k = 1; k <= nScans; ++k) pScanHeaders[k].dW2t *= 0.9;
  w->SendCommand(CM_LSGS);
  // Copies entries 1 to 34; the end pointer at 35 is exclusive. The copy is compared after the
  // reset, which must not touch the vector.
  const std::vector<float> vector(pFitParams + 1, pFitParams + 35);
  program.dialogs.clearAsked();
  // Called directly and not through a command, so no new model follows that could set flags, marks
  // or the vector again.
  ResetModelFlags(*w);
  for (std::uint8_t* f : modeltest::ModelFlags()) EXPECT_EQ(*f, 0);
  EXPECT_TRUE(CheckedModelItems().empty());
  // The one flag that stays on: ls-g*(s) had set it, and the reset alone does not clear it.
  EXPECT_EQ(bMCDinS, 1);
  EXPECT_EQ(bFitMAndS, 1);
  EXPECT_EQ(std::vector<float>(pFitParams + 1, pFitParams + 35), vector);
  EXPECT_TRUE(Told("", "switching off times from w^2t option"));
  EXPECT_EQ(pScanHeaders[2].dTime, pScanHeaders[2].dRecordedTime);
  EXPECT_EQ(nLammGrid, nGridSize);  // the continuous models' grid is given back
  EXPECT_EQ(bContiGridActive, 0);
}

// The modes of the equilibrium tools are left before a model is chosen.
TEST_F(ModelCommandsTest, AModelLeavesTheEquilibriumTestAndTheMStarScreen) {
  // Set by hand, without opening the tools, as only the flags matter to the command.
  bApproachToEqTest = 1;
  bEqTestPlotsMade = 1;
  bMStarScreen = 1;
  w->SendCommand(CM_MONOMER_DIMER);
  EXPECT_EQ(bApproachToEqTest, 0);
  EXPECT_EQ(bEqTestPlotsMade, 0);
  EXPECT_EQ(bMStarScreen, 0);
}

TEST_F(ModelCommandsTest, SolverArraysThatDoNotExistAreNotMade) {
  // The fixture loads scans but allocates no solver arrays, and the test depends on that.
  ASSERT_EQ(nLammArraysAllocated, 0);
  // Each command starts from the model before it, so the walk crosses continuous, reacting, zone
  // and discrete models in both grid families.
  for (int id : {CM_CONTINUOUS_CM, CM_AB_COMPLEX_MODEL, CM_ZONE_CENTRIFUGATION_SPECIES,
                 CM_ZONE_CENTRIFUGATION_CS, CM_NON_INTERACTING_DISCRETE_SPECIES}) {
    w->SendCommand(id);
    EXPECT_EQ(nLammArraysAllocated, 0) << id;
  }
}

}  // namespace
