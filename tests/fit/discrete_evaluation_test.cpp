// The evaluation of discrete species around its simulations: what it does without components,
// for intensity data, without a meniscus, after a stop, with nonlinear detection, and the messages
// of the solutions' result codes.  The models of the global path: global_evaluation_test.cpp and
// global_solutions_test.cpp.

#include "fit/discrete_evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fit/engine_entries.h"
#include "fit/evaluation_hooks.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "fit/nonlinear_detection.h"
#include "fit/rmsd.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/interrupt.h"
#include "platform/core/prompts.h"
#include "scandata/globals.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/fit/evaluation_fixture.h"

namespace fittest {
namespace {

using Rows = std::vector<std::vector<float>>;

Rows FitRows() {
  Rows r;
  for (int s = 1; s <= nScans; ++s) r.emplace_back(ppScanFit[s] + 1, ppScanFit[s] + pnScanPoints[s] + 1);
  return r;
}

class DiscreteEvaluation : public EvaluationTest {
 protected:
  // Two species of 3 S and 8 S (0.5 and 0.3) with TI and RI noise, shared radii; both included.
  void InstallTwoSpecies(char optics = 'P') {
    st_ = AcceptanceSettings(optics, 200);
    st_.species = {{3.0, 6.0e-7, 0.5}, {8.0, 4.5e-7, 0.3}};
    st_.ri.assign(st_.times.size(), 0.02f);
    MakeAndInstall(st_);
    // Component 1 holds the total, the others their fractions of it.
    SetComponent(1, 3.0f, 6.0f, 0.8f);
    SetComponent(2, 8.0f, 4.5f, 0.375f);
  }
  synthetic::Settings st_;
};

TEST_F(DiscreteEvaluation, TwoSpeciesAreReproducedWithTheirFractionsOfTheTotal) {
  InstallTwoSpecies();
  blocalAutoVaryBaseline = 1;  // the offset of 0.02 as baseline
  RunDiscreteSed();
  EXPECT_LE(CalculateRmsd(), 1e-3f);
  EXPECT_NEAR(xBaseline, 0.02f, 2e-4f);
  EXPECT_NEAR(DiscreteEval().pComponentAmplitude[1], 0.5f, 1e-6f);
  EXPECT_NEAR(DiscreteEval().pComponentAmplitude[2], 0.3f, 1e-6f);
}

// A trial point whose meniscus lies inside the fit range has no solution: the components then
// contribute nothing on the grid, as they add nothing to the fit rows, and the fit does not get
// the previous point's model for it.
TEST_F(DiscreteEvaluation, AFailedSolutionLeavesNothingOfThePreviousModel) {
  InstallTwoSpecies();
  bConcentrationsByNNLS = blocalAutoVaryBaseline = 1;
  RunDiscreteSed();
  ASSERT_LE(CalculateRmsd(), 1e-3f);
  const float good = Meniscus;
  Meniscus = FitLeftLim + 0.05f;
  CopyParamsToFitVector();
  RunDiscreteSed();
  for (int c = 1; c <= 2; ++c) {
    EXPECT_EQ(DiscreteEval().pComponentAmplitude[c], 0.0f) << c;
    for (int s = 1; s <= nScans; ++s)
      for (int k = 1; k <= nGridPoints; ++k) ASSERT_EQ(ppComponentGridSignal[c][s][k], 0.0f) << c;
  }
  EXPECT_GT(CalculateRmsd(), 0.05f);
  Meniscus = good;
  CopyParamsToFitVector();
}

// Run reaches the evaluation through its entry.
TEST_F(DiscreteEvaluation, TheRunEntryOfTheDiscreteModelsIsTheEvaluation) {
  InstallTwoSpecies();
  blocalAutoVaryBaseline = 1;
  ASSERT_TRUE(pfnRunDiscreteSed);
  bFitAvailable = 0;
  pfnRunDiscreteSed();
  EXPECT_EQ(bFitAvailable, 1);
  EXPECT_LE(CalculateRmsd(), 1e-3f);
}

// ---- Without components ----------------------------------------------------------------------------

TEST_F(DiscreteEvaluation, WithoutComponentsTheFitIsTheBaselineOrTheNoise) {
  InstallTwoSpecies();
  pbComponentIncluded[1] = pbComponentIncluded[2] = 0;
  xBaseline = 0.02f;
  CopyParamsToFitVector();
  RunDiscreteSed();
  for (const auto& row : FitRows())
    for (float v : row) ASSERT_EQ(v, 0.02f);
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(DiscreteEval().pComponentAmplitude[c], 0.0f);

  bConcentrationsByNNLS = blocalAutoVaryBaseline = blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  RunDiscreteSed();
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(DiscreteEval().pComponentAmplitude[c], 0.0f);
  for (int s = 1; s <= nScans; ++s)
    for (int p = 1; p <= pnScanPoints[s]; ++p) ASSERT_NEAR(ppScanFit[s][p], pTINoise[p] + pRINoise[s], 1e-6f);
}

// ---- Intensity data --------------------------------------------------------------------------------

TEST_F(DiscreteEvaluation, IntensityDataGetTheTransmittedIntensityOfTheSimulatedAbsorbance) {
  InstallTwoSpecies('R');
  RunDiscreteSed();
  const Rows absorbance = FitRows();
  bIntensityData = 1;
  for (int s = 1; s <= nScans; ++s) {
    ppScanStdDev[s] = vector(1, pnScanPoints[s]);
    for (int p = 1; p <= pnScanPoints[s]; ++p) ppScanStdDev[s][p] = 2.0f + 0.001f * p;
  }
  RunDiscreteSed();
  for (int s = 1; s <= nScans; ++s)
    for (int p = 1; p <= pnScanPoints[s]; ++p)
      ASSERT_NEAR(ppScanFit[s][p], std::exp(-std::log(10.0) * absorbance[s - 1][p - 1]) * (2.0 + 0.001 * p),
                  1e-6);
  bIntensityData = 0;
}

// ---- No meniscus -----------------------------------------------------------------------------------

TEST_F(DiscreteEvaluation, WithoutMeniscusOrBottomNothingIsSimulated) {
  for (float* unset : {&Meniscus, &Bottom}) {
    InstallTwoSpecies();
    for (int s = 1; s <= nScans; ++s)
      for (int p = 1; p <= pnScanPoints[s]; ++p) ppScanFit[s][p] = 7;
    const Rows before = FitRows();
    *unset = 0;
    host.clear();
    RunDiscreteSed();
    ASSERT_EQ(host.asked().size(), 1u);
    EXPECT_EQ(host.asked()[0].caption, "");
    EXPECT_EQ(host.asked()[0].text, "set Meniscus and Bottom first");
    EXPECT_EQ(FitRows(), before);
  }
}

// ---- A stop -----------------------------------------------------------------------------------------

TEST_F(DiscreteEvaluation, AStopDuringTheFirstComponentSkipsTheOthersAndTheLinearStepStillRuns) {
  InstallTwoSpecies();
  bConcentrationsByNNLS = blocalAutoVaryBaseline = blocalFitTimeIndepNoise = 1;
  RunDiscreteSed();  // every component's rows are filled once
  ASSERT_GT(DiscreteEval().pComponentAmplitude[2], 0.0f);
  {
    testkit::PollScript script;
    script.At(3, [] { platform::NotePolledKey('X', 'x'); });
    RunDiscreteSed();
  }
  EXPECT_EQ(bStopRequest, 1);
  // Component 2 contributes nothing, not even what the first run left in its rows.
  EXPECT_EQ(DiscreteEval().pComponentAmplitude[2], 0.0f);
  for (int s = 1; s <= nScans; ++s)
    for (int k = 1; k <= nGridPoints; ++k) ASSERT_EQ(ppComponentGridSignal[2][s][k], 0.0f);
  // The linear step ran on component 1: amplitude, TI noise and the fit rows made of the two.
  EXPECT_GT(DiscreteEval().pComponentAmplitude[1], 0.0f);
  bool noise = false;
  for (int k = 1; k <= nGridPoints; ++k) noise = noise || pTINoise[k] != 0;
  EXPECT_TRUE(noise);
  for (int s = 1; s <= nScans; ++s)
    for (int p = 1; p <= pnScanPoints[s]; ++p)
      ASSERT_NEAR(ppScanFit[s][p], pTINoise[p] + ppComponentGridSignal[1][s][p], 1e-6f);
  EXPECT_EQ(bFitAvailable, 1);
}

// ---- Nonlinear detection ---------------------------------------------------------------------------

// Data measured by a detector with the response (c - b)^(1/p) + b: in transformed units the model
// fits, and the measured data shown afterwards are the loaded ones, bit for bit.
TEST_F(DiscreteEvaluation, WithNonlinearDetectionTheModelFitsInTransformedUnits) {
  const double p = 0.8, b = 0.1;
  synthetic::Settings st = AcceptanceSettings('R', 200);
  st.species = {{5.0, 6.0e-7, 0.8}};
  std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
  for (auto& scan : scans)
    for (float& y : scan.y)
      if (y > b) y = static_cast<float>(std::pow(y - b, 1 / p) + b);
  Install(scans, st);
  SetComponent(1, 5.0f, 6.0f, 0.8f);
  std::vector<float> grid;
  for (int s = 1; s <= nScans; ++s)
    grid.insert(grid.end(), ppGridSignal[s] + 1, ppGridSignal[s] + nGridPoints + 1);

  RunDiscreteSed();
  const float plain = CalculateRmsd();
  bNonlinearDetection = 1;
  xNonlinearPower = static_cast<float>(p);
  xNonlinearBaseline = static_cast<float>(b);
  bShowTransformed = 0;
  RunDiscreteSed();
  EXPECT_GT(plain, 0.01f);
  EXPECT_LE(NonlinDetection().xTransformedRmsd, 1e-3f);
  EXPECT_LE(NonlinDetection().xUntransformedRmsd, 2e-3f);
  EXPECT_EQ(NonlinDetection().bShowingTransformed, 0);
  for (int s = 1; s <= nScans; ++s)
    ASSERT_EQ(std::vector<float>(ppScanSignal[s] + 1, ppScanSignal[s] + pnScanPoints[s] + 1), scans[s - 1].y);
  std::vector<float> after;
  for (int s = 1; s <= nScans; ++s)
    after.insert(after.end(), ppGridSignal[s] + 1, ppGridSignal[s] + nGridPoints + 1);
  EXPECT_EQ(after, grid);
  // Shown transformed, the scans hold T(data) and the model in the same units.
  bShowTransformed = 1;
  RunDiscreteSed();
  EXPECT_EQ(NonlinDetection().bShowingTransformed, 1);
  EXPECT_LE(CalculateRmsd(), 1e-3f);
}

// ---- The messages of the solutions' result codes -----------------------------------------------

class SimulationErrors : public DiscreteEvaluation {
 protected:
  void SetUp() override {
    DiscreteEvaluation::SetUp();
    EvaluationHooks hooks;
    hooks.lammOptions = [this] { ++lammOptions; };
    previous_ = SetEvaluationHooks(hooks);
  }
  void TearDown() override {
    SetEvaluationHooks(previous_);
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = nullptr;
    DiscreteEvaluation::TearDown();
  }
  int lammOptions = 0;
  EvaluationHooks previous_;
};

TEST_F(SimulationErrors, EachCodeHasItsMessage) {
  struct Case {
    int code;
    const char* caption;
    const char* text;
  };
  const Case cases[] = {
      {-2, nullptr, nullptr},
      {0, nullptr, nullptr},
      {4, nullptr, nullptr},
      {1, "ERROR in simulation", "could not allocate Lamm simulation arrays"},
      {3, "ERROR in simulation", "singular tridiagonal matrix!"},
      {6, "ERROR in simulation", "possible error in setupof Lamm eq. solution, nonideal parameters"},
  };
  for (const Case& c : cases) {
    host.clear();
    LammRun().nLammError = LammRun().nLammError2 = 0;
    ReportSimulationError(c.code);
    if (!c.caption) {
      EXPECT_TRUE(host.asked().empty()) << c.code;
      continue;
    }
    ASSERT_EQ(host.asked().size(), 1u) << c.code;
    EXPECT_EQ(host.asked()[0].caption, c.caption);
    EXPECT_EQ(host.asked()[0].text, c.text);
    EXPECT_EQ(LammRun().nLammError, c.code == 3 ? 1 : 0);
  }
}

TEST_F(SimulationErrors, TheGridWarningComesOncePerFitAndEachTimeOutsideOne) {
  const char* text = "change grid size and readjust max dc/c";
  ReportSimulationError(2);
  ReportSimulationError(2);
  EXPECT_EQ(host.countContaining(text), 2);
  EXPECT_EQ(LammRun().nLammError2, 1);
  host.clear();
  FitRun().bFitInProgress = 1;
  DiscreteEval().bDiscretizationWarned = 0;  // a fit starts
  ReportSimulationError(2);
  ReportSimulationError(2);
  ASSERT_EQ(host.countContaining(text), 1);
  EXPECT_EQ(host.asked()[0].caption, "DISCRETIZATION ERROR");
  EXPECT_EQ(host.asked()[0].message.icon, platform::Icon::Warning);
}

class SlowAcceleration : public SimulationErrors {
 protected:
  // The first scan (in time order) at 50000 rpm, recorded 600 s after the time of its omega^2 t
  // at full speed; the scans come from the folder.
  void SetUp() override {
    SimulationErrors::SetUp();
    InstallTwoSpecies();
    ScanHeader& h = pScanHeaders[pnScanOrder[1]];
    const double w = 50000 * 3.14159265358979 / 30;
    h.fRpm = 50000;
    h.dRecordedTime = 1200;
    h.dW2t = w * w * 600;
    std::snprintf(szLoadPath, sizeof szLoadPath, "%s", folder.str().c_str());
  }
  testkit::TempFolder folder;
};

TEST_F(SlowAcceleration, ATemperatureEquilibratedLowSpeedPhaseBecomesATwoStepProfile) {
  host.answerMessage(platform::IDYES).answerMessage(platform::IDYES);
  host.answerPrompt("3000").answerPrompt("280");
  host.answerMessage(platform::IDYES);
  ReportSimulationError(5);
  EXPECT_TRUE(host.allAnswersUsed());
  ASSERT_EQ(host.asked().size(), 5u);
  EXPECT_EQ(host.asked()[0].text, "possible error: initial low-speed phase before full acceleration?");
  EXPECT_EQ(host.asked()[2].caption, "timing correction");
  EXPECT_EQ(host.asked()[2].prompt.prompt, "rotor speed of low-speed phase (rpm)");
  EXPECT_EQ(host.asked()[3].prompt.prompt, "acceleration (rpm/sec) (usually 280)");
  const std::string question = host.asked()[4].text;
  EXPECT_EQ(question.rfind(
                "found low speed 3000 rpm phase had to be 493 sec, to account for t and w^2t entries of "
                "file headers\n\n --> want to account for it by creating and loading speedsteps.txt file "
                "(recommended)?",
                0),
            0u)
      << question;
  // The steps, as written: the low speed from 0 s, full speed from the computed start.
  const double R = 50000, L = 3000, a = 280;
  const double start = R * R * 600 / (R * R - L * L) + L / a - 2 * R * R * R / (3 * a * (R * R - L * L));
  std::FILE* f = std::fopen(folder.file("speedsteps.txt").c_str(), "r");
  ASSERT_NE(f, nullptr);
  double t1, r1, a1, t2, r2, a2;
  ASSERT_EQ(std::fscanf(f, "%lf %lf %lf %lf %lf %lf", &t1, &r1, &a1, &t2, &r2, &a2), 6);
  std::fclose(f);
  EXPECT_EQ(t1, 0);
  EXPECT_EQ(r1, 3000);
  EXPECT_EQ(a1, 280);
  EXPECT_NEAR(t2, start, 0.01);
  EXPECT_NEAR(t2, 493.4, 0.05);
  EXPECT_EQ(r2, 50000);
  EXPECT_EQ(a2, 280);
  EXPECT_EQ(bVariableSpeed, 1);
  ASSERT_NE(pRotorSpeedProfile, nullptr);
  EXPECT_EQ(pRotorSpeedProfile->nSteps, 2);
  EXPECT_EQ(lammOptions, 0);
}

TEST_F(SlowAcceleration, DecliningTheProfileAdvisesTimesFromW2tAndOpensTheLammOptions) {
  host.answerMessage(platform::IDYES).answerMessage(platform::IDYES);
  host.answerPrompt("3000").answerPrompt("280");
  host.answerMessage(platform::IDNO);
  ReportSimulationError(5);
  ASSERT_EQ(host.asked().size(), 6u);
  EXPECT_EQ(host.asked()[5].caption, "ERROR in data");
  EXPECT_EQ(
      host.asked()[5].text.rfind("--> please switch to \"times from wwt\" in Lamm equation parameters", 0),
      0u);
  EXPECT_EQ(lammOptions, 1);
  EXPECT_EQ(bVariableSpeed, 0);
  EXPECT_FALSE(FileExists(folder.file("speedsteps.txt").c_str()));
}

TEST_F(SlowAcceleration, OtherAnswersEndTheDialogueOrAdviseTheProtocol) {
  host.answerMessage(platform::IDNO);
  ReportSimulationError(5);
  EXPECT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(lammOptions, 0);
  host.clear();
  host.answerMessage(platform::IDYES).answerMessage(platform::IDNO);
  ReportSimulationError(5);
  ASSERT_EQ(host.asked().size(), 3u);
  EXPECT_EQ(host.asked()[2].caption, "ERROR in simulation");
  EXPECT_EQ(host.asked()[2].text.rfind(
                "possible error in setup: SV requires temperature equilibration at 0 rpm", 0),
            0u);
  EXPECT_EQ(lammOptions, 1);
}

}  // namespace
}  // namespace fittest
