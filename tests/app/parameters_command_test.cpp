// Command 212 "Parameters": the layout each model opens, what Cancel and OK do with the model, the
// checks that keep the dialog open, the steps of particular layouts, and what follows OK (the
// bounds of a floated meniscus, the TI noise of equilibrium data, vbar at 20 C, the grid check).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "fit/meniscus_bottom_bounds.h"
#include "platform/core/prompts.h"
#include "tests/app/parameters_fixture.h"
#include "tests/testkit/testkit.h"

namespace {

using paramstest::ParametersTest;
using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

// ---- The layout of each model -------------------------------------------------------------------

struct ChoiceCase {
  // One row of the layout table. The flags are pointers because they are set row by row while the
  // test runs, and the resource number is compared as text, the way the scripted dialogs report
  // it.
  const char* model;
  std::vector<std::uint8_t*> flags;
  bool mAndS;
  int resource;
  const char* caption;
};

// These captions are shared by several layouts, so a caption alone does not tell which one opened;
// the resource number does.
const char* const kNoninteracting = "noninteracting species model";
const char* const kZone = "analytical zone centrifugation for non-interacting species";
const char* const kCsDiscrete = "Sedimentation Coefficient Distribution c(s) with 1 discrete component";

// Rows with several flags also fix which flag wins. With bCsff0PlusDiscrete and bCsff0 both set,
// layout 599 is expected and not 596, and bCsInvariantD with bMCDinS gives 336 and not 320. The
// more special model has to be tested before the general one; bContinuousModel with no further
// flag is the last resort, 311.
std::vector<ChoiceCase> ChoiceCases() {
  std::uint8_t* const c = &bContinuousModel;
  return {
      {"equilibrium analysis, M and s",
       {&bEquilibriumAnalysis, &bDiscreteSpecies},
       true,
       306,
       kNoninteracting},
      {"equilibrium analysis, D and s", {&bEquilibriumAnalysis}, false, 400, kNoninteracting},
      {"electrophoresis",
       {&bDiscreteSpecies, &bElectrophoresis},
       false,
       322,
       "constant force in linear geometry (electrophoresis model) with v (um/sec)"},
      {"zone, D and s", {&bDiscreteSpecies, &bZoneCentrifugation}, false, 317, kZone},
      {"Stokes radii", {&bDiscreteSpecies, &bDlsStokesRadii}, false, 339, "Discrete Stokes Radii"},
      {"cumulants", {&bDiscreteSpecies, &bCumulantAnalysis}, false, 891, "Cumulant Analysis"},
      {"buffer, D and s", {&bDiscreteSpecies, &bBufferSedCorrection}, false, 573, kNoninteracting},
      {"discrete, D and s", {&bDiscreteSpecies}, false, 400, kNoninteracting},
      {"zone, M and s", {&bDiscreteSpecies, &bZoneCentrifugation}, true, 316, kZone},
      {"buffer, M and s", {&bDiscreteSpecies, &bBufferSedCorrection}, true, 574, kNoninteracting},
      {"discrete, M and s", {&bDiscreteSpecies}, true, 306, kNoninteracting},
      {"electrophoresis in the M-and-s mode",
       {&bDiscreteSpecies, &bElectrophoresis},
       true,
       306,
       kNoninteracting},
      {"monomer-dimer, M", {&bMonomerDimer}, true, 308, "rapid monomer-dimer self-association"},
      {"monomer-dimer, D", {&bMonomerDimer}, false, 307, "rapid monomer-dimer self-association"},
      {"1-4-8", {&bMonomer148}, true, 330, "Fit and Simulation Parameters for 1-4-8 rapid self-association"},
      {"1-2-4", {&bMonomer124}, true, 331, "Fit and Simulation Parameters for 1-2-4 rapid self-association"},
      {"non-ideal", {&bNonidealSingle}, true, 325, "Non-Ideal Sedimentation"},
      {"non-ideal species",
       {&bNonidealMultiSpecies},
       true,
       892,
       "Non-Ideal Sedimentation of Mulitple Species s=s0(1-ks*c), D0=D(1+kd*c) [no backdiffusion]"},
      {"monomer-trimer, M", {&bMonomerTrimer}, true, 310, "rapid monomer-trimer self-association"},
      {"monomer-trimer, D", {&bMonomerTrimer}, false, 309, "rapid monomer-trimer self-association"},
      {"c(v)",
       {c, &bElectrophoresisCv},
       true,
       328,
       "Continuous c(v) for linear geometry (Electrophoretic Mobility Distribution)"},
      {"c(s,ff0) with a discrete species",
       {c, &bCsff0PlusDiscrete, &bCsff0},
       true,
       599,
       "Continuous c(s) with 1 discrete species"},
      {"c(s,ff0)", {c, &bCsff0}, true, 596, "Continuous c(s,ff0)"},
      {"bimodal f/f0", {c, &bCsBimodalFf0}, true, 340, "Continuous c(s) with Bimodal Frictional Ratio"},
      {"bimodal f/f0 and a discrete species",
       {c, &bCsBimodalFf0PlusDiscrete},
       true,
       871,
       "Continuous c(s) with Bimodal Frictional Ratio and 1 Extra Discrete Species"},
      {"fixed f/f0, floating vbar",
       {c, &bCsFixFf0FloatVbar},
       true,
       604,
       "Continuous c(s) with fix f/f0 and floating vbar"},
      {"f(M) scaling law",
       {c, &bFMScalingLaw},
       true,
       888,
       "c(M) for ideal sedimentation with general scaling law s=Ks*M^bs"},
      {"c(s) scaling law",
       {c, &bCsScalingLaw},
       true,
       873,
       "c(s) for ideal sedimentation with general scaling law s=Ks*M^bs"},
      {"worm-like chains", {c, &bCsWormlikeChain}, true, 605, "Continuous c(s) for worm-like chains"},
      {"conformational change",
       {c, &bCsConformationalChange},
       true,
       329,
       "Continuous c(s) with Conformational Change"},
      {"c(s) with a discrete D", {c, &bCsPlusDiscreteD, &bCsPlusDiscrete}, false, 337, kCsDiscrete},
      {"c(s) with a discrete M", {c, &bCsPlusDiscrete}, true, 338, kCsDiscrete},
      {"c(s) with an M(s) table", {c, &bCsWithMsTable}, true, 588, kCsDiscrete},
      {"c(s) with a non-ideal discrete species", {c, &bCsPlusNonidealDiscrete}, true, 586, kCsDiscrete},
      {"c(s) with prior D",
       {c, &bCsInvariantD, &bMCDinS},
       true,
       336,
       "Continuous s Distribution c(s) with Prior D"},
      {"linear rods", {c, &bCsLinearRods}, true, 332, "Continuous c(s) for linear rods"},
      {"ls-g*(s) extrapolation",
       {c, &bBoundaryAnalysis, &bLsGExtrapolation},
       true,
       324,
       "direct boundary van Holde-Weischet"},
      {"ls-g*(s) with a discrete species",
       {c, &bLsGStarPlusDiscrete, &bLsGStar},
       true,
       538,
       "least-squares g*(s) with 1 discrete component"},
      {"ls-g*(s) in electrophoresis",
       {c, &bLsGStar, &bElectrophoresisLsG},
       true,
       323,
       "least-squares g*(s) for linear force (electrophoresis)"},
      {"zone ls-g*(s)",
       {c, &bLsGStar, &bZoneLsGStar},
       true,
       327,
       "least-squares g*(s) for analytical zone centrifugation "},
      {"ls-g*(s)", {c, &bLsGStar, &bMCDinS}, true, 319, "least-squares g*(s)"},
      {"zone c(s)",
       {c, &bMCDinS, &bZoneCs},
       true,
       326,
       "Analytical Zone Centrifugation Sedimentation Coefficient Distribution c(s)"},
      {"c(s)", {c, &bMCDinS}, true, 320, "Continuous Sedimentation Coefficient Distribution c(s)"},
      {"c(Mb) with prior D",
       {c, &bCMInvariantD},
       true,
       321,
       "Continuous Buoyant Mass Distribution c(Mb) with Prior D"},
      {"I(D)", {c, &bDLSID}, true, 334, "Continuous Diffusion Coefficient Distribution (for DLS)"},
      {"I(Rh)", {c, &bDLSIRh}, true, 333, "Continuous Hydrodynamic Radius Distribution (for DLS)"},
      {"I(Rh,t)", {c, &bDLSIRhTimeCourse}, true, 335, "Time Course Rh-Distribution(t) (for DLS)"},
      {"c(M)", {c}, true, 311, "Continuous Molar Mass Distribution"},
      {"A + B", {&bABComplex}, true, 318, "A + B <--> AB"},
      {"equilibrium A + B", {&bEquilibriumABAnalysis}, true, 318, "A + B <--> AB"},
  };
}

TEST_F(ParametersTest, EachModelOpensItsLayoutWithItsCaption) {
  for (const ChoiceCase& c : ChoiceCases()) {
    SCOPED_TRACE(c.model);
    // Flags of the row before must not linger, because the choice goes by precedence. A
    // bBufferSedCorrection left on would turn the plain discrete row, 400, into 573. That flag and
    // bMCDinS are cleared by name on the following line.
    for (std::uint8_t* f : modeltest::ModelFlags()) *f = 0;
    bMCDinS = bBufferSedCorrection = 0;
    bFitMAndS = c.mAndS ? 1 : 0;
    for (std::uint8_t* f : c.flags) *f = 1;
    program.dialogs.clearAsked();
    Open({}, IDCANCEL);
    const std::vector<testkit::Asked> d = Dialogs();
    // Checked with ASSERT because the next lines use the first element, which would not exist if
    // no dialog had opened.
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].text, std::to_string(c.resource));
    EXPECT_EQ(d[0].caption, c.caption);
  }
}

// The table sets both discrete flags by hand for this layout. Here the menu commands have to
// produce the same combination, with the mode switched off before the model is chosen.
TEST_F(ParametersTest, CsWithADiscreteComponentChosenInTheDAndSModeOpensTheLayoutOfD) {
  w->SendCommand(CM_FIT_M_AND_S);
  ASSERT_EQ(bFitMAndS, 0);
  w->SendCommand(CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT);
  program.dialogs.clearAsked();
  Open({}, IDCANCEL);
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].text, "337");
}

// Without a layout the values still pass through the buffer's texts, as the dialog would show them.
TEST_F(ParametersTest, AModelWithoutLayoutOpensNoDialogAndReadsTheFilledBufferBack) {
  // No model flag is set, so no layout matches, yet the round through text takes place: 0.1234567
  // is shown with five decimals and comes back as 0.12346. The command also counts as accepted,
  // just as after OK.
  Select({});
  pFitParams[9] = 0.1234567f;
  w->SendCommand(CM_PARAMETERS);  // a dialog would find no scripted answer
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_FLOAT_EQ(pFitParams[9], 0.12346f);
  EXPECT_EQ(bParamsDialogAccepted, 1);
}

// ---- Cancel, OK and the checks before closing ---------------------------------------------------

TEST_F(ParametersTest, CancelReadsNothingBack) {
  Select({&bDiscreteSpecies});
  // The old values are compared exactly and not approximately, because after Cancel they must not
  // even have passed through the dialog's rounded texts.
  const float conc = pFitParams[9], s = pFitParams[5];
  Open({{405, "0.9"}, {407, "11"}, {434, "1"}}, IDCANCEL);
  EXPECT_EQ(pFitParams[9], conc);
  EXPECT_EQ(pFitParams[5], s);
  EXPECT_EQ(blocalVaryMeniscus, 0);
  EXPECT_EQ(bParamsDialogAccepted, 0);
}

TEST_F(ParametersTest, OkTakesTheTypedValuesIntoTheModelAndTheVector) {
  Select({&bDiscreteSpecies});
  // The first three edits go to vector entries 9, 1 and 5. Box 415 includes component 3, whose
  // edits 419 and 421 go to entries 11 and 7, and 433 is the baseline. Other layouts can give the
  // same control number another meaning.
  Open({{405, "0.9"}, {406, "66000"}, {407, "5.5"}, {415, "1"}, {419, "0.25"}, {421, "9"}, {433, "0.01"}});
  EXPECT_FLOAT_EQ(pFitParams[9], 0.9f);
  EXPECT_FLOAT_EQ(pFitParams[1], 66000);
  EXPECT_FLOAT_EQ(pFitParams[5], 5.5f);
  EXPECT_EQ(pbComponentIncluded[3], 1);
  EXPECT_FLOAT_EQ(pFitParams[11], 0.25f);
  EXPECT_FLOAT_EQ(pFitParams[7], 9);
  EXPECT_FLOAT_EQ(xBaseline, 0.01f);
  EXPECT_EQ(bParamsDialogAccepted, 1);
}

// Amplitudes that the linear step solves are shown floated, and stay solved after OK.
TEST_F(ParametersTest, AmplitudesSolvedByNnlsShowFloatedAndStaySo) {
  Select({&bDiscreteSpecies});
  pbFitConc[1] = 1;
  SetLinearFitOptions();
  CopyParamsToFitVector();
  // The two assertions fix the starting point: the amplitude is solved by the linear step and so
  // is not floated in the nonlinear vector. The dialog nevertheless shows it ticked, and reading
  // that tick back must not turn it into a nonlinear parameter.
  ASSERT_EQ(bConcentrationsByNNLS, 1);
  ASSERT_EQ(pbFitParams[9], 0);
  Open({});
  EXPECT_EQ(Buffer().st402, 1u);
  EXPECT_EQ(bConcentrationsByNNLS, 1);
}

// The model change is a function so that it runs after the common setup of each case and can alter
// what that setup selected. The typed texts are keyed by control number.
struct RefusalCase {
  const char* what;
  std::function<void()> model;
  std::map<int, std::string> typed;
  const char* caption;
  const char* text;
};

TEST_F(ParametersTest, EntriesThatCannotBeUsedKeepTheDialogOpen) {
  const std::vector<RefusalCase> cases = {
      {"a meniscus that is no number", [] {}, {{435, "abc"}}, "Input Error", "Invalid Entry"},
      // The fit tolerance is hidden in this layout; a value that shows as "nan" is still refused.
      {"letters in a hidden edit", [] { xFitTolerance = std::nanf(""); }, {}, "Input Error", "Invalid Entry"},
      {"a negative confidence level",
       [] {
         // The common setup has already selected discrete species, so that flag has to go off
         // before a continuous layout can be chosen.
         bDiscreteSpecies = 0;
         bContinuousModel = bMCDinS = 1;
       },
       {{413, "-0.5"}},
       "Input Error",
       "Invalid Entry"},
      {"s and D of a light-scattering species floated together",
       [] {
         bFitMAndS = 0;
         bDLSData = 1;
       },
       {{403, "1"}, {404, "1"}},
       "Parameter Error",
       "linear dependent floating parameters for modeling DLS data"},
      {"an invariant D of 0",
       [] {
         bDiscreteSpecies = 0;
         bContinuousModel = bCsInvariantD = 1;
       },
       {{419, "0"}},
       "Parameter Error",
       "diffusion coefficient must be positive"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    Select({&bDiscreteSpecies});
    // One case sets the light-scattering flag and another makes the tolerance NaN. Left in place,
    // either could have a later case refused for a reason that is not its own.
    bDLSData = 0;
    xFitTolerance = 0.01f;
    c.model();
    const float meniscus = Meniscus;
    program.dialogs.clearAsked();
    // Two answers are queued for one dialog: OK with the unusable entry, which is refused, and
    // then the Cancel given to Open. If the refusal closed and reopened the dialog, two dialogs
    // would be counted.
    program.dialogs.answerParam(c.typed, IDOK);
    Open({}, IDCANCEL);
    EXPECT_EQ(Count(c.caption, c.text), 1);
    EXPECT_EQ(Dialogs().size(), 1u);  // the same dialog took both answers
    // A refused OK leaves no trace: the meniscus is exactly the old one and the dialog does not
    // count as accepted.
    EXPECT_EQ(Meniscus, meniscus);
    EXPECT_EQ(bParamsDialogAccepted, 0);
  }
  bDLSData = 0;
  xFitTolerance = 0.01f;
}

// A meniscus typed with more digits than the dialog shows is taken as typed; the same value counts
// as no change.
TEST_F(ParametersTest, MeniscusIsTakenAsTypedAndOnlyAChangeMarksTheModelChanged) {
  Select({&bDiscreteSpecies});
  Meniscus = 6.0f;
  Bottom = 7.2f;
  CopyParamsToFitVector();
  bChangedSinceRun = 0;
  // Text and number are compared differently here: "6.0" need not match the text the dialog
  // displayed, but it is the same number, so the model stays unchanged.
  Open({{435, "6.0"}});
  EXPECT_EQ(bChangedSinceRun, 0);
  // Taking the value from the rounded display would lose the last digits of 6.012345. The typed
  // text has to be used, and the difference from 6.0 marks the model as changed.
  Open({{435, "6.012345"}});
  EXPECT_FLOAT_EQ(Meniscus, 6.012345f);
  EXPECT_EQ(bChangedSinceRun, 1);
}

// ---- Steps of particular layouts --------------------------------------------------------------

TEST_F(ParametersTest, ElectrophoresisEditsTheColumnLengthAndTheBottomFollowsTheMeniscus) {
  Select({&bDiscreteSpecies, &bElectrophoresis}, false);
  xElectrophoresisLength = 0.4f;
  Open({});
  // In this layout edit 437 holds the length of the column and not the bottom position, shown with
  // four decimals.
  EXPECT_STREQ(Buffer().sz437, "0.4000");
  // The bottom is derived and not typed: 6.1 + 0.5 = 6.6. It has to arrive in the global and in
  // entry 14 of the fit vector, because a value in only one of them would be lost at the next copy
  // between the two.
  Open({{435, "6.1"}, {437, "0.5"}});
  EXPECT_FLOAT_EQ(xElectrophoresisLength, 0.5f);
  EXPECT_FLOAT_EQ(Bottom, 6.6f);
  EXPECT_FLOAT_EQ(pFitParams[14], 6.6f);
}

TEST_F(ParametersTest, NonidealComponentOneAsksItsConstantsIntoEntries20And21) {
  Select({&bDiscreteSpecies}, false);
  // Box 450 starts a chain of questions after OK: the value of ks, whether to fit it, the same
  // pair for kd, and last the signal per mg/ml. Opposite answers to the two yes-or-no questions
  // show that each fit flag goes to its own entry.
  program.dialogs.answerParam({{450, "1"}}, IDOK);
  program.dialogs.answerPrompt(std::string("-2"));
  program.dialogs.answerMessage(IDYES);
  program.dialogs.answerPrompt(std::string("-3.5"));
  program.dialogs.answerMessage(IDNO);
  program.dialogs.answerPrompt(std::string("3.3"));
  w->SendCommand(CM_PARAMETERS);
  EXPECT_EQ(PromptTexts(),
            (std::vector<std::string>{"log10(ks/(mg/ml)):", "log10(kd/(mg/ml)):", "Signal per mg/ml:"}));
  EXPECT_EQ(Count("NONIDEAL COMPONENT 1", "fit ks?"), 1);
  EXPECT_EQ(Count("NONIDEAL COMPONENT 1", "fit kd?"), 1);
  for (const testkit::Asked& a : program.dialogs.asked())
    if (a.kind == testkit::Asked::Kind::Prompt) {
      EXPECT_EQ(a.caption, "NONIDEAL COMPONENT 1");
    }
  EXPECT_EQ(bNonidealComponent1, 1);
  // The entries keep the logarithm as typed and not the constant itself: -2 in entry 20 stands for
  // a ks of 0.01.
  EXPECT_FLOAT_EQ(pFitParams[20], -2);
  EXPECT_EQ(pbFitParams[20], 1);
  EXPECT_FLOAT_EQ(pFitParams[21], -3.5f);
  EXPECT_EQ(pbFitParams[21], 0);
  EXPECT_FLOAT_EQ(static_cast<float>(xSignalPerMgMl), 3.3f);
  EXPECT_EQ(bNonidealCoeffSign, 1);
  EXPECT_EQ(bNonidealKdSign, 1);
}

// Species 2 with no loading asks nothing; species 3 with a loading asks its extinction.
TEST_F(ParametersTest, NonidealSpeciesAskTheExtinctionOfLoadedSpeciesOnly) {
  Select({&bNonidealMultiSpecies});
  program.dialogs.answerParam({{443, "0"}, {426, "0.5"}, {421, "-1.5"}, {445, "1"}}, IDOK);
  // A single prompt is scripted. A question for species 2 would use it up and appear in the list
  // of prompts, so the comparison below fails if the zero loading is not taken into account.
  program.dialogs.answerPrompt(std::string("2"));
  w->SendCommand(CM_PARAMETERS);
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{"extinction species 3:"});
  EXPECT_FLOAT_EQ(xMultiSpeciesExtinction[3], 2);
  EXPECT_FLOAT_EQ(ExtraParams[31].x, 0.5f);
  // Edit 421 belongs to another entry here than in the discrete layout: -1.5 goes to entry 32 and
  // its tick 445 to the fit flag of the same entry.
  EXPECT_FLOAT_EQ(pFitParams[32], -1.5f);
  EXPECT_EQ(pbFitParams[32], 1);
  EXPECT_FLOAT_EQ(pFitParams[27], 0);
}

// Layout 599 keeps "2d reg" in the place of the frictional ratio.
TEST_F(ParametersTest, SizeAndShapeWithADiscreteSpeciesKeepsTheFrictionalRatio) {
  Select({&bContinuousModel, &bCsff0PlusDiscrete});
  pFitParams[10] = 1;  // f/f0 from 1
  pFitParams[6] = 2;   // to 2
  pFitParams[8] = 10;  // in 10 steps
  pFitParams[11] = 1.25f;
  CopyFitVectorToParams();
  // Edit 419 is the regularization weight in this layout. A reader that took it for the frictional
  // ratio would put 0.5 into entry 11, where 1.25 has to stay.
  Open({{419, "0.5"}});
  EXPECT_FLOAT_EQ(xReg2DWeight, 0.5f);
  EXPECT_FLOAT_EQ(pFitParams[11], 1.25f);
}

// Starts each calibration test from scaling constants of 0.003 and 0.667, which differ from the
// calibrated results, and with neither constant floated.
class ScalingLawCalibration : public ParametersTest {
 public:
  void SetUp() override {
    // An override replaces the base version, so the common setup has to be called explicitly, and
    // before the model is selected on top of it.
    ParametersTest::SetUp();
    Select({&bContinuousModel, &bFMScalingLaw});
    bFitScalingKs = bFitScalingBs = 0;
    // Vector and holder are set together, so the copy that follows, or a copy in the other
    // direction, cannot bring back an older constant.
    pFitParams[11] = xScalingKs = 0.003f;
    pFitParams[18] = xScalingBs = 0.667f;
    CopyFitVectorToParams();
  }
};

// The calibration clears both fit flags, so that "no diffusional deconvolution" meets no floated
// scaling constant; its values survive the reading-back.
TEST_F(ScalingLawCalibration, SuccessTakesItsValuesAndNeedsNoWarning) {
  // A single point, s = 4 at M = 100000. One point cannot determine both constants of s = Ks*M^bs,
  // so the exponent 0.5 is entered at the prompt and the prefactor follows from it.
  testkit::WriteFile(data.file("calibration.dat"), "4\t100000\n");
  program.dialogs.answerParam({{425, "1"}, {409, "1"}, {416, "1"}}, IDOK);
  program.dialogs.answerMessage(IDYES);  // "select enter ASCII file ..."
  program.dialogs.answerFiles(Folder(), {"calibration.dat"});
  program.dialogs.answerPrompt(std::string("0.5"));
  program.dialogs.answerMessage(IDYES);  // accept
  testkit::FakeClock clock(10);
  testkit::PollScript script;
  // The key press has to be arranged beforehand, because the command does not return until the
  // calibration is over. It is delivered from within, at the third poll.
  script.At(3, [&] { testkit::PressKey(*w, Qt::Key_A); });
  w->SendCommand(CM_PARAMETERS);
  testkit::ProcessEvents();
  EXPECT_EQ(program.dialogs.countContaining("ATTENTION"), 0);
  EXPECT_EQ(Dialogs().size(), 1u);
  // With the exponent 0.5 the point gives Ks = 4 / sqrt(100000), about 0.01265, clearly apart from
  // the initial 0.003. The tolerance is relative, one part in 100000 of that value.
  const double ks = 4 / std::sqrt(1e5);
  EXPECT_NEAR(xScalingKs, ks, 1e-5 * ks);
  EXPECT_NEAR(pFitParams[11], ks, 1e-5 * ks);
  EXPECT_FLOAT_EQ(xScalingBs, 0.5f);
  EXPECT_EQ(bFitScalingKs, 0);
  EXPECT_EQ(bFitScalingBs, 0);
  EXPECT_EQ(pbFitParams[11], 0);
  EXPECT_EQ(bFMNoDiffusion, 1);
}

TEST_F(ScalingLawCalibration, FailureIsReportedAndTheDialogOpensAgain) {
  program.dialogs.answerParam({{425, "1"}}, IDOK);
  // Declining the file ends the calibration without a result. OK then does not go through: the
  // failure is reported and the dialog opens a second time, which needs its own answer, here
  // Cancel.
  program.dialogs.answerMessage(IDNO);  // no calibration file
  program.dialogs.answerParam({}, IDCANCEL);
  w->SendCommand(CM_PARAMETERS);
  EXPECT_EQ(Count("Parameter Error", "calibration of scaling law failed"), 1);
  EXPECT_EQ(Dialogs().size(), 2u);
}

// ---- After OK ----------------------------------------------------------------------------------

TEST_F(ParametersTest, FirstOkWithAFloatedMeniscusAsksForItsBoundsLaterOnesDoNot) {
  Select({&bDiscreteSpecies});
  // Puts the program back to the state in which the bounds have not been asked for yet; the flag
  // is on after the first OK and keeps the second one quiet.
  blocalVaryMeniscusWarned = 0;
  Meniscus = 6.0f;
  Bottom = 7.2f;
  CopyParamsToFitVector();
  program.dialogs.answerParam({{434, "1"}}, IDOK);
  // The prompts come in a fixed order: upper and lower bound of the meniscus, then upper and lower
  // bound of the bottom. So 6.03 becomes MAXMENISCUS and the last answer, 7.14, becomes MINBOTTOM.
  for (const char* bound : {"6.03", "5.97", "7.26", "7.14"}) program.dialogs.answerPrompt(std::string(bound));
  w->SendCommand(CM_PARAMETERS);
  EXPECT_EQ(PromptTexts().size(), 4u);
  EXPECT_EQ(blocalVaryMeniscusWarned, 1);
  EXPECT_FLOAT_EQ(MAXMENISCUS, 6.03f);
  EXPECT_FLOAT_EQ(MINBOTTOM, 7.14f);
  // Bounds typed by the user are marked as such, which keeps later automatic updates from
  // replacing them.
  EXPECT_EQ(bUserMeniscusBottomLimits, 1);
  program.dialogs.clearAsked();
  Open({{436, "1"}});
  EXPECT_TRUE(PromptTexts().empty());
}

// Automatic bounds follow a meniscus typed in the dialog: left around the old meniscus (5.93 to
// 5.97), a fit from 6.0 would be clamped onto 5.97 at its first evaluation.  Bounds the user
// entered stay, and a Fit from outside them asks first; No leaves the model as it was.
TEST_F(ParametersTest, AMeniscusTypedInTheDialogMovesTheAutomaticBoundsWithIt) {
  Select({&bDiscreteSpecies});
  // The bounds count as already asked for, so floating the meniscus below brings no prompts and
  // the automatic update can be observed alone.
  blocalVaryMeniscusWarned = 1;
  bUserMeniscusBottomLimits = 0;
  Meniscus = 5.95f;
  Bottom = 7.2f;
  FitLeftLim = 6.1f;
  FitRightLim = 7.0f;
  // Automatic bounds lie 0.02 on either side of the meniscus and 0.05 around the bottom: 5.95
  // gives 5.93 to 5.97, and 7.2 gives 7.15 to 7.25. After 6.0 is typed they must be 5.98 to 6.02,
  // still to the left of the fit range that starts at 6.1.
  SetAutoMeniscusBottomLimits();
  ASSERT_FLOAT_EQ(MAXMENISCUS, 5.97f);
  CopyParamsToFitVector();
  Open({{434, "1"}, {435, "6.0"}});
  EXPECT_FLOAT_EQ(Meniscus, 6.0f);
  EXPECT_FLOAT_EQ(MINMENISCUS, 5.98f);
  EXPECT_FLOAT_EQ(MAXMENISCUS, 6.02f);
  EXPECT_FLOAT_EQ(MINBOTTOM, 7.15f);

  // The same action with bounds marked as the user's. The meniscus of 6.01 now lies above the
  // upper bound of 5.954, and the bounds are not moved to include it.
  bUserMeniscusBottomLimits = 1;
  MINMENISCUS = 5.93f;
  MAXMENISCUS = 5.954f;
  Open({{434, "1"}, {435, "6.01"}});
  EXPECT_FLOAT_EQ(MAXMENISCUS, 5.954f) << "entered bounds stay";
  // The question about the bounds belongs to a fit of loaded scans, so this part is left out when
  // there are none.
  if (nScans > 0) {
    program.dialogs.clearAsked();
    program.dialogs.answerMessage(platform::IDNO);
    w->SendCommand(CM_FIT);
    EXPECT_EQ(program.dialogs.countContaining("outside its fit bounds 5.9300 to 5.9540 cm"), 1);
    EXPECT_FLOAT_EQ(Meniscus, 6.01f) << "no fit ran";
  }
  bUserMeniscusBottomLimits = 0;
}

TEST_F(ParametersTest, EquilibriumDataLoseTheirTimeInvariantNoise) {
  Select({&bDiscreteSpecies});
  // The data are from equilibrium but the model is plain discrete species. Without the equilibrium
  // analysis the ticked box 431 is always undone, with one message.
  bEquilibriumData = 1;
  Open({{431, "1"}});
  EXPECT_EQ(blocalFitTimeIndepNoise, 0);
  EXPECT_EQ(Count("", "switching off TI noise - not implemented for sed eq data"), 1);
}

// The equilibrium analysis keeps the dialog's time-invariant noise where its scans can determine
// it (two rotor speeds); scans of one cell at one speed cannot, and the box is switched off with
// that reason, not with a message that says the opposite of what happens.
TEST_F(ParametersTest, EquilibriumAnalysisKeepsTimeInvariantNoiseWhereTheScansDetermineIt) {
  ASSERT_GE(nScans, 2);
  Select({&bEquilibriumAnalysis});
  bEquilibriumData = 1;
  // The comma makes both assignments part of the loop body. All scans are put in cell 1, the first
  // at 10000 and the others at 20000 rpm, which gives the two speeds; scan headers are counted
  // from 1.
  for (int i = 1; i <= nScans; ++i) pScanHeaders[i].nCell = 1, pScanHeaders[i].fRpm = i == 1 ? 10000 : 20000;
  Open({{431, "1"}});
  EXPECT_EQ(blocalFitTimeIndepNoise, 1);
  EXPECT_EQ(Count("", "switching off TI noise - not implemented for sed eq data"), 0);
  program.dialogs.clearAsked();
  // One speed for all scans removes the information that separates the noise from the signal, so
  // the same tick is now refused. The dialogs were cleared before, so the counts below concern
  // this second round alone.
  for (int i = 1; i <= nScans; ++i) pScanHeaders[i].fRpm = 20000;
  Open({{431, "1"}});
  EXPECT_EQ(blocalFitTimeIndepNoise, 0);
  EXPECT_EQ(
      Count("",
            "time-invariant noise cannot be determined from scans of one cell at one rotor speed (their "
            "profiles differ only in scale) - switched off"),
      1);
  // The general message for equilibrium data must not appear as well; the user gets one reason,
  // the one that applies.
  EXPECT_EQ(Count("", "switching off TI noise - not implemented for sed eq data"), 0);
}

TEST_F(ParametersTest, VbarAt20FollowsVbarNear20CAndIsAskedForFarFromIt) {
  Select({&bContinuousModel, &bMCDinS});
  pFitParams[3] = 0.73f;
  VBAR20 = 0.72f;
  // At 20.3 degrees, 0.3 away from 20, the value is carried over without a question: VBAR20 goes
  // from 0.72 to the 0.73 held in entry 3.
  for (int i = 1; i <= nScans; ++i) pScanHeaders[i].fTemperature = 20.3f;
  Open({});
  EXPECT_FLOAT_EQ(VBAR20, 0.73f);
  EXPECT_EQ(program.dialogs.countContaining("SETTING VBAR PARAMETERS"), 0);

  VBAR20 = 0.72f;
  // At 25 degrees the two volumes may really differ, so the user decides. No keeps 0.72 even
  // though the dialog itself was accepted. The test leaves open where between 20.3 and 25 the
  // limit lies.
  for (int i = 1; i <= nScans; ++i) pScanHeaders[i].fTemperature = 25;
  program.dialogs.answerParam({}, IDOK);
  program.dialogs.answerMessage(IDNO);
  w->SendCommand(CM_PARAMETERS);
  EXPECT_EQ(Count("SETTING VBAR PARAMETERS", "set VBAR20 equal to VBAR(25.00C)?"), 1);
  EXPECT_FLOAT_EQ(VBAR20, 0.72f);
}

// ---- The grid check after OK --------------------------------------------------------------------

TEST_F(ParametersTest, LogarithmicGridFromZeroIsSwitchedOffAndTheDialogReopensWithoutIt) {
  Select({&bContinuousModel, &bMCDinS});
  // A logarithmic grid cannot start at 0, since log(0) is not finite. The lower limit is taken as
  // typed and it is the spacing that gives way.
  program.dialogs.answerParam({{406, "0"}, {424, "1"}}, IDOK);
  program.dialogs.answerParam({}, IDCANCEL);
  w->SendCommand(CM_PARAMETERS);
  EXPECT_EQ(
      Count("", "smin = 0 is incompatible with log spacing of grid\n - switching off - please cconfirm"), 1);
  EXPECT_EQ(Dialogs().size(), 2u);
  EXPECT_EQ(Buffer().st424, 0u);  // as the second dialog showed it
  // The second dialog was cancelled, so the flag was switched off by the grid check itself and not
  // by reading the dialog back.
  EXPECT_EQ(bMCDLogGrid, 0);
}

TEST_F(ParametersTest, EmptyFrictionalRatioRangeIsReportedUntilTheUserWidensIt) {
  Select({&bContinuousModel, &bCsff0});
  program.dialogs.answerParam({{412, "2"}, {414, "2"}, {428, "10"}}, IDOK);
  // The second OK changes nothing, so the check fails again in the same way. It runs after each
  // OK, and three dialogs bring two messages.
  program.dialogs.answerParam({}, IDOK);
  program.dialogs.answerParam({{414, "3"}}, IDOK);
  w->SendCommand(CM_PARAMETERS);
  EXPECT_EQ(Count("Error", "Error in bCofSff0: ff0max must be larger than ff0min"), 2);
  EXPECT_EQ(Dialogs().size(), 3u);
  // The lower limit was typed in the first dialog only. Finding 2 at the end shows that typed
  // values are carried from one opening to the next even when the check rejects them.
  EXPECT_FLOAT_EQ(ff0min, 2);
  EXPECT_FLOAT_EQ(ff0max, 3);
}

// ---- Command 240 -------------------------------------------------------------------------------

TEST_F(ParametersTest, BoundsCommandProposesItsFirstDefaultsAndZeroChoosesTheAutomaticBounds) {
  blocalVaryMeniscusWarned = 0;
  Meniscus = 6.0f;
  Bottom = 7.2f;
  FitLeftLim = 6.1f;
  FitRightLim = 7.0f;
  // Bounds are marked as entered by the user at the start, so the 0 answered below has something
  // to undo.
  bUserMeniscusBottomLimits = 1;
  // A 0 at the first prompt ends the questions at once: the remaining three bounds are not asked
  // for, and all four take their automatic values, 6.0 plus or minus 0.02 and 7.2 plus or minus
  // 0.05.
  program.dialogs.answerPrompt(std::string("0"));
  w->SendCommand(CM_SET_FIT_LIMITS_FOR_MENISCUS_BOTTOM);
  ASSERT_EQ(PromptTexts(), std::vector<std::string>{"enter upper limit (0 for auto default)"});
  EXPECT_EQ(program.dialogs.asked()[0].caption, "SET RANGE FOR MENISCUS VARIATION");
  // The proposal is compared through the same formatting function, so the test depends on the
  // value 6.02 and not on how many digits a prompt shows.
  EXPECT_EQ(program.dialogs.asked()[0].text, FormatPromptDefault(6.02f));
  EXPECT_EQ(bUserMeniscusBottomLimits, 0);
  EXPECT_FLOAT_EQ(MAXMENISCUS, 6.02f);
  EXPECT_FLOAT_EQ(MINMENISCUS, 5.98f);
  EXPECT_FLOAT_EQ(MAXBOTTOM, 7.25f);
  EXPECT_FLOAT_EQ(MINBOTTOM, 7.15f);

  // Asked before: the current bounds are proposed, the bottom's with their own title.
  blocalVaryMeniscusWarned = 1;
  program.dialogs.clearAsked();
  for (const char* bound : {"6.05", "5.95", "7.3", "7.1"}) program.dialogs.answerPrompt(std::string(bound));
  w->SendCommand(CM_SET_FIT_LIMITS_FOR_MENISCUS_BOTTOM);
  const std::vector<testkit::Asked>& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 4u);
  // The second prompt proposes 5.98, the lower bound that the automatic choice has just set, and
  // not a value derived from the 6.05 typed one prompt earlier.
  EXPECT_EQ(asked[1].text, FormatPromptDefault(5.98f));
  EXPECT_EQ(asked[3].caption, "SET RANGE FOR BOTTOM VARIATION");
  EXPECT_EQ(asked[3].text, FormatPromptDefault(7.15f));
  EXPECT_EQ(bUserMeniscusBottomLimits, 1);
  EXPECT_FLOAT_EQ(MAXBOTTOM, 7.3f);
}

TEST_F(ParametersTest, BoundsCommandAsksOnlyForTheMeniscusInElectrophoresisAndKeepsWhatIsEntered) {
  // In this geometry the bottom is the meniscus plus the column length and has no freedom of its
  // own, so two prompts suffice and the bottom's bounds stay exactly as they were.
  bElectrophoresis = 1;
  blocalVaryMeniscusWarned = 1;
  const float bottom = MAXBOTTOM;
  // Bounds entered in reverse order stay as entered: the command does not check their order.
  program.dialogs.answerPrompt(std::string("5.9"));
  program.dialogs.answerPrompt(std::string("6.1"));
  w->SendCommand(CM_SET_FIT_LIMITS_FOR_MENISCUS_BOTTOM);
  EXPECT_EQ(PromptTexts().size(), 2u);
  // The upper bound ends up below the lower one, 5.9 against 6.1. Code that uses these two values
  // cannot rely on their order.
  EXPECT_FLOAT_EQ(MAXMENISCUS, 5.9f);
  EXPECT_FLOAT_EQ(MINMENISCUS, 6.1f);
  EXPECT_EQ(bUserMeniscusBottomLimits, 1);
  EXPECT_EQ(MAXBOTTOM, bottom);
}

}  // namespace
