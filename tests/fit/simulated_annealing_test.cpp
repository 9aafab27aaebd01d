// Simulated annealing: the temperature schedule, the reproducible fluctuations, the escape from a
// local minimum that a plain simplex settles in (a tilted double well, whose minima the test
// finds on its own by bisection), and the best-point rule of a trial.

#include "fit/simulated_annealing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fit/globals.h"
#include "fit/nelder_mead.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"

namespace {

// (x^2 - 1)^2 + 0.3 x + 1: a shallow minimum near x = +0.96 and the lowest near x = -1.04.
float Well(float x) { return (x * x - 1) * (x * x - 1) + 0.3f * x + 1; }

// The root of the derivative 4x^3 - 4x + 0.3 in [lo, hi], by bisection.
double Minimum(double lo, double hi) {
  auto d = [](double x) { return 4 * x * x * x - 4 * x + 0.3; };
  for (int k = 0; k < 100; ++k) {
    const double m = 0.5 * (lo + hi);
    ((d(lo) < 0) == (d(m) < 0) ? lo : hi) = m;
  }
  return 0.5 * (lo + hi);
}

class Annealing : public ::testing::Test {
 protected:
  void SetUp() override {
    kept_ = SetSimplexBestVertexDisplay([](float*, int, float) {});
    FitRun().bAbortFit = 0;
    p_ = matrix(1, 2, 1, 1);
    y_ = vector(1, 2);
  }
  void TearDown() override {
    SetSimplexBestVertexDisplay(kept_);
    free_vector(y_, 1, 2);
    free_matrix(p_, 1, 2, 1, 1);
    FitRun().bAbortFit = 0;
  }
  // The simplex x = 0.9, 1.0 on the shallow side.
  void Start() {
    p_[1][1] = 0.9f;
    p_[2][1] = 1.0f;
    for (int i = 1; i <= 2; ++i) y_[i] = objective_(p_[i]);
  }
  SimplexObjective objective_ = [this](float* x) {
    ++calls_;
    return Well(x[1]);
  };
  int calls_ = 0;
  float** p_ = nullptr;
  float* y_ = nullptr;
  SimplexBestVertexDisplay kept_;
};

TEST(AnnealingSchedule, TemperaturesFallAsTheSquareToZero) {
  const float expected[] = {2, 1.5802f, 1.2099f, 0.8889f, 0.6173f, 0.3951f, 0.2222f, 0.0988f, 0.0247f, 0};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(AnnealingTemperature(2, 10, i), expected[i], 5e-5) << i;
  EXPECT_EQ(AnnealingTemperature(2, 1, 0), 2) << "a schedule of one step runs at the start temperature";
}

TEST(AnnealingSchedule, EveryRestartDrawsTheSameSequence) {
  std::vector<float> first, second;
  RestartAnnealingSequence();
  for (int i = 0; i < 5; ++i) first.push_back(ran1(&FitRun().nAnnealSeed));
  ran1(&FitRun().nAnnealSeed);
  RestartAnnealingSequence();
  for (int i = 0; i < 5; ++i) second.push_back(ran1(&FitRun().nAnnealSeed));
  EXPECT_EQ(first, second);
  EXPECT_NE(first[0], first[1]);
}

TEST_F(Annealing, LeavesTheShallowMinimumThatThePlainSimplexKeeps) {
  const double shallow = Minimum(0.5, 1.5), deepest = Minimum(-1.5, -0.5);
  ASSERT_LT(Well(static_cast<float>(deepest)), Well(static_cast<float>(shallow)));
  // The plain simplex from the same start settles on the shallow side.
  Start();
  int counter = 0;
  NelderMead(p_, y_, 1, 0.0005f, objective_, counter);
  EXPECT_NEAR(p_[1][1], shallow, 0.02);
  // Annealing: the schedule of 10 temperatures from 2, then the best point ever.
  Start();
  float best[2] = {0, p_[1][1]};
  float bestValue = y_[1];
  RestartAnnealingSequence();
  for (int i = 0; i < 10; ++i) {
    int budget = 500;
    NelderMeadAnneal(AnnealingTemperature(2, 10, i), p_, y_, 1, best, bestValue, 0.0005f, objective_, budget);
    if (budget > 0) break;
  }
  EXPECT_NEAR(best[1], deepest, 0.02);
  EXPECT_FLOAT_EQ(bestValue, Well(best[1]));
}

// With bounds installed, a hot walk (start temperature 20) evaluates only points inside them and
// ends at the least value inside: the well's deepest minimum lies outside [0.2, 3], so that is the
// shallow minimum near 0.96 (Well 1.294 there against 1.982 at the bound 0.2).
TEST_F(Annealing, MovesStayInsideTheInstalledBounds) {
  const ScopedSimplexBounds bounds({{0, 0.2f}, {0, 3.0f}});
  float lowest = 1e30f, highest = -1e30f;
  objective_ = [&](float* x) {
    lowest = std::min(lowest, x[1]);
    highest = std::max(highest, x[1]);
    return Well(x[1]);
  };
  Start();
  float best[2] = {0, p_[1][1]};
  float bestValue = y_[1];
  RestartAnnealingSequence();
  for (int i = 0; i < 10; ++i) {
    int budget = 500;
    NelderMeadAnneal(AnnealingTemperature(20, 10, i), p_, y_, 1, best, bestValue, 0.0005f, objective_,
                     budget);
    if (budget > 0) break;
  }
  EXPECT_GE(lowest, 0.2f);
  EXPECT_LE(highest, 3.0f);
  EXPECT_NEAR(best[1], Minimum(0.5, 1.5), 0.02);
}

// A trial whose value equals the best value takes the best point's place.
TEST_F(Annealing, ATrialEqualToTheBestValueReplacesTheBestPoint) {
  Start();
  float psum[2] = {0, p_[1][1] + p_[2][1]};
  float best[2] = {0, 5.0f};
  float trial[2];
  float bestValue = Well(0.8f);  // the reflection of 1.0 through 0.9
  float worstFluctuated = y_[2];
  RestartAnnealingSequence();
  NelderMeadAnnealTry(0, p_, y_, psum, 1, best, bestValue, objective_, 2, worstFluctuated, -1.0f, trial);
  EXPECT_FLOAT_EQ(best[1], 0.8f);
  EXPECT_EQ(bestValue, Well(0.8f));
}

// At temperature 0 the run is a plain simplex: it converges with budget left.
TEST_F(Annealing, AtTemperatureZeroItConvergesWithBudgetLeft) {
  Start();
  float best[2] = {0, p_[1][1]};
  float bestValue = y_[1];
  int budget = 500;
  RestartAnnealingSequence();
  NelderMeadAnneal(0, p_, y_, 1, best, bestValue, 0.0005f, objective_, budget);
  EXPECT_GT(budget, 0);
  EXPECT_NEAR(p_[1][1], Minimum(0.5, 1.5), 0.02) << "the best vertex in row 1";
}

}  // namespace
