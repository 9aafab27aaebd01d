// The global path of the discrete evaluation around its solvers, and the detection transforms that
// the global solvers' output and the closed-form boundaries apply to every scan.
// BM_GlobalFaxenEvaluation: one evaluation of two species (4 S and 8 S) by the Faxen boundary on
// the global path, amplitudes, TI and RI noise solved, 40 scans of 400 radii (argument: optics,
// 0 interference, 1 absorbance with a grid of 0.001 cm).  The transforms run on one row of n radii
// (argument) 0.003 cm apart.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/two_species_model.h"
#include "fit/detection_transforms.h"
#include "fit/discrete_evaluation.h"
#include "fit/faxen_boundary.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"

namespace {

void BM_GlobalFaxenEvaluation(benchmark::State& state) {
  bLinearLammEquation = 0;  // the data come from the solver object
  bFaxenMode = 0;
  if (!benchsupport::InstallTwoSpeciesModel(state)) return;
  bLinearLammEquation = 1;  // a geometry of the global path
  bFaxenMode = 1;
  RunDiscreteSed();
  for (auto _ : state) {
    RunDiscreteSed();
    benchmark::DoNotOptimize(ppScanFit[1][1]);
  }
  state.counters["grid"] = nGridPoints;
  bLinearLammEquation = 0;
  bFaxenMode = 0;
}

struct Row {
  std::vector<float> r, y;
  explicit Row(int n) : r(n + 1), y(n + 1) {
    for (int i = 1; i <= n; ++i) {
      r[i] = 6.0f + 0.003f * i;
      y[i] = 0.8f / (1.0f + std::exp(-(r[i] - 6.6f) / 0.02f));
    }
  }
};

void BM_ConvolveRadialGaussian(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Row row(n);
  Meniscus = 6.0f;
  Bottom = 7.2f;
  xConvolutionWidth = 0.01f;
  xConvolutionStdRange = 2;
  for (auto _ : state) {
    std::vector<float> y = row.y;
    ConvolveRadialGaussian(n, row.r.data(), y.data());
    benchmark::DoNotOptimize(y[n / 2]);
  }
}

void BM_AverageOverRadialResolution(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Row row(n);
  for (auto _ : state) {
    std::vector<float> y = row.y;
    AverageOverRadialResolution(n, 0.008f, row.r.data(), y.data());
    benchmark::DoNotOptimize(y[n / 2]);
  }
}

void BM_SimulateFaxen(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Row row(n);
  std::vector<float> out(n + 1);
  for (auto _ : state) {
    SimulateFaxen(1.0f, 1800, row.r.data(), out.data(), n, 1.1e-5f, 6e-7f, 6.0f, false);
    benchmark::DoNotOptimize(out[n / 2]);
  }
}

}  // namespace

BENCHMARK(BM_GlobalFaxenEvaluation)->Arg(0)->Arg(1)->ArgName("absorbance")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvolveRadialGaussian)->Arg(400)->Arg(1100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AverageOverRadialResolution)->Arg(400)->Arg(1100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimulateFaxen)->Arg(400)->Arg(1100)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
