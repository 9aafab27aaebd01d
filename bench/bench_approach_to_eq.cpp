// The approach-to-equilibrium simulation the time-to-equilibrium optimizer runs thousands of
// times: the constant-speed reference of the planning's defaults (4.31 S, 65 kDa, 15000 rpm,
// 6.75-7.2 cm, outputs every 1800 s over 1.5 times the estimated 37.6 h), on one worker thread,
// with the differences to equilibrium evaluated.

#include <benchmark/benchmark.h>

#include "equilibrium/approach_to_eq_sim.h"
#include "lamm/globals.h"

namespace {

void BM_ConstantSpeedReference(benchmark::State& state) {
  const int threads = nLammThreads;
  nLammThreads = 1;
  const float c0[2] = {0, 1}, s[2] = {0, 4.31f}, D[2] = {0, 5.957e-7f};
  for (auto _ : state) {
    CApproachToEqSim sim;
    sim.Setup(nullptr, {.durationH = 1.5f * 37.6f,
                        .bottom = 7.2f,
                        .meniscus = 6.75f,
                        .rightLimit = 7.15f,
                        .leftLimit = 6.77f,
                        .nSpecies = 1,
                        .c0 = c0,
                        .s = s,
                        .D = D,
                        .vbar = 0.73f,
                        .temperature = 20,
                        .rpm = 15000});
    sim.RunSimulation();
    sim.EvaluateApproach(0.001f, 0.001f);
    benchmark::DoNotOptimize(sim.fTeqRms);
  }
  nLammThreads = threads;
}
BENCHMARK(BM_ConstantSpeedReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
