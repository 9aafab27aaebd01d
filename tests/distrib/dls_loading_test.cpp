// Light-scattering data sets loaded as the scan set, their kernels against the physics of a
// single exponential decay, and the mean of the loaded sets saved as a new file.

#include "distrib/dls_loading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "distrib/dls_kernels.h"
#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/preference_files.h"
#include "scandata/dlsdat_format.h"
#include "scandata/globals.h"
#include "tests/distrib/dls_sets.h"

namespace {

using dlstest::DlsSet;
using dlstest::WaterOptics;

// A set whose g(1) is a constant c at every lag: the values it holds tell the sets apart.
DlsSet Flat(const std::string& name, double c, DlsHeader optics,
            std::vector<double> lags = {1e-6, 1e-5, 1e-4, 1e-3}) {
  return {name, optics, std::move(lags), [c](double) { return c; }};
}

class DlsLoading : public dlstest::DlsTest {
 protected:
  std::string Write(const DlsSet& set) { return dlstest::WriteDlsSet(data.str(), set); }
};

// Files selected in any order stand in the order of their header times; equal times keep the
// selection order, and every array of a set moves with it.
TEST_F(DlsLoading, SetsStandInTheOrderOfTheirTimes) {
  Write(Flat("a.dlsdat", 0.3, WaterOptics(20, 30), {1e-7, 1e-5, 1e-2}));
  Write(Flat("b.dlsdat", 0.1, WaterOptics(20, 10)));
  Write(Flat("c.dlsdat", 0.2, WaterOptics(21, 20)));
  Write(Flat("d.dlsdat", 0.4, WaterOptics(21, 10)));
  dlstest::LoadDlsFiles(data.str(), {"a.dlsdat", "b.dlsdat", "c.dlsdat", "d.dlsdat"});
  ASSERT_EQ(nScans, 4);
  EXPECT_EQ(bDLSData, 1);
  const char* names[] = {"", "b.dlsdat", "d.dlsdat", "c.dlsdat", "a.dlsdat"};
  const double times[] = {0, 10, 10, 20, 30};
  const float firsts[] = {0, 0.1f, 0.4f, 0.2f, 0.3f};
  const int points[] = {0, 4, 4, 4, 3};
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(ppScanFileName[i], names[i]);
    EXPECT_EQ(pDLSHeaders[i].xTime, times[i]);
    EXPECT_EQ(pnScanOrder[i], i);
    ASSERT_EQ(pnScanPoints[i], points[i]);
    EXPECT_NEAR(ppScanSignal[i][1], firsts[i], 1e-6);  // g(1) as loaded
    EXPECT_EQ(ppScanResidual[i][2], ppScanSignal[i][2]);
    EXPECT_EQ(ppScanFit[i][2], 0.0f);
    EXPECT_EQ(ppDataCurve[i]->y->data, ppScanSignal[i] + 1);
    EXPECT_EQ(ppDataCurve[i]->x->data, ppScanRadius[i] + 1);
  }
  // The first file selected gives the lag range, before the time order; the left fit limit is
  // then raised to the first lag that every set has.
  EXPECT_NEAR(Meniscus, -7.0, 1e-5);
  EXPECT_NEAR(Bottom, -2.0, 1e-5);
  EXPECT_EQ(pFitParams[13], Meniscus);
  EXPECT_EQ(pFitParams[14], Bottom);
  EXPECT_NEAR(FitLeftLim, -6.0, 1e-5);
  EXPECT_EQ(FitRightLim, Bottom);
  ASSERT_NE(pScanHeaders, nullptr);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(pScanHeaders[i].dTime, times[i]);
    EXPECT_EQ(pScanHeaders[i].fRpm, 0.0f);
    EXPECT_STREQ(pScanHeaders[i].szComment, "test set");
  }
  EXPECT_FLOAT_EQ(pScanHeaders[3].fTemperature, 21);  // c.dlsdat
}

// The solvent of the loaded sets and the model switches that suit light-scattering data.
TEST_F(DlsLoading, SolventStateAndModelSwitches) {
  DlsHeader warm = WaterOptics(21, 5);
  warm.xViscosity = 0.0102f;
  DlsHeader cool = WaterOptics(20, 6);
  cool.xViscosity = 0.0100f;
  Write(Flat("warm.dlsdat", 0.5, warm));
  Write(Flat("cool.dlsdat", 0.5, cool));
  bInterferenceData = bEquilibriumData = 1;
  blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  blocalVaryMeniscus = blocalVaryBottom = 1;
  pbFitParams[13] = pbFitParams[14] = 1;
  bFitBaseline = 0;
  pbFitParams[15] = 0;
  bExperimentalInitialDistribution = 1;
  dlstest::LoadDlsFiles(data.str(), {"warm.dlsdat", "cool.dlsdat"});
  ASSERT_EQ(nScans, 2);
  // (20 + 21) / 2 + 273.15; a temperature keeps its decimals.
  EXPECT_NEAR(xTemperatureK, 293.65, 1e-4);
  EXPECT_NEAR(RT, 293.65 * 8.31451e7, 293.65 * 8.31451e7 * 1e-6);
  // mean viscosity 0.0101 P over water's 0.01002 P
  EXPECT_NEAR(RELVISCOSITY, 0.0101 / 0.01002, 1e-6);
  EXPECT_NEAR(pFitParams[12], 0.0101, 1e-7);
  EXPECT_EQ(bInterferenceData, 0);
  EXPECT_EQ(bEquilibriumData, 0);
  EXPECT_EQ(blocalFitTimeIndepNoise, 0);
  EXPECT_EQ(blocalFitRINoise, 0);
  EXPECT_EQ(blocalVaryMeniscus, 0);
  EXPECT_EQ(blocalVaryBottom, 0);
  EXPECT_EQ(pbFitParams[13], 0);
  EXPECT_EQ(pbFitParams[14], 0);
  EXPECT_EQ(bFitBaseline, 1);
  EXPECT_EQ(pbFitParams[15], 1);
  EXPECT_EQ(bExperimentalInitialDistribution, 0);
  EXPECT_EQ(bConstantInitialDistribution, 1);
  // Sets that share their lags share the common grid.
  EXPECT_EQ(nGridPoints, 4);
  EXPECT_EQ(ppGridSignal[2], ppScanSignal[2]);
}

TEST_F(DlsLoading, AlwaysLoadG2KeepsTheIntensityForm) {
  Write(Flat("x.dlsdat", 0.9, WaterOptics()));
  bAlwaysLoadG2 = 1;
  dlstest::LoadDlsFiles(data.str(), {"x.dlsdat"});
  ASSERT_EQ(nScans, 1);
  EXPECT_NEAR(ppScanSignal[1][1], 0.81, 1e-6);
  EXPECT_EQ(pDLSHeaders[1].bFieldACF, 0);
}

// A file that is no light-scattering data set ends the load with its path; nothing stays loaded.
TEST_F(DlsLoading, ABadFileEndsTheLoadWithItsPath) {
  Write(Flat("good.dlsdat", 0.5, WaterOptics()));
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"no point", "sample\nA 20 0 1 1.333 0.01002 90 6.328e-7\n"},
      {"second line not A or C", "sample\nR 2 20.0 10000 0003501 3.3160E09 280 32\n 1e-6 0.5\n"},
  };
  for (const auto& [what, text] : bad) {
    SCOPED_TRACE(what);
    testkit::WriteFile(data.file("bad.dlsdat"), text);
    host.clear();
    dlstest::LoadDlsFiles(data.str(), {"good.dlsdat", "bad.dlsdat"});
    EXPECT_EQ(nScans, 0);
    EXPECT_EQ(bDLSData, 0);
    EXPECT_EQ(pDLSHeaders, nullptr);
    ASSERT_EQ(host.asked().size(), 1u);
    EXPECT_EQ(host.asked()[0].caption, "LOAD ERROR");
    EXPECT_EQ(host.asked()[0].text, data.file("bad.dlsdat"));
  }
}

// More files than the scan set holds: a message, and the loaded set stays.
TEST_F(DlsLoading, MoreThanAThousandFilesAreRefusedAndTheSetStays) {
  Write(Flat("good.dlsdat", 0.5, WaterOptics()));
  dlstest::LoadDlsFiles(data.str(), {"good.dlsdat"});
  ASSERT_EQ(nScans, 1);
  std::vector<std::string> many(kMaxScans + 1, "good.dlsdat");
  host.clear();
  dlstest::LoadDlsFiles(data.str(), many);
  EXPECT_EQ(nScans, 1);
  EXPECT_EQ(bDLSData, 1);
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].text, "too many scans selected");
}

// ---- Kernels -----------------------------------------------------------------------------------

class DlsKernel : public DlsLoading {
 protected:
  // Loads sets at the given angles, each on the lags 1e-6, 1e-5, 1e-4, 1e-3 s, and makes a kernel
  // block of two rows on the common grid.
  void LoadAngles(std::vector<float> angles) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < angles.size(); ++k) {
      names.push_back("set" + std::to_string(k) + ".dlsdat");
      Write(Flat(names.back(), 0.5, WaterOptics(20, static_cast<double>(k), angles[k])));
    }
    dlstest::LoadDlsFiles(data.str(), names);
    ASSERT_EQ(nScans, static_cast<int>(angles.size()));
    ASSERT_TRUE(AllocKernelMatrix(2, nScans, nGridPoints));
    nCurrentKernel = 1;
    DiscreteEval().xDlsAmplitude = 1;
  }
};

// n 1.333, 90 deg, 632.8 nm: q = 4 pi 1.333 sin(45 deg) / 632.8 nm = 1.87180e7 1/m; with D = 5e-7
// cm^2/s, Gamma = 5e-11 m^2/s q^2 = 1.75181e4 1/s and the kernel at 1e-4 s is exp(-1.75181) = 0.17346.
TEST_F(DlsKernel, SingleDecayOfTheScatteringVector) {
  EXPECT_NEAR(std::sqrt(ScatteringVectorSquared(WaterOptics())), 1.87180e7, 1e2);
  EXPECT_NEAR(DlsDecayRate(5e-7, ScatteringVectorSquared(WaterOptics())), 1.75181e4, 0.1);
  LoadAngles({90});
  bDLSIRh = 1;
  LammRun().xCurrentD = 5e-7;
  EXPECT_EQ(CalculateDlsKernel(), 0);
  EXPECT_NEAR(ppMCDKernel[1][1][3], 0.17346, 2e-5);  // lag 1e-4 s
  EXPECT_NEAR(ppMCDKernel[1][1][1], std::exp(-1.75181e4 * 1e-6), 2e-6);
}

// Each set has its own q: at 30 deg the rate falls by sin^2(15 deg) / sin^2(45 deg).
TEST_F(DlsKernel, SetsAtOtherAnglesDecayAtTheirOwnRates) {
  LoadAngles({90, 30});
  bDLSID = 1;
  LammRun().xCurrentD = 5e-7;
  ASSERT_EQ(CalculateDlsKernel(), 0);
  const double rate90 = dlstest::DecayRate(5e-7, WaterOptics(20, 0, 90));
  const double rate30 = dlstest::DecayRate(5e-7, WaterOptics(20, 0, 30));
  EXPECT_NEAR(rate30 / rate90,
              std::pow(std::sin(15 * 3.14159265358979 / 180) / std::sin(3.14159265358979 / 4), 2), 1e-12);
  EXPECT_NEAR(ppMCDKernel[1][1][3], std::exp(-rate90 * 1e-4), 2e-6);
  EXPECT_NEAR(ppMCDKernel[1][2][3], std::exp(-rate30 * 1e-4), 2e-6);
}

TEST_F(DlsKernel, NoDiffusionGivesTheSpike) {
  LoadAngles({90});
  bDLSIRh = 1;
  DiscreteEval().xDlsAmplitude = 2.5;
  for (double D : {0.0, -1e-7}) {
    LammRun().xCurrentD = D;
    ASSERT_EQ(CalculateDlsKernel(), 0);
    EXPECT_EQ(ppMCDKernel[1][1][1], 2.5f);
    for (int k = 2; k <= nGridPoints; ++k) EXPECT_EQ(ppMCDKernel[1][1][k], 0.0f);
  }
}

// A distribution on a set held as g(2)-1: the box, and that set and later ones get no kernel.
TEST_F(DlsKernel, IntensityFormEndsTheDistributionKernel) {
  LoadAngles({90, 90});
  bDLSIRh = 1;
  LammRun().xCurrentD = 5e-7;
  pDLSHeaders[1].bFieldACF = 0;
  ppMCDKernel[1][2][1] = 7;
  EXPECT_EQ(CalculateDlsKernel(), 1);
  EXPECT_EQ(host.countContaining("no field ACF in DLS distribution model"), 1);
  EXPECT_EQ(ppMCDKernel[1][1][1], 0.0f);
  EXPECT_EQ(ppMCDKernel[1][2][1], 7.0f);
}

// The discrete models without linear amplitudes add their component into the fit at each set's
// own lags; the cumulant decay with mu2 = mu3 = 0 is the plain decay of the mean D.
TEST_F(DlsKernel, DiscreteComponentsAddIntoTheFit) {
  Write(Flat("short.dlsdat", 0.5, WaterOptics(20, 0), {1e-6, 1e-4}));
  Write(Flat("long.dlsdat", 0.5, WaterOptics(20, 1, 60), {1e-6, 1e-5, 1e-4}));
  dlstest::LoadDlsFiles(data.str(), {"short.dlsdat", "long.dlsdat"});
  ASSERT_EQ(nScans, 2);
  bConcentrationsByNNLS = blocalFitTimeIndepNoise = 0;
  DiscreteEval().xDlsAmplitude = 0.5;
  LammRun().xCurrentD = 5e-7;
  ppScanFit[2][3] = 0.25f;  // what an earlier component left
  for (std::uint8_t cumulant : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(cumulant));
    bCumulantAnalysis = cumulant;
    DiscreteEval().xCumulantMeanD = 5e-7;
    DiscreteEval().xCumulantMu2 = DiscreteEval().xCumulantMu3 = 0;
    const float before = ppScanFit[2][3];
    ASSERT_EQ(CalculateDlsKernel(), 0);
    EXPECT_NEAR(ppScanFit[2][3] - before,
                0.5 * std::exp(-dlstest::DecayRate(5e-7, WaterOptics(20, 1, 60)) * 1e-4), 2e-6);
  }
  EXPECT_EQ(pnScanPoints[1], 2);
  EXPECT_NEAR(ppScanFit[1][2], 2 * 0.5 * std::exp(-dlstest::DecayRate(5e-7, WaterOptics()) * 1e-4), 4e-6);
}

// The cumulant correction (1 + m2 tau^2 / 2 - m3 tau^3 / 6) with the cumulants as rates.
TEST_F(DlsKernel, CumulantCorrection) {
  Write(Flat("one.dlsdat", 0.5, WaterOptics(), {1e-4}));
  dlstest::LoadDlsFiles(data.str(), {"one.dlsdat"});
  bCumulantAnalysis = 1;
  bConcentrationsByNNLS = blocalFitTimeIndepNoise = 0;
  DiscreteEval().xDlsAmplitude = 1;
  LammRun().xCurrentD = DiscreteEval().xCumulantMeanD = 5e-7;
  DiscreteEval().xCumulantMu2 = 4e-14;
  DiscreteEval().xCumulantMu3 = 1e-21;
  ASSERT_EQ(CalculateDlsKernel(), 0);
  const double r = 1e-4 * dlstest::QSquared(1.333, 90, 632.8e-9);
  const double tau = 1e-4, m2 = 4e-14 * r * r, m3 = 1e-21 * r * r * r;
  EXPECT_NEAR(ppScanFit[1][1],
              std::exp(-r * 5e-7 * tau) * (1 + m2 * tau * tau / 2 - m3 * tau * tau * tau / 6), 2e-6);
}

// ---- The mean of the loaded sets -----------------------------------------------------------------

// Sets held as g(1) 0.5 and -0.5 at a lag contribute 0.25 and -0.25: the mean is 0.  A set held as
// g(2)-1 contributes its value as it is.
TEST_F(DlsLoading, SavedMeanIsThatOfTheIntensityForm) {
  Write({"p.dlsdat", WaterOptics(20, 3), {1e-6, 1e-5}, [](double t) { return t < 5e-6 ? 0.5 : 0.6; }});
  Write({"m.dlsdat", WaterOptics(21, 4), {1e-6, 1e-5}, [](double t) { return t < 5e-6 ? -0.5 : 0.8; }});
  dlstest::LoadDlsFiles(data.str(), {"p.dlsdat", "m.dlsdat"});
  ASSERT_EQ(nScans, 2);
  ConvertToIntensityAutocorrelation(pnScanPoints[2], ppScanSignal[2], &pDLSHeaders[2]);  // 0.8 -> 0.64
  const std::string path = data.file("mean.dlsdat");
  ASSERT_EQ(SaveMeanDlsData(path.c_str()), 0);
  EXPECT_EQ(testkit::ReadFile(path),
            "averaged\n"
            "A 20.500000 3 100.00 1.333000 0.010020 90.000000 6.328000e-07\n"
            "   1.00000e-06  0.00000e+00 \n"
            "   1.00000e-05  5.00000e-01 \n");
  // Set 1 keeps its own record.
  EXPECT_FLOAT_EQ(pDLSHeaders[1].xTemperature, 20);
  EXPECT_STREQ(pDLSHeaders[1].szDescription, "test set");
}

TEST_F(DlsLoading, NoMeanWithoutLightScatteringData) {
  EXPECT_EQ(SaveMeanDlsData(data.file("mean.dlsdat").c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(data.file("mean.dlsdat")));
}

}  // namespace
