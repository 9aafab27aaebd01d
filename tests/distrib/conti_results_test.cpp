// The distribution as a density: amplitudes of grid cells divided by the cells' widths, per model
// family, worked by hand on a small uneven grid; the ls-g*(s) values beyond the observable s.

#include "distrib/conti_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "distrib/conti_run.h"
#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/preference_files.h"
#include "scandata/globals.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

struct DensityCase {
  const char* name;
  void (*model)();
  std::vector<float> expected;  // densities of amplitudes 1 at every point
};

// The grid: s at 1, 2, 4, 5, 7 S (cells 0.5, 1.5, 1.5, 1.5, 1); molar masses 1e4 times that.
const DensityCase kDensityCases[] = {
    // Ends: 1 / (half their own step); inside: 1 / (half the distance of the neighbours).
    {"Cs", [] {}, {2.0f, 1 / 1.5f, 1 / 1.5f, 1 / 1.5f, 1.0f}},
    // The discrete species of point 1 keeps its amplitude; point 2 is the distribution's first end.
    {"CsWithADiscreteSpecies", [] { bCsPlusDiscrete = 1; }, {1.0f, 1.0f, 1 / 1.5f, 1 / 1.5f, 1.0f}},
    {"BufferMismatch", [] { bBufferSedCorrection = 1; }, {1.0f, 1.0f, 1 / 1.5f, 1 / 1.5f, 1.0f}},
    // The c(M) family per Da.
    {"CM", [] { bMCDinS = 0; }, {2e-4f, 1 / 1.5e4f, 1 / 1.5e4f, 1 / 1.5e4f, 1e-4f}},
};

class Density : public distribtest::DistribTest, public ::testing::WithParamInterface<DensityCase> {};

TEST_P(Density, AmplitudesPerCellWidth) {
  const DensityCase& c = GetParam();
  ASSERT_TRUE(AllocDistributionArrays(5));
  const float s[] = {0, 1, 2, 4, 5, 7};
  for (int i = 1; i <= 5; ++i) {
    pMCDGrid[i] = s[i];
    pMCDGridAlt[i] = 1e4f * s[i];
    pMCDValues[i] = 1;
    pMCDValues2[i] = 2;
  }
  c.model();
  for (std::uint8_t both : {0, 1}) {
    bRegShowBoth = both;
    for (int i = 1; i <= 5; ++i) pMCDValues[i] = 1, pMCDValues2[i] = 2;
    ConvertAmplitudesToDensity();
    for (int i = 1; i <= 5; ++i) {
      EXPECT_NEAR(pMCDValues[i], c.expected[i - 1], 1e-6 * c.expected[i - 1]) << i;
      // The second distribution is converted only while both are shown.
      EXPECT_NEAR(pMCDValues2[i], both ? 2 * c.expected[i - 1] : 2.0f, 1e-6 * pMCDValues2[i]) << i;
    }
  }
  bRegShowBoth = 0;
  bBufferSedCorrection = 0;
}

INSTANTIATE_TEST_SUITE_P(ConvertAmplitudesToDensity, Density, ::testing::ValuesIn(kDensityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ls-g*(s): a species faster than the observable s has passed the last fitted radius before the
// first scan; its value is 0 whatever the solution held.  Five scans from 1200 s at 50 000 rpm,
// meniscus 6.0 cm, last radius 7.15 cm: s_max = ln(7.15 / 6.0) / (omega^2 1200 s) = 53.3 S.
class LsgsDensity : public distribtest::DistribTest {};

TEST_F(LsgsDensity, ValuesBeyondTheObservableSAreZero) {
  InstallSmallScanSet();
  bLsGStar = 1;
  const double w = 50000 * M_PI / 30;
  const double observable = std::log(7.15 / 6.0) * 1e13 / (w * w * 1200);
  EXPECT_NEAR(MaxObservableS(), observable, 1e-4 * observable);
  ASSERT_TRUE(AllocDistributionArrays(5));
  for (int i = 1; i <= 5; ++i) {
    pMCDGrid[i] = 10.0f + 20.0f * (i - 1);  // 10, 30, 50, 70, 90 S
    pMCDGridAlt[i] = pMCDGrid[i];
    pMCDValues[i] = 1;
  }
  ConvertAmplitudesToDensity();
  const float expected[] = {0, 2 / 20.0f, 1 / 20.0f, 1 / 20.0f, 0, 0};
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(pMCDValues[i], expected[i]) << i;
  bLsGStar = 0;
}

}  // namespace
