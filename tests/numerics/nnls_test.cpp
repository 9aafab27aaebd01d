// SolveNNLS: small cases with known answers, the Karush-Kuhn-Tucker conditions on random
// problems, the fall-back to the unconstrained solution, and equality with a factorisation from
// scratch in every pass.

#include "numerics/nnls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "numerics/cholesky.h"
#include "numerics/lu.h"
#include "numerics/nrutil.h"
#include "tests/testkit/core.h"

namespace {

// A float normal-equation problem a = AᵀA, b = Aᵀy, 1-based, that frees itself.
struct Problem {
  explicit Problem(int size) : n(size), a(matrix(1, size, 1, size)), b(vector(1, size)) {}
  ~Problem() {
    free_vector(b, 1, n);
    free_matrix(a, 1, n, 1, n);
  }
  Problem(const Problem&) = delete;
  void CopyFrom(const Problem& o) {
    for (int i = 1; i <= n; ++i) {
      b[i] = o.b[i];
      for (int j = 1; j <= n; ++j) a[i][j] = o.a[i][j];
    }
  }
  int n;
  float** a;
  float* b;
};

// A random 2n × n Gaussian design (condition of AᵀA about 30) and data y = A·x_true + noise with
// half of x_true negative, so that about half of the constraints end up active.
void MakeRandomProblem(Problem& p, unsigned seed) {
  const int n = p.n, rows = 2 * n;
  std::mt19937 rng(seed);
  std::normal_distribution<double> g;
  std::vector<double> A(static_cast<size_t>(rows) * n), y(rows), truth(n);
  for (double& v : A) v = g(rng);
  for (int j = 0; j < n; ++j) truth[j] = (j % 2 ? -1.0 : 1.0) * (0.5 + std::fabs(g(rng)));
  for (int r = 0; r < rows; ++r) {
    y[r] = 0.1 * g(rng);
    for (int j = 0; j < n; ++j) y[r] += A[r * n + j] * truth[j];
  }
  for (int i = 1; i <= n; ++i) {
    double bi = 0;
    for (int r = 0; r < rows; ++r) bi += A[r * n + i - 1] * y[r];
    p.b[i] = static_cast<float>(bi);
    for (int j = 1; j <= n; ++j) {
      double s = 0;
      for (int r = 0; r < rows; ++r) s += A[r * n + i - 1] * A[r * n + j - 1];
      p.a[i][j] = static_cast<float>(s);
    }
  }
}

struct Kkt {
  double worstNegative = 0;  // most negative x (must be >= 0)
  double worstPassive = 0;   // largest |gradient| / scale where x > 0
  double worstActive = 0;    // largest -gradient / scale where x = 0
};

// The conditions, evaluated in double on the float problem: g = a·x - b, each row measured
// against the size of its terms, Σ|a_ij·x_j| + |b_i|.
Kkt CheckKkt(const Problem& p, const float* x) {
  Kkt k;
  for (int i = 1; i <= p.n; ++i) {
    double g = -static_cast<double>(p.b[i]), scale = std::fabs(p.b[i]);
    for (int j = 1; j <= p.n; ++j) {
      g += static_cast<double>(p.a[i][j]) * x[j];
      scale += std::fabs(static_cast<double>(p.a[i][j]) * x[j]);
    }
    k.worstNegative = std::min(k.worstNegative, static_cast<double>(x[i]));
    if (x[i] > 0)
      k.worstPassive = std::max(k.worstPassive, std::fabs(g) / scale);
    else
      k.worstActive = std::max(k.worstActive, -g / scale);
  }
  return k;
}

// The active-set method exactly as written for the normal equations: the gradient over every
// column, and every inner pass building and factorising its passive sub-system from scratch.
// The production solver must give the same bits.
int ReferenceNnls(float** a, float* b, int n) {
  std::vector<int> P(n + 1, 0);
  std::vector<float> w(n + 1), x(n + 1, 0.0f), z(n + 1), rhs(n + 1), sol(n + 1), diag(n + 1);
  float** sub = matrix(1, n, 1, n);
  std::vector<int> idx(n + 1);
  auto finish = [&](int status) {
    free_matrix(sub, 1, n, 1, n);
    return status;
  };
  for (int passes = 0; passes < 10 * n + 100; ++passes) {
    for (int i = 1; i <= n; ++i) {
      float s = b[i];
      for (int j = 1; j <= n; ++j) s -= a[i][j] * x[j];
      w[i] = s;
    }
    bool any = false;
    for (int i = 1; i <= n; ++i) any = any || (!P[i] && w[i] > 0);
    if (!any) {
      for (int i = 1; i <= n; ++i) b[i] = x[i];
      return finish(kNnlsOk);
    }
    int t = 1;
    while (P[t]) ++t;
    for (int i = t + 1; i <= n; ++i)
      if (!P[i] && w[i] > w[t]) t = i;
    P[t] = 1;
    for (bool first = true;; first = false) {
      int k = 0;
      for (int i = 1; i <= n; ++i)
        if (P[i]) idx[++k] = i;
      for (int r = 1; r <= k; ++r) {
        rhs[r] = b[idx[r]];
        for (int c = 1; c <= k; ++c) sub[r][c] = a[idx[r]][idx[c]];
      }
      if (!choldc(sub, k, diag.data())) {
        LUSolve(a, b, n, true);
        return finish(kNnlsUnconstrained);
      }
      cholsl(sub, k, diag.data(), rhs.data(), sol.data());
      for (int i = 1; i <= n; ++i) z[i] = 0;
      bool allPositive = true;
      for (int r = 1; r <= k; ++r) {
        z[idx[r]] = sol[r];
        allPositive = allPositive && sol[r] > 0;
      }
      if (first && z[t] <= 0) break;
      if (allPositive) {
        x = z;
        break;
      }
      float alpha = std::numeric_limits<float>::max();
      for (int i = 1; i <= n; ++i)
        if (P[i] && z[i] <= 0) alpha = std::min(alpha, x[i] / (x[i] - z[i]));
      for (int i = 1; i <= n; ++i) x[i] = x[i] + alpha * (z[i] - x[i]);
      for (int i = 1; i <= n; ++i)
        if ((P[i] && std::fabs(x[i]) < 1e-8) || x[i] < 0) {
          x[i] = 0;
          P[i] = 0;
        }
    }
  }
  return finish(-1);
}

}  // namespace

TEST(SolveNNLS, IdentityClipsTheNegativeElement) {
  Problem p(3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) p.a[i][j] = i == j ? 1.0f : 0.0f;
  p.b[1] = 1, p.b[2] = -2, p.b[3] = 3;
  EXPECT_EQ(SolveNNLS(p.a, p.b, 3, true), kNnlsOk);
  EXPECT_EQ(p.b[1], 1.0f);
  EXPECT_EQ(p.b[2], 0.0f);
  EXPECT_EQ(p.b[3], 3.0f);
}

TEST(SolveNNLS, NoPositiveRightHandSideGivesZeroWithoutADecomposition) {
  // An all-zero matrix would fail any decomposition, with a message: none may be tried.
  testkit::ScriptedDialogHost host;
  Problem p(4);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) p.a[i][j] = 0.0f;
  p.b[1] = -1, p.b[2] = 0, p.b[3] = -1e-30f, p.b[4] = -5;
  EXPECT_EQ(SolveNNLS(p.a, p.b, 4, true), kNnlsOk);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(p.b[i], 0.0f) << i;
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST(SolveNNLS, AnIndefinitePassiveSystemGivesTheUnconstrainedSolution) {
  // Index 1 joins first (x = [1, 0]), then index 2; [[1, -2], [-2, 1]] is indefinite, so the
  // answer is the LU solution of the whole system, [-1, -1], without a message.
  testkit::ScriptedDialogHost host;
  Problem p(2);
  p.a[1][1] = 1, p.a[1][2] = -2, p.a[2][1] = -2, p.a[2][2] = 1;
  p.b[1] = 1, p.b[2] = 1;
  EXPECT_EQ(SolveNNLS(p.a, p.b, 2, true), kNnlsUnconstrained);
  EXPECT_FLOAT_EQ(p.b[1], -1.0f);
  EXPECT_FLOAT_EQ(p.b[2], -1.0f);
  EXPECT_EQ(p.a[2][1], -2.0f);  // kept
  EXPECT_TRUE(host.messageTexts().empty());

  p.b[1] = 1, p.b[2] = 1;
  EXPECT_EQ(SolveNNLS(p.a, p.b, 2, false), kNnlsUnconstrained);
  EXPECT_FLOAT_EQ(p.b[2], -1.0f);
  EXPECT_NE(p.a[2][1], -2.0f);  // not kept: overwritten by the LU decomposition
}

TEST(SolveNNLS, AColumnWithoutSignalGetsZeroAndNoMessage) {
  // A species that contributes nothing: its row and column of AᵀA and its element of Aᵀy are 0.
  testkit::ScriptedDialogHost host;
  Problem p(3);
  const float a[3][3] = {{2, 0, 1}, {0, 0, 0}, {1, 0, 2}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p.a[i + 1][j + 1] = a[i][j];
  p.b[1] = 3, p.b[2] = 0, p.b[3] = 3;  // x = (1, 0, 1)
  EXPECT_EQ(SolveNNLS(p.a, p.b, 3, true), kNnlsOk);
  EXPECT_FLOAT_EQ(p.b[1], 1.0f);
  EXPECT_EQ(p.b[2], 0.0f);
  EXPECT_FLOAT_EQ(p.b[3], 1.0f);
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST(SolveNNLS, RandomProblemsMeetTheOptimalityConditions) {
  // Tolerance: the solver works in float (unit roundoff 6e-8), so 1e-9 relative is beyond any
  // float solver.  Relative here means against the size of the terms of each row of the
  // gradient, Σ|a_ij·x_j| + |b_i|.  A backward-stable float Cholesky solve leaves a few units of
  // roundoff there (measured: at most 2.5e-7 for these sizes, n up to 400); 2e-6 (about 30
  // roundoff units) keeps a margin and is still five orders below the gradient of a wrong
  // active set, which is of the order of the data.
  constexpr double kTolerance = 2e-6;
  for (int n : {5, 12, 37, 100, 200}) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      Problem p(n), original(n);
      MakeRandomProblem(p, seed * 1000 + n);
      original.CopyFrom(p);
      ASSERT_EQ(SolveNNLS(p.a, p.b, n, true), kNnlsOk) << n;
      const Kkt k = CheckKkt(original, p.b);
      EXPECT_EQ(k.worstNegative, 0.0) << n;
      EXPECT_LT(k.worstPassive, kTolerance) << n << " seed " << seed;
      EXPECT_LT(k.worstActive, kTolerance) << n << " seed " << seed;
      int positives = 0;
      for (int i = 1; i <= n; ++i) positives += p.b[i] > 0;
      EXPECT_GT(positives, n / 5) << n;  // the problems do have both kinds of element
      EXPECT_LT(positives, n) << n;
    }
  }
}

TEST(SolveNNLS, KeepingTheLeadingFactorRowsGivesTheBitsOfAFreshFactorisation) {
  for (int n : {5, 30, 120, 200}) {
    for (unsigned seed = 1; seed <= 2; ++seed) {
      Problem p(n), q(n);
      MakeRandomProblem(p, seed * 77 + n);
      q.CopyFrom(p);
      const int status = SolveNNLS(p.a, p.b, n, true);
      EXPECT_EQ(ReferenceNnls(q.a, q.b, n), status) << n;
      for (int i = 1; i <= n; ++i) ASSERT_EQ(p.b[i], q.b[i]) << "n " << n << " element " << i;
    }
  }
}

// One workspace serves solves of any size up to its capacity, one after the other, with the bits of
// a solve on its own arrays; a larger system is refused.
TEST(SolveNNLS, AReusedWorkspaceGivesTheBitsOfASolveOnItsOwnArrays) {
  NnlsWorkspace work(30);
  ASSERT_TRUE(work.complete());
  for (int n : {30, 4, 17, 30, 1}) {
    Problem p(n), q(n);
    MakeRandomProblem(p, 5 * n + 3);
    q.CopyFrom(p);
    EXPECT_EQ(SolveNNLS(p.a, p.b, n, true, work), SolveNNLS(q.a, q.b, n, true)) << n;
    for (int i = 1; i <= n; ++i) ASSERT_EQ(p.b[i], q.b[i]) << "n " << n << " element " << i;
  }
  Problem big(31);
  MakeRandomProblem(big, 9);
  const float first = big.b[1];
  EXPECT_EQ(SolveNNLS(big.a, big.b, 31, true, work), kNnlsNoMemory);
  EXPECT_EQ(big.b[1], first);
}

TEST(SolveNNLS, ACyclingSearchEndsAtThePassLimitWithAReport) {
  // The method assumes a symmetric a.  With this unsymmetric one the passive set cycles for
  // ever: the solver gives up after NnlsPassLimit passes, reports it and leaves a non-negative
  // iterate.
  testkit::ScriptedDialogHost host;
  Problem p(4);
  const float a[4][4] = {{2, 0, 2, -4}, {4, 5, 1, -3}, {4, -3, 4, 2}, {4, 2, -2, 5}};
  const float b[4] = {-4, 4, -1, 2};
  for (int i = 0; i < 4; ++i) {
    p.b[i + 1] = b[i];
    for (int j = 0; j < 4; ++j) p.a[i + 1][j + 1] = a[i][j];
  }
  EXPECT_EQ(SolveNNLS(p.a, p.b, 4, true), kNnlsNoConvergence);
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"no convergence in SolveNNLS"});
  for (int i = 1; i <= 4; ++i) EXPECT_GE(p.b[i], 0.0f) << i;
}
