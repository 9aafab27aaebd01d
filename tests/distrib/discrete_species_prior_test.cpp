// The prior of the discrete species of a distribution and the report of its run.  The
// distribution, on s = 0.1 .. 15 S every 0.1 S: two sharp Gaussians (sigma 0.12 S) of height 1 at
// 3 S and 0.8 at 7 S, and a broad hump (sigma 1.5 S, height 0.3) at 8.8 S that the second one
// sits on.  Truths: an isolated Gaussian's weight average is its centre and its area
// height sigma sqrt(2 pi); the hump ends on the second peak's flank above half its height, so it
// is no species; the tent of a species (uniform grid) has the species' area and its centroid at
// sw; the report's numbers are trapezoid integrals of the piecewise-linear distribution, computed
// here independently.

#include "distrib/discrete_species_prior.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "distrib/priors.h"
#include "numerics/ccurve.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/distrib/prior_state.h"

namespace {

constexpr int kN = 150;

double Gauss(double s, double m, double sigma, double height) {
  return height * std::exp(-0.5 * (s - m) * (s - m) / (sigma * sigma));
}

// Area and first moment of the piecewise-linear c over [a, b] (a, b grid points).
struct Integral {
  double area = 0, moment = 0;
};
Integral Trapezoid(double a, double b) {
  Integral r;
  for (int i = 1; i < nMCDGridPoints; ++i) {
    const double x0 = pMCDGrid[i], x1 = pMCDGrid[i + 1];
    if (x0 < a - 1e-6 || x1 > b + 1e-6) continue;
    const double y0 = pMCDValues[i], y1 = pMCDValues[i + 1];
    r.area += (x1 - x0) * (y0 + y1) / 2;
    r.moment += (x1 - x0) * (x0 * (2 * y0 + y1) + x1 * (y0 + 2 * y1)) / 6;
  }
  return r;
}

class DiscreteSpeciesPrior : public distribtest::DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    bContinuousModel = bMCDinS = 1;
    for (int k = 1; k <= 10; ++k)
      aPriorPeakLocation[k] = 9, aPriorPeakWidth[k] = 1, aPriorPeakAmplitude[k] = 1;
    ASSERT_TRUE(AllocDistributionArrays(kN));
    x_.AttachFrom(pMCDGrid, kN, 1);
    y_.AttachFrom(pMCDValues, kN, 1);
  }
  void TearDown() override {
    priortest::ClearPriorState();
    x_.bOwnsData = y_.bOwnsData = 0;
    DistribTest::TearDown();
  }
  // sharpness 1: the two peaks and the hump; other shapes through f.
  template <class F>
  void Fill(F f) {
    for (int i = 1; i <= kN; ++i) {
      pMCDGrid[i] = static_cast<float>(0.1 * i);
      pMCDValues[i] = static_cast<float>(f(0.1 * i));
    }
    x_.AttachFrom(pMCDGrid, kN, 1);
    y_.AttachFrom(pMCDValues, kN, 1);
  }
  void TwoPeaksAndHump() {
    Fill([](double s) { return Gauss(s, 3, 0.12, 1) + Gauss(s, 7, 0.12, 0.8) + Gauss(s, 8.8, 1.5, 0.3); });
  }

  CVector x_, y_;
  CCurve curve_{&x_, &y_};
};

TEST_F(DiscreteSpeciesPrior, TheSharpPeaksBecomeTentsOfTheirAreaAtTheirCentroid) {
  TwoPeaksAndHump();
  std::vector<DiscreteSpecies> species;
  ASSERT_TRUE(MakeDiscreteSpeciesPrior(curve_, false, &species));
  ASSERT_EQ(species.size(), 2u) << "the hump is no species";
  EXPECT_EQ(bUsePriorProbabilities, 1);
  EXPECT_EQ(bPriorFromDiscreteSpecies, 1);
  EXPECT_EQ(bDiscretePriorOneShot, 0);
  EXPECT_NEAR(species[0].sw, 3.0, 1e-3) << "isolated: its centre";
  EXPECT_NEAR(species[0].area, 0.12 * std::sqrt(2 * M_PI), 0.01 * 0.3);
  EXPECT_NEAR(species[1].sw, 7.0, 0.25) << "its bounds take in the hump's left flank";

  ASSERT_EQ(nPriorCurvePoints, kN);
  std::vector<int> tentPoints;
  for (int i = 1; i <= kN; ++i) {
    EXPECT_EQ(pPriorCurveX[i], pMCDGrid[i]);
    if (pPriorCurveY[i] != 0.001) tentPoints.push_back(i);
  }
  ASSERT_EQ(tentPoints.size(), 4u) << "two points per species";
  for (int j = 0; j < 2; ++j) {
    SCOPED_TRACE(j);
    const int k = tentPoints[2 * j];
    ASSERT_EQ(tentPoints[2 * j + 1], k + 1);
    const double hk = pPriorCurveY[k], hk1 = pPriorCurveY[k + 1];
    // The tent through g(k-1)..g(k+2): area and centroid on the even grid (step 0.1).
    const double area = 0.1 * (hk + hk1);
    const double g[4] = {pMCDGrid[k - 1], pMCDGrid[k], pMCDGrid[k + 1], pMCDGrid[k + 2]};
    const double y[4] = {0, hk, hk1, 0};
    double moment = 0;  // of each linear segment: (b - a)(a (2 ya + yb) + b (ya + 2 yb)) / 6
    for (int q = 0; q < 3; ++q)
      moment += (g[q + 1] - g[q]) * (g[q] * (2 * y[q] + y[q + 1]) + g[q + 1] * (y[q] + 2 * y[q + 1])) / 6;
    EXPECT_NEAR(area, species[j].area, 1e-5);
    EXPECT_NEAR(moment / area, species[j].sw, 2e-4);
    EXPECT_TRUE(species[j].hasRange);
    EXPECT_FLOAT_EQ(species[j].rangeLow, pMCDGrid[k - 1]);
    EXPECT_FLOAT_EQ(species[j].rangeHigh, pMCDGrid[k + 2]);
  }
  // The peak table: a delta entry per species, the entry after them cleared, the rest left.
  EXPECT_EQ(nPriorDialogPeaks, 2);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_FLOAT_EQ(aPriorPeakLocation[k], species[k - 1].sw);
    EXPECT_EQ(aPriorPeakWidth[k], 0);
    EXPECT_FLOAT_EQ(aPriorPeakAmplitude[k], species[k - 1].area);
  }
  EXPECT_EQ(aPriorPeakWidth[3], -1);
  EXPECT_EQ(aPriorPeakWidth[4], 1);

  // For the dialog: the same entries, no tents, no report ranges.
  ASSERT_TRUE(MakeDiscreteSpeciesPrior(curve_, true, &species));
  ASSERT_EQ(species.size(), 2u);
  for (int i = 1; i <= kN; ++i) EXPECT_EQ(pPriorCurveY[i], 0.001);
  EXPECT_FALSE(species[0].hasRange || species[1].hasRange);
  EXPECT_EQ(nPriorDialogPeaks, 2);
}

TEST_F(DiscreteSpeciesPrior, WithoutAMaximumTheStoredCurveGoes) {
  TwoPeaksAndHump();
  std::vector<DiscreteSpecies> species;
  ASSERT_TRUE(MakeDiscreteSpeciesPrior(curve_, false, &species));
  Fill([](double s) { return s; });  // rising: no maximum
  bUsePriorProbabilities = 0;
  EXPECT_FALSE(MakeDiscreteSpeciesPrior(curve_, true, &species));
  EXPECT_EQ(nPriorCurvePoints, 0);
  EXPECT_EQ(pPriorCurveX, nullptr);
  EXPECT_EQ(bPriorFromDiscreteSpecies, 0);
  EXPECT_EQ(bUsePriorProbabilities, 0);
  EXPECT_FALSE(PriorPeakUsable(1)) << "for the dialog entry 1 is cleared";
}

TEST_F(DiscreteSpeciesPrior, MaximaThatAreNoSpeciesLeaveTheFlatPriorAndAllMaterialOther) {
  // Two broad overlapping humps: each ends on the other's flank above half its height.
  Fill([](double s) { return Gauss(s, 6, 1.2, 1) + Gauss(s, 9, 1.2, 1); });
  std::vector<DiscreteSpecies> species;
  ASSERT_TRUE(MakeDiscreteSpeciesPrior(curve_, false, &species));
  EXPECT_TRUE(species.empty());
  EXPECT_EQ(bUsePriorProbabilities, 1);
  for (int i = 1; i <= kN; ++i) EXPECT_EQ(pPriorCurveY[i], 0.001);
  const Integral all = Trapezoid(pMCDGrid[2], pMCDGrid[kN - 1]);
  char other[64];
  std::snprintf(other, sizeof other, "\nOTHER MATERIAL:  100.00%% (sw=%.2f)", all.moment / all.area);
  EXPECT_EQ(DiscreteSpeciesReport(species), other);
}

TEST_F(DiscreteSpeciesPrior, TheReportListsEachSpeciesAndWhatLiesOutside) {
  TwoPeaksAndHump();
  std::vector<DiscreteSpecies> species;
  ASSERT_TRUE(MakeDiscreteSpeciesPrior(curve_, false, &species));
  ASSERT_EQ(species.size(), 2u);
  const Integral all = Trapezoid(pMCDGrid[2], pMCDGrid[kN - 1]);
  std::string expected;
  double listed = 0, listedMoment = 0;
  for (int j = 0; j < 2; ++j) {
    const Integral p = Trapezoid(species[j].rangeLow, species[j].rangeHigh);
    listed += p.area;
    listedMoment += p.moment;
    char line[160];
    std::snprintf(line, sizeof line, "peak #%d: from %.2f - %.2fS, sw = %.3f, signal = %.3f (%.2f%%)\n",
                  j + 1, species[j].rangeLow, species[j].rangeHigh, p.moment / p.area, p.area,
                  100 * p.area / all.area);
    expected += line;
  }
  char other[80];
  // What lies outside the species' ranges: its share and its own weight-average s.
  std::snprintf(other, sizeof other, "\nOTHER MATERIAL:  %.2f%% (sw=%.2f)",
                100 * (all.area - listed) / all.area, (all.moment - listedMoment) / (all.area - listed));
  expected += other;
  EXPECT_EQ(DiscreteSpeciesReport(species), expected);
}

TEST_F(DiscreteSpeciesPrior, AReportOfAnEmptyDistributionHasNoDivisionByZero) {
  Fill([](double) { return 0.0; });
  DiscreteSpecies s;
  s.hasRange = true;
  s.rangeLow = 2.9f;
  s.rangeHigh = 3.2f;
  EXPECT_EQ(
      DiscreteSpeciesReport({s}),
      "peak #1: from 2.90 - 3.20S, sw = 0.000, signal = 0.000 (0.00%)\n\nOTHER MATERIAL:  0.00% (sw=0.00)");
}

}  // namespace
