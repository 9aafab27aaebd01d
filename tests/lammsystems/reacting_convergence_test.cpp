// The reacting system A + B <-> AB on its automatic grid (the resolved static grid of its fastest
// species, refined toward the bottom, with the frame at rest), in a 6.0-7.2 cm column at 50000 rpm
// with scans every 10 min to 1.5 h, against a converged solution of the same solver at 16 times
// the default settings (16 times the points per boundary width, "max dc/c" / 16).  Two truths:
// - convergence: halving the spacing and the step setting together, three times, brings the
//   solution monotonically closer to the reference (a finer setting never errs more), and the
//   defaults lie within 1e-3 of the loading of it up to bottom - 0.01 cm, outside the fit range
//   too (the bottom's pile-up is where a grid without refinement errs by per cent);
// - the measure is the largest difference at any scan from meniscus + 0.02 cm to bottom - 0.01 cm.
// The model puts most of B in the complex (signals 1.0 and 0.25, log K 1.5), s 7, 4, 10 S.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "lammsystems/model_grid.h"
#include "tests/lamm/single_species.h"
#include "tests/lammsystems/reacting_fixture.h"

namespace {

using lammsystemstest::ReactingModel;
using lammsystemstest::ReactingRun;

constexpr double kM = 6.0, kB = 7.2, kRpm = 50000;

std::vector<double> Times() {
  std::vector<double> t;
  for (int k = 1; k <= 9; ++k) t.push_back(600.0 * k);
  return t;
}

struct Solution {
  std::vector<std::vector<double>> rows;  // [scan][point], 1-based
  std::vector<double> radius;             // 1-based
  int grid = 0, steps = 0, error = 0;
};

// The evaluation's automatic grid at `fineness` times the default settings.
Solution Solve(const ReactingModel& model, int fineness) {
  std::vector<double> times;
  for (double t : Times()) times.push_back(t);
  ReactingRun run(times, 1000, kM, kB);
  testkit::GlobalsRestorer keep;
  keep.keep(bAutoGridSize, nGridSize, nGridLowerLimit, nGridUpperLimit, xMaxDcPerC);
  bAutoGridSize = 1;
  nGridSize = 1000;
  nGridLowerLimit = 75;
  nGridUpperLimit = 2000 * fineness;
  xMaxDcPerC = 6.0f * fineness;  // the program's "points per sigma"
  run.Model(model);
  Solution s;
  SetReactStepObserver([&] { ++s.steps; });
  LammRun().xCurrentRpm = LammRun().xPlateauRpm = kRpm;
  xDtMaxRelIncrease = 1.0 / fineness;
  lammsystemstest::StartGlobalSolution(0);
  s.grid = SizeReactingGrid();
  SolveLammReactingAB();
  s.error = LammRun().nLammError + LammRun().nLammError2;
  s.rows.assign(run.scans.scans() + 1, std::vector<double>(run.scans.points() + 1));
  s.radius.assign(run.scans.points() + 1, 0.0);
  for (int i = 1; i <= run.scans.points(); ++i) s.radius[i] = run.scans.radius()[i];
  for (int k = 1; k <= run.scans.scans(); ++k)
    for (int i = 1; i <= run.scans.points(); ++i) s.rows[k][i] = run.At(k, i);
  ReleaseModelGrid(1000);
  return s;
}

double Difference(const Solution& a, const Solution& b, double from, double to) {
  double worst = 0;
  for (std::size_t k = 1; k < a.rows.size(); ++k)
    for (std::size_t i = 1; i < a.radius.size(); ++i) {
      const double r = a.radius[i];
      if (r < from - 1e-6 || r > to + 1e-6) continue;
      worst = std::max(worst, std::fabs(a.rows[k][i] - b.rows[k][i]));
    }
  return worst;
}

TEST(ReactingConvergence, FinerSettingsComeCloserAndTheDefaultsReachTheBottom) {
  const ReactingModel m{1.0, 0.25, 1, 1, 7, 4, 10, 6e-7, 8e-7, 5e-7, 1.5};
  const double loading = m.signalA + m.signalB;
  const Solution reference = Solve(m, 16);
  ASSERT_EQ(reference.error, 0);
  double last = HUGE_VAL;
  for (int f : {1, 2, 4, 8}) {
    const Solution s = Solve(m, f);
    ASSERT_EQ(s.error, 0);
    const double error = Difference(s, reference, kM + 0.02, kB - 0.01) / loading;
    std::printf("fineness %d: grid %d, %d steps, error %.3g of the loading (fit range %.3g)\n", f, s.grid,
                s.steps, error, Difference(s, reference, kM + 0.02, kB - 0.05) / loading);
    if (f == 1) {
      EXPECT_LE(error, 1e-3);
    }
    EXPECT_LT(error, last) << f;
    last = error;
  }
  std::printf("reference: grid %d, %d steps\n", reference.grid, reference.steps);
}

}  // namespace

namespace {

// A vanishing constant (log K -10): A and B sediment as two independent ideal species, so the
// signal at the defaults must be the sum of their solutions by the solver object at four times its
// default fineness (its own convergence is shown by the ideal solver's tests), within 1e-3 of the
// loading from meniscus + 0.02 cm to bottom - 0.01 cm.  The largest difference lies in the pile-up
// at the last radius (7.9e-4 on a value of 7, where the profile rises by 3700 per cm); at four
// times the fineness of both it is still 5e-4, the two solvers' relative accuracy there.
TEST(ReactingConvergence, WithoutTheReactionTwoIdealSpeciesUpToTheBottom) {
  const double sA = 7, DA = 6e-7, sB = 4, DB = 8e-7;
  const ReactingModel m{0.5, 0.5, 1, 1, sA, sB, 10, DA, DB, 5e-7, -10};
  const Solution s = Solve(m, 1);
  ASSERT_EQ(s.error, 0);
  const lammtest::FitLimits fit{kM + 0.02, kB - 0.01};
  const lammtest::Solution a =
      lammtest::SolveSpecies(Times(), kRpm, 0, sA, DA, fit, lammtest::Refined(4), "A");
  const lammtest::Solution b =
      lammtest::SolveSpecies(Times(), kRpm, 0, sB, DB, fit, lammtest::Refined(4), "B");
  ASSERT_EQ(a.scans.points, static_cast<int>(s.radius.size()) - 1);
  double worst = 0;
  for (std::size_t k = 1; k < s.rows.size(); ++k)
    for (std::size_t i = 1; i < s.radius.size(); ++i) {
      ASSERT_NEAR(a.scans.radius[i], s.radius[i], 1e-5);
      if (s.radius[i] < kM + 0.02 - 1e-6 || s.radius[i] > kB - 0.01 + 1e-6) continue;
      worst = std::max(worst, std::fabs(s.rows[k][i] - 0.5 * (a.scans.rows[k][i] + b.scans.rows[k][i])));
    }
  std::printf("two ideal species: %.3g of the loading on %d points\n", worst, s.grid);
  EXPECT_LE(worst, 1e-3);
}

}  // namespace
