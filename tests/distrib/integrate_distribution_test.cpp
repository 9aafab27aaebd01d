// Integration of a distribution between two abscissa values: the distribution is linear between
// its grid points, so each result has a closed form to compare with (areas of trapezoids, moments
// of linear pieces).  Tolerances are those of single-precision results.

#include "distrib/integrate_distribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "distrib/globals.h"

namespace {

class Integrate : public ::testing::Test {
 protected:
  void Set(std::vector<float> x, std::vector<float> y) {
    grid_ = std::move(x);
    values_ = std::move(y);
    grid_.insert(grid_.begin(), 0.0f);  // 1-based
    values_.insert(values_.begin(), 0.0f);
    pMCDGrid = grid_.data();
    pMCDValues = values_.data();
    nMCDGridPoints = static_cast<int>(grid_.size()) - 1;
  }
  void TearDown() override {
    pMCDGrid = pMCDValues = nullptr;
    nMCDGridPoints = 0;
    bMCDinS = bCsPlusDiscrete = 0;
  }
  struct Result {
    float area = -1, mean = -1, total = -1, stddev = -1, numberAvg = -1, zAvg = -1;
  };
  Result Run(float lo, float hi) {
    Result r;
    IntegrateDistribution(lo, hi, &r.area, &r.mean, &r.total, &r.stddev, &r.numberAvg, &r.zAvg);
    return r;
  }
  std::vector<float> grid_, values_;
};

TEST_F(Integrate, ConstantDistributionHasTheMomentsOfAUniformDensity) {
  bMCDinS = 1;
  Set({1, 2, 3}, {1, 1, 1});
  // Inside [1.5, 2.5]: area 1, mean 2, standard deviation 1/sqrt(12), number average
  // 1/ln(2.5/1.5), z average (2.5^3 - 1.5^3)/3 / ((2.5^2 - 1.5^2)/2).
  const Result r = Run(1.5f, 2.5f);
  EXPECT_NEAR(r.area, 1.0f, 1e-6);
  EXPECT_NEAR(r.mean, 2.0f, 1e-6);
  EXPECT_NEAR(r.total, 2.0f, 1e-6);
  EXPECT_NEAR(r.stddev, 1 / std::sqrt(12.0), 1e-5);
  EXPECT_NEAR(r.numberAvg, 1 / std::log(2.5 / 1.5), 1e-5);
  EXPECT_NEAR(r.zAvg, (std::pow(2.5, 3) - std::pow(1.5, 3)) / 3 / ((2.5 * 2.5 - 1.5 * 1.5) / 2), 1e-5);
}

TEST_F(Integrate, LinearPiecesAreIntegratedExactlyBetweenAnyLimits) {
  bMCDinS = 1;
  // A triangle 0 -> 2 -> 0 over 1..3 S: total area 2.
  Set({1, 2, 3}, {0, 2, 0});
  struct Case {
    float lo, hi, area, mean;
  };
  const Case cases[] = {
      // Both limits inside one interval: the area of the trapezoid under y = 2(x - 1).
      {1.25f, 1.75f, 0.5f * (0.5f + 1.5f) * 0.5f,
       (1.75f * 1.75f * 1.75f - 1.25f * 1.25f * 1.25f) * 2 / 3 / 0.5f -
           (1.75f * 1.75f - 1.25f * 1.25f) / 0.5f},
      // A limit on a grid point: nothing beyond it counts.
      {1, 2, 1, 5.0f / 3},
      // Limits beyond the grid: the whole distribution, mean at the apex by symmetry.
      {0, 10, 2, 2},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.lo, c.hi);
    EXPECT_NEAR(r.area, c.area, 1e-6) << c.lo << " " << c.hi;
    EXPECT_NEAR(r.mean, c.mean, 1e-5) << c.lo << " " << c.hi;
    EXPECT_NEAR(r.total, 2, 1e-6);
  }
  // A lower limit at or below 0: no number or z average, the rest as usual.
  const Result r = Run(0, 10);
  EXPECT_EQ(r.numberAvg, 0);
  EXPECT_EQ(r.zAvg, 0);
  EXPECT_NEAR(r.stddev, std::sqrt(1.0 / 6), 1e-5) << "variance of the triangular density of width 2";
}

TEST_F(Integrate, EmptyRangesAndMissingDistributionsGiveZero) {
  bMCDinS = 1;
  Set({1, 2, 3}, {1, 1, 1});
  for (auto [lo, hi] : {std::pair{3.5f, 4.0f}, std::pair{0.0f, 1.0f}, std::pair{2.0f, 2.0f}}) {
    const Result r = Run(lo, hi);
    EXPECT_EQ(r.area, 0) << lo;
    EXPECT_EQ(r.mean, 0) << lo;
    EXPECT_EQ(r.total, 0) << lo;
  }
  pMCDValues = nullptr;
  EXPECT_EQ(Run(1, 3).area, 0);
}

TEST_F(Integrate, TheDiscretePointOfAcsWithADiscreteSpeciesNeverCounts) {
  bCsPlusDiscrete = 1;
  // Point 1 holds the discrete species (a large amplitude at s = 0.5); the distribution is flat.
  Set({0.5f, 1, 2, 3}, {100, 1, 1, 1});
  const Result r = Run(0, 10);
  EXPECT_NEAR(r.area, 2, 1e-6);
  EXPECT_NEAR(r.total, 2, 1e-6);
  EXPECT_NEAR(r.mean, 2, 1e-6);
}

}  // namespace
