// The peaks of a distribution: the bounds of one peak on small hand-made curves (each walk
// worked out by hand), the table of the peaks of two Gaussians and a negligible third (areas from
// the Gaussian integral), and the molar masses and texts the labels and information boxes show,
// checked against the sphere and Svedberg relations written out here.

#include "distrib/distribution_peaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/globals.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

constexpr double kNA = 6.02214e23;
constexpr double kR = 8.31451e7;

// M of a particle of f/f0 phi and sedimentation coefficient s (S) in a solvent of viscosity eta
// (poise) and density rho: s = M (1 - v rho) / (NA phi 6 pi eta r0), r0 = (3 v M / (4 pi NA))^(1/3).
double SphereMass(double s, double phi, double vbar, double rho, double eta = 0.01002) {
  const double k = std::cbrt(3 * vbar / (4 * M_PI * kNA));
  return std::pow(s * 1e-13 * kNA * phi * 6 * M_PI * eta * k / (1 - vbar * rho), 1.5);
}

// The first number after a fragment of a text.
double NumberAfter(const std::string& text, const std::string& fragment) {
  const std::size_t at = text.find(fragment);
  if (at == std::string::npos) return NAN;
  return std::strtod(text.c_str() + at + fragment.size(), nullptr);
}

class Peaks : public distribtest::DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    bMCDTransformed = 0;
  }
  void TearDown() override {
    bMCDTransformed = 0;
    DistribTest::TearDown();
  }
  // Grid 1, 2, ..., n with the given values.
  void Curve(const std::vector<float>& c) {
    ASSERT_TRUE(AllocDistributionArrays(static_cast<int>(c.size())));
    for (int i = 1; i <= nMCDGridPoints; ++i) {
      pMCDGrid[i] = static_cast<float>(i);
      pMCDValues[i] = c[static_cast<std::size_t>(i - 1)];
    }
  }
};

TEST_F(Peaks, BoundsOfOnePeak) {
  struct Case {
    const char* name;
    std::vector<float> c;
    int p, iLow, iHigh;
    float edgeRatio;
  } cases[] = {
      // Not a peak: too near either end.
      {"maximum at point 2", {0, 10, 5, 2, 1, 0, 0}, 2, 0, 0, 1},
      {"maximum at point n - 1", {0, 0, 1, 2, 5, 10, 0}, 6, 0, 0, 1},
      // Above 0.9 P the walk goes on also where the curve rises, and steps back at the first
      // rise: down 10, 9.4, 9.2 then 9.5 (back to 9.2); up 9.6, 9.3 then 9.8 (back to 9.3).
      {"flank above 0.9 P", {0, 0, 9.5f, 9.2f, 9.4f, 10, 9.6f, 9.3f, 9.8f, 0.05f, 0}, 6, 4, 8, 0.93f},
      // Falling below 0.9 P: the walk goes on while the curve falls and ends on an edge below 1 %.
      {"edges below 1 % of P", {0, 0, 0.05f, 2, 10, 3, 0.02f, 0, 0}, 5, 3, 7, 0.005f},
      // A rise below 0.9 P ends the walk where it is.
      {"rise below 0.9 P", {0, 1, 3, 2, 10, 4, 5, 1, 0}, 5, 4, 6, 0.4f},
      // The last grid point reached is included; the first ends the walk.
      {"to the last point", {0, 0, 1, 5, 10, 8, 6}, 5, 2, 7, 0.6f},
      {"to the first point", {5, 8, 10, 4, 1, 0, 0}, 3, 1, 6, 0.5f},
      // A peak of height 0 keeps both bounds at its maximum.
      {"height 0", {0, 0, -1, 0, -1, 0, 0}, 4, 4, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Curve(c.c);
    const PeakBounds b = FindPeakBounds(c.p, 0.9f);
    EXPECT_EQ(b.iLow, c.iLow);
    EXPECT_EQ(b.iHigh, c.iHigh);
    EXPECT_NEAR(b.edgeRatio, c.edgeRatio, 1e-6);
    if (c.iLow == 0) {
      EXPECT_EQ(b.xLow, static_cast<float>(c.p));
      EXPECT_EQ(b.xHigh, static_cast<float>(c.p));
      EXPECT_EQ(b.area, 0);
      EXPECT_EQ(b.fraction, 0);
      continue;
    }
    EXPECT_EQ(b.xLow, static_cast<float>(c.iLow));
    EXPECT_EQ(b.xHigh, static_cast<float>(c.iHigh));
    // The area between the bounds and its mean, by a fine midpoint sum of the linear pieces.
    double area = 0, moment = 0, total = 0;
    const int steps = 20000;
    for (int k = 0; k < steps; ++k) {
      const double x = 1 + (nMCDGridPoints - 1) * (k + 0.5) / steps;
      const int i = static_cast<int>(x);
      const double y = c.c[static_cast<std::size_t>(i - 1)] +
                       (c.c[static_cast<std::size_t>(i)] - c.c[static_cast<std::size_t>(i - 1)]) * (x - i);
      const double dx = (nMCDGridPoints - 1.0) / steps;
      total += y * dx;
      if (x >= c.iLow && x <= c.iHigh) area += y * dx, moment += x * y * dx;
    }
    EXPECT_NEAR(b.area, area, 1e-3 * std::fabs(area) + 1e-6);
    if (area != 0) {
      EXPECT_NEAR(b.sw, moment / area, 1e-3);
      EXPECT_NEAR(b.fraction, area / total, 1e-3);
    }
  }
}

// Two Gaussians well apart (heights 1 and 0.5, sigma 0.3 and 0.5 S) and a third of height 1e-6:
// three maxima, the highest first; the first two are labelled with their centre and their share of
// the area (the walk ends below 1 % of the height, about 3 sigma out, so slightly less than the
// Gaussian share), the third holds less than 0.01 % and keeps its maximum.
TEST_F(Peaks, TableOfTheLabelledPeaks) {
  const int n = 301;
  ASSERT_TRUE(AllocDistributionArrays(n));
  auto gauss = [](double s, double m, double sigma) {
    return std::exp(-0.5 * (s - m) * (s - m) / (sigma * sigma));
  };
  for (int i = 1; i <= n; ++i) {
    const double s = 0.05 * (i - 1);
    pMCDGrid[i] = static_cast<float>(s);
    pMCDValues[i] = static_cast<float>(gauss(s, 3, 0.3) + 0.5 * gauss(s, 8, 0.5) + 1e-6 * gauss(s, 12, 0.3));
  }
  CVector x, y;
  x.AttachFrom(pMCDGrid, n, 1);
  y.AttachFrom(pMCDValues, n, 1);
  CCurve curve(&x, &y);
  bool labelled[11];
  float heights[11];
  ASSERT_EQ(FillPeakTable(curve, labelled, heights), 3);
  const double total = std::sqrt(2 * M_PI) * (0.3 + 0.25 + 0.3e-6);
  EXPECT_TRUE(labelled[1]);
  EXPECT_TRUE(labelled[2]);
  EXPECT_FALSE(labelled[3]);
  EXPECT_NEAR(heights[1], 1, 1e-6);
  EXPECT_NEAR(heights[2], 0.5, 1e-6);
  EXPECT_NEAR(pPeakSw[1], 3, 1e-3);
  EXPECT_NEAR(pPeakSw[2], 8, 1e-3);
  EXPECT_EQ(pPeakIndex[1], 61);
  EXPECT_EQ(pPeakIndex[2], 161);
  EXPECT_NEAR(pPeakFraction[1], std::sqrt(2 * M_PI) * 0.3 / total, 5e-3);
  EXPECT_NEAR(pPeakFraction[2], std::sqrt(2 * M_PI) * 0.25 / total, 5e-3);
  EXPECT_LT(pPeakFraction[1], std::sqrt(2 * M_PI) * 0.3 / total);
  EXPECT_NEAR(pPeakArea[1], std::sqrt(2 * M_PI) * 0.3, 5e-3);
  // The unlabelled third keeps its maximum: 12 S, height 1e-6.
  EXPECT_NEAR(pPeakSw[3], 12, 1e-6);
  EXPECT_NEAR(pPeakArea[3], 1e-6, 1e-9);
  EXPECT_EQ(pPeakFraction[3], 0);
  // A transformed abscissa has no peak table.
  bMCDTransformed = 1;
  EXPECT_EQ(FillPeakTable(curve, labelled, heights), 0);
  EXPECT_FALSE(labelled[1]);
}

TEST(PeakLabels, MolarMassesByMagnitude) {
  struct Case {
    double mass;
    const char* text;
  } cases[] = {{150000, "Mf~150 kDa"}, {2.5e6, "Mf~2.50 MDa"}, {15000, "Mf~15.0 kDa"}, {1.5e7, "Mf~15.0 MDa"},
               {500, "Mf~500 Da"},     {5000, "Mf~5.00 kDa"},  {50, "Mf~50.0 Da"}};
  for (const Case& c : cases) EXPECT_EQ(MolarMassLabel(c.mass), c.text) << c.mass;
}

TEST_F(Peaks, EachModelLabelsWithItsOwnMolarMassOrWithSw) {
  // The models' own values, as the table's cases read them (other tests fit and change them).
  testkit::GlobalsRestorer keep;
  keep.keep(xTemperatureK, xFrictionalRatio, VBAR, VBARRHO, xBimodalSLow, xBimodalSHigh, xFf0Second);
  keep.keep(xConfChangeM, xConfChangeSMin, xConfChangeSMax, xInvariantD);
  xFrictionalRatio = 1.2f, VBAR = VBARRHO = 0.73f;
  xBimodalSLow = 10, xBimodalSHigh = 20, xFf0Second = 2;
  xConfChangeM = 200000, xConfChangeSMin = 7, xConfChangeSMax = 10;
  xTemperatureK = 293.15f;
  const double rho = 1;  // VBARRHO / VBAR
  struct Case {
    const char* name;
    std::vector<std::uint8_t*> flags;
    float sw;
    double mass;  // 0: the label shows sw
  } cases[] = {
      {"c(s) at f/f0 1.2", {&bMCDinS}, 4, SphereMass(4, 1.2, 0.73, rho)},
      {"ls-g*(s)", {&bMCDinS, &bLsGStar}, 4, 0},
      {"c(s) with a non-ideal discrete species", {&bCsPlusNonidealDiscrete}, 4, 0},
      {"bimodal f/f0 inside 10..20 S", {&bCsBimodalFf0}, 12, SphereMass(12, 2, 0.73, rho)},
      {"bimodal f/f0 outside it", {&bCsBimodalFf0}, 4, SphereMass(4, 1.2, 0.73, rho)},
      {"conformational change inside 7..10 S", {&bCsConformationalChange}, 8, 200000},
      {"conformational change outside", {&bCsConformationalChange}, 4, SphereMass(4, 1.2, 0.73, rho)},
      // Svedberg with D = 6e-7 cm^2/s: M = s R T / (D (1 - v rho)).
      {"invariant D", {&bCsInvariantD}, 4, 4e-13 * kR * 293.15 / (6e-7 * (1 - 0.73))},
  };
  xInvariantD = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    distribtest::ResetDistributionModel();
    bMCDinS = 0;
    for (std::uint8_t* flag : c.flags) *flag = 1;
    if (c.mass == 0) {
      EXPECT_TRUE(PeakLabelsShowSw());
      EXPECT_EQ(PeakLabelText(c.sw), c.sw == 4 ? "sw = 4.000 S" : "");
      continue;
    }
    EXPECT_FALSE(PeakLabelsShowSw());
    EXPECT_NEAR(PeakMolarMass(c.sw), c.mass, 2e-4 * c.mass);
    EXPECT_EQ(PeakLabelText(c.sw), MolarMassLabel(c.mass));
  }
}

TEST_F(Peaks, InformationOfAPeakOfCs) {
  VBAR20 = 0.73f;
  HYDRATION = 0.3f;
  pPeakSw[1] = 4;
  pPeakArea[1] = 0.5f;
  pPeakFraction[1] = 0.25f;
  const std::string text = PeakInfoText(1);
  // The buffer of density 1 (VBARRHO / VBAR) and viscosity of water: s20,w = s (1 - v rho20w) /
  // (1 - v rho) with water at 20 C of density 0.99823.
  const double sw20w = 4 * (1 - 0.73 * 0.99823) / (1 - 0.73);
  char head[200];
  std::snprintf(head, sizeof head, "sw = 4.000 S, sw(20,w) = %.3f S\n(c = 0.5000, 25.000%% of total)\n",
                sw20w);
  EXPECT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_NE(text.find("with best-fit friction ratio = 1.200: Mw = "), std::string::npos) << text;
  const double mass = SphereMass(4, 1.2, 0.73, 1);
  EXPECT_NEAR(NumberAfter(text, "Mw = "), mass, 2e-4 * mass);
  EXPECT_NE(text.find("(based on vbar = 0.730, vbar20 = 0.730, hydration = 0.300, buffer density = 1.00000, "
                      "rel. viscosity = 1.0000)"),
            std::string::npos)
      << text;
  const double sphere = SphereMass(4, 1, 0.73, 1);
  EXPECT_NEAR(NumberAfter(text, "minimum Mw (for compact sphere) = "), sphere, 2e-4 * sphere);
  // Stokes radius of the s20,w particle in water at 20 C: f/f0 times the sphere of its mass.
  const double m20 = SphereMass(sw20w, 1.2, 0.73, 0.99823);
  const double rh = 1.2 * std::cbrt(3 * 0.73 * m20 / (4 * M_PI * kNA)) * 1e7;
  EXPECT_NEAR(NumberAfter(text, "Stokes Radius (20C) = "), rh, 0.01);
  EXPECT_NE(text.find(" nm, a/b(oblate)="), std::string::npos);
  EXPECT_NE(text.find(", a/b(prolate)="), std::string::npos);
  // ls-g*(s): sw only.
  bLsGStar = 1;
  EXPECT_EQ(PeakInfoText(1), std::string(head, std::strlen(head) - 1));
}

}  // namespace
