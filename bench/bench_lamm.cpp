// One Lamm solution, the inner loop of every fit: 4 S, 6e-7 cm^2/s at 50000 rpm in a 6.0-7.2 cm
// column, 50 scans over three hours, on fixed grids of 500 and 1000 points, with each engine.

#include <benchmark/benchmark.h>

#include <vector>

#include "lamm/lamm_ideal.h"
#include "tests/lamm/lamm_fixture.h"

namespace {

std::vector<double> ScanTimes() {
  std::vector<double> t;
  for (int j = 1; j <= 50; ++j) t.push_back(216.0 * j);
  return t;
}

void BM_LammSolve(benchmark::State& state, bool movingHat) {
  const int grid = static_cast<int>(state.range(0));
  lammtest::Scans scans(ScanTimes(), 50000, 0, 300, 6.0, 7.2);
  lammtest::Options o = lammtest::FixedGrid(movingHat, grid);
  o.CLbRampOmega = false;
  int steps = 0;
  for (auto _ : state) {
    CLammIdeal L;
    lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0, o);
    benchmark::DoNotOptimize(L.Solve());
    steps = L.CLnSteps;
  }
  state.counters["steps"] = steps;
}

void BM_StaticGrid(benchmark::State& state) { BM_LammSolve(state, false); }
void BM_MovingHat(benchmark::State& state) { BM_LammSolve(state, true); }

}  // namespace

BENCHMARK(BM_StaticGrid)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingHat)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
