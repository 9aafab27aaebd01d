// The Lamm solutions of the discrete evaluation's global path: the automatic engine and grid size,
// the rotor's acceleration, the set-up of a solution, the retries of a failed solution and its
// messages, and the self-association, non-ideal and A + B <-> AB systems.  The solvers are
// scripted (scripted_solvers.h).

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "fit/discrete_evaluation.h"
#include "fit/evaluation_steps.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/lamm_live_view.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"
#include "tests/fit/global_path_fixture.h"

namespace fittest {
namespace {

class SilentView final : public LammLiveView {
 public:
  void DrawStatusText(int, int, const std::string&) override {}
  void PlayLiveCurve(CWINPlot*, const std::vector<float>&, const std::vector<float>&, int, int,
                     int) override {}
};

class GlobalSolutions : public GlobalPathTest {
 protected:
  void TearDown() override {
    SetLammLiveView(previousView_);
    FitRun().bFitInProgress = 0;
    GlobalPathTest::TearDown();
  }
  void UseView() { previousView_ = SetLammLiveView(&view_); }
  // The engine by hand.
  void StaticGridByHand() {
    bAutoFEAlgorithm = 0;
    bMovingHatAlgorithm = 0;
    bClaverieAlgorithm = 1;
  }
  void ExpectFitEverywhere(float value, float tolerance = 1e-5f) {
    for (int s = 1; s <= nScans; ++s)
      for (int p = 1; p <= pnScanPoints[s]; ++p)
        ASSERT_NEAR(ppScanFit[s][p], value, tolerance) << "scan " << s << ", r = " << ppScanRadius[s][p];
  }
  SilentView view_;
  LammLiveView* previousView_ = GetLammLiveView();
};

// ---- Engine ---------------------------------------------------------------------------------------

TEST_F(GlobalSolutions, TheAutomaticEngineFollowsTheNormalisedSAndKeepsItselfAtTheThreshold) {
  // At 60 000 rpm the thresholds are xAutoAlgorithmThreshold 5 / 2^2 = 1.25 S and, with the grid
  // optimised and sized automatically (not in zone centrifugation), xGridOptimizeLevel 60 / 4 = 15 S.
  struct Case {
    std::uint8_t optimize, autoSize, zone;
    float s;
    bool startMoving, moving;
  };
  const Case cases[] = {
      {0, 0, 0, 1.0f, true, false},   {0, 0, 0, 1.5f, false, true},   {0, 0, 0, 1.25f, true, true},
      {0, 0, 0, 1.25f, false, false}, {0, 0, 0, -1.5f, false, true},  {1, 1, 0, 14.0f, true, false},
      {1, 1, 0, 16.0f, false, true},  {1, 1, 0, 15.0f, false, false}, {1, 1, 0, 15.0f, true, true},
      {1, 1, 1, 14.0f, false, true},  {1, 0, 0, 14.0f, false, true},
  };
  InstallEmptyScans(3, 60000);
  for (const Case& c : cases) {
    solvers->clear();
    bOptimizeGridSpacing = c.optimize;
    bAutoGridSize = c.autoSize;
    bZoneCentrifugation = c.zone;
    bMovingHatAlgorithm = c.startMoving;
    bClaverieAlgorithm = !c.startMoving;
    bFixedDt = 1;
    bAutoSGrid = 0;
    SetComponent(1, c.s, 6, 0.5f);
    RunDiscreteSed();
    const std::string what = "s = " + std::to_string(c.s) + (c.startMoving ? " from moving" : " from static");
    ASSERT_FALSE(solvers->calls().empty()) << what;
    const SolverCall& call = solvers->calls()[0];
    EXPECT_EQ(call.name, c.moving ? "SolveLammMovingHat" : "SolveLammClaverie") << what;
    if (c.moving != c.startMoving) {
      // A change of engine: the static grid without fixed steps, the moving frame with its s.
      if (c.moving)
        EXPECT_EQ(call.autoSGrid, 1) << what;
      else
        EXPECT_EQ(call.fixedDt, 0) << what;
    } else {
      EXPECT_EQ(call.fixedDt, 1) << what;
      EXPECT_EQ(call.autoSGrid, 0) << what;
    }
  }
}

// ---- Grid size ------------------------------------------------------------------------------------

TEST_F(GlobalSolutions, TheAutomaticGridResolvesTheDiffusionalSpreadWhereTheFittedDataBegin) {
  // 4 S, 6e-7 cm^2/s, 50 000 rpm, cell 6.0 - 7.2 cm, first fitted radius 6.01 cm, no ramp, 5 points
  // per sigma: the boundary reaches 6.01 cm after T = 0.01 / (s omega^2 6.01) = 151.7 s, when it is
  // sqrt(D T) = 0.00954 cm wide: 1.2 * 5 / 0.00954 = 628 static points; the moving grid's first
  // interior step 6 (1.2^(1.5/(N-1)) - 1.2^(0.5/(N-1))) reaches 0.00954 / 5 at N - 1 = 573, so 575.
  st = AcceptanceSettings('P', 100);
  st.times = synthetic::EvenTimes(300, 300, 3);
  st.radii = synthetic::EvenRadii(6.01f, 7.15f, 100);
  MakeAndInstall(st);
  bAutoFEAlgorithm = 0;
  bMovingHatAlgorithm = 1;
  bClaverieAlgorithm = 0;
  bRampOmega = 0;
  xMaxDcPerC = 5;
  SetComponent(1, 4, 6, 0.5f);
  RunDiscreteSed();
  const double omega = 50000 * M_PI / 30;
  const double T = 0.01 / (4e-13 * omega * omega * 6.01);
  EXPECT_NEAR(DiscreteEval().xDiffusionLength, std::sqrt(6e-7 * T), 1e-6);
  EXPECT_FLOAT_EQ(DiscreteEval().xFirstFitRadius, 6.01f);
  EXPECT_EQ(DiscreteEval().xStaticGridPoints, 628.0f);
  EXPECT_EQ(DiscreteEval().xMovingGridPoints, 575.0f);
  ASSERT_EQ(solvers->count("SolveLammMovingHat"), 1);
  EXPECT_EQ(solvers->calls()[0].grid, 575);
  // The static grid takes the static count (not adapted: grid optimisation off).
  solvers->clear();
  StaticGridByHand();
  bOptimizeGridSpacing = 0;
  RunDiscreteSed();
  ASSERT_EQ(solvers->calls().size(), 1u);
  EXPECT_EQ(solvers->calls()[0].grid, 628);
  EXPECT_EQ(solvers->calls()[0].suppressTruncation, 0);
  // The limits clamp it.
  solvers->clear();
  nGridUpperLimit = 400;
  RunDiscreteSed();
  EXPECT_EQ(solvers->calls()[0].grid, 400);
}

TEST_F(GlobalSolutions, AFrictionalRatioBelowOneHalfTakesTheRequestedSizeWithoutTruncation) {
  // 4 S with 1e-5 cm^2/s: M = s R T / (D (1 - vbar rho)) = 3.6 kg/mol, whose compact sphere has
  // f0 = 6 pi eta (3 M vbar / (4 pi NA))^(1/3) = 1.9e-8 g/s, while kT / D = 4.0e-9 g/s: f/f0 = 0.21.
  InstallEmptyScans(3);
  StaticGridByHand();
  nGridSize = 321;
  SetComponent(1, 4, 100, 0.5f);
  RunDiscreteSed();
  const double M = 4e-13 * 8.31451e7 * 293.15 / (1e-5 * (1 - 0.73));
  const double f0 = 6 * M_PI * 0.01002 * std::cbrt(3 * M * 0.73 / (4 * M_PI * 6.02214e23));
  const double f = 1.380649e-16 * 293.15 / 1e-5;
  EXPECT_NEAR(DiscreteEval().xCurrentFf0, f / f0, 0.01 * f / f0);
  ASSERT_EQ(solvers->calls().size(), 1u);
  EXPECT_EQ(solvers->calls()[0].grid, 321);
  EXPECT_EQ(solvers->calls()[0].suppressTruncation, 1);
}

// ---- Rotor and set-up -----------------------------------------------------------------------------

TEST_F(GlobalSolutions, ASolutionStartsWithTheRotorAndScheduleOfTheScans) {
  struct Case {
    double accelTime;
    std::uint8_t autoEngine;
    bool accelerating;
    double accelEnd, accelDt;
  };
  const Case cases[] = {
      {5, 1, false, 0, 10},     // a ramp shorter than 10 s: full speed at once
      {180, 1, true, 180, 10},  // the ramp from the first scan's header
      {180, 0, true, 180, 1},   // a static grid by hand for a species above the threshold: 1 s steps
  };
  InstallEmptyScans(3);
  UseView();
  xFixedDt = 2;
  LammRun().xInitialDt = 0.5;
  bSedTimeOffset = 1;
  xSimStartTime = 40;
  for (const Case& c : cases) {
    solvers->clear();
    bRampOmega = 1;
    pScanHeaders[pnScanOrder[1]].dAccelTime = c.accelTime;
    pScanHeaders[pnScanOrder[1]].dAccelRate = 300;
    if (c.autoEngine)
      bAutoFEAlgorithm = 1;
    else
      StaticGridByHand();
    bOptimizeGridSpacing = 0;
    SetComponent(1, 3, 6, 0.5f);  // above the threshold 5 / (5/3)^2 = 1.8 S
    RunDiscreteSed();
    ASSERT_EQ(solvers->count("SolveLammMovingHat") + solvers->count("SolveLammClaverie"), 1);
    const SolverCall& call = solvers->calls()[0];
    EXPECT_EQ(call.accelerating, c.accelerating) << c.accelTime;
    EXPECT_EQ(call.accelEndTime, c.accelEnd) << c.accelTime;
    EXPECT_EQ(call.accelRate, 300) << c.accelTime;
    EXPECT_EQ(call.plateauRpm, 50000) << c.accelTime;
    EXPECT_EQ(call.rpm, 50000) << c.accelTime;
    EXPECT_EQ(call.accelDt, c.accelDt) << c.accelTime;
    // The run state: from the start time, the first scan next, the first step, the step controls
    // from "max dc/c", the window's view.
    EXPECT_EQ(call.time, 40);
    EXPECT_EQ(call.outputScan, 1);
    EXPECT_EQ(call.outputTime, 300);
    EXPECT_EQ(call.targetTime, 300);
    EXPECT_EQ(call.targetSet, 1);
    EXPECT_EQ(call.running, 1);
    EXPECT_EQ(call.dt, 0.5);
    EXPECT_EQ(call.dtMax, 2);
    EXPECT_DOUBLE_EQ(call.dtMin, 0.1);
    EXPECT_DOUBLE_EQ(call.dtTarget, 0.4);
    EXPECT_EQ(call.maxDt, 500);
    EXPECT_EQ(call.owner, &view_);
    EXPECT_EQ(LammRun().pLammOwnerWindow, nullptr);
  }
  // The default "max dc/c" of 1, with the step controls as an earlier solution left them (a solver
  // halves them after negative values, the static grid sets its own longest step).
  xFixedDt = 1;
  xDtMaxRelIncrease = 0.25;
  xDtMinRelIncrease = 0.025;
  xDtTargetRelIncrease = 0.1;
  LammRun().xMaxLammDt = 174.42;
  solvers->clear();
  RunDiscreteSed();
  ASSERT_EQ(solvers->calls().size(), 1u);
  EXPECT_EQ(solvers->calls()[0].dtMax, 1);
  EXPECT_DOUBLE_EQ(solvers->calls()[0].dtMin, 0.05);
  EXPECT_DOUBLE_EQ(solvers->calls()[0].dtTarget, 0.2);
  EXPECT_EQ(solvers->calls()[0].maxDt, 500);
  LammRun().xInitialDt = 1;
  bSedTimeOffset = 0;
  xSimStartTime = 0;
}

// The per-step output of a solution writes into the scans of the evaluation, which its targets
// name while the solution runs; once the evaluation has returned they name none, so that no view
// outlives the set it shows.
TEST_F(GlobalSolutions, TheOutputTargetsNameTheEvaluationsScansOnlyWhileItRuns) {
  InstallEmptyScans(3);
  StaticGridByHand();
  SetComponent(1, 3, 6, 0.5f);
  const float* const* seen = nullptr;
  bool named = false;
  solvers->act("SolveLammClaverie", [&] {
    const std::optional<ScanSetView>& scans = GetLammGlobalOutputTargets().scans;
    named = scans.has_value();
    if (named) seen = scans->RadiusRows();
    ScriptedSolvers::Deposit(1, -1);
  });
  RunDiscreteSed();
  ASSERT_EQ(solvers->count("SolveLammClaverie"), 1);
  EXPECT_TRUE(named);
  EXPECT_EQ(seen, LoadedScans().RadiusRows());
  EXPECT_FALSE(GetLammGlobalOutputTargets().scans.has_value());
}

TEST_F(GlobalSolutions, TheArraysFollowTheGridSizeAndTheMeniscusAndWithoutThemNothingHappens) {
  InstallEmptyScans(3);
  StaticGridByHand();
  bAutoGridSize = 0;
  nGridSize = 150;
  SetComponent(1, 3, 6, 0.5f);
  RunDiscreteSed();
  ASSERT_EQ(solvers->calls().size(), 1u);
  EXPECT_EQ(solvers->calls()[0].grid, 150);
  EXPECT_EQ(solvers->calls()[0].radius[1], 6.0);
  // A new meniscus: the grid starts there.
  solvers->clear();
  Meniscus = 5.95f;
  CopyParamsToFitVector();
  RunDiscreteSed();
  ASSERT_EQ(solvers->calls().size(), 1u);
  EXPECT_NEAR(solvers->calls()[0].radius[1], 5.95, 1e-6);
  EXPECT_NEAR(solvers->calls()[0].radius[150], 7.2, 1e-6);
  // No arrays to be had (a grid of one point): a silent end, the fit rows as they were.
  solvers->clear();
  FreeLammArrays();
  nLammGrid = 1;
  const auto before = FitRows();
  RunDiscreteSed();
  EXPECT_TRUE(solvers->calls().empty());
  EXPECT_TRUE(host.asked().empty());
  EXPECT_EQ(FitRows(), before);
}

TEST_F(GlobalSolutions, AStopDuringAComponentSkipsTheOthersAndTheLinearStepStillRuns) {
  InstallEmptyScans(3);
  StaticGridByHand();
  blocalAutoVaryBaseline = 1;
  SetComponent(1, 3, 6, 1.0f);
  SetComponent(2, 6, 4, 0.3f);
  // Fill the scans' data with 0.9 everywhere: the baseline solved against the first component's
  // 0.7 is 0.2.
  for (int s = 1; s <= nScans; ++s)
    for (int p = 1; p <= pnScanPoints[s]; ++p) ppScanSignal[s][p] = 0.9f;
  solvers->act("SolveLammClaverie", [] {
    ScriptedSolvers::Deposit(1, -1);
    bStopRequest = 1;  // a key during the solution
  });
  RunDiscreteSed();
  EXPECT_EQ(solvers->count("SolveLammClaverie"), 1);
  EXPECT_EQ(DiscreteEval().pComponentAmplitude[2], 0.0f);
  EXPECT_NEAR(xBaseline, 0.2f, 1e-5);
  ExpectFitEverywhere(0.9f);
  EXPECT_EQ(bFitAvailable, 1);
  bStopRequest = 0;
}

// ---- Retries --------------------------------------------------------------------------------------

class Retries : public GlobalSolutions {
 protected:
  // Component 1 (3 S, total 1.0) solves; component 2 (6 S, 0.3) is scripted by the test.  Static grid
  // by hand, truncation on, grid optimisation off.
  void SetUp() override {
    GlobalSolutions::SetUp();
    InstallEmptyScans(6);
    StaticGridByHand();
    bOptimizeGridSpacing = 0;
    bTruncateGrid = 1;
    SetComponent(1, 3, 6, 1.0f);
    SetComponent(2, 6, 4, 0.3f);
  }
  std::vector<SolverCall> CallsOf(int component) const {
    std::vector<SolverCall> out;
    for (const SolverCall& c : solvers->calls())
      if (c.component == component) out.push_back(c);
    return out;
  }
};

TEST_F(Retries, AStaticGridThatFailsTriesTheMovingFrameThenRepairsTheMeniscusAndLeavesNothing) {
  // Each attempt deposits part of the way (with a factor of its own) before it fails.
  solvers->script("SolveLammClaverie", {{1, -1, 0, 0}, {2, 2, 1, 0}, {3, 3, 1, 0}, {5, 4, 1, 0}});
  solvers->script("SolveLammMovingHat", {{4, 1, 1, 0}});
  RunDiscreteSed();
  const std::vector<SolverCall> calls = CallsOf(2);
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].name, "SolveLammClaverie");
  EXPECT_EQ(calls[0].truncate, 1);
  EXPECT_EQ(calls[1].name, "SolveLammClaverie");
  EXPECT_EQ(calls[1].grid, calls[0].grid);
  EXPECT_EQ(calls[2].name, "SolveLammMovingHat");
  EXPECT_EQ(calls[2].grid, static_cast<int>(std::floor(DiscreteEval().xMovingGridPoints)));
  EXPECT_EQ(calls[3].name, "UpdateMovingGridRadii");
  EXPECT_EQ(calls[4].name, "SolveLammClaverie");
  EXPECT_EQ(calls[4].grid, static_cast<int>(std::floor(DiscreteEval().xStaticGridPoints)));
  EXPECT_EQ(calls[4].fixedDt, 0);
  for (std::size_t k = 0; k < calls.size(); ++k) {
    if (k > 0) {
      EXPECT_EQ(calls[k].truncate, 0) << k;
    }
    EXPECT_EQ(calls[k].repair, k == 4 ? 1 : 0) << k;
    if (calls[k].name == "UpdateMovingGridRadii") continue;
    // Every attempt starts afresh: the loading, the start time, the first scan.
    EXPECT_EQ(calls[k].time, 0) << k;
    EXPECT_EQ(calls[k].outputScan, 1) << k;
    for (int i = 1; i <= calls[k].grid; ++i) ASSERT_NEAR(calls[k].conc[i], 0.3, 1e-6) << k;
  }
  EXPECT_EQ(bTruncateGrid, 1);
  EXPECT_EQ(LammRun().bRepairMeniscusConc, 0);
  EXPECT_EQ(bClaverieAlgorithm, 1);
  EXPECT_EQ(bMovingHatAlgorithm, 0);
  // Nothing of the failed attempts is left: the fit is component 1's loading alone.
  ExpectFitEverywhere(0.7f);
  EXPECT_EQ(host.countContaining("singular tridiagonal matrix!"), 1);
  EXPECT_EQ(host.asked().size(), 1u);
}

TEST_F(Retries, AMovingFrameThatSucceedsIsKeptAndTheStaticGridReturnsForWhatFollows) {
  solvers->script("SolveLammClaverie", {{1, -1, 0, 0}, {2, 2, 1, 0}, {3, 3, 0, 2}});
  solvers->script("SolveLammMovingHat", {{4, -1, 0, 0}});
  RunDiscreteSed();
  const std::vector<SolverCall> calls = CallsOf(2);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[2].name, "SolveLammMovingHat");
  EXPECT_EQ(calls[3].name, "UpdateMovingGridRadii");
  // The fit: component 1's loading and the moving frame's deposit of 4 x 0.3.
  ExpectFitEverywhere(0.7f + 1.2f);
  EXPECT_TRUE(host.asked().empty());
  EXPECT_EQ(bClaverieAlgorithm, 1);
  EXPECT_EQ(bMovingHatAlgorithm, 0);
  EXPECT_EQ(bFixedDt, 0);
  EXPECT_EQ(nLammGrid, static_cast<int>(std::floor(DiscreteEval().xStaticGridPoints)));
  EXPECT_EQ(bTruncateGrid, 1);
}

TEST_F(Retries, AFailedMovingFrameIsRepeatedAndThenRepairedWithoutTheStaticGrid) {
  bMovingHatAlgorithm = 1;
  bClaverieAlgorithm = 0;
  solvers->script("SolveLammMovingHat", {{1, -1, 0, 0}, {2, 2, 0, 1}});
  RunDiscreteSed();
  std::vector<std::string> names;
  for (const SolverCall& c : CallsOf(2)) names.push_back(c.name);
  const std::vector<std::string> expected = {"SolveLammMovingHat",    "SolveLammMovingHat",
                                             "UpdateMovingGridRadii", "SolveLammMovingHat",
                                             "UpdateMovingGridRadii", "UpdateMovingGridRadii"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(CallsOf(2)[3].repair, 1);
  ExpectFitEverywhere(0.7f);
  EXPECT_EQ(host.countContaining("change grid size and readjust max dc/c"), 1);
  EXPECT_EQ(host.countContaining("DISCRETIZATION ERROR"), 1);
}

TEST_F(Retries, TheDiscretizationWarningComesOncePerFitAndEachTimeOutsideOne) {
  // Both species fail in every attempt: two warnings per evaluation outside a fit.
  solvers->script("SolveLammClaverie", {{1, 2, 0, 1}});
  solvers->script("SolveLammMovingHat", {{1, 2, 0, 1}});
  FitRun().bFitInProgress = 1;
  DiscreteEval().bDiscretizationWarned = 0;
  RunDiscreteSed();
  RunDiscreteSed();
  EXPECT_EQ(host.countContaining("change grid size and readjust max dc/c"), 1);
  host.clear();
  FitRun().bFitInProgress = 0;
  RunDiscreteSed();
  RunDiscreteSed();
  EXPECT_EQ(host.countContaining("change grid size and readjust max dc/c"), 4);
  ExpectFitEverywhere(0.0f);
}

TEST_F(Retries, WithLinearParametersAFailedSolutionLeavesItsGridRowsEmpty) {
  blocalFitRINoise = 1;
  bool checked = false;
  // After the evaluation, component 2's rows on the common grid hold nothing.
  solvers->script("SolveLammClaverie", {{1, -1, 0, 0}, {2, 3, 1, 0}});
  solvers->script("SolveLammMovingHat", {{4, 2, 1, 0}});
  RunDiscreteSed();
  ASSERT_NE(ppComponentGridSignal[2], nullptr);
  for (int s = 1; s <= nScans; ++s)
    for (int k = 1; k <= nGridPoints; ++k) ASSERT_EQ(ppComponentGridSignal[2][s][k], 0.0f);
  checked = true;
  EXPECT_TRUE(checked);
  EXPECT_EQ(host.countContaining("singular tridiagonal matrix!"), 1);
}

TEST_F(Retries, NoRetriesFromAnExperimentalLoadingOrForANonidealComponent) {
  // Retries start from a constant loading; a non-ideal component 1 would change its model with the
  // ideal solvers: both failures are reported as they are.
  solvers->script("SolveLammClaverie", {{1, -1, 1, 0}});
  solvers->script("SolveLammConcDepClaverie", {{1, -1, 1, 0}});
  bExperimentalInitialDistribution = 1;
  bConstantInitialDistribution = 0;
  RunDiscreteSed();
  EXPECT_EQ(solvers->count("SolveLammClaverie"), 2);  // one per component
  EXPECT_EQ(host.countContaining("singular tridiagonal matrix!"), 2);
  host.clear();
  solvers->clear();
  bExperimentalInitialDistribution = 0;
  bConstantInitialDistribution = 1;
  bNonidealComponent1 = 1;
  pbComponentIncluded[2] = 0;
  CopyParamsToFitVector();
  RunDiscreteSed();
  ASSERT_EQ(solvers->calls().size(), 1u);
  EXPECT_EQ(solvers->calls()[0].name, "SolveLammConcDepClaverie");
  EXPECT_EQ(solvers->calls()[0].nonidealSingle, 1);
  EXPECT_EQ(bNonidealSingle, 0);
  EXPECT_FLOAT_EQ(xNonidealS1, 3.0f);
  EXPECT_FLOAT_EQ(xNonidealD1, 6e-7f);
  EXPECT_EQ(host.countContaining("singular tridiagonal matrix!"), 1);
  ExpectFitEverywhere(0.0f);
}

// ---- Interacting systems --------------------------------------------------------------------------

class InteractingSystems : public GlobalSolutions {
 protected:
  void SetUp() override {
    GlobalSolutions::SetUp();
    InstallEmptyScans(4);
    bDiscreteSpecies = 0;
  }
  // The vector of the two-species schemes: D (or M) of the monomer, s of monomer and oligomer, and
  // the loading concentration.
  void SetAssociation(float D1, float s1, float s2, float loading) {
    CopyParamsToFitVector();
    pFitParams[1] = D1;
    pFitParams[5] = s1;
    pFitParams[6] = s2;
    pFitParams[11] = loading;
    pFitParams[9] = loading;  // the loading entry of the non-ideal species
  }
};

TEST_F(InteractingSystems, SelfAssociationSolvesComponentOneFromItsLoadingInUnitsOfCm2PerS) {
  bMonomerDimer = 1;
  bKeepFinalProfile = 1;
  bSedTimeOffset = 1;  // not for the interacting systems
  xSimStartTime = 100;
  std::vector<double> D;
  solvers->act("SolveLammConcDepMovingHat", [&] {
    D = {xNonidealD1, xNonidealD2};
    ScriptedSolvers::Deposit(1, -1);
    // The final profile of the solution: a ramp over the cell.
    for (int i = 1; i <= nLammGrid; ++i) pLammConc[i] = pLammRadius[i] - 6.0;
  });
  SetAssociation(6, 4, 6, 0.9f);  // 4 S: above the threshold 1.8 S: the moving frame
  RunDiscreteSed();
  ASSERT_EQ(solvers->count("SolveLammConcDepMovingHat"), 1);
  EXPECT_EQ(solvers->count("UpdateMovingGridRadii"), 1);
  const SolverCall& call = solvers->calls()[0];
  EXPECT_EQ(call.component, 1);
  EXPECT_EQ(call.amplitude, 1);
  EXPECT_EQ(call.time, 0);
  EXPECT_EQ(call.maxDt, 500);
  for (int i = 1; i <= call.grid; ++i) ASSERT_NEAR(call.conc[i], 0.9, 1e-6);
  // D of the monomer in cm^2/s, the dimer's from equal friction per mass: D1 s2 / (2 s1).
  ASSERT_EQ(D.size(), 2u);
  EXPECT_NEAR(D[0], 6e-7, 1e-12);
  EXPECT_NEAR(D[1], 6e-7 * 6 / 8, 1e-12);
  // The last scan shows the final profile; the others what the solution deposited.
  const int last = pnScanOrder[nScans];
  for (int p = 1; p <= pnScanPoints[last]; ++p)
    ASSERT_NEAR(ppScanFit[last][p], ppScanRadius[last][p] - 6.0, 1e-5);
  const int first = pnScanOrder[1];
  for (int p = 1; p <= pnScanPoints[first]; ++p) ASSERT_NEAR(ppScanFit[first][p], 0.9, 1e-6);
  // In the M-and-s description the masses become D by the Svedberg relation; the buffer mismatch
  // follows the solution.
  solvers->clear();
  bKeepFinalProfile = 0;
  bBufferSedCorrection = 1;
  bFitMAndS = 1;
  SetAssociation(50000, 4, 6, 0.9f);
  RunDiscreteSed();
  ASSERT_EQ(D.size(), 2u);
  EXPECT_NEAR(D[0], 4e-13 * RT / (0.27 * 50000), 1e-3 * D[0]);
  EXPECT_NEAR(D[1], 6e-13 * RT / (0.27 * 100000), 1e-3 * D[1]);
  EXPECT_EQ(solvers->count("SimulateBufferGradient"), 1);
  EXPECT_EQ(solvers->calls().back().name, "SimulateBufferGradient");
  bSedTimeOffset = 0;
  xSimStartTime = 0;
}

TEST_F(InteractingSystems, TheEngineOfTheNonidealSpeciesFollowsItsSlowedSAtTheLoading) {
  // s / (1 + c ks / 2) against 1.8 S: 3 / (1 + 0.5 10 0.1) = 2 (moving frame), 3 / (1 + 0.5 10 1) =
  // 0.5 (static grid).
  bNonidealSingle = 1;
  struct Case {
    float log10Ks;
    const char* solver;
  };
  for (const Case& c : {Case{-1, "SolveLammConcDepMovingHat"}, Case{0, "SolveLammConcDepClaverie"}}) {
    solvers->clear();
    SetAssociation(6, 3, 0, 10);
    pFitParams[10] = c.log10Ks;
    RunDiscreteSed();
    ASSERT_EQ(solvers->calls().size() - solvers->count("UpdateMovingGridRadii"), 1u) << c.log10Ks;
    EXPECT_EQ(solvers->calls()[0].name, c.solver) << c.log10Ks;
  }
}

TEST_F(InteractingSystems, AnExperimentalLoadingSurvivesTheEngineChange) {
  // The engine changes from the static grid to the moving frame, which makes the arrays anew; the
  // loading taken from the first scan is what the solver gets.
  bMonomerDimer = 1;
  StaticGridByHand();
  bAutoFEAlgorithm = 1;
  bExperimentalInitialDistribution = 1;
  bConstantInitialDistribution = 0;
  const int first = pnScanOrder[1];
  for (int p = 1; p <= pnScanPoints[first]; ++p) ppScanSignal[first][p] = 0.4f;
  SetAssociation(6, 4, 6, 0.9f);
  RunDiscreteSed();
  ASSERT_EQ(solvers->count("SolveLammConcDepMovingHat"), 1);
  const SolverCall& call = solvers->calls()[0];
  EXPECT_EQ(call.moving, 1);
  EXPECT_EQ(call.time, pScanHeaders[first].dTime);
  for (int i = 1; i <= call.grid; ++i)
    if (call.radius[i] >= 6.05 && call.radius[i] <= 7.15) {
      ASSERT_NEAR(call.conc[i], 0.4, 1e-6);
    }
}

TEST_F(InteractingSystems, ThreeSpeciesSchemesWithoutMassAreTheirLoadingWithoutASolver) {
  bMonomer148 = 1;
  bFitMAndS = 1;
  SetAssociation(0, 2.2f, 6, 0.7f);  // no monomer mass
  RunDiscreteSed();
  EXPECT_TRUE(solvers->calls().empty());
  EXPECT_EQ(DiscreteEval().bConstantSpecies, 1);
  ExpectFitEverywhere(0.7f);
  // With a mass the static-grid solver runs, whatever the engine.
  bMovingHatAlgorithm = 1;
  bClaverieAlgorithm = 0;
  bAutoFEAlgorithm = 0;
  SetAssociation(34237, 2.2f, 6, 0.7f);
  RunDiscreteSed();
  ASSERT_EQ(solvers->calls().size(), 1u);
  EXPECT_EQ(solvers->calls()[0].name, "SolveLammConcDepClaverie");
  EXPECT_EQ(DiscreteEval().bConstantSpecies, 0);
}

TEST_F(InteractingSystems, ReactingSystemStartsFromItsEquilibriumWithDiffusionOfEveryMassEvenZero) {
  bABComplex = 1;
  bFitMAndS = 1;
  bExperimentalInitialDistribution = 1;
  bConstantInitialDistribution = 0;
  std::vector<double> D;
  solvers->act("SolveLammReactingAB", [&] {
    D = {xReactMA, xReactMB, xReactMAB};
    LammRun().nLammError2 = 1;
  });
  CopyParamsToFitVector();
  pFitParams[1] = 0;       // M of A: not positive, held at the smallest mass simulated (1 g/mol)
  pFitParams[2] = 100000;  // M of B
  pFitParams[5] = 7;
  pFitParams[6] = 7;
  pFitParams[7] = 11;
  FitRun().bFitInProgress = 1;
  DiscreteEval().bDiscretizationWarned = 0;
  RunDiscreteSed();
  EXPECT_EQ(bExperimentalInitialDistribution, 0);
  EXPECT_EQ(bConstantInitialDistribution, 1);
  ASSERT_EQ(D.size(), 3u);
  EXPECT_TRUE(std::isfinite(D[0]));
  EXPECT_NEAR(D[0], 7e-13 * RT / (0.27 * kSmallestMolarMass), 1e-3 * D[0]);
  EXPECT_NEAR(D[1], 7e-13 * RT / (0.27 * 1e5), 1e-3 * D[1]);
  EXPECT_NEAR(D[2], 11e-13 * RT / (0.27 * 1e5), 1e-3 * D[2]);  // M of AB = MA + MB
  EXPECT_EQ(solvers->count("UpdateMovingGridRadii"), 1);
  EXPECT_EQ(solvers->calls()[0].maxDt, 500);
  // The discretization warning of the reacting system comes every time, also during a fit.
  RunDiscreteSed();
  EXPECT_EQ(host.countContaining("change grid size and readjust max dc/c"), 2);
  // In the D-and-s description the entries are D in 1e-7 cm^2/s.
  bFitMAndS = 0;
  CopyParamsToFitVector();
  pFitParams[1] = 5;
  RunDiscreteSed();
  EXPECT_NEAR(D[0], 5e-7, 1e-13);
}

}  // namespace
}  // namespace fittest
