// The one-sweep steps of the concentration-dependent solvers against the band routines they
// replace, bit for bit (the sweeps only reorder independent work, never the arithmetic):
// - several species that share the stiffness parts, eliminated side by side, each species as the
//   stiffness from the parts, CrankNicolsonBands, TridiagProduct and TridiagSolve give it alone; a
//   species with a zero pivot keeps its old profile and leaves the others alone;
// - the moving frame's step, both sides formed and solved in one sweep, as the bands formed row by
//   row, TridiagProduct and TridiagSolve give it; a zero pivot reported with its status;
// - the same step with the interior stiffness formed inside the sweep from the element integrals
//   and the nodal coefficients, as the stiffness assembled whole first gives it; eliminated from
//   both ends, the same to round-off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "lamm/band_solves.h"
#include "lammsystems/conc_dep_matrices.h"

namespace {

using Doubles = std::vector<double>;

struct Bands {
  Doubles lower, diag, upper;
  explicit Bands(int n) : lower(n + 2, 0.0), diag(n + 2, 0.0), upper(n + 2, 0.0) {}
  BandTriple out() { return {lower.data(), diag.data(), upper.data()}; }
  ConstBandTriple in() const { return {lower.data(), diag.data(), upper.data()}; }
};

// A mass matrix of a uniform radial grid (diagonally dominant) and parts of the size the solvers
// see: sedimentation parts of order r^2 h, diffusion parts of order r / h.
struct Case {
  int n;
  Bands mass, sed, diff;
  std::vector<Doubles> from;
  Case(int points, int species, unsigned seed) : n(points), mass(points), sed(points), diff(points) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    const double h = 1.2 / (n - 1);
    for (int i = 1; i <= n; ++i) {
      const double r = 6.0 + (i - 1) * h;
      mass.diag[i] = 2 * r * h / 3 * (1 + 0.01 * u(rng));
      mass.lower[i] = i > 1 ? r * h / 6 : 0;
      mass.upper[i] = i < n ? r * h / 6 : 0;
      sed.lower[i] = i > 1 ? r * r / 2 * (1 + 0.1 * u(rng)) : 0;
      sed.diag[i] = r * h * u(rng);
      sed.upper[i] = i < n ? -r * r / 2 * (1 + 0.1 * u(rng)) : 0;
      diff.lower[i] = i > 1 ? r / h * (1 + 0.1 * u(rng)) : 0;
      diff.diag[i] = -2 * r / h * (1 + 0.1 * u(rng));
      diff.upper[i] = i < n ? r / h * (1 + 0.1 * u(rng)) : 0;
    }
    for (int k = 0; k < species; ++k) {
      Doubles c(n + 2, 0.0);
      for (int i = 1; i <= n; ++i) c[i] = 0.5 + 0.5 * u(rng);
      from.push_back(c);
    }
  }
};

// One species alone through the band routines, as the engine solved each species before.
Doubles Reference(const Case& c, double a, double b, double dt, const Doubles& from, bool* solved) {
  const int n = c.n;
  Bands K(n), left(n), right(n);
  for (int i = 1; i <= n; ++i) {
    K.lower[i] = a * c.sed.lower[i] + b * c.diff.lower[i];
    K.diag[i] = a * c.sed.diag[i] + b * c.diff.diag[i];
    K.upper[i] = a * c.sed.upper[i] + b * c.diff.upper[i];
  }
  CrankNicolsonBands(c.mass.in(), K.in(), dt, left.out(), right.out(), n);
  Doubles rhs(n + 2, 0.0), x(n + 2, 0.0), gamma(n + 2, 0.0);
  TridiagProduct(right.lower.data(), right.diag.data(), right.upper.data(), from.data(), rhs.data(), n);
  *solved = TridiagSolve(left.lower.data(), left.diag.data(), left.upper.data(), rhs.data(), x.data(),
                         gamma.data(), n) == kBandSolved;
  if (!*solved) x = from;
  return x;
}

// Species counts below, at and above the number eliminated side by side, grids from the smallest
// to the benchmark's, steps from 1 s to the longest the step control allows.
TEST(SharedPartsSpecies, EachSpeciesGetsTheBandRoutinesResultBitForBit) {
  struct Row {
    int n, species;
    double dt;
  };
  const Row rows[] = {{2, 1, 1.0}, {3, 3, 10.0}, {50, 8, 100.0}, {1000, 3, 1000.0}, {400, 11, 5.0}};
  unsigned seed = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "n " << row.n << ", species " << row.species << ", dt " << row.dt);
    const Case c(row.n, row.species, seed++);
    const double w2 = 2.74e7 * 1e-13;
    std::vector<Doubles> to(row.species, Doubles(row.n + 2, 0.0)),
        gamma(row.species, Doubles(row.n + 2, 0.0));
    std::vector<SharedPartsSpecies> sp(row.species);
    for (int k = 0; k < row.species; ++k) {
      sp[k].sedScale = w2 * (1 + 2 * k);
      sp[k].difScale = 6e-7 / (1 + k);
      sp[k].from = c.from[k].data();
      sp[k].to = to[k].data();
      sp[k].gamma = gamma[k].data();
    }
    ASSERT_EQ(
        SolveSharedPartsSpecies(c.mass.in(), c.sed.in(), c.diff.in(), row.dt, sp.data(), row.species, row.n),
        0);
    for (int k = 0; k < row.species; ++k) {
      bool solved = false;
      const Doubles ref = Reference(c, sp[k].sedScale, sp[k].difScale, row.dt, c.from[k], &solved);
      ASSERT_TRUE(solved);
      EXPECT_FALSE(sp[k].failed);
      for (int i = 1; i <= row.n; ++i) ASSERT_EQ(to[k][i], ref[i]) << "species " << k << ", row " << i;
    }
  }
}

// A species whose first or a later pivot vanishes keeps its old profile and counts as failed; the
// species solved beside it are untouched by the failure.
TEST(SharedPartsSpecies, AZeroPivotFailsOnlyItsSpecies) {
  const int n = 40;
  Case c(n, 3, 7);
  const double dt = 2.0;
  for (int row : {1, 17}) {
    SCOPED_TRACE(testing::Message() << "zero pivot in row " << row);
    Case z = c;
    // Species 1 (sedScale 0, difScale 0) sees the mass matrix alone: a zero mass row makes its pivot
    // zero there, and the other species, with the same zero mass row, a non-zero one.
    z.mass.diag[row] = 0;
    z.mass.lower[row] = 0;
    std::vector<Doubles> to(3, Doubles(n + 2, -1.0)), gamma(3, Doubles(n + 2, 0.0));
    std::vector<SharedPartsSpecies> sp(3);
    const double scales[3][2] = {{2.7e-6, 6e-7}, {0, 0}, {5.4e-6, 3e-7}};
    for (int k = 0; k < 3; ++k) {
      sp[k].sedScale = scales[k][0];
      sp[k].difScale = scales[k][1];
      sp[k].from = z.from[k].data();
      sp[k].to = to[k].data();
      sp[k].gamma = gamma[k].data();
    }
    EXPECT_EQ(SolveSharedPartsSpecies(z.mass.in(), z.sed.in(), z.diff.in(), dt, sp.data(), 3, n), 1);
    EXPECT_FALSE(sp[0].failed);
    EXPECT_TRUE(sp[1].failed);
    EXPECT_FALSE(sp[2].failed);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(to[1][i], z.from[1][i]);
    for (int k : {0, 2}) {
      bool solved = false;
      const Doubles ref = Reference(z, scales[k][0], scales[k][1], dt, z.from[k], &solved);
      ASSERT_TRUE(solved);
      for (int i = 1; i <= n; ++i) ASSERT_EQ(to[k][i], ref[i]) << "species " << k << ", row " << i;
    }
  }
}

// The moving frame's sides: random interior arrays of the solvers' magnitudes, end rows given, the
// diffusion factors and weights of a Crank-Nicolson step (and of the damped first half step, theta 1).
TEST(FrameSides, TheSweepEqualsFormedBandsProductAndSolveBitForBit) {
  struct Row {
    int n;
    double dt, theta;
  };
  const Row rows[] = {{4, 1.0, 1.0}, {5, 20.0, 0.5}, {1000, 12.5, 0.5}, {300, 0.5, 1.0}};
  unsigned seed = 11;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "n " << row.n << ", dt " << row.dt << ", theta " << row.theta);
    const int n = row.n;
    const Case c(n, 1, seed++);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    Bands rate(n), frame(n);
    for (int i = 1; i <= n; ++i) {
      rate.lower[i] = 1e-4 * u(rng);
      rate.diag[i] = 1e-4 * u(rng);
      rate.upper[i] = 1e-4 * u(rng);
      frame.lower[i] = 0.5 * u(rng);
      frame.diag[i] = 0.5 * u(rng);
      frame.upper[i] = 0.5 * u(rng);
    }
    FrameSideArrays arrays;
    arrays.mass = c.mass.in();
    arrays.massRate = rate.in();
    arrays.sed = c.sed.in();
    arrays.diff = c.diff.in();
    arrays.frame = frame.in();
    arrays.a = 2.74e7 * 1e-13 * 5.5;
    arrays.w2 = 2.74e7 * 1e-13;
    const double tau = 37.0, fR = std::exp(-2 * arrays.a * tau),
                 fL = std::exp(-2 * arrays.a * (tau + row.dt));
    const double wR = (1 - row.theta) * row.dt, wL = -row.theta * row.dt, e = std::exp(2 * arrays.a * row.dt);
    // Both sides formed whole; the end rows slightly off the interior formula, as the moving ends
    // make them, and handed to the sweep as given.
    Bands right(n), left(n);
    const double* mb[3] = {c.mass.lower.data(), c.mass.diag.data(), c.mass.upper.data()};
    const double* rb[3] = {rate.lower.data(), rate.diag.data(), rate.upper.data()};
    const double* sb[3] = {c.sed.lower.data(), c.sed.diag.data(), c.sed.upper.data()};
    const double* db[3] = {c.diff.lower.data(), c.diff.diag.data(), c.diff.upper.data()};
    const double* fb[3] = {frame.lower.data(), frame.diag.data(), frame.upper.data()};
    double* ro[3] = {right.lower.data(), right.diag.data(), right.upper.data()};
    double* lo[3] = {left.lower.data(), left.diag.data(), left.upper.data()};
    const double a = arrays.a, w2 = arrays.w2;
    for (int b = 0; b < 3; ++b)
      for (int i = 1; i <= n; ++i) {
        const double end = i <= 2 || i >= n - 1 ? 1.01 : 1.0;
        const double m = mb[b][i] * end;
        const double NR = 2 * a * m + rb[b][i] + w2 * sb[b][i] + fR * db[b][i] - a * fb[b][i];
        const double NL = 2 * a * m + rb[b][i] + w2 * sb[b][i] + fL * db[b][i] - a * fb[b][i];
        ro[b][i] = 1.0 * (m + wR * NR);
        lo[b][i] = e * (m + wL * NL);
      }
    right.lower[1] = right.upper[n] = left.lower[1] = left.upper[n] = 0;
    Doubles rhs(n + 2, 0.0), ref(n + 2, 0.0), gamma(n + 2, 0.0), to(n + 2, 0.0), work(n + 2, 0.0);
    TridiagProduct(right.lower.data(), right.diag.data(), right.upper.data(), c.from[0].data(), rhs.data(),
                   n);
    ASSERT_EQ(TridiagSolve(left.lower.data(), left.diag.data(), left.upper.data(), rhs.data(), ref.data(),
                           gamma.data(), n),
              kBandSolved);
    // The sweep reads only the end rows of the bands: the interior rows are spoilt to show it.
    for (int i = 3; i <= n - 2; ++i) right.diag[i] = left.diag[i] = std::nan("");
    ASSERT_EQ(SolveFrameSides(arrays, fR, wR, fL, wL, e, right.in(), left.in(), c.from[0].data(), to.data(),
                              work.data(), n),
              kBandSolved);
    for (int i = 1; i <= n; ++i) ASSERT_EQ(to[i], ref[i]) << "row " << i;
  }
}

// A frame step whose interior stiffness the sweep forms itself: the element integrals of a
// geometric frame grid (6.0-7.2 cm), nodal s and D of a concentration-dependent species (s near
// 4 S falling with c, D near 6e-7 cm^2/s) at 50 000 rpm, the constant parts packed once; `ref` is
// the step the way the solver took it before: the stiffness parts of every row assembled first,
// both sides formed whole, TridiagProduct and TridiagSolve.  The end rows are slightly off the
// interior formula, as the moving ends make them.
struct NodalFrameCase {
  int n;
  Doubles s, D, from, ref;
  Bands right, left;
  FrameInteriorRows packed;
  double w2 = 0, fR = 0, wR = 0, fL = 0, wL = 0, e = 0;
  NodalFrameCase(int points, double dt, double theta, unsigned seed)
      : n(points), s(points + 2, 0.0), D(points + 2, 0.0), right(points), left(points) {
    const Case c(n, 1, seed);
    from = c.from[0];
    std::mt19937 rng(seed + 1);
    std::uniform_real_distribution<double> u(-1, 1);
    Doubles x(n + 2, 0.0);
    for (int i = 1; i <= n; ++i) {
      x[i] = 6.0 * std::pow(7.2 / 6.0, (i - 1.0) / (n - 1));
      s[i] = 4.3 / (1 + 0.05 * (1 + u(rng)));
      D[i] = 6e-7 * (1 + 0.02 * (1 + u(rng)));
    }
    ConcDepTriples triples;
    triples.Resize(n);
    triples.Fill(x.data());
    Bands rate(n), frame(n), sed(n), diff(n);
    for (int i = 1; i <= n; ++i) {
      rate.lower[i] = 1e-4 * u(rng);
      rate.diag[i] = 1e-4 * u(rng);
      rate.upper[i] = 1e-4 * u(rng);
      frame.lower[i] = 0.5 * u(rng);
      frame.diag[i] = 0.5 * u(rng);
      frame.upper[i] = 0.5 * u(rng);
    }
    AssembleNodalStiffnessParts(triples, s.data(), D.data(), sed.out(), diff.out(), n, 1, n);
    FrameSideArrays arrays;
    arrays.mass = c.mass.in();
    arrays.massRate = rate.in();
    arrays.sed = sed.in();
    arrays.diff = diff.in();
    arrays.frame = frame.in();
    arrays.w2 = w2 = 2.74e7 * 1e-13;
    arrays.a = arrays.w2 * 4.1;
    const double a = arrays.a, tau = 5.0;
    fR = std::exp(-2 * a * tau);
    fL = std::exp(-2 * a * (tau + dt));
    wR = (1 - theta) * dt;
    wL = -theta * dt;
    e = std::exp(2 * a * dt);
    const double* mb[3] = {c.mass.lower.data(), c.mass.diag.data(), c.mass.upper.data()};
    const double* rb[3] = {rate.lower.data(), rate.diag.data(), rate.upper.data()};
    const double* sb[3] = {sed.lower.data(), sed.diag.data(), sed.upper.data()};
    const double* db[3] = {diff.lower.data(), diff.diag.data(), diff.upper.data()};
    const double* fb[3] = {frame.lower.data(), frame.diag.data(), frame.upper.data()};
    double* ro[3] = {right.lower.data(), right.diag.data(), right.upper.data()};
    double* lo[3] = {left.lower.data(), left.diag.data(), left.upper.data()};
    for (int b = 0; b < 3; ++b)
      for (int i = 1; i <= n; ++i) {
        const double m = mb[b][i] * (i <= 2 || i >= n - 1 ? 1.01 : 1.0);
        const double NR = 2 * a * m + rb[b][i] + w2 * sb[b][i] + fR * db[b][i] - a * fb[b][i];
        const double NL = 2 * a * m + rb[b][i] + w2 * sb[b][i] + fL * db[b][i] - a * fb[b][i];
        ro[b][i] = m + wR * NR;
        lo[b][i] = e * (m + wL * NL);
      }
    right.lower[1] = right.upper[n] = left.lower[1] = left.upper[n] = 0;
    Doubles rhs(n + 2, 0.0), gamma(n + 2, 0.0);
    ref.assign(n + 2, 0.0);
    TridiagProduct(right.lower.data(), right.diag.data(), right.upper.data(), from.data(), rhs.data(), n);
    solved = TridiagSolve(left.lower.data(), left.diag.data(), left.upper.data(), rhs.data(), ref.data(),
                          gamma.data(), n) == kBandSolved;
    PackFrameInteriorRows(triples, arrays, n, &packed);
    // Only the packed rows and the end rows may be read: the formed interior rows are spoilt to
    // show it (the assembled parts went out of scope).
    for (int i = 3; i <= n - 2; ++i) right.diag[i] = left.diag[i] = std::nan("");
  }
  bool solved = false;
};

struct NodalRow {
  int n;
  double dt, theta;  // a Crank-Nicolson step, or a damped first half step (theta 1)
};
// Short grids (the packed pairs' odd and even ends) and the solver's sizes; dt up to the frame
// period of a 2000-point frame.
const NodalRow kNodalRows[] = {{4, 3.0, 0.5},    {5, 20.0, 0.5},  {6, 1.0, 1.0},   {7, 8.1, 0.5},
                               {2000, 8.1, 0.5}, {701, 0.5, 1.0}, {1999, 4.0, 0.5}};

TEST(FrameSides, TheSweepFormingTheStiffnessEqualsTheAssembledStiffnessBitForBit) {
  unsigned seed = 29;
  for (const NodalRow& row : kNodalRows) {
    SCOPED_TRACE(testing::Message() << "n " << row.n << ", dt " << row.dt << ", theta " << row.theta);
    NodalFrameCase c(row.n, row.dt, row.theta, seed++);
    ASSERT_TRUE(c.solved);
    const int n = c.n;
    Doubles to(n + 2, 0.0), work(n + 2, 0.0);
    ASSERT_EQ(SolveFrameSidesNodal(c.packed, c.s.data(), c.D.data(), c.w2, c.fR, c.wR, c.fL, c.wL, c.e,
                                   c.right.in(), c.left.in(), c.from.data(), to.data(), work.data(), n),
              kBandSolved);
    for (int i = 1; i <= n; ++i) ASSERT_EQ(to[i], c.ref[i]) << "row " << i;
  }
}

// Eliminated from both ends the arithmetic differs from the Thomas algorithm's, so the two agree to
// round-off only: these systems are diagonally dominant (mass plus a step of diffusion), so both
// solutions lie within a few units of the last place of each other; 1e-13 of the largest value
// allows a hundred of them and still catches a wrong factor in any row or a mis-joined middle
// (either moves values by far more than 1e-6).
TEST(FrameSides, TheSweepFromBothEndsAgreesWithTheThomasAlgorithmToRoundOff) {
  unsigned seed = 29;
  for (const NodalRow& row : kNodalRows) {
    SCOPED_TRACE(testing::Message() << "n " << row.n << ", dt " << row.dt << ", theta " << row.theta);
    NodalFrameCase c(row.n, row.dt, row.theta, seed++);
    ASSERT_TRUE(c.solved);
    const int n = c.n;
    Doubles to(n + 2, 0.0), work(n + 2, 0.0);
    ASSERT_EQ(
        SolveFrameSidesNodalFromBothEnds(c.packed, c.s.data(), c.D.data(), c.w2, c.fR, c.wR, c.fL, c.wL, c.e,
                                         c.right.in(), c.left.in(), c.from.data(), to.data(), work.data(), n),
        kBandSolved);
    double largest = 0;
    for (int i = 1; i <= n; ++i) largest = std::max(largest, std::fabs(c.ref[i]));
    for (int i = 1; i <= n; ++i) ASSERT_NEAR(to[i], c.ref[i], 1e-13 * largest) << "row " << i;
  }
}

// From both ends: a zero pivot in the first row gives the first-pivot status, at the bottom end
// the later-pivot status.
TEST(FrameSides, TheSweepFromBothEndsReportsAZeroPivot) {
  for (int which : {1, 2}) {
    NodalFrameCase c(40, 8.1, 0.5, 3);
    const int n = c.n;
    (which == 1 ? c.left.diag[1] : c.left.diag[n]) = 0;
    Doubles to(n + 2, 0.0), work(n + 2, 0.0);
    EXPECT_EQ(
        SolveFrameSidesNodalFromBothEnds(c.packed, c.s.data(), c.D.data(), c.w2, c.fR, c.wR, c.fL, c.wL, c.e,
                                         c.right.in(), c.left.in(), c.from.data(), to.data(), work.data(), n),
        which == 1 ? kBandFirstPivot : kBandLaterPivot);
  }
}

// A zero pivot: in the first row the first-pivot status, in an interior row the later-pivot status,
// as TridiagSolve reports them.
TEST(FrameSides, AZeroPivotGivesTheSolveStatus) {
  const int n = 30;
  const Case c(n, 1, 5);
  Bands zero(n), right(n), left(n);
  FrameSideArrays arrays;
  arrays.mass = c.mass.in();
  arrays.massRate = zero.in();
  arrays.sed = zero.in();
  arrays.diff = zero.in();
  arrays.frame = zero.in();
  for (int i : {1, 2, n - 1, n}) {
    right.diag[i] = left.diag[i] = c.mass.diag[i];
    right.lower[i] = left.lower[i] = c.mass.lower[i];
    right.upper[i] = left.upper[i] = c.mass.upper[i];
  }
  Doubles to(n + 2, 0.0), gamma(n + 2, 0.0);
  left.diag[1] = 0;
  EXPECT_EQ(SolveFrameSides(arrays, 1, 0, 1, 0, 1, right.in(), left.in(), c.from[0].data(), to.data(),
                            gamma.data(), n),
            kBandFirstPivot);
  left.diag[1] = c.mass.diag[1];
  Bands mass = c.mass;
  mass.diag[10] = 0;
  mass.lower[10] = 0;
  arrays.mass = mass.in();
  EXPECT_EQ(SolveFrameSides(arrays, 1, 0, 1, 0, 1, right.in(), left.in(), c.from[0].data(), to.data(),
                            gamma.data(), n),
            kBandLaterPivot);
}

}  // namespace
