// The optimizer's simplex with its evaluations in batches against the fit engine's serial
// Nelder-Mead: the same sequence of evaluated points, the same final simplex, values and counter,
// bit for bit, whether the batch computes nothing ahead (width 1), the reflection and expansion
// (2) or every point a step may ask for (4 and more), on a smooth bowl, a curved valley and a
// cone whose kinks make the simplex shrink.

#include "equilibrium/time_to_eq_simplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "numerics/nrutil.h"
#include "tests/testkit/core.h"

namespace {

using Function = std::function<float(const float* x, int n)>;

float Bowl(const float* x, int n) {
  float f = 0;
  for (int j = 1; j <= n; ++j) f += static_cast<float>(j) * (x[j] - 0.5f * j) * (x[j] - 0.5f * j);
  return f + 1.0f;
}

float Valley(const float* x, int) {
  const float a = 1 - x[1], b = x[2] - x[1] * x[1];
  return a * a + 100 * b * b + 0.5f;
}

// A cone with a kink along every axis: a contraction across a kink can be worse than the worst
// vertex, and the simplex shrinks.
float Cone(const float* x, int n) {
  float r = 0;
  for (int j = 1; j <= n; ++j) r += static_cast<float>(j) * std::fabs(x[j] - 1);
  return r + 1.0f;
}

using Points = std::vector<std::vector<float>>;

std::vector<float> Copy(const float* x, int n) { return std::vector<float>(x + 1, x + n + 1); }

// Computes ahead into a list and takes from it by bitwise equality, recording what is taken.
class RecordingBatch final : public SimplexBatch {
 public:
  RecordingBatch(Function f, int n, int width) : f(std::move(f)), n(n), width(width) {}
  int Width() const override { return width; }
  void Compute(const std::vector<const float*>& points) override {
    ++computeCalls;
    batchSizes.push_back(static_cast<int>(points.size()));
    for (const float* p : points) {
      ahead.push_back(Copy(p, n));
      aheadValues.push_back(f(p, n));
    }
  }
  float Take(const float* p) override {
    taken.push_back(Copy(p, n));
    for (std::size_t k = 0; k < ahead.size(); ++k)
      if (std::memcmp(ahead[k].data(), p + 1, sizeof(float) * n) == 0) {
        const float v = aheadValues[k];
        ahead.erase(ahead.begin() + static_cast<long>(k));
        aheadValues.erase(aheadValues.begin() + static_cast<long>(k));
        ++fromAhead;
        return v;
      }
    return f(p, n);
  }
  void Drop() override {
    ahead.clear();
    aheadValues.clear();
  }
  Function f;
  int n, width;
  Points taken;
  std::vector<Points::value_type> ahead;
  std::vector<float> aheadValues;
  std::vector<int> batchSizes;
  int computeCalls = 0, fromAhead = 0;
};

struct Simplex {
  explicit Simplex(int n) : n(n), p(matrix(1, n + 1, 1, n)), y(vector(1, n + 1)) {}
  ~Simplex() {
    free_matrix(p, 1, n + 1, 1, n);
    free_vector(y, 1, n + 1);
  }
  Simplex(const Simplex&) = delete;
  Simplex& operator=(const Simplex&) = delete;
  void Start(const Function& f) {
    for (int i = 1; i <= n + 1; ++i) {
      for (int j = 1; j <= n; ++j) p[i][j] = 2.0f + 0.1f * j + (i == j + 1 ? 0.7f : 0.0f);
      y[i] = f(p[i], n);
    }
  }
  Points Vertices() const {
    Points v;
    for (int i = 1; i <= n + 1; ++i) v.push_back(Copy(p[i], n));
    return v;
  }
  std::vector<float> Values() const { return std::vector<float>(y + 1, y + n + 2); }
  int n;
  float** p;
  float* y;
};

class SimplexBatches : public ::testing::Test {
 protected:
  void SetUp() override {
    keep.keep(FitRun().bAbortFit, FitRun().nFitStepCount, FitRun().nFitEvalCount, FitRun().bSimplexCollapsed,
              xBestValue);
    FitRun().bAbortFit = 0;
  }
  testkit::GlobalsRestorer keep;
  testkit::ScriptedDialogHost host;
};

TEST_F(SimplexBatches, TakeTheSerialRunsPointsAndEndWhereItEnds) {
  struct Case {
    const char* name;
    Function f;
    int n;
    float ftol;
  };
  const Case cases[] = {
      {"bowl", Bowl, 4, 1e-6f},
      {"valley", Valley, 2, 1e-7f},
      {"cone", Cone, 3, 1e-6f},
  };
  for (const Case& c : cases) {
    // The serial run of the fit engine.
    Simplex serial(c.n);
    serial.Start(c.f);
    Points evaluated;
    int serialCounter = 0;
    std::vector<float> shownSerial;
    SimplexMinimize(
        serial.p, serial.y, c.n, c.ftol,
        [&](float* x) {
          evaluated.push_back(Copy(x, c.n));
          return c.f(x, c.n);
        },
        serialCounter, [&](const float*, float value) { shownSerial.push_back(value); });
    const int serialSteps = FitRun().nFitStepCount;
    ASSERT_GT(evaluated.size(), 20u) << c.name;
    EXPECT_LT(serial.y[1], c.f(serial.p[2], c.n) + 1e-3f) << c.name;

    for (int width : {1, 2, 4, 8}) {
      Simplex batched(c.n);
      batched.Start(c.f);
      RecordingBatch batch(c.f, c.n, width);
      int counter = 0;
      std::vector<float> shown;
      FitRun().nFitStepCount = serialSteps - 1;
      SimplexMinimize(batched.p, batched.y, c.n, c.ftol, batch, counter,
                      [&](const float*, float value) { shown.push_back(value); });
      const std::string what = std::string(c.name) + " width " + std::to_string(width);
      EXPECT_EQ(batch.taken, evaluated) << what;
      EXPECT_EQ(batched.Vertices(), serial.Vertices()) << what;
      EXPECT_EQ(batched.Values(), serial.Values()) << what;
      EXPECT_EQ(counter, serialCounter) << what;
      EXPECT_EQ(shown, shownSerial) << what;
      EXPECT_EQ(FitRun().nFitStepCount, serialSteps) << what;
      if (width == 1) {
        EXPECT_EQ(batch.computeCalls, 0) << what;
      } else {
        // Most evaluations come from points computed ahead.
        EXPECT_GT(batch.fromAhead, static_cast<int>(evaluated.size()) / 2) << what;
      }
    }
  }
}

TEST_F(SimplexBatches, AShrinkIsComputedAsOneBatch) {
  const int n = 3;
  Simplex s(n);
  s.Start(Cone);
  RecordingBatch batch(Cone, n, 8);
  int counter = 0;
  SimplexMinimize(s.p, s.y, n, 1e-6f, batch, counter, nullptr);
  // Steps compute four points ahead; a shrink computes its three midpoints at once.
  int shrinks = 0;
  for (int size : batch.batchSizes) {
    EXPECT_TRUE(size == 4 || size == n) << size;
    if (size == n) ++shrinks;
  }
  EXPECT_GT(shrinks, 0);
}

TEST_F(SimplexBatches, AnAbortEndsTheRunBeforeItsNextStep) {
  const int n = 2;
  Simplex s(n);
  s.Start(Bowl);
  int takes = 0;
  RecordingBatch batch(
      [&](const float* x, int m) {
        if (++takes == 7) FitRun().bAbortFit = 1;
        return Bowl(x, m);
      },
      n, 4);
  int counter = 0;
  SimplexMinimize(s.p, s.y, n, 1e-9f, batch, counter, nullptr);
  EXPECT_EQ(FitRun().bAbortFit, 1);
  EXPECT_LE(batch.taken.size(), 4u);
}

}  // namespace
