// Time and accuracy side by side for the concentration-dependent solvers at their default settings
// (automatic grid, "points per sigma" 5, "max dc/c" 1): 6.0-7.2 cm, 50000 rpm, 36 scans every
// 300 s to 3 h, loading 1 (signal units).  Each case reports, beside its time per solution, the
// largest difference of any scan inside meniscus + 0.02 ... bottom - 0.05 cm from the converged
// solution ("error", in units of the loading), its grid ("grid"), and the distance between the
// two converged solutions that make the reference ("refcheck": 8 and 16 times the default
// fineness, i.e. points per width and grid limit multiplied, step targets divided):
//   0 non-ideal s0/(1 + ks c), D0 (1 + kd c), static grid      (ks 0.05, kd 0.02)
//   1 rapid monomer-dimer, static grid                           (K c0 = 1)
//   2 rapid monomer-trimer, static grid                          (K = 1, s3 8.5 S)
//   3 the non-ideal case on the moving frame                     (reference: the static grid's)
//   4 the monomer-dimer on the moving frame                      (reference: the static grid's)
//   5 non-ideal s0 (1 - ks c), D0 (1 + kd c), the solver object's engine (its own reference)
//   6 the monomer-trimer on the moving frame                     (reference: the static grid's)
// Goal: error below 1e-3; time at most twice that of the former fixed 1000-point default, which
// arg + 10 runs (the set grid of 1000 points, no automatic size).  Arg + 20 runs the documented
// fine setting (four times the default fineness), whose goal is an error below 1e-4.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "bench/global_solver_case.h"
#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/conc_dep_engine.h"
#include "lammsystems/conc_dep_moving_solver.h"
#include "lammsystems/conc_dep_static_solver.h"
#include "lammsystems/globals.h"
#include "lammsystems/model_grid.h"
#include "scandata/globals.h"
#include "tests/lamm/lamm_fixture.h"

namespace {

using namespace benchcase;

constexpr double kS1 = 4.3, kD1 = 6e-7, kS2 = 6.8, kKs = 0.05, kKd = 0.02;

using Rows = std::vector<std::vector<double>>;  // [scan][radius], 1-based

struct Result {
  Rows rows;
  int grid = 0, steps = 0;
  bool ok = false;
};

enum Case {
  kNonidealStatic,
  kDimerStatic,
  kTrimerStatic,
  kNonidealMoving,
  kDimerMoving,
  kObject,
  kTrimerMoving
};

bool Moving(int c) { return c == kNonidealMoving || c == kDimerMoving || c == kTrimerMoving; }

void SetModel(int c) {
  bMonomerDimer = bMonomerTrimer = bMonomer148 = bMonomer124 = bAssocNonideal = bNonidealSingle = 0;
  bNonidealTables = bNonidealCsClLaws = 0;
  bNonidealCoeffSign = 1;
  xSignalPerMgMl = 1;
  xLog10Ks = xLog10Kd = -8;
  xNonidealS1 = static_cast<float>(kS1);
  xNonidealD1 = static_cast<float>(kD1);
  xNonidealS2 = xNonidealD2 = 0;
  switch (c) {
    case kNonidealStatic:
    case kNonidealMoving:
      bNonidealSingle = 1;
      xLog10Ks = static_cast<float>(std::log10(kKs));
      xLog10Kd = static_cast<float>(std::log10(kKd));
      break;
    case kDimerStatic:
    case kDimerMoving:
      bMonomerDimer = 1;
      xNonidealS2 = static_cast<float>(kS2);
      xNonidealD2 = static_cast<float>(kS2 * kD1 / (2 * kS1));
      xAssocLog10K = 0;
      break;
    case kTrimerStatic:
    case kTrimerMoving:
      bMonomerTrimer = 1;
      xNonidealS2 = 8.5f;
      xNonidealD2 = static_cast<float>(8.5 * kD1 / (3 * kS1));
      xAssocLog10K = 0;
      break;
    default:
      break;
  }
}

// One global solution at `grid` times the default points per width (and grid limit) and a
// `steps`-th of the default step settings; automatic = false: the former default, the set grid of
// 1000 points.
Result SolveGlobal(int c, int grid, int steps, bool automatic = true) {
  GlobalScans scans(Moving(c));
  SetModel(c);
  bTruncateGrid = 0;
  bAutoSGrid = 1;
  bFixedDt = 0;
  bAutoGridSize = automatic;
  nGridLowerLimit = 75;
  nGridUpperLimit = 2000 * grid;
  xMaxDcPerC = 5.0f * grid;
  StartSolution(kS1, kD1);
  xDtMaxRelIncrease = 1.0 / steps;
  xDtMinRelIncrease = 0.05 / steps;
  xDtTargetRelIncrease = 0.2 / steps;
  LammRun().xLammDt = 1.0 / steps;
  Result r;
  r.grid = SizeConcDepGrid();
  if (Moving(c))
    SolveLammConcDepMovingHat();
  else
    SolveLammConcDepClaverie();
  r.ok = r.grid > 0 && !LammRun().nLammError && !LammRun().nLammError2;
  r.steps = LammRun().nLammIterations;
  r.rows.assign(kScans + 1, std::vector<double>(kPoints + 1));
  for (int k = 1; k <= kScans; ++k)
    for (int i = 1; i <= kPoints; ++i) r.rows[k][i] = ppScanSpeciesSignal[k][i];
  ReleaseModelGrid(kGrid);
  bMonomerDimer = bMonomerTrimer = bNonidealSingle = 0;
  return r;
}

// The object's engine on its non-ideal species at the program's numerical options.
Result SolveObject(int fineness, bool automatic = true) {
  CLammIdeal::SetConcDepEngine(SolveConcDepEngine);
  lammtest::Scans scans(Times(), kRpm, 0, kPoints, kM, kB);
  lammtest::Options o;
  o.CLbAutoGridSize = automatic;
  o.CLxMaxDcPerC = 5.0f * fineness;
  o.CLnMaxGrid = 2000 * fineness;
  o.CLxFixedDt = 1.0 / fineness;
  CLammIdeal L;
  L.CLbInWorkerThread = true;
  lammtest::Load(L, scans, kS1, kD1, kM, kB, 1.0, o);
  L.LoadSpeciesAndGeometry(kS1, kD1, kM, kB, 1.0, static_cast<float>(kM + 0.02),
                           static_cast<float>(kB - 0.05));
  L.LoadNonIdeality({.nonIdealModel = true,
                     .associationModel = true,
                     .concDepEngine = true,
                     .log10Ks = static_cast<float>(std::log10(kKs)),
                     .log10Kd = static_cast<float>(std::log10(kKd)),
                     .ksNegative = true,
                     .kdNegative = true,
                     .scale = 1.0,
                     .sModel = kS1,
                     .dModel = kD1,
                     .c0Model = 1.0});
  Result r;
  r.ok = L.Solve() == 0;
  r.grid = L.CLnGrid;
  r.rows.assign(kScans + 1, std::vector<double>(kPoints + 1));
  for (int k = 1; k <= kScans; ++k)
    for (int i = 1; i <= kPoints; ++i) r.rows[k][i] = scans.rows[k][i];
  CLammIdeal::SetConcDepEngine(nullptr);
  return r;
}

Result Solve(int c, int fineness, bool automatic = true) {
  return c == kObject ? SolveObject(fineness, automatic) : SolveGlobal(c, fineness, fineness, automatic);
}

double MaxDifference(const Rows& a, const Rows& b) {
  double worst = 0;
  for (int k = 1; k <= kScans; ++k)
    for (int i = 1; i <= kPoints; ++i) {
      const double r = kM + (kB - kM) * (i - 1) / (kPoints - 1);
      if (r < kM + 0.02 - 1e-6 || r > kB - 0.05 + 1e-6) continue;
      worst = std::max(worst, std::fabs(a[k][i] - b[k][i]));
    }
  return worst;
}

// The converged solution of a case (the moving frame's cases share the static grid's) and the
// distance of its two halves, made once.
struct Reference {
  Rows rows;
  double check = 0;
};
const Reference& ConvergedSolution(int c) {
  static std::map<int, Reference> made;
  const int by = c == kNonidealMoving ? kNonidealStatic
                 : c == kDimerMoving  ? kDimerStatic
                 : c == kTrimerMoving ? kTrimerStatic
                                      : c;
  auto it = made.find(by);
  if (it == made.end()) {
    const Result coarse = Solve(by, 8), fine = Solve(by, 16);
    it = made.emplace(by, Reference{fine.rows, MaxDifference(coarse.rows, fine.rows)}).first;
  }
  return it->second;
}

// Arg c: the case at its defaults; c + 10: the same case at the former fixed 1000-point grid;
// c + 20: at the fine setting.
void BM_ConcDepAccuracy(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0)) % 10;
  const bool automatic = state.range(0) < 10 || state.range(0) >= 20;
  const int fineness = state.range(0) >= 20 ? 4 : 1;
  const Reference& ref = ConvergedSolution(c);
  Result r;
  for (auto _ : state) {
    r = Solve(c, fineness, automatic);
    if (!r.ok) state.SkipWithError("solution failed");
  }
  state.counters["error"] = MaxDifference(r.rows, ref.rows);
  state.counters["grid"] = r.grid;
  state.counters["refcheck"] = ref.check;
}
BENCHMARK(BM_ConcDepAccuracy)
    ->DenseRange(0, 6)
    ->DenseRange(10, 16)
    ->DenseRange(20, 26)
    ->ArgName("case")
    ->Unit(benchmark::kMillisecond);

// Convergence of the moving frame toward the static grid's converged solution (16 times the
// default fineness), error and time side by side.  Arg case: 3 the non-ideal species, 4 the
// monomer-dimer; arg level: 0..3 the spacing and the step setting halved together 0..3 times
// (fineness 1, 2, 4, 8), 11..12 the step setting alone halved once or twice, 21..22 the spacing
// alone halved once or twice.  A sound solver's error falls along each of these lines.
void BM_FrameConvergence(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0));
  const int level = static_cast<int>(state.range(1));
  const int halvings = level % 10;
  const int grid = level >= 10 && level < 20 ? 1 : 1 << halvings;
  const int steps = level >= 20 ? 1 : 1 << halvings;
  const Reference& ref = ConvergedSolution(c);
  Result r;
  for (auto _ : state) {
    r = SolveGlobal(c, grid, steps);
    if (!r.ok) state.SkipWithError("solution failed");
  }
  state.counters["error"] = MaxDifference(r.rows, ref.rows);
  state.counters["grid"] = r.grid;
  state.counters["steps"] = r.steps;
  state.counters["refcheck"] = ref.check;
}
BENCHMARK(BM_FrameConvergence)
    ->ArgsProduct({{kNonidealMoving, kDimerMoving}, {0, 1, 2, 3, 11, 12, 21, 22}})
    ->ArgNames({"case", "level"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
