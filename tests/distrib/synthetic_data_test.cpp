// The synthetic data the distribution tests rely on: reproducible from the seed, noise of the
// asked standard deviation, the closed-form boundary of a non-diffusing species, and scan files
// that read back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "scandata/globals.h"
#include "scandata/scanfile_format.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/synthetic/synthetic_scans.h"

namespace {

using distribtest::DistribTest;

class SyntheticData : public DistribTest {};

// Two species, a few scans: enough to see reproducibility without the cost of the full set.
synthetic::Settings Small(std::uint32_t seed) {
  synthetic::Settings st = synthetic::TwoSpeciesSettings(seed, 4, 120);
  return st;
}

TEST_F(SyntheticData, TheSameSeedGivesBitIdenticalScansAndAnotherSeedOtherNoise) {
  const auto a = synthetic::MakeScans(Small(11));
  const auto b = synthetic::MakeScans(Small(11));
  const auto c = synthetic::MakeScans(Small(12));
  // The loop indexes b and c by a's size, so a wrong count must end the test here.
  ASSERT_EQ(a.size(), 4u);
  for (std::size_t j = 0; j < a.size(); ++j) {
    ASSERT_EQ(a[j].y.size(), 120u);
    EXPECT_EQ(std::memcmp(a[j].y.data(), b[j].y.data(), a[j].y.size() * sizeof(float)), 0);
    // Every scan must differ somewhere, not just the set as a whole.
    EXPECT_NE(std::memcmp(a[j].y.data(), c[j].y.data(), a[j].y.size() * sizeof(float)), 0);
  }
}

TEST_F(SyntheticData, NoiseHasTheAskedStandardDeviation) {
  // 60 scans of 400 radii: 24 000 deviates, whose sample sigma lies within 2 % of sigma (its own
  // relative standard error is 1/sqrt(2 * 24000) = 0.46 %).
  synthetic::Settings st;
  st.times = synthetic::EvenTimes(1000, 100, 60);
  st.radii = synthetic::EvenRadii(6.1f, 7.1f, 400);
  // With s and D both 0 the boundary stays at the meniscus and nothing dilutes, so the noise-free
  // signal is the loading 1.0 at each radius, and y - 1.0 below is the noise alone.
  st.species = {{0, 0, 1.0}};
  st.sigma = 0.005;
  st.seed = 3;
  const auto noisy = synthetic::MakeScans(st);
  double sum = 0, sum2 = 0;
  int count = 0;
  for (const auto& scan : noisy)
    for (float y : scan.y) {
      const double e = y - 1.0;
      sum += e;
      sum2 += e * e;
      ++count;
    }
  ASSERT_EQ(count, 24000);
  const double mean = sum / count;
  const double sd = std::sqrt((sum2 - count * mean * mean) / (count - 1));
  EXPECT_NEAR(sd, 0.005, 0.02 * 0.005);
  // Four standard errors of the mean: 4 * 0.005 / sqrt(24000) = 1.3e-4.
  EXPECT_NEAR(mean, 0, 4 * 0.005 / std::sqrt(24000.0));
}

TEST_F(SyntheticData, ANonDiffusingSpeciesIsTheClosedFormStepPlusTheSystematicNoise) {
  synthetic::Settings st;
  st.times = {1500, 3000};
  st.radii = synthetic::EvenRadii(6.05f, 7.15f, 111);
  st.species = {{6.0, 0, 0.8}};
  st.ti.assign(111, 0.0f);
  // One raised radius shows that this offset is tied to the radius and repeats in both scans,
  // while ri shifts a whole scan. Index 10 is 6.15 cm. At 1500 s the boundary is at 6.1499 cm, so
  // the signal there is 0.7615 + 0.25 + 0.1 = 1.1115; at 3000 s it has moved to 6.3035 cm, leaving
  // 0 + 0.25 - 0.2 = 0.05.
  st.ti[10] = 0.25f;
  st.ri = {0.1f, -0.2f};
  const auto scans = synthetic::MakeScans(st);
  const double w = 50000 * PI / 30, k = 6e-13 * w * w;
  for (int j = 0; j < 2; ++j) {
    const double t = st.times[j];
    const double rb = 6.0 * std::exp(k * t);
    for (int i = 0; i < 111; ++i) {
      // A radius this close to the boundary may fall on either side of the step through float
      // rounding.
      if (std::fabs(st.radii[i] - rb) < 1e-5) continue;
      const double step = st.radii[i] >= rb ? 0.8 * std::exp(-2 * k * t) : 0.0;
      EXPECT_NEAR(scans[j].y[i], step + st.ti[i] + st.ri[j], 1e-6);
    }
    EXPECT_EQ(scans[j].header.dTime, t);
    EXPECT_NEAR(scans[j].header.dW2t, w * w * t, 1e-6 * w * w * t);
    EXPECT_EQ(scans[j].header.fRpm, 50000.0f);
  }
}

TEST_F(SyntheticData, InstalledScansShareOneGridAndWrittenFilesReadBack) {
  const auto st = Small(5);
  const auto scans = synthetic::MakeScans(st);
  ASSERT_EQ(synthetic::InstallScans(scans, st), 0);
  EXPECT_EQ(nScans, 4);
  EXPECT_EQ(nGridPoints, 120);
  // Compares pointers, not values: grid and scan share one array, so a write through either shows
  // in both.
  EXPECT_EQ(ppGridSignal[2], ppScanSignal[2]);  // interference scans on their own radii
  EXPECT_EQ(Meniscus, 6.0f);
  EXPECT_EQ(Bottom, 7.2f);
  const auto paths = synthetic::WriteScanFiles(scans, folder.str());
  ASSERT_EQ(paths.size(), 4u);
  ScanHeader h;
  int count = 0;
  float *r = nullptr, *y = nullptr, *third = nullptr;
  std::uint8_t tag = 0;
  // The reader fills arrays indexed from 1, while paths and scans count from 0, so r[i] pairs with
  // r[i - 1] below. Stopping on failure keeps the loop off null pointers.
  ASSERT_EQ(ReadScanFile(paths[2].c_str(), &h, &count, &r, &y, &third, &tag, 0), 1);
  ASSERT_EQ(count, 120);
  EXPECT_EQ(h.cType, 'P');
  EXPECT_EQ(h.dRecordedTime, scans[2].header.dTime);
  for (int i = 1; i <= count; ++i) {
    EXPECT_NEAR(r[i], scans[2].r[i - 1], 5e-5);
    // The relative part follows the size of the signal; the small absolute part keeps the
    // tolerance above zero where the signal is 0, ahead of the boundary.
    EXPECT_NEAR(y[i], scans[2].y[i - 1], 1e-5 * std::fabs(scans[2].y[i - 1]) + 1e-9);
  }
  // The caller owns the arrays read, and the bounds must match the 1..count they are indexed by;
  // third may still be null.
  free_vector(r, 1, count);
  free_vector(y, 1, count);
  if (third) free_vector(third, 1, count);
}

}  // namespace
