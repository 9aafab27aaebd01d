// The solvent laws, the compressed solvent density and the co-solute's own Lamm solution, checked
// against closed forms: the exact linear-element matrices, the sedimentation equilibrium of an
// ideal co-solute, the amount it keeps.

#include "lamm/cosolute_gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lamm/band_solves.h"
#include "lamm/solvent_laws.h"
#include "platform/core/error_box.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(SolventLaws, ValuesAtKnownPoints) {
  const double one[] = {0, 0.42};
  const double visc[] = {0, 1, 0, 10};
  struct Case {
    const char* name;
    double got, want, tol;
  } cases[] = {
      {"CsCl D(0)", CsClDiffusionCoefficient(0), 2.03e-5, 1e-12},
      {"CsCl s(0)", CsClSedimentationCoefficient(0), 0.5327, 1e-12},
      // 1 M: w = 168.4
      {"CsCl s(1)", CsClSedimentationCoefficient(1),
       0.596 - 0.000322 * 168.4 - 0.0633 * std::exp(-0.00399 * 168.4), 1e-12},
      {"CsCl D(1)", CsClDiffusionCoefficient(1),
       1e-5 * (2.04 - 0.01 * std::exp(-18.1) + 0.507 - 0.0341 - 0.614), 1e-17},
      {"one coefficient c=0", EvalNonIdealPolynomial(one, 1, 0), 0.42, 0},
      {"one coefficient c=3", EvalNonIdealPolynomial(one, 1, 3), 0.42, 0},
      {"no coefficient", EvalNonIdealPolynomial(one, 0, 3), 0, 0},
      {"cubic", EvalNonIdealPolynomial(visc, 3, 2), 1 + 0 + 10 * 4, 0},
      {"density without files", CosoluteDensity(nullptr, 0, 2), 0.99823, 1e-7},
      {"viscosity without files", CosoluteViscosity(nullptr, 0, 2), 0.001002, 1e-10},
      {"viscosity (1, 0, 10) c=0", CosoluteViscosity(visc, 3, 0), 0.001002, 1e-10},
      {"viscosity (1, 0, 10) c=2", CosoluteViscosity(visc, 3, 2), 0.001002 * 1.2, 1e-10},
      {"viscosity (1, 0, 10) c=5", CosoluteViscosity(visc, 3, 5), 0.001002 * 1.5, 1e-10},
  };
  for (const Case& k : cases) EXPECT_NEAR(k.got, k.want, k.tol) << k.name;
}

TEST(SolventLaws, CompressedDensity) {
  // p = 0.5 rho omega^2 (r^2 - m^2): 21.67 MPa at 7.2 cm, 50 000 rpm.
  struct Case {
    double rho0, beta, rpm, r, want, tol;
  } cases[] = {
      {0.99823, 0, 50000, 7.2, 0.99823, 0},
      {0.99823, 0, 50000, 6.5, 0.99823, 0},
      {0.99823, 0.0004591, 50000, 6.0, 0.99823, 0},
      {1.1, 0.05, 30000, 6.0, 1.1, 0},
      {0.99823, 0.0004591, 50000, 7.2, 1.008263, 1e-6},
  };
  for (const Case& k : cases)
    EXPECT_NEAR(CompressedSolventDensity(k.rho0, k.beta, k.rpm, 6.0, k.r), k.want, k.tol) << k.r;
  const double w = 50000 * kPi / 30;
  const double p = 0.5 * 998.23 * w * w * (7.2 * 7.2 - 36) * 1e-10;
  EXPECT_NEAR(p, 21.67, 0.01);
}

// The ideal matrices against the closed forms of the exact linear-element integrals.
TEST(CosoluteGradient, IdealMatricesEqualClosedForms) {
  for (int m : {2, 3, 7}) {
    CosoluteGradient g;
    ASSERT_EQ(g.Setup(m, 6.0, 7.2), 0);
    CosoluteLaws laws;
    laws.s = 0.2;
    laws.D = 3e-6;
    g.Load(1.5, 0, laws);
    const double rpm = 50000;
    g.AssembleTransport(rpm);
    const double h = g.h, w = rpm * kPi / 30, a = 0.2 * w * w * 1e-13, D = 3e-6;
    for (int i = 1; i <= m; ++i) {
      const double r = g.r[i];
      double mSub = (r - h / 2) * h / 6, mDiag = 2 * r * h / 3, mSup = (r + h / 2) * h / 6;
      double kSub = a * (r * r / 2 - 2 * h * r / 3 + h * h / 4) + D * (r - h / 2) / h;
      double kDiag = -(2.0 / 3) * a * h * r - 2 * D * r / h;
      double kSup = -a * (r * r / 2 + 2 * h * r / 3 + h * h / 4) + D * (r + h / 2) / h;
      if (i == 1) {
        mSub = kSub = 0;
        mDiag = (r + h / 4) * h / 3;
        kDiag = -a * (r * r / 2 + h * r / 3 + h * h / 12) - D * (r + h / 2) / h;
      }
      if (i == m) {
        mSup = kSup = 0;
        mDiag = (r - h / 4) * h / 3;
        kDiag = a * (r * r / 2 - h * r / 3 + h * h / 12) - D * (r - h / 2) / h;
      }
      const double tol = 1e-12;
      EXPECT_NEAR(g.massSub[i], mSub, tol) << m << " " << i;
      EXPECT_NEAR(g.massDiag[i], mDiag, tol) << m << " " << i;
      EXPECT_NEAR(g.massSuper[i], mSup, tol) << m << " " << i;
      EXPECT_NEAR(g.transSub[i], kSub, tol * 1e-3) << m << " " << i;
      EXPECT_NEAR(g.transDiag[i], kDiag, tol * 1e-3) << m << " " << i;
      EXPECT_NEAR(g.transSuper[i], kSup, tol * 1e-3) << m << " " << i;
    }
  }
}

CosoluteLaws Ideal(double s, double D) {
  CosoluteLaws laws;
  laws.s = s;
  laws.D = D;
  return laws;
}

TEST(CosoluteGradient, IdealKeepsAmountAndReachesEquilibrium) {
  CosoluteGradient g;
  ASSERT_EQ(g.Setup(50, 6.0, 7.2), 0);
  const CosoluteLaws laws = Ideal(0.2, 3e-6);
  g.Load(1.5, 0, laws);
  const double amount0 = 1.5 * (7.2 * 7.2 - 36) / 2;
  EXPECT_NEAR(g.Amount(), amount0, 1e-12 * amount0);
  double t = 0;
  // Growing steps, then a long stretch with one step length (the kept factorisation).
  for (double dt : {1.0, 2.0, 5.0, 10.0, 50.0}) {
    ASSERT_EQ(g.Step(dt, 50000, true, laws), kBandSolved);
    t += dt;
    EXPECT_NEAR(g.Amount(), amount0, 1e-12 * amount0) << t;
  }
  while (t < 5e5) {
    ASSERT_EQ(g.Step(100, 50000, true, laws), kBandSolved);
    t += 100;
  }
  EXPECT_NEAR(g.Amount(), amount0, 1e-12 * amount0);
  // c = A exp(k r^2), k = s 1e-13 omega^2 / (2 D), with the loaded amount.
  const double w = 50000 * kPi / 30, k = 0.2e-13 * w * w / (2 * 3e-6);
  EXPECT_NEAR(k, 0.0914, 1e-4);
  const double A = amount0 * 2 * k / (std::exp(k * 7.2 * 7.2) - std::exp(k * 36));
  for (int i = 1; i <= g.m; ++i) EXPECT_NEAR(g.c[i], A * std::exp(k * g.r[i] * g.r[i]), 1e-3 * 1.5) << g.r[i];
}

TEST(CosoluteGradient, EdgeCases) {
  {  // zone loading: no co-solute within the band width of the meniscus
    CosoluteGradient g;
    ASSERT_EQ(g.Setup(50, 6.0, 7.2), 0);
    g.Load(1.5, 0.1, Ideal(0.2, 3e-6));
    for (int i = 1; i <= g.m; ++i) EXPECT_EQ(g.c[i], g.r[i] < 6.1 ? 0.0 : 1.5) << g.r[i];
  }
  {  // a zero-length step and s = D = 0 keep the profile exactly
    CosoluteGradient g;
    ASSERT_EQ(g.Setup(20, 6.0, 7.2), 0);
    g.Load(1.5, 0.3, Ideal(0.2, 3e-6));
    const std::vector<double> before = g.c;
    ASSERT_EQ(g.Step(0, 50000, true, Ideal(0.2, 3e-6)), kBandSolved);
    EXPECT_EQ(g.c, before);
    CosoluteGradient z;
    ASSERT_EQ(z.Setup(20, 6.0, 7.2), 0);
    z.Load(1.5, 0.3, Ideal(0, 0));
    for (int k = 0; k < 10; ++k) ASSERT_EQ(z.Step(30, 50000, true, Ideal(0, 0)), kBandSolved);
    EXPECT_EQ(z.c, before);
  }
  {  // two points: a 2 x 2 system that keeps the amount and moves towards the bottom
    CosoluteGradient g;
    ASSERT_EQ(g.Setup(2, 6.0, 7.2), 0);
    g.Load(1.5, 0, Ideal(0.2, 3e-6));
    const double amount = g.Amount();
    for (int k = 0; k < 10; ++k) ASSERT_EQ(g.Step(100, 50000, true, Ideal(0.2, 3e-6)), kBandSolved);
    EXPECT_NEAR(g.Amount(), amount, 1e-13 * amount);
    EXPECT_GT(g.c[2], g.c[1]);
    EXPECT_DOUBLE_EQ(g.At(6.6), 0.5 * (g.c[1] + g.c[2]));
  }
  {  // fewer than two points cannot be set up
    CosoluteGradient g;
    EXPECT_EQ(g.Setup(1, 6.0, 7.2), 1);
    EXPECT_EQ(g.Setup(0, 6.0, 7.2), 1);
  }
}

// The profile at a set of radii, as the solvent factors take it at every step: linear between the
// nodes and the end values outside, for rising and falling radii, again after the profile moved,
// and for new radii of the same count.
TEST(CosoluteGradient, SampleInterpolatesLinearly) {
  CosoluteGradient g;
  ASSERT_EQ(g.Setup(7, 6.0, 7.2), 0);
  g.Load(1.5, 0, Ideal(0.2, 3e-6));
  const auto linear = [&g](double x) {
    if (x <= g.r[1]) return g.c[1];
    if (x >= g.r[g.m]) return g.c[g.m];
    int k = 1;
    while (x > g.r[k + 1]) ++k;
    return g.c[k] + (x - g.r[k]) / (g.r[k + 1] - g.r[k]) * (g.c[k + 1] - g.c[k]);
  };
  const std::vector<double> rising = {0, 5.9, 6.0, 6.05, 6.2, 6.21, 6.5, 6.8, 7.0, 7.19, 7.2, 7.3};
  std::vector<double> falling(rising.size());
  const std::vector<const std::vector<double>*> orders = {&rising, &rising, &falling};
  for (size_t i = 1; i < rising.size(); ++i) falling[i] = rising[rising.size() - i];
  std::vector<double> out(rising.size());
  const int n = static_cast<int>(rising.size()) - 1;
  for (int pass = 0; pass < 3; ++pass) {
    for (const std::vector<double>* x : orders) {
      g.Sample(x->data(), n, out.data());
      for (int i = 1; i <= n; ++i)
        EXPECT_NEAR(out[i], linear((*x)[i]), 1e-15 * 1.5) << pass << " " << (*x)[i];
    }
    ASSERT_EQ(g.Step(2000, 50000, true, Ideal(0.2, 3e-6)), kBandSolved);
  }
  EXPECT_GT(g.c[g.m] - g.c[1], 0.01);  // the profile has a gradient to interpolate
}

// The first step after a set-up factorises anew: a kept factorisation of another speed would give
// another profile.
TEST(CosoluteGradient, SetUpForgetsKeptFactors) {
  CosoluteGradient g, fresh;
  const CosoluteLaws laws = Ideal(0.2, 3e-6);
  ASSERT_EQ(g.Setup(30, 6.0, 7.2), 0);
  g.Load(1.5, 0, laws);
  for (int k = 0; k < 3; ++k) ASSERT_EQ(g.Step(20, 30000, true, laws), kBandSolved);
  g.Load(1.5, 0, laws);
  ASSERT_EQ(fresh.Setup(30, 6.0, 7.2), 0);
  fresh.Load(1.5, 0, laws);
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(g.Step(20, 50000, true, laws), kBandSolved);
    ASSERT_EQ(fresh.Step(20, 50000, true, laws), kBandSolved);
  }
  EXPECT_EQ(g.c, fresh.c);
}

TEST(CosoluteGradient, NonidealCsClKeepsAmount) {
  CosoluteGradient g;
  ASSERT_EQ(g.Setup(50, 6.0, 7.2), 0);
  CosoluteLaws laws;
  laws.nonideal = laws.csCl = true;
  g.Load(1.5, 0, laws);
  for (int i = 1; i <= g.m; ++i) {
    EXPECT_DOUBLE_EQ(g.nodeS[i], CsClSedimentationCoefficient(1.5));
    EXPECT_DOUBLE_EQ(g.nodeD[i], CsClDiffusionCoefficient(1.5));
  }
  const double amount = g.Amount();
  for (int k = 0; k < 200; ++k) {
    ASSERT_EQ(g.Step(50, 50000, true, laws), kBandSolved);
    EXPECT_NEAR(g.Amount(), amount, 1e-10 * amount);
  }
  EXPECT_GT(g.c[g.m], 1.6);
  EXPECT_LT(g.c[1], 1.4);
  // The node values follow the profile at the start of the last step (mean of old and predicted).
  for (int i = 1; i <= g.m; i += 7) {
    const double s = g.nodeS[i], lo = CsClSedimentationCoefficient(std::min(g.old[i], g.c[i])),
                 hi = CsClSedimentationCoefficient(std::max(g.old[i], g.c[i]));
    EXPECT_GE(s, std::min(lo, hi) - 1e-9);
    EXPECT_LE(s, std::max(lo, hi) + 1e-9);
  }
}

TEST(CosoluteGradient, ZeroPivotKeepsProfile) {
  // D < 0 with dt chosen so that the first pivot of M - dt/2 K vanishes.
  CosoluteGradient g;
  ASSERT_EQ(g.Setup(3, 6.0, 7.2), 0);
  CosoluteLaws laws = Ideal(0, -1e-3);
  g.Load(1.5, 0.5, laws);
  g.AssembleTransport(0);
  const double dt = 2 * g.massDiag[1] / g.transDiag[1];
  const std::vector<double> before = g.c;
  EXPECT_EQ(g.Step(dt, 0, true, laws), kBandFirstPivot);
  EXPECT_EQ(g.c, before);
}

}  // namespace
