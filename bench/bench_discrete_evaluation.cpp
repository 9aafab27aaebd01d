// One evaluation of a discrete model as every trial point of a fit makes it: two species (4 S and
// 8 S) simulated by their own solver objects at the program's default Lamm options, amplitudes,
// TI and RI noise solved on the common grid, on 40 scans of 400 radii (the seeded synthetic data
// of the tests, 50000 rpm).  Argument: optics, 0 interference (the scans' radii are the grid),
// 1 absorbance (a grid of 0.001 cm, 1100 points).  BM_LinearStep times the linear step alone.

#include <benchmark/benchmark.h>

#include "fit/discrete_evaluation.h"
#include "fit/globals.h"
#include "fit/linear_amplitudes.h"
#include "fit/model_parameters.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "tests/synthetic/synthetic_scans.h"

namespace {

bool Included(int c) { return pbComponentIncluded[c] != 0; }

// The set and the model: both species included with their s, D and loadings, TI and RI noise.
bool Prepare(benchmark::State& state) {
  InitModelParameters();
  pfnComponentIncluded = Included;
  synthetic::Settings settings = synthetic::TwoSpeciesSettings(7, 40, 400);
  settings.optics = state.range(0) ? 'R' : 'P';
  if (synthetic::InstallScans(synthetic::MakeScans(settings), settings) != 0) {
    state.SkipWithError("no scan set");
    return false;
  }
  bFitMAndS = 0;
  const float s[] = {0, 4, 8}, D[] = {0, 6, 4.5f}, c[] = {0, 1.0f, 0.6f};
  for (int k = 1; k <= 2; ++k) {
    pbComponentIncluded[k] = 1;
    pS[k] = s[k];
    pMorD[k] = D[k];
    pConc[k] = c[k];
  }
  CopyParamsToFitVector();
  bConcentrationsByNNLS = blocalAutoVaryBaseline = blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  bStopRequest = 0;
  RunDiscreteSed();  // grows the work arrays of the linear step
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
    LinFitAmplitudesTIRINoise();
    benchmark::DoNotOptimize(ppScanFit[1][1]);
  }
  state.counters["grid"] = nGridPoints;
}

}  // namespace

BENCHMARK(BM_RunDiscreteSed)->Arg(0)->Arg(1)->ArgName("absorbance")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearStep)->Arg(0)->Arg(1)->ArgName("absorbance")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
