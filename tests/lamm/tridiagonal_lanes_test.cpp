// One tridiagonal solve in lanes eliminated side by side (the moving hat's steps that are not whole
// periods) against the Thomas algorithm it replaces.  Both are exact in exact arithmetic; in
// floating point they group the products differently, so the truth is agreement to round-off, and
// the residual of band x = rhs as an independent check.  Systems the lanes cannot take safely are
// declined untouched, for the Thomas algorithm to solve and report.

#include "lamm/tridiagonal_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "lamm/band_solves.h"
#include "lamm/lamm_ideal.h"

namespace {

struct System {
  explicit System(int n) : lower(n + 1, 0.0), diag(n + 1, 0.0), upper(n + 1, 0.0), rhs(n + 1, 0.0), n(n) {}
  ConstBandTriple Band() const { return {lower.data(), diag.data(), upper.data()}; }
  std::vector<double> Thomas() const {
    std::vector<double> x(n + 1), gamma(n + 1);
    EXPECT_EQ(TridiagSolve(lower.data(), diag.data(), upper.data(), rhs.data(), x.data(), gamma.data(), n),
              kBandSolved);
    return x;
  }
  // Largest |(band x - rhs)_i| over the largest sum of the magnitudes of a row's products: the
  // backward error, which round-off keeps near 1e-16 however ill-conditioned the system.
  double Residual(const std::vector<double>& x) const {
    std::vector<double> bx(n + 1);
    TridiagProduct(lower.data(), diag.data(), upper.data(), x.data(), bx.data(), n);
    double worst = 0, scale = 0;
    for (int i = 1; i <= n; ++i) {
      worst = std::max(worst, std::fabs(bx[i] - rhs[i]));
      double row = std::fabs(diag[i] * x[i]);
      if (i > 1) row += std::fabs(lower[i] * x[i - 1]);
      if (i < n) row += std::fabs(upper[i] * x[i + 1]);
      scale = std::max(scale, row);
    }
    return worst / scale;
  }
  std::vector<double> lower, diag, upper, rhs;
  int n;
};

double LargestDifference(const std::vector<double>& a, const std::vector<double>& b, int n, double* scale) {
  double m = 0;
  *scale = 0;
  for (int i = 1; i <= n; ++i) {
    m = std::max(m, std::fabs(a[i] - b[i]));
    *scale = std::max(*scale, std::fabs(b[i]));
  }
  return m;
}

// random: off-diagonals in [-1, 1], diagonal 3 +- 1 (diagonally dominant);
// implicit: the left matrix of a long implicit step, 1 + 40 (2, -1, -1) with a little convection,
//   whose multipliers approach 1, so that a lane's responses reach far along it.
enum class Kind { kRandom, kImplicit };

System Make(Kind kind, int n, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  System s(n);
  for (int i = 1; i <= n; ++i) {
    if (kind == Kind::kRandom) {
      s.lower[i] = u(rng);
      s.upper[i] = u(rng);
      s.diag[i] = 3 + u(rng);
    } else {
      s.lower[i] = -40.5 + 0.01 * u(rng);
      s.upper[i] = -39.5 + 0.01 * u(rng);
      s.diag[i] = 81;
    }
    s.rhs[i] = 1 + u(rng);
  }
  return s;
}

TEST(TridiagonalLanes, AgreeWithTheThomasAlgorithmToRoundOff) {
  const int least = TridiagonalLanes::kLanes * TridiagonalLanes::kShortestLane;
  std::mt19937 rng(13);
  TridiagonalLanes lanes;
  for (Kind kind : {Kind::kRandom, Kind::kImplicit})
    for (int n : {least, least + 1, least + TridiagonalLanes::kLanes - 1, 1000, 2000, 2003}) {
      SCOPED_TRACE(testing::Message() << (kind == Kind::kRandom ? "random" : "implicit") << ", n " << n);
      const System s = Make(kind, n, rng);
      const std::vector<double> thomas = s.Thomas();
      std::vector<double> x(n + 1, 0.0);
      ASSERT_EQ(lanes.Solve(s.Band(), s.rhs.data(), x.data(), n), TridiagonalLanes::kSolved);
      double scale = 0;
      const double difference = LargestDifference(x, thomas, n, &scale);
      EXPECT_LE(difference, 1e-14 * scale);
      EXPECT_LE(s.Residual(x), 1e-14);
      // In place, as the engine's second half of a damped step solves.
      std::vector<double> inPlace = s.rhs;
      ASSERT_EQ(lanes.Solve(s.Band(), inPlace.data(), inPlace.data(), n), TridiagonalLanes::kSolved);
      EXPECT_EQ(inPlace, x);
    }
}

// Declined, with x untouched: too few rows for the lanes; a multiplier above 1 (not diagonally
// dominant); a zero or non-finite pivot.  A value that is not finite in the solution is reported.
TEST(TridiagonalLanes, DeclinesWhatTheyCannotTakeAndReportsValuesThatAreNotFinite) {
  const int least = TridiagonalLanes::kLanes * TridiagonalLanes::kShortestLane;
  std::mt19937 rng(17);
  TridiagonalLanes lanes;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    int n;
    int row;                      // row changed (0: none)
    std::optional<double> upper;  // new upper entry of the row above it
    std::optional<double> diag;   // its new diagonal
  };
  const Case cases[] = {{"too few rows", least - 1, 0, {}, {}},
                        {"multiplier above 1", 1000, 500, 10.0, {}},
                        {"zero first pivot", 1000, 1, {}, 0.0},
                        {"zero pivot at a lane's start", 1000, 1000 / TridiagonalLanes::kLanes + 1, {}, 0.0},
                        {"pivot not a number", 1000, 700, {}, nan}};
  for (const Case& c : cases) {
    System s = Make(Kind::kRandom, c.n, rng);
    if (c.upper) s.upper[c.row - 1] = *c.upper;
    if (c.diag) s.diag[c.row] = *c.diag;
    std::vector<double> x(c.n + 1, 7.0);
    EXPECT_EQ(lanes.Solve(s.Band(), s.rhs.data(), x.data(), c.n), TridiagonalLanes::kDeclined) << c.what;
    EXPECT_EQ(x, std::vector<double>(c.n + 1, 7.0)) << c.what;
  }
  for (int row : {1, 600, 1000}) {
    System s = Make(Kind::kImplicit, 1000, rng);
    s.rhs[row] = std::numeric_limits<double>::infinity();
    std::vector<double> x(1001);
    EXPECT_EQ(lanes.Solve(s.Band(), s.rhs.data(), x.data(), 1000), TridiagonalLanes::kNotFinite) << row;
  }
}

// The engine's own steps: 4 S and 6e-7 cm^2/s at 50000 rpm on 2000 nodes from 6.0 to 7.2 cm, a
// boundary 0.1 cm from the meniscus; Crank-Nicolson and fully implicit steps from 1 ms to a whole
// period at several times within the period.  Each step's result against the Thomas algorithm on
// the system the step assembled.
TEST(TridiagonalLanes, MovingHatStepsAgreeWithTheThomasAlgorithmToRoundOff) {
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
  L.CLHatLanes.Reserve(n);
  const double T = L.CLxHatPeriod;
  std::vector<double> c(n + 1), x(n + 1), thomas(n + 1);
  for (int i = 1; i <= n; ++i) c[i] = 0.5 * std::erfc((6.1 - L.CLpHatR[i]) / 0.01);
  for (double theta : {0.5, 1.0})
    for (double dt : {1e-3, 1.0, 0.5 * T, T})
      for (double tau : {0.0, 0.3 * T}) {
        SCOPED_TRACE(testing::Message() << "theta " << theta << ", dt " << dt << ", tau " << tau);
        L.CLnSingular = 0;
        L.HatStep(tau, std::min(dt, T - tau), theta, c.data(), x.data());
        ASSERT_EQ(L.CLnSingular, 0);
        L.tridagMovingHat(L.CLpLeftSub, L.CLpLeftDiag, L.CLpLeftSuper, L.CLpRhs, thomas.data(), n);
        double scale = 0;
        const double difference = LargestDifference(x, thomas, n, &scale);
        EXPECT_LE(difference, 1e-14 * scale);
      }
}

}  // namespace
