// The Run of a c(s) distribution end to end (RunContiSed) on the seeded two-species data of the
// distribution tests: 60 scans every 300 s at 50000 rpm on 400 radii with TI and RI noise.
//
// BM_RunContiSed: the whole Run (grid, kernels, normal equations, regularization, fitted curves
// and densities) for the Run of the hot path, n = 200 over 0.5-15 S, P = 0.68, maximum entropy and
// Tikhonov both (the second regularization shown), nThreads = nLammThreads = 8; and a fresh c(s)
// at the defaults of its model command: 0-15 S, resolution 100, P = 0.95, maximum entropy,
// 2 threads.  Arguments: grid points, P in percent, both regularizations, threads.
//
// BM_RunContiSedStages: the same steps one by one with their share of the wall time as counters
// (ms per Run): grid and kernels, assembly of the normal equations, regularization, fitted curves
// and densities; the CPU time of the calling thread in the regularization (with both, the maximum
// entropy and the start of Tikhonov's search, which runs beside it on a worker) and of a Tikhonov
// regularization alone (outside the stages); after_kernels_share is the wall time of
// the stages after the kernels over the kernel stage's; the CPU time of all threads in the kernel
// stage and in the assembly; kernel_checksum, a hash of the whole kernel block's bits, the same on
// every thread count; grid_setup_ms, the part of the kernel stage before the list solver (grid,
// blocks, species); maxent_steps and maxent_settled_steps, the damped Newton steps of the maximum
// entropy and those whose candidates at the floor were settled without factoring them.  The hot
// path also runs on one thread, for the kernel stage's scaling.
//
// BM_KernelCost: the kernel stage alone on the Run's data and on the continuous fit's (below).
// BM_KernelSchedule: the kernel stage's scaling as the sharing of species among workers allows it
// (below).
//
// BM_RunContiSff0: the Run of the 2-D c(s,f/f0) model on the same data, 50 s values over
// 0.5-15 S times 10 f/f0 values over 1-2.5 (500 species), P = 0.68, TI and RI noise (the 2-D
// models always regularize by Tikhonov), nThreads = nLammThreads = 8, its kernels solved afresh every time.
// Its counters split the Run, each stage repeated alone on the blocks the 2-D model keeps after its Run: the
// normal equations, the regularization with the fitted curves, and the kernel stage (grid set-up and kernels)
// as what remains of the whole Run; run_over_kernels is the whole Run over its kernel stage.
//
// The interference cases: the same two species on 50 scans x 1714 radii (a Rayleigh interference
// set), BM_RunContiSedInterference and BM_RunContiSedInterferenceStages at n = 400 over 0.5-15 S
// with both regularizations, and BM_RunContiSff0Interference with 100 s values x 10 f/f0 values
// (1000 species).  Memory counters of these and of the cases above: peak_rss_delta_mb, the growth
// of the resident set from before the first Run to its peak (storage kept between Runs counted
// once), peak_rss_mb, the peak of the whole process's resident set over the case (run a case alone
// for its own figure), and kernel_block_mb and neq_block_mb, the largest kernel and normal-equation
// blocks made.  The interference stages also run on one thread: each stage's CPU time undisturbed
// by the sharing of processors.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/conti_kernel_stage.h"
#include "distrib/conti_results.h"
#include "distrib/conti_run.h"
#include "distrib/continuous_model_mapping.h"
#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "distrib/maxent.h"
#include "distrib/normal_equations.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/lamm_lanes.h"
#include "numerics/globals.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/synthetic/synthetic_scans.h"

namespace {

struct RunSettings {
  int n;
  float P, smin, smax;
  bool both;
  int threads;
  bool fitData = false;         // the continuous fit's data (bench_conti_fit) instead of the Run's
  float gridStep = 0;           // cm: the step of an interpolated common grid (0: as set)
  int scans = 60, radii = 400;  // the Run's data (interference set of 50 x 1714: the large case)
};

RunSettings FromState(const benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool hotPath = n == 200;
  return {n,
          static_cast<float>(state.range(1)) / 100,
          hotPath ? 0.5f : 0.0f,
          15.0f,
          state.range(2) != 0,
          static_cast<int>(state.range(3))};
}

// The data, the model through the fit vector as the dialog leaves it, and the options.
bool Prepare(const RunSettings& r) {
  InitModelParameters();
  SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
  if (r.gridStep > 0) xRadialResolution = r.gridStep;
  const auto settings = r.fitData ? synthetic::TwoSpeciesFf0Settings(40, 300, 400, 30)
                                  : synthetic::TwoSpeciesSettings(7, r.scans, r.radii);
  if (synthetic::InstallScans(synthetic::MakeScans(settings), settings) != 0) return false;
  if (r.fitData) {
    ApplyLeftFitLimit();
    ApplyRightFitLimit();
  }
  bContinuousModel = bMCDinS = 1;
  pFitParams[13] = Meniscus;
  pFitParams[14] = Bottom;
  pFitParams[1] = r.smin;
  pFitParams[5] = r.smax;
  pFitParams[9] = static_cast<float>(r.n);
  pFitParams[2] = r.P;
  pFitParams[11] = 1.2f;
  pFitParams[3] = 0.73f;      // vbar
  pFitParams[4] = 0;          // hydration
  pFitParams[7] = 1.0f;       // density
  pFitParams[12] = 0.01002f;  // viscosity (poise)
  CopyFitVectorToParams();
  blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  bMultiThreading = 1;
  nThreads = nLammThreads = r.threads;
  bRegMaxEnt = 1;
  bRegShowBoth = r.both ? 1 : 0;
  bInfoWizardMessages = 0;
  return true;
}

// CPU time of the calling thread (ms): the regularizations run on it alone, and on a busy machine
// their wall time says more about the other processes than about them.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

// Memory of a Run: the growth of the process's resident set from before the first Run to its peak
// (the kernel and slab storage kept between Runs counts once), read from /proc where it exists.
class PeakRssDelta {
 public:
  PeakRssDelta() {
    start_ = StatusKb("VmRSS:");
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {  // restarts VmHWM at VmRSS
      std::fputs("5", f);
      std::fclose(f);
    }
  }
  // MB; 0 where /proc is not there.
  double Mb() const {
    const double peak = StatusKb("VmHWM:");
    return peak > start_ ? (peak - start_) / 1024.0 : 0.0;
  }
  // The peak of the whole process's resident set since the counter started (MB): what the goals
  // of a Run's memory are stated in, with the loaded data and the program itself included.
  double PeakMb() const { return StatusKb("VmHWM:") / 1024.0; }

 private:
  static double StatusKb(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, key, n) == 0) kb = std::atof(line + n);
    std::fclose(f);
    return kb;
  }
  double start_ = 0;
};

// The sizes of the Run's large arrays (MB) as counters: the kernel block and the normal-equation
// block as the last Run left them (zero when the Run released them), and the peak growth.
// The sizes of the Run's large blocks (MB): the largest kernel block and normal-equation block made
// since the counter was started, and the peak growth of the resident set.
void MemoryCounters(benchmark::State& state, const PeakRssDelta& rss) {
  state.counters["peak_rss_delta_mb"] = rss.Mb();
  state.counters["peak_rss_mb"] = rss.PeakMb();
  state.counters["kernel_block_mb"] =
      static_cast<double>(DistribBlockBytesHighWater(kKernelBlock)) / (1 << 20);
  state.counters["neq_block_mb"] = static_cast<double>(DistribBlockBytesHighWater(kNeqBlock)) / (1 << 20);
}

void BM_RunContiSed(benchmark::State& state) {
  const RunSettings r = FromState(state);
  if (!Prepare(r)) {
    state.SkipWithError("no scan set");
    return;
  }
  ResetDistribBlockHighWater();
  const PeakRssDelta rss;
  for (auto _ : state) {
    bStopRequest = 0;
    RunContiSed();
  }
  if (!bFitAvailable || nMCDGridPoints != r.n) state.SkipWithError("the Run did not finish");
  state.counters["chi2_ratio"] = xContiSSR / xChi2Unregularized;
  MemoryCounters(state, rss);
}

// The c(s) Run on the interference set of 50 scans x 1714 radii (arguments as BM_RunContiSed;
// 0.5-15 S).
void BM_RunContiSedInterference(benchmark::State& state) {
  RunSettings r = FromState(state);
  r.smin = 0.5f;
  r.scans = 50;
  r.radii = 1714;
  if (!Prepare(r)) {
    state.SkipWithError("no scan set");
    return;
  }
  ResetDistribBlockHighWater();
  const PeakRssDelta rss;
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) {
    bStopRequest = 0;
    RunContiSed();
  }
  if (!bFitAvailable || nMCDGridPoints != r.n || nGridPoints != 1714)
    state.SkipWithError("the Run did not finish");
  state.counters["chi2_ratio"] = xContiSSR / xChi2Unregularized;
  // CPU time of all threads per Run: on a machine that others share it says more than the wall time.
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / static_cast<double>(state.iterations());
  MemoryCounters(state, rss);
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

void RunStages(benchmark::State& state, const RunSettings& r) {
  if (!Prepare(r)) {
    state.SkipWithError("no scan set");
    return;
  }
  double kernels = 0, assembly = 0, regularization = 0, curves = 0, tikhonovCpu = 0, maxEntCpu = 0;
  double kernelsCpu = 0, assemblyCpu = 0, checksum = 0, gridSetup = 0, regularizationCpu = 0;
  ResetDistribBlockHighWater();
  const PeakRssDelta rss;
  for (auto _ : state) {
    bStopRequest = 0;
    const double p0 = ProcessCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    benchsupport::ContiKernelSpecies k;
    if (!benchsupport::SetUpContiKernelSpecies(state, &k)) return;
    const int n = k.n;
    gridSetup += Ms(t0, std::chrono::steady_clock::now());
    k.Solve(true);  // as the Run: the assembly's kernel means taken as the kernels are made
    const auto t1 = std::chrono::steady_clock::now();
    const double p1 = ProcessCpuMs();
    BuildSelectedNormalEquations();
    const auto t2assembled = std::chrono::steady_clock::now();
    kernelsCpu += p1 - p0;
    assemblyCpu += ProcessCpuMs() - p1;
    checksum = benchsupport::KernelBlockChecksum(n);  // outside the stages' times
    const auto t2 = std::chrono::steady_clock::now();
    nMCDRegPoints = n;
    const float nu = ContiDegreesOfFreedom();
    const double c0 = ThreadCpuMs();
    const double pr0 = ProcessCpuMs();
    if (r.both)
      RegularizeBoth(nu);  // as the Run: the Tikhonov search on a worker beside the maximum entropy
    else
      RegularizeMaxEnt(nu);
    const auto t3 = std::chrono::steady_clock::now();
    maxEntCpu += ThreadCpuMs() - c0;
    regularizationCpu += ProcessCpuMs() - pr0;
    if (r.both) {  // the Tikhonov regularization alone, outside the stages' times
      const std::vector<double> shown(pMCDSolution, pMCDSolution + n + 1);
      const double ssr = xContiSSR;
      const double c1 = ThreadCpuMs();
      RegularizeTikhonov(nu);
      tikhonovCpu += ThreadCpuMs() - c1;
      std::copy(shown.begin(), shown.end(), pMCDSolution);
      xContiSSR = ssr;
    }
    const auto t3curves = std::chrono::steady_clock::now();
    FinishContiRun();
    const auto t4 = std::chrono::steady_clock::now();
    kernels += Ms(t0, t1);
    assembly += Ms(t1, t2assembled);
    regularization += Ms(t2, t3);
    curves += Ms(t3curves, t4);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["kernels_ms"] = kernels / runs;
  state.counters["assembly_ms"] = assembly / runs;
  state.counters["regularization_ms"] = regularization / runs;
  state.counters["curves_ms"] = curves / runs;
  state.counters["tikhonov_cpu_ms"] = tikhonovCpu / runs;
  state.counters["maxent_cpu_ms"] = maxEntCpu / runs;
  state.counters["after_kernels_share"] = kernels > 0 ? (assembly + regularization + curves) / kernels : 0;
  state.counters["kernels_cpu_ms"] = kernelsCpu / runs;
  state.counters["assembly_cpu_ms"] = assemblyCpu / runs;
  state.counters["kernel_checksum"] = checksum;
  state.counters["grid_setup_ms"] = gridSetup / runs;
  state.counters["maxent_steps"] = nMaxEntNewtonSteps;
  state.counters["maxent_settled_steps"] = MaxEntSettledSteps();
  state.counters["regularization_cpu_ms"] = regularizationCpu / runs;
  MemoryCounters(state, rss);
}

void BM_RunContiSedStages(benchmark::State& state) { RunStages(state, FromState(state)); }

// The stages on the interference set of 50 scans x 1714 radii, 0.5-15 S.
void BM_RunContiSedInterferenceStages(benchmark::State& state) {
  RunSettings r = FromState(state);
  r.smin = 0.5f;
  r.scans = 50;
  r.radii = 1714;
  RunStages(state, r);
}

// The c(s,f/f0) model with 50 x 10 species through the fit vector as its dialog leaves it.
bool PrepareSff0(int threads, int sValues = 50, int scans = 60, int radii = 400) {
  RunSettings r{sValues, 0.68f, 0.5f, 15.0f, false, threads};
  r.scans = scans;
  r.radii = radii;
  if (!Prepare(r)) return false;
  bMCDinS = 0;
  bCsff0 = 1;
  pFitParams[10] = 1.0f;  // f/f0 from
  pFitParams[6] = 2.5f;   // f/f0 to
  pFitParams[8] = 10;     // f/f0 values
  CopyFitVectorToParams();
  return true;
}

void RunSff0(benchmark::State& state, int threads, int sValues, int scans, int radii) {
  if (!PrepareSff0(threads, sValues, scans, radii)) {
    state.SkipWithError("no scan set");
    return;
  }
  double whole = 0, neq = 0, rest = 0, cpu = 0;
  ResetDistribBlockHighWater();
  const PeakRssDelta rss;
  for (auto _ : state) {
    bStopRequest = 0;
    bChangedSinceRun = 1;  // kernels and normal equations afresh
    const double c0 = ProcessCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    RunContiSed();
    const auto t1 = std::chrono::steady_clock::now();
    cpu += ProcessCpuMs() - c0;
    state.PauseTiming();
    if (!bFitAvailable || nMCDsResolution2D != 10 * sValues) {
      state.SkipWithError("the Run did not finish");
      break;
    }
    const auto t2 = std::chrono::steady_clock::now();
    BuildSelectedNormalEquations();
    const auto t3 = std::chrono::steady_clock::now();
    RegularizeContiSolution();  // the 2-D models' own regularization (Tikhonov)
    FinishContiRun();
    const auto t4 = std::chrono::steady_clock::now();
    state.ResumeTiming();
    whole += Ms(t0, t1);
    neq += Ms(t2, t3);
    rest += Ms(t3, t4);
  }
  const double runs = static_cast<double>(state.iterations());
  const double kernels = (whole - neq - rest) / runs;
  state.counters["neq_ms"] = neq / runs;
  state.counters["regularization_curves_ms"] = rest / runs;
  state.counters["kernels_ms"] = kernels;
  state.counters["run_over_kernels"] = kernels > 0 ? whole / runs / kernels : 0;
  state.counters["cpu_ms"] = cpu / runs;  // all threads, per Run
  MemoryCounters(state, rss);
  bCsff0 = 0;
  bMCDinS = 1;
  FreeKernelMatrix(nKernelBlockRows);  // the 2-D model keeps its blocks; the next case starts afresh
  FreeNormalEquations(nNeqBlockRows);
}

void BM_RunContiSff0(benchmark::State& state) {
  RunSff0(state, static_cast<int>(state.range(0)), 50, 60, 400);
}

// 100 s values x 10 f/f0 values (1000 species) on the interference set of 50 scans x 1714 radii.
void BM_RunContiSff0Interference(benchmark::State& state) {
  RunSff0(state, static_cast<int>(state.range(0)), 100, 50, 1714);
}

// The kernel stage alone, as CPU time of all threads per species and scan, on the Run's data (60
// interference scans from 1200 s on their own 400 radii) and on the continuous fit's (40
// absorbance scans from 300 s, its fit limits, on the common grid of absorbance data: 0.001 cm
// steps, or with grid_step 1 the scans' own spacing of 1.09 / 399 cm), each with the Run's grid
// (n = 200 over 0.5-15 S) and the fit's (n = 100 over 1-12 S), f/f0 1.2.
void BM_KernelCost(benchmark::State& state) {
  const bool fitData = state.range(0) != 0;
  const bool runGrid = state.range(1) != 0;
  const float step = state.range(2) != 0 ? 1.09f / 399 : 0.001f;
  RunSettings r{
      runGrid ? 200 : 100, 0.68f, runGrid ? 0.5f : 1.0f, runGrid ? 15.0f : 12.0f, false, 8, fitData, step};
  if (!Prepare(r)) {
    state.SkipWithError("no scan set");
    return;
  }
  double cpu = 0;
  for (auto _ : state) {
    bStopRequest = 0;
    benchsupport::ContiKernelSpecies k;
    if (!benchsupport::SetUpContiKernelSpecies(state, &k)) return;
    const std::clock_t c0 = std::clock();
    k.Solve();
    cpu += 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  }
  xRadialResolution = 0.001f;
  const double runs = static_cast<double>(state.iterations());
  state.counters["scans"] = nScans;
  state.counters["radii"] = nGridPoints;
  state.counters["cpu_ms"] = cpu / runs;
  state.counters["cpu_us_per_species_scan"] = 1000 * cpu / runs / (static_cast<double>(r.n) * nScans);
}

// The kernel stage's scaling as its schedule allows it, whatever else the machine runs: the hot
// path's species solved one at a time (CPU time of the process per species), then the time each
// way of sharing them would take on P workers that run undisturbed: the fixed deal (species i to
// worker (i mod P) + 1) and the shared counter (each free worker takes the next species in order).
// Counters: the sum of the species' times over the longest worker's, for P = 6 and P = 8.
void BM_KernelSchedule(benchmark::State& state) {
  RunSettings r = FromState(state);
  r.threads = 1;
  if (!Prepare(r)) {
    state.SkipWithError("no scan set");
    return;
  }
  std::vector<double> cost;
  for (auto _ : state) {
    bStopRequest = 0;
    benchsupport::ContiKernelSpecies k;
    if (!benchsupport::SetUpContiKernelSpecies(state, &k)) return;
    cost.assign(k.n + 1, 0.0);
    for (int i = 1; i <= k.n; ++i) {
      const double c0 = ProcessCpuMs();
      RunSVContiSedList(1, &k.s[i - 1], &k.D[i - 1], &k.vbar[i - 1]);  // into kernel row 1
      cost[i] = ProcessCpuMs() - c0;
    }
  }
  const int n = static_cast<int>(cost.size()) - 1;
  double total = 0;
  for (int i = 1; i <= n; ++i) total += cost[i];
  for (int P : {6, 8}) {
    std::vector<double> dealt(P + 1, 0.0), shared(P + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
      dealt[(i % P) + 1] += cost[i];
      *std::min_element(shared.begin() + 1, shared.end()) += cost[i];  // the first worker free
    }
    const double dealtSpan = *std::max_element(dealt.begin() + 1, dealt.end());
    const double sharedSpan = *std::max_element(shared.begin() + 1, shared.end());
    state.counters["fixed_deal_x" + std::to_string(P)] = total / dealtSpan;
    state.counters["shared_counter_x" + std::to_string(P)] = total / sharedSpan;
  }
  double most = 0, least = 1e300;
  for (int i = 1; i <= n; ++i) {
    most = std::max(most, cost[i]);
    least = std::min(least, cost[i]);
  }
  state.counters["species_cpu_ms"] = total;
  state.counters["costliest_over_cheapest"] = least > 0 ? most / least : 0;
}

// The kernel stage of the hot path (n = 200) with the neighbouring species solved side by side
// (lanes 1, the default) or one at a time (lanes 0): CPU time of the process per species, on one
// thread and on eight, and the kernel block's checksum.
void BM_KernelLanes(benchmark::State& state) {
  const bool lanes = state.range(0) != 0;
  const RunSettings r{200, 0.68f, 0.5f, 15.0f, true, static_cast<int>(state.range(1))};
  if (!Prepare(r)) {
    state.SkipWithError("no scan set");
    return;
  }
  const bool before = SetLammLanes(lanes);
  double cpu = 0, checksum = 0;
  for (auto _ : state) {
    bStopRequest = 0;
    benchsupport::ContiKernelSpecies k;
    if (!benchsupport::SetUpContiKernelSpecies(state, &k)) break;
    const double c0 = ProcessCpuMs();
    k.Solve();
    cpu += ProcessCpuMs() - c0;
    checksum = benchsupport::KernelBlockChecksum(k.n);
  }
  SetLammLanes(before);
  const double runs = static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_species"] = cpu / runs / 200;
  state.counters["kernel_checksum"] = checksum;
}

}  // namespace

BENCHMARK(BM_KernelLanes)
    ->ArgsProduct({{1, 0}, {1, 8}})
    ->ArgNames({"lanes", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// n, P (%), both regularizations, threads: the hot path, then a fresh c(s) at its defaults.
#define RAVLEN_CONTI_RUN_CASES                   \
  Args({200, 68, 1, 8})                          \
      ->Args({100, 95, 0, 2})                    \
      ->ArgNames({"n", "P%", "both", "threads"}) \
      ->Unit(benchmark::kMillisecond)            \
      ->UseRealTime()

BENCHMARK(BM_RunContiSed)->RAVLEN_CONTI_RUN_CASES;
// The hot path on one thread and on six: the kernel stage's scaling, also where two of eight cores
// are taken by other work.
BENCHMARK(BM_RunContiSedStages)->RAVLEN_CONTI_RUN_CASES->Args({200, 68, 1, 1})->Args({200, 68, 1, 6});
BENCHMARK(BM_KernelSchedule)
    ->Args({200, 68, 1, 1})
    ->ArgNames({"n", "P%", "both", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_KernelCost)
    ->ArgsProduct({{0, 1}, {1, 0}, {0}})
    ->Args({1, 1, 1})
    ->ArgNames({"fit_data", "run_grid", "grid_step"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RunContiSff0)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
// The interference set of 50 scans x 1714 radii: c(s) at n = 400 with both regularizations, its
// stages, and c(s,f/f0) with 100 x 10 species.
BENCHMARK(BM_RunContiSedInterference)
    ->Args({400, 68, 1, 8})
    ->ArgNames({"n", "P%", "both", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RunContiSedInterferenceStages)
    ->Args({400, 68, 1, 8})
    ->Args({400, 68, 1, 1})
    ->ArgNames({"n", "P%", "both", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RunContiSff0Interference)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
