// Integration of a distribution between two abscissa values: the distribution is linear between
// its grid points, so each result has a closed form to compare with (areas of trapezoids, moments
// of linear pieces).  Tolerances are those of single-precision results.

#include "distrib/integrate_distribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "distrib/globals.h"
#include "numerics/globals.h"
#include "scandata/globals.h"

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
    pMCDGrid = pMCDGridAlt = pMCDValues = nullptr;
    nMCDGridPoints = 0;
    bMCDinS = bCsPlusDiscrete = bDLSData = bDLSIRh = bDLSID = bDLSIntegrateLinear = 0;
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

// The distribution y = x over 0, 1, ..., 10: every result is an integral of a power of x.
TEST_F(Integrate, RampHasTheMomentsOfItsPowers) {
  bMCDinS = 1;
  std::vector<float> x, y;
  for (int i = 0; i <= 10; ++i) x.push_back(static_cast<float>(i)), y.push_back(static_cast<float>(i));
  Set(x, y);
  struct Case {
    float lo, hi;
    double area, mean, total, stddev, numberAvg, zAvg;  // stddev < 0: not checked
  };
  // Over [a, b]: area (b^2 - a^2)/2, first moment (b^3 - a^3)/3, second (b^4 - a^4)/4; the number
  // average divides the area by the integral of y/x (b - a), the z average the second moment by
  // the first.
  const Case cases[] = {
      {2, 5, 10.5, 39 / 10.5, 50, std::sqrt(152.25 / 10.5 - (39 / 10.5) * (39 / 10.5)), 3.5, 152.25 / 39},
      {2.25f, 2.75f, 1.25, (2.75 * 2.75 * 2.75 - 2.25 * 2.25 * 2.25) / 3 / 1.25, 50, -1, 1.25 / 0.5,
       (std::pow(2.75, 4) - std::pow(2.25, 4)) / 4 / ((std::pow(2.75, 3) - std::pow(2.25, 3)) / 3)},
      // A lower limit of 0: no number or z average.
      {0, 5, 12.5, 125.0 / 3 / 12.5, 50, -1, 0, 0},
      // An empty range: nothing at all.
      {5, 5, 0, 0, 0, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi);
    const Result r = Run(c.lo, c.hi);
    EXPECT_NEAR(r.area, c.area, 1e-5 * (1 + c.area));
    EXPECT_NEAR(r.mean, c.mean, 1e-5 * (1 + c.mean));
    EXPECT_NEAR(r.total, c.total, 1e-5 * (1 + c.total));
    if (c.stddev >= 0) {
      EXPECT_NEAR(r.stddev, c.stddev, 1e-4);
    }
    if (c.numberAvg >= 0) {
      EXPECT_NEAR(r.numberAvg, c.numberAvg, 1e-5 * (1 + c.numberAvg));
    }
    if (c.zAvg >= 0) {
      EXPECT_NEAR(r.zAvg, c.zAvg, 1e-5 * (1 + c.zAvg));
    }
  }
  // The values the report shows.
  const Result r = Run(2, 5);
  EXPECT_NEAR(r.mean, 3.714286, 1e-6);
  EXPECT_NEAR(r.stddev, 0.8391, 1e-4);
  EXPECT_NEAR(r.zAvg, 3.903846, 1e-6);
}

// Light scattering integrates over log10 of Rh (m) or D (cm^2/s) and gives the mean in nm or
// 10^-7 cm^2/s; its spread and its number and z averages are 0.  With linear integration the
// grid and the limits become nm (or 10^-7 cm^2/s) first, and so does the mean.
TEST_F(Integrate, LightScatteringOnItsLogarithmicAndLinearScales) {
  bDLSData = 1;
  bDLSIRh = 1;
  // Rh = 1, 10, 100 nm with a flat intensity.
  Set({-9, -8, -7}, {1, 1, 1});
  Result r = Run(-9, -7);
  EXPECT_NEAR(r.area, 2, 1e-6);
  EXPECT_NEAR(r.mean, 10, 1e-4) << "10^(-8 + 9) nm";
  EXPECT_EQ(r.stddev, 0);
  EXPECT_EQ(r.numberAvg, 0);
  EXPECT_EQ(r.zAvg, 0);
  // Linear: 1 .. 10 nm under the flat intensity: area 9 nm, mean 5.5 nm.
  bDLSIntegrateLinear = 1;
  r = Run(-9, -8);
  EXPECT_NEAR(r.area, 9, 1e-4);
  EXPECT_NEAR(r.mean, 5.5, 1e-4);
  EXPECT_NEAR(r.total, 99, 1e-3);
  bDLSIntegrateLinear = 0;
  // I(D): the abscissa is the second grid, log10 D; D = 1e-7 .. 1e-6 cm^2/s, a ramp rising to the
  // larger D puts the mean above the middle of the log range: (2/3 of a decade) -> 10^(2/3).
  bDLSIRh = 0;
  bDLSID = 1;
  std::vector<float> alt = {0, -7, -6};
  pMCDGridAlt = alt.data();
  Set({5, 6}, {0, 1});
  pMCDGridAlt = alt.data();
  r = Run(-7, -6);
  EXPECT_NEAR(r.area, 0.5, 1e-6);
  EXPECT_NEAR(r.mean, std::pow(10.0, 2.0 / 3), 1e-4) << "10^(mean of log10 D + 7)";
}

// The 2-D distribution c(s, f/f0): the points inside [lo, hi] on the first axis of the display and
// inside [x2DRangeLow, x2DRangeHigh] on its second give the weighted means and spreads.
class Integrate2D : public Integrate {
 protected:
  void SetUp() override {
    bCsff0 = 1;
    nMCDsResolution2D = 4;
    pMCD2DS = s_ + 0, pMCD2DFf0 = ff0_, pMCD2DM = m_, pMCD2DD = d_, pMCD2DRh = rh_, pMCD2DValues = c_;
    Set({2, 4}, {1, 1});  // the marginal c(s)
    xTemperatureK = 293.15f;
    VBAR = 0.73f, fBufferDensity = 1, VBARRHO = 0.73f;
  }
  void TearDown() override {
    bCsff0 = b2DShowM = b2DShowRh = b2DShowD = b2DShowMFf0 = 0;
    nMCDsResolution2D = 0;
    pMCD2DS = pMCD2DFf0 = pMCD2DM = pMCD2DD = pMCD2DRh = pMCD2DValues = nullptr;
    x2DRangeLow = x2DRangeHigh = 0;
    Integrate::TearDown();
  }
  // 1-based: two s values at two f/f0 values.
  float s_[5] = {0, 2, 4, 2, 4};
  float ff0_[5] = {0, 1.2f, 1.2f, 1.6f, 1.6f};
  float m_[5] = {0, 20000, 50000, 30000, 80000};
  float d_[5] = {0, 5e-7f, 4e-7f, 3e-7f, 2e-7f};
  float rh_[5] = {0, 2, 3, 2.5f, 4};
  float c_[5] = {0, 1, 2, 3, 4};
};

TEST_F(Integrate2D, MeansAndSpreadsOfTheSelectionForEachDisplay) {
  struct Case {
    const char* display;
    std::uint8_t* flag;
    float lo, hi, low2, high2;
    std::vector<int> selected;  // the points inside both ranges, by hand
  } cases[] = {
      {"s-ff0", nullptr, 3, 5, 1.0f, 2.0f, {2, 4}},
      {"s-M", &b2DShowM, 0, 10, 0, 60000, {1, 2, 3}},
      {"s-R", &b2DShowRh, 0, 10, 2.4f, 5, {2, 3, 4}},
      {"s-D", &b2DShowD, 0, 10, 2.5e-7f, 1e-6f, {1, 2, 3}},
      {"M-ff0", &b2DShowMFf0, 25000, 90000, 1.5f, 2, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    b2DShowM = b2DShowRh = b2DShowD = b2DShowMFf0 = 0;
    if (c.flag) *c.flag = 1;
    x2DRangeLow = c.low2, x2DRangeHigh = c.high2;
    double n = 0, m = 0, rh = 0, ff0 = 0, s = 0, d = 0;
    for (int j : c.selected) {
      n += c_[j], m += m_[j] * c_[j], rh += rh_[j] * c_[j], ff0 += ff0_[j] * c_[j];
      s += s_[j] * c_[j], d += d_[j] * c_[j];
    }
    m /= n, rh /= n, ff0 /= n, s /= n, d /= n;
    double vm = 0, vr = 0;
    for (int j : c.selected)
      vm += (m_[j] - m) * (m_[j] - m) * c_[j], vr += (rh_[j] - rh) * (rh_[j] - rh) * c_[j];
    Run(c.lo, c.hi);
    EXPECT_NEAR(xMCD2DMeanM, m, 1e-6 * m);
    EXPECT_NEAR(xMCD2DMeanRh, rh, 1e-6);
    EXPECT_NEAR(xMCD2DMeanFf0, ff0, 1e-6);
    EXPECT_NEAR(xMCD2DStdM, std::sqrt(vm / n), 1e-2);
    EXPECT_NEAR(xMCD2DStdRh, std::sqrt(vr / n), 1e-6);
    // Svedberg: M = s R T / (D (1 - vbar rho)).
    const double svedberg = s * 1e-13 * 8.31451e7 * 293.15 / (d * (1 - 0.73));
    EXPECT_NEAR(xMCD2DMassFromSD, svedberg, 1e-5 * svedberg);
  }
  // A selection without weight: every result 0.
  b2DShowM = b2DShowRh = b2DShowD = b2DShowMFf0 = 0;
  x2DRangeLow = 5, x2DRangeHigh = 6;
  Run(0, 10);
  for (float v : {xMCD2DMeanM, xMCD2DMeanRh, xMCD2DMeanFf0, xMCD2DMassFromSD, xMCD2DStdM, xMCD2DStdRh})
    EXPECT_EQ(v, 0);
}

}  // namespace
