// The global static-grid solver against physics: the sector-dilution plateau, sedimentation
// equilibrium, conservation of the amount, a converged solution at eight times the resolution,
// the solver object's static engine; its step control, truncation, special geometries and the
// repair of a retried solution.

#include "lammsystems/static_grid_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lammsystems/static_grid_integrals.h"
#include "lammsystems/static_grid_matrices.h"
#include "tests/lamm/single_species.h"
#include "tests/lammsystems/static_grid_fixture.h"

namespace {

using lammsystemstest::StaticGridRun;

constexpr double kM = 6.0, kB = 7.2;
constexpr double kSA = 4.3, kDA = 6e-7, kRpmA = 50000;

std::vector<double> CaseATimes() {
  std::vector<double> t;
  for (int k = 1; k <= 36; ++k) t.push_back(300.0 * k);
  return t;
}

struct Result {
  std::vector<std::vector<double>> rows;  // [scan][radius], 1-based
  std::vector<float> radius;
  double amount0 = 0, amount = 0, lowest = 0;
  int error = 0, error2 = 0;
  double maxDt = 0;
  struct Step {
    double t, dt, change;
    int first, last;
  };
  std::vector<Step> steps;
};

Result Collect(StaticGridRun& run) {
  Result res;
  res.radius = run.scans.radius();
  res.rows.assign(run.scans.scans() + 1, std::vector<double>(run.scans.points() + 1));
  for (int k = 1; k <= run.scans.scans(); ++k)
    for (int i = 1; i <= run.scans.points(); ++i) {
      res.rows[k][i] = run.At(k, i);
      res.lowest = std::min(res.lowest, res.rows[k][i]);
    }
  for (int i = 1; i <= nLammGrid; ++i) res.lowest = std::min(res.lowest, pLammConc[i]);
  res.amount = LammRun().xLammTotalAmount;
  res.error = LammRun().nLammError;
  res.error2 = LammRun().nLammError2;
  res.maxDt = LammRun().xMaxLammDt;
  return res;
}

// One solution; `setup` changes settings after the fixture's start values.
template <class Setup>
Result Solve(std::vector<double> times, int grid, double m, double b, double s, double D, double rpm,
             Setup setup, double firstDt = 1.0) {
  StaticGridRun run(std::move(times), grid, m, b);
  run.Species(s, D, rpm);
  run.Load(1.0);
  setup();
  Result res;
  const double amount0 =
      bLinearLammEquation || bElectrophoresis ? LammTotalAmountSpecial() : LammTotalAmount();
  SetStaticGridStepObserver([&res](double t, double dt, double change) {
    res.steps.push_back({t, dt, change, StaticGridSolver().first, StaticGridSolver().last});
  });
  run.Solve(firstDt);
  Result out = Collect(run);
  out.steps = std::move(res.steps);
  out.amount0 = amount0;
  EXPECT_TRUE(run.boxes.empty()) << (run.boxes.empty() ? "" : run.boxes[0]);
  return out;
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

int RadiusIndex(const Result& r, double x) {
  return static_cast<int>(std::lround((x - r.radius[1]) / (r.radius[2] - r.radius[1]))) + 1;
}

// Case A at start values, plain (no truncation, no shut-off); `refine` multiplies the grid and
// divides the steps.
Result CaseA(int refine = 1, bool truncate = false, bool shutOff = false, double dcc = 1.0) {
  return Solve(
      CaseATimes(), 1000 * refine, kM, kB, kSA, kDA, kRpmA,
      [&] {
        bTruncateGrid = truncate;
        bBackDiffusionNegligible = shutOff;
        xDtMaxRelIncrease = dcc / refine;
        xDtMinRelIncrease /= refine;
        xDtTargetRelIncrease /= refine;
      },
      1.0 / refine);
}

// Case A on `grid` points with the step controls as the discrete evaluation sets them from "max
// dc/c" = 1/`refine` (largest change, growth below 5 % of it, aim at 20 % of it), the first step
// 1/`refine` s: `refine` 8 and 16 with 8000 and 16000 points are the converged references.
Result CaseAFromMaxDcPerC(int grid, int refine) {
  return Solve(
      CaseATimes(), grid, kM, kB, kSA, kDA, kRpmA,
      [&] {
        const double maxDcPerC = 1.0 / refine;
        xDtMaxRelIncrease = maxDcPerC;
        xDtMinRelIncrease = 0.05 * maxDcPerC;
        xDtTargetRelIncrease = 0.2 * maxDcPerC;
        LammRun().xMaxLammDt = 500;  // the solver sets its own
      },
      1.0 / refine);
}

// The lowest value of any scan inside left ... right.
double Lowest(const Result& r, double left, double right) {
  double lowest = 0;
  for (size_t k = 1; k < r.rows.size(); ++k)
    for (size_t i = 1; i < r.radius.size(); ++i)
      if (r.radius[i] >= left - 1e-6 && r.radius[i] <= right + 1e-6) lowest = std::min(lowest, r.rows[k][i]);
  return lowest;
}

// The largest difference from the solver object's scans inside left ... right.
double ObjectDifference(const Result& r, const lammtest::Solution& object, double left, double right) {
  double worst = 0;
  for (size_t k = 1; k < r.rows.size(); ++k)
    for (size_t i = 1; i < r.radius.size(); ++i)
      if (r.radius[i] >= left - 1e-6 && r.radius[i] <= right + 1e-6)
        worst = std::max(worst, std::fabs(r.rows[k][i] - object.scans.rows[k][i]));
  return worst;
}

// At the start values of the step control (a step aims at a change of 50 %) the early boundary
// at the meniscus carries about 3e-3 of error; aiming at 10 % brings every scan within 1e-3 of the
// converged solution, except next to the bottom, where the pile-up needs more than 1000 points.
TEST(StaticGridSolver, CaseAConservesAndMatchesConvergedAndObject) {
  const Result a = CaseA();
  ASSERT_EQ(a.error, 0);
  ASSERT_EQ(a.error2, 0);
  EXPECT_NEAR(a.amount / a.amount0, 1.0, 1e-10);
  EXPECT_GT(a.lowest, -1e-4);
  EXPECT_NEAR(a.maxDt, 0.5 * kRpmA * kRpmA * kDA / kSA, 1e-9);
  // The plateau at 3600 s: sector dilution exp(-2 s omega^2 t).
  const double plateau = std::exp(-2 * SedimentationRate(kRpmA, kSA) * 3600);
  EXPECT_NEAR(plateau, 0.918624, 1e-6);
  EXPECT_NEAR(a.rows[12][RadiusIndex(a, 6.8)], plateau, 1e-4);
  const double left = kM + 0.02, right = kB - 0.05;
  const Result fine = CaseA(8), finer = CaseA(16);
  EXPECT_LT(MaxDifference(fine, finer, left, right), 1e-4);  // the reference has converged
  EXPECT_LT(MaxDifference(a, fine, left, right), 3e-3);
  const Result aimed = Solve(CaseATimes(), 1000, kM, kB, kSA, kDA, kRpmA, [] {
    xDtTargetRelIncrease = 0.1;
    xDtMaxRelIncrease = 0.2;
    xDtMinRelIncrease = 0.02;
  });
  EXPECT_GE(aimed.lowest, -1e-9);
  EXPECT_NEAR(aimed.amount / aimed.amount0, 1.0, 1e-10);
  EXPECT_LT(MaxDifference(aimed, fine, left, right - 0.05), 1e-3);
  EXPECT_LT(MaxDifference(aimed, fine, left, right), 1.5e-3);
  // The solver object's static engine at its own settings.
  const lammtest::Solution object = lammtest::SolveSpecies(CaseATimes(), kRpmA, 0, kSA, kDA, {left, right},
                                                           lammtest::StartValues(false), "object");
  EXPECT_LT(ObjectDifference(a, object, left, right), 3e-3);
  EXPECT_LT(ObjectDifference(aimed, object, left, right), 1.5e-3);
}

// Case A as a run solves it: the discrete evaluation sets the step controls from "max dc/c" (1 by
// default) before every solution, so a step aims at a change of 20 % and grows below 5 %.  Every
// scan is then within 1e-3 of the converged solution and of the solver object, except in the
// strip b - 0.1 ... b - 0.05 cm at late scans: there the bottom pile-up (decay length D/(omega^2 s
// b) = 0.007 cm, six grid steps of the 1000-point grid) carries the second-order error of the
// grid, 1.4e-3 at 3 h.  Sixteen times shorter steps leave it at 1.3e-3, twice the points bring it
// to 3e-4.  The only negative values are at the two meniscus points once that region has emptied
// (after about 4000 s, at -5e-7): the long steps' stiff diffusion modes ring there, below the
// change measure's level of 1e-4 of the largest value.
TEST(StaticGridSolver, CaseAAtTheEvaluationsStepControls) {
  const double left = kM + 0.02, right = kB - 0.05;
  const Result a = CaseAFromMaxDcPerC(1000, 1);
  ASSERT_EQ(a.error + a.error2, 0);
  EXPECT_NEAR(a.amount / a.amount0, 1.0, 1e-10);
  EXPECT_NEAR(a.maxDt, 174.42, 0.01);
  const Result fine = CaseAFromMaxDcPerC(8000, 8), finer = CaseAFromMaxDcPerC(16000, 16);
  EXPECT_LT(MaxDifference(fine, finer, left, right), 1e-4);  // the reference has converged
  EXPECT_LT(MaxDifference(a, fine, left, right - 0.05), 1e-3);
  EXPECT_LT(MaxDifference(a, fine, left, right), 1.5e-3);
  EXPECT_GE(Lowest(a, left, right), -1e-9);
  EXPECT_GT(a.lowest, -1e-6);
  // Shorter steps do not remove the error next to the bottom; more points do.
  EXPECT_GT(MaxDifference(CaseAFromMaxDcPerC(1000, 16), fine, left, right), 1e-3);
  const Result twice = CaseAFromMaxDcPerC(2000, 1);
  EXPECT_LT(MaxDifference(twice, fine, left, right), 1e-3);
  EXPECT_GE(Lowest(twice, left, right), -1e-9);
  const lammtest::Solution object = lammtest::SolveSpecies(CaseATimes(), kRpmA, 0, kSA, kDA, {left, right},
                                                           lammtest::StartValues(false), "object");
  EXPECT_LT(ObjectDifference(a, object, left, right - 0.05), 1e-3);
  EXPECT_LT(ObjectDifference(a, object, left, right), 1.2e-3);
  EXPECT_LT(ObjectDifference(twice, object, left, right), 1e-3);
}

TEST(StaticGridSolver, CaseBReachesSedimentationEquilibrium) {
  const double m = 6.9, b = 7.2, s = 5, D = 1e-6, rpm = 10000;
  const Result res = Solve({1e5}, 300, m, b, s, D, rpm, [] {});
  ASSERT_EQ(res.error + res.error2, 0);
  const double sigma = s * 1e-13 * std::pow(rpm * M_PI / 30, 2) / D;
  EXPECT_NEAR(sigma, 0.5483, 1e-4);
  const double A = sigma * (b * b - m * m) / 2;
  auto c = [&](double r) { return A * std::exp(sigma * (r * r - m * m) / 2) / (std::exp(A) - 1); };
  EXPECT_NEAR(c(b) / c(m), 3.189, 1e-3);
  for (size_t i = 1; i < res.radius.size(); i += 10) EXPECT_NEAR(res.rows[1][i], c(res.radius[i]), 1e-4) << i;
}

TEST(StaticGridSolver, StepControl) {
  // The first step is taken unmeasured; every later one stays within the largest step.
  const Result a = CaseA();
  ASSERT_FALSE(a.steps.empty());
  EXPECT_DOUBLE_EQ(a.steps[0].t, 1.0);
  EXPECT_DOUBLE_EQ(a.steps[0].dt, 1.0);
  for (const auto& st : a.steps) EXPECT_LE(st.dt, a.maxDt + 1e-9);
  // Largest steps for s = 0 and s < 0.
  EXPECT_EQ(Solve({2000}, 200, kM, kB, 0, kDA, kRpmA, [] {}).maxDt, 1000);
  EXPECT_EQ(Solve({200}, 200, kM, kB, -2, kDA, kRpmA, [] {}).maxDt, 10);
  // Fixed steps of xDtMaxRelIncrease seconds, change 1.
  const Result fixed = Solve({100, 203}, 200, kM, kB, kSA, kDA, kRpmA, [] {
    bFixedDt = 1;
    xDtMaxRelIncrease = 7;
  });
  for (const auto& st : std::vector(fixed.steps.begin() + 1, fixed.steps.end())) {
    const bool landing = std::fabs(st.t - 100) < 1e-9 || std::fabs(st.t - 203) < 1e-9;
    if (!landing) {
      EXPECT_DOUBLE_EQ(st.dt, 7) << st.t;
    }
    EXPECT_EQ(st.change, 1.0f);
  }
  // A largest change below the aimed one (max dc/c 0.25 against 0.5): too large a trial shrinks
  // its step until it fits, and the solution ends.
  const Result tight = Solve({600, 1800}, 400, kM, kB, kSA, kDA, kRpmA, [] { xDtMaxRelIncrease = 0.25; });
  EXPECT_EQ(tight.error + tight.error2, 0);
  ASSERT_FALSE(tight.steps.empty());
  EXPECT_DOUBLE_EQ(tight.steps.back().t, 1800);
  for (size_t k = 1; k < tight.steps.size(); ++k) {
    const bool landing =
        std::fabs(tight.steps[k].t - 600) < 1e-9 || std::fabs(tight.steps[k].t - 1800) < 1e-9;
    if (!landing) {
      EXPECT_LE(tight.steps[k].change, 0.25f) << tight.steps[k].t;
    }
  }
  // An all-zero profile: zero outputs and no error.
  {
    StaticGridRun run({300, 600}, 200, kM, kB);
    run.Species(kSA, kDA, kRpmA);
    run.Solve();
    EXPECT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
    for (int k = 1; k <= 2; ++k)
      for (int i = 1; i <= run.scans.points(); ++i) EXPECT_EQ(run.At(k, i), 0.0);
  }
}

TEST(StaticGridSolver, ZoneLoadingStartsShortAndHandsOnTinyValues) {
  StaticGridRun run({60}, 400, kM, kB);
  run.Species(kSA, kDA, kRpmA);
  bZoneCentrifugation = 1;
  for (int i = 1; i <= nLammGrid; ++i) pLammConc[i] = pLammRadius[i] < kM + 0.05 ? 1.0 : 0.0;
  std::vector<double> times, dts;
  int zeros = 0;
  SetStaticGridStepObserver([&](double t, double dt, double) {
    times.push_back(t), dts.push_back(dt);
    if (t - dt < 10)
      for (int i = 2; i < nLammGrid; ++i) zeros += pLammConc[i] == 0;
  });
  const double amount0 = LammTotalAmount();
  run.Solve(5.0);
  ASSERT_FALSE(dts.empty());
  EXPECT_DOUBLE_EQ(dts[0], 0.1);
  // Values below 1e-10 were handed on in the first 10 s: the profile beyond the band is mostly 0
  // then (a sweep can hand a tiny value back to a point it emptied).
  EXPECT_GT(zeros, 0);
  EXPECT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
  EXPECT_NEAR(LammRun().xLammTotalAmount / amount0, 1.0, 1e-10);
}

// The hand-on itself, on eight points: values below 1e-10 (a negative one too) go to both
// neighbours and leave 0, the lumped amount sum r_i c_i is kept, the end points are not swept,
// larger values only receive, and a point emptied earlier in the sweep can get a tiny value back.
TEST(StaticGridSolver, ZoneHandOnOfTinyValues) {
  StaticGridRun run({60}, 8, kM, kB);
  const std::vector<double> before = {0, 1, 5e-11, 1, 0.3, -2e-11, 4e-11, 0.5, 2e-11};
  std::copy(before.begin() + 1, before.end(), pLammConc + 1);
  auto lumped = [] {
    double sum = 0;
    for (int i = 1; i <= nLammGrid; ++i) sum += pLammRadius[i] * pLammConc[i];
    return sum;
  };
  const double amount = lumped();
  HandOnTinyZoneValues();
  EXPECT_NEAR(lumped(), amount, 1e-15 * amount);
  EXPECT_EQ(pLammConc[2], 0.0);
  EXPECT_EQ(pLammConc[6], 0.0);
  EXPECT_EQ(pLammConc[8], 2e-11);  // the bottom point is not swept
  // Point 5 gave its -2e-11 away and got part of point 6's 4e-11 - 1e-11 r5/r6 back.
  const double* r = pLammRadius;
  const double six = 4e-11 - 2e-11 * r[5] / (2 * r[6]);
  EXPECT_NEAR(pLammConc[5], six * r[6] / (2 * r[5]), 1e-24);
  EXPECT_GT(pLammConc[5], 0.0);
  EXPECT_LT(pLammConc[5], 1e-10);
  for (int i : {1, 3, 4, 7}) {
    EXPECT_NE(pLammConc[i], before[i]) << i;
    EXPECT_NEAR(pLammConc[i], before[i], 1e-10) << i;
  }
}

TEST(StaticGridSolver, RotorRampTakesShortStepsAndLandsOnItsEnd) {
  StaticGridRun run({600, 1200}, 400, kM, kB);
  run.Species(kSA, kDA, kRpmA);
  run.Load(1.0);
  bRampOmega = 1;
  LammRun().bAccelerating = 1;
  LammRun().xAccelRate = 200;
  LammRun().xAccelEndTime = kRpmA / 200;  // 250 s
  LammRun().xAccelDt = 10;
  LammRun().xCurrentRpm = 0;
  std::vector<double> ends, dts;
  SetStaticGridStepObserver([&](double t, double dt, double) { ends.push_back(t), dts.push_back(dt); });
  const double amount0 = LammTotalAmount();
  run.Solve();
  EXPECT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
  int landings = 0;
  for (size_t k = 0; k < ends.size(); ++k) {
    if (ends[k] <= 250 + 1e-9) {
      EXPECT_LE(dts[k], 10 + 1e-9) << ends[k];
    }
    if (std::fabs(ends[k] - 250) < 1e-9) ++landings;
  }
  EXPECT_EQ(landings, 1);
  EXPECT_EQ(LammRun().bAccelerating, 0);
  EXPECT_EQ(LammRun().xCurrentRpm, kRpmA);
  EXPECT_NEAR(LammRun().xLammTotalAmount / amount0, 1.0, 1e-10);
}

TEST(StaticGridSolver, TruncationMovesOutwardOnlyAndAgrees) {
  const Result plain = CaseA(1, false, true);
  const Result cut = CaseA(1, true, true);
  ASSERT_EQ(cut.error + cut.error2, 0);
  const int n = 1000;
  int prevFirst = 1;
  bool inner = false, outer = false;
  for (const auto& st : cut.steps) {
    EXPECT_GE(st.first, prevFirst);
    EXPECT_LE(st.first, 950);
    EXPECT_TRUE(st.last == n || st.last <= n - 10) << st.last;
    prevFirst = st.first;
    inner |= st.first > 3;
    outer |= st.last < n;
  }
  EXPECT_TRUE(inner);
  EXPECT_TRUE(outer);
  EXPECT_LT(MaxDifference(cut, plain, kM + 0.02, kB - 0.05), 1e-4);
}

TEST(StaticGridSolver, UnitCompressibleSolventIsHomogeneous) {
  const Result plain = Solve({600, 1800}, 400, kM, kB, kSA, kDA, kRpmA, [] {});
  const Result unit = Solve({600, 1800}, 400, kM, kB, kSA, kDA, kRpmA, [] {
    bInhomogeneousSolvent = 1;
    bCompressibleSolvent = 1;
    xCompressibility = 0;
    xSolventRelViscosity = 1;
    xSolventDensity1atm = 0.99823f;
  });
  EXPECT_LT(MaxDifference(unit, plain, kM, kB), 1e-12);
}

TEST(StaticGridSolver, LinearLammEquationPlateauAndAmount) {
  const double t = 1800;
  const Result lin = Solve({600, t}, 1000, kM, kB, kSA, kDA, kRpmA, [] { bLinearLammEquation = 1; });
  ASSERT_EQ(lin.error + lin.error2, 0);
  EXPECT_NEAR(lin.amount / lin.amount0, 1.0, 1e-10);
  // No sector dilution: c0 exp(-s omega^2 t).
  EXPECT_NEAR(lin.rows[2][RadiusIndex(lin, 6.8)], std::exp(-SedimentationRate(kRpmA, kSA) * t), 1e-4);
  // The constant-area geometry integrates the same cross-section numerically.
  const Result area = Solve({600, t}, 200, kM, kB, kSA, kDA, kRpmA, [] { bSpecialGeometry282 = 1; });
  const Result lin200 = Solve({600, t}, 200, kM, kB, kSA, kDA, kRpmA, [] { bLinearLammEquation = 1; });
  EXPECT_LT(MaxDifference(area, lin200, kM, kB), 1e-5);
}

TEST(StaticGridSolver, ElectrophoresisFrontMovesAtTheDriftVelocity) {
  const double m = 6.0, length = 0.4, s = 10, D = 1e-6, t = 100;  // drift s 1e-4 = 1e-3 cm/s
  const int n = 801;
  Result res = Solve({t}, n, m, m + length, s, D, 0, [&] { bElectrophoresis = 1; });
  ASSERT_EQ(res.error + res.error2, 0);
  EXPECT_NEAR(res.amount / res.amount0, 1.0, 1e-10);
  // The front: where the profile crosses half the plateau.
  double front = 0;
  for (size_t i = 2; i < res.radius.size(); ++i)
    if (res.rows[1][i - 1] < 0.5 && res.rows[1][i] >= 0.5) {
      const double f = (0.5 - res.rows[1][i - 1]) / (res.rows[1][i] - res.rows[1][i - 1]);
      front = res.radius[i - 1] + f * (res.radius[i] - res.radius[i - 1]);
    }
  EXPECT_NEAR(front, m + s * 1e-4 * t, length / (n - 1));
}

TEST(StaticGridSolver, RetryRepairsANegativeMeniscusValueKeepingTheAmount) {
  StaticGridRun run({600}, 200, kM, kB);
  run.Load(1.0);
  for (bool refined : {false, true}) {
    bNonUniformStaticGrid = refined;
    LammRun().bRepairMeniscusConc = 1;
    StaticGridSolver().innerLevel = 1e-6;
    pLammConc[1] = -4e-7;
    pLammConc[2] = 0.5;
    const double before = LammTotalAmount();
    FixNegativeMeniscusValue();
    EXPECT_EQ(pLammConc[1], 4e-7);
    EXPECT_LT(pLammConc[2], 0.5);
    EXPECT_NEAR(LammTotalAmount(), before, 1e-12 * before);
    // Without the retry, or beyond the inner level, nothing changes.
    pLammConc[1] = -4e-7;
    LammRun().bRepairMeniscusConc = 0;
    FixNegativeMeniscusValue();
    EXPECT_EQ(pLammConc[1], -4e-7);
    LammRun().bRepairMeniscusConc = 1;
    pLammConc[1] = -4e-6;
    FixNegativeMeniscusValue();
    EXPECT_EQ(pLammConc[1], -4e-6);
  }
}

TEST(StaticGridSolver, DepletionWatchStaysOnTheGrid) {
  // A floating species watches a point below the left fit limit; s = 0 keeps the index, which a
  // smaller grid must not read beyond.
  {
    StaticGridRun run({60}, 800, kM, kB);
    run.Species(-2, kDA, kRpmA);
    run.Load(1.0);
    FitLeftLim = 7.1f;
    InitDepletionWatch();
    EXPECT_GT(StaticGridSolver().watchedIndex, 700);
  }
  StaticGridRun run({60}, 100, kM, kB);
  run.Species(0, kDA, kRpmA);
  run.Load(1.0);
  InitDepletionWatch();
  EXPECT_GE(StaticGridSolver().watchedIndex, 1);
  EXPECT_LE(StaticGridSolver().watchedIndex, nLammGrid);
  EXPECT_FALSE(IsWatchedPointDepleted());
}

TEST(StaticGridSolver, SingularSystemFailsTheSolutionWithTheMessage) {
  StaticGridRun run({600}, 100, kM, kB);
  run.Species(kSA, kDA, kRpmA);
  run.Load(1.0);
  LammRun().xCurrentD = std::nan("");  // the implicit system's first pivot is not a number
  run.Solve();
  EXPECT_EQ(LammRun().nLammError, 1);
  ASSERT_FALSE(run.boxes.empty());
  EXPECT_EQ(run.boxes[0], "Error 1 in tridag");
  for (int i = 1; i <= nLammGrid; ++i) EXPECT_EQ(pLammConc[i], 1.0);
}

}  // namespace
