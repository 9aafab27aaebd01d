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
//     up to 8000 points) for both species, its CPU time and its error beside the goal of 1e-4;
//   - BM_MovingHatGoal: both engines at the start values for both species, the moving hat's CPU
//     time over the static grid's beside the goal of 3;
//   - BM_MovingHatGridLimit: the moving hat's time and error with the grid's upper limit lowered;
//   - BM_StaticFactorisation: one factorisation of the static grid's step matrix (and the
//     substitution after it) with the factors formed in one pass or in separate passes;
//   - BM_StaticSubstitution: one step's substitutions with a stored factorisation;
//   - BM_LaneForm: one factorisation of the side-by-side solutions' step matrices (four species in
//     the lanes of a vector), its time per row in "ns_per_row";
//   - BM_LaneStep: one step of those solutions, its substitutions and its check apart and together.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <vector>

#include "lamm/band_solves.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_lanes.h"
#include "lamm/lamm_lanes_kernels.h"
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

// Argument: the species (0: 4 S, 1: 4.3 S).  Both engines at the start values, one after the other
// in every iteration, each timed on this thread's CPU clock: "hat_cpu_ms" and "static_cpu_ms" per
// solution, their ratio "hat_to_static" beside the goal "goal_ratio" 3, and the moving hat's
// "error", "grid" and "steps".
void BM_MovingHatGoal(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const Species sp = Case(which);
  const lammtest::Scans& converged = Converged(which);
  // Two scan sets: a copy would share the rows of the first.
  lammtest::Scans hatScans(sp.times, 50000, 0, 300, kM, kB), staticScans(sp.times, 50000, 0, 300, kM, kB);
  lammtest::Options hat, stat;
  hat.CLbAutoAlgorithm = stat.CLbAutoAlgorithm = false;
  hat.CLbMovingHat = stat.CLbClaverie = true;
  hat.CLbClaverie = stat.CLbMovingHat = false;
  int grid = 0, steps = 0;
  double hatCpu = 0, staticCpu = 0;
  for (auto _ : state) {
    double start = ThreadCpuSeconds();
    benchmark::DoNotOptimize(grid = Solve(sp, hatScans, hat, &steps));
    hatCpu += ThreadCpuSeconds() - start;
    start = ThreadCpuSeconds();
    benchmark::DoNotOptimize(Solve(sp, staticScans, stat));
    staticCpu += ThreadCpuSeconds() - start;
  }
  const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["hat_cpu_ms"] = 1e3 * hatCpu / runs;
  state.counters["static_cpu_ms"] = 1e3 * staticCpu / runs;
  state.counters["hat_to_static"] = staticCpu > 0 ? hatCpu / staticCpu : 0;
  state.counters["goal_ratio"] = 3;
  state.counters["error"] = MaxError(hatScans, converged);
  state.counters["grid"] = grid;
  state.counters["steps"] = steps;
}

// The moving hat's cost and error against its grid: the start values with the grid's upper limit
// lowered to the second argument (2000 is the start value), for the species of the first.
void BM_MovingHatGridLimit(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const Species sp = Case(which);
  const lammtest::Scans& converged = Converged(which);
  lammtest::Scans scans(sp.times, 50000, 0, 300, kM, kB);
  lammtest::Options o;
  o.CLbAutoAlgorithm = false;
  o.CLbMovingHat = true;
  o.CLbClaverie = false;
  o.CLnMaxGrid = static_cast<int>(state.range(1));
  int grid = 0, steps = 0;
  for (auto _ : state) benchmark::DoNotOptimize(grid = Solve(sp, scans, o, &steps));
  state.counters["error"] = MaxError(scans, converged);
  state.counters["grid"] = grid;
  state.counters["steps"] = steps;
}

// The column and the species of the start values' steps below: 4 S, 6e-7 cm^2/s at 50000 rpm.
void SpeciesOfTheStartValues(CLammIdeal& L) {
  L.CLxMeniscus = kM;
  L.CLxBottom = kB;
  L.CLxS = 4;
  L.CLxD = 6e-7;
  L.CLxOmegaStep = 50000;
}

// One whole-period step of the moving hat on the 2000 nodes of the start values (4 S, 6e-7 cm^2/s
// at 50000 rpm, a boundary 0.1 cm from the meniscus): argument 0 the plain product and substitution
// with the kept factors, 1 the step in lanes that the engine takes.
void BM_HatPeriodStep(benchmark::State& state) {
  const bool lanes = state.range(0) != 0;
  CLammIdeal L;
  SpeciesOfTheStartValues(L);
  L.CLbMovingHat = true;
  L.CLbClaverie = false;
  L.CLbAutoSGrid = true;
  L.CLxAutoSGridValue = 4;
  const int n = 2000;
  L.SetGridSize(n);
  L.CLxT = 0;
  L.BuildHatMatrices();
  L.PrepareHatPeriodStep();
  std::vector<double> c(n + 1), x(n + 1), rhs(n + 1);
  for (int i = 1; i <= n; ++i) c[i] = 0.5 * std::erfc((6.1 - L.CLpHatR[i]) / 0.01);
  for (auto _ : state) {
    if (lanes) {
      L.CLHatPeriodStep.Apply(c.data(), x.data());
    } else {
      TridiagProduct(L.CLpRightSub, L.CLpRightDiag, L.CLpRightSuper, c.data(), rhs.data(), n);
      L.SolveHatPeriodStep(rhs.data(), x.data());
    }
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
}

// One factorisation of the static grid's step matrix and the substitution that follows it, for a
// diagonally dominant system of "rows" rows: "onePass" 1 the factors and their wide layout in one
// pass over the rows (AVX without AVX-512), 0 in separate passes.
void BM_StaticFactorisation(benchmark::State& state) {
  const bool previous = SetClaverieFactorOnePass(state.range(0) != 0);
  const int n = static_cast<int>(state.range(1));
  CLammIdeal L;
  L.CLxMeniscus = kM;
  L.CLxBottom = kB;
  L.CLbClaverie = true;
  L.SetGridSize(n);
  L.CLnLowActive = 1;
  std::vector<double> sub(n + 1), diag(n + 1), super(n + 1), rhs(n + 1), x(n + 1);
  for (int i = 1; i <= n; ++i) {
    sub[i] = -0.3 - 0.1 * std::sin(i);
    super[i] = -0.4 + 0.1 * std::cos(i);
    diag[i] = 2 + 0.2 * std::sin(0.5 * i);
    rhs[i] = std::cos(0.1 * i);
  }
  for (auto _ : state) {
    L.tridagClaverie(sub.data(), diag.data(), super.data(), rhs.data(), x.data(), n);
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
  SetClaverieFactorOnePass(previous);
}

// One step of the static grid with its stored factorisation on the argument's nodes (4 S, 6e-7
// cm^2/s at 50000 rpm, steps of 30 s, a boundary 0.1 cm from the meniscus): the right-hand side
// formed inside the forward and back substitutions, as the engine makes a step.
void BM_StaticSubstitution(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CLammIdeal L;
  SpeciesOfTheStartValues(L);
  L.CLbClaverie = true;
  L.SetGridSize(n);
  L.BuildStaticMatrices(n);
  L.FormClaverieSystem(30, n);
  L.CLnLowActive = 1;
  std::vector<double> c(n + 1), x(n + 1);
  for (int i = 1; i <= n; ++i) c[i] = 0.5 * std::erfc((6.1 - (kM + (kB - kM) * (i - 1) / (n - 1))) / 0.01);
  L.tridagClaverie(L.CLpLeftSub, L.CLpLeftDiag, L.CLpLeftSuper, c.data(), x.data(), n);
  for (auto _ : state) {
    L.SolveFactoredClaverieFrom(L.CLpRightSub, L.CLpRightDiag, L.CLpRightSuper, c.data(), x.data(), n);
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
}

// The Crank-Nicolson matrices of four species (3-6 S, 5e-7-8e-7 cm^2/s, 50000 rpm, steps of 10 s)
// on a uniform grid of n rows over the column, with the mass matrix of linear elements, in the
// side-by-side solutions' layout (four lanes per row), and the arrays of their factorisation.
struct LaneSystem {
  static constexpr int K = kLammLanes;
  int n;
  std::vector<double> mSub, mDiag, mSup, aSub, aDiag, aSup, bSub, bDiag, bSup, inv, subInv, gam;

  explicit LaneSystem(int rows) : n(rows) {
    const std::size_t size = static_cast<std::size_t>(n + 2) * K;
    for (auto* v : {&mSub, &mDiag, &mSup}) v->assign(n + 2, 0.0);
    for (auto* v : {&aSub, &aDiag, &aSup, &bSub, &bDiag, &bSup, &inv, &subInv, &gam}) v->assign(size, 0.0);
    const double h = (kB - kM) / (n - 1), omega = 50000 * 2 * M_PI / 60;
    for (int i = 1; i <= n; ++i) {
      const double r = kM + (i - 1) * h;
      mSub[i] = r * h / 6;
      mDiag[i] = 2 * r * h / 3;
      mSup[i] = r * h / 6;
      for (int k = 0; k < K; ++k) {
        const double s = (3 + k) * 1e-13, D = (5 + k) * 1e-7, w2s = omega * omega * s;
        aSub[i * K + k] = w2s * r * r / 2 - D * r / h;
        aDiag[i * K + k] = 2 * D * r / h;
        aSup[i * K + k] = -w2s * r * r / 2 - D * r / h;
      }
    }
  }
  int Form() {
    return LaneKernels().form(10, 1, n, mSub.data(), mDiag.data(), mSup.data(), mSub[n], mDiag[n] / 2,
                              aSub.data(), aDiag.data(), aSup.data(), bSub.data(), bDiag.data(), bSup.data(),
                              inv.data(), subInv.data(), gam.data());
  }
  void SolveStep(const double* old, double* c, LaneRowStats* stats) const {
    LaneKernels().solveStep(1, n, bSub.data(), bDiag.data(), bSup.data(), old, inv.data(), subInv.data(),
                            gam.data(), c, stats, 5);
  }
};

void SetNsPerRow(benchmark::State& state, int rows) {
  state.counters["ns_per_row"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * rows,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One factorisation by the side-by-side solutions' kernel of the LaneSystem of "rows" rows.
void BM_LaneForm(benchmark::State& state) {
  LaneSystem sys(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(sys.Form());
    benchmark::ClobberMemory();
  }
  SetNsPerRow(state, sys.n);
}

// One step of the side-by-side solutions on the LaneSystem of "rows" rows, by its passes: 0 the
// substitutions (the right-hand side formed inside them), 1 those and the step's check (relative
// change and third difference), 2 the check alone; the time per row in "ns_per_row".
void BM_LaneStep(benchmark::State& state) {
  LaneSystem sys(static_cast<int>(state.range(0)));
  const int n = sys.n, K = LaneSystem::K;
  const bool solve = state.range(1) != 2, check = state.range(1) != 0;
  const std::size_t size = static_cast<std::size_t>(n + 2) * K;
  std::vector<double> old(size), c(size), cm1(size), cm2(size);
  for (int i = 1; i <= n; ++i)
    for (int k = 0; k < K; ++k) {
      // A boundary half way down the window, the older profiles a little behind it.
      const double x = (i - 0.5 * n) / (0.05 * n);
      old[i * K + k] = 0.5 * std::erfc(-x);
      cm1[i * K + k] = 0.5 * std::erfc(-x - 0.01);
      cm2[i * K + k] = 0.5 * std::erfc(-x - 0.02);
    }
  sys.Form();
  int lo[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  double active[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  const double coef[6] = {0.1, 0.1, 0.1, 0.05, 0.05, 0.03};
  // The check alone reads a solved step.
  LaneRowStats solved;
  sys.SolveStep(old.data(), c.data(), &solved);
  for (auto _ : state) {
    LaneRowStats stats = solved;
    if (solve) sys.SolveStep(old.data(), c.data(), &stats);
    if (check) {
      double third = 0;
      bool negative = false;
      benchmark::DoNotOptimize(LaneKernels().checkStep(lo, n, c.data(), old.data(), cm1.data(), cm2.data(),
                                                       stats.max, stats.min, 1.0, 0.0, active, 0.5, 1e300, 1,
                                                       n - 1, coef, &third, &negative));
    }
    benchmark::ClobberMemory();
  }
  SetNsPerRow(state, n);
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
BENCHMARK(BM_MovingHatGoal)->ArgName("species")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingHatGridLimit)
    ->ArgNames({"species", "gridLimit"})
    ->ArgsProduct({{0, 1}, {400, 700, 1000, 1400, 2000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HatPeriodStep)->ArgName("lanes")->Arg(0)->Arg(1);
BENCHMARK(BM_StaticFactorisation)->ArgNames({"onePass", "rows"})->ArgsProduct({{0, 1}, {318, 1000}});
BENCHMARK(BM_StaticSubstitution)->Arg(318)->Arg(1000);
BENCHMARK(BM_LaneForm)->ArgName("rows")->Arg(40)->Arg(200)->Arg(1000);
BENCHMARK(BM_LaneStep)->ArgNames({"rows", "passes"})->ArgsProduct({{141, 400}, {0, 1, 2}});
BENCHMARK(BM_StaticGrid)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingHat)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
