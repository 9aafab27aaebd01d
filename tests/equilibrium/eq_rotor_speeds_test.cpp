// Planning the speeds of an equilibrium run: the three speeds, the equilibrium profiles drawn at
// them and the time to the first equilibrium, each checked against the physics recomputed here:
// at sedimentation equilibrium c(r) ~ exp(sigma r^2 / 2) with sigma = M (1 - vbar rho) omega^2 /
// (R T), R = 8.31451e7 erg/(mol K), T = 277.15 K (4 C).

#include "equilibrium/eq_rotor_speeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/physics.h"
#include "tests/testkit/core.h"

namespace {

constexpr double kR = 8.31451e7;
constexpr double kT = 277.15;
constexpr double kPi = 3.14159265358979323846;

// The cell and the buoyancy of the cases as the program holds them, in single precision (the
// steepest profiles move by 3e-5 when their cell ends move by one float rounding).
constexpr double kM = 6.7f, kB = 7.2f;
constexpr double kPhi = 1.0 - static_cast<double>(0.73f);

double Omega(double rpm) { return rpm * 2 * kPi / 60; }

double Sigma(double mass, double rpm, double buoyancy) {
  return mass * buoyancy * Omega(rpm) * Omega(rpm) / (kR * kT);
}

// Composite Simpson rule on n (even) intervals.
double Simpson(const std::function<double(double)>& f, double lo, double hi, int n = 20000) {
  const double h = (hi - lo) / n;
  double sum = f(lo) + f(hi);
  for (int i = 1; i < n; ++i) sum += f(lo + i * h) * (i % 2 ? 4 : 2);
  return sum * h / 3;
}

// The equilibrium profile of unit loading, normalised by numerical integration of r c(r) dr
// (the exponent taken relative to the bottom, where it is largest).
double ReferenceProfile(double sigma, double r, double m, double b) {
  auto shape = [&](double x) { return std::exp(sigma / 2 * (x * x - b * b)); };
  const double mean = Simpson([&](double x) { return x * shape(x); }, m, b) * 2 / (b * b - m * m);
  return shape(r) / mean;
}

// The area-weighted mean of a plotted curve, integrated exactly for a profile exponential in r^2
// between neighbouring points: int r c dr = (c2 - c1) / (2 k), k = ln(c2 / c1) / (r2^2 - r1^2).
double AreaWeightedMean(const float* r, const float* c, int n) {
  double sum = 0;
  for (int j = 0; j + 1 < n; ++j) {
    const double r1 = r[j], r2 = r[j + 1], c1 = c[j], c2 = c[j + 1];
    const double dr2 = r2 * r2 - r1 * r1;
    const double k = std::log(c2 / c1) / dr2;
    sum += std::fabs(k * dr2) < 1e-9 ? c1 * dr2 / 2 : (c2 - c1) / (2 * k);
  }
  return sum * 2 / (double(r[n - 1]) * r[n - 1] - double(r[0]) * r[0]);
}

class EqRotorSpeeds : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {VBAR, fBufferDensity, VBARRHO};
    SetSolvent(0.73f, 1.0f);
  }
  void TearDown() override {
    VBAR = saved_[0];
    fBufferDensity = saved_[1];
    VBARRHO = saved_[2];
  }
  static void SetSolvent(float vbar, float density) {
    VBAR = vbar;
    fBufferDensity = density;
    VBARRHO = vbar * density;
  }
  static EqRotorSpeedInput Input(float low, float high, float bottom = 7.2f, float meniscus = 6.7f) {
    EqRotorSpeedInput in;
    in.massLow = low;
    in.massHigh = high;
    in.bottom = bottom;
    in.meniscus = meniscus;
    return in;
  }
  testkit::ScriptedDialogHost dialogs;

 private:
  std::array<float, 3> saved_{};
};

// 10 and 100 kDa in a 0.5 cm column from 6.7 to 7.2 cm, vbar 0.73, water: the first speed brings
// 100 kDa to c(b)/c(m) = 5, the second 10 kDa to 10, each the next lower multiple of 100 rpm of
// the exact root; the third is the first multiple of 1000 rpm depleting 10 kDa at the meniscus.
TEST_F(EqRotorSpeeds, TenAndHundredKilodaltonGiveTheSpeedsOfTheirTargetRatios) {
  EqRotorSpeedPlan plan;
  ASSERT_EQ(EstimateEqRotorSpeeds(Input(10000, 100000), &plan), kEqSpeedOk);
  EXPECT_EQ(plan.rpm[0], 6000.0f);
  EXPECT_EQ(plan.rpm[1], 22700.0f);
  EXPECT_EQ(plan.rpm[2], 39000.0f);

  const double m = kM, b = kB, phi = kPhi;
  auto ratio = [&](double mass, double rpm) { return std::exp(Sigma(mass, rpm, phi) / 2 * (b * b - m * m)); };
  // The exact roots of the ratios (stated values 6003.8 and 22708.9 rpm) by bisection.
  auto root = [&](double mass, double target) {
    double lo = 0, hi = 100000;
    for (int i = 0; i < 200; ++i) (ratio(mass, (lo + hi) / 2) < target ? lo : hi) = (lo + hi) / 2;
    return lo;
  };
  EXPECT_NEAR(root(100000, 5), 6003.8, 0.05);
  EXPECT_NEAR(root(10000, 10), 22708.9, 0.05);
  // Rounded down: the ratio at the speed is not above the target, 100 rpm more is.
  EXPECT_LE(ratio(100000, plan.rpm[0]), 5.0);
  EXPECT_GT(ratio(100000, plan.rpm[0] + 100), 5.0);
  EXPECT_LE(ratio(10000, plan.rpm[1]), 10.0);
  EXPECT_GT(ratio(10000, plan.rpm[1] + 100), 10.0);
  // The meniscus level of 10 kDa: 0.0076 of the loading at 39000 rpm, above 0.01 at 38000.
  EXPECT_NEAR(ReferenceProfile(Sigma(10000, 39000, phi), m, m, b), 0.0076, 5e-5);
  EXPECT_GT(ReferenceProfile(Sigma(10000, 38000, phi), m, m, b), 0.01);
}

// Every drawn profile is the equilibrium profile of unit loading: it matches the numerically
// normalised exponential point by point (1e-5: single-precision storage) and its area-weighted
// mean is 1 (1e-4); the averages are the point-wise means of the two masses at the same speed.
TEST_F(EqRotorSpeeds, ProfilesAreUnitLoadingEquilibriumProfilesAndTheirAverages) {
  EqRotorSpeedPlan plan;
  ASSERT_EQ(EstimateEqRotorSpeeds(Input(10000, 100000), &plan), kEqSpeedOk);
  const double m = kM, b = kB, phi = kPhi;
  for (int j = 0; j < kEqSpeedPoints; ++j) EXPECT_NEAR(plan.radii[j], m + j * (b - m) / 99, 1e-6) << j;
  EXPECT_EQ(plan.radii[0], 6.7f);
  EXPECT_EQ(plan.radii[kEqSpeedPoints - 1], 7.2f);
  const double masses[2] = {100000, 10000};  // the highest mass first
  for (int who = 0; who < 2; ++who) {
    for (int k = 0; k < 3; ++k) {
      const float* c = plan.profiles[3 * who + k];
      const double sigma = Sigma(masses[who], plan.rpm[k], phi);
      for (int j = 0; j < kEqSpeedPoints; j += 11) {
        const double expected = ReferenceProfile(sigma, plan.radii[j], m, b);
        EXPECT_NEAR(c[j] / expected, 1.0, 1e-5)
            << "mass " << masses[who] << " rpm " << plan.rpm[k] << " j " << j;
      }
      EXPECT_NEAR(AreaWeightedMean(plan.radii, c, kEqSpeedPoints), 1.0, 1e-4) << who << " " << k;
      // The ratio between bottom and meniscus is the equilibrium ratio of the speed.
      EXPECT_NEAR(std::log(c[kEqSpeedPoints - 1] / c[0]), sigma / 2 * (b * b - m * m), 1e-4);
    }
  }
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < kEqSpeedPoints; ++j)
      EXPECT_FLOAT_EQ(plan.profiles[6 + k][j], (plan.profiles[k][j] + plan.profiles[3 + k][j]) / 2);
  // The first speed's highest mass and the second's lowest show their target ratios, a little
  // below them (rounded-down speeds).
  EXPECT_NEAR(plan.profiles[0][99] / plan.profiles[0][0], 5.0, 0.05);
  EXPECT_NEAR(plan.profiles[4][99] / plan.profiles[4][0], 10.0, 0.1);
}

// The time to the first equilibrium: each mass's time at the first speed from s of the sphere at
// 4 C with the viscosity factor 1.6 and f/f0 1.3, D from the Svedberg relation, and the
// relaxation estimate; the report gives the larger in hours.
TEST_F(EqRotorSpeeds, TimeToFirstEquilibriumIsTheSlowerMassAtTheFirstSpeed) {
  EqRotorSpeedPlan plan;
  const EqRotorSpeedInput in = Input(10000, 100000);
  ASSERT_EQ(EstimateEqRotorSpeeds(in, &plan), kEqSpeedOk);
  const double m = kM, b = kB, phi = kPhi;
  auto seconds = [&](double mass) {
    const float s = SFromMSphere(static_cast<float>(mass), 0.73f, 4.0f, 1.0f, 1.6f) / 1.3f;
    const double d = DFromMS(static_cast<float>(mass), s, 4.0f);
    // Svedberg: D = s R T / (M phi), independent of the gas-constant path of the code.
    EXPECT_NEAR(d, s * 1e-13 * kR * kT / (mass * phi), 1e-6 * d);
    const double w = 0.10471975511965977 * plan.rpm[0];
    const double alpha = 1.662902e8 * kT / (phi * mass * w * w * (b * b - m * m));
    const double bb = 1 + 1 / (4 * kPi * kPi * alpha * alpha);
    return -(b - m) * (b - m) / (kPi * kPi * d * bb) *
           std::log(0.01 * kPi * kPi * bb * bb / (4 * (std::cosh(1 / (2 * alpha)) + 1)));
  };
  const double hours = std::max(seconds(10000), seconds(100000)) / 3600;
  EXPECT_NEAR(plan.hours, hours, 1e-5 * hours);
  // The larger mass relaxes more slowly here: the estimate is that of 100 kDa.
  EXPECT_GT(seconds(100000), seconds(10000));
  EXPECT_NEAR(SecondsToEquilibrium(10000, plan.rpm[0], in), seconds(10000), 1e-6 * seconds(10000));

  const std::string report = EqRotorSpeedReport(plan);
  EXPECT_EQ(report.rfind("first rotor speed of 6000 rpm brings highest Mw in c(b)/c(m) = 5.0\n"
                         "second rotor speed of 22700 rpm brings lowest Mw in c(b)/c(m) = 10.0\n"
                         "third rotor speed of 39000 rpm brings lowest Mw close to meniscus depletion\n\n"
                         "What we see in the plot are the distributions for the lowest Mw (blue),\n"
                         "the highest Mw (red), and the average (black)\n"
                         "(all normalized to unit loading concentration).\n\n",
                         0),
            0u)
      << report;
  char line[200];
  std::snprintf(
      line, sizeof line,
      "\n\nAt 4C, moderately globular proteins would need at least %.0f h to reach the first equilibrium "
      "at a constant rotor speed\n\n",
      hours);
  EXPECT_NE(report.find(line), std::string::npos) << report;
  EXPECT_NE(report.find("overspeeding"), std::string::npos);
}

// A lowest mass that no speed up to 60000 rpm depletes at the meniscus: third speed 0 rpm, and
// the three curves at it are the profile at rest, uniform at the loading concentration.
TEST_F(EqRotorSpeeds, NoDepletingSpeedGivesZeroRpmAndFlatProfiles) {
  EqRotorSpeedPlan plan;
  ASSERT_EQ(EstimateEqRotorSpeeds(Input(100, 100000), &plan), kEqSpeedOk);
  EXPECT_EQ(plan.rpm[2], 0.0f);
  // Even at 60000 rpm 100 Da keeps most of its loading at the meniscus.
  EXPECT_GT(ReferenceProfile(Sigma(100, 60000, kPhi), kM, kM, kB), 0.01);
  for (int curve : {2, 5, 8})
    for (int j = 0; j < kEqSpeedPoints; ++j) ASSERT_EQ(plan.profiles[curve][j], 1.0f) << curve << " " << j;
  EXPECT_NE(EqRotorSpeedReport(plan).find("third rotor speed of 0 rpm"), std::string::npos);
}

// Inputs for which no finite speed exists are refused with the value named, the plan untouched.
TEST_F(EqRotorSpeeds, InputsWithoutFiniteSpeedsAreRefusedNamingTheValue) {
  struct Case {
    float low, high, bottom, meniscus, vbar;
    int status;
    const char* named;
  } cases[] = {
      {0, 100000, 7.2f, 6.7f, 0.73f, kEqSpeedLowMassNotPositive, "lowest Mw of interest of 0 Da"},
      {-5000, 100000, 7.2f, 6.7f, 0.73f, kEqSpeedLowMassNotPositive, "lowest Mw of interest of -5000 Da"},
      {10000, 0, 7.2f, 6.7f, 0.73f, kEqSpeedHighMassNotPositive, "highest Mw of interest of 0 Da"},
      {10000, -5000, 7.2f, 6.7f, 0.73f, kEqSpeedHighMassNotPositive, "highest Mw of interest of -5000 Da"},
      {10000, 100000, 6.7f, 6.7f, 0.73f, kEqSpeedBottomNotBeyondMeniscus, "bottom at 6.7 cm"},
      {10000, 100000, 6.7f, 6.8f, 0.73f, kEqSpeedBottomNotBeyondMeniscus, "meniscus at 6.8 cm"},
      {10000, 100000, 7.2f, 0, 0.73f, kEqSpeedMeniscusNotPositive, "meniscus at 0 cm"},
      {10000, 100000, 7.2f, -7.5f, 0.73f, kEqSpeedMeniscusNotPositive, "meniscus at -7.5 cm"},
      // Buoyancy 0 (vbar rho = 1) or below (the solute floats): nothing sediments to equilibrium.
      {10000, 100000, 7.2f, 6.7f, 1.0f, kEqSpeedNoBuoyancy, "1 - vbar*rho = 0 "},
      {10000, 100000, 7.2f, 6.7f, 1.2f, kEqSpeedNoBuoyancy, "vbar 1.2 ml/g"},
  };
  for (const Case& c : cases) {
    SetSolvent(c.vbar, 1.0f);
    const EqRotorSpeedInput in = Input(c.low, c.high, c.bottom, c.meniscus);
    EqRotorSpeedPlan plan;
    plan.rpm[0] = 123;
    EXPECT_EQ(CheckEqRotorSpeedInput(in), c.status) << c.named;
    EXPECT_EQ(EstimateEqRotorSpeeds(in, &plan), c.status) << c.named;
    EXPECT_EQ(plan.rpm[0], 123.0f);
    EXPECT_NE(EqRotorSpeedRefusal(c.status, in).find(c.named), std::string::npos)
        << EqRotorSpeedRefusal(c.status, in);
  }
  EXPECT_EQ(EqRotorSpeedRefusal(kEqSpeedOk, Input(1, 2)), "");
  EXPECT_TRUE(dialogs.asked().empty()) << "the checks show nothing themselves";
}

// Very large masses, and masses entered the wrong way round: speeds finite (whole hundreds, or
// 0 rpm), every curve finite with the equilibrium ratio between bottom and meniscus wherever a
// float can hold it, the time finite and positive.
TEST_F(EqRotorSpeeds, VeryLargeAndReversedMassesStayFinite) {
  struct Case {
    float low, high;
  } cases[] = {{10000, 1e7f}, {1e7f, 1e7f}, {1e6f, 1000}, {1e4f, 1e9f}};
  for (const Case& c : cases) {
    EqRotorSpeedPlan plan;
    ASSERT_EQ(EstimateEqRotorSpeeds(Input(c.low, c.high), &plan), kEqSpeedOk);
    for (float rpm : plan.rpm) {
      EXPECT_TRUE(std::isfinite(rpm));
      EXPECT_EQ(std::fmod(rpm, 100.0f), 0.0f) << rpm;
    }
    EXPECT_TRUE(std::isfinite(plan.hours) && plan.hours > 0) << c.low << " " << c.high << " " << plan.hours;
    const double masses[2] = {c.high, c.low};
    for (int curve = 0; curve < kEqSpeedCurves; ++curve) {
      for (int j = 0; j < kEqSpeedPoints; ++j)
        ASSERT_TRUE(std::isfinite(plan.profiles[curve][j]) && plan.profiles[curve][j] >= 0)
            << curve << " " << j;
      if (curve >= 6) continue;
      // Steep profiles: c(b) = u / (1 - exp(-u)) with u = sigma (b^2 - m^2) / 2, the whole
      // loading in the last layer at the bottom.
      const double u = Sigma(masses[curve / 3], plan.rpm[curve % 3], kPhi) / 2 * (kB * kB - kM * kM);
      if (u > 50) {
        EXPECT_NEAR(plan.profiles[curve][99] / u, 1.0, 1e-5) << curve;
      }
    }
  }
}

// The profile for any sign of the buoyancy: floating species (a < 0) pile up at the meniscus;
// each has the area-weighted mean 1 (Simpson, 1e-8) and the equilibrium shape; a = 0 is flat.
TEST_F(EqRotorSpeeds, UnitLoadingProfileForSedimentingFloatingAndResting) {
  const double m = kM, b = kB;
  for (double a : {-3.0, -0.01, 1e-12, 0.4, 30.0}) {
    auto c = [&](double r) { return UnitLoadingEqConcentration(a, r, m, b); };
    EXPECT_NEAR(Simpson([&](double r) { return r * c(r); }, m, b) * 2 / (b * b - m * m), 1.0, 1e-8) << a;
    EXPECT_NEAR(std::log(c(b) / c(m)), a * (b * b - m * m), 1e-9 * std::max(1.0, std::fabs(a))) << a;
  }
  EXPECT_EQ(UnitLoadingEqConcentration(0, 6.9, m, b), 1.0);
  // Extremely steep: finite, the loading in the last layer, nothing at the meniscus.
  EXPECT_NEAR(UnitLoadingEqConcentration(1e6, b, m, b), 1e6 * (b * b - m * m), 1e-3);
  EXPECT_EQ(UnitLoadingEqConcentration(1e6, m, m, b), 0.0);
  EXPECT_NEAR(UnitLoadingEqConcentration(-1e6, m, m, b), 1e6 * (b * b - m * m), 1e-3);
}

}  // namespace
