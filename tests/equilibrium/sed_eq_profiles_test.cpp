// The closed-form equilibrium profile against physics: the loading mass it must hold (area-weighted
// mean over the sector, integrated numerically), the Boltzmann ratio between two radii, its own
// speed and temperature for every scan, no overflow for extreme masses, and the rows it fills for
// each of its callers.  Independently, a Lamm solution run to equilibrium reaches the same profile.

#include "equilibrium/sed_eq_profiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lamm/lamm_engine_options.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

struct ScanAt {
  double rpm;
  double temperature;
  double time;
};

// Flat scans (the profile never reads the data) on radii 5.9 .. 7.3 cm, with the given speeds,
// temperatures and times; meniscus 6.0, bottom 7.2.
void InstallScans(const std::vector<ScanAt>& at, int points = 141) {
  synthetic::Settings st;
  st.optics = 'R';
  st.meniscus = 6.0, st.bottom = 7.2;
  st.radii = synthetic::EvenRadii(5.9f, 7.3f, points);
  std::vector<synthetic::Scan> scans;
  for (const ScanAt& a : at) {
    synthetic::Scan s;
    s.header.cType = 'R';
    s.header.fRpm = static_cast<float>(a.rpm);
    s.header.fTemperature = static_cast<float>(a.temperature);
    s.header.dTime = a.time;
    s.r = st.radii;
    s.y.assign(st.radii.size(), 0.5f);
    scans.push_back(s);
  }
  ASSERT_EQ(synthetic::InstallScans(scans, st), 0);
}

// (2 / (b^2 - m^2)) Int_m^b v(r) r dr by Simpson's rule on 20000 intervals.
double SectorMean(double mb, double loading, double rpm, double T, double m, double b) {
  const int n = 20000;
  const double h = (b - m) / n;
  double sum = 0;
  for (int i = 0; i <= n; ++i) {
    const double r = m + i * h;
    const double w = i == 0 || i == n ? 1 : i % 2 ? 4 : 2;
    sum += w * r * SedEqProfileValue(r, mb, loading, rpm, T, m, b);
  }
  return sum * h / 3 * 2 / (b * b - m * m);
}

class SedEqProfiles : public ::testing::Test {
 protected:
  void SetUp() override {
    keep_.keep(Meniscus, Bottom, bContinuousModel, bSyntheticDistribution, bConcentrationsByNNLS,
               blocalFitTimeIndepNoise, bRadialMagGradient, xRadialMagFactor, bExcitationShadow,
               bRadialConvolution, bAbsorbanceData, bIntensityData, bSimulateRadialResolution,
               xRadialConvolutionRange, nCurrentKernel, LammRun().nCurrentComponent);
    bContinuousModel = bSyntheticDistribution = bConcentrationsByNNLS = blocalFitTimeIndepNoise = 0;
    bRadialMagGradient = bExcitationShadow = bRadialConvolution = bSimulateRadialResolution = 0;
  }
  void TearDown() override {
    FreeKernelMatrix(nKernelBlockRows);
    FreeSystematicNoiseArrays();
    FreeScanSet();
  }
  // The value the kernel left in scan i's fit row at point k.
  static float Fit(int i, int k) { return ppScanFit[i][k]; }

  testkit::ScriptedDialogHost dialogs_;
  testkit::GlobalsRestorer keep_;
};

// Mass conservation: whatever the buoyant mass, sedimenting or floating, the area-weighted mean
// over meniscus 6.0 .. bottom 7.2 is the loading signal (Simpson on 20000 intervals is exact to
// ~1e-12 here, so 1e-6 tests the normalisation, not the quadrature).
TEST_F(SedEqProfiles, SectorMeanIsTheLoadingSignalForAnyBuoyantMass) {
  const struct {
    double mb, rpm, T, loading;
  } cases[] = {{0, 10000, 20, 0.7},        {17738, 10000, 20, 0.7}, {-20000, 20000, 4, 1.3},
               {100000, 10000, 20, 0.25},  {5000, 50000, 25, 2.0},  {1e-3, 10000, 20, 0.7},
               {-150000, 15000, 20, 0.05}, {300000, 30000, 20, 1.0}};
  for (const auto& c : cases)
    EXPECT_NEAR(SectorMean(c.mb, c.loading, c.rpm, c.T, 6.0, 7.2), c.loading, 1e-6 * c.loading)
        << "Mb " << c.mb << " at " << c.rpm << " rpm";
}

// Boltzmann: c(r1)/c(r2) = exp(Mb omega^2 (r1^2 - r2^2) / 2RT).  Mb of 66 430 g/mol with vbar
// 0.7343 in water at 20 C (rho 0.998207) is 17 738 g/mol; at 10 000 rpm the ratio between 7.2 and
// 6.7 cm is 16.01 (by hand: 2RT = 4.8748e10 erg/mol, omega^2 = 1.0966e6 s^-2).  The row written
// for a scan at those settings shows it, and Mb 0 is flat at the loading signal.
TEST_F(SedEqProfiles, BoltzmannRatioAndFlatProfileInTheScanRows) {
  InstallScans({{10000, 20, 100}});
  Meniscus = 6.0f, Bottom = 7.2f;
  ASSERT_EQ(CalculateSedEqProfiles(17738, 0.5, StoredLammOutputOptions()), kSedEqOk);
  const float* r = ppScanRadius[1];
  int at67 = 0, at72 = 0;
  for (int k = 1; k <= pnScanPoints[1]; ++k) {
    if (std::fabs(r[k] - 6.7f) < 1e-4f) at67 = k;
    if (std::fabs(r[k] - 7.2f) < 1e-4f) at72 = k;
  }
  ASSERT_GT(at67, 0);
  ASSERT_GT(at72, 0);
  const double w = 10000 * 2 * 3.14159265358979 / 60;
  const double exact =
      std::exp(17738 * w * w / (1.662902e8 * 293.15) * (r[at72] * r[at72] - r[at67] * r[at67]));
  EXPECT_NEAR(Fit(1, at72) / Fit(1, at67), 16.01, 16.01 * 1e-4);
  EXPECT_NEAR(Fit(1, at72) / Fit(1, at67), exact, exact * 1e-6);

  FreeScanSet();
  InstallScans({{10000, 20, 100}});
  ASSERT_EQ(CalculateSedEqProfiles(0, 0.42, StoredLammOutputOptions()), kSedEqOk);
  for (int k = 1; k <= pnScanPoints[1]; ++k) ASSERT_EQ(Fit(1, k), 0.42f) << k;
}

// Every scan takes its own speed and temperature; the time order of the scans changes nothing in
// their rows; in the summing destination a second call adds to what is there.
TEST_F(SedEqProfiles, EachScanItsOwnSpeedAndTemperatureWhateverTheOrder) {
  const std::vector<ScanAt> at = {{10000, 20, 100}, {20000, 4, 200}, {14000, 30, 300}};
  auto rowsFor = [&](const std::vector<ScanAt>& scans) {
    InstallScans(scans);
    EXPECT_EQ(CalculateSedEqProfiles(30000, 0.8, StoredLammOutputOptions()), kSedEqOk);
    std::vector<std::vector<float>> rows;
    for (int i = 1; i <= nScans; ++i) rows.emplace_back(ppScanFit[i] + 1, ppScanFit[i] + 1 + pnScanPoints[i]);
    return rows;
  };
  const auto forward = rowsFor(at);
  for (int i = 1; i <= 3; ++i) {
    const float* r = ppScanRadius[i];
    const int n = pnScanPoints[i];
    const double w = at[i - 1].rpm * 2 * 3.14159265358979 / 60;
    const double expected = std::exp(30000 * w * w / (1.662902e8 * (at[i - 1].temperature + 273.15)) *
                                     (r[n] * r[n] - r[1] * r[1]));
    EXPECT_NEAR(ppScanFit[i][n] / ppScanFit[i][1], expected, 1e-5 * expected) << "scan " << i;
  }
  ASSERT_EQ(CalculateSedEqProfiles(30000, 0.8, StoredLammOutputOptions()), kSedEqOk);
  for (int k = 1; k <= pnScanPoints[2]; ++k) ASSERT_FLOAT_EQ(ppScanFit[2][k], 2 * forward[1][k - 1]);
  FreeScanSet();
  // The same scans recorded in the opposite time order (file order kept).
  const auto reversed = rowsFor({{10000, 20, 300}, {20000, 4, 200}, {14000, 30, 100}});
  EXPECT_EQ(pnScanOrder[1], 3);
  EXPECT_EQ(forward, reversed);
}

// Extreme masses: 1e7 g/mol at 60 000 rpm (the exponent reaches 1e4) and the mirror floating mass
// leave finite numbers at every radius, also beyond the cell ends.
TEST_F(SedEqProfiles, ExtremeMassesStayFinite) {
  for (double mb : {1e7, -1e7, 1e-30}) {
    FreeScanSet();
    InstallScans({{60000, 20, 100}});
    ASSERT_EQ(CalculateSedEqProfiles(mb, 1.0, StoredLammOutputOptions()), kSedEqOk);
    for (int k = 1; k <= pnScanPoints[1]; ++k) ASSERT_TRUE(std::isfinite(Fit(1, k))) << mb << " point " << k;
  }
}

// The four destinations: kernel row on each scan's own radii (synthetic data from a distribution),
// kernel row on the common grid, the component's rows on the grid (linear amplitudes), and the
// fit rows; every one the same profile.
TEST_F(SedEqProfiles, DestinationsOfTheCallers) {
  InstallScans({{12000, 20, 100}, {18000, 20, 200}}, 141);
  ASSERT_TRUE(AllocKernelMatrix(3, nScans, std::max(141, nGridPoints)));
  auto value = [](int scan, float r) {
    return static_cast<float>(
        SedEqProfileValue(r, 25000, 1.0, pScanHeaders[scan].fRpm, 20, Meniscus, Bottom));
  };
  bContinuousModel = 1;
  nCurrentKernel = 2;
  bSyntheticDistribution = 1;
  ASSERT_EQ(CalculateSedEqProfiles(25000, 1.0, StoredLammOutputOptions()), kSedEqOk);
  for (int j = 1; j <= 2; ++j)
    for (int k = 1; k <= pnScanPoints[j]; ++k) ASSERT_EQ(ppMCDKernel[2][j][k], value(j, ppScanRadius[j][k]));
  for (int k = 1; k <= 141; ++k) ASSERT_EQ(ppMCDKernel[1][1][k], 0.0f) << "other grid points untouched";

  bSyntheticDistribution = 0;
  nCurrentKernel = 3;
  ASSERT_EQ(CalculateSedEqProfiles(25000, 1.0, StoredLammOutputOptions()), kSedEqOk);
  for (int j = 1; j <= 2; ++j)
    for (int k = 1; k <= nGridPoints; ++k) ASSERT_EQ(ppMCDKernel[3][j][k], value(j, pGridRadius[k]));

  bContinuousModel = 0;
  bConcentrationsByNNLS = 1;
  LammRun().nCurrentComponent = 2;
  keep_.keep(pfnComponentIncluded);
  pfnComponentIncluded = [](int c) { return c == 2; };
  AllocSystematicNoiseArrays();
  ASSERT_NE(ppComponentGridSignal[2], nullptr);
  ASSERT_EQ(CalculateSedEqProfiles(25000, 1.0, StoredLammOutputOptions()), kSedEqOk);
  for (int j = 1; j <= 2; ++j)
    for (int k = 1; k <= nGridPoints; ++k)
      ASSERT_EQ(ppComponentGridSignal[2][j][k], value(j, pGridRadius[k]));
  for (int j = 1; j <= 2; ++j)
    for (int k = 1; k <= pnScanPoints[j]; ++k) ASSERT_EQ(ppScanFit[j][k], 0.0f) << "fit rows untouched";

  bConcentrationsByNNLS = 0;
  ASSERT_EQ(CalculateSedEqProfiles(25000, 1.0, StoredLammOutputOptions()), kSedEqOk);
  for (int j = 1; j <= 2; ++j)
    for (int k = 1; k <= pnScanPoints[j]; ++k) ASSERT_EQ(ppScanFit[j][k], value(j, ppScanRadius[j][k]));
}

// The radially linear magnification: factor 1 changes nothing; any factor leaves the meniscus
// value alone and scales radius r by 1 + (r - m)(f - 1).  Intensity data never get the absorbance
// optics' radial-resolution averaging, absorbance data do.
TEST_F(SedEqProfiles, MagnificationAndRadialResolution) {
  // The profile of one scan with the options that setup sets after the scans are in place.
  auto profile = [](const std::function<void()>& setup) {
    FreeScanSet();
    InstallScans({{30000, 20, 100}}, 281);
    setup();
    EXPECT_EQ(CalculateSedEqProfiles(60000, 1.0, StoredLammOutputOptions()), kSedEqOk);
    return std::vector<float>(ppScanFit[1] + 1, ppScanFit[1] + 1 + pnScanPoints[1]);
  };
  const std::vector<float> plain = profile([] {});
  EXPECT_EQ(profile([] {
              bRadialMagGradient = 1;
              xRadialMagFactor = 1;
            }),
            plain);
  const std::vector<float> magnified = profile([] {
    bRadialMagGradient = 1;
    xRadialMagFactor = 1.2f;
  });
  for (std::size_t k = 0; k < plain.size(); ++k) {
    const double r = ppScanRadius[1][k + 1];
    EXPECT_NEAR(magnified[k], plain[k] * (1 + (r - 6.0) * 0.2), 1e-6 * std::fabs(magnified[k]) + 1e-30) << r;
    if (std::fabs(r - 6.0) < 1e-5) {
      EXPECT_EQ(magnified[k], plain[k]);
    }
  }
  bRadialMagGradient = 0;

  auto averaged = [](bool intensity) {
    return [intensity] {
      bSimulateRadialResolution = 1;
      xRadialConvolutionRange = 0.05f;
      bAbsorbanceData = 1;
      bIntensityData = intensity;
    };
  };
  EXPECT_EQ(profile(averaged(true)), plain) << "intensity data: no averaging";
  const std::vector<float> absorbance = profile(averaged(false));
  EXPECT_NE(absorbance, plain) << "absorbance data are averaged";

  // The data kind is the caller's, whatever the stored one: profiles made for absorbance scans
  // are averaged, profiles made for other scans (synthetic kernels) are not.
  for (const bool stored : {false, true}) {
    for (const bool optics : {false, true}) {
      SCOPED_TRACE(testing::Message() << "stored absorbance " << stored << ", asked " << optics);
      FreeScanSet();
      InstallScans({{30000, 20, 100}}, 281);
      averaged(false)();
      bAbsorbanceData = stored;
      LammOutputOptions output;
      output.absorbanceOptics = optics;
      EXPECT_EQ(CalculateSedEqProfiles(60000, 1.0, output), kSedEqOk);
      EXPECT_EQ(bAbsorbanceData, stored);
      EXPECT_EQ(std::vector<float>(ppScanFit[1] + 1, ppScanFit[1] + 1 + pnScanPoints[1]),
                optics ? absorbance : plain);
    }
  }
}

// Refusals: a meniscus at or beyond the bottom and a buoyant mass that is not a number (what D = 0
// would give) are told and write nothing; without scans nothing happens.
TEST_F(SedEqProfiles, RefusedInputsWriteNothing) {
  InstallScans({{10000, 20, 100}});
  for (float bottom : {6.0f, 5.5f}) {
    Bottom = bottom;
    dialogs_.clearAsked();
    EXPECT_EQ(CalculateSedEqProfiles(10000, 1.0, StoredLammOutputOptions()), kSedEqBadCell);
    ASSERT_EQ(dialogs_.asked().size(), 1u);
    EXPECT_EQ(dialogs_.asked()[0].text, "Meniscus must lie below Bottom for an equilibrium profile");
  }
  Bottom = 7.2f;
  dialogs_.clearAsked();
  EXPECT_EQ(CalculateSedEqProfiles(INFINITY, 1.0, StoredLammOutputOptions()), kSedEqBadMass);
  EXPECT_EQ(dialogs_.asked().size(), 1u);
  for (int k = 1; k <= pnScanPoints[1]; ++k) ASSERT_EQ(Fit(1, k), 0.0f);
  FreeScanSet();
  dialogs_.clearAsked();
  EXPECT_EQ(CalculateSedEqProfiles(10000, 1.0, StoredLammOutputOptions()), kSedEqNoScans);
  EXPECT_TRUE(dialogs_.asked().empty());
}

// Independently of the closed form: the Lamm equation of a species of s 2 S and D 8e-7 cm^2/s
// (Mb = s RT / D = 6093 g/mol at 20 C) at 20 000 rpm in a 0.3 cm column, solved by the finite
// elements of CLammIdeal to 2e5 s (about 18 relaxation times (b - m)^2 / (pi^2 D) = 11 400 s), is
// the closed-form profile of that buoyant mass with the same loading, within the discretization
// error of the solution (1e-3 relative, the bottom tenth of a percent of its range).
TEST_F(SedEqProfiles, LammSolutionRunToEquilibriumIsTheClosedFormProfile) {
  synthetic::Settings st;
  st.optics = 'R';
  st.rpm = 20000;
  st.meniscus = 6.9, st.bottom = 7.2;
  st.radii = synthetic::EvenRadii(6.91f, 7.19f, 57);
  st.times = {2e5};
  const synthetic::Species sp{2, 8e-7, 0.6};
  const auto lamm = synthetic::SpeciesSignal(st, sp);
  ASSERT_EQ(lamm.size(), 1u);
  const double mb = 2e-13 * 8.31451e7 * 293.15 / 8e-7;
  double worst = 0;
  for (std::size_t k = 0; k < st.radii.size(); ++k) {
    const double closed = SedEqProfileValue(st.radii[k], mb, 0.6, 20000, 20, 6.9, 7.2);
    worst = std::max(worst, std::fabs(lamm[0][k] - closed) / closed);
  }
  EXPECT_LT(worst, 1e-3);
}

}  // namespace
