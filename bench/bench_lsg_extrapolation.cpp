// The hot path of the ls-g*(s) extrapolation: one set's ls-g*(s) (step-boundary kernels, normal
// equations over the set's scans, Tikhonov at P = 0.68) for n = 50 and 100 grid points and sets of
// 3 and 6 scans, on the two-species data of the distribution tests (60 scans x 400 radii), and the
// evaluation of the model of K = 20 moving step boundaries that every simplex step of the
// refinement calls.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "distrib/boundary_analysis.h"
#include "distrib/conti_grid.h"
#include "distrib/globals.h"
#include "distrib/lsg_extrapolation.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/synthetic/synthetic_scans.h"

namespace {

bool Included(int c) { return pbComponentIncluded && c == 1; }

bool Prepare(int n) {
  InitModelParameters();
  const auto st = synthetic::TwoSpeciesSettings(7, 60, 400);
  if (synthetic::InstallScans(synthetic::MakeScans(st), st) != 0) return false;
  bContinuousModel = bBoundaryAnalysis = bLsGExtrapolation = bLsGStar = 1;
  bMCDinS = 0;
  MCDsmin = 1;
  MCDsmax = 12;
  xMCDResolution = static_cast<float>(n);
  xRegConfidenceLevel = 0.68f;
  blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  bInfoWizardMessages = 0;
  LammRun().xCurrentRpm = st.rpm;
  pfnComponentIncluded = Included;
  AllocSystematicNoiseArrays();
  return SetupContiGrid();
}

void BM_SetLsgDistribution(benchmark::State& state) {
  if (!Prepare(static_cast<int>(state.range(0)))) {
    state.SkipWithError("no problem");
    return;
  }
  const int m = static_cast<int>(state.range(1));
  bMultiThreading = 1;
  nThreads = 2;
  for (auto _ : state) {
    FitRun().bAbortFit = 0;
    bStopRequest = 0;
    benchmark::DoNotOptimize(ComputeSetLsgDistribution(10, 10 + m - 1));
  }
}
BENCHMARK(BM_SetLsgDistribution)
    ->Args({50, 3})
    ->Args({100, 3})
    ->Args({100, 6})
    ->Unit(benchmark::kMillisecond);

void BM_FractionBoundaryModel(benchmark::State& state) {
  if (!Prepare(50) || !AllocBoundaryAnalysisArrays(nScans, 20)) {
    state.SkipWithError("no problem");
    return;
  }
  std::vector<float> intercepts(21), slopes(21);
  for (int j = 1; j <= 20; ++j) intercepts[j] = 3.5f + 0.05f * j, slopes[j] = -10.0f + j;
  xLoadingConc = 1.0f;
  for (auto _ : state)
    benchmark::DoNotOptimize(EvaluateFractionBoundaryModel(LoadedScans(), slopes.data(), intercepts.data()));
  FreeBoundaryAnalysisArrays();
}
BENCHMARK(BM_FractionBoundaryModel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
