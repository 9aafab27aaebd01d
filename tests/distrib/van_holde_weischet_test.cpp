// The van Holde-Weischet analysis on boundaries with known answers: a diffusing 4 S species solved
// by the Lamm solver (D 6e-7 cm^2/s, 0.5 OD, no noise, 25 scans every 300 s from 1800 s at
// 50 000 rpm, meniscus 6.0 cm, bottom 7.2 cm, radii every 0.003 cm, fit range 6.05-7.15 cm), whose
// fractions all extrapolate to 4 S at infinite time; a non-diffusing floating species, referred to
// the bottom; and sparse scans whose fine division leaves fractions empty.

#include "distrib/van_holde_weischet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "distrib/boundary_analysis.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lamm/lamm_numerical_options.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

constexpr double kOmega2 = (50000 * 2 * M_PI / 60) * (50000 * 2 * M_PI / 60);

synthetic::Settings Boundaries(double s, double D, int nScans, double first, float spacing = 0.003f) {
  synthetic::Settings st;
  st.species = {{s, D, 0.5}};
  st.rpm = 50000;
  st.meniscus = 6.0;
  st.bottom = 7.2;
  st.times = synthetic::EvenTimes(first, 300, nScans);
  const int n = static_cast<int>(std::floor((7.196 - 6.005) / spacing)) + 1;
  st.radii = synthetic::EvenRadii(6.005f, 6.005f + spacing * (n - 1), n);
  st.sigma = 0;
  st.optics = 'R';
  return st;
}

class VanHoldeWeischetTest : public distribtest::DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    DistributionDisplay display;
    display.makeAnalysisPlot = [this] { ++analysisPlots; };
    SetDistributionDisplay(std::move(display));
    previousStatus = platform::SetStatusTextDisplay([this](int x, int y, const std::string& text) {
      status.push_back({x, y, text});
    });
    bContinuousModel = 0;
    bBoundaryAnalysis = 1;
    bVhwFlotation = 0;
    bWantAnalysisPlot = 0;
    bFitAvailable = 0;
    bSimulateTimeResolution = 0;
  }
  void TearDown() override {
    FreeExtrapolationTables();
    FreeBoundaryAnalysisArrays();
    platform::SetStatusTextDisplay(previousStatus);
    SetDistributionDisplay({});
    bBoundaryAnalysis = bVhwFlotation = bShowAnalysisPlot = bWantAnalysisPlot = 0;
    bSimulateTimeResolution = 0;
    xScannerSpeed = 2.43f;
    xBaseline = 0;
    nBoundaryFractions = 20;
    DistribTest::TearDown();
  }
  void Install(const synthetic::Settings& st, int N) {
    const std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
    ASSERT_EQ(scans.size(), st.times.size());
    ASSERT_EQ(synthetic::InstallScans(scans, st), 0);
    FitLeftLim = 6.05f;
    ApplyLeftFitLimit();
    FitRightLim = 7.15f;
    ApplyRightFitLimit();
    xMCDResolution = static_cast<float>(N);
  }

  struct Text {
    int x, y;
    std::string text;
  };
  std::vector<Text> status;
  int analysisPlots = 0;
  platform::StatusTextDisplay previousStatus;
};

TEST_F(VanHoldeWeischetTest, DiffusingSpeciesFractionsConvergeToItsS) {
  Install(Boundaries(4.0, 6e-7, 25, 1800), 10);
  bWantAnalysisPlot = 1;
  ASSERT_TRUE(RunVanHoldeWeischet(LoadedScans()));
  EXPECT_TRUE(host.asked().empty());
  EXPECT_EQ(bFitAvailable, 1);
  ASSERT_EQ(nMCDGridPoints, 10);
  // Ten points (s_j, j/11): the middle fractions within 0.1 S of 4 S, all within 0.2 S.
  for (int j = 1; j <= 10; ++j) {
    EXPECT_FLOAT_EQ(pMCDValues[j], j / 11.0f);
    EXPECT_NEAR(pMCDGrid[j], 4.0, j >= 3 && j <= 8 ? 0.1 : 0.2) << "fraction " << j;
  }
  // Diffusion spreads the fractions at finite time: the first fraction's apparent s rises with
  // time towards 4 S (a negative slope against 1/sqrt(t)), the last one's falls.
  EXPECT_LT(pFractionSlope[1], 0.0f);
  EXPECT_GT(pFractionSlope[10], 0.0f);
  // The baseline and the first plateau: 0 and the loading diluted radially, 0.5 e^(-2 s w^2 t).
  // (Later plateaus, taken next to the bottom, rise with the back-diffusion piling up there.)
  EXPECT_NEAR(xBaseline, 0.0, 1e-4);
  EXPECT_NEAR(pScanPlateau[1], 0.5 * std::exp(-2 * 4e-13 * kOmega2 * 1800), 2e-3);
  for (int i = 2; i <= 25; ++i)
    EXPECT_GE(pScanPlateau[i], 0.5 * std::exp(-2 * 4e-13 * kOmega2 * (1500.0 + 300 * i)) - 2e-3);

  // The staircase: every point of every scan's fit is the baseline, a step (k - 0.5) h or the
  // plateau, the steps rising outward.
  for (int i = 1; i <= nScans; ++i) {
    const double h = pScanPlateau[i] / 11.0;
    float previous = -1;
    for (int p = 1; p <= pnScanPoints[i]; ++p) {
      const double level = (ppScanFit[i][p] - xBaseline) / h;
      const bool onStep =
          std::fabs(level - std::round(level - 0.5) - 0.5) < 1e-3 && level > 1 && level < 10.5;
      const bool plateau = std::fabs(ppScanFit[i][p] - xBaseline - pScanPlateau[i]) < 1e-5;
      EXPECT_TRUE(std::fabs(level) < 1e-4 || onStep || plateau) << "scan " << i << " point " << p;
      EXPECT_GE(ppScanFit[i][p], previous);
      previous = ppScanFit[i][p];
    }
  }
  // A staircase of ten steps against a smooth boundary: within a step's height of the data.
  EXPECT_LT(xRmsd, 0.5 / 11);
  EXPECT_GT(xRmsd, 0.0f);

  // "dividing data in 10 boundary fractions" at (10, 50); one column of points per scan.
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.front().x, 10);
  EXPECT_EQ(status.front().y, 50);
  EXPECT_EQ(status.front().text, "dividing data in 10 boundary fractions       ");
  EXPECT_EQ(analysisPlots, 1);
  EXPECT_EQ(nExtrapTimes, 25);
  EXPECT_EQ(nBoundaryFractions, 10);
  for (int j = 1; j <= 10; ++j) EXPECT_EQ(ppExtrapLines[j][26], pFractionIntercept[j]);
  // The arrays stay after the run.
  EXPECT_NE(ppFractionWork, nullptr);
}

TEST_F(VanHoldeWeischetTest, FlotationIsReferredToTheBottom) {
  // A floating -4 S species (D 6e-7 cm^2/s) from the bottom inward, 12 scans from 3000 s.
  Install(Boundaries(-4.0, 6e-7, 12, 3000), 10);
  // The plateau is taken inside the fit range, away from the solute piling up at the meniscus.
  FitLeftLim = 6.3f;
  ApplyLeftFitLimit();
  bVhwFlotation = 1;
  ASSERT_TRUE(RunVanHoldeWeischet(LoadedScans()));
  for (int j = 1; j <= 10; ++j) EXPECT_NEAR(pMCDGrid[j], -4.0, 0.2) << j;
  // Apparent s of scan 1 from the bottom: ln(R/7.2) / (w^2 t) < 0.
  for (int j = 1; j <= 10; ++j)
    EXPECT_NEAR(ppFractionWork[1][j], std::log(ppFractionRadius[1][j] / 7.2) * 1e13 / (kOmega2 * 3000), 1e-3);
  // The staircase from the bottom inward: the baseline at the bottom, the plateau at the meniscus.
  EXPECT_EQ(ppScanFit[1][pnScanPoints[1]], xBaseline);
  EXPECT_NEAR(ppScanFit[1][1], xBaseline + pScanPlateau[1], 1e-6);
}

TEST_F(VanHoldeWeischetTest, ScannerTimeIsAddedToTheFraction) {
  InstallSmallScanSet();
  pScanHeaders[1].fRpm = 50000;
  ASSERT_TRUE(AllocBoundaryAnalysisArrays(nScans, 1));
  nVhwFractions = 1;
  Meniscus = 6.0f;
  ppFractionRadius[1][1] = 6.6f;
  const double t = pScanHeaders[1].dTime;
  bSimulateTimeResolution = 1;
  xScannerSpeed = 2.43f;
  VhwApparentS(LoadedScans());
  // 0.6 cm at 2.43 cm/min: 14.8 s.
  const double delay = 0.6 / (2.43 / 60);
  EXPECT_NEAR(delay, 14.8, 0.05);
  EXPECT_NEAR(ppFractionWork[1][1], std::log(6.6 / 6.0) * 1e13 / (kOmega2 * (t + delay)), 1e-4);
  bSimulateTimeResolution = 0;
  VhwApparentS(LoadedScans());
  EXPECT_NEAR(ppFractionWork[1][1], std::log(6.6 / 6.0) * 1e13 / (kOmega2 * t), 1e-4);
}

// Whether every band of the division into N has a point in every scan (the first band may be
// empty), counted here from the definition.
bool AllBandsFilled(int N) {
  for (int i = 1; i <= nScans; ++i) {
    const double h = pScanPlateau[i] / (N + 1.0);
    std::vector<int> count(static_cast<std::size_t>(N) + 1);
    for (int p = pnFitFirstPoint[i]; p <= pnFitLastPoint[i]; ++p)
      for (int j = 1; j <= N; ++j) {
        const double y = ppScanSignal[i][p] - xBaseline;
        if ((j - 0.5) * h <= y && y <= (j + 0.5) * h) {
          ++count[static_cast<std::size_t>(j)];
          break;
        }
      }
    for (int j = 2; j <= N; ++j)
      if (count[static_cast<std::size_t>(j)] == 0) return false;
  }
  return true;
}

TEST_F(VanHoldeWeischetTest, EmptyFractionsLowerTheResolution) {
  // Radii every 0.01 cm: a boundary of about 0.15 cm holds too few points for 50 bands.
  Install(Boundaries(4.0, 6e-7, 8, 1800, 0.01f), 50);
  ASSERT_TRUE(RunVanHoldeWeischet(LoadedScans()));
  const int N = nVhwFractions;
  ASSERT_LT(N, 50);
  EXPECT_EQ(xMCDResolution, static_cast<float>(N));
  EXPECT_EQ(nMCDGridPoints, N);
  EXPECT_TRUE(AllBandsFilled(N));
  EXPECT_FALSE(AllBandsFilled(N + 1));
  const std::string text = "to avoid empty fractions, resolution was reduced to " + std::to_string(N);
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].caption, "Van Holde Weischet Analysis");
  EXPECT_EQ(host.asked()[0].text, text);
  // Every division tried was announced, from 50 down.
  int divisions = 0;
  for (const Text& s : status)
    if (s.text.rfind("dividing data in ", 0) == 0) ++divisions;
  EXPECT_EQ(divisions, 50 - N + 1);
}

// Points above every band, far above or not a number (a signal spoiled by an earlier tool), belong
// to no fraction: the fractions are those without them (the sanitizer build checks that no band
// number is formed from them).
TEST_F(VanHoldeWeischetTest, PointsBeyondEveryBandBelongToNone) {
  Install(Boundaries(4.0, 6e-7, 25, 1800), 10);
  ASSERT_TRUE(RunVanHoldeWeischet(LoadedScans()));
  const int N = nVhwFractions, last = pnFitLastPoint[1];
  std::vector<float> clean(ppFractionRadius[1] + 1, ppFractionRadius[1] + N + 1);
  for (float spoiled : {std::nanf(""), 1e30f}) {
    const float kept = ppScanSignal[1][last];
    ppScanSignal[1][last] = spoiled;
    ASSERT_TRUE(DivideBoundaryFractions(LoadedScans()));
    ppScanSignal[1][last] = kept;
    EXPECT_EQ(std::vector<float>(ppFractionRadius[1] + 1, ppFractionRadius[1] + N + 1), clean) << spoiled;
  }
}

TEST_F(VanHoldeWeischetTest, BelowFiveFractionsThereIsNoResult) {
  Install(Boundaries(8.0, 2e-7, 8, 1800, 0.1f), 6);
  host.clearAsked();  // the loader's note on the right limit of such coarse scans
  EXPECT_FALSE(RunVanHoldeWeischet(LoadedScans()));
  EXPECT_EQ(bFitAvailable, 0);
  // No result is said, not left to be guessed from an empty plot.
  EXPECT_EQ(host.countContaining("too few boundary fractions remain"), 1);
  EXPECT_EQ(host.asked().size(), 1u);
}

// A rotor ramp of 250 s: the recorded times run 2T/3 = 167 s ahead of omega^2 t / omega^2, which
// would put s* low by (t - 2T/3) / t (9 % at 1800 s) and turn every slope negative.  Taken from
// omega^2 t, the middle fractions extrapolate to the species' 4 S within 2 % and the upper ones
// rise with 1/sqrt(t) as diffusion spreads them (positive slopes), as without a ramp.
TEST_F(VanHoldeWeischetTest, RampedDataExtrapolateToTheSpeciesS) {
  synthetic::Settings st = Boundaries(4.0, 6e-7, 20, 1800);
  st.accelTime = 250;
  LammNumericalOptions o = LammNumericalOptionsFromGlobals();
  o.CLbRampOmega = true;  // the data are solved through the ramp of their headers
  st.options = o;
  Install(st, 10);
  ASSERT_TRUE(RunVanHoldeWeischet(LoadedScans()));
  EXPECT_EQ(bFitAvailable, 1);
  int positive = 0;
  for (int j = 1; j <= 10; ++j) {
    if (j >= 3 && j <= 8) {
      EXPECT_NEAR(pFractionIntercept[j], 4.0, 0.02 * 4.0) << "fraction " << j;
    }
    positive += pFractionSlope[j] > 0;
  }
  EXPECT_GE(positive, 3);
  EXPECT_GT(pFractionSlope[10], 0.0f);
}

TEST_F(VanHoldeWeischetTest, Refusals) {
  Install(Boundaries(4.0, 0.0, 1, 1800), 10);
  EXPECT_FALSE(RunVanHoldeWeischet(LoadedScans()));
  EXPECT_EQ(host.countContaining("at least two scans are needed for the van Holde-Weischet analysis"), 1);
  EXPECT_EQ(bFitAvailable, 0);
  Meniscus = 0;
  EXPECT_FALSE(RunVanHoldeWeischet(LoadedScans()));
  EXPECT_EQ(host.countContaining("set Meniscus and Bottom first"), 1);
}

}  // namespace
