// The moving-frame matrices against their closed forms: the entries of a three-node frame worked
// by hand, the element closed forms on random frames, the net convection of a frame that moves
// with the species (twice the mass rows inside), the node weights against the sector's area, the
// bottom outflow, and the end entries at a later time against a fresh assembly of the moved frame.

#include "lammsystems/moving_frame_matrices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "lammsystems/moving_frame_solver.h"
#include "tests/lammsystems/moving_frame_fixture.h"
#include "tests/testkit/core.h"

namespace {

// The element routines on the frame x[1..n] (pLammFEWork and nLammGrid pointed at it).
struct Frame {
  explicit Frame(std::vector<double> nodes) : x(std::move(nodes)) {
    keep.keep(pLammFEWork, nLammGrid, bBackDiffusionNegligible, bInhomogeneousSolvent,
              CosoluteRun().pLocalViscosityFactor, CosoluteRun().pLocalBuoyancyFactor,
              CosoluteRun().nLocalFactorSize);
    x.insert(x.begin(), 0.0);
    pLammFEWork = x.data();
    nLammGrid = static_cast<int>(x.size()) - 1;
    bBackDiffusionNegligible = 0;
    bInhomogeneousSolvent = 0;
  }
  int n() const { return nLammGrid; }
  // A solvent whose local factors are all 1.
  void UnitFactors() {
    CosoluteRun().pLocalViscosityFactor.assign(n() + 1, 1.0);
    CosoluteRun().pLocalBuoyancyFactor.assign(n() + 1, 1.0);
    CosoluteRun().nLocalFactorSize = n();
  }
  testkit::GlobalsRestorer keep;
  std::vector<double> x;
};

std::vector<double> RandomFrame(std::mt19937& gen, int n, double m = 6.0, double b = 7.2) {
  std::uniform_real_distribution<double> step(0.2, 1.8);
  std::vector<double> h(n - 1);
  double sum = 0;
  for (double& v : h) sum += v = step(gen);
  std::vector<double> x(n);
  x[0] = m;
  for (int i = 1; i < n; ++i) x[i] = x[i - 1] + (b - m) * h[i - 1] / sum;
  x[n - 1] = b;
  return x;
}

TEST(MovingFrameMatrices, ThreeNodeFrameByHand) {
  Frame f({1, 2, 3});
  struct Case {
    const char* what;
    double (*element)(int, int);
    int i, j;
    double expected;
  };
  const Case cases[] = {
      {"M11", MassElement, 1, 1, 5.0 / 12},
      {"M12", MassElement, 1, 2, 3.0 / 12},
      {"M22", MassElement, 2, 2, 16.0 / 12},
      {"K11", StiffnessElement, 1, 1, 1.5},
      {"K22", StiffnessElement, 2, 2, 4},
      {"K12", StiffnessElement, 1, 2, -1.5},
      {"S11", SedimentationElement, 1, 1, -11.0 / 12},
      {"S12", SedimentationElement, 1, 2, -17.0 / 12},
      {"S21", SedimentationElement, 2, 1, 11.0 / 12},
      {"M13", MassElement, 1, 3, 0},
      {"K31", StiffnessElement, 3, 1, 0},
      {"S04", SedimentationElement, 0, 1, 0},
      {"F34", FrameMotionElement, 3, 4, 0},
      {"G13", FrameNetConvectionElement, 1, 3, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.element(c.i, c.j), c.expected, 1e-14) << c.what;
  const double w[] = {0, 4.0 / 6, 12.0 / 6, 8.0 / 6};
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(NodeWeight(i), w[i], 1e-14) << i;
  EXPECT_EQ(NodeWeight(0), 0);
  EXPECT_EQ(NodeWeight(4), 0);
}

// The closed forms per element [a, b] and summed over the two elements of an interior node.
TEST(MovingFrameMatrices, ClosedFormsOnRandomFrames) {
  std::mt19937 gen(57);
  for (int trial = 0; trial < 5; ++trial) {
    Frame f(RandomFrame(gen, 9 + trial));
    const int n = f.n();
    const double* x = pLammFEWork;
    const double tol = 1e-12;
    double weights = 0;
    for (int i = 1; i <= n; ++i) weights += NodeWeight(i);
    EXPECT_NEAR(weights, (x[n] * x[n] - x[1] * x[1]) / 2, tol);
    for (int k = 1; k < n; ++k) {
      const double a = x[k], b = x[k + 1], h = b - a;
      EXPECT_NEAR(MassElement(k, k + 1), (b * b - a * a) / 12, tol);
      EXPECT_NEAR(MassElement(k + 1, k), (b * b - a * a) / 12, tol);
      EXPECT_NEAR(StiffnessElement(k, k + 1), -(a + b) / (2 * h), tol);
      EXPECT_NEAR(SedimentationElement(k, k + 1), -(a * a + 2 * a * b + 3 * b * b) / 12, tol);
      EXPECT_NEAR(SedimentationElement(k + 1, k), (3 * a * a + 2 * a * b + b * b) / 12, tol);
      // Frame motion: v = k x inside, falling to 0 at the fixed end nodes.
      const double F12 = k == 1       ? -b * (a + b) / 12
                         : k == n - 1 ? -a * (3 * a + b) / 12
                                      : -(3 * a * a + 2 * a * b + b * b) / 12;
      const double F21 = k == 1       ? b * (a + 3 * b) / 12
                         : k == n - 1 ? a * (a + b) / 12
                                      : (a * a + 2 * a * b + 3 * b * b) / 12;
      EXPECT_NEAR(FrameMotionElement(k, k + 1), F12, tol) << k;
      EXPECT_NEAR(FrameMotionElement(k + 1, k), F21, tol) << k;
    }
    for (int i = 2; i < n; ++i) {
      const double l = x[i - 1], c = x[i], r = x[i + 1];
      EXPECT_NEAR(MassElement(i, i), (r - l) * (l + 2 * c + r) / 12, tol);
      EXPECT_NEAR(StiffnessElement(i, i), c * (r - l) / ((c - l) * (r - c)), 1e-9);
      EXPECT_NEAR(SedimentationElement(i, i), (l - r) * (l + 2 * c + r) / 12, tol);
      EXPECT_NEAR(NodeWeight(i), (r - l) * (l + c + r) / 6, tol);
      if (i > 2 && i < n - 1) {
        EXPECT_NEAR(FrameMotionElement(i, i), (r - l) * (l + 2 * c + r) / 12, tol);
      }
      // The frame moving with the species leaves the radial dilution: twice the mass rows, in the
      // rows whose elements move whole (not those next to the fixed ends).
      for (int j = i - 1; j <= i + 1 && i > 2 && i < n - 1; ++j)
        EXPECT_NEAR(FrameNetConvectionElement(i, j), 2 * MassElement(i, j), tol) << i << "," << j;
    }
    EXPECT_NEAR(FrameMotionElement(2, 2), (-x[1] * x[2] + 2 * x[2] * x[3] + x[3] * x[3]) / 12, tol);
    EXPECT_NEAR(FrameMotionElement(n - 1, n - 1),
                (x[n - 1] * x[n] - 2 * x[n - 2] * x[n - 1] - x[n - 2] * x[n - 2]) / 12, tol);
    const double x1 = x[1], x2 = x[2], x3 = x[3];
    EXPECT_NEAR(FrameNetConvectionElement(1, 1), x1 * x1 / 4 + x1 * x2 / 4 + x2 * x2 / 6, tol);
    EXPECT_NEAR(FrameNetConvectionElement(1, 2), (x1 * x1 + x1 * x2 + 2 * x2 * x2) / 12, tol);
    EXPECT_NEAR(FrameNetConvectionElement(2, 1), -x1 * x1 / 4 - x1 * x2 / 12 + x2 * x2 / 6, tol);
    EXPECT_NEAR(FrameNetConvectionElement(2, 2), -x1 * x1 / 12 - x1 * x2 / 4 + x2 * x3 / 3 + x3 * x3 / 6,
                tol);
    const double xn = x[n], xm = x[n - 1];
    EXPECT_NEAR(FrameNetConvectionElement(n, n), -xn * xn / 4 - xn * xm / 4 - xm * xm / 6, tol);
    // The bottom's back-diffusion shut off: the flux through the bottom leaves the column.
    const double K = StiffnessElement(n, n), S = SedimentationElement(n, n),
                 G = FrameNetConvectionElement(n, n);
    const double K1 = StiffnessElement(n - 1, n - 1), M = MassElement(n, n);
    bBackDiffusionNegligible = 1;
    EXPECT_NEAR(StiffnessElement(n, n - 1), 0.5, tol);
    EXPECT_NEAR(StiffnessElement(n, n), -0.5, tol);
    EXPECT_NEAR(SedimentationElement(n, n), S - xn * xn, tol);
    EXPECT_NEAR(FrameNetConvectionElement(n, n), G + xn * xn, tol);
    EXPECT_EQ(StiffnessElement(n - 1, n - 1), K1);
    EXPECT_EQ(MassElement(n, n), M);
    // Not in an inhomogeneous solvent, where the local factors weight the integrals instead.
    bInhomogeneousSolvent = 1;
    f.UnitFactors();
    EXPECT_NEAR(StiffnessElement(n, n), K, tol);
    bInhomogeneousSolvent = 0;
    bBackDiffusionNegligible = 0;
  }
}

// (alpha M + beta L) v, the blend of two bands in one product, against the two products.
TEST(MovingFrameMatrices, BlendedProductOfTwoBands) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 7;
  std::vector<double> m[3], l[3], v(n + 1), blend(n + 1), pm(n + 1), pl(n + 1);
  for (int k = 0; k < 3; ++k) {
    m[k].resize(n + 1), l[k].resize(n + 1);
    for (int i = 1; i <= n; ++i) m[k][i] = u(gen), l[k][i] = u(gen);
  }
  for (int i = 1; i <= n; ++i) v[i] = u(gen);
  const double alpha = 1.0, beta = 0.37;
  TridiagMatVecBlend({m[0].data(), m[1].data(), m[2].data()}, alpha, {l[0].data(), l[1].data(), l[2].data()},
                     beta, v.data(), blend.data(), n);
  TridiagProduct(m[0].data(), m[1].data(), m[2].data(), v.data(), pm.data(), n);
  TridiagProduct(l[0].data(), l[1].data(), l[2].data(), v.data(), pl.data(), n);
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(blend[i], alpha * pm[i] + beta * pl[i], 1e-14) << i;
}

// The closed forms of one element [a, b] (h = b - a), local entries (0,0), (0,1), (1,0), (1,1).
enum class Matrix { kMass, kStiffness, kSedimentation, kMotion };
double ElementClosedForm(Matrix matrix, double a, double b, int li, int lj, bool first, bool last) {
  const double h = b - a;
  const int e = 2 * li + lj;
  const double p = 3 * a * a + 2 * a * b + b * b, q = a * a + 2 * a * b + 3 * b * b;
  switch (matrix) {
    case Matrix::kMass: {
      const double v[4] = {h * (3 * a + b) / 12, (b * b - a * a) / 12, (b * b - a * a) / 12,
                           h * (a + 3 * b) / 12};
      return v[e];
    }
    case Matrix::kStiffness:
      return (li == lj ? 1 : -1) * (a + b) / (2 * h);
    case Matrix::kSedimentation: {
      const double v[4] = {-p / 12, -q / 12, p / 12, q / 12};
      return v[e];
    }
    case Matrix::kMotion: {
      double v[4] = {p / 12, -p / 12, q / 12, -q / 12};
      if (first) v[0] = b * (a + b) / 12, v[1] = -v[0], v[2] = b * (a + 3 * b) / 12, v[3] = -v[2];
      if (last) v[0] = a * (3 * a + b) / 12, v[1] = -v[0], v[2] = a * (a + b) / 12, v[3] = -v[2];
      return v[e];
    }
  }
  return 0;
}

// Entry (i, j) summed over the elements that carry both nodes.
double ClosedForm(Matrix matrix, const double* x, int n, int i, int j) {
  double sum = 0;
  for (int k = std::max(i, j) - 1; k <= std::min(i, j); ++k)
    if (k >= 1 && k < n) sum += ElementClosedForm(matrix, x[k], x[k + 1], i - k, j - k, k == 1, k == n - 1);
  return sum;
}

// The end entries tau after the frame's start equal the closed forms of the frame whose ends sit
// at m/E and b/E (E = exp(k tau)), for every form of the convection; the interior rows of the
// bands are those of the frame at its start and are not touched.
TEST(MovingFrameMatrices, EndEntriesLaterEqualAFreshAssemblyOfTheMovedFrame) {
  struct Case {
    double s, sGrid;
    bool autoS, shutOff;
  };
  const Case cases[] = {
      {4.3, 4.3, true, false}, {4.3, 4.3, true, true}, {-4.3, -3.0, false, false}, {4.3, 2.0, false, true}};
  for (const Case& c : cases) {
    lammsystemstest::MovingFrameRun run({300}, 40, 6.0, 7.2);
    run.Species(c.s, 6e-7, 50000);
    bAutoSGrid = c.autoS;
    xAutoSGridValue = c.sGrid;
    bBackDiffusionNegligible = c.shutOff;
    BuildMovingFrameMatrices();
    const int n = nLammGrid;
    std::vector<double> x(pLammFEWork, pLammFEWork + n + 1);
    EXPECT_EQ(x[1], 6.0);
    EXPECT_EQ(x[n], 7.2f);
    const double k = LammFrame().xFrameRate, sed = LammFrame().xSedRate;
    auto fresh = [&](const double* nodes, int i, int j, double out[4]) {
      const double S = ClosedForm(Matrix::kSedimentation, nodes, n, i, j) -
                       (c.shutOff && i == n && j == n ? nodes[n] * nodes[n] : 0);
      const double F = ClosedForm(Matrix::kMotion, nodes, n, i, j);
      double K = ClosedForm(Matrix::kStiffness, nodes, n, i, j);
      if (c.shutOff && i == n && j >= n - 1) K += (j == n ? -1 : 1) * nodes[n] / (nodes[n] - nodes[n - 1]);
      out[0] = ClosedForm(Matrix::kMass, nodes, n, i, j);
      out[1] = K;
      out[2] = sed * S;
      out[3] = k * F - sed * S;
    };
    const double tau = 0.6 * LammFrame().xFramePeriod, E = std::exp(k * tau);
    EndElementMatricesAt(tau);
    EXPECT_EQ(pLammFEWork[1], x[1]);
    EXPECT_EQ(pLammFEWork[n], x[n]);
    std::vector<double> moved = x;
    moved[1] = x[1] / E;
    moved[n] = x[n] / E;
    const FrameEndEntries& end = FrameEndOfStepEntries();
    for (int e = 0; e < 8; ++e) {
      int i, j;
      FrameEndEntry(e, n, &i, &j);
      double want[4];
      fresh(moved.data(), i, j, want);
      const double scale = std::fabs(want[2]) + std::fabs(want[3]) + 1e-30;
      EXPECT_NEAR(end.mass[e], want[0], 1e-12) << e;
      EXPECT_NEAR(end.stiffness[e], want[1], 1e-9 * std::fabs(want[1])) << e;
      EXPECT_NEAR(end.sedimentation[e], want[2], 1e-12 * scale) << e;
      EXPECT_NEAR(end.convection[e], want[3], 1e-11 * scale) << e;
    }
    // The bands hold the frame at its start, interior rows included.
    const BandTriple K = MovingFrameStiffness(), B = MovingFrameSedimentation(), C = MovingFrameConvection(),
                     M = MovingFrameMass();
    for (int i = 1; i <= n; ++i)
      for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) {
        double want[4];
        fresh(x.data(), i, j, want);
        auto at = [&](BandTriple band) {
          return j == i ? band.diag[i] : j < i ? band.lower[i] : band.upper[i];
        };
        const double scale = std::fabs(want[2]) + std::fabs(want[3]) + 1e-30;
        EXPECT_NEAR(at(M), want[0], 1e-12) << i << "," << j;
        EXPECT_NEAR(at(K), want[1], 1e-9 * std::fabs(want[1])) << i << "," << j;
        EXPECT_NEAR(at(B), want[2], 1e-12 * scale) << i << "," << j;
        EXPECT_NEAR(at(C), want[3], 1e-11 * scale) << i << "," << j;
      }
  }
}

}  // namespace
