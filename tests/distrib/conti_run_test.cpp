// The Run of the continuous distributions on scans loaded like a user's (conti_run_fixture.h):
// the species of the synthetic data found again by c(s) with either regularization, with and
// without systematic noise; c(M) over the same data; c(s, f/f0) and what its second Run repeats;
// the refusals; the stops; the silent re-run.  Numbers are held against the truth the data were
// made from, never against an earlier Run.

#include "distrib/conti_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "distrib/conti_grid.h"
#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "distrib/tikhonov.h"
#include "fit/global_solver_entries.h"
#include "fit/globals.h"
#include "fit/rmsd.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/statistics.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "tests/distrib/conti_run_fixture.h"
#include "tests/scandata/scan_set_builder.h"

namespace {

using distribtest::ContiRunTest;
using distribtest::Loaded;
using distribtest::Peak;
using distribtest::PeakBetween;
using distribtest::SameBits;

// The two species of the fixture seen by one distribution over s: between 1 S and the valley at
// 5.5 S, and between the valley and the grid's end.  The weight-average s to 1 %, the loading to 3 %: the
// data's noise of 0.004 OD and the regularization's smoothing leave about that much in a single Run.
void ExpectBothSpecies(const float* c, const char* which) {
  SCOPED_TRACE(which);
  const int n = nMCDGridPoints;
  const Peak small = PeakBetween(pMCDGrid, c, n, 1.0, 5.5);
  const Peak large = PeakBetween(pMCDGrid, c, n, 5.5, 15.0);
  EXPECT_NEAR(small.s, 3.2, 0.01 * 3.2);
  EXPECT_NEAR(large.s, 7.8, 0.01 * 7.8);
  EXPECT_NEAR(small.area, 0.5, 0.03 * 0.5);
  EXPECT_NEAR(large.area, 0.25, 0.03 * 0.25);
}

// Mass and s of the species of a grid molar mass in the c(M) model: the Svedberg relation with the
// friction of a sphere of the same mass and vbar times f/f0, in water at 20 C.
double SvedbergS(double M, double ff0) {
  const double NA = 6.02214076e23, eta = 0.01002, vbar = 0.73, rho = 1.0;
  const double r0 = std::cbrt(3 * M * vbar / (4 * M_PI * NA));
  return 1e13 * M * (1 - vbar * rho) / (NA * 6 * M_PI * eta * ff0 * r0);
}

TEST_F(ContiRunTest, CsFindsBothSpeciesWithMaximumEntropyAndWithTikhonov) {
  LoadFixture(false);
  SetGrid(0, 15, 200, 0.68f);
  bRegShowBoth = 1;  // Tikhonov's distribution beside maximum entropy's
  RunContiSed();
  ASSERT_EQ(nMCDGridPoints, 200);
  ExpectBothSpecies(pMCDValues, "maximum entropy");
  ExpectBothSpecies(pMCDValues2, "Tikhonov");
  // The residuals are the noise the data were made with (n = 200 of 13 680 points fitted).
  EXPECT_NEAR(CalculateRmsd(), 0.004, 0.05 * 0.004);
  // A 1-D Run ends with both blocks released, the fit available and the plot drawn once.
  EXPECT_EQ(ppMCDKernel, nullptr);
  EXPECT_EQ(hNeqBlock, nullptr);
  EXPECT_EQ(bFitAvailable, 1);
  EXPECT_EQ(displayMakes, 1);
  EXPECT_EQ(displayRedraws, 1);
  EXPECT_EQ(progressPlaced, 1);
  EXPECT_TRUE(host.asked().empty());
}

// With TI and RI noise the species are found as well, and the loaded scans stay as they were.
TEST_F(ContiRunTest, SystematicNoiseLeavesTheSpeciesAndTheLoadedScans) {
  LoadFixture(true);
  SetGrid(0, 15, 200, 0.68f);
  bRegShowBoth = 1;
  const std::vector<float> before = Loaded();
  RunContiSed();
  ASSERT_EQ(nMCDGridPoints, 200);
  // Kernels that are nearly constant over the cell (below about 0.3 S) are nearly free with TI
  // and RI noise; the species are taken from 1 S on.
  ExpectBothSpecies(pMCDValues, "maximum entropy");
  ExpectBothSpecies(pMCDValues2, "Tikhonov");
  EXPECT_NEAR(CalculateRmsd(), 0.004, 0.05 * 0.004);
  EXPECT_TRUE(SameBits(Loaded(), before)) << "the Run changed the loaded scans";
}

// t(r) + u(j) is the truth's, each up to the constant that moves between them, when the model's
// f/f0 gives the species their D.  (With the fixture's second species 5 % slower to diffuse, t(r)
// takes up to 0.0044 of the misfit at the ends of the fit range, and the species areas 0.7 % of
// the constant.)  Tikhonov's solution: maximum entropy also spreads about 0.016 OD into the free
// grid points below 0.3 S, whose slight radial slope t(r) then lacks near the cell's ends.
TEST_F(ContiRunTest, TimeAndRadiallyInvariantNoiseAreTheTruth) {
  LoadFixture(true, true);
  SetGrid(0, 15, 200, 0.68f);
  bRegMaxEnt = 0;
  RunContiSed();
  ASSERT_EQ(nMCDGridPoints, 200);
  ExpectBothSpecies(pMCDValues, "Tikhonov");
  const synthetic::Settings truth = synthetic::TwoSpeciesRunSettings(true, true);
  auto trueTI = [](float r) { return 0.02 * std::sin(17.0 * r); };  // the fixture's profile
  double shift = 0;
  for (int r = nGridFitFirst; r <= nGridFitLast; ++r) shift += pTINoise[r] - trueTI(pGridRadius[r]);
  shift /= nGridFitLast - nGridFitFirst + 1;
  for (int r = nGridFitFirst; r <= nGridFitLast; ++r)
    EXPECT_NEAR(pTINoise[r] - shift, trueTI(pGridRadius[r]), 0.003) << "radius " << pGridRadius[r];
  for (int j = 1; j <= nScans; ++j) EXPECT_NEAR(pRINoise[j] + shift, truth.ri[j - 1], 0.003) << "scan " << j;
}

TEST_F(ContiRunTest, CMOfTheSameDataHoldsTheAreaOfCs) {
  LoadFixture(false);
  SetGrid(0, 15, 100, 0.68f);
  RunContiSed();
  ASSERT_EQ(nMCDGridPoints, 100);
  const double csArea = PeakBetween(pMCDGrid, pMCDValues, 100, 0, 15).area;

  bMCDinS = 0;  // the plain c(M) model
  SetGrid(5000, 400000, 150, 0.68f);
  RunContiSed();
  ASSERT_EQ(nMCDGridPoints, 150);
  // Every grid molar mass takes the s of the relation (f/f0 1.35).
  for (int i = 1; i <= 150; ++i)
    EXPECT_NEAR(pMCDGrid[i], SvedbergS(pMCDGridAlt[i], 1.35), 1e-4 * SvedbergS(pMCDGridAlt[i], 1.35)) << i;
  const double cmArea = PeakBetween(pMCDGridAlt, pMCDValues, 150, 0, 1e9).area;
  EXPECT_NEAR(cmArea, csArea, 0.03 * csArea);
  EXPECT_NEAR(cmArea, 0.75, 0.03 * 0.75);
}

TEST_F(ContiRunTest, SizeAndShapeRepeatsOnlyWhatChanged) {
  LoadFixture(false);
  bMCDinS = 0;
  bCsff0 = 1;
  pFitParams[10] = 1.0f;  // f/f0 from 1 to 2 in 3 values
  pFitParams[6] = 2.0f;
  pFitParams[8] = 3;
  SetGrid(1, 12, 34, 0.68f);
  ASSERT_EQ(nFf0Grid, 3);
  RunContiSed();
  ASSERT_EQ(nMCDsResolution2D, 102);
  // Each c(s) value is the sum of the amplitudes of its s over the three f/f0 values, made a
  // density with the cell of the even grid (half a step at the ends).
  const double step = 11.0 / 33;
  for (int k = 1; k <= 34; ++k) {
    const double cell = k == 1 || k == 34 ? step / 2 : step;
    const double sum = pMCD2DValues[k] + pMCD2DValues[k + 34] + pMCD2DValues[k + 68];
    EXPECT_NEAR(pMCDValues[k] * cell, sum, 1e-5 + 1e-5 * std::fabs(sum)) << k;
  }
  EXPECT_NE(ppMCDKernel, nullptr);  // kept for the next Run
  EXPECT_NE(hNeqBlock, nullptr);
  EXPECT_EQ(LogCount("Enter RunSVContiSedList"), 1);
  EXPECT_EQ(LogCount("RunContiSed starting normal equations"), 1);
  const double ratio68 = xContiSSR / xChi2Unregularized;

  bChangedSinceRun = 0;  // as the Run command leaves it
  RunContiSed();
  EXPECT_EQ(LogCount("Enter RunSVContiSedList"), 1);
  EXPECT_EQ(LogCount("RunContiSed starting normal equations"), 1);
  EXPECT_NEAR(xContiSSR / xChi2Unregularized, ratio68, 1e-9);

  pFitParams[2] = 0.95f;  // only the confidence level
  RunContiSed();
  EXPECT_EQ(LogCount("Enter RunSVContiSedList"), 1);
  EXPECT_EQ(LogCount("RunContiSed starting normal equations"), 1);
  EXPECT_EQ(LogCount("Entering RunContiSed"), 3);
  EXPECT_GT(xContiSSR / xChi2Unregularized, ratio68);  // a wider allowance at the higher level
}

TEST_F(ContiRunTest, AGridBeyondTheObservableSStopsBeforeAnyKernel) {
  LoadFixture(false);
  SetGrid(0, 400, 50, 0.68f);
  RunContiSed();
  // The first scan at 540 s after a 200 s ramp has seen omega^2 (540 - 400 / 3) s; the last fitted
  // radius is 7.20 cm.
  const double w = 48000 * M_PI / 30;
  const double observable = std::log(7.20 / 6.05) * 1e13 / (w * w * (540 - 400.0 / 3));
  const double step = 400.0 / 49;
  const int first = static_cast<int>(std::floor(observable / step)) + 2;  // s = (i - 1) step
  char head[120];
  std::snprintf(head, sizeof head,
                "sedimentation coefficient #%d (%.3fS) is exceeding maximum observable s-values (", first,
                (first - 1) * step);
  ASSERT_EQ(host.asked().size(), 1u);
  const std::string text = host.asked()[0].text;
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_NEAR(std::atof(text.c_str() + std::strlen(head)), observable, 0.01);
  EXPECT_NE(text.find("S)\nfor given rotor speed, time of first scan, and outer data limit\nload earlier "
                      "scans or reduce maximal size of species"),
            std::string::npos);
  EXPECT_EQ(LogCount("Enter RunSVContiSedList"), 0);
  EXPECT_EQ(ppMCDKernel, nullptr);
  EXPECT_EQ(hNeqBlock, nullptr);
  EXPECT_EQ(bFitAvailable, 0);
}

// A stop during the kernels: the key that the user presses while the set-up's status text is up is
// taken by the list solver's first key test.
TEST_F(ContiRunTest, AStopDuringTheKernelsEndsTheRunAndTheNextRunSetsUpAgain) {
  LoadFixture(false);
  SetGrid(0, 15, 40, 0.68f);
  const platform::StatusTextDisplay previous =
      platform::SetStatusTextDisplay([](int, int y, const std::string& text) {
        if (y == 30 && text.rfind("allocating memory space", 0) == 0) platform::NotePolledKey('A', 'a');
      });
  RunContiSed();
  platform::SetStatusTextDisplay(previous);
  EXPECT_EQ(bUserInterrupted, 1);
  EXPECT_EQ(bStopRequest.load(), 1);  // left for the caller
  EXPECT_EQ(ppMCDKernel, nullptr);
  EXPECT_EQ(hNeqBlock, nullptr);
  EXPECT_EQ(bFitAvailable, 0);
  EXPECT_EQ(LogCount("RunContiSed starting normal equations"), 0);
  EXPECT_EQ(displayRedraws, 0);

  bStopRequest = 0;
  RunContiSed();
  EXPECT_EQ(LogCount("Enter RunSVContiSedList"), 2);
  EXPECT_EQ(LogCount("Starting Regularization"), 1);
  EXPECT_EQ(bFitAvailable, 1);
}

// A stop during the normal equations, assembled on the GUI thread between its polls: the key
// pressed while their status text is up is taken by the first poll.
TEST_F(ContiRunTest, AStopDuringTheNormalEquationsShowsUserInterruptAndNoNewCurves) {
  testkit::FakeClock clock(25);  // every poll is due
  LoadFixture(false);
  SetGrid(0, 15, 40, 0.68f);
  bMultiThreading = 0;
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= pnScanPoints[j]; ++p) ppScanFit[j][p] = 0.125f;
  const platform::StatusTextDisplay previous =
      platform::SetStatusTextDisplay([](int, int y, const std::string& text) {
        if (y == 50 && text.rfind("calculating normal equations (hit", 0) == 0)
          platform::NotePolledKey('A', 'a');
      });
  RunContiSed();
  platform::SetStatusTextDisplay(previous);
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].caption, "ERROR");
  EXPECT_EQ(host.asked()[0].text, "user interrupt");
  EXPECT_FALSE(host.asked()[0].message.ownedByWindow);
  EXPECT_EQ(bUserInterrupted, 1);
  EXPECT_EQ(LogCount("Starting Regularization"), 0);
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= pnScanPoints[j]; ++p) ASSERT_EQ(ppScanFit[j][p], 0.125f);
  EXPECT_EQ(ppMCDKernel, nullptr);
  EXPECT_EQ(hNeqBlock, nullptr);
  EXPECT_EQ(bFitAvailable, 0);
  EXPECT_EQ(displayRedraws, 0);
  bStopRequest = 0;
}

TEST_F(ContiRunTest, TheSilentReRunLeavesDensitiesUntilTheFitIsAborted) {
  LoadFixture(false);
  SetGrid(0, 15, 60, 0.68f);
  ASSERT_TRUE(SetupContiGrid());
  FitRun().bAbortFit = 0;
  EXPECT_TRUE(ReRunContiSed());
  EXPECT_EQ(bInContiSimplex, 0);
  EXPECT_EQ(bFitAvailable, 1);
  ASSERT_NE(pMCDSolution, nullptr);  // the blocks stay for the caller
  // pMCDValues holds the amplitudes of the solution per unit of s (cells of the even grid).
  const double step = 15.0 / 59;
  for (int i = 1; i <= 60; ++i) {
    const double cell = i == 1 || i == 60 ? step / 2 : step;
    EXPECT_NEAR(pMCDValues[i] * cell, pMCDSolution[i], 1e-6 + 1e-5 * std::fabs(pMCDSolution[i])) << i;
  }
  const int runs = LogCount("Entering RunContiSed");
  FitRun().bAbortFit = 1;
  EXPECT_FALSE(ReRunContiSed());
  EXPECT_EQ(LogCount("Entering RunContiSed"), runs);
  FitRun().bAbortFit = 0;
}

// ---- Refusals ------------------------------------------------------------------------------------

struct Refusal {
  const char* name;
  void (*prepare)();
  const char* caption;
  const char* text;  // nullptr: nothing is shown at all
};

// Equilibrium data take their kernels from the closed-form profiles of each grid species' buoyant
// mass; each is announced at (10, 30) by the species' s, D and M (the buoyant mass over
// 1 - vbar rho): first s for the c(s) models, first M for the c(M) models.
class ContiRunEquilibriumData : public distribtest::DistribTest {};

TEST_F(ContiRunEquilibriumData, EachKernelIsAnnouncedInTheModelsCoordinate) {
  struct Case {
    const char* name;
    bool sModel;
    float smin, smax;
  } cases[] = {{"c(s)", true, 1, 5}, {"c(M)", false, 20000, 200000}};
  const float cell[] = {pFitParams[13], pFitParams[14], pFitParams[15]};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    distribtest::ResetDistributionModel();
    synthetic::Settings st;
    st.times = synthetic::EvenTimes(20000, 20000, 3);
    st.radii = synthetic::EvenRadii(6.9f, 7.15f, 51);
    st.species = {{0.0, 0.0, 1.0}};
    ASSERT_EQ(synthetic::InstallScans(synthetic::MakeScans(st), st), 0);
    bEquilibriumData = 1;
    bMCDinS = c.sModel;
    MCDsmin = c.smin;
    MCDsmax = c.smax;
    xMCDResolution = 5;
    // The Run takes the cell from the fit vector.
    pFitParams[13] = Meniscus;
    pFitParams[14] = Bottom;
    pFitParams[15] = 0;
    std::vector<double> buoyantMasses;
    GlobalSolverEntries e = GetGlobalSolverEntries();
    e.calculateSedEqProfiles = [&](double mb, double, const LammOutputOptions&) {
      buoyantMasses.push_back(mb);
      if (buoyantMasses.size() == 3) bStopRequest = 1;  // three kernels are enough
    };
    const GlobalSolverEntries previousEntries = SetGlobalSolverEntries(e);
    std::vector<std::string> texts;
    const platform::StatusTextDisplay previous =
        platform::SetStatusTextDisplay([&](int x, int y, const std::string& text) {
          if (x == 10 && y == 30 && text.rfind("solving Lamm", 0) == 0) texts.push_back(text);
        });
    RunContiSed();
    platform::SetStatusTextDisplay(previous);
    SetGlobalSolverEntries(previousEntries);
    ASSERT_TRUE(host.asked().empty()) << host.asked()[0].text;
    ASSERT_EQ(buoyantMasses.size(), 3u);
    ASSERT_EQ(texts.size(), 3u);
    const double buoyancy = 1 - 0.73 * 1.0;
    for (int k = 1; k <= 3; ++k) {
      const std::string& text = texts[static_cast<std::size_t>(k - 1)];
      SCOPED_TRACE(text);
      double s = 0, D = 0, M = 0;
      int n = 0;
      const int read =
          c.sModel
              ? std::sscanf(text.c_str(), "solving Lamm equation for s = %lf S (D=%lf cm^2/sec, M=%lf), n=%d",
                            &s, &D, &M, &n)
              : std::sscanf(text.c_str(),
                            "solving Lamm equation for M = %lf Da (D=%lf cm^2/sec, s=%lfS), n=%d", &M, &D, &s,
                            &n);
      ASSERT_EQ(read, 4);
      EXPECT_EQ(text.substr(text.size() - 4), "    ");
      if (c.sModel)
        EXPECT_NEAR(s, pMCDGrid[k], 5e-4);
      else
        EXPECT_NEAR(M, pMCDGridAlt[k], 0.5 + 1e-5 * pMCDGridAlt[k]);
      EXPECT_NEAR(M * buoyancy, buoyantMasses[static_cast<std::size_t>(k - 1)], 0.5 * buoyancy + 1e-5 * M);
      // s and D of one species: D = s RT / (M (1 - vbar rho)) at 20 C.
      EXPECT_NEAR(D, s * 1e-13 * 8.31451e7 * 293.15 / (M * buoyancy), 2e-3 * D);
      EXPECT_EQ(n, nLammGrid);
    }
    bStopRequest = 0;
    bUserInterrupted = 0;
    bEquilibriumData = 0;
    for (int k = 0; k < 3; ++k) pFitParams[13 + k] = cell[k];
    distribtest::ReleaseDistribution();
    distribtest::ResetDistributionModel();
  }
}

const Refusal kRefusals[] = {
    {"NoScans", [] { ResetScanDataGlobals(); }, "", nullptr},
    {"MeniscusNotSet", [] { Meniscus = 0; }, "", "set Meniscus and Bottom first"},
    {"BottomNotSet", [] { Bottom = 0; }, "", "set Meniscus and Bottom first"},
    {"ElectrophoresisDataWithCs", [] { bElectrophoresisData = 1; }, "",
     "not implemented for electrophoresis data"},
    {"ElectrophoresisCv",
     [] {
       bElectrophoresisData = 1;
       bMCDinS = 0;
       bElectrophoresisCv = bCMInvariantD = 1;
     },
     "ERROR",
     "the c(v) distribution is not available in this version: its kernels of electrophoretic migration are "
     "not built yet"},
    // Equilibrium data have closed-form kernels of diffusing species only.
    {"EquilibriumDataWithoutDiffusion",
     [] {
       bEquilibriumData = 1;
       bLsGStar = 1;
     },
     "", "this distribution is not available for equilibrium data"},
};

class ContiRunRefusal : public distribtest::DistribTest, public ::testing::WithParamInterface<Refusal> {};

// Each refusal ends the Run before anything changes: the previous distribution stays as it was.
TEST_P(ContiRunRefusal, EndsTheRunWithItsMessageOnly) {
  const Refusal& c = GetParam();
  InstallSmallScanSet();
  xMCDResolution = 10;
  ASSERT_TRUE(SetupContiGrid());
  FreeKernelMatrix(nKernelBlockRows);  // as a finished Run leaves them
  FreeNormalEquations(nNeqBlockRows);
  for (int i = 1; i <= 10; ++i) pMCDValues[i] = static_cast<float>(i);
  const float* distribution = pMCDValues;
  bFitAvailable = 1;
  c.prepare();
  RunContiSed();
  if (c.text) {
    ASSERT_EQ(host.asked().size(), 1u);
    EXPECT_EQ(host.asked()[0].caption, c.caption);
    EXPECT_EQ(host.asked()[0].text, c.text);
  } else {
    EXPECT_TRUE(host.asked().empty());
  }
  ASSERT_EQ(pMCDValues, distribution);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(pMCDValues[i], static_cast<float>(i));
  EXPECT_EQ(bFitAvailable, 1);
  EXPECT_EQ(ppMCDKernel, nullptr) << "no kernel may be computed";
  bElectrophoresisData = bEquilibriumData = bLsGStar = 0;
  bFitBufferSignal = 1;
}

INSTANTIATE_TEST_SUITE_P(ContiRun, ContiRunRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The settings value: a Run computes with the value it is handed, not with the stored state the
// value differs from, and leaves that state as it found it.  The truths: the chi-square ratio of a
// regularization is the F ratio of the confidence level it was asked for (nu and nu degrees of
// freedom); a fit's evaluation keeps its blocks, regularizes nothing (the ratio is 1) and finishes
// no Run.

std::vector<float> Values() { return {pMCDValues + 1, pMCDValues + nMCDGridPoints + 1}; }

// The target ratio of level P with nu and nu degrees of freedom, as an F table gives it: the ratio
// R with 1 - FProbability(R, nu, nu) = P, found by bisection (independent of the regularization's
// own routine).
double FRatio(double P, double nu) {
  double lo = 1, hi = 2;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (1 - FProbability(mid, nu, nu) < P ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

TEST_F(ContiRunTest, TheRunRegularizesAtTheLevelOfItsSettingsAndKeepsTheStoredLevel) {
  const struct { float stored, asked; } cases[] = {{0.68f, 0.95f}, {0.95f, 0.7f}};
  LoadFixture(false);
  bRegMaxEnt = bRegShowBoth = 0;  // Tikhonov: one search, its ratio met to 0.1 % of R - 1
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    // The Run of the stored state at the asked level, for the bits.
    SetGrid(0, 15, 60, c.asked);
    RunContiSed();
    const std::vector<float> atAsked = Values();

    SetGrid(0, 15, 60, c.stored);
    ContiRunSettings settings = ContiRunSettingsFromGlobals();
    settings.regularization.P = c.asked;
    RunContiSed(settings);
    EXPECT_TRUE(SameBits(Values(), atAsked)) << "the Run did not regularize at its settings' level";
    const double R = FRatio(c.asked, ContiDegreesOfFreedom());
    EXPECT_NEAR(xContiSSR / xChi2Unregularized, R, 0.002 * (R - 1));
    // The stored level and its fit entry are what the dialog left.
    EXPECT_EQ(xRegConfidenceLevel, c.stored);
    EXPECT_EQ(pFitParams[2], c.stored);
  }
}

TEST_F(ContiRunTest, AFitsEvaluationIsTheSettingsNotTheStoredFlag) {
  LoadFixture(false);
  SetGrid(0, 15, 60, 0.68f);
  bRegMaxEnt = bRegShowBoth = 0;
  // The evaluation as the stored flag used to ask for it: the reference bits.
  ASSERT_TRUE(SetupContiGrid());
  bInContiSimplex = 1;
  RunContiSed();
  bInContiSimplex = 0;
  ASSERT_NE(pMCDSolution, nullptr);
  const std::vector<double> stored(pMCDSolution + 1, pMCDSolution + nMCDGridPoints + 1);

  ASSERT_TRUE(SetupContiGrid());
  const int redrawsBefore = displayRedraws;
  ContiRunSettings settings = ContiRunSettingsFromGlobals();
  ASSERT_FALSE(settings.FitEvaluation());
  settings.regularization.fitEvaluation = true;
  RunContiSed(settings);
  EXPECT_EQ(bInContiSimplex, 0);  // never set around the Run
  // An evaluation: the blocks stay for the fit, the solution is the unregularized one, no Run is
  // finished (no redraw of the plot).
  ASSERT_NE(hNeqBlock, nullptr);
  ASSERT_NE(pMCDSolution, nullptr);
  EXPECT_EQ(xContiSSR, xChi2Unregularized);
  EXPECT_EQ(displayRedraws, redrawsBefore);
  for (int i = 1; i <= nMCDGridPoints; ++i)
    ASSERT_EQ(pMCDSolution[i], stored[static_cast<std::size_t>(i - 1)]) << i;

  // The same settings without the evaluation: a Run of its own, regularized and finished.
  settings.regularization.fitEvaluation = false;
  RunContiSed(settings);
  EXPECT_GT(xContiSSR, xChi2Unregularized);
  EXPECT_EQ(hNeqBlock, nullptr);
  EXPECT_EQ(displayRedraws, redrawsBefore + 1);
}

// A regularization asked for as an evaluation of a fit shows nothing and leaves x0, whatever the
// stored flag says; asked for outside one, it regularizes with the flag set.
TEST_F(ContiRunTest, TheRegularizationFollowsItsRequestNotTheStoredFlag) {
  LoadFixture(false);
  SetGrid(0, 15, 60, 0.68f);
  bRegMaxEnt = bRegShowBoth = 0;
  ASSERT_TRUE(SetupContiGrid());
  ContiRunSettings settings = ContiRunSettingsFromGlobals();
  settings.regularization.fitEvaluation = true;
  RunContiSed(settings);  // the system solved, the blocks kept
  ASSERT_NE(hNeqBlock, nullptr);
  const float nu = ContiDegreesOfFreedom();
  const double R = FRatio(0.68, nu);
  const struct {
    std::uint8_t storedFlag;
    bool evaluation;
    bool regularized;
  } cases[] = {{0, true, false}, {1, false, true}, {1, true, false}, {0, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << int(c.storedFlag) << " evaluation " << c.evaluation);
    bInContiSimplex = c.storedFlag;
    RegularizeTikhonov(nu, RegularizationRequest{0.68f, c.evaluation});
    bInContiSimplex = 0;
    if (c.regularized)
      EXPECT_NEAR(xContiSSR / xChi2Unregularized, R, 0.002 * (R - 1));
    else
      EXPECT_EQ(xContiSSR, xChi2Unregularized);
  }
  EXPECT_TRUE(host.asked().empty());
}

}  // namespace

// The stored state that the settings of a Run were read from, changed behind the value one field
// at a time: the Run on the value gives the distribution, noise and curves of the Run on the same
// value with the state agreeing (the same bits), and the field keeps what was written into it.
// Reference and changed Run both take the value as given, so that neither unpacks the fit vector.
TEST_F(ContiRunTest, TheRunFollowsItsSettingsWhateverTheStoredStateHolds) {
  LoadFixture(true, true);
  struct Field {
    const char* name;
    float* value;
    float changed;
  };
  const Field floats[] = {{"MCDsmin", &MCDsmin, 1.0f},
                          {"MCDsmax", &MCDsmax, 20.0f},
                          {"xMCDResolution", &xMCDResolution, 30.0f},
                          {"xRegConfidenceLevel", &xRegConfidenceLevel, 0.95f}};
  struct Flag {
    const char* name;
    std::uint8_t* value;
    std::uint8_t changed;
  };
  const Flag flags[] = {{"bMCDLogGrid", &bMCDLogGrid, 1},
                        {"blocalFitTimeIndepNoise", &blocalFitTimeIndepNoise, 0},
                        {"blocalFitRINoise", &blocalFitRINoise, 0},
                        {"blocalAutoVaryBaseline", &blocalAutoVaryBaseline, 1}};
  // The agreeing state: a linear grid, both noises, Tikhonov at 0.68.
  const auto agree = [this] {
    SetGrid(0, 15, 60, 0.68f);
    bMCDLogGrid = 0;
    blocalFitTimeIndepNoise = blocalFitRINoise = 1;
    blocalAutoVaryBaseline = 0;
    bRegMaxEnt = bRegShowBoth = 0;
  };
  struct Result {
    std::vector<float> grid, values, ti, ri, fit;
  };
  const auto result = [] {
    Result r;
    r.grid.assign(pMCDGrid + 1, pMCDGrid + nMCDGridPoints + 1);
    r.values = Values();
    r.ti.assign(pTINoise + 1, pTINoise + nGridPoints + 1);
    r.ri.assign(pRINoise + 1, pRINoise + nScans + 1);
    for (int j = 1; j <= nScans; ++j)
      r.fit.insert(r.fit.end(), ppScanFit[j] + 1, ppScanFit[j] + pnScanPoints[j] + 1);
    return r;
  };
  const auto expectSame = [](const Result& a, const Result& b, const char* name) {
    EXPECT_TRUE(SameBits(a.grid, b.grid)) << name << ": the grid";
    EXPECT_TRUE(SameBits(a.values, b.values)) << name << ": the distribution";
    EXPECT_TRUE(SameBits(a.ti, b.ti)) << name << ": the TI noise";
    EXPECT_TRUE(SameBits(a.ri, b.ri)) << name << ": the RI noise";
    EXPECT_TRUE(SameBits(a.fit, b.fit)) << name << ": the fitted curves";
  };
  agree();
  RunContiSed(ContiRunSettingsFromGlobals());
  const Result reference = result();
  ASSERT_EQ(reference.values.size(), 60u);
  // The reference has what the changes would take away: both noises, a linear grid to 15 S.
  ASSERT_NE(pTINoise[nGridFitFirst], 0.0f);
  ASSERT_FLOAT_EQ(reference.grid.back(), 15.0f);

  for (const Field& f : floats) {
    agree();
    const ContiRunSettings settings = ContiRunSettingsFromGlobals();
    *f.value = f.changed;
    RunContiSed(settings);
    expectSame(result(), reference, f.name);
    EXPECT_EQ(*f.value, f.changed) << f.name << " was changed by the Run";
  }
  for (const Flag& f : flags) {
    agree();
    const ContiRunSettings settings = ContiRunSettingsFromGlobals();
    *f.value = f.changed;
    RunContiSed(settings);
    expectSame(result(), reference, f.name);
    EXPECT_EQ(*f.value, f.changed) << f.name << " was changed by the Run";
  }
}

// The other way round: a value that differs from the agreeing stored state is what the Run computes
// with, field by field: its grid ends, count and spacing, the noise it fits, its level.
TEST_F(ContiRunTest, EachSettingsFieldChangesWhatTheRunComputes) {
  LoadFixture(true, true);
  const auto agree = [this] {
    SetGrid(0, 15, 60, 0.68f);
    bMCDLogGrid = 0;
    blocalFitTimeIndepNoise = blocalFitRINoise = 1;
    blocalAutoVaryBaseline = 0;
    bRegMaxEnt = bRegShowBoth = 0;
  };
  struct Case {
    const char* name;
    void (*change)(ContiRunSettings&);
    bool (*holds)();  // the truth of the changed value, read from the results
  } cases[] = {
      {"grid.high", [](ContiRunSettings& s) { s.grid.high = 20; },
       [] { return pMCDGrid[nMCDGridPoints] == 20.0f && MCDsmax == 15.0f; }},
      {"grid.low", [](ContiRunSettings& s) { s.grid.low = 1; },
       [] { return pMCDGrid[1] == 1.0f && MCDsmin == 0.0f; }},
      {"grid.resolution", [](ContiRunSettings& s) { s.grid.resolution = 30; },
       [] { return nMCDGridPoints == 30 && xMCDResolution == 60.0f; }},
      // Logarithmic from 0: the first point at 0.01 S, equal ratios between neighbours.
      {"grid.logarithmic", [](ContiRunSettings& s) { s.grid.logarithmic = true; },
       [] {
         const double q = pMCDGrid[3] / pMCDGrid[2];
         return std::fabs(pMCDGrid[1] - 0.01f) < 1e-6f &&
                std::fabs(pMCDGrid[2] / pMCDGrid[1] - q) < 1e-4 * q && bMCDLogGrid == 0;
       }},
      // Without noise in the value no noise is fitted, whatever the stored boxes say.
      {"noise.timeInvariantNoise", [](ContiRunSettings& s) { s.noise.timeInvariantNoise = false; },
       [] {
         for (int r = 1; r <= nGridPoints; ++r)
           if (pTINoise[r] != 0) return false;
         return blocalFitTimeIndepNoise == 1;
       }},
      {"noise.radialInvariantNoise", [](ContiRunSettings& s) { s.noise.radialInvariantNoise = false; },
       [] {
         for (int j = 1; j <= nScans; ++j)
           if (pRINoise[j] != 0) return false;
         return blocalFitRINoise == 1;
       }},
      // The ratio of the regularization: the F ratio of the value's level.
      {"regularization.P", [](ContiRunSettings& s) { s.regularization.P = 0.95f; },
       [] {
         const double R = FRatio(0.95, ContiDegreesOfFreedom());
         return std::fabs(xContiSSR / xChi2Unregularized - R) < 0.002 * (R - 1) &&
                xRegConfidenceLevel == 0.68f;
       }},
  };
  for (const Case& c : cases) {
    agree();
    ContiRunSettings settings = ContiRunSettingsFromGlobals();
    c.change(settings);
    RunContiSed(settings);
    EXPECT_TRUE(c.holds()) << c.name;
  }
}
