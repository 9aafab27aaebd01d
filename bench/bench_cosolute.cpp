// A solvent with a sedimenting co-solute: one Lamm solution of the static engine at the program's
// start values of the Lamm options (a species of 4 S and 6e-7 cm^2/s, 50 scans over three hours,
// 6.0-7.2 cm at 50000 rpm) without and with a 50-point CsCl co-solute loaded at 1.5 M, whose
// profile is stepped with the solution and changes the local solvent factors after every step
// (the aim: at most 1.5 times the homogeneous solution's time); and the co-solute's own step
// alone, ideal (kept factorisation) and with the CsCl laws (predictor and corrector).

#include <benchmark/benchmark.h>

#include <vector>

#include "lamm/cosolute_gradient.h"
#include "lamm/lamm_ideal.h"
#include "tests/lamm/lamm_fixture.h"

namespace {

constexpr double kM = 6.0, kB = 7.2;

void BM_StaticEngineSolution(benchmark::State& state) {
  const bool cosolute = state.range(0) != 0;
  std::vector<double> times;
  for (int j = 1; j <= 50; ++j) times.push_back(216.0 * j);
  lammtest::Scans scans(times, 50000, 0, 300, kM, kB);
  lammtest::Options o;
  o.CLbAutoAlgorithm = false;
  o.CLbMovingHat = false;
  o.CLbClaverie = true;
  int steps = 0, grid = 0;
  for (auto _ : state) {
    CLammIdeal L;
    L.CLbInWorkerThread = true;
    lammtest::Load(L, scans, 4, 6e-7, kM, kB, 1.0, o);
    if (cosolute) {
      lammtest::LoadIdealCosolute(L, 50, kM, kB);
      L.CLbCosoluteNonideal = true;
      L.CLbCosoluteCsCl = true;
      L.CLpDensityCoef = {0, 0.99823, 0, 12.8};
      L.CLnDensityCoef = 3;
      L.CLpViscosityCoef = {0, 1, 0, 1.5};
      L.CLnViscosityCoef = 3;
    }
    if (L.Solve() != 0) state.SkipWithError("solution failed");
    steps = L.CLnSteps;
    grid = L.CLnGrid;
    benchmark::DoNotOptimize(scans.rows[50][150]);
  }
  state.counters["steps"] = steps;
  state.counters["grid"] = grid;
}
BENCHMARK(BM_StaticEngineSolution)->Arg(0)->Arg(1)->ArgName("cosolute")->Unit(benchmark::kMillisecond);

void BM_CosoluteStep(benchmark::State& state) {
  const bool csCl = state.range(0) != 0;
  CosoluteGradient g;
  g.Setup(50, kM, kB);
  CosoluteLaws laws;
  laws.nonideal = laws.csCl = csCl;
  laws.s = 0.2;
  laws.D = 3e-6;
  g.Load(1.5, 0, laws);
  for (auto _ : state) {
    g.Step(20, 50000, true, laws);
    benchmark::DoNotOptimize(g.c[50]);
  }
}
BENCHMARK(BM_CosoluteStep)->Arg(0)->Arg(1)->ArgName("CsCl");

}  // namespace

BENCHMARK_MAIN();
