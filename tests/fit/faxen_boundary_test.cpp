// The Faxen approximation of a sedimentation boundary and its complementary error function:
// erfc against the standard library, the boundary against the verified Lamm solution of the solver
// object and against its closed-form limits.

#include "fit/faxen_boundary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lamm/globals.h"
#include "scandata/globals.h"
#include "tests/synthetic/synthetic_scans.h"

namespace {

TEST(ErfcCheb, WithinTwoTenMillionthsOfErfcAndSymmetricAboutOne) {
  // The fit's own fractional error is below 1.2e-7; the single-precision result adds at most half
  // an ulp (6e-8).
  double worst = 0;
  for (int k = -4000; k <= 4000; ++k) {
    const float x = static_cast<float>(k / 1000.0);
    const double exact = std::erfc(static_cast<double>(x));
    worst = std::max(worst, std::fabs(ErfcCheb(x) - exact) / exact);
    EXPECT_NEAR(ErfcCheb(-x), 2.0f - ErfcCheb(x), 2.4e-7f) << "x = " << x;
  }
  EXPECT_LT(worst, 2e-7);
  EXPECT_NEAR(ErfcCheb(0), 1.0f, 1.2e-7f);
}

// 20 S and 2e-7 cm^2/s at 50 000 rpm in a cell from 6.0 to 7.2 cm, scans every 2 minutes over the
// first 20 minutes, on radii from 6.02 to 7.15 cm.
synthetic::Settings FaxenCase() {
  synthetic::Settings st;
  st.rpm = 50000;
  st.meniscus = 6.0;
  st.bottom = 7.2;
  st.times = synthetic::EvenTimes(120, 120, 10);
  st.radii = synthetic::EvenRadii(6.02f, 7.15f, 227);
  return st;
}

class FaxenBoundary : public ::testing::Test {
 protected:
  void TearDown() override {
    bAbsorbanceData = bIntensityData = 0;
    bSimulateRadialResolution = 0;
    xRadialConvolutionRange = 0.008f;
  }
};

TEST_F(FaxenBoundary, AgreesWithTheLammSolutionOverTheFirstTwentyMinutes) {
  const synthetic::Settings st = FaxenCase();
  const synthetic::Species sp{20, 2e-7, 1.0};
  const auto lamm = synthetic::SpeciesSignal(st, sp);
  ASSERT_EQ(lamm.size(), st.times.size());
  const double omega = st.rpm * M_PI / 30;
  const float sOmega2 = static_cast<float>(20e-13 * omega * omega);
  std::vector<float> r(st.radii.size() + 1), out(st.radii.size() + 1);
  std::copy(st.radii.begin(), st.radii.end(), r.begin() + 1);
  const int n = static_cast<int>(st.radii.size());
  for (std::size_t j = 0; j < st.times.size(); ++j) {
    SimulateFaxen(1.0f, st.times[j], r.data(), out.data(), n, sOmega2, 2e-7f, 6.0f, false);
    for (int i = 1; i <= n; ++i)
      EXPECT_NEAR(out[i], lamm[j][i - 1], 0.02) << "t = " << st.times[j] << ", r = " << r[i];
  }
}

TEST_F(FaxenBoundary, ReachesTheDilutedPlateauBehindTheBoundaryAndNothingAheadOfIt) {
  // Behind the boundary the radial dilution exp(-2 s omega^2 t) of the loading; at the meniscus
  // almost nothing is left; the boundary's midpoint lies near m exp(s omega^2 t).
  const double omega = 50000 * M_PI / 30;
  const double k = 20e-13 * omega * omega;
  const double t = 1200;
  const float r[] = {0, 6.0005f, static_cast<float>(6.0 * std::exp(k * t)), 6.9f, 7.1f};
  float out[5];
  SimulateFaxen(0.8f, t, r, out, 4, static_cast<float>(k), 2e-7f, 6.0f, false);
  EXPECT_LT(out[1], 1e-4f);
  EXPECT_NEAR(out[2], 0.4 * std::exp(-2 * k * t), 0.02);
  EXPECT_NEAR(out[3], 0.8 * std::exp(-2 * k * t), 1e-5);
  EXPECT_NEAR(out[4], 0.8 * std::exp(-2 * k * t), 1e-5);
}

TEST_F(FaxenBoundary, AbsorbanceProfilesAreAveragedOverTheRadialResolution) {
  // A sharp boundary (D small) seen through a 0.04 cm window: the step is spread over the window.
  const double k = 20e-13 * std::pow(50000 * M_PI / 30, 2);
  std::vector<float> r(201), sharp(201), seen(201);
  for (int i = 1; i <= 200; ++i) r[i] = static_cast<float>(6.2 + 0.002 * i);
  SimulateFaxen(1.0f, 1200, r.data(), sharp.data(), 200, static_cast<float>(k), 1e-9f, 6.0f, false);
  bSimulateRadialResolution = 1;
  xRadialConvolutionRange = 0.04f;
  SimulateFaxen(1.0f, 1200, r.data(), seen.data(), 200, static_cast<float>(k), 1e-9f, 6.0f, true);
  int sharpRise = 0, seenRise = 0;
  for (int i = 1; i <= 200; ++i) {
    if (sharp[i] > 0.05f && sharp[i] < 0.85f) ++sharpRise;
    if (seen[i] > 0.05f && seen[i] < 0.85f) ++seenRise;
  }
  EXPECT_GE(seenRise, sharpRise + 10);
  // Intensity data are averaged elsewhere (after the conversion).
  bIntensityData = 1;
  std::vector<float> intensity(201);
  SimulateFaxen(1.0f, 1200, r.data(), intensity.data(), 200, static_cast<float>(k), 1e-9f, 6.0f, true);
  EXPECT_EQ(intensity, sharp);
}

}  // namespace
