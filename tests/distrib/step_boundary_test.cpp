// The boundary of a non-diffusing species: where it stands and what plateau it leaves, for
// sedimentation, flotation, a zone, electrophoresis, the scan-time correction and a compressible
// solvent.  The truths are the closed forms of the moving boundary: r_b = m e^(kt) with the
// plateau c0 e^(-2kt) (radial dilution), or r_b = m + v t for linear migration.

#include "distrib/step_boundary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "scandata/globals.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

using distribtest::DistribTest;

class StepBoundary : public DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    InstallSmallScanSet();  // the compressible solvent takes the rotor speed of scan nScans
    Meniscus = 6.0f;
    Bottom = 7.2f;
    bSimulateTimeResolution = 0;
    bSimulateRadialResolution = 0;
    bAbsorbanceData = 0;
    for (int i = 0; i < n; ++i) r[i + 1] = 5.9f + 0.0014f * i;
  }
  void TearDown() override {
    bSimulateTimeResolution = 0;
    xScannerSpeed = 2.43f;
    xZoneParam = 0.1f;
    xCompressibility = 0.0004591;
    DistribTest::TearDown();
  }
  std::vector<float> Run(float c0, double t) {
    std::vector<float> out(n + 1, -1.0f);
    CalculateStepBoundary(c0, t, r.data(), out.data(), n, false);
    return out;
  }
  static constexpr int n = 1000;
  std::vector<float> r = std::vector<float>(n + 1);
};

TEST_F(StepBoundary, RegionsAndPlateausOfEachKindOfBoundary) {
  const double t = 3000, k = 4e-5;  // e^(kt) = 1.1275
  struct Case {
    const char* kind;
    double rate;
    bool zone, electrophoresis;
    double from, to;  // filled on [from, to)
    double plateau;
  } cases[] = {
      {"sedimentation", k, false, false, 6.0 * std::exp(k * t), 1e9, std::exp(-2 * k * t)},
      {"flotation", -k, false, false, -1e9, 7.2 * std::exp(-k * t) + 1e-7, std::exp(2 * k * t)},
      {"zone", k, true, false, 6.0 * std::exp(k * t), 6.1 * std::exp(k * t), std::exp(-2 * k * t)},
      {"electrophoresis", 1e-4, false, true, 6.0 + 1e-4 * t, 1e9, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    xStepBoundaryRate = c.rate;
    bZoneCentrifugation = c.zone;
    bElectrophoresisLsG = c.electrophoresis;
    xZoneParam = 0.1f;
    const std::vector<float> out = Run(2.0f, t);
    for (int i = 1; i <= n; ++i) {
      // Radii within a float's rounding of an edge may fall on either side.
      if (std::fabs(r[i] - c.from) < 1e-5 || std::fabs(r[i] - c.to) < 1e-5) continue;
      const bool filled = r[i] >= c.from && r[i] < c.to;
      ASSERT_NEAR(out[i], filled ? 2.0 * c.plateau : 0.0, 1e-6) << "r = " << r[i];
    }
  }
}

TEST_F(StepBoundary, TheScanTimeCorrectionMovesTheBoundaryAndTiltsThePlateau) {
  bSimulateTimeResolution = 1;
  xScannerSpeed = 2.43f;
  const double vs = 2.43 / 60, t = 3000, k = 4e-5;
  xStepBoundaryRate = k;
  const std::vector<float> out = Run(1.0f, t);
  // The scanner reaches the boundary u = (m e^(kt) - m)/v_s seconds after the scan started.
  const double u = (6.0 * std::exp(k * t) - 6.0) / vs;
  const double rb = 6.0 * std::exp(k * (t + u));
  const double c = std::exp(-2 * k * (t + u));
  for (int i = 1; i <= n; ++i) {
    if (std::fabs(r[i] - rb) < 1e-5) continue;
    const double expected = r[i] >= rb ? c * std::exp(-2 * k * (r[i] - 6.0) / vs) : 0.0;
    ASSERT_NEAR(out[i], expected, 1e-6) << r[i];
  }
  // Two plateau points 0.1 cm apart differ by e^(-2k 0.1/v_s).
  const int a = 900, b = a + static_cast<int>(std::lround(0.1 / 0.0014));
  EXPECT_NEAR(out[b] / out[a], std::exp(-2 * k * (r[b] - r[a]) / vs), 1e-5);
}

TEST_F(StepBoundary, AnIncompressibleSolventInTheCompressibleFormIsTheOrdinaryBoundary) {
  // With compressibility 0 the characteristics reduce to r e^(s w^2 t) and c0 e^(-2 s w^2 t).
  bInhomogeneousSolvent = 1;
  bCompressibleSolvent = 1;
  xCompressibility = 0;
  xSolventDensity1atm = STANDARDDENSITY;
  xSolventRelViscosity = 1;
  LammRun().xCurrentS = 5;
  const double w = 50000 * PI / 30, k = 5 * 1e-13 * w * w, t = 4000;
  xStepBoundaryRate = k;
  const std::vector<float> out = Run(1.0f, t);
  const double rb = 6.0 * std::exp(k * t);
  for (int i = 1; i <= n; ++i) {
    if (std::fabs(r[i] - rb) < 2e-3 || r[i] > 7.2) continue;
    ASSERT_NEAR(out[i], r[i] < rb ? 0.0 : std::exp(-2 * k * t), 1e-4) << r[i];
  }
  // A compressible solvent slows the boundary: s falls with the pressure.
  xCompressibility = 0.0004591;
  const std::vector<float> slower = Run(1.0f, t);
  int firstFilled = 0;
  for (int i = 1; i <= n && !firstFilled; ++i)
    if (slower[i] > 0) firstFilled = i;
  ASSERT_GT(firstFilled, 0);
  EXPECT_LT(r[firstFilled], rb + 0.0015);
  EXPECT_GT(r[firstFilled], 6.0);
}

TEST_F(StepBoundary, ACompressibleSolventBoundaryBeyondTheLastRadiusLeavesZeros) {
  bInhomogeneousSolvent = 1;
  bCompressibleSolvent = 1;
  LammRun().xCurrentS = 20;
  const double w = 50000 * PI / 30;
  xStepBoundaryRate = 20 * 1e-13 * w * w;
  const std::vector<float> out = Run(1.0f, 20000);  // 6.0 e^(kt) = 10.4 cm
  for (int i = 1; i <= n; ++i) ASSERT_EQ(out[i], 0.0f) << r[i];
}

}  // namespace
