// The reacting system A + B <-> AB with its error-controlled steps, against independent truths, in
// a 6.0-7.2 cm column at 50000 rpm with scans every 10 min to 3 h:
// - a converged solution of the same solver (grid 4000, "max dc/c" 1/64: four times the points and
//   the step tolerance / 64, steps / 4), whose own convergence shows in the documented fine setting
//   (grid 2000, "max dc/c" 1/8) lying much closer to it than the defaults (grid 1000, 1): the
//   defaults must lie within 1e-3 of the loading, the fine setting within 1e-4, as the largest
//   difference at any scan inside meniscus + 0.02 ... bottom - 0.05 cm, where the fits look;
// - both constituents' amounts, and no concentration below -1e-9 of the loading;
// - the plateau: with no gradient there the composition stays at equilibrium and each constituent
//   sediments out of it at its own weight-average s, d(a_tot)/dt = -2 w^2 (s_A A + s_AB AB) and
//   likewise for B, an ordinary differential equation integrated here by itself.
// The models: the default one (signals 0.5 and 0.5, s 7, 7, 11 S, D 6e-7, 6e-7, 5e-7 cm^2/s, log K
// 0) and one that puts most of B in the complex (signals 1.0 and 0.25, log K 1.5: 96 % of B bound).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "lammsystems/reacting_equilibrium.h"
#include "tests/lammsystems/reacting_fixture.h"

namespace {

using lammsystemstest::ReactingModel;
using lammsystemstest::ReactingRun;

constexpr double kM = 6.0, kB = 7.2, kRpm = 50000;

std::vector<double> EveryTenMinutes(int scans) {
  std::vector<double> t;
  for (int k = 1; k <= scans; ++k) t.push_back(600.0 * k);
  return t;
}

struct Solution {
  std::vector<std::vector<double>> rows;  // [scan][point], 1-based
  std::vector<double> radius;             // 1-based
  double lowest = 0, amountA0 = 0, amountB0 = 0, worstAmount = 0;
  int steps = 0, error = 0;
};

Solution Solve(const ReactingModel& model, int grid, double maxDcc, int scans = 18) {
  ReactingRun run(EveryTenMinutes(scans), grid, kM, kB);
  run.Model(model);
  Solution s;
  // The amounts of both constituents (free plus the complex, as the step keeps it) at the loading,
  // in the column as the program holds it (single-precision meniscus and bottom).
  const double m0 = static_cast<float>(kM), b0 = static_cast<float>(kB);
  const double sector = 1.2 * 2 * M_PI / 180 * (b0 * b0 - m0 * m0) / 2;
  s.amountA0 = model.signalA / model.extA * sector;
  s.amountB0 = model.signalB / model.extB * sector;
  SetReactStepObserver([&] {
    ++s.steps;
    for (int i = 1; i <= nLammGrid; ++i)
      s.lowest = std::min({s.lowest, run.Array(kReactA)[i], run.Array(kReactB)[i], pLammConc[i]});
    const double complex = ReactComplexAmount();
    s.worstAmount = std::max(
        {s.worstAmount, std::fabs(ReactSectorAmount(run.Array(kReactA)) + complex - s.amountA0) / s.amountA0,
         std::fabs(ReactSectorAmount(run.Array(kReactB)) + complex - s.amountB0) / s.amountB0});
  });
  run.Solve(maxDcc, kRpm);
  s.error = LammRun().nLammError + LammRun().nLammError2;
  s.rows.assign(run.scans.scans() + 1, std::vector<double>(run.scans.points() + 1));
  s.radius.assign(run.scans.points() + 1, 0.0);
  for (int i = 1; i <= run.scans.points(); ++i) s.radius[i] = run.scans.radius()[i];
  for (int k = 1; k <= run.scans.scans(); ++k)
    for (int i = 1; i <= run.scans.points(); ++i) s.rows[k][i] = run.At(k, i);
  return s;
}

double FitRangeDifference(const Solution& a, const Solution& b) {
  double worst = 0;
  for (std::size_t k = 1; k < a.rows.size(); ++k)
    for (std::size_t i = 1; i < a.radius.size(); ++i) {
      const double r = a.radius[i];
      if (r < kM + 0.02 - 1e-6 || r > kB - 0.05 + 1e-6) continue;
      worst = std::max(worst, std::fabs(a.rows[k][i] - b.rows[k][i]));
    }
  return worst;
}

struct Case {
  const char* name;
  ReactingModel model;
};

const Case kCases[] = {
    {"ModelDefaults", {0.5, 0.5, 1, 1, 7, 7, 11, 6e-7, 6e-7, 5e-7, 0}},
    {"MostOfBInTheComplex", {1.0, 0.25, 1, 1, 7, 4, 10, 6e-7, 8e-7, 5e-7, 1.5}},
};

class ReactingAccuracy : public ::testing::TestWithParam<Case> {};

TEST_P(ReactingAccuracy, DefaultsWithinOnePermilleOfTheConvergedSolution) {
  const ReactingModel& m = GetParam().model;
  const double loading = m.signalA + m.signalB;
  const Solution base = Solve(m, 1000, 1.0);
  const Solution fine = Solve(m, 2000, 1.0 / 8);
  const Solution converged = Solve(m, 4000, 1.0 / 64);
  ASSERT_EQ(base.error + fine.error + converged.error, 0);
  const double error = FitRangeDifference(base, converged) / loading;
  const double fineError = FitRangeDifference(fine, converged) / loading;
  std::printf("%s: defaults %.3g of the loading in %d steps, fine setting %.3g\n", GetParam().name, error,
              base.steps, fineError);
  EXPECT_LE(error, 1e-3);
  EXPECT_LE(fineError, 1e-4);
  // Converging: the fine setting (about a quarter of the default's error at second order) lies
  // well inside the default's distance, so the reference is no copy of a shared fault.
  EXPECT_LE(fineError, 0.5 * error);
  // The steps the error allows: fewer than a tenth of the one-second steps of three hours.
  EXPECT_LE(base.steps, 1080);
  for (const Solution* s : {&base, &fine}) {
    EXPECT_GE(s->lowest, -1e-9 * loading);
    EXPECT_LE(s->worstAmount, 1e-9);
  }
}

// The plateau: the total signal at 6.8 cm (between the boundaries and the bottom's back-diffusion
// for the first 40 min) against the integrated plateau equations, at the default settings.
TEST_P(ReactingAccuracy, PlateauSedimentsWithTheWeightAverageS) {
  const ReactingModel& m = GetParam().model;
  const double loading = m.signalA + m.signalB;
  const Solution base = Solve(m, 1000, 1.0, 4);
  ASSERT_EQ(base.error, 0);
  const double w2 = std::pow(kRpm * M_PI / 30, 2) * 1e-13, K = std::pow(10.0, m.logK);
  auto complexOf = [K](double a, double b) {
    const double e = a + b + 1 / K;
    return 2 * a * b / (e + std::sqrt(e * e - 4 * a * b));
  };
  // d(a, b)/dt of the constituents' totals, by fourth-order Runge-Kutta in 1-s steps (its error is
  // far below 1e-9 here).
  auto rate = [&](double a, double b, double* da, double* db) {
    const double c = complexOf(a, b);
    *da = -2 * w2 * (m.sA * (a - c) + m.sAB * c);
    *db = -2 * w2 * (m.sB * (b - c) + m.sAB * c);
  };
  double a = m.signalA / m.extA, b = m.signalB / m.extB;
  std::size_t probe = 1;
  while (base.radius[probe] < 6.8) ++probe;
  double worst = 0;
  for (int k = 1; k <= 4; ++k) {
    for (int t = 0; t < 600; ++t) {
      double k1a, k1b, k2a, k2b, k3a, k3b, k4a, k4b;
      rate(a, b, &k1a, &k1b);
      rate(a + 0.5 * k1a, b + 0.5 * k1b, &k2a, &k2b);
      rate(a + 0.5 * k2a, b + 0.5 * k2b, &k3a, &k3b);
      rate(a + k3a, b + k3b, &k4a, &k4b);
      a += (k1a + 2 * k2a + 2 * k3a + k4a) / 6;
      b += (k1b + 2 * k2b + 2 * k3b + k4b) / 6;
    }
    const double c = complexOf(a, b);
    const double signal = m.extA * (a - c) + m.extB * (b - c) + (m.extA + m.extB) * c;
    worst = std::max(worst, std::fabs(base.rows[k][probe] - signal));
  }
  std::printf("%s: plateau off by %.3g of the loading\n", GetParam().name, worst / loading);
  // The plateau falls by several percent over the 40 min; the solver follows it far closer than
  // its error elsewhere (no gradient, nothing for the grid or the steps to miss).
  EXPECT_LE(worst, 1e-6 * loading);
}

INSTANTIATE_TEST_SUITE_P(Models, ReactingAccuracy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
