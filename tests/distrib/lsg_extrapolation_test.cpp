// The ls-g*(s) extrapolation on seeded synthetic scans of one non-diffusing species: 4 S, 0.5 OD,
// sigma 0.002 OD, 27 scans every 300 s from 1200 s at 50 000 rpm, meniscus 6.0 cm, bottom 7.2 cm,
// radii every 0.003 cm, fit range 6.05-7.15 cm.  Without diffusion every area fraction of every
// set sits at the true s apart from the regularization's spread, so the extrapolated intercepts
// recover 4 S; the cumulative amounts are j/(K + 1) of the loading, which is 0.5 OD (the
// distribution's area is its total signal at the meniscus).

#include "distrib/lsg_extrapolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "distrib/boundary_analysis.h"
#include "distrib/continuous_model_mapping.h"
#include "distrib/distribution_arrays.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/lamm_numerical_options.h"
#include "lammsystems/globals.h"
#include "numerics/random.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

constexpr double kOmega2 = (50000 * 2 * M_PI / 60) * (50000 * 2 * M_PI / 60);

synthetic::Settings NonDiffusing(int nScans = 27) {
  synthetic::Settings st;
  st.species = {{4.0, 0.0, 0.5}};
  st.rpm = 50000;
  st.meniscus = 6.0;
  st.bottom = 7.2;
  st.times = synthetic::EvenTimes(1200, 300, nScans);
  st.radii = synthetic::EvenRadii(6.005f, 7.196f, 398);  // every 0.003 cm
  st.sigma = 0.002;
  st.seed = 11;
  st.optics = 'R';
  return st;
}

bool Included(int c) { return pbComponentIncluded && c >= 1 && c <= nComponents && pbComponentIncluded[c]; }

class LsgExtrapolationTest : public distribtest::DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    previousIncluded = pfnComponentIncluded;
    pfnComponentIncluded = Included;
    SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
    DistributionDisplay display;
    display.showSetDistribution = [this](int set) { shownSets.push_back(set); };
    display.makeAnalysisPlot = [this] { ++analysisPlots; };
    SetDistributionDisplay(std::move(display));
    previousStatus = platform::SetStatusTextDisplay([this](int x, int y, const std::string& text) {
      status.push_back({x, y, text});
    });
    bInfoWizardMessages = 0;
    bMultiThreading = 1;
    nThreads = 2;
    bFitAvailable = 0;
    bWantAnalysisPlot = 0;
    FitRun().bFitBoundaryFractions = 0;
    bSeparateScanSets = 1;
    blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
    SeedGasdev(17);
  }
  void TearDown() override {
    FreeSetDistributions();
    FreeExtrapolationTables();
    FreeBoundaryAnalysisArrays();
    FreeSystematicNoiseArrays();
    platform::SetStatusTextDisplay(previousStatus);
    platform::SetEventPump(previousPump);
    SetDistributionDisplay({});
    SetContinuousModelMapping({});
    pfnComponentIncluded = previousIncluded;
    bLsGExtrapolation = 0;
    bShowAnalysisPlot = bWantAnalysisPlot = FitRun().bFitBoundaryFractions = 0;
    nBoundaryFractions = 20;
    nScansPerSet = 3;
    FitRun().bAbortFit = 0;
    platform::ClearPolledKeys();
    DistribTest::TearDown();
  }

  // The scans installed, the fit range 6.05-7.15 cm and the mode set through the fit vector as
  // command 293 and the parameter dialog leave it.
  void Install(const synthetic::Settings& st, int K, int m, float smin = 1, float smax = 10, float n = 100) {
    const std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
    ASSERT_EQ(scans.size(), st.times.size());
    ASSERT_EQ(synthetic::InstallScans(scans, st), 0);
    FitLeftLim = 6.05f;
    ApplyLeftFitLimit();
    FitRightLim = 7.15f;
    ApplyRightFitLimit();
    AllocSystematicNoiseArrays();
    bContinuousModel = bBoundaryAnalysis = bLsGExtrapolation = 1;
    bMCDinS = 0;
    pFitParams[1] = smin;
    pFitParams[5] = smax;
    pFitParams[9] = n;
    pFitParams[2] = 0.68f;
    pFitParams[11] = static_cast<float>(K);
    pFitParams[3] = static_cast<float>(m);
    pFitParams[13] = Meniscus;
    pFitParams[14] = Bottom;
    pFitParams[15] = 0;
  }

  int StatusCount(const std::string& fragment) const {
    int n = 0;
    for (const auto& s : status)
      if (s.text.find(fragment) != std::string::npos) ++n;
    return n;
  }

  struct Text {
    int x, y;
    std::string text;
  };
  std::vector<Text> status;
  std::vector<int> shownSets;
  int analysisPlots = 0;
  bool (*previousIncluded)(int) = nullptr;
  platform::StatusTextDisplay previousStatus;
  platform::EventPump previousPump = platform::CurrentEventPump();
};

TEST_F(LsgExtrapolationTest, NonDiffusingSpeciesExtrapolatesToItsS) {
  Install(NonDiffusing(), 20, 3);
  bWantAnalysisPlot = 1;
  ASSERT_TRUE(RunLsgExtrapolation());
  EXPECT_TRUE(host.asked().empty());
  EXPECT_EQ(bFitAvailable, 1);
  EXPECT_EQ(bLsGStar, 1);
  ASSERT_EQ(nMCDGridPoints, 100);
  ASSERT_EQ(nBoundaryFractions, 20);
  // Nine sets, each shown as soon as it was computed.
  EXPECT_EQ(nSetsDone, 9);
  EXPECT_EQ(shownSets, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // The intercepts: their mean within 1 % of 4 S, each within 3 %.
  double mean = 0;
  for (int j = 1; j <= 20; ++j) {
    EXPECT_NEAR(pMCDGrid[j], 4.0, 0.12) << "fraction " << j;
    mean += pMCDGrid[j] / 20;
  }
  EXPECT_NEAR(mean, 4.0, 0.04);
  // The loading: the mean area of the set distributions, fitted to the scans, is the species'
  // 0.5 OD; the amounts are j/(K + 1) of it, and the points after K repeat the K-th pair.
  EXPECT_NEAR(xLoadingConc, 0.5, 0.01);
  for (int j = 1; j <= 100; ++j) {
    const int f = std::min(j, 20);
    EXPECT_FLOAT_EQ(pMCDValues[j], f * xLoadingConc / 21) << j;
    if (j > 20) {
      EXPECT_EQ(pMCDGrid[j], pMCDGrid[20]);
    }
  }
  // The scans' fit is the model of the lines: its rmsd is that of a boundary of 20 small steps
  // against one sharp step, a few times the noise.
  EXPECT_LT(xRmsd, 0.02f);
  EXPECT_EQ(StatusCount("loccload = "), 1);

  // The plot's tables: the sets' mean times (1500, 2400, ... s) at 1/sqrt(t), 0 last, the
  // intercept at the end of each line.
  ASSERT_EQ(analysisPlots, 1);
  EXPECT_EQ(bShowAnalysisPlot, 1);
  ASSERT_EQ(nExtrapTimes, 9);
  for (int i = 1; i <= 9; ++i) EXPECT_NEAR(pExtrapX[i], 1 / std::sqrt(1500.0 + 900 * (i - 1)), 1e-7) << i;
  EXPECT_EQ(pExtrapX[10], 0.0f);
  for (int j = 1; j <= 20; ++j) EXPECT_EQ(ppExtrapLines[j][10], pMCDGrid[j]);
}

// Real runs reach speed by a ramp: the same species with a 250 s ramp, its scans solved through
// the ramp.  The s* of every set comes from the scans' omega^2 t, so each set's g*(s) peaks at
// 4 S and the intercepts stay at 4 S; from the recorded times they would lie low by (t - 2T/3)/t,
// 11 % for the first set.
TEST_F(LsgExtrapolationTest, RampedDataPeakAndExtrapolateAtTheSpeciesS) {
  synthetic::Settings st = NonDiffusing();
  st.accelTime = 250;
  LammNumericalOptions o = LammNumericalOptionsFromGlobals();
  o.CLbRampOmega = true;
  st.options = o;
  Install(st, 20, 3, 3, 5, 101);  // a grid every 0.02 S
  ASSERT_TRUE(RunLsgExtrapolation());
  ASSERT_EQ(nSetsDone, 9);
  ASSERT_EQ(nMCDGridPoints, 101);
  for (int i = 1; i <= nSetsDone; ++i) {
    int peak = 1;
    for (int k = 2; k <= nMCDGridPoints; ++k)
      if (ppSetDistribution[i][k] > ppSetDistribution[i][peak]) peak = k;
    EXPECT_NEAR(pSetGrid[peak], 4.0, 0.02 * 4.0) << "set " << i;
  }
  double mean = 0;
  for (int j = 1; j <= 20; ++j) mean += pMCDGrid[j] / 20;
  EXPECT_NEAR(mean, 4.0, 0.02 * 4.0);
  for (int j = 3; j <= 18; ++j) EXPECT_NEAR(pMCDGrid[j], 4.0, 0.03 * 4.0) << "fraction " << j;
}

TEST_F(LsgExtrapolationTest, GridBeyondTheOuterLimitIsZeroInEachSet) {
  // The later sets cannot show 10 S: its boundary has left the fit range by their first scan.
  Install(NonDiffusing(), 20, 3);
  ASSERT_TRUE(RunLsgExtrapolation());
  int zeroed = 0;
  for (int i = 1; i <= nSetsDone; ++i) {
    const double t = 1200.0 + 900 * (i - 1);  // the set's first scan
    const double sCut = std::log(pGridRadius[nGridFitLast] / 6.0) * 1e13 / (kOmega2 * t);
    for (int k = 1; k <= nMCDGridPoints; ++k)
      if (pSetGrid[k] > sCut) {
        EXPECT_EQ(ppSetDistribution[i][k], 0.0f) << "set " << i << " s " << pSetGrid[k];
        ++zeroed;
      }
  }
  EXPECT_GT(zeroed, 10);
  // The data were only read.
  const std::vector<synthetic::Scan> again = synthetic::MakeScans(NonDiffusing());
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= pnScanPoints[j]; p += 37) EXPECT_EQ(ppScanSignal[j][p], again[j - 1].y[p - 1]);
}

TEST_F(LsgExtrapolationTest, RefinementLowersTheRmsdFractionByFraction) {
  Install(NonDiffusing(), 5, 3);
  ASSERT_TRUE(RunLsgExtrapolation());
  const float unrefined = xRmsd;
  status.clear();
  FitRun().bFitBoundaryFractions = 1;
  ASSERT_TRUE(RunLsgExtrapolation());
  EXPECT_LE(xRmsd, unrefined);
  // Two passes over five fractions, each at least one simplex run.
  EXPECT_GE(FitRun().nFitStepCount, 10);
  EXPECT_GT(StatusCount("rmsd="), 0);
  EXPECT_GT(StatusCount("loccload = "), 0);
  EXPECT_GT(StatusCount("step #"), 0);
  for (const Text& t : status) EXPECT_EQ(t.x, 10);
  for (int j = 1; j <= 5; ++j) EXPECT_NEAR(pMCDGrid[j], 4.0, 0.12) << j;
}

TEST_F(LsgExtrapolationTest, KeyDuringTheSetsStopsTheRun) {
  Install(NonDiffusing(), 20, 3);
  platform::NotePolledKey(27, 0);
  EXPECT_FALSE(RunLsgExtrapolation());
  EXPECT_EQ(FitRun().bAbortFit, 1);
  EXPECT_EQ(bFitAvailable, 0);
  EXPECT_EQ(nSetsDone, 0);
}

TEST_F(LsgExtrapolationTest, KeyDuringTheRefinementKeepsTheLinesSoFar) {
  Install(NonDiffusing(), 5, 3);
  ASSERT_TRUE(RunLsgExtrapolation());
  std::vector<float> unrefined(pMCDGrid + 1, pMCDGrid + 6);
  FitRun().bFitBoundaryFractions = 1;
  // A key arrives once the third simplex run has begun (the sets run no simplex).
  FitRun().nFitStepCount = 0;
  bool noted = false;
  platform::SetEventPump([&] {
    if (!noted && FitRun().nFitStepCount >= 3) {
      platform::NotePolledKey(27, 0);
      noted = true;
    }
  });
  ASSERT_TRUE(RunLsgExtrapolation());
  EXPECT_TRUE(noted);
  EXPECT_EQ(FitRun().bAbortFit, 0);
  EXPECT_EQ(bFitAvailable, 1);
  // The fractions after the interrupted one keep their unrefined lines.
  int kept = 0;
  for (int j = 1; j <= 5; ++j) kept += pMCDGrid[j] == unrefined[static_cast<std::size_t>(j - 1)];
  EXPECT_GE(kept, 3);
  EXPECT_LT(FitRun().nFitStepCount, 10);
}

TEST_F(LsgExtrapolationTest, EmptyScansGiveZeroDistributionsNotNaN) {
  // Nothing sediments: every set's distribution is zero, with no 0/0 in its normalization.
  synthetic::Settings st = NonDiffusing(9);
  st.species = {{4.0, 0.0, 0.0}};
  st.sigma = 0;
  Install(st, 10, 3);
  ASSERT_TRUE(RunLsgExtrapolation());
  ASSERT_EQ(nSetsDone, 3);
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= nMCDGridPoints; ++k) EXPECT_EQ(ppSetDistribution[i][k], 0.0f) << i << "," << k;
  for (int j = 1; j <= nMCDGridPoints; ++j) {
    EXPECT_TRUE(std::isfinite(pMCDGrid[j]));
    EXPECT_EQ(pMCDValues[j], 0.0f);
  }
  EXPECT_TRUE(std::isfinite(xRmsd));
}

TEST_F(LsgExtrapolationTest, Refusals) {
  // Fewer than two sets: 5 scans in sets of 3.
  Install(NonDiffusing(5), 20, 3);
  EXPECT_FALSE(RunLsgExtrapolation());
  EXPECT_EQ(host.countContaining(
                "at least two sets of scans are needed for the extrapolation (5 scans, 3 scans per set)"),
            1);
  EXPECT_EQ(bFitAvailable, 0);
  // The sliding frame makes three sets of them.
  host.clear();
  bSeparateScanSets = 0;
  EXPECT_TRUE(RunLsgExtrapolation());
  EXPECT_EQ(nSetsDone, 3);
  // No cell: the message, nothing computed.
  bFitAvailable = 0;
  Meniscus = 0;
  EXPECT_FALSE(RunLsgExtrapolation());
  EXPECT_EQ(host.countContaining("set Meniscus and Bottom first"), 1);
  EXPECT_EQ(bFitAvailable, 0);
}

// A grid the set-up refuses (maximum below minimum) at a new resolution leaves the count of grid
// points at the arrays there are: the readers of the distribution (copy, peaks, files) take that
// count over those arrays.
TEST_F(LsgExtrapolationTest, ARefusedGridLeavesTheCountOfTheArraysThereAre) {
  Install(NonDiffusing(), 20, 3);
  ASSERT_TRUE(RunLsgExtrapolation());
  ASSERT_EQ(nMCDGridPoints, 100);
  ASSERT_EQ(DistributionArrayPoints(), 100);
  host.clear();
  pFitParams[9] = 150;
  pFitParams[1] = 12;  // above the maximum of 10
  EXPECT_FALSE(RunLsgExtrapolation());
  EXPECT_EQ(host.countContaining("must exceed the minimum"), 1);
  EXPECT_EQ(nMCDGridPoints, DistributionArrayPoints());
}

// The extrapolation computes with the settings it is handed, not with the stored ones they differ
// from, and leaves those as the unpacking left them: three sets of nine scans instead of nine of
// three, ten fractions instead of twenty, the analysis plot although the stored switch is off.  The
// truth: a non-diffusing 4 S species extrapolates to 4 S from any sets.
TEST_F(LsgExtrapolationTest, TheSettingsValueIsWhatTheExtrapolationReads) {
  Install(NonDiffusing(), 20, 3);
  CopyFitVectorToParams();
  LsgExtrapolationSettings settings = LsgExtrapolationSettingsFromGlobals();
  ASSERT_EQ(settings.scansPerSet, 3);
  ASSERT_EQ(settings.fractions, 20);
  ASSERT_FALSE(settings.analysisPlot);
  settings.scansPerSet = 9;
  settings.fractions = 10;
  settings.analysisPlot = true;
  ASSERT_TRUE(RunLsgExtrapolation(settings));
  EXPECT_EQ(nSetsDone, 3);
  EXPECT_EQ(shownSets, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(nBoundaryFractions, 10);  // the count of the result
  for (int j = 1; j <= 10; ++j) EXPECT_NEAR(pMCDGrid[j], 4.0, 0.12) << "fraction " << j;
  EXPECT_EQ(analysisPlots, 1);
  EXPECT_EQ(nExtrapTimes, 3);
  // The stored settings are what the unpacking left.
  EXPECT_EQ(nScansPerSet, 3);
  EXPECT_EQ(bWantAnalysisPlot, 0);
  EXPECT_EQ(xRegConfidenceLevel, 0.68f);
  EXPECT_TRUE(host.asked().empty());
}

}  // namespace
