// The light-scattering distributions run on data sets of known particles: synthetic sets whose
// field autocorrelation is a sum of exponentials of radii given by Stokes-Einstein, the time
// course over intervals of sets, and a real measurement of polypropylene particles of published
// size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "distrib/conti_run.h"
#include "distrib/dls_converters.h"
#include "distrib/dls_time_course.h"
#include "distrib/globals.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "numerics/globals.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "scandata/dlsdat_format.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/distrib/dls_sets.h"
#include "tests/distrib/stop_key_runs.h"
#include "tests/testkit/core.h"
#include "tests/testkit/text.h"

namespace {

using dlstest::DlsSet;
using dlstest::WaterOptics;

constexpr double kWater20 = 293.15;

double DOfRadius(double rhMetres) { return dlstest::StokesEinsteinD(rhMetres, kWater20, 0.01002); }

// g(1) of species (fraction, Rh in m) at 20 deg C and 90 deg.
std::function<double(double)> Mixture(std::vector<std::pair<double, double>> species) {
  const DlsHeader optics = WaterOptics();
  std::vector<std::pair<double, double>> rates;
  for (const auto& [fraction, rh] : species)
    rates.push_back({fraction, dlstest::DecayRate(DOfRadius(rh), optics)});
  return [rates](double tau) {
    double g = 0;
    for (const auto& [fraction, rate] : rates) g += fraction * std::exp(-rate * tau);
    return g;
  };
}

// A part of a distribution: its area (trapezoid over the abscissa) and the mean abscissa.
struct Part {
  double area = 0, mean = 0;
};
Part Between(const float* x, const float* c, int n, double lo, double hi) {
  Part p;
  double moment = 0;
  for (int i = 1; i < n; ++i) {
    const double xm = 0.5 * (x[i] + x[i + 1]);
    if (xm < lo || xm > hi) continue;
    const double a = 0.5 * (c[i] + c[i + 1]) * (x[i + 1] - x[i]);
    p.area += a;
    moment += a * xm;
  }
  p.mean = p.area != 0 ? moment / p.area : 0;
  return p;
}

// The peak around the largest value: the neighbours above 1 % of it.
Part LargestPeak(const float* x, const float* c, int n, double* total) {
  int top = 1;
  for (int i = 2; i <= n; ++i)
    if (c[i] > c[top]) top = i;
  int lo = top, hi = top;
  while (lo > 1 && c[lo - 1] > 0.01 * c[top]) --lo;
  while (hi < n && c[hi + 1] > 0.01 * c[top]) ++hi;
  *total = Between(x, c, n, -1e30, 1e30).area;
  return Between(x, c, n, x[lo] - 1e-6, x[hi] + 1e-6);
}

class DlsRun : public dlstest::DlsTest {
 protected:
  // Two species of Rh 2 and 20 nm, half of g(1) each; 150 lags 1e-7..1 s; noise 1e-4 on g(2)-1.
  void LoadTwoSpecies() {
    const double rh1 = 2e-9, rh2 = 20e-9;
    dlstest::WriteDlsSet(data.str(), {"two.dlsdat", WaterOptics(), dlstest::LogSpacedLags(150, 1e-7, 1),
                                      Mixture({{0.5, rh1}, {0.5, rh2}}), 1e-4, 7});
    dlstest::LoadDlsFiles(data.str(), {"two.dlsdat"});
    ASSERT_EQ(nScans, 1);
  }
};

// I(Rh) of the two species: each peak at its radius within 0.05 in log10 Rh and with half of the
// area, on log10 widths (the densities integrate to the amplitudes of g(1), which sum to 1).
TEST_F(DlsRun, IntensityDistributionOfRadiiFindsBothSpecies) {
  LoadTwoSpecies();
  for (std::uint8_t maxEnt : {0, 1}) {
    SCOPED_TRACE(maxEnt ? "maximum entropy" : "Tikhonov");
    bRegMaxEnt = maxEnt;
    SelectDistribution(bDLSIRh, 1, 100, 80, 0.68f);
    RunContiSed();
    ASSERT_EQ(bFitAvailable, 1);
    ASSERT_EQ(nMCDGridPoints, 80);
    EXPECT_NEAR(pMCDGrid[1], -9.0, 1e-5);
    EXPECT_NEAR(pMCDGrid[80], -7.0, 1e-5);
    const double split = std::log10(std::sqrt(2e-9 * 20e-9));
    const Part small = Between(pMCDGrid, pMCDValues, 80, -1e30, split);
    const Part large = Between(pMCDGrid, pMCDValues, 80, split, 1e30);
    EXPECT_NEAR(small.mean, std::log10(2e-9), 0.05);
    EXPECT_NEAR(large.mean, std::log10(20e-9), 0.05);
    EXPECT_NEAR(small.area, 0.5, 0.05);
    EXPECT_NEAR(large.area, 0.5, 0.05);
    // The fit follows the data: rms of g(1) residuals small against g(1) of order 1.
    double ss = 0;
    for (int k = 1; k <= pnScanPoints[1]; ++k) ss += std::pow(ppScanSignal[1][k] - ppScanFit[1][k], 2);
    EXPECT_LT(std::sqrt(ss / pnScanPoints[1]), 0.01);
  }
  // The degrees of freedom of light-scattering data do not subtract the grid points: M S.
  EXPECT_EQ(ContiDegreesOfFreedom(), static_cast<float>(nGridFitLast - nGridFitFirst + 1));
}

// With densities per nm the areas are those of the linear scale: again the amplitudes.
TEST_F(DlsRun, LinearScaleDensitiesIntegrateOverNanometres) {
  LoadTwoSpecies();
  bDLSIntegrateLinear = 1;
  SelectDistribution(bDLSIRh, 1, 100, 80, 0.68f);
  RunContiSed();
  ASSERT_EQ(bFitAvailable, 1);
  std::vector<float> nm(81);
  for (int i = 1; i <= 80; ++i) nm[i] = static_cast<float>(std::pow(10.0, pMCDGrid[i] + 9));
  EXPECT_NEAR(Between(nm.data(), pMCDValues, 80, 0, 6.3).area, 0.5, 0.05);
  EXPECT_NEAR(Between(nm.data(), pMCDValues, 80, 6.3, 1e9).area, 0.5, 0.05);
}

// I(D) of the same data: peaks at D of Stokes-Einstein within 0.05 decades (abscissa log10 D).
TEST_F(DlsRun, IntensityDistributionOfDiffusionCoefficients) {
  LoadTwoSpecies();
  SelectDistribution(bDLSID, 0.1f, 100, 80, 0.68f);
  RunContiSed();
  ASSERT_EQ(bFitAvailable, 1);
  EXPECT_NEAR(pMCDGridAlt[1], -8.0, 1e-5);
  EXPECT_NEAR(pMCDGridAlt[80], -5.0, 1e-5);
  const double d1 = DOfRadius(2e-9), d2 = DOfRadius(20e-9);
  const double split = std::log10(std::sqrt(d1 * d2));
  const Part fast = Between(pMCDGridAlt, pMCDValues, 80, split, 1e30);
  const Part slow = Between(pMCDGridAlt, pMCDValues, 80, -1e30, split);
  EXPECT_NEAR(fast.mean, std::log10(d1), 0.05);
  EXPECT_NEAR(slow.mean, std::log10(d2), 0.05);
  EXPECT_NEAR(fast.area, 0.5, 0.05);
  EXPECT_NEAR(slow.area, 0.5, 0.05);
}

// Data held as g(2)-1: the run asks to transform; No ends it with nothing computed, Yes converts
// every set (and the common grid follows) and runs.
TEST_F(DlsRun, IntensityFormIsTransformedOnlyWhenTheUserAgrees) {
  bAlwaysLoadG2 = 1;
  LoadTwoSpecies();
  const float g2 = ppScanSignal[1][40];
  SelectDistribution(bDLSIRh, 1, 100, 40, 0.68f);
  host.answerMessage(platform::IDNO);
  RunContiSed();
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].caption, "ERROR");
  EXPECT_EQ(host.asked()[0].text, "DLS data for this model must be field autocorrelation g(1) - transform?");
  EXPECT_EQ(bFitAvailable, 0);
  EXPECT_EQ(ppScanSignal[1][40], g2);

  host.answerMessage(platform::IDYES);
  RunContiSed();
  EXPECT_EQ(bFitAvailable, 1);
  EXPECT_EQ(pDLSHeaders[1].bFieldACF, 1);
  EXPECT_NEAR(ppScanSignal[1][40], std::sqrt(g2), 1e-6);
  EXPECT_EQ(ppGridSignal[1][40], ppScanSignal[1][40]);
}

// Sets in mixed forms: data set 1 held as g(1) passes the question, a later set held as g(2)-1
// ends the distribution at its kernel.
TEST_F(DlsRun, ALaterSetHeldAsIntensityEndsTheRun) {
  dlstest::WriteDlsSet(data.str(), {"a.dlsdat", WaterOptics(20, 1), dlstest::LogSpacedLags(40, 1e-7, 1),
                                    Mixture({{1.0, 5e-9}})});
  dlstest::WriteDlsSet(data.str(), {"b.dlsdat", WaterOptics(20, 2), dlstest::LogSpacedLags(40, 1e-7, 1),
                                    Mixture({{1.0, 5e-9}})});
  dlstest::LoadDlsFiles(data.str(), {"a.dlsdat", "b.dlsdat"});
  ASSERT_EQ(nScans, 2);
  ConvertToIntensityAutocorrelation(pnScanPoints[2], ppScanSignal[2], &pDLSHeaders[2]);
  SelectDistribution(bDLSIRh, 1, 100, 30, 0.68f);
  RunContiSed();
  EXPECT_EQ(host.countContaining("no field ACF in DLS distribution model"), 1);
  EXPECT_EQ(bFitAvailable, 0);
  EXPECT_EQ(ppMCDKernel, nullptr);  // the blocks were released
}

// ---- The time course ------------------------------------------------------------------------------

class DlsTimeCourse : public DlsRun {
 protected:
  // Ten sets every 20 s from 20 s: 3 nm up to 100 s, 10 nm up to 160 s, 30 nm after; the set at
  // 20 s holds 30 nm particles instead, so that interval 1 shows whether it takes part.
  void LoadCourse() {
    for (int k = 1; k <= 10; ++k) {
      const double t = 20.0 * k;
      const double rh = k == 1 ? 30e-9 : t <= 100 ? 3e-9 : t <= 160 ? 10e-9 : 30e-9;
      names.push_back("t" + std::to_string(k) + ".dlsdat");
      dlstest::WriteDlsSet(data.str(),
                           {names.back(), WaterOptics(20, t), dlstest::LogSpacedLags(60, 1e-7, 0.1),
                            Mixture({{1.0, rh}}), 1e-4, static_cast<unsigned>(k)});
    }
    dlstest::LoadDlsFiles(data.str(), names);
    ASSERT_EQ(nScans, 10);
    pFitParams[11] = 1;  // minutes
    SelectDistribution(bDLSIRhTimeCourse, 1, 100, 50, 0.68f);
    ASSERT_EQ(xDLSTimeInterval, 1.0f);
  }
  // Answers every wait of the step mode with the next key of keys (then with space), as a user's
  // key arrives while the course is busy.
  void AnswerWaits(std::string keys) {
    pending = std::move(keys);
    previousPump = platform::CurrentEventPump();
    platform::SetEventPump([this] {
      if (bDLSAwaitingKey) {
        const char c = pending.empty() ? ' ' : pending.front();
        if (!pending.empty()) pending.erase(0, 1);
        // As the window does with a key while a computation is busy: a stop request, and the key
        // offered to the polls.
        bStopRequest = 1;
        platform::NotePolledKey(c, c);
        ++waits;
      }
    });
  }
  void TearDown() override {
    platform::SetEventPump(previousPump);
    DlsRun::TearDown();
  }
  static std::vector<std::vector<double>> Rows(const std::string& path) {
    std::vector<std::vector<double>> rows;
    for (const std::string& line : testkit::SplitLines(testkit::ReadFile(path)))
      rows.push_back(testkit::NumbersIn(line));
    return rows;
  }

  std::vector<std::string> names;
  std::string pending;
  platform::EventPump previousPump;
  int waits = 0;
};

// Intervals of one minute over sets at 20..200 s: {20..100}, {120, 140, 160}, {180, 200} at 60,
// 140 and 190 s, each distribution at its particles' radius; data set 1 is as before.
TEST_F(DlsTimeCourse, IntervalsOfOneMinute) {
  LoadCourse();
  const std::vector<float> setOne(ppScanSignal[1] + 1, ppScanSignal[1] + pnScanPoints[1] + 1);
  AnswerWaits("");
  ASSERT_TRUE(RunContiModel());
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(bStopRequest, 0) << "the keys that answered the waits are no stop";
  EXPECT_EQ(bUserInterrupted, 0);
  EXPECT_EQ(nDLSIntervals, 3);
  EXPECT_EQ(std::memcmp(setOne.data(), ppScanSignal[1] + 1, setOne.size() * sizeof(float)), 0);
  EXPECT_EQ(pDLSSizeMatrix, nullptr);

  const auto times = Rows(data.file("times.dat"));
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times[0][0], 60);
  EXPECT_EQ(times[1][0], 140);
  EXPECT_EQ(times[2][0], 190);
  const auto radii = Rows(data.file("radii.dat"));
  ASSERT_EQ(radii.size(), 50u);
  const auto sizes = Rows(data.file("sizes.dat"));
  ASSERT_EQ(sizes.size(), 3u);
  std::vector<float> x(51);
  for (int i = 1; i <= 50; ++i) x[i] = static_cast<float>(radii[i - 1][0]);
  auto part = [&](int row, double lo, double hi) {
    std::vector<float> c(51);
    for (int i = 1; i <= 50; ++i) c[i] = static_cast<float>(sizes[row][i - 1]);
    return Between(x.data(), c.data(), 50, lo, hi);
  };
  // Interval 1: four sets of 3 nm and the set at 20 s of 30 nm, a fifth of the signal.
  const double mid = std::log10(10e-9);
  EXPECT_NEAR(part(0, -1e30, mid).mean, std::log10(3e-9), 0.05);
  EXPECT_NEAR(part(0, mid, 1e30).area, 0.2, 0.05);
  EXPECT_NEAR(part(0, -1e30, mid).area, 0.8, 0.05);
  EXPECT_NEAR(part(1, -1e30, 1e30).mean, std::log10(10e-9), 0.05);
  EXPECT_NEAR(part(2, -1e30, 1e30).mean, std::log10(30e-9), 0.05);
}

// "s" at the first wait stops the course after the first interval.
TEST_F(DlsTimeCourse, SInStepModeStops) {
  LoadCourse();
  AnswerWaits("s");
  ASSERT_TRUE(RunContiModel());
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(bUserInterrupted, 1);
  const auto sizes = Rows(data.file("sizes.dat"));
  ASSERT_EQ(sizes.size(), 3u);
  double later = 0, first = 0;
  for (double v : sizes[0]) first += std::fabs(v);
  for (int r = 1; r <= 2; ++r)
    for (double v : sizes[r]) later += std::fabs(v);
  EXPECT_GT(first, 0);
  EXPECT_EQ(later, 0);
}

// "r" runs on without further waits.
TEST_F(DlsTimeCourse, RRunsOnWithoutWaiting) {
  LoadCourse();
  AnswerWaits("r");
  ASSERT_TRUE(RunContiModel());
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(Rows(data.file("times.dat")).size(), 3u);
}

// A key pressed while a fit's evaluation computes the kernels of a time window ends the search:
// the key the kernels took stays a stop request for the evaluation, which then aborts the fit.  A
// Run stopped alike clears it.
TEST_F(DlsTimeCourse, AKeyDuringTheKernelsOfAFitEvaluationEndsTheFit) {
  LoadCourse();
  nContiFirstScan = 1;
  nContiLastScan = nScans;
  for (bool fitEvaluation : {false, true}) {
    SCOPED_TRACE(fitEvaluation ? "fit evaluation" : "Run");
    EXPECT_EQ(distribtest::RunWithAKeyAtStatusLine(fitEvaluation, "simulating for D =", 3), 3)
        << "the kernels went on after the stop";
  }
}

// ---- A real measurement --------------------------------------------------------------------------

// The 90 deg correlation function of the instrument's averaged export: lines after "Correlation"
// up to the first empty line, the lag in ms, the sixth number g(2)-1 at 90 deg.
bool ReadAlvNinetyDegrees(const std::string& path, std::vector<float>* lags, std::vector<float>* values) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bool inBlock = false;
  lags->assign(1, 0.0f);
  values->assign(1, 0.0f);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inBlock) {
      inBlock = line.find("\"Correlation\"") != std::string::npos;
      continue;
    }
    if (line.find_first_not_of(" \t") == std::string::npos) break;
    std::istringstream words(line);
    double v[6];
    for (double& x : v) words >> x;
    if (!words) return false;
    lags->push_back(static_cast<float>(v[0] * 1e-3));
    values->push_back(static_cast<float>(v[5]));
  }
  return lags->size() > 100;
}

class DlsRealData : public DlsRun {
 protected:
  // Lags 1 us .. 1 s (a right limit of 0 would read as "not set").
  static void FitRange() {
    FitLeftLim = -6;
    ApplyLeftFitLimit();
    FitRightLim = -1e-4f;
    ApplyRightFitLimit();
  }
  // I(Rh) of the loaded set: its largest peak holds 90 % of the area and lies at the published
  // size within 12 % (see below).  Returns the peak's radius (nm) and its share of the area.
  std::pair<double, double> ExpectPublishedRadius() {
    FitRange();
    SelectDistribution(bDLSIRh, 10, 1000, 100, 0.68f);
    RunContiSed();
    EXPECT_EQ(bFitAvailable, 1);
    if (bFitAvailable != 1) return {0, 0};
    double total = 0;
    const Part peak = LargestPeak(pMCDGrid, pMCDValues, 100, &total);
    EXPECT_GE(peak.area / total, 0.9);
    const double rh = std::pow(10.0, peak.mean + 9);
    EXPECT_NEAR(rh / 61.524, 1.0, 0.12) << rh << " nm";
    return {rh, peak.area / total};
  }
};

// Polypropylene particles, published Rh(D0) = 61.524 nm, D0 = 3.463e-8 cm^2/s (cumulant z-average
// extrapolated to q -> 0 over eight angles; 64.1 nm at 90 deg in the same source).  The intensity
// weighted mean of one angle lies some 4 % above the z-average at PDI 0.08, and the extrapolation
// some 4 % below the 90 deg value; runs scatter by about 5 %: 12 % holds these, while an error of
// units or of q would move the result by far more.
TEST_F(DlsRealData, PolypropyleneParticlesHaveTheirPublishedSize) {
  const std::string root = testkit::RealDataDir();
  const std::string path = root + "/alv-dls-polypropylene/mw002-03/7 2021 MW002-030000_averaged.ASC";
  std::vector<float> lags, values;
  if (root.empty() || !ReadAlvNinetyDegrees(path, &lags, &values))
    GTEST_SKIP() << "no real light-scattering data";
  DlsHeader h;
  std::snprintf(h.szDescription, sizeof h.szDescription, "%s", "MW002-03 90 deg");
  h.xTemperature = static_cast<float>(292.93654 - 273.15);
  h.xViscosity = 1.00703e-2f;
  h.xRefractiveIndex = 1.332f;
  h.xWavelength = 632.8e-9f;
  h.xAngle = 90;
  h.xMeanIntensity = 93.5683f;
  bDlsLagsInSeconds = 1;
  const std::string file = data.file("mw002.dlsdat");
  ASSERT_EQ(WriteDlsdatArrays(file.c_str(), static_cast<int>(lags.size()) - 1, lags.data(), values.data(),
                              h.szDescription, h),
            0);
  bDlsLagsInSeconds = 0;
  dlstest::LoadDlsFiles(data.str(), {"mw002.dlsdat"});
  ASSERT_EQ(nScans, 1);
  for (std::uint8_t maxEnt : {0, 1}) {
    SCOPED_TRACE(maxEnt ? "maximum entropy" : "Tikhonov");
    bRegMaxEnt = maxEnt;
    const auto [rh, share] = ExpectPublishedRadius();
    ASSERT_EQ(bFitAvailable, 1);
    std::printf("%s: peak of I(Rh) at %.1f nm with %.1f %% of the area\n",
                maxEnt ? "maximum entropy" : "Tikhonov", rh, 100 * share);

    bDLSIRh = 0;
    FitRange();
    SelectDistribution(bDLSID, 0.02f, 2, 100, 0.68f);
    RunContiSed();
    ASSERT_EQ(bFitAvailable, 1);
    double total = 0;
    const Part dPeak = LargestPeak(pMCDGridAlt, pMCDValues, 100, &total);
    EXPECT_GE(dPeak.area / total, 0.9);
    const double d = std::pow(10.0, dPeak.mean + 7);
    EXPECT_NEAR(d / 0.3463, 1.0, 0.12) << d << " 1e-7 cm^2/s";
    std::printf("%s: peak of I(D) at %.4f 1e-7 cm^2/s with %.1f %% of the area\n",
                maxEnt ? "maximum entropy" : "Tikhonov", d, 100 * dPeak.area / total);
    bDLSID = 0;
    bDLSGridLogRh = 1;
    bDLSGridLogInvTau = 0;
  }
}

// The instrument's averaged multi-angle export converted as the user would (one ".dlsdat" file per
// detector): the eight files load as eight data sets, and I(Rh) of the 90 deg file alone peaks at
// the published size within the tolerance above.
TEST_F(DlsRealData, ConvertedAlvExportLoadsAndGivesThePublishedSize) {
  const std::string root = testkit::RealDataDir();
  const std::string path = root + "/alv-dls-polypropylene/mw002-03/7 2021 MW002-030000_averaged.ASC";
  if (root.empty() || !std::ifstream(path).good()) GTEST_SKIP() << "no real light-scattering data";
  ASSERT_EQ(ConvertDlsALV(path.c_str(), data.file("mw.dlsdat").c_str()), 8);
  std::vector<std::string> names;
  for (int k = 1; k <= 8; ++k) names.push_back("mw_" + std::to_string(k) + ".dlsdat");
  dlstest::LoadDlsFiles(data.str(), names);
  ASSERT_EQ(nScans, 8);
  for (int i = 1; i <= nScans; ++i) EXPECT_EQ(pnScanPoints[i], 182) << i;

  dlstest::LoadDlsFiles(data.str(), {"mw_5.dlsdat"});
  ASSERT_EQ(nScans, 1);
  ASSERT_EQ(pDLSHeaders[1].xAngle, 90);
  ExpectPublishedRadius();
}

}  // namespace
