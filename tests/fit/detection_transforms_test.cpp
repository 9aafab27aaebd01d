// The detection transforms of simulated profiles: the radial-resolution averaging of absorbance
// profiles (transmission, not absorbance, is averaged over the window), the Gaussian blur of the
// fluorescence detection cone and the shadow of the excitation beam at the cell bottom; and the
// back-diffusion test against the equilibrium profile of the species.

#include "fit/detection_transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "fit/back_diffusion.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// Radii from first in steps of h (1-based, n points).
std::vector<float> Radii(double first, double h, int n) {
  std::vector<float> r(n + 1);
  for (int i = 1; i <= n; ++i) r[i] = static_cast<float>(first + (i - 1) * h);
  return r;
}

// The cell geometry and the fluorescence options the transforms read, put back afterwards.
class CellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Meniscus = 6.0f;
    Bottom = 7.2f;
  }
  void TearDown() override {
    Meniscus = Bottom = FitRightLim = 0;
    xConvolutionWidth = 0;
    xConvolutionStdRange = 2;
    xShadowConeRadius = 0;
  }
};

TEST(RadialResolution, AveragesTransmissionOverTheWindowAndKeepsLonePoints) {
  std::vector<float> r = {0, 6.00f, 6.01f, 6.02f, 6.03f, 6.04f};
  std::vector<float> A = {0, 0.0f, 1.0f, 2.0f, 1.0f, 0.5f};
  std::vector<float> narrow = A;
  AverageOverRadialResolution(5, 0.005f, r.data(), narrow.data());
  EXPECT_EQ(narrow, A);  // a window narrower than the spacing holds one point
  std::vector<float> wide = A;
  AverageOverRadialResolution(5, 0.0201f, r.data(), wide.data());
  // Point 3 averages points 2..4: -log10((0.1 + 0.01 + 0.1)/3).
  EXPECT_NEAR(wide[3], -std::log10((0.1 + 0.01 + 0.1) / 3), 1e-6);
  // Point 1 sees points 1 and 2 only: 0 and 1 OD in one window give -log10(0.55) = 0.2596.
  EXPECT_NEAR(wide[1], 0.2596f, 5e-5);
  EXPECT_NEAR(wide[1], -std::log10((1 + 0.1) / 2.0), 1e-6);
  EXPECT_NEAR(wide[5], -std::log10((0.1 + std::pow(10.0, -0.5)) / 2), 1e-6);
  std::vector<float> none = A;
  AverageOverRadialResolution(5, 0, r.data(), none.data());
  EXPECT_EQ(none, A);
}

// ---- Gaussian blur ------------------------------------------------------------------------------

using RadialConvolution = CellTest;

// Radii 1/256 cm apart and widths of whole multiples of 1/256 are exact in single precision, so
// the weights on both sides of a point are exactly alike.
constexpr double kStep = 1.0 / 256;

TEST_F(RadialConvolution, KeepsAConstantAwayFromTheCellAndDataEndsAndHalvesItAtTheMeniscus) {
  xConvolutionWidth = 4 * kStep;
  xConvolutionStdRange = 2;  // the window reaches 8 steps
  // Data from the meniscus to 0.1 cm past the bottom.
  const int n = 334;  // 6.0 .. 7.30
  std::vector<float> r = Radii(6.0, kStep, n);
  std::vector<float> y(n + 1, 0.8f);
  ConvolveRadialGaussian(n, r.data(), y.data());
  for (int i = 1; i <= n; ++i) {
    const double x = r[i];
    if (x > 6.0 + 8 * kStep && x < 7.2 - 8 * kStep) {
      EXPECT_NEAR(y[i], 0.8f, 1e-6) << "r = " << x;
    }
  }
  // At the meniscus the inner half of the window lies outside the solution column: with the
  // weights S = sum_j exp(-(j/4)^2), j = 1 .. 8 on each side, the value is c (1 + S) / (1 + 2 S),
  // a little above half.
  double S = 0;
  for (int j = 1; j <= 8; ++j) S += std::exp(-(j / 4.0) * (j / 4.0));
  EXPECT_NEAR(y[1], 0.8 * (1 + S) / (1 + 2 * S), 1e-6);
  EXPECT_GT(y[1], 0.4f);
  EXPECT_LT(y[1], 0.5f);
  // Far beyond the bottom only the point's own value is left, against all the weights.
  EXPECT_NEAR(y[n], 0.8 / (1 + 2 * S), 1e-6);
}

TEST_F(RadialConvolution, FallsOffAtTheEndsOfTheDataInsideTheCell) {
  xConvolutionWidth = 0.02f;
  xConvolutionStdRange = 2;
  const int n = 201;  // 6.2 .. 7.0: the data end inside the cell
  std::vector<float> r = Radii(6.2, 0.004, n);
  std::vector<float> y(n + 1, 1.0f);
  ConvolveRadialGaussian(n, r.data(), y.data());
  EXPECT_NEAR(y[101], 1.0f, 1e-6);
  EXPECT_LT(y[1], 0.6f);
  EXPECT_LT(y[n], 0.6f);
}

TEST_F(RadialConvolution, KeepsAStraightLineAndBlursAStepSymmetrically) {
  // The weights are symmetric: a straight line is its own blur, and a step is blurred into c/2 at
  // the step and c/2 +- the same amount at equal distances.
  xConvolutionWidth = 0.01f;
  xConvolutionStdRange = 3;
  const int n = 241;  // 6.0 .. 6.94
  std::vector<float> r = Radii(6.0, kStep, n);
  std::vector<float> line(n + 1), step(n + 1);
  for (int i = 1; i <= n; ++i) {
    line[i] = static_cast<float>(0.3 + 2.0 * (r[i] - 6.0));
    step[i] = i < 121 ? 0.0f : i > 121 ? 1.0f : 0.5f;
  }
  ConvolveRadialGaussian(n, r.data(), line.data());
  ConvolveRadialGaussian(n, r.data(), step.data());
  for (int i = 20; i <= n - 20; ++i) EXPECT_NEAR(line[i], 0.3 + 2.0 * (r[i] - 6.0), 1e-6);
  EXPECT_NEAR(step[121], 0.5f, 1e-6);
  for (int j = 1; j <= 6; ++j) EXPECT_NEAR(step[121 + j] + step[121 - j], 1.0f, 1e-6);
  EXPECT_GT(step[122], 0.5f);
  EXPECT_LT(step[122], 1.0f);
}

// Past 27.3 widths the weight is 0 in double: a range of 30 widths gives the bits of one of 40.
// A width or range far beyond the cell (1e30, infinity) ends, with a value between the data's
// least and greatest at every point.
TEST_F(RadialConvolution, AnyWidthAndRangeEnd) {
  const int n = 241;  // 6.0 .. 6.94
  const std::vector<float> r = Radii(6.0, kStep, n);
  std::vector<float> step(n + 1);
  for (int i = 1; i <= n; ++i) step[i] = i < 121 ? 0.2f : 1.0f;
  auto convolved = [&](float width, float range) {
    xConvolutionWidth = width;
    xConvolutionStdRange = range;
    std::vector<float> y = step;
    ConvolveRadialGaussian(n, r.data(), y.data());
    return y;
  };
  const std::vector<float> wide = convolved(0.02f, 30), far = convolved(0.02f, 40);
  EXPECT_EQ(std::memcmp(wide.data() + 1, far.data() + 1, n * sizeof(float)), 0);
  EXPECT_NE(std::memcmp(convolved(0.02f, 2).data() + 1, wide.data() + 1, n * sizeof(float)), 0);
  const float inf = std::numeric_limits<float>::infinity();
  for (auto [width, range] : {std::pair{1e30f, 3.0f}, {0.02f, 1e30f}, {inf, 2.0f}, {0.02f, inf}, {5.0f, 3.0f}}) {
    SCOPED_TRACE(testing::Message() << "width " << width << ", range " << range);
    const std::vector<float> y = convolved(width, range);
    for (int i = 1; i <= n; ++i) {
      ASSERT_TRUE(std::isfinite(y[i])) << "point " << i;
      ASSERT_GE(y[i], 0.0f);
      ASSERT_LE(y[i], 1.0f);
    }
  }
}

TEST_F(RadialConvolution, NothingWithoutAWidth) {
  const int n = 5;
  std::vector<float> r = Radii(6.5, 0.01, n);
  std::vector<float> y = {0, 1, 2, 3, 4, 5};
  const std::vector<float> before = y;
  xConvolutionWidth = 0;
  ConvolveRadialGaussian(n, r.data(), y.data());
  EXPECT_EQ(y, before);
}

// ---- Excitation shadow ----------------------------------------------------------------------------

using ExcitationShadow = CellTest;

TEST_F(ExcitationShadow, FullSignalInsideTheBeamsReachHalfAtTheBottomNoneBeyond) {
  const float R = 0.05f, b = 7.2f;
  struct Case {
    float r, expected;
  };
  const Case cases[] = {{b - 2 * R, 1}, {b - R, 1}, {b, 0.5f}, {b + R, 0}, {b + 2 * R, 0}};
  xShadowConeRadius = R;
  for (const Case& c : cases) {
    const float r[] = {0, c.r};
    float y[] = {0, 0.6f};
    ApplyExcitationShadow(1, r, y);
    EXPECT_NEAR(y[1], 0.6f * c.expected, 1e-6) << "r = " << c.r;
  }
  // Between, the shadow deepens toward the bottom.
  const float r[] = {0, b - 0.04f, b - 0.02f, b + 0.02f, b + 0.04f};
  float y[] = {0, 1, 1, 1, 1};
  ApplyExcitationShadow(4, r, y);
  EXPECT_LT(y[1], 1.0f);
  EXPECT_GT(y[1], y[2]);
  EXPECT_GT(y[2], 0.5f);
  EXPECT_LT(y[3], 0.5f);
  EXPECT_GT(y[3], y[4]);
  EXPECT_GT(y[4], 0.0f);
  // No beam, no shadow.
  xShadowConeRadius = 0;
  float z[] = {0, 1, 1, 1, 1};
  ApplyExcitationShadow(4, r, z);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(z[i], 1.0f);
}

// ---- Back-diffusion -----------------------------------------------------------------------------

// One scan at 50 000 rpm and 20 C in a cell from 6.0 to 7.2 cm.
class BackDiffusion : public CellTest {
 protected:
  void SetUp() override {
    CellTest::SetUp();
    headers_[1].fRpm = 50000;
    headers_[1].fTemperature = 20;
    nScans = 1;
    pScanHeaders = headers_;
    pnScanOrder = order_;
    bShutOffBackDiffusion = 1;
    xBackDiffusionThreshold = 1e-4;
  }
  void TearDown() override {
    nScans = 0;
    pScanHeaders = nullptr;
    pnScanOrder = nullptr;
    bShutOffBackDiffusion = 1;
    xBackDiffusionThreshold = 1e-4;
    CellTest::TearDown();
  }
  ScanHeader headers_[2];
  int order_[2] = {0, 1};
};

// c(r)/c0 of the sedimentation equilibrium, sigma (b^2 - m^2) e^(sigma r^2) / (e^(sigma b^2) - e^(sigma
// m^2)), with sigma = M_b omega^2 / (2 R T) and M_b = s R T / D (Svedberg).
double EquilibriumFraction(double s, double D, double r) {
  const double omega = 50000 * 2 * M_PI / 60;
  const double sigma = s * 1e-13 * omega * omega / (2 * D);
  const double m = 6.0, b = 7.2;
  return sigma * (b * b - m * m) * std::exp(sigma * (r * r - b * b)) /
         (1 - std::exp(sigma * (m * m - b * b)));
}

TEST_F(BackDiffusion, FollowsTheEquilibriumProfileAtTheRightFitLimit) {
  // 4 S, 6e-7 cm^2/s: the equilibrium leaves about 3.1e-4 of the loading at 7.1 cm (above the
  // threshold 1e-4) and 7.7e-10 at 7.0 cm.
  EXPECT_NEAR(EquilibriumFraction(4, 6e-7, 7.1), 3.1e-4, 0.1e-4);
  EXPECT_NEAR(EquilibriumFraction(4, 6e-7, 7.0), 7.7e-10, 0.2e-10);
  struct Case {
    const char* what;
    std::uint8_t option;
    double s, D, right, threshold;
    bool expected;
  };
  const Case cases[] = {
      {"right limit 7.1", 1, 4, 6e-7, 7.1, 1e-4, false},
      {"right limit 7.0", 1, 4, 6e-7, 7.0, 1e-4, true},
      {"7.1 under a higher threshold", 1, 4, 6e-7, 7.1, 1e-3, true},
      {"option off", 0, 4, 6e-7, 7.0, 1e-4, false},
      {"floating species", 1, -4, 6e-7, 7.0, 1e-4, false},
      {"s = 0", 1, 0, 6e-7, 7.0, 1e-4, false},
      {"D = 0", 1, 4, 0, 7.0, 1e-4, false},
      {"negative D", 1, 4, -6e-7, 7.0, 1e-4, false},
      // sigma > 100 cm^-2: a large, slowly diffusing particle, whatever the limit.
      {"steep equilibrium", 1, 100, 1e-7, 7.19, 1e-4, true},
  };
  for (const Case& c : cases) {
    bShutOffBackDiffusion = c.option;
    xBackDiffusionThreshold = c.threshold;
    FitRightLim = static_cast<float>(c.right);
    EXPECT_EQ(CanShutOffBackDiffusion(LoadedScans(), c.s, c.D), c.expected) << c.what;
  }
}

}  // namespace
