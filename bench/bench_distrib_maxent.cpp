// Maximum-entropy regularization as a c(s) Run does it: the normal equations of the seeded
// two-species data (60 scans x 400 radii, TI and RI noise, Lamm kernels over 0.5-15 S) with
// n = 100 and 200 grid points, at P = 0.68 and 0.95; and the same data without noise (no random
// noise, no TI and RI offsets) at n = 200 and 400, P = 0.68, beside the noisy data of that size.
// Each case runs with the factorization's eight-row panels and eight-lane tiles (wide 2, where the
// processor has 512-bit registers) and with four-lane tiles (wide 1), the other sums four lanes
// wide either way, on 1 and 8 threads (the program's thread count for the distributions), and in
// the reference order (wide 0, one thread) side by side.  Counters: alpha trials and damped Newton
// steps of one regularization, the steps whose candidates at the floor were settled without
// factoring them (settled_steps), and the CPU time of one Newton step.
//
// BM_RegularizeMaxEntSettledByRows: the Run's case (n = 200, P = 0.68, noise, eight lanes) with
// the steps whose candidates sit at the floor deciding from every candidate's factor row over the
// other elements instead of from bounds that need only the rows of the candidates that stay: the
// cost of those rows, beside BM_RegularizeMaxEnt's figures of the same case (the same steps and
// bits there).
//
// BM_RegularizeTikhonov: the Tikhonov regularization alone on the same systems (n = 200 and 400,
// P = 0.68 and 0.95) on 1 and 8 threads.
//
// BM_ProcessorHandOff measures what a hand-over between two processors costs on this machine: a
// flag passed back and forth between each pair of allowed processors in turn.
// The factorization of each Newton step passes its rows' groups between threads some 25 times
// at n = 200, so its speed on many threads follows these figures more than the arithmetic.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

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
  SetMaxEntEightLanes(state.range(3) == 2);
  const int savedThreads = nThreads;
  const std::uint8_t savedMulti = bMultiThreading;
  nThreads = static_cast<int>(state.range(4));
  bMultiThreading = 1;
  const double start = ThreadCpuMs();
  for (auto _ : state) RegularizeMaxEnt(nu);
  const double cpu = ThreadCpuMs() - start;
  SetMaxEntReferenceKernels(false);
  SetMaxEntEightLanes(true);
  nThreads = savedThreads;
  bMultiThreading = savedMulti;
  state.counters["alpha_trials"] = nMaxEntAlphaTrials;
  state.counters["newton_steps"] = nMaxEntNewtonSteps;
  state.counters["settled_steps"] = MaxEntSettledSteps();
  state.counters["chi2_ratio"] = xContiSSR / xChi2Unregularized;
  state.counters["cpu_ms"] = cpu / state.iterations();
  state.counters["step_cpu_us"] = 1000 * cpu / state.iterations() / std::max(1, nMaxEntNewtonSteps);
}

void BM_RegularizeMaxEntSettledByRows(benchmark::State& state) {
  SetMaxEntSettledByRows(true);
  BM_RegularizeMaxEnt(state);
  SetMaxEntSettledByRows(false);
}

// The Tikhonov regularization alone (the c(s) Run without maximum entropy) on the same normal
// equations, on 1 and 8 threads: the trials of its bracket walk solved side by side ahead of the
// walk on 8.  Counters: the trials served from those solved ahead, and the wall time per call.
void BM_RegularizeTikhonov(benchmark::State& state) {
  InitModelParameters();
  const int n = static_cast<int>(state.range(0));
  const auto settings = synthetic::TwoSpeciesSettings(7, 60, 400);
  if (!synthetic::BuildCsNormalEquations(settings, n, 0.5f, 15)) {
    state.SkipWithError("no normal equations");
    return;
  }
  xRegConfidenceLevel = static_cast<float>(state.range(1)) / 100;
  bInfoWizardMessages = 0;
  const float nu = ContiDegreesOfFreedom();
  const int savedThreads = nThreads;
  const std::uint8_t savedMulti = bMultiThreading;
  nThreads = static_cast<int>(state.range(2));
  bMultiThreading = 1;
  for (auto _ : state) RegularizeTikhonov(nu);
  nThreads = savedThreads;
  bMultiThreading = savedMulti;
  state.counters["served_ahead"] = TikhonovTrialsServedAhead();
  state.counters["chi2_ratio"] = xContiSSR / xChi2Unregularized;
}

bool PinTo(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

// Round trip of one flag between processors a and b, in ns (the mean over many trips).
double RoundTripNs(int a, int b) {
  struct alignas(64) Line {
    std::atomic<int> flag{0};
    char rest[64 - sizeof(std::atomic<int>)];
  };
  static Line line;  // a cache line of its own, shared with no other variable
  std::atomic<int>& flag = line.flag;
  flag.store(0);
  constexpr int kTrips = 10000;
  // Both threads settle on their processors first: a move takes far longer than a trip.
  std::thread echo([&] {
    PinTo(b);
    flag.store(-1, std::memory_order_release);
    for (int i = 0; i < kTrips; ++i) {
      while (flag.load(std::memory_order_acquire) != 2 * i + 1) {
      }
      flag.store(2 * i + 2, std::memory_order_release);
    }
  });
  PinTo(a);
  while (flag.load(std::memory_order_acquire) != -1) {
  }
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kTrips; ++i) {
    flag.store(2 * i + 1, std::memory_order_release);
    while (flag.load(std::memory_order_acquire) != 2 * i + 2) {
    }
  }
  const auto end = std::chrono::steady_clock::now();
  echo.join();
  return std::chrono::duration<double, std::nano>(end - start).count() / kTrips;
}

void BM_ProcessorHandOff(benchmark::State& state) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    state.SkipWithError("the allowed processors are not known");
    return;
  }
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
  if (cpus.size() < 2) {
    state.SkipWithError("one processor only");
    return;
  }
  std::vector<double> trips;
  for (auto _ : state) {
    trips.clear();
    for (std::size_t a = 0; a < cpus.size(); ++a)
      for (std::size_t b = a + 1; b < cpus.size(); ++b) trips.push_back(RoundTripNs(cpus[a], cpus[b]));
  }
  sched_setaffinity(0, sizeof allowed, &allowed);
  std::sort(trips.begin(), trips.end());
  state.counters["nearest_ns"] = trips.front();
  state.counters["median_ns"] = trips[trips.size() / 2];
  state.counters["farthest_ns"] = trips.back();
}

}  // namespace

BENCHMARK(BM_ProcessorHandOff)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_RegularizeMaxEnt)
    ->ArgsProduct({{100, 200}, {68, 95}, {1}, {2, 1}, {1, 8}})
    ->ArgsProduct({{100, 200}, {68, 95}, {1}, {0}, {1}})
    ->ArgsProduct({{200, 400}, {68}, {0, 1}, {2}, {1, 8}})
    ->ArgsProduct({{200, 400}, {68}, {0, 1}, {0}, {1}})
    ->ArgNames({"n", "P%", "noise", "wide", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_RegularizeMaxEntSettledByRows)
    ->ArgsProduct({{200}, {68}, {1}, {2}, {1, 8}})
    ->ArgNames({"n", "P%", "noise", "wide", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_RegularizeTikhonov)
    ->ArgsProduct({{200, 400}, {68, 95}, {1, 8}})
    ->ArgNames({"n", "P%", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
