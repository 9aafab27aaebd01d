// Transforms of a computed distribution: s to s20,w and to the Stokes radius, the correction for a
// size-dependent signal, and the integral form.  The conversions are checked against the physics
// written out here (the Svedberg factor of s20,w from the viscosity and density of water, the
// Stokes radius of a particle of given f/f0 from the sphere of its molar mass), areas against the
// trapezoid rule, and every refusal against the arrays left bit for bit as they were.

#include "distrib/distribution_transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "numerics/globals.h"
#include "platform/core/preference_files.h"
#include "scandata/globals.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/testkit/core.h"

namespace {

// Water: viscosity (Pa s) and density (g/ml) at 20 and 25 C.
constexpr double kEta20 = 1.002e-3, kRho20 = 0.99823;
constexpr double kEta25 = 0.8903e-3, kRho25 = 0.99705;

double Trapezoid(const std::vector<double>& x, const std::vector<double>& y) {
  double a = 0;
  for (std::size_t i = 1; i < x.size(); ++i) a += 0.5 * (y[i] + y[i - 1]) * (x[i] - x[i - 1]);
  return a;
}

class Transforms : public distribtest::DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    saved_.keep(bRegShowBoth, VBAR20, bMCDGridInRh);
    bRegShowBoth = bMCDGridInRh = 0;
    DistributionDisplay display;
    display.abscissaTitle = [this](const char* title) { titles.push_back(title); };
    display.redraw = [this] { ++redraws; };
    previous_ = SetDistributionDisplay(std::move(display));
  }
  void TearDown() override {
    SetDistributionDisplay(std::move(previous_));
    DistribTest::TearDown();
  }
  // A Gaussian c(s) at 4 S (sigma 0.8 S) over 1..10 S, and twice it as the second regularization.
  void MakeCs(int n = 91) {
    ASSERT_TRUE(AllocDistributionArrays(n));
    for (int i = 1; i <= n; ++i) {
      const double s = 1 + 9.0 * (i - 1) / (n - 1);
      pMCDGrid[i] = static_cast<float>(s);
      pMCDGridAlt[i] = static_cast<float>(10000 * s * s);
      pMCDValues[i] = static_cast<float>(std::exp(-0.5 * (s - 4) * (s - 4) / 0.64));
      pMCDValues2[i] = 2 * pMCDValues[i];
    }
  }
  std::vector<double> Column(const float* a) const {
    return std::vector<double>(a + 1, a + 1 + nMCDGridPoints);
  }
  // The arrays as bytes, to see that a refusal changed nothing at all.
  std::string Snapshot() const {
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(nMCDGridPoints + 1);
    std::string s;
    for (const float* a : {pMCDGrid, pMCDGridAlt, pMCDValues, pMCDValues2})
      s.append(reinterpret_cast<const char*>(a), bytes);
    return s;
  }

  std::vector<std::string> titles;
  int redraws = 0;

 private:
  testkit::GlobalsRestorer saved_;
  DistributionDisplay previous_;
};

TEST_F(Transforms, S20wScalesTheGridAndKeepsEveryArea) {
  MakeCs();
  const std::vector<double> s = Column(pMCDGrid), c = Column(pMCDValues), c2 = Column(pMCDValues2);
  // A buffer of water at 25 C, vbar 0.73 there and 0.72 at 20 C:
  // s20,w = s (1 - v20 rho20) eta25 / ((1 - v rho25) eta20).
  const double f = (1 - 0.72 * kRho20) * kEta25 / ((1 - 0.73 * kRho25) * kEta20);
  ASSERT_TRUE(
      TransformDistributionToS20w(0.73f, 0.72f, static_cast<float>(kEta25), static_cast<float>(kRho25)));
  for (int i = 1; i <= nMCDGridPoints; ++i) {
    EXPECT_NEAR(pMCDGrid[i], s[i - 1] * f, 2e-6 * s[i - 1] * f);
    EXPECT_NEAR(pMCDValues[i], c[i - 1] / f, 2e-6 * c[i - 1] / f + 1e-30);
  }
  EXPECT_NEAR(Trapezoid(Column(pMCDGrid), Column(pMCDValues)), Trapezoid(s, c), 1e-6 * Trapezoid(s, c));
  EXPECT_NEAR(Trapezoid(Column(pMCDGrid), Column(pMCDValues2)), Trapezoid(s, c2), 1e-6 * Trapezoid(s, c2));
  EXPECT_EQ(titles, std::vector<std::string>{"s20 [S]"});
  EXPECT_EQ(redraws, 1);
}

TEST_F(Transforms, S20wRefusesDistributionsNotOverS) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t*> flags;
  } cases[] = {
      {"c(M)", {}},
      {"I(Rh) of light scattering", {&bDLSData, &bDLSIRh}},
      {"c(v)", {&bElectrophoresisCv, &bCMInvariantD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    distribtest::ResetDistributionModel();
    bMCDinS = 0;
    for (std::uint8_t* flag : c.flags) *flag = 1;
    MakeCs();
    const std::string before = Snapshot();
    EXPECT_FALSE(
        TransformDistributionToS20w(0.73f, 0.73f, static_cast<float>(kEta20), static_cast<float>(kRho20)));
    EXPECT_EQ(Snapshot(), before);
  }
  EXPECT_TRUE(titles.empty());
  // A boundary analysis is over s.
  distribtest::ResetDistributionModel();
  bMCDinS = 0;
  bBoundaryAnalysis = 1;
  MakeCs();
  EXPECT_TRUE(
      TransformDistributionToS20w(0.73f, 0.73f, static_cast<float>(kEta20), static_cast<float>(kRho20)));
  // A buffer as dense as 1/vbar has no s20,w: nothing changes.
  MakeCs();
  const std::string before = Snapshot();
  EXPECT_FALSE(TransformDistributionToS20w(0.73f, 0.73f, static_cast<float>(kEta20), 1 / 0.73f));
  EXPECT_EQ(Snapshot(), before);
}

// The Stokes radius of a particle of f/f0 phi with s20,w in water at 20 C: its molar mass solves
// s = M (1 - v rho) / (NA phi 6 pi eta r0(M)), r0 = (3 v M / (4 pi NA))^(1/3); Rh = phi r0.
double StokesRadiusNm(double s20w, double vbar20, double phi) {
  const double na = 6.02214e23, eta = kEta20 * 10;  // poise
  const double k = std::cbrt(3 * vbar20 / (4 * M_PI * na));
  const double mass = std::pow(s20w * 1e-13 * na * phi * 6 * M_PI * eta * k / (1 - vbar20 * kRho20), 1.5);
  return phi * k * std::cbrt(mass) * 1e7;  // cm to nm
}

TEST_F(Transforms, StokesRadiusGridKeepsTheAreaOfEachRegularization) {
  bRegShowBoth = 1;
  xFrictionalRatio = 1.3f;
  MakeCs();
  const std::vector<double> s = Column(pMCDGrid), c = Column(pMCDValues), c2 = Column(pMCDValues2);
  ASSERT_TRUE(TransformDistributionToRh(0.72f));
  EXPECT_TRUE(bMCDGridInRh);
  for (int i = 1; i <= nMCDGridPoints; ++i) {
    const double rh = StokesRadiusNm(s[i - 1], 0.72, 1.3);
    EXPECT_NEAR(pMCDGrid[i], rh, 1e-4 * rh) << s[i - 1];
  }
  // The cell-width (trapezoid) area over Rh equals the one over s, for both distributions.
  EXPECT_NEAR(Trapezoid(Column(pMCDGrid), Column(pMCDValues)), Trapezoid(s, c), 1e-6 * Trapezoid(s, c));
  EXPECT_NEAR(Trapezoid(Column(pMCDGrid), Column(pMCDValues2)), Trapezoid(s, c2), 1e-6 * Trapezoid(s, c2));
  // The Jacobian: c(Rh) is proportional to c(s) 2 Rh.
  const int mid = nMCDGridPoints / 2;
  EXPECT_NEAR(pMCDValues[mid] / pMCDValues[mid + 10],
              c[mid - 1] * pMCDGrid[mid] / (c[mid + 9] * pMCDGrid[mid + 10]), 1e-5);
  EXPECT_EQ(titles, std::vector<std::string>{"Rh [nm]"});
  // One regularization shown: the second distribution stays.
  bRegShowBoth = 0;
  bMCDGridInRh = 0;
  MakeCs();
  ASSERT_TRUE(TransformDistributionToRh(0.72f));
  EXPECT_EQ(Column(pMCDValues2), c2);
}

TEST_F(Transforms, StokesRadiusThatCannotBeHadChangesNothing) {
  MakeCs();
  pMCDGrid[1] = -1;  // a floating species has no Stokes radius of this kind
  std::string before = Snapshot();
  EXPECT_FALSE(TransformDistributionToRh(0.72f));
  EXPECT_EQ(Snapshot(), before);
  // vbar20 <= 0: every radius 0 (after the relation's box), no area over Rh.
  MakeCs();
  before = Snapshot();
  EXPECT_FALSE(TransformDistributionToRh(0));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(bMCDGridInRh);
  EXPECT_TRUE(titles.empty());
}

TEST_F(Transforms, SizeDependentSignalDividesByItsPowerSeries) {
  bRegShowBoth = 1;
  MakeCs(5);
  const std::vector<double> r = Column(pMCDGrid), c = Column(pMCDValues), c2 = Column(pMCDValues2);
  const std::string file = folder.file("coefficients.dat");
  testkit::WriteFile(file, "1\n0.5\n");
  ASSERT_TRUE(CorrectForSizeDependentSignal(file));
  for (int i = 1; i <= 5; ++i) {
    EXPECT_FLOAT_EQ(pMCDValues[i], static_cast<float>(c[i - 1] / (1 + 0.5 * r[i - 1])));
    EXPECT_FLOAT_EQ(pMCDValues2[i], static_cast<float>(c2[i - 1] / (1 + 0.5 * r[i - 1])));
  }
  EXPECT_EQ(Column(pMCDGrid), r);
  EXPECT_EQ(redraws, 0) << "the plot is the caller's";
}

TEST_F(Transforms, SizeDependentSignalWithoutAUsableSeriesChangesNothing) {
  MakeCs(5);  // R = 1, 3.25, 5.5, 7.75, 10
  const std::string before = Snapshot();
  struct Case {
    const char* name;
    const char* content;  // null: no file
  } cases[] = {
      {"no coefficient", ""},
      {"text only", "coefficients\n"},
      {"a(R) = -0.1 at R = 3.25", "3.15\n-1\n"},
      {"a(R) = 0 at R = 1", "-1\n1\n"},
      {"no file", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = folder.file(std::string("series") + std::to_string(&c - cases) + ".dat");
    if (c.content) testkit::WriteFile(file, c.content);
    host.clearAsked();
    EXPECT_FALSE(CorrectForSizeDependentSignal(file));
    EXPECT_EQ(Snapshot(), before);
    if (!c.content) {
      EXPECT_EQ(host.countContaining("could not open"), 1);
    }
  }
}

TEST_F(Transforms, IntegralFormIsTheRunningTrapezoid) {
  struct Case {
    const char* name;
    std::uint8_t* flag;
    int first;  // the first member of the distribution
  } cases[] = {{"c(s)", &bMCDinS, 1}, {"c(s) with a discrete species", &bCsPlusDiscrete, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    distribtest::ResetDistributionModel();
    *c.flag = 1;
    // y = x over 0..4: the trapezoid of a straight line is exact, I(x) = (x^2 - x0^2)/2.
    ASSERT_TRUE(AllocDistributionArrays(5));
    for (int i = 1; i <= 5; ++i) {
      pMCDGrid[i] = static_cast<float>(i - 1);
      pMCDValues[i] = static_cast<float>(i - 1);
      pMCDValues2[i] = 7;
    }
    if (c.first == 2) pMCDValues[1] = 50;  // the discrete species stays as it is
    TransformToIntegralDistribution();
    const double x0 = c.first - 1;
    if (c.first == 2) {
      EXPECT_EQ(pMCDValues[1], 50);
    }
    for (int i = c.first; i <= 5; ++i) {
      const double x = i - 1;
      EXPECT_NEAR(pMCDValues[i], (x * x - x0 * x0) / 2, 1e-6) << i;
    }
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(pMCDValues2[i], 7);
  }
  // The c(M) family integrates over its molar masses.
  distribtest::ResetDistributionModel();
  bMCDinS = 0;
  ASSERT_TRUE(AllocDistributionArrays(3));
  for (int i = 1; i <= 3; ++i) pMCDGrid[i] = 0, pMCDGridAlt[i] = 1000.0f * i, pMCDValues[i] = 1;
  TransformToIntegralDistribution();
  EXPECT_FLOAT_EQ(pMCDValues[3], 2000);
  // Light scattering: nothing.
  bDLSData = bDLSIRh = 1;
  const std::string before = Snapshot();
  TransformToIntegralDistribution();
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
