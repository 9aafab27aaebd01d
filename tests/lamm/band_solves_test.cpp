// The band toolkit against dense linear algebra written out in full: the product against the
// matrix-vector sum, the solves against Gaussian elimination with partial pivoting.

#include "lamm/band_solves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Band {
  explicit Band(int n) : n(n), lower(n + 1), diag(n + 1), upper(n + 1) {}
  int n;
  std::vector<double> lower, diag, upper;
  // The dense matrix, 0-based.
  std::vector<std::vector<double>> Dense() const {
    std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
    for (int i = 1; i <= n; ++i) {
      if (i > 1) a[i - 1][i - 2] = lower[i];
      a[i - 1][i - 1] = diag[i];
      if (i < n) a[i - 1][i] = upper[i];
    }
    return a;
  }
};

// A Crank-Nicolson-like system: diagonally dominant or, with weak, merely non-singular.
Band RandomBand(int n, unsigned seed, bool weak) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Band b(n);
  for (int i = 1; i <= n; ++i) {
    b.lower[i] = i > 1 ? u(rng) : 0;
    b.upper[i] = i < n ? u(rng) : 0;
    b.diag[i] = (weak ? 0.5 : 2.5) + u(rng);
  }
  return b;
}

std::vector<double> DenseSolve(std::vector<std::vector<double>> a, std::vector<double> b) {
  const int n = static_cast<int>(a.size());
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[p][k])) p = i;
    std::swap(a[k], a[p]);
    std::swap(b[k], b[p]);
    for (int i = k + 1; i < n; ++i) {
      const double f = a[i][k] / a[k][k];
      for (int j = k; j < n; ++j) a[i][j] -= f * a[k][j];
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(n);
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < n; ++j) s -= a[i][j] * x[j];
    x[i] = s / a[i][i];
  }
  return x;
}

}  // namespace

TEST(BandSolves, ProductAndSolvesAgreeWithDenseAlgebra) {
  for (int n : {1, 2, 3, 10, 200}) {
    for (bool weak : {false, true}) {
      const Band b = RandomBand(n, 17u + n, weak);
      const auto dense = b.Dense();
      std::mt19937 rng(5);
      std::uniform_real_distribution<double> u(-1, 1);
      std::vector<double> x(n + 1), rhs(n + 1), out(n + 1);
      for (int i = 1; i <= n; ++i) x[i] = u(rng);
      TridiagProduct(b.lower.data(), b.diag.data(), b.upper.data(), x.data(), out.data(), n);
      for (int i = 0; i < n; ++i) {
        double s = 0;
        for (int j = 0; j < n; ++j) s += dense[i][j] * x[j + 1];
        EXPECT_NEAR(out[i + 1], s, 1e-14) << n << " " << i;
        rhs[i + 1] = s;
      }
      const std::vector<double> ref = DenseSolve(dense, std::vector<double>(rhs.begin() + 1, rhs.end()));
      std::vector<double> gamma(n + 1), pivot(n + 1), solved(n + 1), factored(n + 1);
      ASSERT_EQ(TridiagSolve(b.lower.data(), b.diag.data(), b.upper.data(), rhs.data(), solved.data(),
                             gamma.data(), n),
                kBandSolved);
      ASSERT_EQ(TridiagFactorSolve(b.lower.data(), b.diag.data(), b.upper.data(), rhs.data(), factored.data(),
                                   gamma.data(), pivot.data(), n),
                kBandSolved);
      // Without pivoting the Thomas algorithm is stable for these systems; 1e-9 leaves room for
      // the growth of the weakly dominant ones.
      for (int i = 1; i <= n; ++i) {
        EXPECT_NEAR(solved[i], ref[i - 1], 1e-9 * (1 + std::fabs(ref[i - 1]))) << n << " " << i;
        EXPECT_EQ(std::memcmp(&solved[i], &factored[i], sizeof(double)), 0) << n << " " << i;
      }
    }
  }
}

// A re-solve with kept factors is the fresh solve, bit for bit, for a new right-hand side; in place
// too (solution and right-hand side the same array).
TEST(BandSolves, ResolveWithKeptFactorsEqualsAFreshSolve) {
  const int n = 50;
  const Band b = RandomBand(n, 3, true);
  std::vector<double> gamma(n + 1), pivot(n + 1), x(n + 1), rhs1(n + 1, 1.0), rhs2(n + 1);
  for (int i = 1; i <= n; ++i) rhs2[i] = std::sin(0.3 * i);
  for (int first : {1, 7}) {
    ASSERT_EQ(TridiagFactorSolve(b.lower.data(), b.diag.data(), b.upper.data(), rhs1.data(), x.data(),
                                 gamma.data(), pivot.data(), n, first),
              kBandSolved);
    std::vector<double> again(n + 1), fresh(n + 1), g2(n + 1), p2(n + 1), inPlace = rhs2;
    TridiagResolve(b.lower.data(), gamma.data(), pivot.data(), rhs2.data(), again.data(), n, first);
    TridiagResolve(b.lower.data(), gamma.data(), pivot.data(), inPlace.data(), inPlace.data(), n, first);
    TridiagFactorSolve(b.lower.data(), b.diag.data(), b.upper.data(), rhs2.data(), fresh.data(), g2.data(),
                       p2.data(), n, first);
    EXPECT_EQ(std::memcmp(again.data() + 1, fresh.data() + 1, n * sizeof(double)), 0) << first;
    EXPECT_EQ(std::memcmp(inPlace.data() + 1, fresh.data() + 1, n * sizeof(double)), 0) << first;
  }
}

// Below a truncated lower end (first > 3) rows 1..first - 2 are 0 whatever the right-hand side, and
// the equations of the rows from first on hold.
TEST(BandSolves, TruncatedRowsAreZero) {
  const int n = 30, first = 8;
  const Band b = RandomBand(n, 9, false);
  std::vector<double> rhs(n + 1), x(n + 1, 7.0), gamma(n + 1), pivot(n + 1);
  for (int i = 1; i <= n; ++i) rhs[i] = 1 + 0.1 * i;
  ASSERT_EQ(TridiagFactorSolve(b.lower.data(), b.diag.data(), b.upper.data(), rhs.data(), x.data(),
                               gamma.data(), pivot.data(), n, first),
            kBandSolved);
  for (int i = 1; i <= first - 2; ++i) EXPECT_EQ(x[i], 0.0) << i;
  // Row first - 1 starts the elimination afresh (its pivot is the full elimination's); the
  // equations of the rows below it hold.
  std::vector<double> out(n + 1);
  TridiagProduct(b.lower.data(), b.diag.data(), b.upper.data(), x.data(), out.data(), n);
  for (int i = first; i <= n; ++i) EXPECT_NEAR(out[i], rhs[i], 1e-12) << i;
}

// Every pivot is tested: zero or non-finite, first or later.
TEST(BandSolves, EveryPivotIsTested) {
  const int n = 10;
  struct Case {
    int row;
    double value;  // what the pivot becomes
    int status;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const Case& c :
       {Case{1, 0.0, kBandFirstPivot}, Case{1, nan, kBandFirstPivot}, Case{5, 0.0, kBandLaterPivot},
        Case{5, nan, kBandLaterPivot}, Case{5, inf, kBandLaterPivot}, Case{10, 0.0, kBandLaterPivot}}) {
    for (bool keep : {false, true}) {
      Band b(n);
      for (int i = 1; i <= n; ++i) b.lower[i] = b.upper[i] = 1, b.diag[i] = 3;
      // The pivot of row c.row is diag - lower * upper / previous pivot.
      double p = b.diag[1];
      for (int i = 2; i < c.row; ++i) p = b.diag[i] - b.lower[i] * b.upper[i - 1] / p;
      b.diag[c.row] = c.row == 1 ? c.value : c.value + b.lower[c.row] * b.upper[c.row - 1] / p;
      if (c.row > 1 && !std::isfinite(c.value)) b.diag[c.row] = c.value;
      std::vector<double> rhs(n + 1, 1.0), x(n + 1, -5.0), gamma(n + 1), pivot(n + 1);
      const int status = keep ? TridiagFactorSolve(b.lower.data(), b.diag.data(), b.upper.data(), rhs.data(),
                                                   x.data(), gamma.data(), pivot.data(), n)
                              : TridiagSolve(b.lower.data(), b.diag.data(), b.upper.data(), rhs.data(),
                                             x.data(), gamma.data(), n);
      EXPECT_EQ(status, c.status) << c.row << " " << c.value << " " << keep;
      if (c.status == kBandFirstPivot) {
        for (int i = 1; i <= n; ++i) EXPECT_EQ(x[i], -5.0);  // untouched
      }
    }
  }
}

namespace {

// left = M - (dt/2) A and right = M + (dt/2) A entry by entry, bit for bit, for every row count
// around the groups of eight and four rows, rows past n untouched, on each path (eight rows at a
// time where the processor has AVX-512, four, one).
TEST(BandSolves, CrankNicolsonBandsAreMassMinusAndPlusHalfTheStepTimesTransport) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  const double dt = 0.37;
  for (int n = 1; n <= 29; ++n)
    for (int rows : {8, 4, 1}) {
      SCOPED_TRACE(testing::Message() << n << " rows, " << rows << " at a time");
      const int previous = SetCrankNicolsonRowsAtATime(rows);
      const int size = n + 4;  // room for untouched rows
      std::vector<double> m[3], a[3], l[3], r[3];
      for (int k = 0; k < 3; ++k) {
        m[k].resize(size);
        a[k].resize(size);
        for (double& v : m[k]) v = u(rng);
        for (double& v : a[k]) v = u(rng);
        l[k].assign(size, 99.0);
        r[k].assign(size, -99.0);
      }
      CrankNicolsonBands({m[0].data(), m[1].data(), m[2].data()}, {a[0].data(), a[1].data(), a[2].data()}, dt,
                         {l[0].data(), l[1].data(), l[2].data()}, {r[0].data(), r[1].data(), r[2].data()}, n);
      SetCrankNicolsonRowsAtATime(previous);
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < size; ++i) {
          const bool row = i >= 1 && i <= n;
          const volatile double step = 0.5 * dt * a[k][i];  // one product, then one sum: no fused form
          EXPECT_EQ(l[k][i], row ? m[k][i] - step : 99.0) << "band " << k << ", row " << i;
          EXPECT_EQ(r[k][i], row ? m[k][i] + step : -99.0) << "band " << k << ", row " << i;
        }
    }
}

}  // namespace
