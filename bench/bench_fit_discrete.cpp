// The fit of one discrete species as the Fit command runs it (the simplex driver): 20 absorbance
// scans of 209 radii of 5 S, 6e-7 cm^2/s, 0.8 OD with noise 0.005 (the seeded synthetic data of
// the tests), s, D and loading started 10 % off the truth and the meniscus at 6.02 cm, all four
// floating.  Counters: evaluations of the fit, simplex restarts and the rmsd it ends at.  Argument:
// nLammThreads (1, 8).

#include <benchmark/benchmark.h>

#include "bench/single_species_model.h"
#include "fit/fit_driver.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "fit/rmsd.h"
#include "lamm/globals.h"
#include "numerics/random.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"

namespace {

void StartValues() {
  for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = c == 1;
  pS[1] = 5.5f, pMorD[1] = 6.6f, pConc[1] = 0.88f;
  pbFitS[1] = pbFitMorD[1] = pbFitConc[1] = 1;
  Meniscus = 6.02f, Bottom = 7.2f;
  blocalVaryMeniscus = 1;
  blocalVaryBottom = 0;
  CopyParamsToFitVector();
  SeedGasdev(7);
  bStopRequest = 0;
}

void BM_FitSingleSpecies(benchmark::State& state) {
  if (!benchsupport::InstallSingleSpecies(state, false)) return;
  nLammThreads = static_cast<int>(state.range(0));
  double evaluations = 0, restarts = 0, rmsd = 0;
  for (auto _ : state) {
    StartValues();
    FitDiscreteModel();
    evaluations += FitRun().nSimCount;
    restarts += FitRun().nFitStepCount;
    rmsd += CalculateRmsd();
  }
  state.counters["evaluations"] = benchmark::Counter(evaluations, benchmark::Counter::kAvgIterations);
  state.counters["restarts"] = benchmark::Counter(restarts, benchmark::Counter::kAvgIterations);
  // The end point, so that a faster fit is seen to end where the slower one did.
  state.counters["rmsd"] = benchmark::Counter(rmsd, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_FitSingleSpecies)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK_MAIN();
