// The concentration-dependent global solvers (static grid and moving frame) against physics and
// independent solutions: the ideal solvers where the interaction vanishes, the analytic
// sedimentation equilibria of self-association and non-ideality, conservation of the amount, a
// converged solution at eight times the resolution, the self-sharpening of a non-ideal boundary,
// the step control and the failures of undefined arithmetic.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "lamm/radial_grids.h"
#include "lammsystems/conc_dep_moving_solver.h"
#include "lammsystems/conc_dep_rules.h"
#include "lammsystems/conc_dep_static_solver.h"
#include "lammsystems/moving_frame_solver.h"
#include "lammsystems/step_length.h"
#include "tests/lammsystems/conc_dep_fixture.h"
#include "tests/lammsystems/moving_frame_fixture.h"

namespace {

using lammsystemstest::ConcDepModel;
using lammsystemstest::kD1;
using lammsystemstest::kD2;
using lammsystemstest::kS1;
using lammsystemstest::kS2;
using lammsystemstest::MovingFrameRun;
using lammsystemstest::StaticGridRun;

constexpr double kM = 6.0, kB = 7.2, kRpmA = 50000;

enum class Solver { kIdealStatic, kStatic, kMoving };

struct Result {
  std::vector<std::vector<double>> rows;  // [scan][radius], 1-based
  std::vector<float> radius;
  double amount = 0, amount0 = 0, lowest = 0;
  int error = 0, error2 = 0;
  std::vector<double> dts;  // accepted step lengths
  double left = 0, right = 0;
  // What the solution left before the fixture put its settings back.
  double dtMax = 0, frameS = 0, period = 0, frameRate = 0;
  int fixedDt = 0, negativeEvents = 0;
};

// The settings a test changes before the solution (after the fixture's start values).
using Settings = std::function<void()>;

// One solution loaded at c0 with the model set up by `model`; `refine` multiplies the grid and
// divides the steps (aimed at 10 % change, or fractions of the frame period).
Result Solve(
    Solver solver, std::vector<double> times, int grid, double m, double b, double rpm, double c0,
    const Settings& model, const Settings& setup = [] {}, int refine = 1) {
  ConcDepModel keepModel;
  model();
  Result res;
  auto collect = [&](StaticGridRun& run) {
    res.radius = run.scans.radius();
    res.rows.assign(run.scans.scans() + 1, std::vector<double>(run.scans.points() + 1));
    for (int k = 1; k <= run.scans.scans(); ++k)
      for (int i = 1; i <= run.scans.points(); ++i) {
        res.rows[k][i] = run.At(k, i);
        res.lowest = std::min(res.lowest, res.rows[k][i]);
      }
    res.amount = LammRun().xLammTotalAmount;
    res.amount0 = 1.2 * M_PI / 90 * c0 *
                  (static_cast<double>(Bottom) * Bottom - static_cast<double>(Meniscus) * Meniscus) / 2;
    res.dtMax = xDtMaxRelIncrease;
    res.frameS = xAutoSGridValue;
    res.period = LammFrame().xFramePeriod;
    res.frameRate = LammFrame().xFrameRate;
    res.fixedDt = bFixedDt;
    res.negativeEvents = nNegativeConcRetries;
    res.error = LammRun().nLammError;
    res.error2 = LammRun().nLammError2;
    res.left = FitLeftLim;
    res.right = FitRightLim;
  };
  auto prepare = [&](StaticGridRun& run) {
    run.Species(LammRun().xCurrentS, LammRun().xCurrentD, rpm);
    run.Load(c0);
    xDtTargetRelIncrease = 0.1 / refine;
    xDtMaxRelIncrease = 0.2 / refine;
    xDtMinRelIncrease = 0.02 / refine;
    setup();
    LammRun().xLammDt = 1.0 / refine;
    lammsystemstest::StartGlobalSolution(0);
  };
  SetConcDepStepObserver([&res](double, double dt, double) { res.dts.push_back(dt); });
  if (solver == Solver::kMoving) {
    MovingFrameRun run(std::move(times), grid * refine, m, b);
    bAutoSGrid = 1;
    prepare(run);
    SolveLammConcDepMovingHat();
    collect(run);
  } else {
    StaticGridRun run(std::move(times), grid * refine, m, b);
    prepare(run);
    if (solver == Solver::kStatic)
      SolveLammConcDepClaverie();
    else
      SolveLammClaverie();
    collect(run);
  }
  SetConcDepStepObserver(nullptr);
  return res;
}

double MaxDifference(const Result& a, const Result& b, double left, double right) {
  double worst = 0;
  for (size_t k = 1; k < a.rows.size(); ++k)
    for (size_t i = 1; i < a.radius.size(); ++i) {
      if (a.radius[i] < left - 1e-6 || a.radius[i] > right + 1e-6) continue;
      worst = std::max(worst, std::fabs(a.rows[k][i] - b.rows[k][i]));
    }
  return worst;
}
double MaxDifference(const Result& a, const Result& b) { return MaxDifference(a, b, a.left, a.right); }

std::vector<double> CaseATimes() { return {600, 1200, 1800}; }

// An ideal species for the ideal solver.
Settings IdealSpecies(double s, double D) {
  return [s, D] {
    LammRun().xCurrentS = s;
    LammRun().xCurrentD = D;
  };
}

// ---- Where the interaction vanishes ---------------------------------------------------------------

TEST(ConcDepSolvers, WithoutAssociationTheStaticSolverIsTheIdealOne) {
  // K = 0 with fixed steps of 2 s: the same Crank-Nicolson steps as the ideal static-grid solver, at
  // speed from the start and on a rotor ramp of 250 s.
  for (bool ramp : {false, true}) {
    auto fixed = [ramp] {
      bFixedDt = 1;
      xDtMaxRelIncrease = 2;
      if (!ramp) return;
      bRampOmega = 1;
      LammRun().bAccelerating = 1;
      LammRun().xAccelRate = 200;
      LammRun().xAccelEndTime = kRpmA / 200;
      LammRun().xAccelDt = 10;
      LammRun().xCurrentRpm = 0;
    };
    // (The model holds s and D in single precision.)
    const Result ideal = Solve(Solver::kIdealStatic, {300, 700}, 400, kM, kB, kRpmA, 1.0,
                               IdealSpecies(static_cast<float>(kS1), static_cast<float>(kD1)), fixed);
    ConcDepModel m;
    const Result assoc = Solve(
        Solver::kStatic, {300, 700}, 400, kM, kB, kRpmA, 1.0,
        [&] {
          m.Dimer(1);
          xAssocLog10K = -INFINITY;
        },
        fixed);
    ASSERT_EQ(assoc.error + assoc.error2, 0) << ramp;
    EXPECT_LT(MaxDifference(ideal, assoc, kM, kB), 1e-10) << ramp;
    for (double dt : assoc.dts) EXPECT_EQ(dt, 2.0) << ramp;  // 250, 300 and 700 are multiples of 2 s
  }
}

TEST(ConcDepSolvers, WeakAndStrongAssociationAndWeakNonidealityAreIdealSpecies) {
  const double c0 = 1.0;
  const Result monomer =
      Solve(Solver::kIdealStatic, CaseATimes(), 1000, kM, kB, kRpmA, c0, IdealSpecies(kS1, kD1));
  const Result dimer =
      Solve(Solver::kIdealStatic, CaseATimes(), 1000, kM, kB, kRpmA, c0, IdealSpecies(kS2, kD2));
  for (Solver solver : {Solver::kStatic, Solver::kMoving}) {
    const char* name = solver == Solver::kStatic ? "static grid" : "moving frame";
    ConcDepModel m;
    const Result weak = Solve(solver, CaseATimes(), 1000, kM, kB, kRpmA, c0, [&] { m.Dimer(1e-4 / c0); });
    const Result strong = Solve(solver, CaseATimes(), 1000, kM, kB, kRpmA, c0, [&] { m.Dimer(1e8 / c0); });
    const Result nonideal =
        Solve(solver, CaseATimes(), 1000, kM, kB, kRpmA, c0, [&] { m.Nonideal(1e-8, 1e-8); });
    for (const Result* r : {&weak, &strong, &nonideal}) ASSERT_EQ(r->error + r->error2, 0) << name;
    EXPECT_LT(MaxDifference(weak, monomer), 1e-3) << name;
    EXPECT_LT(MaxDifference(strong, dimer), 1e-3) << name;
    EXPECT_LT(MaxDifference(nonideal, monomer), 1e-3) << name;
  }
  // 1-2-4 without association: the monomer.
  const Result scheme = Solve(Solver::kStatic, CaseATimes(), 1000, kM, kB, kRpmA, c0, [] {
    bMonomer124 = 1;
    xAssocLog10K1 = xAssocLog10K2 = -INFINITY;
    xS1mer = static_cast<float>(kS1);
    xS4mer = 6;
    xS8mer = 9;
    xM1mer = static_cast<float>(kD1);
    xM4mer = 4e-7f;
    xM8mer = 3e-7f;
    LammRun().xCurrentS = kS1;
    LammRun().xCurrentD = kD1;
  });
  ASSERT_EQ(scheme.error + scheme.error2, 0);
  EXPECT_LT(MaxDifference(scheme, monomer), 1e-3);
  EXPECT_EQ(ConcDep().bAssocTableBuilt, 0);  // freed at the end of the solution
}

// ---- Sedimentation equilibrium ----------------------------------------------------------------------

// At 1e5 s the associating systems are still 2-4e-3 c0 from their equilibrium (the oligomers
// diffuse slowly); at 3e5 s what is left is below 1e-4.
constexpr double kEqM = 6.9, kEqB = 7.2, kEqRpm = 10000, kEqTime = 3e5;

double Sigma1() {
  const double omega = kEqRpm * M_PI / 30;
  return omega * omega * kS1 * 1e-13 / kD1;
}

// Bisection for the root of f on [lo, hi] (f(lo) < 0 < f(hi)).
double Root(const std::function<double(double)>& f, double lo, double hi) {
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (lo + hi);
    (f(mid) < 0 ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// Oligomer of order n in rapid equilibrium with the monomer: c = c1 + K c1^n, c1 = A e^(sigma1 (r^2 -
// m^2)/2), A from the loading c0.
std::function<double(double)> AssociationEquilibrium(int order, double K, double c0) {
  const double s = Sigma1(), m = kEqM, b = kEqB;
  auto amount = [=](double A) {
    const double e1 = (std::exp(s * (b * b - m * m) / 2) - 1) / s;
    const double en = (std::exp(order * s * (b * b - m * m) / 2) - 1) / (order * s);
    return A * e1 + K * std::pow(A, order) * en;
  };
  const double A = Root([&](double a) { return amount(a) - c0 * (b * b - m * m) / 2; }, 0, c0);
  return [=](double r) {
    const double c1 = A * std::exp(s * (r * r - m * m) / 2);
    return c1 + K * std::pow(c1, order);
  };
}

// Non-ideal species: ln c + (ks + kd) c + ks kd c^2/2 = sigma1 r^2/2 + C, C from the loading.
std::function<double(double)> NonidealEquilibrium(double ks, double kd, double c0) {
  const double s = Sigma1(), m = kEqM, b = kEqB;
  auto profile = [=](double C, double r) {
    const double rhs = s * r * r / 2 + C;
    return Root([&](double c) { return std::log(c) + (ks + kd) * c + ks * kd * c * c / 2 - rhs; }, 1e-12,
                1e3);
  };
  auto amount = [&](double C) {
    const int N = 600;  // Simpson
    const double h = (b - m) / N;
    double sum = 0;
    for (int i = 0; i <= N; ++i) {
      const double r = m + i * h;
      sum += (i == 0 || i == N ? 1 : (i % 2 ? 4 : 2)) * profile(C, r) * r;
    }
    return sum * h / 3;
  };
  const double C = Root([&](double c) { return amount(c) - c0 * (b * b - m * m) / 2; }, -100, 10);
  return [=](double r) { return profile(C, r); };
}

TEST(ConcDepSolvers, EquilibriaOfAssociationAndNonideality) {
  const double c0 = 1;
  const double trimerS = 9.0, ks = 0.5, kd = 0.2;
  struct Case {
    const char* what;
    Settings model;
    std::function<double(double)> expected;
  };
  ConcDepModel m;
  const std::vector<Case> cases = {
      {"monomer-dimer, K c0 = 1", [&] { m.Dimer(1 / c0); }, AssociationEquilibrium(2, 1 / c0, c0)},
      {"monomer-trimer", [&] { m.Trimer(1 / (c0 * c0), trimerS); },
       AssociationEquilibrium(3, 1 / (c0 * c0), c0)},
      {"non-ideal species", [&] { m.Nonideal(ks, kd); }, NonidealEquilibrium(ks, kd, c0)},
  };
  for (const Case& c : cases)
    for (Solver solver : {Solver::kStatic, Solver::kMoving}) {
      const Result res = Solve(solver, {kEqTime}, 300, kEqM, kEqB, kEqRpm, c0, c.model, [] {
        xDtTargetRelIncrease = 0.5;
        xDtMaxRelIncrease = 1;
        xDtMinRelIncrease = 0.1;
      });
      const char* name = solver == Solver::kStatic ? "static grid" : "moving frame";
      ASSERT_EQ(res.error + res.error2, 0) << c.what << ", " << name;
      double worst = 0;
      for (size_t i = 1; i < res.radius.size(); ++i)
        worst = std::max(worst, std::fabs(res.rows[1][i] - c.expected(res.radius[i])));
      EXPECT_LT(worst, 1e-3 * c0) << c.what << ", " << name;
      // The profile is not the ideal monomer's: the test sees the association.
      EXPECT_GT(c.expected(kEqB) / c.expected(kEqM), 1.0);
    }
}

// ---- Amount and convergence -------------------------------------------------------------------------

TEST(ConcDepSolvers, DimerKeepsItsAmountAndConverges) {
  const double c0 = 1;
  ConcDepModel m;
  auto dimer = [&] { m.Dimer(1 / c0); };
  const Result fixedStatic = Solve(Solver::kStatic, CaseATimes(), 1000, kM, kB, kRpmA, c0, dimer);
  const Result moving =
      Solve(Solver::kMoving, CaseATimes(), 1000, kM, kB, kRpmA, c0, dimer, [] { xDtMaxRelIncrease = 0.5; });
  ASSERT_EQ(fixedStatic.error + fixedStatic.error2 + moving.error + moving.error2, 0);
  EXPECT_NEAR(fixedStatic.amount / fixedStatic.amount0, 1.0, 1e-10);
  EXPECT_NEAR(moving.amount / moving.amount0, 1.0, 1e-4);
  // Converged: eight times the grid with steps aimed at an eighth of the change, checked by halving
  // the steps once more.
  const Result fine = Solve(
      Solver::kStatic, CaseATimes(), 1000, kM, kB, kRpmA, c0, dimer, [] {}, 8);
  const Result finer = Solve(
      Solver::kStatic, CaseATimes(), 1000, kM, kB, kRpmA, c0, dimer,
      [] {
        xDtTargetRelIncrease /= 2;
        xDtMaxRelIncrease /= 2;
        xDtMinRelIncrease /= 2;
      },
      8);
  EXPECT_LT(MaxDifference(fine, finer), 2e-4);
  EXPECT_LT(MaxDifference(fixedStatic, fine), 1e-3);
  EXPECT_LT(MaxDifference(moving, fine), 1e-3);
  EXPECT_LT(MaxDifference(moving, fixedStatic), 1e-3);
  EXPECT_GT(fixedStatic.lowest, -1e-4);
}

// s falls with concentration: the slower plateau lets the dilute edge catch up and the boundary
// sharpens against the ideal one; the amount of sharpening holds at four times the resolution.
TEST(ConcDepSolvers, NonidealBoundarySharpens) {
  const double c0 = 1;
  ConcDepModel m;
  auto width = [](const Result& r, int scan) {
    // The radii where the profile crosses 20 % and 80 % of its plateau (at 6.7 cm).
    const std::vector<double>& row = r.rows[scan];
    int plateauIndex = 1;
    while (r.radius[plateauIndex] < 6.95) ++plateauIndex;
    const double plateau = row[plateauIndex];
    auto crossing = [&](double level) {
      for (size_t i = 2; i < r.radius.size(); ++i)
        if (row[i - 1] < level * plateau && row[i] >= level * plateau)
          return r.radius[i - 1] +
                 (level * plateau - row[i - 1]) / (row[i] - row[i - 1]) * (r.radius[i] - r.radius[i - 1]);
      return 0.0;
    };
    return crossing(0.8) - crossing(0.2);
  };
  const Result ideal =
      Solve(Solver::kStatic, CaseATimes(), 1000, kM, kB, kRpmA, c0, [&] { m.Nonideal(1e-8, 1e-8); });
  const Result nonideal =
      Solve(Solver::kStatic, CaseATimes(), 1000, kM, kB, kRpmA, c0, [&] { m.Nonideal(0.5, 1e-8); });
  const Result fine = Solve(
      Solver::kStatic, CaseATimes(), 1000, kM, kB, kRpmA, c0, [&] { m.Nonideal(0.5, 1e-8); }, [] {}, 4);
  const Result moving = Solve(
      Solver::kMoving, CaseATimes(), 1000, kM, kB, kRpmA, c0, [&] { m.Nonideal(0.5, 1e-8); },
      [] { xDtMaxRelIncrease = 0.5; });
  for (const Result* r : {&ideal, &nonideal, &fine, &moving}) ASSERT_EQ(r->error + r->error2, 0);
  for (int scan = 1; scan <= 3; ++scan) {
    const double wi = width(ideal, scan), wn = width(nonideal, scan), wf = width(fine, scan),
                 wm = width(moving, scan);
    EXPECT_LT(wn, (scan == 1 ? 0.85 : 0.78) * wi) << scan;
    EXPECT_NEAR(wn, wf, 0.03 * wf) << scan;
    EXPECT_NEAR(wm, wf, 0.03 * wf) << scan;
  }
  EXPECT_NEAR(nonideal.amount / nonideal.amount0, 1.0, 1e-10);
}

// ---- Step control -------------------------------------------------------------------------------

TEST(ConcDepSolvers, StepLengthRules) {
  StepLengthRule rule;  // target 0.5, factor 2, weight 1, at most 1000 s
  struct Case {
    const char* what;
    bool shrink;
    double dt, change, expected;
  };
  const Case cases[] = {
      {"shrink in proportion", true, 10, 2.0, 2.5},
      {"a proposal within 0.8-1.2 halves", true, 10, 0.55, 0.5 / 0.55 * 10 / 2},
      {"never below a tenth", true, 10, 1000, 1},
      {"a proposal that would grow takes the fallback", true, 10, 0.4, 5},
      {"grow in proportion", false, 10, 0.1, 50},
      {"never beyond ten times", false, 10, 0.001, 100},
      {"a proposal within 0.9-1.1 doubles", false, 10, 0.48, 2 * 0.5 / 0.48 * 10},
      {"never beyond 1000 s", false, 400, 0.05, 1000},
      {"change 0: the proposal 0 ends at a tenth", false, 10, 0, 1},
  };
  for (const Case& c : cases) {
    const double got =
        c.shrink ? ShrunkStepLength(c.dt, c.change, rule) : GrownStepLength(c.dt, c.change, rule);
    EXPECT_NEAR(got, c.expected, 1e-12 * c.expected) << c.what;
  }
  bool floor = false;
  EXPECT_EQ(ShrunkStepLength(1e-15, 1e9, rule, &floor), 1e-15);
  EXPECT_TRUE(floor);
}

TEST(ConcDepSolvers, FirstStepFixedStepsAndLandingOnScans) {
  ConcDepModel m;
  auto dimer = [&] { m.Dimer(1); };
  // The first step is taken as given and unmeasured; every scan time is landed on exactly.
  const Result adaptive = Solve(Solver::kStatic, {100, 250}, 300, kM, kB, kRpmA, 1, dimer);
  ASSERT_FALSE(adaptive.dts.empty());
  EXPECT_EQ(adaptive.dts[0], 1.0);
  // Fixed steps of xDtMaxRelIncrease seconds, shortened only to land on a scan.
  const Result fixed = Solve(Solver::kStatic, {100, 250}, 300, kM, kB, kRpmA, 1, dimer, [] {
    bFixedDt = 1;
    xDtMaxRelIncrease = 7;
  });
  double t = 0;
  for (double dt : fixed.dts) {
    t += dt;
    if (std::fabs(t - 100) > 1e-9 && std::fabs(t - 250) > 1e-9) {
      EXPECT_EQ(dt, 7) << t;
    }
  }
  EXPECT_NEAR(t, 250, 1e-9);
}

// A grid far too coarse for a sharp boundary: Crank-Nicolson undershoots below 0, each event halves
// the three thresholds of the step control, and the eleventh ends the solution.
TEST(ConcDepSolvers, NegativePredictionsHalveTheThresholdsUntilTheSolutionGivesUp) {
  ConcDepModel m;
  const Result res = Solve(Solver::kStatic, {2000}, 40, kM, kB, 60000, 1, [&] {
    m.Dimer(1);
    xNonidealD1 = 1e-9f;
    xNonidealD2 = 1e-9f;
  });
  const int events = res.negativeEvents;
  ASSERT_GE(events, 1);
  EXPECT_NEAR(res.dtMax, 0.2 * std::pow(0.5, events), 1e-15);
  EXPECT_EQ(res.error2, events > 10 ? 1 : 0);
}

// ---- Failures -------------------------------------------------------------------------------------

TEST(ConcDepSolvers, UndefinedNonidealityAndOverflowFailTheSolution) {
  ConcDepModel m;
  for (Solver solver : {Solver::kStatic, Solver::kMoving}) {
    // 1 + ks c < 0 at the loading: the solution ends with nLammError2, no value is lost to NaN.
    const Result res = Solve(solver, {300}, 200, kM, kB, kRpmA, 1, [&] {
      m.Nonideal(10, 1e-8);
      bNonidealCoeffSign = 0;
    });
    EXPECT_EQ(res.error2, 1);
    for (double v : res.rows[1]) EXPECT_TRUE(std::isfinite(v));
    // Values beyond 1e100: the overflow test.
    const Result big = Solve(solver, {300}, 200, kM, kB, kRpmA, 1e101, [&] { m.Dimer(1); });
    EXPECT_EQ(big.error2, 1) << (solver == Solver::kStatic ? "static grid" : "moving frame");
  }
}

// ---- Moving frame ----------------------------------------------------------------------------------

TEST(ConcDepMovingFrame, FirstStepFrameAtRestAndFlotation) {
  ConcDepModel m;
  // The first step is 1 s whatever the frame's step.
  const Result dimer = Solve(
      Solver::kMoving, {300}, 300, kM, kB, kRpmA, 1, [&] { m.Dimer(1); }, [] { xDtMaxRelIncrease = 1; });
  ASSERT_FALSE(dimer.dts.empty());
  EXPECT_EQ(dimer.dts[0], 1.0);
  EXPECT_NEAR(dimer.frameS, (kS1 + kS2) / 2, 1e-6);
  EXPECT_EQ(dimer.fixedDt, 0);  // the user's option is back
  // s_grid 0: a frame at rest (P = 1e10 s) with steps of 0.1 s.
  const Result rest = Solve(
      Solver::kMoving, {3}, 200, kM, kB, kRpmA, 1, [&] { m.Dimer(1); },
      [] {
        bAutoSGrid = 0;
        xAutoSGridValue = 0;
        xDtMaxRelIncrease = 1;
      });
  // (The fixture's bAutoSGrid = 1 is applied before the setup, so the setup's frame holds.)
  EXPECT_EQ(rest.period, 1e10);
  ASSERT_EQ(rest.dts.size(), 21u);
  for (size_t i = 1; i < rest.dts.size(); ++i) EXPECT_NEAR(rest.dts[i], 0.1, 1e-12);
  // A floating species: the static-grid solver on the same grid, the frame at rest.
  const Result floating = Solve(Solver::kMoving, {600}, 300, kM, kB, kRpmA, 1, [&] {
    m.Nonideal(1e-8, 1e-8);
    xNonidealS1 = -3;
    LammRun().xCurrentS = -3;
  });
  ASSERT_EQ(floating.error + floating.error2, 0);
  EXPECT_EQ(floating.frameRate, 0);
  EXPECT_NEAR(floating.amount / floating.amount0, 1.0, 1e-10);
  EXPECT_GT(floating.rows[1][1], 1.01);  // the solute piles up at the meniscus
}

// The frame re-established after one period: the bottom elements keep their amount, and with a
// sedimenting species the bottom value never falls below its neighbour.
TEST(ConcDepMovingFrame, ShiftKeepsTheBottomAmount) {
  ConcDepModel m;
  m.Dimer(1);
  MovingFrameRun run({100}, 60, kM, kB);
  const int n = nLammGrid;
  LammFrame().xFrameRate = 1e-4;
  LammFrame().xFrameStartTime = 0;
  ::BuildMovingFrameGrid(Meniscus, Bottom, n, false, pLammFEWork);
  LammFrame().xFramePeriod =
      std::log(static_cast<double>(Bottom) / Meniscus) / ((n - 1) * LammFrame().xFrameRate);
  const double E = std::exp(LammFrame().xFrameRate * LammFrame().xFramePeriod);
  auto amountOver = [&](const double* x, const double* c, int from, int to) {
    double sum = 0;
    for (int e = from; e < to; ++e) {
      const double a = x[e], b = x[e + 1];
      sum += (b - a) * (c[e] * (2 * a + b) + c[e + 1] * (a + 2 * b)) / 6;
    }
    return sum;
  };
  for (bool rising : {true, false}) {
    std::vector<double> x(pLammFEWork, pLammFEWork + n + 1);
    x[1] = Meniscus / E;
    x[n] = Bottom / E;
    for (int i = 1; i <= n; ++i) pLammConc[i] = rising ? 1 + 0.01 * i * i : 2 - 0.001 * i;
    const double before = E * E * amountOver(x.data(), pLammConc, n - 2, n);
    const double total = E * E * amountOver(x.data(), pLammConc, 1, n);
    LammRun().xLammTime = LammFrame().xFramePeriod;
    LammFrame().nFrameShifts = 0;
    ShiftConcDepFrame();
    EXPECT_EQ(LammFrame().nFrameShifts, 1);
    EXPECT_EQ(LammFrame().xFrameStartTime, LammFrame().xFramePeriod);
    const double after = amountOver(pLammFEWork, pLammConc, n - 1, n);
    if (rising) {
      EXPECT_NEAR(after, before, 1e-12 * before);
    }
    EXPECT_GE(pLammConc[n], pLammConc[n - 1]);
    (void)total;
    LammFrame().xFrameStartTime = 0;
  }
}

}  // namespace

namespace {

// The total concentration of the c(s) variant is read at the radii the moving frame's nodes have
// at the time asked for (the middle of a step), which at the end of every step are the radii the
// solver's own frame update gives; after the solution the static grid's radii serve again.
TEST(ConcDepMovingFrame, NodeRadiiOfTheTotalConcentrationFollowTheFrame) {
  ConcDepModel m;
  int steps = 0;
  double worst = 0, lag = 0;
  const Result r = Solve(
      Solver::kMoving, {600, 1200}, 120, kM, kB, kRpmA, 1, [&] { m.Nonideal(1e-8, 1e-8); },
      [&] {
        SetConcDepStepObserver([&](double t, double dt, double) {
          ++steps;
          ASSERT_TRUE(ConcDepFrameRunning());
          std::vector<double> mid(ConcDepNodeRadiiAt(t - 0.5 * dt),
                                  ConcDepNodeRadiiAt(t - 0.5 * dt) + nLammGrid + 1);
          const double* end = ConcDepNodeRadiiAt(t);
          UpdateMovingGridRadii();
          for (int i = 1; i <= nLammGrid; ++i) worst = std::max(worst, std::fabs(end[i] - pLammRadius[i]));
          // In the middle of the step the interior nodes have not travelled as far yet.
          for (int i = 2; i < nLammGrid; ++i)
            lag = std::max(lag, pLammRadius[i] - mid[static_cast<std::size_t>(i)]);
          EXPECT_EQ(end[1], static_cast<double>(Meniscus));
          EXPECT_EQ(end[nLammGrid], static_cast<double>(Bottom));
        });
      });
  ASSERT_EQ(r.error + r.error2, 0);
  EXPECT_GT(steps, 10);
  EXPECT_LT(worst, 1e-12);
  EXPECT_GT(lag, 1e-5);
  EXPECT_FALSE(ConcDepFrameRunning());
  EXPECT_EQ(ConcDepNodeRadiiAt(100), pLammRadius);
}

}  // namespace
