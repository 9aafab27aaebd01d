// One Lamm solution, the inner loop of every fit, in a 6.0-7.2 cm column at 50000 rpm:
//   - at the program's start values of the Lamm options, with each engine, for the species of 4 S
//     and 6e-7 cm^2/s (50 scans over three hours) and for one of 4.3 S and 5.1e-7 cm^2/s (a scan
//     every 300 s for three hours), fit limits 0.02 cm inside the meniscus and 0.05 cm inside the
//     bottom; the counter "error" is the largest difference inside the fit limits from the
//     converged solution (the same solver with 16 times the points per sigma and grid limits);
//   - on fixed grids of 500 and 1000 points, as before;
//   - BM_IdealSpeciesGoal: the static grid at the start values for both species, with the CPU time
//     of one solution ("cpu_ms", this thread's CPU clock, so that other programs on a loaded
//     machine count less) and its error beside the goals of one solution: "goal_cpu_ms" 0.3 ms and
//     "goal_error" 1e-3 of the loading; "factorisations" counts the step matrices factorised;
//   - BM_FineSetting: the static grid at the fine setting of the Lamm options (20 points per sigma,
//     up to 8000 points) for both species, its CPU time and its error beside the goal of 1e-4.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "lamm/lamm_options.h"
#include "tests/lamm/lamm_fixture.h"

namespace {

constexpr double kM = 6.0, kB = 7.2, kLeft = kM + 0.02, kRight = kB - 0.05;

struct Species {
  double s, D;
  std::vector<double> times;
};

Species Case(int which) {
  Species sp;
  if (which == 0) {
    sp = {4, 6e-7, {}};
    for (int j = 1; j <= 50; ++j) sp.times.push_back(216.0 * j);
  } else {
    sp = {4.3, 5.1e-7, {}};
    for (int j = 1; j <= 36; ++j) sp.times.push_back(300.0 * j);
  }
  return sp;
}

int Solve(const Species& sp, lammtest::Scans& scans, const lammtest::Options& o, int* steps = nullptr,
          int* factorisations = nullptr) {
  CLammIdeal L;
  lammtest::Load(L, scans, sp.s, sp.D, kM, kB, 1.0, o);
  L.LoadSpeciesAndGeometry(sp.s, sp.D, kM, kB, 1.0, static_cast<float>(kLeft), static_cast<float>(kRight));
  const int code = L.Solve();
  if (steps) *steps = L.CLnSteps;
  if (factorisations) *factorisations = L.CLnFactorisations;
  return code ? -1 : L.CLnGrid;
}

const lammtest::Scans& Converged(int which) {
  static std::map<int, lammtest::Scans> cache;
  auto it = cache.find(which);
  if (it != cache.end()) return it->second;
  const Species sp = Case(which);
  lammtest::Scans scans(sp.times, 50000, 0, 300, kM, kB);
  lammtest::Options o;
  o.CLbAutoAlgorithm = false;
  o.CLbMovingHat = false;
  o.CLbClaverie = true;
  o.CLxMaxDcPerC *= 16;
  o.CLnMinGrid *= 16;
  o.CLnMaxGrid *= 16;
  Solve(sp, scans, o);
  return cache.emplace(which, std::move(scans)).first->second;
}

double MaxError(const lammtest::Scans& a, const lammtest::Scans& b) {
  double worst = 0;
  for (int j = 1; j <= a.n; ++j)
    for (int i = 1; i <= a.points; ++i)
      if (a.radius[i] >= kLeft && a.radius[i] <= kRight)
        worst = std::max(worst, std::fabs(static_cast<double>(a.rows[j][i]) - b.rows[j][i]));
  return worst;
}

// Arguments: the species (0: 4 S, 1: 4.3 S) and the engine (0 static grid, 1 moving hat).
void BM_StartValues(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const bool movingHat = state.range(1) != 0;
  const Species sp = Case(which);
  const lammtest::Scans& converged = Converged(which);
  lammtest::Scans scans(sp.times, 50000, 0, 300, kM, kB);
  lammtest::Options o;
  o.CLbAutoAlgorithm = false;
  o.CLbMovingHat = movingHat;
  o.CLbClaverie = !movingHat;
  int grid = 0, steps = 0;
  for (auto _ : state) benchmark::DoNotOptimize(grid = Solve(sp, scans, o, &steps));
  state.counters["grid"] = grid;
  state.counters["steps"] = steps;
  state.counters["error"] = MaxError(scans, converged);
}

void BM_LammSolve(benchmark::State& state, bool movingHat) {
  const int grid = static_cast<int>(state.range(0));
  std::vector<double> times;
  for (int j = 1; j <= 50; ++j) times.push_back(216.0 * j);
  lammtest::Scans scans(times, 50000, 0, 300, kM, kB);
  lammtest::Options o = lammtest::FixedGrid(movingHat, grid);
  o.CLbRampOmega = false;
  int steps = 0;
  for (auto _ : state) {
    CLammIdeal L;
    lammtest::Load(L, scans, 4, 6e-7, kM, kB, 1.0, o);
    benchmark::DoNotOptimize(L.Solve());
    steps = L.CLnSteps;
  }
  state.counters["steps"] = steps;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The static grid with options o for one species (0: 4 S, 1: 4.3 S), with the goals of one
// solution beside its CPU time and error.
void StaticGridAgainstGoals(benchmark::State& state, const lammtest::Options& o, double goalCpuMs,
                            double goalError) {
  const int which = static_cast<int>(state.range(0));
  const Species sp = Case(which);
  const lammtest::Scans& converged = Converged(which);
  lammtest::Scans scans(sp.times, 50000, 0, 300, kM, kB);
  int grid = 0, steps = 0, factorisations = 0;
  const double start = ThreadCpuSeconds();
  for (auto _ : state) benchmark::DoNotOptimize(grid = Solve(sp, scans, o, &steps, &factorisations));
  const double cpu = ThreadCpuSeconds() - start;
  state.counters["cpu_ms"] =
      1e3 * cpu / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  if (goalCpuMs > 0) state.counters["goal_cpu_ms"] = goalCpuMs;
  state.counters["error"] = MaxError(scans, converged);
  state.counters["goal_error"] = goalError;
  state.counters["grid"] = grid;
  state.counters["steps"] = steps;
  state.counters["factorisations"] = factorisations;
}

lammtest::Options StaticGridStartValues() {
  lammtest::Options o;
  o.CLbAutoAlgorithm = false;
  o.CLbMovingHat = false;
  o.CLbClaverie = true;
  return o;
}

// Argument: the species (0: 4 S, 1: 4.3 S).
void BM_IdealSpeciesGoal(benchmark::State& state) {
  StaticGridAgainstGoals(state, StaticGridStartValues(), 0.3, 1e-3);
}

// Argument: the species (0: 4 S, 1: 4.3 S).
void BM_FineSetting(benchmark::State& state) {
  lammtest::Options o = StaticGridStartValues();
  o.CLxMaxDcPerC = kFinePointsPerSigma;
  o.CLnMaxGrid = kFineGridUpperLimit;
  StaticGridAgainstGoals(state, o, 0, 1e-4);
}

void BM_StaticGrid(benchmark::State& state) { BM_LammSolve(state, false); }
void BM_MovingHat(benchmark::State& state) { BM_LammSolve(state, true); }

}  // namespace

BENCHMARK(BM_StartValues)
    ->ArgNames({"species", "movingHat"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdealSpeciesGoal)->ArgName("species")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FineSetting)->ArgName("species")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticGrid)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingHat)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
