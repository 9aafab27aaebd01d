// The time-to-equilibrium optimizer on the simulated approach of a 65 kDa protein (4.31 S, D
// 5.957e-7 cm^2/s, vbar 0.73, 15000 rpm, 6.75 to 7.2 cm).  The constant-speed score is checked
// against the estimate from the slowest relaxation mode of the Lamm equation (37.36 h); an
// independent calculation found exponential-law profiles that reach the target in about 22.5 h.

#include "equilibrium/time_to_eq_optimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/globals.h"
#include "equilibrium/speed_law.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "platform/core/interrupt.h"
#include "platform/core/program_paths.h"
#include "platform/core/status_text.h"
#include "tests/equilibrium/optimizer_case.h"
#include "tests/testkit/core.h"

namespace {

constexpr double kEstimateH = 37.36;  // EstimateEquilibriumTime of the case

class Optimizer : public ::testing::Test {
 protected:
  void SetUp() override {
    keep.keep(szTempFolder, xFinalRpm, xInitialRpm, xAccelUp, xAccelDown, xStepInterval, xOverspeedTime,
              xBottom, xMeniscus, xRightLimit, xLeftLimit, nSimSpecies, xVbar1, xSimTemperature, xEpsilon);
    keep.keep(nSpeedParams, xMaxOverConc, bExponentialLaw, bContinueHistory, xInitialStep, xRoundRpm,
              xDensity, bJustRunFile, EqOptimizer().bSimplexPenalties, FitRun().xBestRmsd,
              FitRun().xStartRmsd, xBestValue, EqOptimizer().xStartValue, FitRun().bAbortFit);
    keep.keep(bSimulatedAnnealing, FitRun().xSATemperature, xSAStartTemp, nSANumberOfTemps, nSAItMax,
              FitRun().nFitStepCount, FitRun().nFitEvalCount, FitRun().bFitInProgress,
              EqOptimizer().nSimplexEvals, EqOptimizer().xSimDuration);
    keep.keep(nLammThreads);
    szTempFolder = folder.str();
    optimizercase::SetPlan();
    FitRun().bAbortFit = 0;
    bStopRequest = 0;
    optimizercase::StoreSpecies(static_cast<float>(1.5 * kEstimateH * 3600));
  }
  void TearDown() override {
    delete pOptimizerSim;
    pOptimizerSim = nullptr;
    free_vector(pSpeedParams, 1, nSpeedParams);
    pSpeedParams = nullptr;
  }
  testkit::TempFolder folder;
  testkit::GlobalsRestorer keep;
  testkit::ScriptedDialogHost host;
};

std::vector<float> Params(std::vector<float> p) {
  p.insert(p.begin(), 0.0f);
  return p;
}

TEST_F(Optimizer, TheScoreIsTheTimeToEquilibriumWithItsPenalties) {
  bExponentialLaw = 0;
  std::vector<float> ones = Params({1, 1, 1, 1, 1});
  const float plain = AppEqSimplexSim(ones.data());
  // At constant speed the time agrees with the slowest relaxation mode within an output interval.
  EXPECT_NEAR(plain, kEstimateH, 0.75);
  ASSERT_NE(pOptimizerSim, nullptr);
  EXPECT_EQ(testkit::ReadFile(folder.file("AppEqSimplexSim.txt")),
            "1.000000\n1.000000\n1.000000\n1.000000\n1.000000\n");
  {
    // A full disk: no new trace, the last one whole, and the search goes on.
    testkit::FileSizeLimit full(20);
    std::vector<float> slower = Params({0.9f, 1, 1, 1, 1});
    EXPECT_GT(AppEqSimplexSim(slower.data()), 0.0f);
  }
  EXPECT_EQ(testkit::ReadFile(folder.file("AppEqSimplexSim.txt")),
            "1.000000\n1.000000\n1.000000\n1.000000\n1.000000\n");
  EXPECT_EQ(testkit::FolderEntries(folder.str()), std::vector<std::string>{"AppEqSimplexSim.txt"});

  // An overspeed start: the penalties follow the rms differences of the simulation.
  bExponentialLaw = 1;
  std::vector<float> over = Params({1, 0.5f, 0.3f, 0.2f, 0.1f});
  const float fast = AppEqSimplexSim(over.data());
  EXPECT_LT(fast, plain);
  EqOptimizer().bSimplexPenalties = 1;
  const float penalized = AppEqSimplexSim(over.data());
  const CApproachToEqSim& sim = *pOptimizerSim;
  const double atEq = sim.pRmsDiff[sim.iEqRms], beforeLast = sim.pRmsDiff[sim.nOutputs - 1];
  double expected = fast + 10 * atEq;
  if (beforeLast > atEq) expected += 1000 / (1e-6) * (beforeLast - atEq) * (beforeLast - atEq);
  EXPECT_NEAR(penalized, expected, 1e-4);
  EXPECT_GT(penalized, fast);

  // Over-concentration at the bottom beyond the allowed (here set just below the run's): 1000 e^2.
  EqOptimizer().bSimplexPenalties = 0;
  const double overConc = sim.OverConcentration();
  ASSERT_GT(overConc, 0.5);
  xMaxOverConc = static_cast<float>(overConc - 0.05);
  EXPECT_NEAR(AppEqSimplexSim(over.data()), fast + 1000 * 0.05 * 0.05, 1e-3);
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST_F(Optimizer, ACandidateWithoutStepsOrSimulationScores1e10) {
  std::vector<float> p = Params({1, 0.5f, 0.3f, 0.2f, 0.1f});
  xStepInterval = 0;
  EXPECT_EQ(AppEqSimplexSim(p.data()), 1e10f);
  xStepInterval = 900;
  EqOptimizer().pSimD[1] = 0;  // the simulation refuses D = 0
  EXPECT_EQ(AppEqSimplexSim(p.data()), 1e10f);
}

}  // namespace

namespace {

using optimizercase::Outcome;
using optimizercase::RunPasses;

void ExpectRoundedPlan(const char* what) {
  ASSERT_NE(pOptimizerSim, nullptr) << what;
  const CApproachToEqSim& sim = *pOptimizerSim;
  EXPECT_EQ(xRoundRpm, 100) << what;
  ASSERT_GT(sim.nSchedule, 1) << what;
  for (int k = 1; k <= sim.nSchedule; ++k) {
    EXPECT_GE(sim.pSchedSpeed[k], 3000) << what;
    EXPECT_LE(sim.pSchedSpeed[k], 50000) << what;
    // Every speed is a multiple of 100 rpm (the rotor's acceleration never limits a step of this
    // grid at 280 rpm/s).
    EXPECT_EQ(std::fmod(sim.pSchedSpeed[k], 100.0f), 0) << what << " " << k;
    if (k > 1) {
      EXPECT_GT(sim.pSchedTime[k], sim.pSchedTime[k - 1]) << what;
    }
  }
  // pOptimizerSim holds the best parameters and their score.
  EXPECT_NEAR(sim.fTeqRms / 3600, xBestValue, 1e-4) << what;
  for (int j = 1; j <= nSpeedParams; ++j) EXPECT_EQ(sim.pParams[j], pSpeedParams[j]) << what;
}

TEST_F(Optimizer, TwoPassesReachEquilibriumWellBeforeTheConstantSpeed) {
  const Outcome o = RunPasses();
  EXPECT_NEAR(o.constant, kEstimateH, 0.75);
  EXPECT_LE(o.best, 0.8 * o.constant);
  ExpectRoundedPlan("defaults");
  // The optimized plan stays within the allowed over-concentration at the bottom.
  EXPECT_LE(pOptimizerSim->OverConcentration(), xMaxOverConc);
  EXPECT_TRUE(host.messageTexts().empty());
}

// A shorter column (0.25 cm, about a third of the time) for the runs that repeat.
class OptimizerShortColumn : public Optimizer {
 protected:
  void SetUp() override {
    Optimizer::SetUp();
    xMeniscus = 6.95f;
    xLeftLimit = 6.97f;
    free_vector(pSpeedParams, 1, nSpeedParams);
    pSpeedParams = nullptr;
    nSpeedParams = 3;
  }
};

TEST_F(OptimizerShortColumn, ASecondRunAndAnnealingRepeatTheirResults) {
  const Outcome first = RunPasses();
  EXPECT_LE(first.best, 0.8 * first.constant);
  ExpectRoundedPlan("first run");
  const Outcome second = RunPasses();
  EXPECT_EQ(second.best, first.best);
  EXPECT_EQ(second.params, first.params);

  bSimulatedAnnealing = 1;
  xSAStartTemp = FitRun().xSATemperature = 0.5f;
  nSANumberOfTemps = 3;
  nSAItMax = 40;
  const Outcome annealed = RunPasses();
  ExpectRoundedPlan("annealing");
  EXPECT_LE(annealed.best, 0.8 * annealed.constant);
  EXPECT_EQ(FitRun().xSATemperature, xSAStartTemp);
  const Outcome again = RunPasses();
  EXPECT_EQ(again.best, annealed.best);
  EXPECT_EQ(again.params, annealed.params);
  EXPECT_TRUE(host.messageTexts().empty());
}

// The candidates of a pass are simulated in batches on as many threads as the Lamm thread count
// allows (the vertices of each restart, the points a simplex step may ask for, the midpoints of a
// shrink).  The passes end with the plan, score, simulation and number of evaluations of the run
// that simulates one candidate after the other, bit for bit.
TEST_F(OptimizerShortColumn, OneThreadAndSeveralGiveTheSamePlan) {
  struct Run {
    Outcome outcome;
    long evaluations;
    std::vector<std::vector<float>> scans;
  };
  auto run = [](int threads) {
    nLammThreads = threads;
    const long before = OptimizerEvaluationCount();
    Outcome o = RunPasses();
    return Run{o, OptimizerEvaluationCount() - before, pOptimizerSim->pScans};
  };
  const Run serial = run(1);
  ExpectRoundedPlan("one thread");
  const Run batched = run(4);
  EXPECT_EQ(batched.outcome.constant, serial.outcome.constant);
  EXPECT_EQ(batched.outcome.best, serial.outcome.best);
  EXPECT_EQ(batched.outcome.params, serial.outcome.params);
  EXPECT_EQ(batched.evaluations, serial.evaluations);
  EXPECT_EQ(batched.scans, serial.scans);
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST_F(OptimizerShortColumn, AKeyEndsTheFirstPassAndTheSecondStillRuns) {
  testkit::PollScript script;
  script.At(3, [] { platform::NotePolledKey('X', 'x'); });
  int shownInPass2 = 0;
  OptimizerPlotDisplay previous = SetOptimizerPlotDisplay([&](const CApproachToEqSim&) {
    if (xRoundRpm == 100) ++shownInPass2;
  });
  const Outcome o = RunPasses();
  SetOptimizerPlotDisplay(previous);
  EXPECT_GE(script.polls(), 3);
  EXPECT_GT(shownInPass2, 0);
  ExpectRoundedPlan("after a key");
  EXPECT_LT(o.best, o.constant);
  EXPECT_EQ(FitRun().bAbortFit, 0);
  EXPECT_EQ(bStopRequest, 0);
}

// The annealing ends with a plain simplex pass from its best point, whatever the stored switch
// and start temperature say: the status lines carry the annealing's temperature while it runs and
// never again once its refinement (at temperature 0) has begun, through the second pass (speeds
// to 100 rpm, no annealing); the start temperature is the annealing's again at the end.
TEST_F(OptimizerShortColumn, TheAnnealingsRefinementIsAPlainSimplexPass) {
  bSimulatedAnnealing = 1;
  xSAStartTemp = FitRun().xSATemperature = 0.5f;
  nSANumberOfTemps = 2;
  nSAItMax = 20;
  std::vector<bool> annealing;  // of each status line, in order
  const platform::StatusTextDisplay kept =
      platform::SetStatusTextDisplay([&](int, int, const std::string& text) {
        if (text.find(" | om(0)=") != std::string::npos) annealing.push_back(text.rfind("(SA T = ", 0) == 0);
      });
  RunPasses();
  platform::SetStatusTextDisplay(kept);
  ASSERT_FALSE(annealing.empty());
  EXPECT_TRUE(annealing.front()) << "the first pass anneals";
  int changes = 0;
  for (std::size_t k = 1; k < annealing.size(); ++k) changes += annealing[k] != annealing[k - 1];
  EXPECT_EQ(changes, 1) << "one annealing, then simplex passes only";
  EXPECT_FALSE(annealing.back());
  EXPECT_EQ(FitRun().xSATemperature, 0.5f);
}

}  // namespace
