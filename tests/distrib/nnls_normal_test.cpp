// Non-negative least squares on normal equations.  Truths: the unconstrained solution when it is
// positive; an NNLS on the explicit design matrix written here (projected gradient on the design,
// independent of the active-set method) and the Karush-Kuhn-Tucker conditions; hand-solved small
// systems for the failure paths.

#include "distrib/nnls_normal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "fit/globals.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

using distribtest::DistribTest;

class NnlsNormal : public DistribTest {
 protected:
  void TearDown() override {
    SetNnlsIterationLimit(0);
    SerialFitRun().bSerialFitRunning = 0;
    SerialFitRun().nSerialFitError = 0;
    bMCDFirstFixed = 0;
    DistribTest::TearDown();
  }
  // B and b of the given n x n system into a fresh block.
  void Load(const std::vector<std::vector<double>>& B, const std::vector<double>& b) {
    const int n = static_cast<int>(b.size());
    ASSERT_TRUE(AllocNormalEquations(n, 1, 1));
    nMCDGridPoints = n;
    for (int i = 1; i <= n; ++i) {
      pNeqRhs[i] = b[i - 1];
      for (int j = 1; j <= n; ++j) ppNeqRegMatrix[i][j] = B[i - 1][j - 1];
    }
  }
  std::vector<double> X(int n) const { return std::vector<double>(pMCDSolution + 1, pMCDSolution + n + 1); }
};

TEST_F(NnlsNormal, SmallSystemsWithKnownAnswers) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> B;
    std::vector<double> b, x;
  } cases[] = {
      {"no positive gradient: nothing enters", {{2, 1}, {1, 2}}, {1e-10, -3}, {0, 0}},
      {"positive unconstrained solution: all passive",
       {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}},
       {3, 5, 5},
       {1, 1, 1}},
      {"a negative unconstrained element is held at exactly 0", {{2, 1.9}, {1.9, 2}}, {1, 1.2}, {0, 0.6}},
      // Equal gradients: the lowest index enters first, and on this singular pair the first to enter
      // keeps all the weight.
      {"ties go to the lowest index", {{1, 1}, {1, 1}}, {1, 1}, {1, 0}},
      // Elements 1, 2 and 3 enter in turn; the third makes element 2 negative, and the step back
      // to where it reaches 0 leaves it at a rounding residue of about 1e-16.  Below 1e-8 it leaves
      // the passive set: kept, it would cut every later step back to nothing.  The answer is the
      // solution on elements 1 and 3, (30, 33)/29, where element 2's gradient is -39/29.
      {"a value below 1e-8 after a step back leaves the passive set",
       {{28, -21, -7}, {-21, 31, 15}, {-7, 15, 9}},
       {21, -6, 3},
       {30.0 / 29, 0, 33.0 / 29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.B, c.b);
    EXPECT_EQ(NNLS(), kNeqNnlsOk);
    const auto x = X(static_cast<int>(c.x.size()));
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      if (c.x[i] == 0)
        EXPECT_EQ(x[i], 0.0) << i;  // exactly, not a rounding residue
      else
        EXPECT_NEAR(x[i], c.x[i], 1e-12) << i;
    }
  }
}

// NNLS of |Kx - y| by projected gradient on the explicit design, to convergence.
std::vector<double> DesignNnls(const std::vector<std::vector<double>>& K, const std::vector<double>& y,
                               int n) {
  const std::size_t m = y.size();
  std::vector<double> x(n, 0.0);
  double lipschitz = 0;  // |K|_F^2 bounds the largest eigenvalue of K'K
  for (const auto& row : K)
    for (double v : row) lipschitz += v * v;
  const double step = 1 / lipschitz;
  for (int it = 0; it < 400000; ++it) {
    std::vector<double> r(m);
    for (std::size_t k = 0; k < m; ++k) {
      double s = -y[k];
      for (int i = 0; i < n; ++i) s += K[k][i] * x[i];
      r[k] = s;
    }
    double change = 0;
    for (int i = 0; i < n; ++i) {
      double g = 0;
      for (std::size_t k = 0; k < m; ++k) g += K[k][i] * r[k];
      const double v = std::max(0.0, x[i] - step * g);
      change = std::max(change, std::fabs(v - x[i]));
      x[i] = v;
    }
    if (change < 1e-14) break;
  }
  return x;
}

TEST_F(NnlsNormal, RandomProblemsMatchAnNnlsOnTheDesignAndSatisfyKkt) {
  std::mt19937 rng(42);
  std::normal_distribution<double> gauss;
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(trial);
    const int n = 3 + trial % 6, m = 3 * n;
    std::vector<std::vector<double>> K(m, std::vector<double>(n));
    std::vector<double> y(m);
    for (int k = 0; k < m; ++k) {
      for (int i = 0; i < n; ++i) K[k][i] = gauss(rng) + (i == k % n ? 2.0 : 0.0);
      y[k] = gauss(rng);
    }
    std::vector<std::vector<double>> B(n, std::vector<double>(n, 0.0));
    std::vector<double> b(n, 0.0);
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < m; ++k) b[i] += K[k][i] * y[k];
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < m; ++k) B[i][j] += K[k][i] * K[k][j];
    }
    Load(B, b);
    ASSERT_EQ(NNLS(), kNeqNnlsOk);
    const auto x = X(n);
    const auto reference = DesignNnls(K, y, n);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(x[i], reference[i], 1e-6) << i;
      EXPECT_GE(x[i], 0.0);
      double w = b[i];  // the gradient b - Bx: zero on positive elements, <= 0 on zeros
      for (int j = 0; j < n; ++j) w -= B[i][j] * x[j];
      if (x[i] > 0)
        EXPECT_NEAR(w, 0, 1e-9) << i;
      else
        EXPECT_LE(w, 1e-10) << i;
    }
  }
}

TEST_F(NnlsNormal, TooManyIterationsAreReportedAndLeaveTheUnconstrainedSolution) {
  // Element 3 enters in the first outer iteration; the second exceeds a limit of one.
  SetNnlsIterationLimit(1);
  for (bool batch : {false, true}) {
    SCOPED_TRACE(batch);
    host.clear();
    SerialFitRun().bSerialFitRunning = batch;
    SerialFitRun().nSerialFitError = 0;
    Load({{2, 1, 0}, {1, 3, 0}, {0, 0, 5}}, {4, 2, 5});
    EXPECT_EQ(NNLS(), kNeqNnlsIterationLimit);
    EXPECT_EQ(host.countContaining("max #iteration exceeded in NNLS"), batch ? 0 : 1);
    EXPECT_EQ(SerialFitRun().nSerialFitError, batch ? 1 : 0);
    // The unconstrained solution of the whole system: (2, 0, 1).
    const auto x = X(3);
    EXPECT_NEAR(x[0], 2, 1e-12);
    EXPECT_NEAR(x[1], 0, 1e-12);
    EXPECT_NEAR(x[2], 1, 1e-12);
  }
}

TEST_F(NnlsNormal, ANonPositivePivotIsReportedAndLeavesTheUnconstrainedSolution) {
  for (bool batch : {false, true}) {
    SCOPED_TRACE(batch);
    host.clear();
    SerialFitRun().bSerialFitRunning = batch;
    SerialFitRun().nSerialFitError = 0;
    // Element 1 enters, then element 2, whose 2 x 2 system is indefinite.
    Load({{1, -2}, {-2, 1}}, {1, 0.5});
    EXPECT_EQ(NNLS(), kNeqNnlsNotPositive);
    EXPECT_EQ(host.countContaining("matrix not positive definite in NNLS"), batch ? 0 : 1);
    EXPECT_EQ(SerialFitRun().nSerialFitError, batch ? 2 : 0);
    const auto x = X(2);  // LU on the whole system: (-2/3, -5/6)
    EXPECT_NEAR(x[0], -2.0 / 3, 1e-12);
    EXPECT_NEAR(x[1], -5.0 / 6, 1e-12);
  }
}

TEST_F(NnlsNormal, TheFixedComponentFormSolvesItsLeadingVariablesAndKeepsTheLastAtZero) {
  // The last row and column are zero (the builder leaves them so): n - 1 variables.
  Load({{2, 1, 0}, {1, 3, 0}, {0, 0, 0}}, {3, 4, 0});
  bMCDFirstFixed = 1;
  EXPECT_EQ(NNLS(), kNeqNnlsOk);
  const auto x = X(3);
  EXPECT_NEAR(x[0], 1, 1e-12);
  EXPECT_NEAR(x[1], 1, 1e-12);
  EXPECT_EQ(x[2], 0.0);
  // Its fall-back solves the same n - 1 variables: the zero row never reaches the LU solver.
  host.clear();
  SetNnlsIterationLimit(1);
  Load({{2, 1, 0}, {1, 3, 0}, {0, 0, 0}}, {3, 4, 0});
  EXPECT_EQ(NNLS(), kNeqNnlsIterationLimit);
  EXPECT_EQ(host.countContaining("Singular"), 0);
  const auto y = X(3);
  EXPECT_NEAR(y[0], 1, 1e-12);
  EXPECT_NEAR(y[1], 1, 1e-12);
  EXPECT_EQ(y[2], 0.0);
}

}  // namespace
