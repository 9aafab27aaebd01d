// The moving hat's whole-period step, c -> L^-1 B c with the substitutions run in lanes side by
// side, against the plain computation it replaces: the band product followed by the Thomas
// algorithm row after row (band_solves.h).  Both are exact in exact arithmetic; in floating point
// they group the same products differently, so the truth is agreement to round-off, and the
// residual of L x = B c as an independent check.

#include "lamm/period_step_operator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "lamm/band_solves.h"
#include "lamm/lamm_ideal.h"

namespace {

struct Band {
  explicit Band(int n) : lower(n + 1, 0.0), diag(n + 1, 0.0), upper(n + 1, 0.0) {}
  ConstBandTriple View() const { return {lower.data(), diag.data(), upper.data()}; }
  std::vector<double> lower, diag, upper;
};

// The computation the operator replaces: B c, then the Thomas algorithm with its divisions.
std::vector<double> PlainStep(const Band& right, const Band& left, const std::vector<double>& c, int n) {
  std::vector<double> rhs(n + 1), x(n + 1), gamma(n + 1);
  TridiagProduct(right.lower.data(), right.diag.data(), right.upper.data(), c.data(), rhs.data(), n);
  EXPECT_EQ(TridiagSolve(left.lower.data(), left.diag.data(), left.upper.data(), rhs.data(), x.data(),
                         gamma.data(), n),
            kBandSolved);
  return x;
}

double Largest(const std::vector<double>& v, int n) {
  double m = 0;
  for (int i = 1; i <= n; ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

double LargestDifference(const std::vector<double>& a, const std::vector<double>& b, int n) {
  double m = 0;
  for (int i = 1; i <= n; ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

// Largest |(L x - B c)_i| over the largest sum of the magnitudes of a row's products in L x: the
// backward error, which round-off keeps near 1e-16 however ill-conditioned L.
double Residual(const Band& right, const Band& left, const std::vector<double>& c,
                const std::vector<double>& x, int n) {
  std::vector<double> lx(n + 1), bc(n + 1);
  TridiagProduct(left.lower.data(), left.diag.data(), left.upper.data(), x.data(), lx.data(), n);
  TridiagProduct(right.lower.data(), right.diag.data(), right.upper.data(), c.data(), bc.data(), n);
  double scale = 0;
  for (int i = 1; i <= n; ++i) {
    double row = std::fabs(left.diag[i] * x[i]);
    if (i > 1) row += std::fabs(left.lower[i] * x[i - 1]);
    if (i < n) row += std::fabs(left.upper[i] * x[i + 1]);
    scale = std::max(scale, row);
  }
  return LargestDifference(lx, bc, n) / scale;
}

// Kinds of left matrices:
//   random: off-diagonals in [-1, 1], diagonal 2.5 +- 1 (decay factors about 0.5 per row);
//   diffusive: the Crank-Nicolson matrix of a step far longer than the diffusion time of one
//     element, 1 + 40 (2, -1, -1) plus a little convection, whose factors approach 1 and decay
//     slowly along a lane.
enum class Kind { kRandom, kDiffusive };

void Fill(Kind kind, std::mt19937& rng, Band& right, Band& left, std::vector<double>& c, int n) {
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 1; i <= n; ++i) {
    if (kind == Kind::kRandom) {
      left.lower[i] = u(rng);
      left.upper[i] = u(rng);
      left.diag[i] = 2.5 + u(rng);
    } else {
      left.lower[i] = -40 - 0.5 + 0.01 * u(rng);
      left.upper[i] = -40 + 0.5 + 0.01 * u(rng);
      left.diag[i] = 81;
    }
    right.lower[i] = u(rng);
    right.diag[i] = 2 + u(rng);
    right.upper[i] = u(rng);
    c[i] = 1 + u(rng);
  }
}

TEST(PeriodStep, LanesAgreeWithThePlainProductAndSubstitutionToRoundOff) {
  const struct {
    int n, lanes;
  } sizes[] = {{1, 1},   {2, 1},   {3, 1},   {31, 1},  {127, 1},  {128, 4},  {129, 4},
               {255, 4}, {256, 8}, {257, 8}, {263, 8}, {1000, 8}, {2000, 8}, {2003, 8}};
  std::mt19937 rng(7);
  for (Kind kind : {Kind::kRandom, Kind::kDiffusive})
    for (const auto& size : sizes) {
      const int n = size.n;
      SCOPED_TRACE(testing::Message() << (kind == Kind::kRandom ? "random" : "diffusive") << ", n " << n);
      Band right(n), left(n);
      std::vector<double> c(n + 1), x(n + 1, 0.0);
      Fill(kind, rng, right, left, c, n);
      PeriodStepOperator op;
      ASSERT_EQ(op.Prepare(right.View(), left.View(), n), kBandSolved);
      EXPECT_EQ(op.Lanes(), size.lanes);
      // Twice: the second application must not depend on what the first left in the work arrays.
      for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(op.Apply(c.data(), x.data()));
        const std::vector<double> plain = PlainStep(right, left, c, n);
        EXPECT_LE(LargestDifference(x, plain, n), 1e-14 * Largest(plain, n));
        EXPECT_LE(Residual(right, left, c, x, n), 1e-14);
      }
    }
}

// The eight lanes run in vector registers where the processor has them (two AVX registers, or one
// of AVX-512 that takes each lane's rows eight at a time): each value is the same products and
// sums in the same order as in the lanes one after the other, so the same bits, with and without
// rows left over for the first lane and with lanes that do and do not fill their blocks of eight.
TEST(PeriodStep, VectorLanesGiveTheSameBitsAsScalarLanes) {
  std::mt19937 rng(11);
  for (Kind kind : {Kind::kRandom, Kind::kDiffusive})
    for (int n : {256, 257, 263, 300, 783, 1000, 2003}) {
      SCOPED_TRACE(testing::Message() << (kind == Kind::kRandom ? "random" : "diffusive") << ", n " << n);
      Band right(n), left(n);
      std::vector<double> c(n + 1), avx512(n + 1, 0.0), avx(n + 1, 0.0), scalar(n + 1, 0.0);
      Fill(kind, rng, right, left, c, n);
      PeriodStepOperator op512, avxOp, scalarOp;
      scalarOp.AllowWideLanes(false);
      avxOp.AllowAvx512(false);
      ASSERT_EQ(op512.Prepare(right.View(), left.View(), n), kBandSolved);
      ASSERT_EQ(avxOp.Prepare(right.View(), left.View(), n), kBandSolved);
      ASSERT_EQ(scalarOp.Prepare(right.View(), left.View(), n), kBandSolved);
      EXPECT_FALSE(scalarOp.WideLanes());
      EXPECT_FALSE(avxOp.Avx512Lanes());
#if defined(__x86_64__)
      if (__builtin_cpu_supports("avx")) {
        EXPECT_TRUE(op512.WideLanes());
        EXPECT_TRUE(avxOp.WideLanes());
      }
      if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
          __builtin_cpu_supports("avx512vl")) {
        EXPECT_TRUE(op512.Avx512Lanes());
      }
#endif
      ASSERT_TRUE(op512.Apply(c.data(), avx512.data()));
      ASSERT_TRUE(avxOp.Apply(c.data(), avx.data()));
      ASSERT_TRUE(scalarOp.Apply(c.data(), scalar.data()));
      for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(std::memcmp(&avx512[i], &scalar[i], sizeof(double)), 0) << i;
        ASSERT_EQ(std::memcmp(&avx[i], &scalar[i], sizeof(double)), 0) << i;
      }
      // A value that is not finite is reported on every path.
      c[n / 2] = std::numeric_limits<double>::infinity();
      EXPECT_FALSE(op512.Apply(c.data(), avx512.data()));
      EXPECT_FALSE(avxOp.Apply(c.data(), avx.data()));
      EXPECT_FALSE(scalarOp.Apply(c.data(), scalar.data()));
    }
}

// Where the decay factors would grow (elimination factors above 1), lanes would amplify the
// round-off of their joins: the operator keeps one lane, the plain substitution.
TEST(PeriodStep, GrowingDecayKeepsOneLane) {
  const int n = 600;
  Band right(n), left(n);
  std::vector<double> c(n + 1), x(n + 1);
  for (int i = 1; i <= n; ++i) {
    // Elimination factors near 1.4 on the first three rows of every lane of 75 rows, near 0.2
    // elsewhere: the system is well conditioned, but the decay across a lane's start grows.
    left.lower[i] = (i - 1) % 75 < 3 ? 1.6 : 0.3;
    left.diag[i] = 1.5;
    left.upper[i] = 0.3;
    right.lower[i] = right.upper[i] = 0.5;
    right.diag[i] = 1;
    c[i] = std::sin(0.01 * i);
  }
  PeriodStepOperator op;
  ASSERT_EQ(op.Prepare(right.View(), left.View(), n), kBandSolved);
  EXPECT_EQ(op.Lanes(), 1);
  ASSERT_TRUE(op.Apply(c.data(), x.data()));
  const std::vector<double> plain = PlainStep(right, left, c, n);
  EXPECT_LE(LargestDifference(x, plain, n), 1e-14 * Largest(plain, n));
}

// A zero or non-finite pivot is reported as the Thomas algorithm reports it, and the operator is
// not ready; a value that is not finite in the result is reported by Apply, and the next
// application of finite values is not touched by it.
TEST(PeriodStep, BadPivotsAndNonFiniteValuesAreReported) {
  const int n = 300;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int row;
    double diag;
    int status;
  } cases[] = {{1, 0.0, kBandFirstPivot},
               {1, nan, kBandFirstPivot},
               {2, 0.0, kBandLaterPivot},
               {150, nan, kBandLaterPivot},
               {300, 0.0, kBandLaterPivot}};
  for (const auto& bad : cases) {
    Band right(n), left(n);
    for (int i = 1; i <= n; ++i) {
      left.diag[i] = right.diag[i] = 1;
      left.lower[i] = left.upper[i] = 0;  // pivots are the diagonal itself
    }
    left.diag[bad.row] = bad.diag;
    PeriodStepOperator op;
    EXPECT_EQ(op.Prepare(right.View(), left.View(), n), bad.status) << bad.row;
    EXPECT_FALSE(op.Ready()) << bad.row;
  }

  std::mt19937 rng(3);
  const int m = 2003;  // not a multiple of the lanes: the first lane takes the rows left over
  Band right(m), left(m);
  std::vector<double> c(m + 1), x(m + 1), fresh(m + 1);
  Fill(Kind::kDiffusive, rng, right, left, c, m);
  PeriodStepOperator op, clean;
  ASSERT_EQ(op.Prepare(right.View(), left.View(), m), kBandSolved);
  ASSERT_EQ(clean.Prepare(right.View(), left.View(), m), kBandSolved);
  for (int row : {1, 777, m}) {
    std::vector<double> broken = c;
    broken[row] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(op.Apply(broken.data(), x.data())) << row;
    broken[row] = nan;
    EXPECT_FALSE(op.Apply(broken.data(), x.data())) << row;
    ASSERT_TRUE(op.Apply(c.data(), x.data())) << row;
    ASSERT_TRUE(clean.Apply(c.data(), fresh.data()));
    EXPECT_EQ(x, fresh) << row;
  }
}

// The engine's own whole period: 4 S and 6e-7 cm^2/s at 50000 rpm on the 2000 nodes of the start
// values, 6.0 to 7.2 cm, a boundary 0.1 cm from the meniscus.  The operator against the product
// with B_T and the substitution with L_T's kept factors, and the residual with the engine's bands.
TEST(PeriodStep, MovingHatPeriodAgreesWithTheKeptFactorsToRoundOff) {
  CLammIdeal L;
  L.CLxMeniscus = 6.0;
  L.CLxBottom = 7.2;
  L.CLxS = 4;
  L.CLxD = 6e-7;
  L.CLxOmegaStep = 50000;
  L.CLbMovingHat = true;
  L.CLbClaverie = false;
  L.CLbAutoSGrid = true;
  L.CLxAutoSGridValue = 4;
  const int n = 2000;
  ASSERT_TRUE(L.SetGridSize(n));
  L.CLxT = 0;
  L.BuildHatMatrices();
  L.PrepareHatPeriodStep();
  ASSERT_EQ(L.CLnSingular, 0);
  ASSERT_TRUE(L.CLHatPeriodStep.Ready());
  EXPECT_EQ(L.CLHatPeriodStep.Lanes(), 8);

  std::vector<double> c(n + 1), x(n + 1), rhs(n + 1), kept(n + 1);
  for (int i = 1; i <= n; ++i) c[i] = 0.5 * std::erfc((6.1 - L.CLpHatR[i]) / 0.01);
  ASSERT_TRUE(L.CLHatPeriodStep.Apply(c.data(), x.data()));
  TridiagProduct(L.CLpRightSub, L.CLpRightDiag, L.CLpRightSuper, c.data(), rhs.data(), n);
  L.SolveHatPeriodStep(rhs.data(), kept.data());
  EXPECT_LE(LargestDifference(x, kept, n), 1e-14 * Largest(kept, n));

  Band right(n), left(n);
  std::copy(L.CLpRightSub, L.CLpRightSub + n + 1, right.lower.begin());
  std::copy(L.CLpRightDiag, L.CLpRightDiag + n + 1, right.diag.begin());
  std::copy(L.CLpRightSuper, L.CLpRightSuper + n + 1, right.upper.begin());
  std::copy(L.CLpLeftSub, L.CLpLeftSub + n + 1, left.lower.begin());
  std::copy(L.CLpLeftDiag, L.CLpLeftDiag + n + 1, left.diag.begin());
  std::copy(L.CLpLeftSuper, L.CLpLeftSuper + n + 1, left.upper.begin());
  EXPECT_LE(Residual(right, left, c, x, n), 1e-14);
}

}  // namespace
