// Rigid rods and worm-like chains: the rod friction of slender-body theory with its end
// correction, the sphere limit of short rods, the Gaussian-coil (Kirkwood) limit of long chains,
// and the inversions M(s).

#include "numerics/rods.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/physics.h"
#include "tests/testkit/core.h"

namespace {

constexpr double kNA = 6.02214076e23, kPi = 3.141592653589793, kEta20w = 1.002e-3;

class Rods : public ::testing::Test {
 protected:
  void SetUp() override { Water(); }
  void TearDown() override {
    VBAR = 0.73f;
    fBufferDensity = 1.0f;
    VBARRHO = 0.73f;
    RELVISCOSITY = 1.0f;
    xRodMassPerLength = 0.0;
    bWlcBracketWarning = 0;
  }
  static void Water() {
    VBAR = 0.73f;
    fBufferDensity = 0.99823f;
    VBARRHO = VBAR * fBufferDensity;
    RELVISCOSITY = 1.0f;
  }
  testkit::ScriptedDialogHost host;
};

// Slender rod of length L and diameter d: f = 3 pi eta L / (ln(L/d) + gamma), s = m (1 - v rho) / f.
double RodS(double mass, double massPerLength, double gamma) {
  const double length = mass / massPerLength * 1e-9;
  const double diameter = std::sqrt(4.0 * mass / kNA * 0.73e-6 / (kPi * length));
  const double f = 3.0 * kPi * kEta20w * length / (std::log(length / diameter) + gamma);
  return mass * 1e-3 / kNA * (1.0 - 0.73 * 0.99823) / f * 1e13;
}

// Mass of the rod of mass per length ml whose axial ratio is p: L/d grows linearly with M.
double MassAtAxialRatio(double p, double ml) {
  const double diameter = std::sqrt(4.0 * 0.73e-6 * ml * 1e9 / (kNA * kPi));  // m, independent of M
  return p * diameter * ml * 1e9;
}

double Rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

}  // namespace

TEST_F(Rods, SlenderRodFrictionWithItsEndCorrection) {
  xRodMassPerLength = 3000.0;
  for (double p : {2.0, 5.0, 9.5, 10.5, 40.0, 300.0}) {
    const double m = MassAtAxialRatio(p, 3000.0);
    const double gamma = p >= 10 ? 0.386 : 0.312 + 0.561 / p + 0.1 / (p * p);
    EXPECT_LT(Rel(SFromMLinearRod(m), RodS(m, 3000.0, gamma)), 1e-3) << p;
  }
}

TEST_F(Rods, EndCorrectionJumpsAtAxialRatioTen) {
  // Just below 10 gamma is 0.312 + 0.0561 + 0.001 = 0.3691, from 10 on 0.386: s jumps by the
  // ratio (ln 10 + 0.386) / (ln 10 + 0.3691) while M hardly changes.
  xRodMassPerLength = 3000.0;
  const double below = SFromMLinearRod(MassAtAxialRatio(10.0 * (1 - 1e-6), 3000.0));
  const double above = SFromMLinearRod(MassAtAxialRatio(10.0 * (1 + 1e-6), 3000.0));
  EXPECT_NEAR(above / below, (std::log(10.0) + 0.386) / (std::log(10.0) + 0.3691), 1e-5);
}

TEST_F(Rods, RodShorterThanWideSedimentsAsTheCompactSphere) {
  xRodMassPerLength = 3000.0;
  const double m = MassAtAxialRatio(0.5, 3000.0);
  EXPECT_LT(Rel(SFromMLinearRod(m), SFromMSphere(static_cast<float>(m), 0.73f, 20.0f, 0.99823f, 1.0f)), 1e-5);
  EXPECT_EQ(SFromMLinearRod(1.0), 0.0);
  xRodMassPerLength = 1.0;
  EXPECT_EQ(SFromMLinearRod(1e6), 0.0);
}

TEST_F(Rods, RodInversionFindsTheMassToOneGramPerMole) {
  for (double ml : {500.0, 3000.0}) {
    for (double p : {0.5, 3.0, 25.0, 200.0}) {
      const double m = MassAtAxialRatio(p, ml);
      xRodMassPerLength = ml;
      const double s = SFromMLinearRod(m);
      const double found = CalculateMofSforLinearRod(s, ml);
      EXPECT_NEAR(found, m, 2.0 + 1e-6 * m) << ml << " " << p;
      EXPECT_EQ(xRodTargetS, s);
      EXPECT_EQ(xRodMassPerLength, ml);
    }
  }
  EXPECT_EQ(CalculateMofSforLinearRod(0.0, 3000.0), 0.0);
  EXPECT_EQ(CalculateMofSforLinearRod(-2.0, 3000.0), 0.0);
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST_F(Rods, RodInversionGuards) {
  VBAR = 0.0f;
  EXPECT_EQ(CalculateMofSforLinearRod(5.0, 3000.0), 0.0);
  VBAR = 0.73f;
  RELVISCOSITY = 0.0f;
  EXPECT_EQ(CalculateMofSforLinearRod(5.0, 3000.0), 0.0);
  const std::vector<std::string> expected = {
      "VBAR <= 0 in function CalculateMofSforLinearRod",
      "STANDARDVISCOSITY*RELVISCOSITY <= 0 in function CalculateMofSforLinearRod"};
  EXPECT_EQ(host.messageTexts(), expected);
}

// A rod of at most 1 g/mol per nm has no s at all: the inversion says so once and returns 0
// instead of doubling its bracket for ever.
TEST_F(Rods, RodInversionOfARodWithoutMassPerLength) {
  for (double ml : {0.5, 1.0, 0.0, -3.0}) {
    host.clear();
    EXPECT_EQ(CalculateMofSforLinearRod(5.0, ml), 0.0) << ml;
    EXPECT_EQ(host.messageTexts(),
              std::vector<std::string>{"mass per length <= 1 in function CalculateMofSforLinearRod"})
        << ml;
  }
}

// s of a thin rod grows as ln M (about 0.48 S per e-fold at 1000 g/mol per nm): 1000 S lies far
// beyond any mass.  Each grid point of a distribution then gets the capped bracket, finite and
// without a box.
TEST_F(Rods, RodInversionOfAnUnreachableSStopsAtTheMassCap) {
  for (int gridPoint = 0; gridPoint < 20; ++gridPoint) {
    const double m = CalculateMofSforLinearRod(1000.0 + gridPoint, 1000.0);
    EXPECT_TRUE(std::isfinite(m));
    EXPECT_GT(m, kMaxRodMass);
    EXPECT_LE(m, 2.0 * kMaxRodMass);
  }
  xRodMassPerLength = 1000.0;
  EXPECT_LT(SFromMLinearRod(2.0 * kMaxRodMass), 1000.0);
  EXPECT_TRUE(host.messageTexts().empty());
  // A reachable s of the same rod is still found.
  const double m = MassAtAxialRatio(50.0, 1000.0);
  EXPECT_NEAR(CalculateMofSforLinearRod(SFromMLinearRod(m), 1000.0), m, 2.0);
}

namespace {
// Geometry of the default chain (cross-section 23 nm^2, persistence 36 nm, monomer 9000 g/mol,
// hydration 0.4 g/g, vbar 0.73): mass per length A NA / (vbar 1e21) and the Kuhn length 72 nm.
constexpr double kChainNA = 6.023e23;
const double kChainMassPerLength = 23.0 * kChainNA / (0.73 * 1e21);  // 18976.7 g/mol per nm
constexpr double kKuhn = 72.0;                                       // nm
}  // namespace

TEST_F(Rods, WormLikeChainBelowOneMonomerIsZero) {
  EXPECT_EQ(SFromMWormLikeChain(8999.0f), 0.0f);
  EXPECT_EQ(SFromMWormLikeChain(1.0f), 0.0f);
  EXPECT_GT(SFromMWormLikeChain(9000.0f), 0.0f);
}

TEST_F(Rods, VeryShortChainIsARigidRodOfTheChainsMassPerLength) {
  xRodMassPerLength = 0.0;
  const float m = 0.05f * kKuhn * kChainMassPerLength;  // reduced length 0.05
  const float s = SFromMWormLikeChain(m);
  EXPECT_NEAR(xRodMassPerLength, kChainMassPerLength, 0.05);
  EXPECT_NEAR(s, SFromMLinearRod(m), 1e-5 * s);
}

TEST_F(Rods, LongChainReachesTheGaussianCoilOfKirkwood) {
  // A long worm-like chain is a Gaussian coil with Rg^2 = L lambda / 6; Kirkwood's hydrodynamic
  // radius is Rh = (3 sqrt(pi) / 8) Rg, and s = M (1 - v rho) / (NA 6 pi eta Rh) in water at 20 C
  // (eta 0.01 poise and buoyancy 0.27 as the chain model fixes them).  The finite-length terms
  // fall off as 1/sqrt(L): at L = 7e5 Kuhn lengths they are 0.1 %.
  for (double m : {1e12, 4e12}) {
    const double contourCm = m / kChainMassPerLength * 1e-7;
    const double rg = std::sqrt(contourCm * kKuhn * 1e-7 / 6.0);
    const double rh = 3.0 * std::sqrt(kPi) / 8.0 * rg;
    const double s = m * 0.27 / (kNA * 6.0 * kPi * 0.01 * rh) * 1e13;
    EXPECT_LT(Rel(SFromMWormLikeChain(static_cast<float>(m)), s), 0.003) << m;
  }
  // And so s grows as M^(1/2).
  const double slope = std::log(SFromMWormLikeChain(4e12f) / SFromMWormLikeChain(1e12f)) / std::log(4.0);
  EXPECT_NEAR(slope, 0.5, 0.002);
}

TEST_F(Rods, WormLikeChainInversion) {
  // Short, intermediate and long chains.
  for (float m : {5e5f, 5e6f, 5e7f}) {
    const float s = SFromMWormLikeChain(m);
    EXPECT_LT(Rel(CalculateMofSforWormLikeChain(s), m), 1e-3) << m;
    EXPECT_EQ(xWlcTargetS, s);
    EXPECT_EQ(bWlcBracketWarning, 1);
  }
  // An s whose compact sphere is lighter than one monomer returns that sphere's mass.
  const float sphere = CalculateMff02(0.5f, 1.0f);
  ASSERT_LT(sphere, 9000.0f);
  EXPECT_EQ(CalculateMofSforWormLikeChain(0.5f), sphere);
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST_F(Rods, WormLikeChainInOtherSolventsScalesAsS20w) {
  const float inWater = SFromMWormLikeChain(2e6f);
  fBufferDensity = 1.05f;
  VBARRHO = VBAR * fBufferDensity;
  RELVISCOSITY = 1.3f;
  EXPECT_NEAR(SFromMWormLikeChain(2e6f), SFromS20w(inWater), 1e-5 * inWater);
}

TEST_F(Rods, WormChainMofSFileHasOneTabLedRowPerGridPoint) {
  testkit::TempFolder folder(true);
  // 1-based grid: s in S and M in g/mol; in water at 20 C s is already s20,w and M goes to kDa.
  const float grid[] = {0.0f, 1.5f, 3.25f};
  const float gridM[] = {0.0f, 20000.0f, 123456.5f};
  ASSERT_TRUE(WriteWormChainMofS(grid, gridM, 2));
  EXPECT_EQ(testkit::ReadFile(folder.file("~WormChain_mofs.dat")),
            "\t1.500000\t20.000000\n\t3.250000\t123.456500\n");

  // In a denser, more viscous buffer the s column is s20,w; the path set at start-up is used.
  fBufferDensity = 1.1f;
  VBARRHO = VBAR * fBufferDensity;
  RELVISCOSITY = 2.0f;
  szWormChainMofsFile = folder.file("chain.dat");
  ASSERT_TRUE(WriteWormChainMofS(grid, gridM, 1));
  double s20w = 0, mKDa = 0;
  ASSERT_EQ(std::sscanf(testkit::ReadFile(folder.file("chain.dat")).c_str(), "\t%lf\t%lf\n", &s20w, &mKDa),
            2);
  const double buoyancyRatio = (1 - 0.73 * 0.99823) / (1 - 0.73 * 1.1);
  // The solvent enters in single precision: agreement to 1e-6 relative.
  EXPECT_NEAR(s20w, 1.5 * buoyancyRatio * 2.0, 1e-5);
  EXPECT_NEAR(mKDa, 20.0 * buoyancyRatio, 1e-5);

  szWormChainMofsFile = folder.file("no such folder/chain.dat");
  EXPECT_FALSE(WriteWormChainMofS(grid, gridM, 2));
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"\n\aAttention: could not open " +
                                                          folder.file("no such folder/chain.dat")});
  szWormChainMofsFile.clear();
}
