// The non-linear fit of a c(s) model (ContiSimplexFit) end to end: meniscus and f/f0 floated,
// started at 6.02 cm and 1.4, on seeded data of two species (4 S and 8 S, 0.5 OD each, f/f0 1.20,
// meniscus 6.000 cm, sigma 0.005) of 40 scans every 300 s on 400 radii at 50000 rpm; n = 100 over
// 1-12 S, P = 0.68, maximum entropy for the final evaluation; all 8 threads for kernels and
// normal equations.
//
// The refinement of the simplex's end at the tolerance of the noise steps to the least value of a
// quadratic fitted to the points the search evaluated (polish 2, the default), goes on from the
// search's last simplex (polish 0) or restarts a quarter of the search's spread wide (polish 1):
// the same end after fewer evaluations in the order 1, 0, 2.  Goal: the default fit within 1 s
// (wall, 8 cores).
//
// Counters: the evaluations of the fit and of its stages (start simplex, first Nelder-Mead run,
// restarts, polish, final), the kernel stages that reused the kept kernels of a point
// evaluated before (the final evaluation repeats the best point), the wall time per evaluation, the CPU
// time of the whole fit (all threads; on a machine that other work loads it moves less than the wall
// time), and the split
// of one evaluation at the fitted point into kernels (the Lamm solutions of the grid), the assembly of the
// normal equations and the non-negative least squares (wall, and for the first two the CPU time of all
// threads), the assembly again on one thread and its speed-up; the found meniscus and f/f0.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "distrib/conti_fit.h"
#include "distrib/conti_grid.h"
#include "distrib/continuous_model_mapping.h"
#include "distrib/globals.h"
#include "distrib/kernel_relation.h"
#include "distrib/kernel_reuse.h"
#include "distrib/kernels.h"
#include "distrib/maxent.h"
#include "distrib/neq_assembly.h"
#include "distrib/normal_equations.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/lamm_options.h"
#include "lamm/solver_arrays.h"
#include "numerics/globals.h"
#include "numerics/random.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/synthetic/synthetic_scans.h"

namespace {

const std::vector<synthetic::Scan>& Scans(const synthetic::Settings& st) {
  static const std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
  return scans;
}

bool Prepare(int threads) {
  InitModelParameters();
  SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
  const synthetic::Settings st = synthetic::TwoSpeciesFf0Settings(40, 300, 400, 30);
  const std::vector<synthetic::Scan>& scans = Scans(st);
  if (synthetic::InstallScans(scans, st) != 0) return false;
  ApplyLeftFitLimit();
  ApplyRightFitLimit();
  bContinuousModel = bMCDinS = 1;
  for (int e = 1; e <= nFitParams; ++e) pbFitParams[e] = 0;
  pFitParams[1] = 1;
  pFitParams[5] = 12;
  pFitParams[9] = 100;
  pFitParams[2] = 0.68f;
  pFitParams[11] = 1.4f;
  pFitParams[3] = 0.73f;
  pFitParams[4] = 0;
  pFitParams[7] = 1.0f;
  pFitParams[12] = 0.01002f;
  pFitParams[13] = Meniscus = 6.02f;
  pFitParams[14] = Bottom = 7.2f;
  pFitParams[15] = 0;
  pbFitParams[11] = pbFitParams[13] = 1;
  CopyFitVectorToParams();
  MINMENISCUS = 5.95f;
  MAXMENISCUS = 6.05f;
  blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
  bMultiThreading = 1;
  nThreads = nLammThreads = threads;
  bRegMaxEnt = 1;
  bRegShowBoth = 0;
  bInfoWizardMessages = 0;
  FitRun().bSaveFitParamsAllowed = 0;
  xContiGridMeniscus = xContiGridBottom = 0;
  nLammGrid = 200;
  SeedGasdev(11);
  return AllocLammArrays();
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// CPU time of all threads of the process (ms): beside a stage's wall time it shows how well the
// stage's threads kept the cores busy.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

void BM_ContiFitMeniscusAndFf0(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  // path 0: the assembly chosen by size; 2: the chunked tiles, for comparison.
  SetNeqAssemblyPath(static_cast<NeqAssemblyPath>(state.range(1)));
  // polish 2: the local quadratic model; 0: from the search's simplex; 1: restarts at a quarter of
  // the search's spread.
  const ContiPolishPath keptPolish = SetContiPolishPath(static_cast<ContiPolishPath>(state.range(2)));
  double evaluations = 0, fitMs = 0, fitCpuMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!Prepare(threads)) {
      state.SkipWithError("no scan set");
      return;
    }
    state.ResumeTiming();
    bStopRequest = 0;
    const double cpu0 = ProcessCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    ContiSimplexFit();
    fitMs += Ms(t0, std::chrono::steady_clock::now());
    fitCpuMs += ProcessCpuMs() - cpu0;
    evaluations += FitRun().nSimCount;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["evaluations"] = evaluations / runs;
  state.counters["ms_per_evaluation"] = fitMs / evaluations;
  // The CPU time of all threads over the fit: beside the wall time on a machine that others load.
  state.counters["fit_cpu_s"] = 1e-3 * fitCpuMs / runs;
  state.counters["meniscus"] = Meniscus;
  state.counters["ff0"] = xFrictionalRatio;
  state.counters["kernel_reuses"] = KernelReuseCount();
  const ContiFitEvaluationCounts stages = LastContiFitEvaluationCounts();
  state.counters["eval_start"] = stages.start;
  state.counters["eval_first_run"] = stages.firstRun;
  state.counters["eval_restarts"] = stages.restarts;
  state.counters["eval_polish"] = stages.polish;
  state.counters["eval_final"] = stages.final;
  state.counters["goal_wall_s"] = 1.0;
  SetContiPolishPath(keptPolish);

  // One evaluation's steps at the fitted point.
  if (!SetupContiGrid()) return;
  const int n = nMCDGridPoints;
  std::vector<double> s(n + 1), D(n + 1), vbar(n + 1);
  const float T = ContiRelationTemperature();
  for (int i = 1; i <= n; ++i) DeriveKernelSpecies(i, T, &s[i], &D[i], &vbar[i]);
  bInContiSimplex = 1;
  bContiFitFinalRun = 0;
  const double c0 = ProcessCpuMs();
  const auto t0 = std::chrono::steady_clock::now();
  RunSVContiSedList(n, s.data(), D.data(), vbar.data());
  const auto t1 = std::chrono::steady_clock::now();
  const double c1 = ProcessCpuMs();
  BuildSelectedNormalEquations();
  const auto t2 = std::chrono::steady_clock::now();
  const double c2 = ProcessCpuMs();
  nMCDRegPoints = n;
  RegularizeMaxEnt(ContiDegreesOfFreedom());  // inside a search: the non-negative solution only
  const auto t3 = std::chrono::steady_clock::now();
  bInContiSimplex = 0;
  state.counters["kernels_ms"] = Ms(t0, t1);
  state.counters["assembly_ms"] = Ms(t1, t2);
  state.counters["kernels_cpu_ms"] = c1 - c0;
  state.counters["assembly_cpu_ms"] = c2 - c1;
  state.counters["nnls_ms"] = Ms(t2, t3);
  // The same assembly on one worker thread: its scaling over the threads.
  nThreads = 1;
  const auto t4 = std::chrono::steady_clock::now();
  BuildSelectedNormalEquations();
  const double oneThread = Ms(t4, std::chrono::steady_clock::now());
  nThreads = threads;
  state.counters["assembly_1thread_ms"] = oneThread;
  state.counters["assembly_speedup"] = oneThread / Ms(t1, t2);
  SetNeqAssemblyPath(NeqAssemblyPath::BySize);
}

// The same fit by Marquardt-Levenberg (method 3) and by annealing over 3 temperatures of 30
// counted steps refined by Marquardt-Levenberg (method 2): evaluations and wall time.
void BM_ContiFitByMethod(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  double evaluations = 0, fitMs = 0, fitCpuMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!Prepare(8)) {
      state.SkipWithError("no scan set");
      return;
    }
    bSimplexFit = 0;
    bSimulatedAnnealing = method == 2;
    bMarquardtLevenberg = method == 3;
    xSAStartTemp = FitRun().xSATemperature = 2;
    nSANumberOfTemps = 3;
    nSAItMax = 30;
    bSAFinalML = 1;
    int sims = 0;
    const double cpu0 = ProcessCpuMs();
    const platform::StatusTextDisplay kept =
        platform::SetStatusTextDisplay([&sims](int, int y, const std::string& t) {
          if (y == 30 && t.rfind("sim #", 0) == 0) ++sims;  // every evaluation's counters line
        });
    state.ResumeTiming();
    bStopRequest = 0;
    const auto t0 = std::chrono::steady_clock::now();
    ContiSimplexFit();
    fitMs += Ms(t0, std::chrono::steady_clock::now());
    fitCpuMs += ProcessCpuMs() - cpu0;
    platform::SetStatusTextDisplay(kept);
    evaluations += sims;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["evaluations"] = evaluations / runs;
  state.counters["ms_per_evaluation"] = fitMs / evaluations;
  state.counters["fit_cpu_s"] = 1e-3 * fitCpuMs / runs;
  state.counters["meniscus"] = Meniscus;
  state.counters["ff0"] = xFrictionalRatio;
  bSimplexFit = 1;
  bSimulatedAnnealing = bMarquardtLevenberg = 0;
}

}  // namespace

BENCHMARK(BM_ContiFitByMethod)
    ->Arg(3)
    ->Arg(2)
    ->ArgName("method")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK(BM_ContiFitMeniscusAndFf0)
    ->Args({8, 0, 2})
    ->Args({8, 0, 0})
    ->Args({8, 2, 0})
    ->Args({8, 0, 1})
    ->ArgNames({"threads", "path", "polish"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK_MAIN();
