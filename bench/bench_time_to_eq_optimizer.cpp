// The time-to-equilibrium optimizer on a three-speed plan of the tests' case
// (tests/equilibrium/optimizer_case.h: a 65 kDa protein, 4.31 S, in a 6.75 to 7.2 cm column,
// target 0.001, five parameters of the exponential law), brought to equilibrium at 8000, 11000 and
// 15000 rpm in turn: the first speed from uniform loading, each further one from equilibrium at
// the speed before.  Per speed the constant-speed reference, then the two passes of the optimizer
// (1 rpm, then 100 rpm).  Arg: the Lamm thread count, with which the optimizer simulates its
// candidates in batches (1: one after the other).  Counters: evaluations of the objective (the
// same for every thread count), the optimized times (h) and the CPU time of all threads (s), which
// grows with the points a batch computes ahead and the simplex does not take.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "equilibrium/approach_to_eq_sim.h"
#include "lamm/globals.h"
#include "platform/core/build_mode.h"
#include "platform/core/program_paths.h"
#include "tests/equilibrium/optimizer_case.h"

// The analysis build (each program fixes its build mode).
BuildMode nBuildMode = BuildMode::Analysis;
int bFenkMode = 0;

namespace {

namespace fs = std::filesystem;

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// One speed of the plan: the constant-speed reference, then the optimizer's passes.
float PlanSpeed(float finalRpm, float initialRpm) {
  optimizercase::SetPlan(finalRpm, initialRpm);
  optimizercase::StoreSpecies(static_cast<float>(1.5 * optimizercase::EstimatedHours() * 3600));
  return optimizercase::RunPasses().best;
}

void BM_ThreeSpeedPlan(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("ravlen_bench_teq_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  szTempFolder = folder.string() + "/";
  nLammThreads = static_cast<int>(state.range(0));
  long evaluations = 0;
  double cpu = 0;
  std::vector<float> times;
  for (auto _ : state) {
    const long before = OptimizerEvaluationCount();
    const double cpuBefore = ProcessCpuSeconds();
    times = {PlanSpeed(8000, 0), PlanSpeed(11000, 8000), PlanSpeed(15000, 11000)};
    evaluations = OptimizerEvaluationCount() - before;
    cpu = ProcessCpuSeconds() - cpuBefore;
  }
  state.counters["evaluations"] = static_cast<double>(evaluations);
  state.counters["t8000_h"] = times[0];
  state.counters["t11000_h"] = times[1];
  state.counters["t15000_h"] = times[2];
  state.counters["cpu_s"] = cpu;
  delete pOptimizerSim;
  pOptimizerSim = nullptr;
  fs::remove_all(folder);
}
BENCHMARK(BM_ThreeSpeedPlan)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
