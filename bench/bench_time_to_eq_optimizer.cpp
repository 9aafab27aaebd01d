// The time-to-equilibrium optimizer on a three-speed plan: a 65 kDa protein (4.31 S, D 5.957e-7
// cm^2/s, vbar 0.73) at 20 C in a 6.75 to 7.2 cm column, target 0.001, five parameters of the
// exponential law, brought to equilibrium at 8000, 11000 and 15000 rpm in turn: the first speed
// from uniform loading, each further one from equilibrium at the speed before.  Per speed the
// constant-speed reference, then the two passes of the optimizer (1 rpm, then 100 rpm).  Counters:
// evaluations of the objective and the optimized times (h).  Run with the Lamm threads at 1 and at
// 8 (Arg).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/globals.h"
#include "equilibrium/speed_law.h"
#include "equilibrium/time_to_eq_optimizer.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "platform/core/build_mode.h"
#include "platform/core/program_paths.h"

// The analysis build (each program fixes its build mode).
BuildMode nBuildMode = BuildMode::Analysis;
int bFenkMode = 0;

namespace {

namespace fs = std::filesystem;

void SetPlan() {
  xAccelUp = xAccelDown = 280;
  xStepInterval = 900;
  xOverspeedTime = 30000;
  xBottom = 7.2f;
  xMeniscus = 6.75f;
  xRightLimit = 7.15f;
  xLeftLimit = 6.77f;
  xVbar1 = 0.73f;
  xDensity = 0.99823f;
  xSimTemperature = 20;
  xEpsilon = 0.001f;
  xMaxOverConc = 1.5f;
  bExponentialLaw = 1;
  bContinueHistory = 0;
  xInitialStep = 0;
  bJustRunFile = 0;
  bSimulatedAnnealing = 0;
  nSpeedParams = 5;
}

// One speed of the plan: the constant-speed reference, then the optimizer's passes.
float PlanSpeed(float finalRpm, float initialRpm) {
  xFinalRpm = finalRpm;
  xInitialRpm = initialRpm;
  xRoundRpm = 1;
  bSimplexPenalties = 0;
  xBestRmsd = 1e30f;
  const float c0[] = {0, 1}, s[] = {0, 4.31f}, d[] = {0, 5.957e-7f};
  const double estimateH =
      EstimateEquilibriumTime(finalRpm, 20, 65000, 0.99823, 0.73, 7.2, 6.75, 5.957e-7, 0.001);
  StoreOptimizerSpecies(static_cast<float>(1.5 * estimateH * 3600), 1, c0, s, d);
  bExponentialLaw = 0;
  std::vector<float> ones(6, 1.0f);
  const float constant = AppEqSimplexSim(ones.data());
  bExponentialLaw = 1;
  StoreOptimizerSpecies(constant * 3600, 1, c0, s, d);
  SeedGasdev(20261215);
  RunOptimizerPasses();
  return xBestValue;
}

void BM_ThreeSpeedPlan(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("ravlen_bench_teq_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  szTempFolder = folder.string() + "/";
  nLammThreads = static_cast<int>(state.range(0));
  SetPlan();
  long evaluations = 0;
  std::vector<float> times;
  for (auto _ : state) {
    const long before = OptimizerEvaluationCount();
    times = {PlanSpeed(8000, 0), PlanSpeed(11000, 8000), PlanSpeed(15000, 11000)};
    evaluations = OptimizerEvaluationCount() - before;
  }
  state.counters["evaluations"] = static_cast<double>(evaluations);
  state.counters["t8000_h"] = times[0];
  state.counters["t11000_h"] = times[1];
  state.counters["t15000_h"] = times[2];
  delete pOptimizerSim;
  pOptimizerSim = nullptr;
  fs::remove_all(folder);
}
BENCHMARK(BM_ThreeSpeedPlan)->Arg(1)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
