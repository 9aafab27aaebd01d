// Monte-Carlo statistics of a c(s) distribution: the seeded two-species data of 60 scans x 400
// radii with TI and RI noise, maximum entropy at P = 0.68, n = 100 and 200 grid points.  A
// replicate costs one right-hand side and one regularization, timed apart here (the right-hand
// side on 1 and 8 worker threads), and a whole run of N = 100 replicates with its best fit
// (kernels and normal matrix once) reports its time per replicate.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "distrib/globals.h"
#include "distrib/maxent.h"
#include "distrib/mc_rhs.h"
#include "distrib/monte_carlo.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "numerics/random.h"
#include "platform/core/preference_files.h"
#include "scandata/globals.h"
#include "tests/synthetic/cs_problem.h"

namespace {

bool Problem(benchmark::State& state, int n) {
  InitModelParameters();
  bInfoWizardMessages = 0;
  SerialFitRun().bSerialFitRunning = 1;  // no boxes, no files, no plot
  bRegMaxEnt = 1;
  bRegShowBoth = 0;
  xRegConfidenceLevel = 0.68f;
  if (!synthetic::BuildCsNormalEquations(synthetic::TwoSpeciesSettings(7, 60, 400), n, 0.5f, 15)) {
    state.SkipWithError("no normal equations");
    return false;
  }
  return true;
}

// The data plus Gaussian noise of sigma 0.005, as a replicate's rows.
struct Replicate {
  Replicate() : values(nScans + 1, std::vector<float>(nGridPoints + 1)), rows(nScans + 1) {
    SeedGasdev(3);
    for (int j = 1; j <= nScans; ++j) {
      for (int r = 1; r <= nGridPoints; ++r) values[j][r] = ppGridSignal[j][r] + gasdev(0.005f);
      rows[j] = values[j].data();
    }
  }
  std::vector<std::vector<float>> values;
  std::vector<float*> rows;
};

void BM_MCRightHandSide(benchmark::State& state) {
  if (!Problem(state, static_cast<int>(state.range(0)))) return;
  const Replicate replicate;
  const int threads = static_cast<int>(state.range(1));
  for (auto _ : state) BuildMCRhsTIRI(replicate.rows.data(), threads);
}

void BM_MCRegularization(benchmark::State& state) {
  if (!Problem(state, static_cast<int>(state.range(0)))) return;
  const Replicate replicate;
  BuildMCRhsTIRI(replicate.rows.data(), 1);
  bMonteCarloRunning = 1;
  const float nu = ContiDegreesOfFreedom();
  for (auto _ : state) RegularizeMaxEnt(nu);
  bMonteCarloRunning = 0;
  state.counters["alpha_trials"] = nMaxEntAlphaTrials;
  state.counters["newton_steps"] = nMaxEntNewtonSteps;
}

void BM_MonteCarloRun(benchmark::State& state) {
  if (!Problem(state, static_cast<int>(state.range(0)))) return;
  bMultiThreading = 1;
  nThreads = static_cast<int>(state.range(1));
  const std::string path = (std::filesystem::temp_directory_path() / "blank").string();
  constexpr int N = 100;
  for (auto _ : state) {
    SeedGasdev(11);
    if (MonteCarloDistributions(N, 0.68f, path, false) != kMCDone) state.SkipWithError("run failed");
  }
  state.counters["ms_per_replicate"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * N, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  FreeMCTables();
}

}  // namespace

BENCHMARK(BM_MCRightHandSide)
    ->ArgsProduct({{100, 200}, {1, 8}})
    ->ArgNames({"n", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MCRegularization)
    ->Arg(100)
    ->Arg(200)
    ->ArgName("n")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MonteCarloRun)
    ->ArgsProduct({{100, 200}, {1, 8}})
    ->ArgNames({"n", "threads"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
