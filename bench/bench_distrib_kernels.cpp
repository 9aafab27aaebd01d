// The kernels of a c(s) grid as a Run computes them: n = 100 and 200 grid points from 0.5 to
// 15 S (f/f0 1.2), 60 scans every 300 s at 50000 rpm on 400 radii (the seeded synthetic data of
// the distribution tests), the program's default Lamm options, all kernels in one call of the
// list solver on 1, 2, 4 and 8 threads.  Arguments: grid points, threads.  Counters beside the
// goal of the stage: "cpu_ms_per_species", the process's CPU time (every worker) per kernel,
// against "goal_cpu_ms_per_species" 0.4 ms, and "wall_ms_per_species".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "bench/conti_kernel_stage.h"
#include "distrib/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "numerics/globals.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "tests/synthetic/synthetic_scans.h"

namespace {

void BM_ContiKernels(benchmark::State& state) {
  InitModelParameters();
  const auto settings = synthetic::TwoSpeciesSettings(7, 60, 400);
  if (synthetic::InstallScans(synthetic::MakeScans(settings), settings) != 0) {
    state.SkipWithError("no scan set");
    return;
  }
  bContinuousModel = bMCDinS = 1;
  MCDsmin = 0.5f;
  MCDsmax = 15;
  xMCDResolution = static_cast<float>(state.range(0));
  xFrictionalRatio = 1.2f;
  benchsupport::ContiKernelSpecies k;
  if (!benchsupport::SetUpContiKernelSpecies(state, &k)) return;
  const int saved = nLammThreads;
  nLammThreads = static_cast<int>(state.range(1));
  auto processCpu = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  };
  const double cpuStart = processCpu();
  const auto wallStart = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bStopRequest = 0;
    benchmark::DoNotOptimize(k.Solve());
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double cpu = processCpu() - cpuStart;
  nLammThreads = saved;
  state.SetItemsProcessed(state.iterations() * k.n);
  const double kernels =
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)) * k.n;
  state.counters["cpu_ms_per_species"] = 1e3 * cpu / kernels;
  state.counters["goal_cpu_ms_per_species"] = 0.4;
  state.counters["wall_ms_per_species"] = 1e3 * wall / kernels;
}

}  // namespace

BENCHMARK(BM_ContiKernels)
    ->ArgsProduct({{100, 200}, {1, 2, 4, 8}})
    ->ArgNames({"n", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
