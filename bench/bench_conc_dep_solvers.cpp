// The concentration-dependent solvers on a rapidly associating monomer-dimer (4.3 S, 6e-7 cm^2/s;
// dimer 6.8 S with s2/D2 = 2 s1/D1; K c0 = 1) in a 6.0-7.2 cm column at 50000 rpm, 1000 points, 36
// scans every 300 s, the step controls at their start values:
//  - the global static-grid and moving-frame solvers beside the ideal global solver of their kind on
//    the same case and grid (the monomer alone);
//  - the engine of the solver object on three non-ideal species ("Multiple Species") beside the
//    object's static engine on one ideal species, same grid.
// The aim: each at most 5 times one ideal solve of the same case and grid.

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "bench/global_solver_case.h"
#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/conc_dep_engine.h"
#include "lammsystems/conc_dep_moving_solver.h"
#include "lammsystems/conc_dep_static_solver.h"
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

constexpr double kS1 = 4.3, kD1 = 6e-7, kS2 = 6.8;

// The monomer-dimer on the shared case, every step control at its start value.
struct DimerCase : GlobalScans {
  explicit DimerCase(bool movingFrame) : GlobalScans(movingFrame) {
    bTruncateGrid = 0;
    bAutoSGrid = 1;
    xNonidealS1 = static_cast<float>(kS1);
    xNonidealD1 = static_cast<float>(kD1);
    xNonidealS2 = static_cast<float>(kS2);
    xNonidealD2 = static_cast<float>(kS2 * kD1 / (2 * kS1));
    xAssocLog10K = 0;
  }
  ~DimerCase() { bMonomerDimer = 0; }
};

void StartSolution() {
  benchcase::StartSolution(kS1, kD1);
  xDtMaxRelIncrease = 1.0;
  xDtMinRelIncrease = 0.1;
  xDtTargetRelIncrease = 0.5;
}

// Arg 0: the ideal solver on the monomer; 1: the monomer-dimer.
void RunGlobal(benchmark::State& state, bool movingFrame) {
  DimerCase scans(movingFrame);
  const bool dimer = state.range(0) != 0;
  bMonomerDimer = dimer;
  for (auto _ : state) {
    StartSolution();
    if (dimer)
      movingFrame ? SolveLammConcDepMovingHat() : SolveLammConcDepClaverie();
    else
      movingFrame ? SolveLammMovingHat() : SolveLammClaverie();
    if (LammRun().nLammError || LammRun().nLammError2) state.SkipWithError("solution failed");
    benchmark::DoNotOptimize(scans.rows[kScans][300]);
  }
  state.counters["steps"] = LammRun().nLammIterations;
}

void BM_StaticGridMonomerDimer(benchmark::State& state) { RunGlobal(state, false); }
BENCHMARK(BM_StaticGridMonomerDimer)->Arg(0)->Arg(1)->ArgName("dimer")->Unit(benchmark::kMillisecond);
void BM_MovingFrameMonomerDimer(benchmark::State& state) { RunGlobal(state, true); }
BENCHMARK(BM_MovingFrameMonomerDimer)->Arg(0)->Arg(1)->ArgName("dimer")->Unit(benchmark::kMillisecond);

// Arg 0: the object's static engine on one ideal species; 1: three non-ideal species.
void BM_ObjectMultipleSpecies(benchmark::State& state) {
  CLammIdeal::SetConcDepEngine(SolveConcDepEngine);
  lammtest::Scans scans(Times(), kRpm, 0, kPoints, kM, kB);
  const lammtest::Options o = lammtest::FixedGrid(false, kGrid);
  const bool three = state.range(0) != 0;
  const double c0[4] = {0, 0.5, 0.3, 0.2}, s[4] = {0, 3, 5, 8}, D[4] = {0, 7e-7, 5.5e-7, 4e-7},
               w[4] = {0, 1, 2, 0.5};
  int steps = 0;
  for (auto _ : state) {
    CLammIdeal L;
    L.CLbInWorkerThread = true;
    lammtest::Load(L, scans, s[1], D[1], kM, kB, 1.0, o);
    if (three)
      L.LoadNonIdeality({.associationModel = true,
                         .concDepEngine = true,
                         .multiComponent = true,
                         .n = 3,
                         .c0 = c0,
                         .s = s,
                         .D = D,
                         .weight = w,
                         .log10Ks = -1.5f,
                         .log10Kd = -2,
                         .ksNegative = true,
                         .kdNegative = true,
                         .scale = 1.0,
                         .sModel = s[1],
                         .dModel = D[1],
                         .c0Model = c0[1]});
    if (L.Solve() != 0) state.SkipWithError("solution failed");
    steps = L.CLnSteps;
    benchmark::DoNotOptimize(scans.rows[kScans][300]);
  }
  state.counters["steps"] = steps;
  CLammIdeal::SetConcDepEngine(nullptr);
}
BENCHMARK(BM_ObjectMultipleSpecies)->Arg(0)->Arg(1)->ArgName("three")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
