// The moving hat's lanes in vector registers against the same lanes one after the other
// (tridiagonal_lanes.h): every value is the same products, quotients and differences in the same
// order, so the truth is the same bits, the same status for systems the lanes decline, and the same
// report of values that are not finite.  How close the lanes come to the exact solution is
// tridiagonal_lanes_test.cpp's part.

#include "lamm/hat_lanes_solve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "lamm/tridiagonal_lanes.h"

namespace {

struct System {
  explicit System(int n) : lower(n + 1, 0.0), diag(n + 1, 0.0), upper(n + 1, 0.0), rhs(n + 1, 0.0), n(n) {}
  ConstBandTriple Band() const { return {lower.data(), diag.data(), upper.data()}; }
  std::vector<double> lower, diag, upper, rhs;
  int n;
};

// random: off-diagonals in [-1, 1], diagonal 3 +- 1; implicit: 1 + 40 (2, -1, -1) with a little
// convection (multipliers near 1, responses reaching far along a lane); growing: multipliers above
// 1, which the lanes decline.
enum class Kind { kRandom, kImplicit, kGrowing };

System Make(Kind kind, int n, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  System s(n);
  for (int i = 1; i <= n; ++i) {
    if (kind == Kind::kRandom) {
      s.lower[i] = u(rng);
      s.upper[i] = u(rng);
      s.diag[i] = 3 + u(rng);
    } else if (kind == Kind::kImplicit) {
      s.lower[i] = -40.5 + 0.01 * u(rng);
      s.upper[i] = -39.5 + 0.01 * u(rng);
      s.diag[i] = 81;
    } else {
      s.lower[i] = 0.2;
      s.upper[i] = 3 + u(rng);
      s.diag[i] = 1;
    }
    s.rhs[i] = 1 + u(rng);
  }
  return s;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b, int n) {
  for (int i = 1; i <= n; ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return false;
  return true;
}

TEST(HatLanesSolve, SameBitsAndStatusAsTheLanesOneAfterTheOther) {
  if (!HatLanesSolver::Available()) GTEST_SKIP() << "no vector registers of four doubles";
  const int least = TridiagonalLanes::kLanes * TridiagonalLanes::kShortestLane;
  std::mt19937 rng(5);
  for (Kind kind : {Kind::kRandom, Kind::kImplicit, Kind::kGrowing})
    for (int n : {least - 1, least, least + 1, least + 2, least + 3, 623, 783, 1000, 2003}) {
      SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", n " << n);
      System s = Make(kind, n, rng);
      for (int bad : {0, 1, n / 2 + 1, n}) {
        if (bad > 0) s.rhs[bad] = std::numeric_limits<double>::infinity();
        std::vector<double> wide(n + 1, -7.0), plain(n + 1, -7.0);
        HatLanesSolver vectorLanes;
        TridiagonalLanes lanes;
        const int status = vectorLanes.Solve(s.Band(), s.rhs.data(), wide.data(), n);
        EXPECT_EQ(status, lanes.Solve(s.Band(), s.rhs.data(), plain.data(), n)) << bad;
        EXPECT_EQ(status == TridiagonalLanes::kDeclined, kind == Kind::kGrowing || n < least) << bad;
        EXPECT_EQ(status == TridiagonalLanes::kNotFinite, bad > 0 && kind != Kind::kGrowing && n >= least)
            << bad;
        EXPECT_TRUE(SameBits(wide, plain, n)) << bad;
        if (bad > 0) s.rhs[bad] = 1;
      }
      // The solution may overwrite the right-hand side, and a solver used again (or on a smaller
      // system) keeps nothing of its last solve.
      std::vector<double> inPlace = s.rhs, plain(n + 1, 0.0);
      HatLanesSolver reused;
      reused.Reserve(3000);
      std::vector<double> scratch(n + 1);
      System other = Make(Kind::kRandom, n, rng);
      reused.Solve(other.Band(), other.rhs.data(), scratch.data(), n);
      const int status = reused.Solve(s.Band(), inPlace.data(), inPlace.data(), n);
      TridiagonalLanes lanes;
      EXPECT_EQ(status, lanes.Solve(s.Band(), s.rhs.data(), plain.data(), n));
      if (status != TridiagonalLanes::kDeclined) {
        EXPECT_TRUE(SameBits(inPlace, plain, n));
      }
    }
}

}  // namespace
