// Hydrodynamic relations checked against textbook physics: the compact sphere (volume from vbar,
// Stokes-Einstein, Svedberg), the f/f0 scaling of the mass from s, the conversion to standard
// conditions, Perrin's ellipsoids, and the guards with their exact messages.
//
// Reference values are computed here with CODATA constants (NA = 6.02214076e23 /mol,
// kB = 1.380649e-23 J/K, R = 8.314462618 J/(mol K)), independently of the program's rounded
// constants; the tolerance 0.5 % covers that rounding and single precision.

#include "numerics/hydrodynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/globals.h"
#include "numerics/physics.h"
#include "tests/testkit/core.h"

namespace {

constexpr double kNA = 6.02214076e23, kKB = 1.380649e-23, kR = 8.314462618, kPi = 3.141592653589793;
constexpr double kEta20w = 1.002e-3, kRho20w = 0.99823;

// Sets the solvent to water at 20 C (or another) for one test and restores the start values.
class Solvent : public ::testing::Test {
 protected:
  void SetUp() override { Set(0.73f, 0.99823f, 1.0f); }
  void TearDown() override {
    Set(0.73f, 1.0f, 1.0f);
    xFrictionalRatio = 1.2f;
  }
  static void Set(float vbar, float density, float relVisc) {
    VBAR = vbar;
    fBufferDensity = density;
    VBARRHO = vbar * density;
    RELVISCOSITY = relVisc;
  }
  testkit::ScriptedDialogHost host;
};

struct SphereTruth {
  double r0, d, s;  // m, cm^2/s, S
};

// A compact sphere: volume M v / NA, Stokes friction 6 pi eta r0, D = kT/f, s = M (1 - v rho) D / RT.
SphereTruth Sphere(double mass, double vbar, double tC, double rho, double eta) {
  const double volume = mass * vbar / kNA * 1e-6;  // m^3
  const double r0 = std::cbrt(3.0 * volume / (4.0 * kPi));
  const double dSI = kKB * (tC + 273.15) / (6.0 * kPi * eta * r0);
  const double s = (mass * 1e-3) * (1.0 - vbar * rho) * dSI / (kR * (tC + 273.15));
  return {r0, dSI * 1e4, s * 1e13};
}

double Rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

}  // namespace

using Hydrodynamics = Solvent;

TEST_F(Hydrodynamics, CompactSphereOf100kDaInWaterAt20C) {
  const SphereTruth truth = Sphere(1e5, 0.73, 20.0, kRho20w, kEta20w);
  // The stated values of this case: r0 3.07 nm, D 6.98e-7 cm^2/s, s 7.77 S.
  EXPECT_NEAR(truth.r0 * 1e9, 3.07, 0.01);
  EXPECT_NEAR(truth.d * 1e7, 6.98, 0.01);
  EXPECT_NEAR(truth.s, 7.77, 0.01);

  const float r0 = CalculateRadius(1e5f, 0.73f);
  const float s = SFromMSphere(1e5f, 0.73f, 20.0f, 0.99823f, 1.0f);
  EXPECT_LT(Rel(r0, truth.r0), 0.005);
  EXPECT_LT(Rel(s, truth.s), 0.005);
  EXPECT_LT(Rel(DFromStokesRadius(r0, 20.0f), truth.d), 0.005);
  EXPECT_LT(Rel(DFromMSFriction(1e5f, s, 0.73f, 20.0f, 0.99823f, 1.0f), truth.d), 0.005);
  xFrictionalRatio = 1.0f;
  EXPECT_LT(Rel(DFromM(1e5f, 20.0f), truth.d), 0.005);
  EXPECT_LT(Rel(CalculateM(s), 1e5), 0.001);  // the inverse through the sphere-mass kernel
  EXPECT_LT(Rel(CalculateMassFromSedcoeffSphere(s, 1.0f, 0.73f, 0.99823f), 1e5), 0.001);
  EXPECT_LT(Rel(MassFromRadius(r0, 0.73f), 1e5), 1e-5);
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST_F(Hydrodynamics, SphereAtOtherTemperatureViscosityAndDensity) {
  // 37 C, twice the viscosity of water, a denser buffer, a 2 MDa particle of vbar 0.6.
  const SphereTruth truth = Sphere(2e6, 0.6, 37.0, 1.1, 2.0 * kEta20w);
  EXPECT_LT(Rel(SFromMSphere(2e6f, 0.6f, 37.0f, 1.1f, 2.0f), truth.s), 0.005);
  EXPECT_LT(Rel(CalculateMassFromSedcoeffSphere(static_cast<float>(truth.s), 2.0f, 0.6f, 1.1f), 2e6), 0.005);
  RELVISCOSITY = 2.0f;
  EXPECT_LT(Rel(StokesEinsteinD(static_cast<float>(truth.r0), 37.0f), truth.d), 0.005);
}

TEST_F(Hydrodynamics, MassFromSScalesWithTheFrictionalRatioToThePowerOneAndAHalf) {
  // s = M (1 - v rho) / (NA phi 6 pi eta r0) with r0 ~ M^(1/3): M ~ phi^(3/2) at fixed s.
  const double m1 = CalculateMff02(7.0f, 1.0f);
  for (float phi : {1.2f, 1.5f, 2.5f}) {
    EXPECT_LT(Rel(CalculateMff02(7.0f, phi), m1 * std::pow(phi, 1.5)), 1e-5) << phi;
    xFrictionalRatio = phi;
    EXPECT_LT(Rel(CalculateM(7.0f), m1 * std::pow(phi, 1.5)), 1e-5) << phi;
  }
}

TEST_F(Hydrodynamics, StokesRadiusAgreesWithSvedbergAndStokesEinstein) {
  // For a particle of f/f0 1.2 in water at 20 C: the Stokes radius gives D by Stokes-Einstein, and
  // s and D give back by the Svedberg equation the mass that the kernel assigns to s.
  xFrictionalRatio = 1.2f;
  const float s20 = 5.0f;
  const float rs = S20ToStokesRadius(s20, 0.73f);
  const double d = kKB * 293.15 / (6.0 * kPi * kEta20w * rs) * 1e4;
  const double svedbergMass = s20 * 1e-13 * kR * 293.15 / (d * 1e-4 * (1.0 - 0.73 * kRho20w)) * 1e3;
  EXPECT_LT(Rel(CalculateMff02(s20, 1.2f), svedbergMass), 0.005);
  EXPECT_FLOAT_EQ(StokesEinsteinD(rs, 20.0f), DFromStokesRadius(rs, 20.0f));
  for (float r : {1e-10f, 3e-9f, 2.5e-7f}) EXPECT_EQ(StokesEinsteinD(r, 4.0f), DFromStokesRadius(r, 4.0f));
}

TEST_F(Hydrodynamics, SvedbergRelationsAreMutuallyInverse) {
  // M = s R T / (D (1 - v rho)): 4.4 S and 5.9e-7 cm^2/s at 20 C, buoyancy 1 - 0.73 * 0.99823.
  const double expected = 4.4e-13 * kR * 293.15 / (5.9e-11 * (1.0 - 0.73 * kRho20w)) * 1e3;
  const float m = MFromSD(4.4f, 5.9e-7f, 20.0f);
  EXPECT_LT(Rel(m, expected), 1e-4);
  EXPECT_LT(Rel(SFromMD(m, 5.9e-7f, 20.0f), 4.4), 1e-5);
  EXPECT_LT(Rel(DFromMS(m, 4.4f, 20.0f), 5.9e-7), 1e-5);
  // Flotation (s < 0 with vbar rho > 1) still gives a positive D.
  Set(1.1f, 1.0f, 1.0f);
  EXPECT_GT(DFromMS(5e4f, -3.0f, 20.0f), 0.0f);
}

TEST_F(Hydrodynamics, DiffusionFallbacksAreSilent) {
  EXPECT_EQ(DFromMS(0.0f, 5.0f, 20.0f), 1e-4f);
  EXPECT_EQ(DFromMS(5e4f, 0.0f, 20.0f), 1e-4f);
  EXPECT_EQ(DFromM(0.0f, 20.0f), 1e-4f);
  EXPECT_EQ(DFromMff0(0.0f, 20.0f, 1.3f), 1e-4f);
  EXPECT_EQ(MFromSD(5.0f, 0.0f, 20.0f), 0.0f);
  EXPECT_EQ(DFromStokesRadius(0.0f, 20.0f), 0.0f);
  EXPECT_EQ(FrictionFromMS(1e5f, 0.0f, 0.73f, 1.0f), 0.0f);
  EXPECT_EQ(F0FromM(-1.0f, 0.73f), 0.0f);
  EXPECT_EQ(MassFromRadius(-1e-9f, 0.73f), 0.0f);
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST_F(Hydrodynamics, S20wConversionRoundTripsAndIsTheIdentityInWaterAt20C) {
  for (float s : {0.3f, 4.4f, 7.77f, 125.0f}) EXPECT_EQ(S20wFromS(s), s) << s;
  Set(0.71f, 1.042f, 1.37f);
  for (float s : {0.3f, 4.4f, 7.77f, 125.0f}) EXPECT_FLOAT_EQ(SFromS20w(S20wFromS(s)), s) << s;
  // A viscous, dense buffer slows sedimentation: s20,w exceeds s.
  EXPECT_GT(S20wFromS(4.0f), 4.0f);
  // Hand-computed case: s 5 S in 1.25 mPa s, 1.05 g/ml, vbar 0.72 (0.73 at 20 C):
  // 5 * (1 - 0.73 * 0.99823) * (1.25 / 1.002) / (1 - 0.72 * 1.05) = 6.93521 S.
  EXPECT_NEAR(ConvertSToS20w(5.0f, 0.00125f, 1.05f, 0.72f, 0.73f), 6.93521, 1e-4);
  EXPECT_NEAR(ConvertS20wToS(6.93521f, 0.00125f, 1.05f, 0.72f, 0.73f), 5.0, 1e-4);
}

TEST_F(Hydrodynamics, FrictionalRatioOfTheCompactSphereIsOneAndLeavesTheViscosityAlone) {
  RELVISCOSITY = 1.7f;
  for (float relVisc : {1.0f, 2.0f}) {
    const float s = SFromMSphere(3e5f, 0.74f, 20.0f, 1.01f, relVisc);
    EXPECT_NEAR(FrictionalRatioFromMS(3e5f, s, 0.74f, 1.01f, relVisc), 1.0, 1e-4) << relVisc;
    // Half the s of the sphere: twice its friction.
    EXPECT_NEAR(FrictionalRatioFromMS(3e5f, s / 2, 0.74f, 1.01f, relVisc), 2.0, 2e-4) << relVisc;
    EXPECT_EQ(RELVISCOSITY, 1.7f);
  }
  EXPECT_EQ(FrictionalRatioFromMS(0.0f, 5.0f, 0.73f, 1.0f, 1.0f), 0.0f);
  EXPECT_EQ(FrictionalRatioFromMS(1e5f, 5.0f, 0.0f, 1.0f, 1.0f), 0.0f);
}

namespace {
// Perrin's friction ratios of ellipsoids of revolution with axial ratio p = a/b > 1.
double PerrinProlate(double p) {
  const double x = std::sqrt(p * p - 1.0);
  return std::pow(p, -1.0 / 3.0) * x / std::log(p + x);
}
double PerrinOblate(double p) {
  const double x = std::sqrt(p * p - 1.0);
  return x / (std::pow(p, 2.0 / 3.0) * std::atan(x));
}
}  // namespace

TEST_F(Hydrodynamics, EllipsoidAxialRatios) {
  // f/f0 1.0 with 0.3 g/g hydration: the hydrated sphere alone has f/f0 1.12, nothing is left.
  EXPECT_EQ(CalculateOblateRatio(1.0f, 0.73f, 0.3f, 0.99823f), 0.0f);
  EXPECT_EQ(CalculateProlateRatio(1.0f, 0.73f, 0.3f, 0.99823f), 0.0f);
  // f/f0 1.2: g = 1.2 / ((0.73 + 0.3 * 0.99823) / 0.73)^(1/3) - 1 = 0.0701; a/b 2.45 and 2.38.
  EXPECT_NEAR(CalculateOblateRatio(1.2f, 0.73f, 0.3f, 0.99823f), 2.45, 0.005);
  EXPECT_NEAR(CalculateProlateRatio(1.2f, 0.73f, 0.3f, 0.99823f), 2.38, 0.005);
  // Perrin: the shapes returned must have the friction ratio the hydration left over (1 + g).
  // The polynomial fits follow Perrin within 0.001 for g up to 0.15 (oblate) and 0.003 up to 1
  // (prolate).
  for (double g : {0.01, 0.03, 0.0701, 0.1, 0.15}) {
    const float phi = static_cast<float>((1.0 + g) * std::cbrt((0.73 + 0.3 * 0.99823) / 0.73));
    EXPECT_NEAR(PerrinOblate(CalculateOblateRatio(phi, 0.73f, 0.3f, 0.99823f)), 1.0 + g, 0.001) << g;
  }
  for (double g : {0.01, 0.1, 0.3, 0.6, 1.0}) {
    const float phi = static_cast<float>((1.0 + g) * std::cbrt((0.73 + 0.3 * 0.99823) / 0.73));
    EXPECT_NEAR(PerrinProlate(CalculateProlateRatio(phi, 0.73f, 0.3f, 0.99823f)), 1.0 + g, 0.003) << g;
  }
  // From M and s: a sphere's s gives f/f0 1, and with hydration no elongation is left.
  const float s = SFromMSphere(1e5f, 0.73f, 20.0f, 0.99823f, 1.0f);
  EXPECT_EQ(CalculateOblateRatioFromMS(1e5f, s, 0.73f, 0.3f, 0.99823f, 1.0f), 0.0f);
  EXPECT_NEAR(CalculateProlateRatioFromMS(1e5f, s / 1.2f, 0.73f, 0.3f, 0.99823f, 1.0f), 2.38, 0.01);
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST_F(Hydrodynamics, MassRelationsOfTheCMModels) {
  // s = 0.0159 M^0.47 and vbar = 1.04248 + 0.01909 (M / 1e8)^(1/3) at their defaults.
  EXPECT_NEAR(SFromM(1e5f), 0.0159 * std::pow(1e5, 0.47), 1e-4);
  EXPECT_NEAR(VbarFromMass(1e8f), 1.04248 + 0.01909, 1e-6);
  EXPECT_NEAR(VbarFromMass(1e5f), 1.04248 + 0.01909 * 0.1, 1e-6);
  const float s = SFromMPowerLaw(2.5e5f, 0.003f, 0.6f);
  EXPECT_NEAR(s, 0.003 * std::pow(2.5e5, 0.6), 1e-3);
  EXPECT_LT(Rel(MFromSPowerLaw(s, 0.003f, 0.6f), 2.5e5), 1e-5);
}

namespace {
std::vector<int> gCodes;
bool TakeCode(int code, const char*) {
  gCodes.push_back(code);
  return true;
}
}  // namespace

TEST_F(Hydrodynamics, GuardsShowTheirMessagesAndReturnZero) {
  EXPECT_EQ(CalculateRadius(0.0f, 0.73f), 0.0f);
  EXPECT_EQ(CalculateRadius(1e5f, 0.0f), 0.0f);
  EXPECT_EQ(CalculateRadius(-1e5f, 0.73f), 0.0f);  // negative volume: 0 without a box
  EXPECT_EQ(SFromMSphere(1e5f, 0.0f, 20.0f, 1.0f, 1.0f), 0.0f);
  EXPECT_EQ(CalculateMff02(0.0f, 1.2f), 0.0f);  // s == 0 comes before the vbar test
  EXPECT_EQ(CalculateMassFromSedcoeffSphere(0.0f, 1.0f, -1.0f, 1.0f), 0.0f);
  Set(0.0f, 1.0f, 1.0f);
  EXPECT_EQ(CalculateMff02(0.0f, 1.2f), 0.0f);
  EXPECT_EQ(CalculateM(5.0f), 0.0);
  EXPECT_EQ(CalculateMff02(5.0f, 1.2f), 0.0f);
  EXPECT_EQ(CalculateMassFromSedcoeffSphere(5.0f, 1.0f, 0.0f, 1.0f), 0.0f);
  EXPECT_EQ(S20ToStokesRadius(5.0f, -0.1f), 0.0f);
  EXPECT_EQ(CalculateOblateRatio(1.5f, 0.73f, -1.0f, 1.0f), 0.0f);
  EXPECT_EQ(CalculateProlateRatio(1.5f, 0.73f, -1.0f, 1.0f), 0.0f);
  EXPECT_EQ(SFromM(0.0f), 0.0f);
  EXPECT_EQ(VbarFromMass(0.0f), 0.0);
  const std::vector<std::string> expected = {
      "(mass == 0)||(vbar== 0) in function CalculateRadius",
      "(mass == 0)||(vbar== 0) in function CalculateRadius",
      "(mass == 0)||(vbar== 0) in function CalculateRadius",
      "VBAR <= 0 in function CalculateM",
      "VBAR <= 0 in function CalculateMff02",
      "vbar <= 0 in function CalculateMassFromSedcoeffSphere",
      "vbar20 <= 0 in function S20ToStokesRadius",
      "(vbar+hydration*density)/vbar <= 0 in function CalculateOblateRatio",
      "(vbar+hydration*density)/vbar <= 0 in function CalculateProlateRatio",
      "mass == 0 in function SFromM",
      "mass == 0 in function VbarFromMass",
  };
  EXPECT_EQ(host.messageTexts(), expected);

  // During a batch fit the hook takes the code and no box appears.
  host.clear();
  gCodes.clear();
  pfnNumericsBatchFailure = TakeCode;
  EXPECT_EQ(CalculateM(5.0f), 0.0);
  EXPECT_EQ(CalculateRadius(0.0f, 0.73f), 0.0f);
  pfnNumericsBatchFailure = nullptr;
  EXPECT_TRUE(host.messageTexts().empty());
  EXPECT_EQ(gCodes, (std::vector<int>{kFailRelationInput, kFailRelationInput}));
}
