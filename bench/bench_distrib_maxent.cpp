// Maximum-entropy regularization as a c(s) Run does it: the normal equations of the seeded
// two-species data (60 scans x 400 radii, TI and RI noise, Lamm kernels over 0.5-15 S) with
// n = 100 and 200 grid points, at P = 0.68 and 0.95; and the same data without noise (no random
// noise, no TI and RI offsets) at n = 200 and 400, P = 0.68, beside the noisy data of that size.
// Each case runs with the four-lane sums (wide 1, where the processor has them) on 1 and 8 threads
// (the program's thread count for the distributions) and in the reference order (wide 0, one
// thread) side by side.  Counters: alpha trials and damped Newton steps of one
// regularization, and the CPU time of one Newton step.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

#include "distrib/globals.h"
#include "distrib/maxent.h"
#include "distrib/tikhonov.h"
#include "fit/model_parameters.h"
#include "platform/core/preference_files.h"
#include "tests/synthetic/cs_problem.h"

namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

void BM_RegularizeMaxEnt(benchmark::State& state) {
  InitModelParameters();
  const int n = static_cast<int>(state.range(0));
  auto settings = synthetic::TwoSpeciesSettings(7, 60, 400);
  if (state.range(2) == 0) {
    settings.sigma = 0;
    std::fill(settings.ti.begin(), settings.ti.end(), 0.0f);
    std::fill(settings.ri.begin(), settings.ri.end(), 0.0f);
  }
  if (!synthetic::BuildCsNormalEquations(settings, n, 0.5f, 15)) {
    state.SkipWithError("no normal equations");
    return;
  }
  xRegConfidenceLevel = static_cast<float>(state.range(1)) / 100;
  bInfoWizardMessages = 0;
  const float nu = ContiDegreesOfFreedom();
  SetMaxEntReferenceKernels(state.range(3) == 0);
  const int savedThreads = nThreads;
  const std::uint8_t savedMulti = bMultiThreading;
  nThreads = static_cast<int>(state.range(4));
  bMultiThreading = 1;
  const double start = ThreadCpuMs();
  for (auto _ : state) RegularizeMaxEnt(nu);
  const double cpu = ThreadCpuMs() - start;
  SetMaxEntReferenceKernels(false);
  nThreads = savedThreads;
  bMultiThreading = savedMulti;
  state.counters["alpha_trials"] = nMaxEntAlphaTrials;
  state.counters["newton_steps"] = nMaxEntNewtonSteps;
  state.counters["chi2_ratio"] = xContiSSR / xChi2Unregularized;
  state.counters["cpu_ms"] = cpu / state.iterations();
  state.counters["step_cpu_us"] = 1000 * cpu / state.iterations() / std::max(1, nMaxEntNewtonSteps);
}

}  // namespace

BENCHMARK(BM_RegularizeMaxEnt)
    ->ArgsProduct({{100, 200}, {68, 95}, {1}, {1}, {1, 8}})
    ->ArgsProduct({{100, 200}, {68, 95}, {1}, {0}, {1}})
    ->ArgsProduct({{200, 400}, {68}, {0, 1}, {1}, {1, 8}})
    ->ArgsProduct({{200, 400}, {68}, {0, 1}, {0}, {1}})
    ->ArgNames({"n", "P%", "noise", "wide", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
