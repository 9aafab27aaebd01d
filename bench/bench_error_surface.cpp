// A 5 x 5 grid of the s-and-D error surface of one fitted species: 20 absorbance scans of 209 radii
// of 5 S, 6e-7 cm^2/s, 0.8 OD with noise 0.005 (the seeded synthetic data of the tests), the loading
// solved with each evaluation, s and D held at each point of 4.96 .. 5.04 S by 0.02 and
// 5.8 .. 6.2 (1e-7 cm^2/s) by 0.1, the meniscus refitted.  Every point is a restarted simplex refit
// at a tenth of the fit tolerance.  Counters: refits and evaluations per grid.
// Argument: nLammThreads (1, 4).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/single_species_model.h"
#include "fit/error_surfaces.h"
#include "fit/fit_driver.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "numerics/random.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"

namespace {

// The refits of the tools write no parameter file here.
void NoParameterFile() {
  FitRun().bSaveFitParamsAllowed = 0;
  xFitTolerance = 0.01f;
}

void FittedStart() {
  for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = c == 1;
  pS[1] = 5.0f, pMorD[1] = 6.0f, pConc[1] = 0.8f;
  pbFitS[1] = pbFitMorD[1] = 1;
  Meniscus = 6.0f, Bottom = 7.2f;
  blocalVaryMeniscus = 1;
  blocalVaryBottom = 0;
  CopyParamsToFitVector();
  SeedGasdev(7);
  bStopRequest = 0;
}

int refits = 0;

void BM_ErrorSurfaceGrid(benchmark::State& state) {
  if (!benchsupport::InstallSingleSpecies(state, true)) return;
  NoParameterFile();
  nLammThreads = static_cast<int>(state.range(0));
  const std::string path = (std::filesystem::temp_directory_path() / "ravlen_bench_surface.dat").string();
  pfnRefitForErrorSurface = [](float tolerance) {
    ++refits;
    return RefitForErrorSurface(tolerance);
  };
  double evaluations = 0, points = 0;
  for (auto _ : state) {
    FittedStart();
    refits = 0;
    FitRun().nSimCount = 0;
    ErrorSurfaceSM(path.c_str(), 4.96f, 5.04f, 0.02f, 5.8f, 6.2f, 0.1f, 0, 4.96f, 5.8f);
    evaluations += FitRun().nSimCount;
    points += refits;
  }
  pfnRefitForErrorSurface = RefitForErrorSurface;
  std::filesystem::remove(path);
  state.counters["refits"] = benchmark::Counter(points, benchmark::Counter::kAvgIterations);
  state.counters["evaluations"] = benchmark::Counter(evaluations, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_ErrorSurfaceGrid)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
