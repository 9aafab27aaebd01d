// The linear heart of a c(s) run: the normal equations with TI and RI noise of n = 200 grid
// points on 60 scans x 400 radii and 100 scans x 500 radii (kernels of smooth boundaries; the
// assembly does not care what they are) on 1, 2, 4, 6 and 8 threads (with the CPU time of all
// threads per assembly; the tiles summed in blocks of eight rows by sixteen or by eight columns,
// or of four rows), and NNLS and the Tikhonov search at P = 0.95 on the resulting systems of
// n = 100 and 200.
// BM_NormalEquationsFitCase: the size of the continuous fit's evaluations (n = 100, 40 scans x
// 1092 radii, no systematic noise).

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "distrib/neq_assembly.h"
#include "distrib/nnls_normal.h"
#include "distrib/normal_equations.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "scandata/globals.h"
#include "tests/synthetic/synthetic_scans.h"

namespace {

// The two-species data of the distribution tests on S scans x R radii, and n kernels of
// boundaries from 1 to 12 S (closed form: no Lamm solutions needed here).
bool Prepare(int n, int S, int R) {
  InitModelParameters();
  const auto st = synthetic::TwoSpeciesSettings(7, S, R);
  if (synthetic::InstallScans(synthetic::MakeScans(st), st) != 0) return false;
  bContinuousModel = bMCDinS = 1;
  nMCDGridPoints = nMCDRegPoints = n;
  if (!AllocKernelMatrix(n, nScans, nGridPoints) || !AllocNormalEquations(n, nScans, nGridPoints))
    return false;
  const double w2 = std::pow(50000 * 3.14159265358979 / 30, 2);
  for (int i = 1; i <= n; ++i) {
    const double s = 1 + 11.0 * (i - 1) / (n - 1), k = s * 1e-13 * w2;
    for (int j = 1; j <= nScans; ++j) {
      const double t = pScanHeaders[j].dTime, rb = 6.0 * std::exp(k * t);
      const double width = 0.004 + 0.02 / s;
      for (int r = 1; r <= nGridPoints; ++r)
        ppMCDKernel[i][j][r] =
            static_cast<float>(std::exp(-2 * k * t) / (1 + std::exp(-(pGridRadius[r] - rb) / width)));
    }
  }
  blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  return true;
}

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

void BM_NormalEquationsTIRI(benchmark::State& state) {
  if (!Prepare(200, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
    state.SkipWithError("no problem");
    return;
  }
  bMultiThreading = 1;
  nThreads = static_cast<int>(state.range(2));
  // tiles 0: the tiles' sums in blocks of four rows only; 1: blocks of eight rows by eight columns;
  // 2: by sixteen columns where the processor has 512-bit registers (the default).
  SetNeqAssemblyEightRowTiles(state.range(3) != 0);
  SetNeqAssemblySixteenColumnTiles(state.range(3) == 2);
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) {
    bStopRequest = 0;
    BuildNormalEquationsMT();
  }
  SetNeqAssemblyEightRowTiles(true);
  SetNeqAssemblySixteenColumnTiles(true);
  state.SetItemsProcessed(state.iterations() * 200LL * 200 / 2 * nScans * (nGridFitLast - nGridFitFirst + 1));
  // CPU time of all threads per assembly: beside the wall time it shows how well they share it.
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / static_cast<double>(state.iterations());
}

// The continuous fit's case: n = 100 on 40 scans x 1092 radii, no systematic noise.
void BM_NormalEquationsFitCase(benchmark::State& state) {
  if (!Prepare(100, 40, 1092)) {
    state.SkipWithError("no problem");
    return;
  }
  blocalFitTimeIndepNoise = blocalFitRINoise = 0;
  bMultiThreading = 1;
  nThreads = static_cast<int>(state.range(0));
  // path 0: chosen by size (scan by scan here); 2: the chunked tiles, for comparison.
  SetNeqAssemblyPath(static_cast<NeqAssemblyPath>(state.range(1)));
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) {
    bStopRequest = 0;
    BuildNormalEquationsMT();
  }
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / static_cast<double>(state.iterations());
  SetNeqAssemblyPath(NeqAssemblyPath::BySize);
}

// The interference set's sizes: n = 400 (c(s)) and 1000 (c(s,f/f0) with 100 x 10 species) on 50
// scans x 1714 radii with TI and RI noise; path 0: chosen by size, 1: scan by scan, 2: chunked.
void BM_NormalEquationsInterference(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  if (!Prepare(n, 50, 1714)) {
    state.SkipWithError("no problem");
    return;
  }
  bMultiThreading = 1;
  nThreads = static_cast<int>(state.range(1));
  SetNeqAssemblyPath(static_cast<NeqAssemblyPath>(state.range(2)));
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) {
    bStopRequest = 0;
    BuildNormalEquationsMT();
  }
  SetNeqAssemblyPath(NeqAssemblyPath::BySize);
  state.SetItemsProcessed(state.iterations() * n * (n + 1LL) / 2 * nScans *
                          (nGridFitLast - nGridFitFirst + 1));
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / static_cast<double>(state.iterations());
  FreeKernelMatrix(n);
  FreeNormalEquations(n);
}

void BM_NnlsAndTikhonov(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  if (!Prepare(n, 60, 400)) {
    state.SkipWithError("no problem");
    return;
  }
  bMultiThreading = 1;
  nThreads = 8;
  BuildNormalEquationsMT();
  const bool tikhonov = state.range(1) != 0;
  xRegConfidenceLevel = 0.95f;
  bInfoWizardMessages = 0;
  for (auto _ : state) {
    if (tikhonov) {
      RegularizeTikhonov(ContiDegreesOfFreedom());
    } else {
      BuildRegularizedMatrix(0);
      benchmark::DoNotOptimize(NNLS());
    }
  }
}

}  // namespace

BENCHMARK(BM_NormalEquationsTIRI)
    ->ArgsProduct({{60}, {400}, {1, 2, 4, 6, 8}, {2, 1, 0}})
    ->ArgsProduct({{100}, {500}, {1, 2, 4, 6, 8}, {2, 1, 0}})
    ->ArgsProduct({{50}, {1714}, {1, 8}, {2}})
    ->ArgNames({"scans", "radii", "threads", "tiles"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NormalEquationsFitCase)
    ->ArgsProduct({{1, 2, 4, 6, 8}, {0, 2}})
    ->ArgNames({"threads", "path"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NormalEquationsInterference)
    ->ArgsProduct({{400, 1000}, {8}, {0, 1, 2}})
    ->Args({400, 1, 1})
    ->ArgNames({"n", "threads", "path"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NnlsAndTikhonov)
    ->ArgsProduct({{100, 200}, {0, 1}})
    ->ArgNames({"n", "tikhonov"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
