// LU and Cholesky solvers: residuals of random systems, the fall-backs and the failure reports.
//
// The truth for a solver is the residual |a·x - b| / (|a|·|x| + |b|) computed afresh in double
// from the original matrix.  For well-conditioned systems (condition numbers of tens to hundreds)
// a backward-stable double solver leaves about n·1e-16; 1e-10 is far above that and far below
// any real fault.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "numerics/cholesky.h"
#include "numerics/lu.h"
#include "numerics/nrutil.h"
#include "tests/testkit/core.h"

namespace {

// A 1-based double matrix that frees itself.
struct DMat {
  explicit DMat(int size) : n(size), m(dmatrix(1, size, 1, size)) {}
  ~DMat() { free_dmatrix(m, 1, n, 1, n); }
  double* operator[](int i) const { return m[i]; }
  int n;
  double** m;
};
struct DVec {
  explicit DVec(int size) : n(size), v(dvector(1, size)) {}
  ~DVec() { free_dvector(v, 1, n); }
  double& operator[](int i) const { return v[i]; }
  int n;
  double* v;
};

// A general matrix with a dominant diagonal (well conditioned).
void RandomGeneral(const DMat& a, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 1; i <= a.n; ++i)
    for (int j = 1; j <= a.n; ++j) a[i][j] = u(rng) + (i == j ? a.n / 2.0 : 0.0);
}

// Normal equations AᵀA of a random 2n × n design: symmetric positive definite, condition ~ 30.
void RandomSpd(const DMat& a, std::mt19937& rng) {
  const int n = a.n, rows = 2 * n;
  std::normal_distribution<double> g;
  std::vector<double> design(static_cast<size_t>(rows) * n);
  for (double& v : design) v = g(rng);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0;
      for (int r = 0; r < rows; ++r) s += design[r * n + i - 1] * design[r * n + j - 1];
      a[i][j] = s;
    }
}

double RelativeResidual(const DMat& a, const double* x, const double* b) {
  double worst = 0;
  for (int i = 1; i <= a.n; ++i) {
    long double r = b[i], scale = std::fabs(b[i]);
    for (int j = 1; j <= a.n; ++j) {
      r -= static_cast<long double>(a[i][j]) * x[j];
      scale += std::fabs(a[i][j] * x[j]);
    }
    worst = std::max(worst, static_cast<double>(std::fabs(r) / scale));
  }
  return worst;
}

}  // namespace

TEST(LinearSystems, LuSolvesRandomGeneralSystems) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int n : {1, 7, 60, 200}) {
    DMat a(n), work(n);
    DVec b(n), x(n);
    RandomGeneral(a, rng);
    for (int i = 1; i <= n; ++i) b[i] = u(rng);
    for (int i = 1; i <= n; ++i) {
      x[i] = b[i];
      for (int j = 1; j <= n; ++j) work[i][j] = a[i][j];
    }
    std::vector<int> index(n + 1);
    double d;
    ASSERT_EQ(dludcmp(work.m, n, index.data(), &d), kLuOk);
    dlubksb(work.m, n, index.data(), x.v);
    EXPECT_LT(RelativeResidual(a, x.v, b.v), 1e-10) << n;

    for (int i = 1; i <= n; ++i) x[i] = b[i];
    ASSERT_EQ(dLUSolve(a.m, x.v, n, true), kLuOk);
    EXPECT_LT(RelativeResidual(a, x.v, b.v), 1e-10) << n;
  }
}

TEST(LinearSystems, FloatLuSolvesToSinglePrecision) {
  // Float keeps about 6e-8 per operation; n·eps ~ 1e-5 bounds the residual of n = 100.
  std::mt19937 rng(5);
  const int n = 100;
  DMat a(n);
  RandomGeneral(a, rng);
  float** f = matrix(1, n, 1, n);
  float* x = vector(1, n);
  DVec b(n), xd(n);
  for (int i = 1; i <= n; ++i) {
    b[i] = i % 7 - 3;
    x[i] = static_cast<float>(b[i]);
    for (int j = 1; j <= n; ++j) f[i][j] = static_cast<float>(a[i][j]);
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a[i][j] = f[i][j];  // the matrix the float solver saw
  ASSERT_EQ(LUSolve(f, x, n, false), kLuOk);
  for (int i = 1; i <= n; ++i) xd[i] = x[i];
  EXPECT_LT(RelativeResidual(a, xd.v, b.v), 1e-5);
  free_vector(x, 1, n);
  free_matrix(f, 1, n, 1, n);
}

TEST(LinearSystems, KeepLeavesTheMatrixAlone) {
  DMat a(2);
  a[1][1] = 4, a[1][2] = 1, a[2][1] = 2, a[2][2] = 3;
  DVec b(2);
  b[1] = 6, b[2] = 8;  // x = (1, 2)
  ASSERT_EQ(dLUSolve(a.m, b.v, 2, true), kLuOk);
  EXPECT_NEAR(b[1], 1, 1e-14);
  EXPECT_NEAR(b[2], 2, 1e-14);
  EXPECT_EQ(a[2][1], 2.0);
  b[1] = 6, b[2] = 8;
  ASSERT_EQ(dLUSolve(a.m, b.v, 2, false), kLuOk);
  EXPECT_NEAR(b[2], 2, 1e-14);
  EXPECT_NE(a[2][1], 2.0);  // overwritten by its decomposition
}

TEST(LinearSystems, OfTwoEqualScaledPivotsTheLaterRowWins) {
  // Both rows scale to 1: the candidates of column 1 are 1 and 1.
  double** a = dmatrix(1, 2, 1, 2);
  a[1][1] = 1, a[1][2] = 0, a[2][1] = 1, a[2][2] = 0.5;
  int index[3];
  double d;
  ASSERT_EQ(dludcmp(a, 2, index, &d), kLuOk);
  EXPECT_EQ(index[1], 2);
  EXPECT_EQ(d, -1.0);
  double b[3] = {0, 1, 2};  // x = (1, 2)
  dlubksb(a, 2, index, b);
  EXPECT_NEAR(b[1], 1, 1e-15);
  EXPECT_NEAR(b[2], 2, 1e-15);
  free_dmatrix(a, 1, 2, 1, 2);
}

TEST(LinearSystems, AnAllZeroRowIsReportedAndFailsEverySolver) {
  testkit::ScriptedDialogHost host;
  DMat a(3);
  const double values[3][3] = {{1, 2, 0}, {0, 0, 0}, {0, 1, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i + 1][j + 1] = values[i][j];
  DVec b(3), x(3), p(3);
  b[1] = 1, b[2] = 2, b[3] = 3;
  EXPECT_EQ(dLUSolve(a.m, b.v, 3, true), kLuSingular);
  EXPECT_EQ(b[1], 1.0);  // unchanged
  x[1] = x[2] = x[3] = 7;
  int status = -1;
  EXPECT_FALSE(dCholSolve(a.m, b.v, 3, x.v, p.v, &status));  // not positive definite, then LU
  EXPECT_EQ(status, kCholSingular);
  EXPECT_EQ(x[1], 0.0);
  EXPECT_EQ(x[3], 0.0);
  EXPECT_FALSE(dCholSolve(a.m, b.v, 3, x.v, p.v, 0));  // callers without a status
  ASSERT_EQ(host.messageTexts().size(), 3u);
  for (const std::string& text : host.messageTexts()) EXPECT_EQ(text, "Singular matrix in routine ludcmp");
}

TEST(Cholesky, DecompositionLeavesTheUpperTriangleAndFlagsAFailingRow) {
  // a = L·Lᵀ with L = [[2, 0, 0], [1, 3, 0], [-1, 2, 1]]; the lower triangle is filled with junk.
  DMat a(3);
  const double upper[3][3] = {{4, 2, -2}, {99, 10, 5}, {99, 99, 6}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i + 1][j + 1] = upper[i][j];
  DVec p(3);
  ASSERT_TRUE(dcholdc(a.m, 3, p.v));
  EXPECT_DOUBLE_EQ(p[1], 2);
  EXPECT_DOUBLE_EQ(p[2], 3);
  EXPECT_DOUBLE_EQ(p[3], 1);
  EXPECT_DOUBLE_EQ(a[2][1], 1);
  EXPECT_DOUBLE_EQ(a[3][1], -1);
  EXPECT_DOUBLE_EQ(a[3][2], 2);
  EXPECT_EQ(a[1][2], 2.0);
  EXPECT_EQ(a[2][3], 5.0);
  EXPECT_EQ(a[3][3], 6.0);

  DVec b(3), x(3);
  b[1] = 2, b[2] = 22, b[3] = 15;  // a·(1, 1, 2)
  dcholsl(a.m, 3, p.v, b.v, x.v);
  EXPECT_NEAR(x[1], 1, 1e-14);
  EXPECT_NEAR(x[2], 1, 1e-14);
  EXPECT_NEAR(x[3], 2, 1e-14);
  EXPECT_EQ(b[2], 22.0);
  dcholsl(a.m, 3, p.v, b.v, b.v);  // in place
  EXPECT_NEAR(b[3], 2, 1e-14);

  a[3][3] = 4;  // 4 - 1 - 4 < 0: not positive definite at row 3
  p[3] = 5;
  EXPECT_FALSE(dcholdc(a.m, 3, p.v));
  EXPECT_EQ(p[3], 0.0);
  a[3][3] = std::nan("");
  EXPECT_FALSE(dcholdc(a.m, 3, p.v));
}

TEST(Cholesky, FloatDecompositionMatchesTheDoubleOne) {
  float** a = matrix(1, 2, 1, 2);
  a[1][1] = 4, a[1][2] = 2, a[2][2] = 10;
  float p[3], x[3];
  const float b[3] = {0, 6, 12};  // x = (1, 1)
  ASSERT_TRUE(choldc(a, 2, p));
  cholsl(a, 2, p, b, x);
  EXPECT_FLOAT_EQ(x[1], 1);
  EXPECT_FLOAT_EQ(x[2], 1);
  a[2][2] = 1;
  EXPECT_FALSE(choldc(a, 2, p));
  free_matrix(a, 1, 2, 1, 2);
}

TEST(Cholesky, SolvesRandomSpdSystemsAndLeavesTheInputs) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int n : {1, 5, 50, 200}) {
    DMat a(n);
    RandomSpd(a, rng);
    DVec b(n), x(n), p(n);
    for (int i = 1; i <= n; ++i) b[i] = u(rng);
    const double corner = a[n][1], first = b[1];
    int status = -1;
    EXPECT_TRUE(dCholSolve(a.m, b.v, n, x.v, p.v, &status)) << n;
    EXPECT_EQ(status, kCholOk);
    EXPECT_LT(RelativeResidual(a, x.v, b.v), 1e-10) << n;
    EXPECT_EQ(a[n][1], corner);
    EXPECT_EQ(b[1], first);
    EXPECT_TRUE(dCholSolveReduced(a.m, b.v, n, x.v, p.v));
    EXPECT_LT(RelativeResidual(a, x.v, b.v), 1e-10) << n;
  }
}

TEST(Cholesky, IndefiniteSystemsFallBackToLu) {
  // Symmetric, indefinite, non-singular: eigenvalues 3 and -1.
  DMat a(2);
  a[1][1] = 1, a[1][2] = 2, a[2][1] = 2, a[2][2] = 1;
  DVec b(2), x(2), p(2);
  b[1] = 5, b[2] = 4;  // x = (1, 2)
  int status = -1;
  EXPECT_FALSE(dCholSolve(a.m, b.v, 2, x.v, p.v, &status));
  EXPECT_EQ(status, kCholOk);
  EXPECT_NEAR(x[1], 1, 1e-14);
  EXPECT_NEAR(x[2], 2, 1e-14);
  EXPECT_FALSE(dCholSolveReduced(a.m, b.v, 2, x.v, p.v, &status));
  EXPECT_NEAR(x[2], 2, 1e-14);
  EXPECT_EQ(a[1][2], 2.0);
}

TEST(Cholesky, ReducedSolveDropsVariablesWithoutInformation) {
  // Rows (and columns) 2 and 5 of an SPD system set to zero: those unknowns get 0 and the other
  // three solve their own system, checked against the residual of that sub-system.
  std::mt19937 rng(8);
  DMat full(5);
  RandomSpd(full, rng);
  for (int k = 1; k <= 5; ++k) full[2][k] = full[k][2] = full[5][k] = full[k][5] = 0;
  DVec b(5), x(5), p(5);
  for (int i = 1; i <= 5; ++i) b[i] = i;
  int status = -1;
  EXPECT_TRUE(dCholSolveReduced(full.m, b.v, 5, x.v, p.v, &status));
  EXPECT_EQ(status, kCholOk);
  EXPECT_EQ(x[2], 0.0);
  EXPECT_EQ(x[5], 0.0);
  const int kept[] = {1, 3, 4};
  DMat sub(3);
  DVec subB(3), subX(3);
  for (int r = 0; r < 3; ++r) {
    subB[r + 1] = b[kept[r]];
    subX[r + 1] = x[kept[r]];
    for (int c = 0; c < 3; ++c) sub[r + 1][c + 1] = full[kept[r]][kept[c]];
  }
  EXPECT_LT(RelativeResidual(sub, subX.v, subB.v), 1e-10);

  // The same with an indefinite rest: solved by LU, and still true because rows were dropped.
  DMat a(3);
  const double values[3][3] = {{1, 0, 2}, {0, 0, 0}, {2, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i + 1][j + 1] = values[i][j];
  DVec c(3), y(3), q(3);
  c[1] = 5, c[2] = 9, c[3] = 4;
  EXPECT_TRUE(dCholSolveReduced(a.m, c.v, 3, y.v, q.v));
  EXPECT_NEAR(y[1], 1, 1e-14);
  EXPECT_EQ(y[2], 0.0);
  EXPECT_NEAR(y[3], 2, 1e-14);

  // Nothing left at all: every unknown is 0.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a[i][j] = 0;
  y[1] = 7;
  EXPECT_TRUE(dCholSolveReduced(a.m, c.v, 3, y.v, q.v));
  EXPECT_EQ(y[1], 0.0);
}
