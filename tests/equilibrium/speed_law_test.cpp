// The speed law of the time-to-equilibrium optimizer, the speed steps made from it, the estimate of
// the time to equilibrium, and the optimizer's simplex.  The estimate is checked against its value
// for a typical protein and against the slowest diffusion mode of the cell at vanishing speed; the
// law against its values worked out by hand.

#include "equilibrium/speed_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "equilibrium/globals.h"
#include "equilibrium/time_to_eq_simplex.h"
#include "fit/globals.h"
#include "numerics/nrutil.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/testkit/core.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class SpeedLaw : public ::testing::Test {
 protected:
  void SetUp() override {
    keep.keep(xFinalRpm, xOverspeedTime, nSpeedParams, bExponentialLaw, xStepInterval, xAccelUp, xAccelDown,
              bJustRunFile, szRotorSpeedFile);
    xFinalRpm = 15000;
    xOverspeedTime = 30000;
    nSpeedParams = 5;
    bExponentialLaw = 1;
    xStepInterval = 900;
    xAccelUp = xAccelDown = 280;
    bJustRunFile = 0;
  }
  testkit::GlobalsRestorer keep;
  testkit::ScriptedDialogHost host;
};

// p[1..5] as the law reads them.
std::vector<float> Params(std::vector<float> p) {
  p.insert(p.begin(), 0.0f);
  return p;
}

TEST_F(SpeedLaw, TheExponentialLawDecaysToTheFinalSpeedInSegments) {
  const std::vector<float> p = Params({1, 0.5f, 0.3f, 0.2f, 0.1f});
  struct Case {
    float t;
    float rpm;
  };
  // tau = 5 h; segments of 30000 s / 4: p2 until 2.08 h, p3 until 4.17 h, ..., p5 until 8.33 h.
  const Case cases[] = {{0, 22500},
                        {3 * 3600, 15000 * (1 + 0.3f * std::exp(-0.6f))},  // 17469.65
                        {8 * 3600, 15000 * (1 + 0.1f * std::exp(-1.6f))},  // 15302.84
                        {30001, 15000},
                        {-1, 15000}};
  for (const Case& c : cases) EXPECT_NEAR(SpeedAtTime(p.data(), c.t, false, 1), c.rpm, 0.01) << c.t;
  EXPECT_NEAR(SpeedAtTime(p.data(), 3 * 3600, false, 1), 17469.65, 0.01);
  EXPECT_NEAR(SpeedAtTime(p.data(), 8 * 3600, false, 1), 15302.84, 0.01);
  // Rounded to 100 rpm: 17469.65 -> 17500.
  EXPECT_EQ(SpeedAtTime(p.data(), 3 * 3600, true, 100), 17500);
  EXPECT_EQ(SpeedAtTime(p.data(), 8 * 3600, true, 100), 15300);
  // A decay time below 0.5 h is raised to 0.5 h.
  const std::vector<float> fast = Params({0.01f, 0.5f, 0.3f, 0.2f, 0.1f});
  EXPECT_NEAR(SpeedAtTime(fast.data(), 1800, false, 1), 15000 * (1 + 0.5 * std::exp(-1.0)), 0.01);
  // Without parameters, or with fewer than the law needs: the final speed.
  EXPECT_EQ(SpeedAtTime(nullptr, 0, false, 1), 15000);
  nSpeedParams = 1;
  EXPECT_EQ(SpeedAtTime(p.data(), 0, false, 1), 15000);
}

TEST_F(SpeedLaw, SpeedsStayBetween3000And50000Rpm) {
  const std::vector<float> high = Params({1, 3, 0, 0, 0});  // asks 60000 rpm at t = 0
  EXPECT_EQ(SpeedAtTime(high.data(), 0, false, 1), 50000);
  bExponentialLaw = 0;
  const std::vector<float> low = Params({1000.0f / 15000, 1, 1, 1, 1});  // asks 1000 rpm
  EXPECT_EQ(SpeedAtTime(low.data(), 0, false, 1), 3000);
  const std::vector<float> ones = Params({1, 1, 1, 1, 1});
  for (float t : {0.0f, 6000.0f, 6001.0f, 29999.0f}) EXPECT_EQ(SpeedAtTime(ones.data(), t, false, 1), 15000);
  // Step law: segment i of 6000 s holds p_i.
  const std::vector<float> steps = Params({1.5f, 1.2f, 1.1f, 1.05f, 1.0f});
  EXPECT_EQ(SpeedAtTime(steps.data(), 6000, false, 1), 22500);
  EXPECT_EQ(SpeedAtTime(steps.data(), 6001, false, 1), 18000);
  EXPECT_NEAR(SpeedAtTime(steps.data(), 29000, false, 1), 15000, 1e-3);
}

TEST_F(SpeedLaw, TheStepsFollowTheLawOnAGridOfWholeSecondsAndCloseAtTheOverspeedTime) {
  const std::vector<float> p = Params({1, 0.5f, 0.3f, 0.2f, 0.1f});
  SpeedSteps s;
  ASSERT_TRUE(BuildSpeedSteps(p.data(), &s, false, 1));
  std::vector<float> expected;
  for (int t = 0; t <= 3600; t += 600) expected.push_back(static_cast<float>(t));
  for (int t = 4500; t <= 10800; t += 900) expected.push_back(static_cast<float>(t));
  for (int t = 12600; t <= 28800; t += 1800) expected.push_back(static_cast<float>(t));
  expected.push_back(30000);
  ASSERT_EQ(s.n, static_cast<int>(expected.size()));
  for (int k = 1; k <= s.n; ++k) {
    EXPECT_EQ(s.time[k], expected[k - 1]) << k;
    if (k < s.n) {
      EXPECT_EQ(s.speed[k], SpeedAtTime(p.data(), s.time[k], false, 1)) << k;
    }
    if (k > 1) {
      EXPECT_GT(s.time[k], s.time[k - 1]) << k;
    }
  }
  EXPECT_EQ(s.speed[s.n], 15000);
  EXPECT_EQ(s.accel[s.n], 280);  // down from 15300 rpm

  // Rounded to 100 rpm every speed is a multiple of 100.
  ASSERT_TRUE(BuildSpeedSteps(p.data(), &s, true, 100));
  for (int k = 1; k <= s.n; ++k) EXPECT_EQ(std::fmod(s.speed[k], 100.0f), 0) << k;

  // The saved schedule reads back as it is, without a repair.
  CRotorSpeedProfile profile;
  ASSERT_TRUE(profile.SetSteps(s.n, s.time.data(), s.speed.data(), s.accel.data()));
  testkit::TempFolder folder;
  const std::string file = folder.file("optimizedoverspeedsteps1.txt");
  ASSERT_TRUE(profile.WriteFile(file.c_str()));
  CRotorSpeedProfile back;
  ASSERT_TRUE(back.ReadFile(file.c_str()));
  ASSERT_EQ(back.nSteps, s.n);
  for (int k = 1; k <= s.n; ++k) EXPECT_EQ(back.pStartTime[k], s.time[k]);
  EXPECT_TRUE(host.asked().empty());
}

TEST_F(SpeedLaw, RisesAndFallsFasterThanTheRotorCanFollowAreLimited) {
  xAccelUp = 0.1f;  // rpm/s: 60 rpm per 600 s step
  xAccelDown = 0.2f;
  const std::vector<float> p = Params({1, 0.1f, 0.5f, 0.1f, 0.1f});
  SpeedSteps s;
  ASSERT_TRUE(BuildSpeedSteps(p.data(), &s, false, 1));
  int rises = 0, falls = 0;
  for (int k = 2; k < s.n; ++k) {
    const float dt = s.time[k] - s.time[k - 1];
    const float law = SpeedAtTime(p.data(), s.time[k], false, 1);
    if (s.speed[k] > s.speed[k - 1]) {
      ++rises;
      EXPECT_EQ(s.accel[k], xAccelUp);
      EXPECT_LE(s.speed[k] - s.speed[k - 1], dt * xAccelUp * 1.0001f) << k;
      if (law > s.speed[k - 1] + dt * xAccelUp) {
        EXPECT_FLOAT_EQ(s.speed[k], s.speed[k - 1] + dt * xAccelUp);
      }
    } else {
      ++falls;
      EXPECT_EQ(s.accel[k], xAccelDown);
      EXPECT_LE(s.speed[k - 1] - s.speed[k], dt * xAccelDown * 1.0001f) << k;
    }
  }
  EXPECT_GT(rises, 0);
  EXPECT_GT(falls, 0);
}

TEST_F(SpeedLaw, AConstantLawKeepsTheFirstAndTheClosingStepOnly) {
  bExponentialLaw = 0;
  const std::vector<float> ones = Params({1, 1, 1, 1, 1});
  SpeedSteps s;
  ASSERT_TRUE(BuildSpeedSteps(ones.data(), &s, false, 1));
  ASSERT_EQ(s.n, 2);
  EXPECT_EQ(s.time[1], 0);
  EXPECT_EQ(s.speed[1], 15000);
  EXPECT_EQ(s.time[2], 30000);
  EXPECT_EQ(s.speed[2], 15000);
  EXPECT_EQ(s.accel[2], 280);
  // A grid interval of 0 gives no steps (it would never reach the overspeed time).
  xStepInterval = 0;
  EXPECT_FALSE(BuildSpeedSteps(ones.data(), &s, false, 1));
}

TEST_F(SpeedLaw, ARunFileGivesItsOwnSteps) {
  testkit::TempFolder folder;
  szRotorSpeedFile = folder.file("mine.txt");
  testkit::WriteFile(szRotorSpeedFile, "0 20000 280\n7200 15000 200\n");
  bJustRunFile = 1;
  SpeedSteps s;
  ASSERT_TRUE(BuildSpeedSteps(nullptr, &s, false, 1));
  ASSERT_EQ(s.n, 2);
  EXPECT_EQ(s.time[2], 7200);
  EXPECT_EQ(s.accel[2], 200);
  szRotorSpeedFile = folder.file("missing.txt");
  EXPECT_FALSE(BuildSpeedSteps(nullptr, &s, false, 1));
}

TEST(EquilibriumTime, EstimateForAProteinAndTheDiffusionLimit) {
  EXPECT_NEAR(EstimateEquilibriumTime(15000, 20, 65000, 0.99823, 0.73, 7.2, 6.75, 6.0e-7, 0.001), 37.36,
              0.005);
  // At vanishing speed only diffusion acts: the slowest mode of a column of length L decays as
  // exp(-pi^2 D t / L^2) with amplitude 8 / pi^2.
  const double l = 0.45, d = 6e-7, eps = 0.001;
  const double diffusion = l * l / (kPi * kPi * d) * std::log(8 / (kPi * kPi * eps)) / 3600;
  EXPECT_NEAR(EstimateEquilibriumTime(1, 20, 65000, 0.99823, 0.73, 7.2, 6.75, d, eps), diffusion,
              1e-6 * diffusion);
}

// ----- The optimizer's simplex ---------------------------------------------------------------

struct Simplex {
  explicit Simplex(int n) : n(n), p(matrix(1, n + 1, 1, n)), y(vector(1, n + 1)) {}
  ~Simplex() {
    free_matrix(p, 1, n + 1, 1, n);
    free_vector(y, 1, n + 1);
  }
  int n;
  float** p;
  float* y;
};

TEST(OptimizerSimplex, FindsTheMinimumOfAQuadraticWithTheBestVertexFirst) {
  testkit::GlobalsRestorer keep;
  keep.keep(FitRun().bAbortFit, FitRun().nFitStepCount, FitRun().nFitEvalCount, xBestValue);
  FitRun().bAbortFit = 0;
  const float c[] = {0, 1.5f, -0.5f, 2.0f};
  auto f = [&](float* x) {
    double sum = 3;
    for (int j = 1; j <= 3; ++j) sum += j * (x[j] - c[j]) * (x[j] - c[j]);
    return static_cast<float>(sum);
  };
  Simplex s(3);
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 3; ++j) s.p[i][j] = (i == j + 1) ? 1.0f : 0.0f;
    s.y[i] = f(s.p[i]);
  }
  int counter = 0, shown = 0;
  float lastShown = 0;
  SimplexMinimize(s.p, s.y, 3, 1e-5f, f, counter, [&](const float*, float value) {
    ++shown;
    lastShown = value;
  });
  for (int i = 2; i <= 4; ++i) EXPECT_LE(s.y[1], s.y[i]);
  EXPECT_NEAR(s.y[1], 3.0, 3 * 1e-5);
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(s.p[1][j], c[j], 1e-2) << j;
  EXPECT_GT(shown, 0);
  EXPECT_EQ(xBestValue, lastShown);
  EXPECT_LT(counter, 5000);
}

TEST(OptimizerSimplex, GivesUpAfter5000EvaluationsWithAMessage) {
  testkit::GlobalsRestorer keep;
  keep.keep(FitRun().bAbortFit, FitRun().nFitStepCount, FitRun().nFitEvalCount, xBestValue);
  FitRun().bAbortFit = 0;
  testkit::ScriptedDialogHost host;
  // Every new point is better than all before, by one, and the objective folds the points back
  // into a box (a correction the simplex keeps): the simplex neither settles nor collapses.
  int evaluations = 0;
  auto f = [&](float* x) {
    for (int j = 1; j <= 2; ++j) x[j] = std::fmod(x[j], 5.0f);
    return -static_cast<float>(++evaluations);
  };
  Simplex s(2);
  for (int i = 1; i <= 3; ++i) {
    s.p[i][1] = static_cast<float>(i);
    s.p[i][2] = static_cast<float>(i * i);
    s.y[i] = f(s.p[i]);
  }
  int counter = 0;
  SimplexMinimize(s.p, s.y, 2, 1e-5f, f, counter, {});
  EXPECT_GE(counter, 5000);
  EXPECT_EQ(host.countContaining("Nelder-Mead not converged"), 1);
}

}  // namespace
