// The automatic grid of the concentration-dependent global solvers against converged solutions:
// each model solved at the default settings (automatic grid, the evaluation's step targets) must
// lie within 1e-3 of the loading of the static-grid solver at four times finer settings (four
// times the points per boundary width and a quarter of the step targets), whose own convergence is
// shown by its distance to the solution at twice finer settings.  The moving frame, measured
// against that independent solution, must come closer to it at twice its own fineness and with a
// quarter of its step; its convergence toward a 16 times finer solution is shown at three levels.  The solver
// object's engine, whose rule s0 (1 - ks c) no global solver has, is measured against itself at
// those finer settings.  The measure is the
// largest difference at any scan inside meniscus + 0.02 ... bottom - 0.05 cm, where the fits look.  Beside
// that: the amount kept, no concentration below -1e-9 of the loading, and a grid that is refined toward the
// bottom.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/conc_dep_engine.h"
#include "lammsystems/conc_dep_moving_solver.h"
#include "lammsystems/conc_dep_static_solver.h"
#include "lammsystems/globals.h"
#include "lammsystems/model_grid.h"
#include "scandata/globals.h"
#include "tests/lamm/single_species.h"
#include "tests/lammsystems/conc_dep_fixture.h"
#include "tests/lammsystems/moving_frame_fixture.h"

namespace {

using lammsystemstest::ConcDepModel;
using lammsystemstest::MovingFrameRun;
using lammsystemstest::StaticGridRun;

constexpr double kM = 6.0, kB = 7.2, kRpm = 50000, kC0 = 1.0;

std::vector<double> Times() {
  std::vector<double> t;
  for (int k = 1; k <= 9; ++k) t.push_back(1200.0 * k);
  return t;
}

// The global static-grid and moving-frame solvers, and the solver object's engine.
enum class Solver { kStatic, kMoving, kObject };
// The object's engine knows one non-ideal rule only: s0 (1 - ks c), D0 (1 + kd c).
enum class Model { kNonideal, kDimer, kTrimer, kNonidealLinear };

struct Solution {
  std::vector<std::vector<double>> rows;  // [scan][radius]
  std::vector<float> radius;
  double amount = 0, amount0 = 0, lowest = 0;
  int error = 0, grid = 0;
  std::vector<double> gridRadius;
};

void SetModel(ConcDepModel& m, Model model) {
  switch (model) {
    case Model::kNonideal:
      m.Nonideal(0.05, 0.02);  // s0/(1 + ks c), D0 (1 + kd c) per signal unit
      break;
    case Model::kDimer:
      m.Dimer(1.0);
      break;
    case Model::kTrimer:
      m.Trimer(1.0, 8.5);
      break;
    case Model::kNonidealLinear:
      break;
  }
}

// The object's non-ideal species at the program's numerical options, with the settings scaled
// as for the global solvers ("max dc/c" divided).
Solution SolveObject(int fineness) {
  struct EngineInstalled {
    EngineInstalled() { CLammIdeal::SetConcDepEngine(SolveConcDepEngine); }
    ~EngineInstalled() { CLammIdeal::SetConcDepEngine(nullptr); }
  } engine;
  lammtest::Scans scans(Times(), kRpm, 0, lammtest::kColumnRadii, kM, kB);
  lammtest::Options o;
  o.CLxMaxDcPerC = 5.0f * fineness;
  o.CLnMaxGrid = 2000 * fineness;
  o.CLxFixedDt = 1.0 / fineness;

  CLammIdeal L;
  L.CLbInWorkerThread = true;
  lammtest::Load(L, scans, lammsystemstest::kS1, lammsystemstest::kD1, kM, kB, kC0, o);
  L.LoadSpeciesAndGeometry(lammsystemstest::kS1, lammsystemstest::kD1, kM, kB, kC0,
                           static_cast<float>(kM + 0.02), static_cast<float>(kB - 0.05));
  L.LoadNonIdeality({.nonIdealModel = true,
                     .associationModel = true,
                     .concDepEngine = true,
                     .log10Ks = static_cast<float>(std::log10(0.05)),
                     .log10Kd = static_cast<float>(std::log10(0.02)),
                     .ksNegative = true,
                     .kdNegative = true,
                     .scale = 1.0,
                     .sModel = lammsystemstest::kS1,
                     .dModel = lammsystemstest::kD1,
                     .c0Model = kC0});
  L.CLbTrackTotalAmount = 1;
  Solution res;
  res.error = L.Solve();
  res.grid = L.CLnGrid;
  res.gridRadius.assign(L.CLpR, L.CLpR + L.CLnGrid + 1);
  res.radius = scans.radius;
  res.rows.assign(scans.n + 1, std::vector<double>(scans.points + 1));
  for (int k = 1; k <= scans.n; ++k)
    for (int i = 1; i <= scans.points; ++i) {
      res.rows[k][i] = scans.rows[k][i];
      res.lowest = std::min(res.lowest, res.rows[k][i]);
    }
  for (int i = 1; i <= L.CLnGrid; ++i) res.lowest = std::min(res.lowest, L.CLpC[i]);
  res.amount = L.CLxTotalAmount;
  res.amount0 = 1.2 * M_PI / 90 * kC0 * (kB * kB - kM * kM) / 2;
  return res;
}

// One solution at `fineness` times the default settings: points per boundary width and the
// upper grid limit multiplied, step targets divided.
// `steps` divides the step settings alone (0: as `fineness`).
Solution Solve(Solver solver, Model model, int fineness, int steps = 0) {
  if (solver == Solver::kObject) return SolveObject(fineness);
  if (steps == 0) steps = fineness;
  ConcDepModel keepModel;
  testkit::GlobalsRestorer keep;
  keep.keep(bAutoGridSize, nGridSize, nGridLowerLimit, nGridUpperLimit, xMaxDcPerC, bAutoSGrid);
  SetModel(keepModel, model);
  bAutoGridSize = 1;
  nGridSize = 1000;
  nGridLowerLimit = 75;
  nGridUpperLimit = 2000 * fineness;
  xMaxDcPerC = 5.0f * fineness;  // the program's "points per sigma"
  Solution res;
  auto run = [&](StaticGridRun& r) {
    r.Species(LammRun().xCurrentS, LammRun().xCurrentD, kRpm);
    r.Load(kC0);
    // The evaluation's step targets for a step setting of 1 (on the moving frame the fraction of
    // its period a step takes: whole periods).
    xDtMaxRelIncrease = 1.0 / steps;
    xDtMinRelIncrease = 0.05 / steps;
    xDtTargetRelIncrease = 0.2 / steps;
    LammRun().xLammDt = 1.0 / steps;
    lammsystemstest::StartGlobalSolution(0);
    res.grid = SizeConcDepGrid();
    res.gridRadius.assign(pLammRadius, pLammRadius + nLammGrid + 1);
    if (solver == Solver::kMoving)
      SolveLammConcDepMovingHat();
    else
      SolveLammConcDepClaverie();
    res.radius = r.scans.radius();
    res.rows.assign(r.scans.scans() + 1, std::vector<double>(r.scans.points() + 1));
    for (int k = 1; k <= r.scans.scans(); ++k)
      for (int i = 1; i <= r.scans.points(); ++i) {
        res.rows[k][i] = r.At(k, i);
        res.lowest = std::min(res.lowest, res.rows[k][i]);
      }
    for (int i = 1; i <= nLammGrid; ++i) res.lowest = std::min(res.lowest, pLammConc[i]);
    res.amount = LammRun().xLammTotalAmount;
    const double m = Meniscus, b = Bottom;
    res.amount0 = 1.2 * M_PI / 90 * kC0 * (b * b - m * m) / 2;
    res.error = LammRun().nLammError + LammRun().nLammError2;
    ReleaseModelGrid(nGridSize);
  };
  if (solver == Solver::kMoving) {
    MovingFrameRun r(Times(), 1000, kM, kB);
    bAutoSGrid = 1;
    run(r);
  } else {
    StaticGridRun r(Times(), 1000, kM, kB);
    run(r);
  }
  return res;
}

double MaxDifference(const Solution& a, const Solution& b) {
  double worst = 0;
  for (size_t k = 1; k < a.rows.size(); ++k)
    for (size_t i = 1; i < a.radius.size(); ++i) {
      if (a.radius[i] < kM + 0.02 - 1e-6 || a.radius[i] > kB - 0.05 + 1e-6) continue;
      worst = std::max(worst, std::fabs(a.rows[k][i] - b.rows[k][i]));
    }
  return worst;
}

struct Case {
  const char* name;
  Solver solver;
  Model model;
};

const Case kCases[] = {
    {"non-ideal, static grid", Solver::kStatic, Model::kNonideal},
    {"monomer-dimer, static grid", Solver::kStatic, Model::kDimer},
    {"monomer-trimer, static grid", Solver::kStatic, Model::kTrimer},
    {"non-ideal, moving frame", Solver::kMoving, Model::kNonideal},
    {"monomer-dimer, moving frame", Solver::kMoving, Model::kDimer},
    {"monomer-trimer, moving frame", Solver::kMoving, Model::kTrimer},
    {"non-ideal, solver object", Solver::kObject, Model::kNonidealLinear},
};

class ModelGridAccuracy : public ::testing::TestWithParam<Case> {};

// The reference of a case at twice and four times the default fineness, made once for the rows
// of both global solvers: the global static-grid solver, or the object's engine for its own rule.
const std::pair<Solution, Solution>& Reference(Solver solver, Model model) {
  static std::map<Model, std::pair<Solution, Solution>> made;
  const Solver by = solver == Solver::kObject ? solver : Solver::kStatic;
  auto it = made.find(model);
  if (it == made.end())
    it = made.emplace(model, std::make_pair(Solve(by, model, 2), Solve(by, model, 4))).first;
  return it->second;
}

TEST_P(ModelGridAccuracy, DefaultsWithinOnePermilleOfTheConvergedSolution) {
  const Case& c = GetParam();
  const std::clock_t start = std::clock();
  const Solution def = Solve(c.solver, c.model, 1);
  const double cpu = 1e3 * (std::clock() - start) / CLOCKS_PER_SEC;
  const auto& [half, fine] = Reference(c.solver, c.model);
  ASSERT_EQ(def.error + half.error + fine.error, 0) << c.name;
  // Second order: the fine solution lies about a third of the half-fine distance from the limit.
  const double converged = MaxDifference(half, fine);
  EXPECT_LT(converged, 3e-4 * kC0) << c.name;
  const double err = MaxDifference(def, fine);
  EXPECT_LT(err, 1e-3 * kC0) << c.name;
  std::printf("%-30s grid %5d / %5d  default error %.2e (%.0f ms)  half-fine %.2e\n", c.name, def.grid,
              fine.grid, err, cpu, converged);
  std::vector<const Solution*> checked = {&def, &fine};
  Solution finer;
  if (c.solver == Solver::kMoving) {
    // Twice the points and half the step: the frame's error falls toward the static grid's
    // converged solution, the time and the space error no longer cancelling at the default.
    finer = Solve(c.solver, c.model, 2);
    ASSERT_EQ(finer.error, 0) << c.name;
    const double finerErr = MaxDifference(finer, fine);
    // (Where the default is already as close as the reference's own error, within that.)
    EXPECT_LT(finerErr, std::max(0.6 * err, converged)) << c.name;
    EXPECT_GT(finer.grid, def.grid) << c.name;
    std::printf("%-30s grid %5d at twice the fineness: error %.2e\n", c.name, finer.grid, finerErr);
    checked.push_back(&finer);
    // A quarter of the step on the default grid: the default's accuracy does not rest on its time
    // error cancelling its space error (where the default is already as close as the reference's
    // own error, within that).
    const Solution shorter = Solve(c.solver, c.model, 1, 4);
    ASSERT_EQ(shorter.error, 0) << c.name;
    EXPECT_EQ(shorter.grid, def.grid) << c.name;
    EXPECT_LT(MaxDifference(shorter, fine), std::max(err, converged)) << c.name;
    std::printf("%-30s quarter steps: error %.2e\n", c.name, MaxDifference(shorter, fine));
  }
  for (const Solution* s : checked) {
    // The moving frame weighs its moved nodes: round-off over its 1e5 steps.
    const double kept = c.solver == Solver::kMoving ? 1e-8 : 1e-10;
    EXPECT_NEAR(s->amount / s->amount0, 1.0, kept) << c.name;
    EXPECT_GT(s->lowest, -1e-9 * kC0) << c.name;
  }
  // Refined toward the bottom (on the moving frame by its bottom zone): the last element is the
  // shortest by far.
  const std::vector<double>& r = def.gridRadius;
  const int n = def.grid;
  EXPECT_LT(r[n] - r[n - 1], 0.5 * (r[n / 2 + 1] - r[n / 2])) << c.name;
  // The finer settings reach the solver: a grid of their own, not the set size again.
  if (c.solver != Solver::kMoving) {
    EXPECT_GT(fine.grid, 2 * def.grid) << c.name;
  }
}

// The moving frame converges: halving the spacing and the step setting together, twice, and each
// alone once, brings it closer to the static grid's solution at 16 times the default fineness,
// whose own distance to the solution at 8 times shows it converged far below the errors compared
// (the frame's error at four times the fineness is a few 1e-6).  The old frame, whose geometric grid
// had no refinement toward the bottom, erred more with a shorter step alone or at twice the
// fineness, its default resting on the whole-period step's time error cancelling its space error
// at the pile-up's tail.
TEST(MovingFrameConvergence, FinerSettingsComeCloserToTheConvergedSolution) {
  for (const Model model : {Model::kDimer, Model::kNonideal}) {
    const char* name = model == Model::kDimer ? "monomer-dimer" : "non-ideal";
    const Solution reference = Solve(Solver::kStatic, model, 16);
    const Solution half = Solve(Solver::kStatic, model, 8);
    ASSERT_EQ(reference.error + half.error, 0) << name;
    EXPECT_LT(MaxDifference(half, reference), 1e-5 * kC0) << name;
    double last = HUGE_VAL, atDefault = 0;
    for (int f : {1, 2, 4}) {
      const Solution s = Solve(Solver::kMoving, model, f);
      ASSERT_EQ(s.error, 0) << name << " " << f;
      const double error = MaxDifference(s, reference);
      std::printf("%-14s fineness %d: grid %5d, error %.2e\n", name, f, s.grid, error);
      if (f == 1) {
        EXPECT_LT(error, 1e-3 * kC0) << name;
        atDefault = error;
      }
      EXPECT_LT(error, last) << name << " " << f;
      last = error;
    }
    // Each alone: half the step on the default grid, half the spacing at the default step setting.
    const double shorterSteps = MaxDifference(Solve(Solver::kMoving, model, 1, 2), reference);
    const double finerGrid = MaxDifference(Solve(Solver::kMoving, model, 2, 1), reference);
    std::printf("%-14s half the step %.2e, half the spacing %.2e\n", name, shorterSteps, finerGrid);
    EXPECT_LT(shorterSteps, atDefault) << name;
    EXPECT_LT(finerGrid, atDefault) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ModelGridAccuracy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::to_string(info.index);
                         });

}  // namespace
