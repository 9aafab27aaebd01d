// The global Lamm solvers on one species of 4.3 S and 6e-7 cm^2/s in a 6.0-7.2 cm column at 50000
// rpm, 1000 points, 36 scans every 300 s, the step controls at their start values:
//  - the static-grid solver on a uniform grid, plain and with the grid truncated at both ends,
//    beside the solver object's static engine on the same grid;
//  - the moving-frame solver (whole periods of 15.5 s with max dc/c 1; also fixed steps of half a
//    period, which form their step system each time), beside the solver object's moving-hat engine
//    on the same number of nodes at its start values.
// The aim: each global solver at most 1.5 times the object's engine of its kind.

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "bench/global_solver_case.h"
#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "lammsystems/moving_frame_solver.h"
#include "lammsystems/static_grid_solver.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "scandata/scan_header.h"
#include "tests/lamm/lamm_fixture.h"

namespace {

using namespace benchcase;

constexpr double kS = 4.3, kD = 6e-7;

void StartSolution() { benchcase::StartSolution(kS, kD); }

void BM_GlobalStaticGridSolution(benchmark::State& state) {
  GlobalScans scans;
  bTruncateGrid = state.range(0) != 0;
  bBackDiffusionNegligible = state.range(0) != 0;
  for (auto _ : state) {
    StartSolution();
    SolveLammClaverie();
    if (LammRun().nLammError || LammRun().nLammError2) state.SkipWithError("solution failed");
    benchmark::DoNotOptimize(scans.rows[kScans][300]);
  }
  state.counters["steps"] = LammRun().nLammIterations;
  bTruncateGrid = 1;
  bBackDiffusionNegligible = 0;
}
BENCHMARK(BM_GlobalStaticGridSolution)->Arg(0)->Arg(1)->ArgName("truncated")->Unit(benchmark::kMillisecond);

// The solver object's engine on the global solvers' grid and scans: static grid or moving hat.
void RunObjectEngineSameGrid(benchmark::State& state, bool movingHat) {
  lammtest::Scans scans(Times(), kRpm, 0, kPoints, kM, kB);
  const lammtest::Options o = lammtest::FixedGrid(movingHat, kGrid);
  int steps = 0;
  for (auto _ : state) {
    CLammIdeal L;
    L.CLbInWorkerThread = true;
    lammtest::Load(L, scans, kS, kD, kM, kB, 1.0, o);
    if (L.Solve() != 0) state.SkipWithError("solution failed");
    steps = L.CLnSteps;
    benchmark::DoNotOptimize(scans.rows[kScans][300]);
  }
  state.counters["steps"] = steps;
}

void BM_ObjectStaticEngineSameGrid(benchmark::State& state) { RunObjectEngineSameGrid(state, false); }
BENCHMARK(BM_ObjectStaticEngineSameGrid)->Unit(benchmark::kMillisecond);

void BM_GlobalMovingFrameSolution(benchmark::State& state) {
  GlobalScans scans(true);
  bAutoSGrid = 1;
  xDtMaxRelIncrease = state.range(0) / 100.0;
  for (auto _ : state) {
    StartSolution();
    SolveLammMovingHat();
    if (LammRun().nLammError || LammRun().nLammError2) state.SkipWithError("solution failed");
    benchmark::DoNotOptimize(scans.rows[kScans][300]);
  }
  state.counters["steps"] = LammRun().nLammIterations;
  xDtMaxRelIncrease = 1;
}
BENCHMARK(BM_GlobalMovingFrameSolution)->Arg(100)->Arg(50)->ArgName("maxdcc%")->Unit(benchmark::kMillisecond);

void BM_ObjectMovingHatEngineSameGrid(benchmark::State& state) { RunObjectEngineSameGrid(state, true); }
BENCHMARK(BM_ObjectMovingHatEngineSameGrid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
