// The downhill simplex on plain functions with known minima: Rosenbrock's valley (minimum 1 at
// (1, 1) for f + 1), quadratics, and objectives built to show each way a run ends.

#include "fit/nelder_mead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "fit/simplex_objective.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "platform/core/error_box.h"
#include "tests/fit/model_state.h"

namespace fittest {
namespace {

// A simplex of n + 1 vertices with its values; freed with the test.
struct Simplex {
  Simplex(const std::vector<std::vector<float>>& vertices, const SimplexObjective& f)
      : n(static_cast<int>(vertices[0].size())), p(matrix(1, n + 1, 1, n)), y(vector(1, n + 1)) {
    for (int i = 1; i <= n + 1; ++i) {
      for (int j = 1; j <= n; ++j) p[i][j] = vertices[i - 1][j - 1];
      y[i] = f(p[i]);
    }
  }
  ~Simplex() {
    free_vector(y, 1, n + 1);
    free_matrix(p, 1, n + 1, 1, n);
  }
  std::vector<float> Row(int i) const { return std::vector<float>(p[i] + 1, p[i] + n + 1); }
  int n;
  float** p;
  float* y;
};

class NelderMeadTest : public ModelStateTest {
 protected:
  void SetUp() override {
    ModelStateTest::SetUp();
    ClearAllFitFlags();  // nothing of the model floats: the display step applies nothing
    bSaveBestParamsDuringFit = 0;
    keptHandler_ =
        platform::SetErrorBoxHandler([this](const std::string& text, bool) { boxes_.push_back(text); });
    SeedGasdev(4711);
  }
  void TearDown() override {
    platform::SetErrorBoxHandler(keptHandler_);
    SerialFitRun().bSerialFitRunning = 0;
    SerialFitRun().nSerialFitError = 0;
    bSaveBestParamsDuringFit = 1;
    ModelStateTest::TearDown();
  }
  // Counts the objective's evaluations.
  SimplexObjective Counted(float (*f)(const float*)) {
    return [this, f](float* x) {
      ++evaluations_;
      return f(x);
    };
  }
  std::vector<std::string> boxes_;
  int evaluations_ = 0;
  platform::ErrorBoxHandler keptHandler_;
};

float RosenbrockPlusOne(const float* x) {
  const float a = x[2] - x[1] * x[1], b = 1 - x[1];
  return 100 * a * a + b * b + 1;
}

TEST_F(NelderMeadTest, RosenbrockRestartedAroundRowOneReachesTheMinimum) {
  // The driver's way: a simplex around vertex 1 with relative Gaussian spread, one run, again
  // around row 1 (the best vertex after the tolerance test) until ten restarts bring nothing.
  // The values lie near 1, where single precision resolves 1.2e-7: ftol 1e-6 lets a run get
  // within that of the minimum, about 3e-4 in x along the valley's floor.
  const SimplexObjective f = Counted(RosenbrockPlusOne);
  Simplex s({{-1.2f, 1.0f}, {0, 0}, {0, 0}}, f);
  int counter = 0;
  float best = 0;
  for (int restart = 0, stalled = 0; restart < 500 && stalled < 10; ++restart) {
    MakeInitialSimplex(2, s.p);
    for (int i = 1; i <= 3; ++i) s.y[i] = f(s.p[i]);
    NelderMead(s.p, s.y, 2, 1e-6f, f, counter);
    stalled = restart > 0 && !(s.y[1] < best) ? stalled + 1 : 0;
    best = restart > 0 ? std::min(best, s.y[1]) : s.y[1];
  }
  EXPECT_NEAR(s.p[1][1], 1.0f, 1e-3);
  EXPECT_NEAR(s.p[1][2], 1.0f, 1e-3);
  EXPECT_NEAR(s.y[1], 1.0f, 1e-6);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(NelderMeadTest, WaysARunEndsAtItsFirstIteration) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> vertices;
    float (*f)(const float*);
    float ftol;
    std::vector<float> row1;  // expected row 1 after the run
  };
  const std::vector<Case> cases = {
      // rtol = 0 < ftol: the run ends before any evaluation, the best (the later of equals) in row 1.
      {"all vertices equal", {{2, 3}, {2, 3}, {2, 3}}, RosenbrockPlusOne, 0.0005f, {2, 3}},
      // 0 / 0 is not a number: the tolerance test ends the run as well.
      {"all values 0", {{1, 1}, {2, 2}, {3, 3}}, [](const float*) { return 0.0f; }, 0.0005f, {3, 3}},
      // Equal best values: the later vertex is the best (a wide ftol ends the run at once).
      {"equal best values",
       {{5, 0}, {1, 0}, {1.5f, 0}},
       [](const float* x) { return x[1] < 2 ? 1.0f : 4.0f; },
       10.0f,
       {1.5f, 0}},
      {"not a number", {{1, 2}, {2, 1}, {3, 3}}, [](const float*) { return std::nanf(""); }, 0.0005f, {1, 2}},
      // A best vertex without a number makes rtol not a number.
      {"not a number at the best vertex",
       {{1, 2}, {2, 1}, {3, 3}},
       [](const float* x) { return x[1] == 1 ? std::nanf("") : x[1]; },
       0.0005f,
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    evaluations_ = 0;
    const SimplexObjective f = Counted(c.f);
    Simplex s(c.vertices, f);
    evaluations_ = 0;
    int counter = -1;
    const int steps = FitRun().nFitStepCount;
    NelderMead(s.p, s.y, s.n, c.ftol, f, counter);
    EXPECT_EQ(evaluations_, 0);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(FitRun().nFitStepCount, steps + 1);
    EXPECT_EQ(s.Row(1), c.row1);
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(NelderMeadTest, OneCoordinateFindsTheMinimumOfAParabola) {
  // exp(u) - u + 1 with u = x - 3, minimum 2 at x = 3 (not symmetric about it, so that no two
  // vertices tie on both sides), from x = 10 and 10.5: reflection, expansion, contraction and
  // shrink on one coordinate.
  const SimplexObjective f = Counted([](const float* x) {
    const float u = x[1] - 3;
    return std::exp(u) - u + 1;
  });
  Simplex s({{10}, {10.5f}}, f);
  int counter = 0;
  NelderMead(s.p, s.y, 1, 1e-7f, f, counter);
  EXPECT_NEAR(s.p[1][1], 3.0f, 1e-3);
  EXPECT_NEAR(s.y[1], 2.0f, 1e-6);
  EXPECT_GT(counter, 0);
}

TEST_F(NelderMeadTest, AQuadraticBowlInThreeDimensions) {
  // Minimum 1 at (1, -2, 0.5) with unequal curvatures.
  const SimplexObjective f = Counted([](const float* x) {
    const float a = x[1] - 1, b = x[2] + 2, c = x[3] - 0.5f;
    return 1 + a * a + 10 * b * b + 0.1f * c * c;
  });
  Simplex s({{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}}, f);
  int counter = 0;
  NelderMead(s.p, s.y, 3, 1e-7f, f, counter);
  EXPECT_NEAR(s.p[1][1], 1.0f, 5e-3);
  EXPECT_NEAR(s.p[1][2], -2.0f, 5e-3);
  EXPECT_NEAR(s.p[1][3], 0.5f, 5e-2);
}

// Every reflection finds a new best point and every expansion fails: the simplex is mirrored at
// each iteration, keeps its size and never settles (2 counted evaluations per iteration).
float gLowest = 0;
int gCalls = 0;
float Descending(const float*) {
  if (++gCalls % 2) return gLowest -= 1;
  return 1e6f;
}

TEST_F(NelderMeadTest, FiveThousandCountedEvaluationsEndTheRunWithOneMessage) {
  for (bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "interactive");
    boxes_.clear();
    gLowest = 0, gCalls = 0;
    SerialFitRun().bSerialFitRunning = batch;
    SerialFitRun().nSerialFitError = 0;
    Simplex s({{1, 1}, {2, 1}, {1, 2}}, [](float* x) { return x[1] + x[2]; });
    int counter = 0;
    NelderMead(s.p, s.y, 2, 1e-6f, Descending, counter);
    EXPECT_EQ(counter, kNelderMeadMaxEvaluations);
    EXPECT_EQ(gCalls, kNelderMeadMaxEvaluations);
    EXPECT_EQ(FitRun().bSimplexCollapsed, 0);
    if (batch) {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_EQ(SerialFitRun().nSerialFitError, 10);
    } else {
      EXPECT_EQ(boxes_, std::vector<std::string>{"Nelder-Mead not converged"});
      EXPECT_EQ(SerialFitRun().nSerialFitError, 0);
    }
  }
}

TEST_F(NelderMeadTest, AStoppedFitEndsTheRunBeforeItsFirstStep) {
  FitRun().bAbortFit = 1;
  const SimplexObjective f = Counted(RosenbrockPlusOne);
  Simplex s({{-1.2f, 1}, {-1, 1}, {-1.2f, 1.2f}}, f);
  evaluations_ = 0;
  int counter = 0;
  NelderMead(s.p, s.y, 2, 0.0005f, f, counter);
  FitRun().bAbortFit = 0;
  EXPECT_EQ(evaluations_, 0);
}

}  // namespace
}  // namespace fittest
