// The equilibrium analysis on synthetic multi-speed scans with known answers: exact scans give back
// their amplitudes and noise, noisy scans their buoyant molar mass; the fit's status lines, its
// end on a key press, the refusals and the fall-backs.  The scans are written here from the
// formula x_i exp(Mb omega_i^2 (r^2 - r_m^2) / (2R (T_i + 273.15))) + RI_i + TI(r), independent of
// the code under test.

#include "equilibrium/equilibrium_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "distrib/nnls_normal.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "numerics/globals.h"
#include "numerics/random.h"
#include "platform/core/interrupt.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

constexpr double kR = static_cast<double>(8.314472e7f);  // erg/(mol K), as the analysis takes it
constexpr double kPi = 3.14159265358979323846;

struct EqScan {
  double rpm, temperature, amplitude, ri;
};

double Ti(double r) { return 0.02 * std::sin(17 * r); }

// The cell: data radii, meniscus and bottom (cm).
struct Cell {
  float first = 6.8f, last = 7.2f;
  double meniscus = 6.75, bottom = 7.25;
  double rm() const { return (meniscus + bottom) / 2; }
};

// Scans on the cell's radii (points each), buoyant mass mb; Gaussian noise of sigma from the
// seeded generator.
std::vector<synthetic::Scan> MakeEqScans(const std::vector<EqScan>& at, double mb, double sigma,
                                         int points = 201, const Cell& cell = Cell(), bool withTi = true) {
  const double rm = cell.rm();
  const std::vector<float> radii = synthetic::EvenRadii(cell.first, cell.last, points);
  std::vector<synthetic::Scan> scans;
  double t = 3600;
  for (const EqScan& a : at) {
    synthetic::Scan s;
    s.header.cType = 'P';
    s.header.fRpm = static_cast<float>(a.rpm);
    s.header.fTemperature = static_cast<float>(a.temperature);
    s.header.dTime = t += 3600;
    s.r = radii;
    const double w = a.rpm * 2 * kPi / 60;
    for (float r : radii) {
      const double e = std::exp(mb * w * w * (r * r - rm * rm) / (2 * kR * (a.temperature + 273.15)));
      s.y.push_back(static_cast<float>(a.amplitude * e + a.ri + (withTi ? Ti(r) : 0.0) +
                                       (sigma > 0 ? gasdev(static_cast<float>(sigma)) : 0)));
    }
    scans.push_back(s);
  }
  return scans;
}

class EquilibriumAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    keep_.keep(VBAR, fBufferDensity, VBARRHO, bFitMAndS, bEquilibriumAnalysis, blocalFitTimeIndepNoise,
               blocalFitRINoise, nMCDGridPoints, xMCDResolution, xFitTolerance, xRmsd, bFitAvailable);
    VBAR = 0.73f, fBufferDensity = 1.0f, VBARRHO = 0.73f;
    InitModelParameters();
    bFitMAndS = 1;
    bEquilibriumAnalysis = 1;
    // The parameter dialog's box: the scans below carry time-invariant noise.
    blocalFitTimeIndepNoise = 1;
    keptDisplay_ = platform::SetStatusTextDisplay(
        [this](int x, int y, const std::string& text) { status_.emplace_back(x, y, text); });
  }
  void TearDown() override {
    platform::SetStatusTextDisplay(keptDisplay_);
    FreeScanSet();
  }
  // Installs the scans with the fit limits at the first and last radius and component 1 of molar
  // mass M (buoyant M (1 - 0.73)), fit flag as given.  Interference optics: the scans' own radii
  // are the common grid, so that exact scans stay exact on it.
  void Install(const std::vector<synthetic::Scan>& scans, double M, int flag = 0, const Cell& cell = Cell()) {
    synthetic::Settings st;
    st.optics = 'P';
    st.meniscus = cell.meniscus, st.bottom = cell.bottom;
    st.radii = scans[0].r;
    ASSERT_EQ(synthetic::InstallScans(scans, st), 0);
    ApplyLeftFitLimit();
    ApplyRightFitLimit();
    pMorD[1] = static_cast<float>(M);
    pS[1] = 2;
    CopyParamsToFitVector();
    pbFitParams[1] = flag;
  }
  // The loaded signals and their common-grid rows.
  std::vector<std::vector<float>> Signals() const {
    std::vector<std::vector<float>> v;
    for (int i = 1; i <= nScans; ++i) {
      v.emplace_back(ppScanSignal[i] + 1, ppScanSignal[i] + 1 + pnScanPoints[i]);
      v.emplace_back(ppGridSignal[i] + 1, ppGridSignal[i] + 1 + nGridPoints);
    }
    return v;
  }

  testkit::ScriptedDialogHost dialogs_;
  testkit::GlobalsRestorer keep_;
  platform::StatusTextDisplay keptDisplay_;
  std::vector<std::tuple<int, int, std::string>> status_;
};

const std::vector<EqScan> kThreeSpeeds = {{10000, 20, 0.45, 0.010},  {10000, 20, 0.40, -0.004},
                                          {14000, 20, 0.50, 0.006},  {14000, 4, 0.35, 0.000},
                                          {20000, 20, 0.60, -0.008}, {20000, 25, 0.55, 0.012}};

// Exact scans at three speeds (and three temperatures): Run gives back every amplitude to 1e-5,
// the noise up to the constant that TI and RI share, and a fit through the data (rmsd < 1e-6,
// float rounding of the data being ~3e-8).  Afterwards the time-invariant noise is still on, the
// grid of the blocks is one point per scan, and the loaded scans are bit-identical.
TEST_F(EquilibriumAnalysis, RunRecoversAmplitudesAndNoiseOfExactScans) {
  // Signals up to 2.2 OD at the bottom at 20 000 rpm: their float rounding (1e-7) stays below the
  // tolerances.
  const double mb = 5000;
  Install(MakeEqScans(kThreeSpeeds, mb, 0), mb / 0.27);
  const auto before = Signals();
  ASSERT_EQ(RunEquilibriumAnalysis(), kEqAnalysisOk);
  EXPECT_LT(xRmsd, 1e-6f);
  EXPECT_TRUE(dialogs_.asked().empty());
  const std::vector<double>& x = EqAnalysisAmplitudes();
  ASSERT_EQ(x.size(), kThreeSpeeds.size() + 1);
  for (std::size_t i = 0; i < kThreeSpeeds.size(); ++i)
    EXPECT_NEAR(x[i + 1], kThreeSpeeds[i].amplitude, 1e-5 * kThreeSpeeds[i].amplitude) << "scan " << i + 1;
  const double shift = pRINoise[1] - kThreeSpeeds[0].ri;
  for (int i = 1; i <= nScans; ++i) EXPECT_NEAR(pRINoise[i] - kThreeSpeeds[i - 1].ri, shift, 1e-5) << i;
  for (int f = nGridFitFirst; f <= nGridFitLast; ++f)
    EXPECT_NEAR(pTINoise[f] - Ti(pGridRadius[f]), -shift, 1e-4) << f;
  for (int i = 1; i <= nScans; ++i)
    for (int k = 1; k <= pnScanPoints[i]; ++k)
      ASSERT_NEAR(ppScanFit[i][k], ppScanSignal[i][k], 2e-6) << i << " " << k;
  EXPECT_EQ(blocalFitTimeIndepNoise, 1);
  EXPECT_EQ(nMCDGridPoints, nScans);
  EXPECT_EQ(xMCDResolution, static_cast<float>(nScans));
  EXPECT_EQ(bFitAvailable, 1);
  EXPECT_EQ(xBaseline, 0.0f);
  EXPECT_EQ(Signals(), before);
  EXPECT_EQ(ppMCDKernel, nullptr) << "the blocks are released after Run";
}

// The analysis counts its scans in nMCDGridPoints: arrays of a distribution left by an earlier model
// for another count are released, so that no tool reads them over the analysis's count.
TEST_F(EquilibriumAnalysis, ArraysOfAnotherDistributionDoNotOutliveTheScanCount) {
  const double mb = 5000;
  Install(MakeEqScans(kThreeSpeeds, mb, 0), mb / 0.27);
  ASSERT_TRUE(AllocDistributionArrays(2));
  ASSERT_EQ(RunEquilibriumAnalysis(), kEqAnalysisOk);
  EXPECT_EQ(nMCDGridPoints, nScans);
  EXPECT_TRUE(DistributionArrayPoints() == 0 || DistributionArrayPoints() >= nMCDGridPoints);
  EXPECT_EQ(pMCDValues, nullptr);
}

// The normal equations the analysis builds equal the brute-force sums over G_ijf of the
// description (O(n^2 F) against O(n^3 F)), on exact scans with a fit range starting at grid point 1:
// there no kernel value lies before the range, one lies after it.
TEST_F(EquilibriumAnalysis, NormalEquationsMatchTheTripleSumAndFitRangeEnds) {
  const double mb = 12000;
  Install(MakeEqScans(kThreeSpeeds, mb, 0.001), mb / 0.27);
  FitLeftLim = pGridRadius[1];
  FitRightLim = pGridRadius[150];
  ApplyLeftFitLimit();
  ApplyRightFitLimit();
  ASSERT_EQ(nGridFitFirst, 1);
  ASSERT_EQ(nGridFitLast, 150);
  ASSERT_TRUE(AllocEquilibriumAnalysis());
  CopyFitVectorToParams();
  ASSERT_EQ(RunEquilibriumAnalysisInPlace(), kEqAnalysisOk);
  const int n = nScans;
  EXPECT_EQ(ppMCDKernel[1][1][0], 0.0f);
  EXPECT_NE(ppMCDKernel[1][1][151], 0.0f);
  EXPECT_EQ(ppMCDKernel[1][1][152], 0.0f);
  // Brute force from the raw arrays.
  const int F0 = 1, F1 = 150, N = F1 - F0 + 1;
  std::vector<double> sm(n + 1), km(n + 1), gm(F1 + 1);
  double all = 0;
  for (int i = 1; i <= n; ++i) {
    for (int f = F0; f <= F1; ++f) sm[i] += ppGridSignal[i][f] / N, km[i] += ppMCDKernel[i][i][f] / N;
    all += sm[i] / n;
  }
  for (int f = F0; f <= F1; ++f)
    for (int i = 1; i <= n; ++i) gm[f] += ppGridSignal[i][f] / n;
  auto G = [&](int i, int j, int f) { return (ppMCDKernel[i][i][f] - km[i]) * ((i == j) - 1.0 / n); };
  auto d = [&](int j, int f) { return ppGridSignal[j][f] + all - gm[f] - sm[j]; };
  for (int i = 1; i <= n; ++i) {
    double b = 0;
    for (int j = 1; j <= n; ++j)
      for (int f = F0; f <= F1; ++f) b += G(i, j, f) * d(j, f);
    EXPECT_NEAR(pNeqRhs[i], b, 1e-9 * std::fabs(b) + 1e-12) << i;
    for (int k = 1; k <= n; ++k) {
      double a = 0;
      for (int j = 1; j <= n; ++j)
        for (int f = F0; f <= F1; ++f) a += G(i, j, f) * G(k, j, f);
      EXPECT_NEAR(ppNeqMatrix[i][k], a, 1e-9 * std::fabs(a) + 1e-12) << i << "," << k;
    }
  }
  // A sum of squares that rounds below zero is an rmsd of 0, not the root of a negative number.
  for (int i = 1; i <= n; ++i) pMCDSolution[i] = i == 1;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= n; ++k) ppNeqMatrix[i][k] = i == 1 && k == 1;
  xSumSqData = 1 - 1e-12;
  pNeqRhs[1] = 1;
  EXPECT_EQ(EqRmsdFromNormalEquations(), 0.0);
  FreeEquilibriumAnalysis();
}

// Noisy scans (sigma 0.002 OD, seeded) of Mb 10 000 g/mol at 10 000, 14 000 and 20 000 rpm on
// 6.8 .. 7.2 cm: the fit, started at 1.3 times the molar mass, lands within 1.5 % of it (fits of
// this kind scatter by about 0.6 %) with an rmsd below sigma; the status lines stand at their
// places with their texts; the loaded scans are unchanged.
TEST_F(EquilibriumAnalysis, FitRecoversTheBuoyantMassOfNoisyScans) {
  SeedGasdev(20261215);
  const double mb = 10000, M = mb / 0.27;
  const std::vector<EqScan> at = {{10000, 20, 0.30, 0.01},  {10000, 20, 0.32, 0.0}, {14000, 20, 0.45, -0.01},
                                  {14000, 20, 0.40, 0.005}, {20000, 20, 0.60, 0.0}, {20000, 20, 0.55, 0.02}};
  Install(MakeEqScans(at, mb, 0.002), 1.3 * M, 1);
  const auto before = Signals();
  ASSERT_EQ(FitEquilibriumAnalysis(), 0);
  EXPECT_NEAR(pMorD[1], M, 0.015 * M);
  EXPECT_EQ(pFitParams[1], pMorD[1]);
  EXPECT_LT(xRmsd, 0.002f);
  EXPECT_GT(xRmsd, 0.0015f) << "the noise is not fitted away";
  EXPECT_EQ(Signals(), before);
  ASSERT_GE(status_.size(), 3u);
  const auto& last = status_;
  auto lastAt = [&](int y) {
    for (auto it = last.rbegin(); it != last.rend(); ++it)
      if (std::get<0>(*it) == 10 && std::get<1>(*it) == y) return std::get<2>(*it);
    return std::string();
  };
  EXPECT_EQ(lastAt(70).rfind("s", 0), 0u);
  EXPECT_NE(lastAt(70).find(", step #"), std::string::npos);
  char text[80];
  std::snprintf(text, sizeof text, "sosq=%e             ", static_cast<double>(xRmsd));
  EXPECT_EQ(lastAt(90), text);
  std::snprintf(text, sizeof text, "buoyant molar mass = %.0f        ", pMorD[1] * (1 - 0.73));
  EXPECT_EQ(lastAt(110), text);
}

// One scan of three points (noisy, sigma 0.002 OD) carries exactly the three values the fit takes
// from it (mass, amplitude, offset): nothing is left to measure the noise by, so the fit reports no
// error and says why, instead of an error from a residual of 0.
TEST_F(EquilibriumAnalysis, NoErrorWithoutADegreeOfFreedom) {
  SeedGasdev(7);
  const double mb = 10000, M = mb / 0.27;
  Install(MakeEqScans({{14000, 20, 0.5, 0.01}}, mb, 0.002, 3, Cell(), false), 1.2 * M, 1);
  blocalFitTimeIndepNoise = 0;
  ASSERT_EQ(FitEquilibriumAnalysis(), 0);
  EXPECT_EQ(LastEqFitResult().sigma, 0);
  EXPECT_NE(szModelFitReport.find("no error: the scans' points in the fit range leave no degree of freedom"),
            std::string::npos)
      << szModelFitReport;
  EXPECT_EQ(szModelFitReport.find("+/-"), std::string::npos) << szModelFitReport;
}

// A key press during the fit ends it after the current simplex: the best parameter found is set,
// and the curves drawn are that parameter's own (a Run at it gives the same curves).
TEST_F(EquilibriumAnalysis, KeyEndsTheFitWithTheBestVertexAndItsCurves) {
  SeedGasdev(7);
  const double mb = 10000, M = mb / 0.27;
  Install(MakeEqScans(kThreeSpeeds, mb, 0.002), 1.3 * M, 1);
  testkit::PollScript polls;
  polls.At(6, [] { platform::NotePolledKey('A', 'a'); });
  ASSERT_EQ(FitEquilibriumAnalysis(), 0);
  EXPECT_LT(FitRun().nFitEvalCount, 40) << "the fit ended early";
  EXPECT_NE(pMorD[1], static_cast<float>(1.3 * M)) << "a better vertex was set";
  std::vector<std::vector<float>> curves;
  for (int i = 1; i <= nScans; ++i) curves.emplace_back(ppScanFit[i] + 1, ppScanFit[i] + 1 + pnScanPoints[i]);
  const float kept = xRmsd;
  pbFitParams[1] = 1;
  CopyParamsToFitVector();
  pbFitParams[1] = 1;
  ASSERT_EQ(RunEquilibriumAnalysis(), kEqAnalysisOk);
  EXPECT_EQ(xRmsd, kept);
  for (int i = 1; i <= nScans; ++i)
    EXPECT_EQ(std::vector<float>(ppScanFit[i] + 1, ppScanFit[i] + 1 + pnScanPoints[i]), curves[i - 1]) << i;
}

// With the dialog's box off, no time-invariant noise: exact scans without it give back every
// amplitude and every scan's own offset exactly (no constant shared with a TI profile now), the
// TI profile is 0, and the box stays off.  The same scans with TI noise added leave it in the
// residuals: the rmsd is then that of the sine's part that a per-scan offset and amplitude cannot
// take up (well above the exact fit's 1e-6).
TEST_F(EquilibriumAnalysis, WithoutTimeInvariantNoiseEachScanKeepsItsOwnOffset) {
  const double mb = 5000;
  blocalFitTimeIndepNoise = 0;
  Install(MakeEqScans(kThreeSpeeds, mb, 0, 201, Cell(), false), mb / 0.27);
  ASSERT_EQ(RunEquilibriumAnalysis(), kEqAnalysisOk);
  EXPECT_LT(xRmsd, 1e-6f);
  EXPECT_EQ(blocalFitTimeIndepNoise, 0);
  const std::vector<double>& x = EqAnalysisAmplitudes();
  for (std::size_t i = 0; i < kThreeSpeeds.size(); ++i) {
    EXPECT_NEAR(x[i + 1], kThreeSpeeds[i].amplitude, 1e-5 * kThreeSpeeds[i].amplitude) << i + 1;
    EXPECT_NEAR(pRINoise[i + 1], kThreeSpeeds[i].ri, 1e-5) << i + 1;
  }
  for (int f = 1; f <= nGridPoints; ++f) ASSERT_EQ(pTINoise[f], 0.0f) << f;
  FreeScanSet();
  Install(MakeEqScans(kThreeSpeeds, mb, 0), mb / 0.27);
  ASSERT_EQ(RunEquilibriumAnalysis(), kEqAnalysisOk);
  EXPECT_GT(xRmsd, 1e-3f);
}

// Time-invariant noise that the scans cannot determine is refused with the reason: one scan (the
// noise profile would take up the whole scan, rmsd 0 at any mass), or scans of one cell at one
// speed.  The analysis goes on without it, and a Fit of one noisy scan (sigma 0.002 OD) started
// from 20 000, 37 000 and 60 000 g/mol ends at one mass: within 2 % of each other, the true
// 37 037 g/mol inside 3 of the reported sigma, and an rmsd that is the noise, not 0.
TEST_F(EquilibriumAnalysis, UndeterminedTimeInvariantNoiseIsRefused) {
  const double mb = 10000, M = mb / 0.27;
  struct Case {
    const char* what;
    std::vector<EqScan> scans;
    const char* text;
  } cases[] = {
      {"one scan",
       {{14000, 20, 0.5, 0.01}},
       "time-invariant noise cannot be determined from a single scan - fitted without it"},
      {"one speed",
       {{14000, 20, 0.5, 0.01}, {14000, 20, 0.45, 0.0}},
       "time-invariant noise cannot be determined from scans of one cell at one rotor speed (their profiles "
       "differ only in scale) - fitted without it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SeedGasdev(5);
    FreeScanSet();
    Install(MakeEqScans(c.scans, mb, 0.002, 201, Cell(), false), 0.6 * M);
    blocalFitTimeIndepNoise = 1;
    dialogs_.clearAsked();
    ASSERT_EQ(RunEquilibriumAnalysis(), kEqAnalysisOk);
    ASSERT_EQ(dialogs_.asked().size(), 1u);
    EXPECT_EQ(dialogs_.asked()[0].text, c.text);
    EXPECT_EQ(blocalFitTimeIndepNoise, 0);
    EXPECT_GT(xRmsd, 0.003f) << "a wrong mass is not fitted by the noise";
  }
  std::vector<double> ends;
  for (double start : {20000.0, 37000.0, 60000.0}) {
    SeedGasdev(5);
    FreeScanSet();
    Install(MakeEqScans({{14000, 20, 0.5, 0.01}}, mb, 0.002, 201, Cell(), false), start, 1);
    blocalFitTimeIndepNoise = 1;
    dialogs_.clearAsked();
    SeedGasdev(11);
    ASSERT_EQ(FitEquilibriumAnalysis(), 0);
    EXPECT_EQ(dialogs_.asked().size(), 1u);
    ends.push_back(pMorD[1]);
    EXPECT_GT(xRmsd, 0.0015f);
    EXPECT_LT(xRmsd, 0.0025f);
    const EqFitResult& r = LastEqFitResult();
    EXPECT_EQ(r.parameter, pMorD[1]);
    EXPECT_FALSE(r.timeInvariantNoise);
    EXPECT_GT(r.sigma, 0);
    EXPECT_LT(r.sigma, 0.1 * M);
    EXPECT_NEAR(pMorD[1], M, 3 * r.sigma) << "sigma " << r.sigma;
    EXPECT_NE(szModelFitReport.find("+/-"), std::string::npos) << szModelFitReport;
  }
  const auto [lo, hi] = std::minmax_element(ends.begin(), ends.end());
  EXPECT_LT(*hi - *lo, 0.02 * *lo) << *lo << " .. " << *hi;
}

// The refusals and fall-backs: meniscus 0 is told with an empty caption; no scans do nothing; a
// meniscus at the bottom and D = 0 in the D-and-s mode are told and change nothing; an NNLS
// failure gives amplitudes 0 and rmsd 1e10; Fit with component 1 fixed changes no parameter and
// no curve.
TEST_F(EquilibriumAnalysis, RefusalsAndFallBacks) {
  Install(MakeEqScans(kThreeSpeeds, 15000, 0), 15000 / 0.27);
  const float keptGrid = xMCDResolution;
  struct Case {
    const char* what;
    float meniscus, bottom;
    bool dMode;
    const char* text;
  } cases[] = {{"meniscus 0", 0, 7.25f, false, "set Meniscus and Bottom first"},
               {"bottom 0", 6.75f, 0, false, "set Meniscus and Bottom first"},
               {"meniscus at bottom", 7.25f, 7.25f, false, "Meniscus must lie below Bottom"},
               {"D = 0", 6.75f, 7.25f, true, "D of component 1 is 0: no buoyant molar mass"}};
  for (const Case& c : cases) {
    Meniscus = c.meniscus, Bottom = c.bottom;
    bFitMAndS = c.dMode ? 0 : 1;
    if (c.dMode) pMorD[1] = 0;
    dialogs_.clearAsked();
    ASSERT_EQ(RunEquilibriumAnalysis(), kEqAnalysisRefused) << c.what;
    ASSERT_EQ(dialogs_.asked().size(), 1u) << c.what;
    EXPECT_EQ(dialogs_.asked()[0].caption, "") << c.what;
    EXPECT_EQ(dialogs_.asked()[0].text, c.text) << c.what;
    EXPECT_EQ(xMCDResolution, keptGrid) << c.what;
    EXPECT_EQ(ppMCDKernel, nullptr) << c.what;
  }
  Meniscus = 6.75f, Bottom = 7.25f, bFitMAndS = 1;
  pMorD[1] = 15000 / 0.27f;
  CopyParamsToFitVector();

  // NNLS that may not iterate.
  SetNnlsIterationLimit(1e-9);
  dialogs_.clearAsked();
  EXPECT_EQ(RunEquilibriumAnalysis(), kEqAnalysisNnlsFailed);
  SetNnlsIterationLimit(0);
  EXPECT_EQ(xRmsd, 1e10f);
  for (std::size_t i = 1; i < EqAnalysisAmplitudes().size(); ++i)
    EXPECT_EQ(EqAnalysisAmplitudes()[i], 0.0) << i;

  // Component 1 fixed: a Run's curves, then Fit leaves them and the parameter as they were.
  ASSERT_EQ(RunEquilibriumAnalysis(), kEqAnalysisOk);
  std::vector<std::vector<float>> curves;
  for (int i = 1; i <= nScans; ++i) curves.emplace_back(ppScanFit[i] + 1, ppScanFit[i] + 1 + pnScanPoints[i]);
  pbFitParams[1] = 0;
  const float M = pMorD[1];
  EXPECT_EQ(FitEquilibriumAnalysis(), 1);
  EXPECT_EQ(pMorD[1], M);
  EXPECT_EQ(pFitParams[1], M);
  for (int i = 1; i <= nScans; ++i)
    EXPECT_EQ(std::vector<float>(ppScanFit[i] + 1, ppScanFit[i] + 1 + pnScanPoints[i]), curves[i - 1]) << i;
  EXPECT_EQ(ppMCDKernel, nullptr);

  FreeScanSet();
  dialogs_.clearAsked();
  EXPECT_EQ(RunEquilibriumAnalysis(), kEqAnalysisNothing);
  EXPECT_TRUE(dialogs_.asked().empty());
}

// The settings of a Run against the stored state behind them, one field at a time: changed in the
// stored state after the value was read, the Run on the value gives the amplitudes and rmsd of the
// Run on the same value with the state agreeing (the same bits), keeps what was written into the
// field, and asks nothing; changed in the value, the Run refuses as the value says (the messages
// of a meniscus or bottom not set, or not below the bottom), or, for a reference radius moved by a
// different cell, gives other amplitudes: the kernels are exp(sigma (r^2 - r0^2)), so moving r0
// scales every amplitude by exp(sigma_i (r0'^2 - r0^2)) of its own scan.
TEST_F(EquilibriumAnalysis, TheRunFollowsItsSettingsWhateverTheStoredStateHolds) {
  Install(MakeEqScans(kThreeSpeeds, 15000, 0), 15000 / 0.27);
  const EqAnalysisSettings agreeing = EqAnalysisSettingsFromGlobals();
  ASSERT_EQ(RunEquilibriumAnalysis(agreeing), kEqAnalysisOk);
  const std::vector<double> reference = EqAnalysisAmplitudes();
  const float referenceRmsd = xRmsd;
  struct Stored {
    const char* name;
    float* value;
    float changed;
  };
  const Stored stored[] = {
      {"Meniscus", &Meniscus, 0.0f}, {"Bottom", &Bottom, 0.0f}, {"Meniscus", &Meniscus, 7.3f}};
  for (const Stored& c : stored) {
    const float kept = *c.value;
    *c.value = c.changed;
    dialogs_.clearAsked();
    ASSERT_EQ(RunEquilibriumAnalysis(agreeing), kEqAnalysisOk) << c.name;
    EXPECT_EQ(EqAnalysisAmplitudes(), reference) << c.name;
    EXPECT_EQ(xRmsd, referenceRmsd) << c.name;
    EXPECT_EQ(*c.value, c.changed) << c.name << " was changed by the Run";
    EXPECT_TRUE(dialogs_.asked().empty()) << c.name;
    *c.value = kept;
  }
  struct Asked {
    const char* name;
    float meniscus, bottom;
    const char* text;  // the refusal, or null for a Run
  };
  const Asked asked[] = {
      {"meniscus 0", 0, agreeing.bottom, "set Meniscus and Bottom first"},
      {"bottom 0", agreeing.meniscus, 0, "set Meniscus and Bottom first"},
      {"meniscus at the bottom", agreeing.bottom, agreeing.bottom, "Meniscus must lie below Bottom"},
      {"a cell 0.1 cm further in", agreeing.meniscus - 0.1f, agreeing.bottom - 0.1f, nullptr}};
  for (const Asked& c : asked) {
    EqAnalysisSettings settings = agreeing;
    settings.meniscus = c.meniscus, settings.bottom = c.bottom;
    dialogs_.clearAsked();
    const int status = RunEquilibriumAnalysis(settings);
    EXPECT_EQ(Meniscus, agreeing.meniscus) << c.name;
    EXPECT_EQ(Bottom, agreeing.bottom) << c.name;
    if (c.text) {
      EXPECT_EQ(status, kEqAnalysisRefused) << c.name;
      ASSERT_EQ(dialogs_.asked().size(), 1u) << c.name;
      EXPECT_EQ(dialogs_.asked()[0].text, c.text) << c.name;
      continue;
    }
    ASSERT_EQ(status, kEqAnalysisOk) << c.name;
    const double r0 = agreeing.meniscus + (agreeing.bottom - agreeing.meniscus) * 0.5;
    const double r1 = c.meniscus + (c.bottom - c.meniscus) * 0.5;
    for (int i = 1; i <= nScans; ++i) {
      const ScanHeader& h = pScanHeaders[i];
      const double omega = h.fRpm * 2 * M_PI / 60;
      const double sigma = 15000 * omega * omega / (2 * 8.314472e7 * (h.fTemperature + 273.15));
      const double scale = std::exp(sigma * (r1 * r1 - r0 * r0));
      EXPECT_NEAR(EqAnalysisAmplitudes()[i], reference[i] * scale, 1e-5 * reference[i] * scale)
          << c.name << " " << i;
    }
  }
}

}  // namespace
