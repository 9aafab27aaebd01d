// What a prior does to a c(s) Run.  Data: two species at 4.3 S (0.5 OD) and 6.5 S (0.25 OD) with
// the D of f/f0 1.35 (D ~ s^-1/2 at a fixed f/f0, from 6.9169e-7 cm^2/s at 3.2 S), otherwise made
// as the scans of the Run's own tests (48 000 rpm, 36 scans, sigma 0.004 OD, fine Lamm settings),
// loaded by the loader; c(s) over 0-12 S with 120 points at P = 0.95.  Truths: telling either
// regularization that the species are delta peaks at 4.3 and 6.5 S narrows both peaks (a smaller
// second central moment than with no prior) and keeps their areas (the loadings; within 3 %); a
// flat prior only rescales the Tikhonov penalty, so it reproduces the Run without a prior.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "distrib/conti_run.h"
#include "distrib/continuous_model_mapping.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "distrib/priors.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "numerics/globals.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_loading.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/testkit/core.h"

namespace {

std::unique_ptr<testkit::TempFolder> gPriorScanFolder;
std::vector<std::string> gNames;

// Area, mean and second central moment of c over the grid points inside [lo, hi] (trapezoid).
struct Moments {
  double area = 0, mean = 0, m2 = 0;
};
Moments PeakMoments(const float* s, const float* c, int n, double lo, double hi) {
  double a = 0, m1 = 0, m2 = 0;
  for (int i = 1; i < n; ++i) {
    if (s[i] < lo || s[i + 1] > hi) continue;
    const double w = 0.5 * (s[i + 1] - s[i]);
    a += w * (c[i] + c[i + 1]);
    m1 += w * (s[i] * c[i] + s[i + 1] * c[i + 1]);
    m2 += w * (s[i] * s[i] * c[i] + s[i + 1] * s[i + 1] * c[i + 1]);
  }
  Moments m;
  m.area = a;
  m.mean = a > 0 ? m1 / a : 0;
  m.m2 = a > 0 ? m2 / a - m.mean * m.mean : 0;
  return m;
}

class PriorEffect : public distribtest::DistribTest {
 protected:
  static void SetUpTestSuite() {
    InitModelParameters();
    synthetic::Settings st = synthetic::TwoSpeciesRunSettings(false, true);
    const double d32 = 6.9169e-7;
    st.species = {{4.3, d32 * std::sqrt(3.2 / 4.3), 0.5}, {6.5, d32 * std::sqrt(3.2 / 6.5), 0.25}};
    gPriorScanFolder = std::make_unique<testkit::TempFolder>();
    gNames.clear();
    for (const std::string& p : synthetic::WriteScanFiles(synthetic::MakeScans(st), gPriorScanFolder->str()))
      gNames.push_back(std::filesystem::path(p).filename().string());
  }
  static void TearDownTestSuite() { gPriorScanFolder.reset(); }

  void SetUp() override {
    DistribTest::SetUp();
    ASSERT_EQ(gNames.size(), 36u);
    SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
    DistributionDisplay display;
    display.make = [] {};
    display.release = [] {};
    display.redraw = [] {};
    display.placeProgress = [](const char*) {};
    display.progress = [](double) {};
    SetDistributionDisplay(std::move(display));
    nLammThreads = nThreads = 2;
    bMultiThreading = 1;
    bInfoWizardMessages = 0;
    bRegShowBoth = 0;
    blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
    szTempFolder = temp_.str();
    for (int k = 1; k <= 10; ++k) ClearPriorPeak(k);
    bUsePriorProbabilities = 0;
    PutPriorFileAside();

    FileSelection selection{gPriorScanFolder->str()};
    selection.insert(selection.end(), gNames.begin(), gNames.end());
    LoadAllData(selection);
    ASSERT_EQ(nScans, 36);
    Meniscus = pFitParams[13] = 6.05f;
    Bottom = pFitParams[14] = 7.25f;
    pFitParams[15] = 0;
    FitLeftLim = 6.08f;
    ApplyLeftFitLimit();
    FitRightLim = 7.20f;
    ApplyRightFitLimit();
    pFitParams[1] = 0;
    pFitParams[5] = 12;
    pFitParams[9] = 120;
    pFitParams[2] = 0.95f;
    pFitParams[11] = 1.35f;
    pFitParams[3] = 0.73f;
    pFitParams[4] = 0;
    pFitParams[7] = 1.0f;
    pFitParams[12] = 0.01002f;
    pbFitParams[3] = pbFitParams[4] = 0;
    CopyFitVectorToParams();
  }
  void TearDown() override {
    for (int k = 1; k <= 10; ++k) ClearPriorPeak(k);
    bUsePriorProbabilities = 0;
    SetDistributionDisplay({});
    SetContinuousModelMapping({});
    FreeLammArrays();
    DistribTest::TearDown();
  }
  // Runs and returns the two peaks (split at 5.4 S) and the distribution.
  std::vector<Moments> Run(std::vector<float>* values = nullptr) {
    RunContiSed();
    const int n = nMCDGridPoints;
    if (values) values->assign(pMCDValues + 1, pMCDValues + n + 1);
    return {PeakMoments(pMCDGrid, pMCDValues, n, 3.0, 5.4), PeakMoments(pMCDGrid, pMCDValues, n, 5.4, 8.5)};
  }

  testkit::TempFolder temp_;
};

TEST_F(PriorEffect, DeltaPeaksAtTheSpeciesNarrowBothRegularizationsPeaksAndKeepTheirAreas) {
  const double loading[2] = {0.5, 0.25};
  for (int maxEnt = 1; maxEnt >= 0; --maxEnt) {
    SCOPED_TRACE(maxEnt ? "maximum entropy" : "Tikhonov");
    bRegMaxEnt = maxEnt;
    bRegTikhonov = !maxEnt;
    bUsePriorProbabilities = 0;
    const std::vector<Moments> flat = Run();
    aPriorPeakLocation[1] = 4.3, aPriorPeakWidth[1] = 0, aPriorPeakAmplitude[1] = 0.5;
    aPriorPeakLocation[2] = 6.5, aPriorPeakWidth[2] = 0, aPriorPeakAmplitude[2] = 0.25;
    bUsePriorProbabilities = 1;
    const std::vector<Moments> prior = Run();
    for (int j = 0; j < 2; ++j) {
      SCOPED_TRACE(j);
      EXPECT_LT(prior[j].m2, flat[j].m2);
      EXPECT_NEAR(prior[j].area, flat[j].area, 0.03 * flat[j].area);
      EXPECT_NEAR(prior[j].area, loading[j], 0.03 * loading[j]);
      EXPECT_NEAR(prior[j].mean, j == 0 ? 4.3 : 6.5, 0.05);
    }
    for (int k = 1; k <= 2; ++k) ClearPriorPeak(k);
  }
}

TEST_F(PriorEffect, AFlatPriorReproducesTheTikhonovRunWithoutAPrior) {
  bRegMaxEnt = 0;
  bRegTikhonov = 1;
  std::vector<float> none, flat;
  Run(&none);
  bUsePriorProbabilities = 1;  // an empty peak table: 0.001 everywhere
  Run(&flat);
  ASSERT_EQ(none.size(), flat.size());
  float top = 0;
  for (float v : none) top = std::max(top, v);
  for (std::size_t i = 0; i < none.size(); ++i) EXPECT_NEAR(flat[i], none[i], 0.01 * top) << i;
}

}  // namespace
