// One evaluation of a discrete model as every trial point of a fit makes it: two species (4 S and
// 8 S) simulated by their own solver objects at the program's default Lamm options, amplitudes,
// TI and RI noise solved on the common grid, on 40 scans of 400 radii (the seeded synthetic data
// of the tests, 50000 rpm).  Argument: optics, 0 interference (the scans' radii are the grid),
// 1 absorbance (a grid of 0.001 cm, 1100 points).  BM_LinearStep times the linear step alone.

#include <benchmark/benchmark.h>

#include "bench/two_species_model.h"
#include "fit/discrete_evaluation.h"
#include "fit/globals.h"
#include "fit/linear_amplitudes.h"
#include "fit/model_parameters.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// The set and the model; one evaluation grows the work arrays of the linear step.
bool Prepare(benchmark::State& state) {
  if (!benchsupport::InstallTwoSpeciesModel(state)) return false;
  RunDiscreteSed();
  return true;
}

void BM_RunDiscreteSed(benchmark::State& state) {
  if (!Prepare(state)) return;
  for (auto _ : state) {
    bStopRequest = 0;
    RunDiscreteSed();
    benchmark::DoNotOptimize(ppScanFit[1][1]);
  }
  state.counters["grid"] = nGridPoints;
}

void BM_LinearStep(benchmark::State& state) {
  if (!Prepare(state)) return;
  for (auto _ : state) {
    LinFitAmplitudesTIRINoise(LoadedScans());
    benchmark::DoNotOptimize(ppScanFit[1][1]);
  }
  state.counters["grid"] = nGridPoints;
}

}  // namespace

BENCHMARK(BM_RunDiscreteSed)->Arg(0)->Arg(1)->ArgName("absorbance")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearStep)->Arg(0)->Arg(1)->ArgName("absorbance")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
