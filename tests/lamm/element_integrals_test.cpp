// Element integrals of the finite-element engines, checked against hand-computed values on a
// small grid, against the closed forms of each integral, and against conservation identities
// that any correct assembly must satisfy on an arbitrary grid.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "lamm/sector_integrals.h"

namespace {

// A solver object whose reference grid (moving hat) and static grid are the given radii.
struct GridObject {
  // Slot 0 of the radii is padding, so the nodes run from 1 to n = size - 1. L borrows the buffer
  // of x through raw pointers, so x must not be resized while L is in use, and a copied GridObject
  // would still point into the buffer of the one it came from.
  explicit GridObject(std::vector<double> radii) : x(std::move(radii)) {
    n = static_cast<int>(x.size()) - 1;
    L.CLnGrid = n;
    L.CLpHatR = x.data();
    L.CLpR = x.data();
    L.CLxMeniscus = x[1];
    L.CLxBottom = x[n];
  }
  // L is destroyed before x, with the pointers still set unless they are cleared here. Nulling
  // them keeps the destructor of L from meeting storage that belongs to the vector.
  ~GridObject() { L.CLpHatR = L.CLpR = nullptr; }
  std::vector<double> x;
  int n;
  CLammIdeal L;
};

// Strictly increasing nodes 1 to n from 5.9, with x[0] left at 0. The steps differ by up to a
// factor of 50, so a formula that holds only for equal spacing fails here. The fixed seed makes a
// failure repeatable.
std::vector<double> RandomGrid(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> step(0.001, 0.05);
  std::vector<double> x(n + 1);
  x[1] = 5.9;
  for (int i = 2; i <= n; ++i) x[i] = x[i - 1] + step(gen);
  return x;
}

// Gauss-Legendre quadrature (5 points, exact to degree 9) of f over every element.
template <class F>
double Quadrature(const std::vector<double>& x, int n, F f) {
  static const double node[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                                 0.9061798459386640};
  static const double weight[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                   0.4786286704993665, 0.2369268850561891};
  // The integrands used below are polynomials of degree 4 at most on one element, so only rounding
  // separates the sum from the exact integral. Integrating element by element matters because the
  // hat derivatives jump at the nodes.
  double sum = 0;
  for (int k = 1; k < n; ++k) {
    const double a = x[k], b = x[k + 1];
    for (int q = 0; q < 5; ++q) {
      const double r = 0.5 * (a + b) + 0.5 * (b - a) * node[q];
      sum += 0.5 * (b - a) * weight[q] * f(r, k);
    }
  }
  return sum;
}

// Hat function i and its derivative on element k.
double Phi(const std::vector<double>& x, int n, int i, int k, double r) {
  // Element k spans nodes k to k + 1. Hat i falls on element i and rises on element i - 1. Hat 1
  // therefore has only a falling side and hat n only a rising one, since Quadrature visits
  // elements 1 to n - 1.
  if (i == k) return (x[k + 1] - r) / (x[k + 1] - x[k]);
  if (i == k + 1) return (r - x[k]) / (x[k + 1] - x[k]);
  return 0;
}
double DPhi(const std::vector<double>& x, int n, int i, int k) {
  if (i == k) return -1 / (x[k + 1] - x[k]);
  if (i == k + 1) return 1 / (x[k + 1] - x[k]);
  return 0;
}

TEST(ElementIntegrals, FourPointGridMatchesHandComputedValues) {
  GridObject g({0, 6.0, 6.4, 6.8, 7.2});
  // M_11 = -xi1^2/4 + xi1 xi2/6 + xi2^2/12 = -9 + 6.4 + 3.41333
  EXPECT_NEAR(g.L.HatMass(1, 1), 0.813333333333, 1e-11);
  // W_1 = (40.96 + 38.4 - 72)/6
  EXPECT_NEAR(g.L.HatMass(1, 1) + g.L.HatMass(1, 2), 1.226666666667, 1e-11);
  EXPECT_NEAR(g.L.HatNodeWeight(1), 1.226666666667, 1e-11);
  // One element of length 0.4 contributes: the integral of r / h^2 is (6.0 + 6.4) / (2 * 0.4) =
  // 15.5.
  EXPECT_NEAR(g.L.HatStiffness(1, 1), 15.5, 1e-12);
  double sum = 0;
  for (int i = 1; i <= 4; ++i) sum += g.L.HatNodeWeight(i);
  // The hats add up to 1 everywhere, so their weights add up to the integral of r: (7.2^2 - 6^2) /
  // 2 = 7.92.
  EXPECT_NEAR(sum, 7.92, 1e-12);
}

TEST(ElementIntegrals, IdentitiesHoldOnRandomGrids) {
  for (unsigned seed : {1u, 2u, 3u}) {
    GridObject g(RandomGrid(40, seed));
    const int n = g.n;
    double total = 0;
    for (int i = 1; i <= n; ++i) {
      const double w = g.L.HatNodeWeight(i);
      total += w;
      double rowM = 0, rowS = 0, absS = 0;
      // Summing over j replaces the column hat by 1, which turns a mass row into the node weight
      // and a stiffness row into 0, as the derivative of 1 vanishes. In the end rows the loop also
      // asks for columns 0 and n + 1, which must contribute nothing.
      for (int j = i - 1; j <= i + 1; ++j) {
        rowM += g.L.HatMass(i, j);
        rowS += g.L.HatStiffness(i, j);
        // The expected row sum is 0 and gives no scale for a relative tolerance, so the size of
        // the cancelling terms serves instead. They grow like r / h, to several thousand on the
        // shortest steps.
        absS += std::fabs(g.L.HatStiffness(i, j));
      }
      EXPECT_NEAR(rowM, w, 1e-12 * w) << "row " << i;
      EXPECT_LE(std::fabs(rowS), 1e-12 * absS) << "row " << i;
    }
    const double expect = (g.x[n] * g.x[n] - g.x[1] * g.x[1]) / 2;
    EXPECT_NEAR(total, expect, 1e-12 * expect);
    // On interior rows the co-moving matrix is twice the mass matrix.
    for (int i = 3; i <= n - 2; ++i)
      for (int j = i - 1; j <= i + 1; ++j)
        EXPECT_NEAR(g.L.HatCoMoving(i, j), 2 * g.L.HatMass(i, j), 1e-11 * std::fabs(g.L.HatMass(i, j)));
  }
}

TEST(ElementIntegrals, AgreeWithQuadratureOfTheirDefinitions) {
  GridObject g(RandomGrid(12, 7));
  const auto& x = g.x;
  const int n = g.n;
  for (int i = 1; i <= n; ++i) {
    for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) {
      const double m =
          Quadrature(x, n, [&](double r, int k) { return r * Phi(x, n, i, k, r) * Phi(x, n, j, k, r); });
      const double s =
          Quadrature(x, n, [&](double r, int k) { return r * DPhi(x, n, i, k) * DPhi(x, n, j, k); });
      // The derivative sits on the row function i, so this matrix is not symmetric and swapping i
      // and j would test another integral.
      const double q =
          Quadrature(x, n, [&](double r, int k) { return r * r * DPhi(x, n, i, k) * Phi(x, n, j, k, r); });
      // Node velocities: r at interior nodes, 0 at both ends, interpolated linearly.
      const double gm = Quadrature(x, n, [&](double r, int k) {
        // Holding the end nodes still makes the first and last elements special: in element 1 the
        // velocity climbs from 0 to x[2], while in an element between two moving nodes the
        // interpolated velocity is r itself.
        const double va = (k == 1) ? 0 : x[k], vb = (k + 1 == n) ? 0 : x[k + 1];
        const double v = va * Phi(x, n, k, k, r) + vb * Phi(x, n, k + 1, k, r);
        return -r * v * Phi(x, n, i, k, r) * DPhi(x, n, j, k);
      });
      // The quadrature evaluates the hat functions at rounded radii inside elements as short as
      // 0.001 cm, which limits its own accuracy to about 1e-11 of the element terms.
      EXPECT_NEAR(g.L.HatMass(i, j), m, 1e-10 * std::fabs(m) + 1e-12);
      // Stiffness entries carry 1 / h^2 from the two derivatives, which magnifies the rounding of
      // short elements; hence the looser bounds than for the mass.
      EXPECT_NEAR(g.L.HatStiffness(i, j), s, 1e-9 * std::fabs(s) + 1e-9);
      EXPECT_NEAR(g.L.HatSedimentation(i, j), q, 1e-9 * std::fabs(q) + 1e-9);
      EXPECT_NEAR(g.L.HatGridMotion(i, j), gm, 1e-9 * std::fabs(gm) + 1e-9);
    }
  }
}

// An interior row's integrals taken from its two elements at once are the bits of the entries one
// by one, and these the quadrature of their definitions, on random grids of steps 0.001-0.05 cm.
TEST(ElementIntegrals, InteriorRowsAtOnceAreTheBitsOfTheEntries) {
  for (unsigned seed : {4u, 5u}) {
    const std::vector<double> x = RandomGrid(30, seed);
    const int n = 30;
    // Rows 1 and n are left out because the combined routine needs an element on both sides of
    // node i.
    for (int i = 2; i < n; ++i) {
      // The three slots of each array are the columns i - 1, i and i + 1, in that order.
      const SectorRowIntegrals row = SectorInteriorRow(x.data(), i);
      for (int k = 0; k < 3; ++k) {
        const int j = i - 1 + k;
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", entry " << i << ", " << j);
        const double one[3] = {SectorMass(x.data(), n, i, j), SectorStiffness(x.data(), n, i, j),
                               SectorSedimentation(x.data(), n, i, j)};
        const double atOnce[3] = {row.mass[k], row.stiffness[k], row.sedimentation[k]};
        // A comparison of bytes is stricter than a tolerance and even tells 0 from -0. Changing
        // the order of floating-point operations in only one of the two routes can therefore break
        // this check, though both results stay accurate.
        EXPECT_EQ(std::memcmp(one, atOnce, sizeof one), 0);
        const double m =
            Quadrature(x, n, [&](double r, int e) { return r * Phi(x, n, i, e, r) * Phi(x, n, j, e, r); });
        const double s =
            Quadrature(x, n, [&](double r, int e) { return r * DPhi(x, n, i, e) * DPhi(x, n, j, e); });
        const double q =
            Quadrature(x, n, [&](double r, int e) { return r * r * DPhi(x, n, i, e) * Phi(x, n, j, e, r); });
        EXPECT_NEAR(row.mass[k], m, 1e-10 * std::fabs(m) + 1e-12);
        EXPECT_NEAR(row.stiffness[k], s, 1e-9 * std::fabs(s) + 1e-9);
        EXPECT_NEAR(row.sedimentation[k], q, 1e-9 * std::fabs(q) + 1e-9);
      }
    }
  }
}

TEST(ElementIntegrals, ClosedFormsOfSedimentationAndGridMotion) {
  GridObject g(RandomGrid(8, 11));
  const auto& x = g.x;
  const int n = g.n;
  // Node 4 of 8 has neighbours 3 and 5, none of them an end node, so the fixed end velocities do
  // not enter its row.
  const int i = 4;
  EXPECT_NEAR(g.L.HatSedimentation(1, 1), -x[1] * x[1] / 4 - x[1] * x[2] / 6 - x[2] * x[2] / 12, 1e-11);
  EXPECT_NEAR(g.L.HatSedimentation(n, n), (x[n - 1] * x[n - 1] + 2 * x[n - 1] * x[n] + 3 * x[n] * x[n]) / 12,
              1e-11);
  // Integration by parts: r^2 phi phi' is r^2 times the derivative of phi^2 / 2, which leaves
  // minus the integral of r phi^2. The boundary term vanishes only for interior hats; in row 1 it
  // adds -x[1]^2 / 2.
  EXPECT_NEAR(g.L.HatSedimentation(i, i), -g.L.HatMass(i, i), 1e-11);
  EXPECT_NEAR(g.L.HatSedimentation(i, i + 1),
              -x[i] * x[i] / 12 - x[i] * x[i + 1] / 6 - x[i + 1] * x[i + 1] / 4, 1e-11);
  EXPECT_NEAR(g.L.HatGridMotion(1, 1), x[2] * (x[1] + x[2]) / 12, 1e-11);
  EXPECT_NEAR(g.L.HatGridMotion(2, 1), x[2] * (x[1] + 3 * x[2]) / 12, 1e-11);
  EXPECT_NEAR(g.L.HatGridMotion(2, 2), (-x[1] * x[2] + 2 * x[2] * x[3] + x[3] * x[3]) / 12, 1e-11);
  EXPECT_NEAR(g.L.HatGridMotion(n - 1, n), -x[n - 1] * (x[n] + 3 * x[n - 1]) / 12, 1e-11);
  // Mirror image of row 2: here the velocity drops to 0 across the last element, so x[n] enters
  // only through the shape of that element.
  EXPECT_NEAR(g.L.HatGridMotion(n - 1, n - 1),
              (x[n] * x[n - 1] - 2 * x[n - 1] * x[n - 2] - x[n - 2] * x[n - 2]) / 12, 1e-11);
  EXPECT_NEAR(g.L.HatGridMotion(i, i - 1), (3 * x[i] * x[i] + 2 * x[i] * x[i - 1] + x[i - 1] * x[i - 1]) / 12,
              1e-11);
  // Out-of-range and non-neighbour entries are 0.
  EXPECT_EQ(g.L.HatMass(0, 1), 0.0);
  EXPECT_EQ(g.L.HatMass(2, 4), 0.0);
  EXPECT_EQ(g.L.HatStiffness(n, n + 1), 0.0);
}

TEST(ElementIntegrals, ShutOffTermsOnlyAtTheEndMaterialLeaves) {
  GridObject g(RandomGrid(10, 5));
  const auto& x = g.x;
  const int n = g.n;
  // Reference values must be read before the flag is set, because the entries are worked out from
  // the flag and the sign of CLxS at each call.
  const double s11 = g.L.HatStiffness(1, 1), snn = g.L.HatStiffness(n, n), qnn = g.L.HatSedimentation(n, n);
  const double q11 = g.L.HatSedimentation(1, 1), pnn = g.L.HatCoMoving(n, n);
  g.L.CLbShutOffBackDiffusion = true;
  g.L.CLxS = 4;
  // A positive CLxS changes the bottom row only. The plain entry is (x[n-1] + x[n]) / (2 h), so
  // taking off x[n] / h leaves -1/2 whatever the grid.
  EXPECT_NEAR(g.L.HatStiffness(n, n), snn - x[n] / (x[n] - x[n - 1]), 1e-10);
  EXPECT_NEAR(g.L.HatSedimentation(n, n), qnn - x[n] * x[n], 1e-10);
  EXPECT_NEAR(g.L.HatCoMoving(n, n), pnn + x[n] * x[n], 1e-10);
  EXPECT_EQ(g.L.HatStiffness(1, 1), s11);
  // With the sign reversed the change moves to row 1, where the sedimentation term is added
  // instead of subtracted, and the bottom entry must return to exactly its earlier value.
  g.L.CLxS = -4;
  EXPECT_NEAR(g.L.HatStiffness(1, 1), s11 - x[1] / (x[2] - x[1]), 1e-10);
  EXPECT_NEAR(g.L.HatSedimentation(1, 1), q11 + x[1] * x[1], 1e-10);
  EXPECT_EQ(g.L.HatSedimentation(n, n), qnn);
  g.L.CLxS = 0;
  EXPECT_EQ(g.L.HatStiffness(1, 1), s11);
  EXPECT_EQ(g.L.HatStiffness(n, n), snn);
}

TEST(ElementIntegrals, StaticWindowEndIsTheLastNode) {
  GridObject g(RandomGrid(10, 9));
  const auto& x = g.x;
  // The last argument ends the window at node 6 although the grid runs to 10, so hat 6 keeps only
  // its left element. The weight equals h (x[5] + 2 x[6]) / 6.
  EXPECT_NEAR(g.L.NodeVolumeWeight(6, 6), x[6] * x[6] / 3 - x[6] * x[5] / 6 - x[5] * x[5] / 6, 1e-11);
  // Nodes 6 and 7 are neighbours on the grid, but 7 lies beyond the window, so the coupling is
  // cut.
  EXPECT_EQ(g.L.StaticMass(6, 7, 6), 0.0);
  EXPECT_NEAR(g.L.StaticMass(6, 6, 6), x[6] * x[6] / 4 - x[6] * x[5] / 6 - x[5] * x[5] / 12, 1e-11);
}

TEST(ElementIntegrals, VariableCoefficientsReduceToConstantOnesAndMatchClosedForms) {
  GridObject g(RandomGrid(9, 13));
  const auto& x = g.x;
  const int n = g.n;
  std::vector<double> kappa(n + 1, 1.0), sigma(n + 1, 1.0);
  g.L.CLpViscosityFactor = kappa.data();
  g.L.CLpBuoyancyFactor = sigma.data();
  for (int i = 1; i <= n; ++i)
    for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) {
      EXPECT_NEAR(g.L.VarStiffness(i, j, x.data(), n), g.L.StaticStiffness(i, j, n), 1e-10);
      EXPECT_NEAR(g.L.VarSedimentation(i, j, x.data(), n), g.L.StaticSedimentation(i, j, n), 1e-10);
    }
  for (int i = 1; i <= n; ++i) {
    // The vectors are changed in place, and L sees the new values through the pointers set above.
    kappa[i] = 1 + 0.1 * i;
    sigma[i] = 2 - 0.05 * i;
  }
  const double a = x[1], b = x[2], h = b - a;
  EXPECT_NEAR(g.L.VarStiffness(1, 1, x.data(), n),
              (kappa[1] * (2 * a + b) + kappa[2] * (a + 2 * b)) / (6 * h), 1e-10);
  // Weights of the products of two linear factors with hat 1: g3 goes with both factors at node 1,
  // g2 with one at each node, g1 with both at node 2. With all factors 1, g3 + 2 g2 + g1 = 15 a^2
  // + 10 a b + 5 b^2, and division by 60 gives back the constant-coefficient a^2/4 + a b/6 +
  // b^2/12.
  const double g1 = a * a + 2 * a * b + 2 * b * b, g2 = 2 * a * a + 2 * a * b + b * b,
               g3 = 10 * a * a + 4 * a * b + b * b;
  const double q11 =
      -(sigma[1] * (kappa[1] * g3 + kappa[2] * g2) + sigma[2] * (kappa[1] * g2 + kappa[2] * g1)) / 60;
  EXPECT_NEAR(g.L.VarSedimentation(1, 1, x.data(), n), q11, 1e-10);
  // Hat 1 lives on element 1 alone, where the slopes of hats 1 and 2 are opposite, so the two
  // entries of this column cancel.
  EXPECT_NEAR(g.L.VarSedimentation(2, 1, x.data(), n), -q11, 1e-10);
  // g was declared before kappa and sigma and so outlives them; without this its destructor would
  // run with dangling pointers.
  g.L.CLpViscosityFactor = g.L.CLpBuoyancyFactor = nullptr;
}

TEST(ElementIntegrals, UniformTripleIntegralsMatchQuadrature) {
  const int n = 8;
  std::vector<double> x(n + 1);
  for (int i = 1; i <= n; ++i) x[i] = 6.0 + 0.15 * (i - 1);
  GridObject g(x);
  for (int i = 1; i <= n; ++i)
    for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) {
      EXPECT_NEAR(g.L.MassIntegral(i, j), g.L.StaticMass(i, j, n), 1e-12);
      // The range includes triples with j and k on opposite sides of i. No element carries all
      // three hats then, so the expected value is 0.
      for (int k = std::max(1, i - 1); k <= std::min(n, i + 1); ++k) {
        const double t1 = Quadrature(x, n, [&](double r, int e) {
          return r * DPhi(x, n, i, e) * DPhi(x, n, j, e) * Phi(x, n, k, e, r);
        });
        const double t2 = Quadrature(x, n, [&](double r, int e) {
          return r * r * DPhi(x, n, i, e) * Phi(x, n, j, e, r) * Phi(x, n, k, e, r);
        });
        EXPECT_NEAR(g.L.DiffusionTripleIntegral(i, j, k), t1, 1e-9) << i << j << k;
        EXPECT_NEAR(g.L.SedimentationTripleIntegral(i, j, k), t2, 1e-9) << i << j << k;
      }
    }
  EXPECT_EQ(g.L.MassIntegral(0, 1), 0.0);
  EXPECT_EQ(g.L.MassIntegral(1, 3), 0.0);
}

}  // namespace
