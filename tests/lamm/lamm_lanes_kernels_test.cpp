// The inner loops of the side-by-side solutions (lamm_lanes_kernels.h) against what they stand
// for: the products the substitutions read against their definitions and the system they solve,
// the interpolation onto the scans against the one-curve routine, and the step's change test at
// its threshold against the change itself.  Every case runs on both instruction sets.

#include "lamm/lamm_lanes_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lamm/lamm_lanes.h"
#include "numerics/interpolation.h"

namespace lanes_kernels_test {

constexpr int K = kLammLanes;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::size_t Size(int n) { return static_cast<std::size_t>(n + 2) * K; }

// A diagonally dominant Crank-Nicolson system over rows 1..n, different in every lane.
struct System {
  int n;
  std::vector<double> mSub, mDiag, mSup, aSub, aDiag, aSup, old;
  double endSub = 0.07, endDiag = 0.3, dt = 0.9;
  explicit System(int rows)
      : n(rows),
        mSub(rows + 2),
        mDiag(rows + 2),
        mSup(rows + 2),
        aSub(Size(rows)),
        aDiag(Size(rows)),
        aSup(Size(rows)),
        old(Size(rows)) {
    for (int i = 1; i <= n; ++i) {
      mSub[i] = 0.1 * (1 + 0.01 * i);
      mDiag[i] = 0.5 * (1 + 0.01 * i);
      mSup[i] = 0.12 * (1 + 0.01 * i);
      for (int k = 0; k < K; ++k) {
        aSub[i * K + k] = 0.2 + 0.05 * k;
        aDiag[i * K + k] = -0.6 + 0.01 * i - 0.02 * k;
        aSup[i * K + k] = 0.25 + 0.01 * k;
        old[i * K + k] = 1 + std::cos(0.5 * i * (k + 1));
      }
    }
  }
};

// The factorisation's arrays.
struct Factors {
  std::vector<double> bS, bD, bU, inv, si, gam;
  explicit Factors(int n) : bS(Size(n)), bD(Size(n)), bU(Size(n)), inv(Size(n)), si(Size(n)), gam(Size(n)) {}
};

// Lane k of the substitutions four rows at a time, one number at a time: the forward blocks from
// row first + 1 on, the backward ones from row n - 1 down, each with the products of the
// multipliers the header defines, formed here from the stored multipliers.  rhs(i): row i's
// right-hand side.
template <class Rhs>
std::vector<double> BlockedSubstitution(const Factors& f, int first, int n, int k, Rhs rhs) {
  auto at = [k](const std::vector<double>& v, int i) { return v[i * K + k]; };
  auto si = [&](int i) { return at(f.si, i); };
  auto gam = [&](int i) { return at(f.gam, i); };
  auto inv = [&](int i) { return at(f.inv, i); };
  auto fwd2 = [&](int i) { return si(i) * si(i - 1); };
  auto fwd3 = [&](int i) { return 0.0 - si(i) * fwd2(i - 1); };
  auto fwd4 = [&](int i) { return 0.0 - si(i) * fwd3(i - 1); };
  auto back2 = [&](int i) { return gam(i + 1) * gam(i + 2); };
  auto back3 = [&](int i) { return 0.0 - gam(i + 1) * back2(i + 1); };
  auto back4 = [&](int i) { return 0.0 - gam(i + 1) * back3(i + 1); };
  std::vector<double> x(n + 2, 0.0);
  double u = rhs(first) * inv(first);
  x[first] = u;
  int i = first + 1;
  for (; i + 3 <= n; i += 4) {
    const double a0 = rhs(i) * inv(i);
    const double a1 = rhs(i + 1) * inv(i + 1) - si(i + 1) * a0;
    const double a2 = rhs(i + 2) * inv(i + 2) - si(i + 2) * a1;
    const double a3 = rhs(i + 3) * inv(i + 3) - si(i + 3) * a2;
    x[i] = a0 - si(i) * u;
    x[i + 1] = a1 + fwd2(i + 1) * u;
    x[i + 2] = a2 + fwd3(i + 2) * u;
    u = x[i + 3] = a3 + fwd4(i + 3) * u;
  }
  for (; i <= n; ++i) u = x[i] = rhs(i) * inv(i) - si(i) * u;
  for (i = n - 1; i - 3 >= first; i -= 4) {
    const double b0 = x[i];
    const double b1 = x[i - 1] - gam(i) * b0;
    const double b2 = x[i - 2] - gam(i - 1) * b1;
    const double b3 = x[i - 3] - gam(i - 2) * b2;
    x[i] = b0 - gam(i + 1) * u;
    x[i - 1] = b1 + back2(i - 1) * u;
    x[i - 2] = b2 + back3(i - 2) * u;
    u = x[i - 3] = b3 + back4(i - 3) * u;
  }
  for (; i >= first; --i) u = x[i] = x[i] - gam(i + 1) * u;
  return x;
}

// The substitutions four rows at a time give the bits of the blocked recurrence with the products
// the header defines, from any first row at or above the factorisation's, whatever the arrays held
// before; and from the factorisation's first row they solve the system (checked by multiplying
// back), also on arrays a factorisation from a lower row filled first.
TEST(LaneKernelForm, TheBlockedSubstitutionsHaveTheirDefinitionsBitsAndSolveTheSystem) {
  struct Case {
    int n, from, refactorFrom, first;
  };
  const Case cases[] = {{7, 1, 1, 1},   {8, 2, 1, 3},   {23, 1, 5, 1}, {23, 5, 3, 6}, {41, 9, 1, 9},
                        {41, 9, 1, 14}, {12, 9, 9, 10}, {64, 3, 3, 3}, {64, 3, 3, 6}};
  for (const LaneKernelTable* t : {&LaneKernels(), &LaneKernelsBaseline()})
    for (const Case& cs : cases) {
      const System s(cs.n);
      const int n = cs.n, first = cs.first;
      Factors f(n);
      for (int from : {cs.refactorFrom, cs.from})
        ASSERT_EQ(t->form(s.dt, from, n, s.mSub.data(), s.mDiag.data(), s.mSup.data(), s.endSub, s.endDiag,
                          s.aSub.data(), s.aDiag.data(), s.aSup.data(), f.bS.data(), f.bD.data(), f.bU.data(),
                          f.inv.data(), f.si.data(), f.gam.data()),
                  0);
      const int from = cs.from;
      for (int k = 0; k < K; ++k) EXPECT_EQ(f.si[from * K + k], 0.0);
      // L x = B old over rows first..n, rows below first taken as 0; and with the right-hand side
      // given.
      std::vector<double> x(Size(n), 0.0), y(Size(n), 0.0), rhs(Size(n), kNaN);
      t->solveStep(first, n, f.bS.data(), f.bD.data(), f.bU.data(), s.old.data(), f.inv.data(), f.si.data(),
                   f.gam.data(), x.data(), nullptr, 0);
      for (int i = first; i <= n; ++i)
        for (int k = 0; k < K; ++k) rhs[i * K + k] = std::sin(0.7 * i + k);
      t->substitute(first, n, f.inv.data(), f.si.data(), f.gam.data(), rhs.data(), y.data(), nullptr, 0);
      for (int k = 0; k < K; ++k) {
        auto at = [k](const std::vector<double>& v, int i) { return v[i * K + k]; };
        const std::vector<double> wantX = BlockedSubstitution(f, first, n, k, [&](int i) {
          return at(f.bD, i) * at(s.old, i) + at(f.bS, i) * at(s.old, i - 1) + at(f.bU, i) * at(s.old, i + 1);
        });
        const std::vector<double> wantY =
            BlockedSubstitution(f, first, n, k, [&](int i) { return at(rhs, i); });
        for (int i = first; i <= n; ++i) {
          EXPECT_EQ(at(x, i), wantX[i]) << "n " << n << " first " << first << " lane " << k << " row " << i;
          EXPECT_EQ(at(y, i), wantY[i]) << "n " << n << " first " << first << " lane " << k << " row " << i;
        }
      }
      const double h = s.dt / 2;
      if (first != from) continue;
      for (int k = 0; k < K; ++k)
        for (int i = first; i <= n; ++i) {
          auto v = [&](const std::vector<double>& a, int row) {
            return row < first || row > n ? 0.0 : a[row * K + k];
          };
          const double ms = i == 1 ? 0 : (i == n ? s.endSub : s.mSub[i]),
                       md = i == n ? s.endDiag : s.mDiag[i];
          const double mu = i == n ? 0 : s.mSup[i];
          const double as = i == 1 ? 0 : s.aSub[i * K + k], ad = s.aDiag[i * K + k];
          const double au = i == n ? 0 : s.aSup[i * K + k];
          const double lhs =
              (ms - h * as) * v(x, i - 1) + (md - h * ad) * v(x, i) + (mu - h * au) * v(x, i + 1);
          const double oldBelow = i == 1 ? 0 : s.old[(i - 1) * K + k];
          const double rhsB = (ms + h * as) * oldBelow + (md + h * ad) * s.old[i * K + k] +
                              (i < n ? (mu + h * au) * s.old[(i + 1) * K + k] : 0);
          EXPECT_NEAR(lhs, rhsB, 1e-12) << "n " << n << " first " << first << " lane " << k << " row " << i;
        }
    }
}

// The profiles of every lane onto the scan's radii give the bits of the one-curve routine, for
// every lane written or some left out, and leave alone the points outside the grid.
TEST(LaneKernelCubic, EveryLaneGetsTheBitsOfTheOneCurveInterpolation) {
  const int N = 57;
  std::vector<double> X(N + 2), c(Size(N));
  for (int i = 1; i <= N; ++i) {
    X[i] = 6.0 + 1.2 * std::pow((i - 1.0) / (N - 1), 1.3);  // finer near the meniscus
    for (int k = 0; k < K; ++k)
      c[i * K + k] = 0.5 * (1 + std::tanh(12 * (X[i] - 6.3 - 0.15 * k))) + 0.02 * std::sin(9 * X[i] + k);
  }
  X[N + 1] = X[N];
  struct Case {
    int count;
    int used;
    int nullLane;  // -1: none
    int outside;   // points at each end beyond the grid, left alone
  };
  const Case cases[] = {{40, K, -1, 0}, {37, K, -1, 0}, {13, K - 1, -1, 0}, {22, K, 1, 0}, {31, K, -1, 3}};
  const float kUntouched = -7.0f;
  for (const LaneKernelTable* t : {&LaneKernels(), &LaneKernelsBaseline()})
    for (const Case& cs : cases) {
      const int m = cs.count;
      std::vector<float> x(m + 1);
      for (int q = 1; q <= m; ++q) x[q] = static_cast<float>(6.01 + 1.18 * (q - 1.0) / (m - 1));
      // Where each point falls and its Hermite weights, as the batch lays them out.
      std::vector<int> interval(m + 1, 0);
      std::vector<double> hq(m + 1), a(m + 1), b(m + 1), d(m + 1), e(m + 1);
      int k = 1;
      for (int q = 1; q <= m; ++q) {
        if (q <= cs.outside || q > m - cs.outside) continue;
        while (k < N - 1 && X[k + 1] < x[q]) ++k;
        const double h = X[k + 1] - X[k], u = (static_cast<double>(x[q]) - X[k]) / h;
        interval[q] = k;
        hq[q] = h;
        a[q] = 2 * u * u * u - 3 * u * u + 1;
        b[q] = u * u * u - 2 * u * u + u;
        d[q] = -2 * u * u * u + 3 * u * u;
        e[q] = u * u * u - u * u;
      }
      LaneCubicPoints p;
      p.count = m;
      p.firstNode = interval[1 + cs.outside];
      p.lastNode = interval[m - cs.outside] + 1;
      p.interval = interval.data();
      p.h = hq.data();
      p.a = a.data();
      p.b = b.data();
      p.d = d.data();
      p.e = e.data();
      std::vector<std::vector<float>> rows(K, std::vector<float>(m + 1, kUntouched));
      float* out[K] = {};
      for (int lane = 0; lane < cs.used; ++lane)
        if (lane != cs.nullLane) out[lane] = rows[lane].data();
      std::vector<double> slope(Size(N));
      t->cubicRows(p, X.data(), N, c.data(), slope.data(), out, cs.used);
      for (int lane = 0; lane < K; ++lane) {
        std::vector<double> y(N + 2);
        for (int i = 1; i <= N; ++i) y[i] = c[i * K + lane];
        std::vector<float> want(m + 1, kUntouched);
        InterpolateMonotoneCubicFD(m, x.data(), want.data(), N, X.data(), y.data());
        const bool written = lane < cs.used && lane != cs.nullLane;
        for (int q = 1; q <= m; ++q) {
          const bool inside = interval[q] >= 1;
          EXPECT_EQ(rows[lane][q], written && inside ? want[q] : kUntouched)
              << "count " << m << " lane " << lane << " point " << q;
        }
      }
    }
}

// The step's change test at its threshold: with the limit just below and just above the largest
// relative change the verdict flips, as the change itself says, on profiles whose rows are above
// the reference level in every lane over most of the window, below it near each lane's edge, and
// with the largest change in the plateau or near the edge.
TEST(LaneKernelCheck, TheVerdictFlipsWhereTheChangeSaysItShould) {
  const int n = 73;
  for (const LaneKernelTable* t : {&LaneKernels(), &LaneKernelsBaseline()})
    for (int bump : {8, 18, 50, 71}) {
      std::vector<double> c(Size(n)), old(Size(n)), h1(Size(n)), h2(Size(n));
      int lo[K];
      double active[K];
      for (int k = 0; k < K; ++k) {
        lo[k] = 3 + k;
        active[k] = 1;
      }
      for (int i = 1; i <= n; ++i)
        for (int k = 0; k < K; ++k) {
          const double x = 0.3 * (i - 12 - k);
          auto profile = [&](double shift) { return 0.5 * (1 + std::tanh(x - shift)) * (1 + 0.003 * i); };
          old[i * K + k] = i < lo[k] ? 0 : profile(0.2);
          c[i * K + k] = i < lo[k] ? 0 : profile(0);
          h1[i * K + k] = profile(0.35);
          h2[i * K + k] = profile(0.5);
        }
      c[bump * K + 2] *= 1.05;  // one lane's largest change where the case puts it
      bool negative = false;
      const double change = t->relativeChange(lo, n, c.data(), old.data(), 1.0, 0.0, active, &negative);
      ASSERT_GT(change, 0);
      double cmax[K], cmin[K];
      t->rowStats(1, n, lo, c.data(), active, cmax, cmin);
      const double coef[6] = {2, 1.5, 1.2, 0.9, 0.7, 0.5};
      for (double factor : {0.999, 1.001}) {
        double third = 0;
        const int verdict =
            t->checkStep(lo, n, c.data(), old.data(), h1.data(), h2.data(), cmax, cmin, 1.0, 0.0, active,
                         factor * change, 1e300, 1, n - 1, coef, &third, &negative);
        EXPECT_EQ(verdict & 1, factor < 1 ? 1 : 0) << "bump " << bump << " factor " << factor;
        const int quiet = t->checkStep(lo, n, c.data(), old.data(), h1.data(), h2.data(), cmax, cmin, 1.0,
                                       0.0, active, 1e10, factor * change, 1, n - 1, coef, &third, &negative);
        EXPECT_EQ(quiet, factor < 1 ? 2 : 0) << "bump " << bump << " factor " << factor;
      }
    }
}

}  // namespace lanes_kernels_test
