// The radial-resolution averaging of absorbance profiles: transmission, not absorbance, is
// averaged over the window.

#include "fit/detection_transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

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
  // Point 1 sees points 1 and 2 only.
  EXPECT_NEAR(wide[1], -std::log10((1 + 0.1) / 2.0), 1e-6);
  EXPECT_NEAR(wide[5], -std::log10((0.1 + std::pow(10.0, -0.5)) / 2), 1e-6);
  std::vector<float> none = A;
  AverageOverRadialResolution(5, 0, r.data(), none.data());
  EXPECT_EQ(none, A);
}

}  // namespace
