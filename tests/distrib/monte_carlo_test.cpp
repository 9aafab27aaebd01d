// Monte-Carlo statistics of a c(s) distribution on scans loaded like a user's: seeded absorbance
// data of two species, 4.3 S (0.5 OD) and 6.5 S (0.25 OD) with the D of f/f0 1.35, 20 scans, noise
// of sigma 0.004 OD (made as the fixture of the distribution Run, conti_run_fixture.h).  gasdev is
// seeded before each run, so every number below is the same under any load.
//
// The truths: the right-hand sides against the assembly of the normal equations; the replicates'
// noise against the best fit's rmsd and the data's known sigma; the band limits against sorted
// copies of the replicates; the spread of the sw estimates against the spread over independent
// noise drawn onto the noiseless data; the peaks against the species the data were made of.

#include "distrib/monte_carlo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "distrib/conti_grid.h"
#include "distrib/conti_results.h"
#include "distrib/conti_run.h"
#include "distrib/continuous_model_mapping.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "distrib/integrate_distribution.h"
#include "distrib/maxent.h"
#include "distrib/mc_rhs.h"
#include "distrib/neq_assembly.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/interpolation.h"
#include "numerics/random.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_loading.h"
#include "tests/distrib/conti_run_fixture.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/testkit/core.h"
#include "tests/testkit/text.h"

namespace {

using distribtest::Loaded;
using distribtest::Peak;
using distribtest::PeakBetween;
using distribtest::SameBits;

constexpr int kScans = 20;
constexpr double kSigma = 0.004;  // OD, the noise the data were made with

// The settings of the fixture: those of the distribution Run's data with other species and 20 scans.
synthetic::Settings MonteCarloSettings(bool systematicNoise) {
  synthetic::Settings st = synthetic::TwoSpeciesRunSettings(systematicNoise, true);
  st.species = {{4.3, synthetic::DiffusionOfFrictionalRatio(4.3, 1.35), 0.5},
                {6.5, synthetic::DiffusionOfFrictionalRatio(6.5, 1.35), 0.25}};
  st.times = synthetic::EvenTimes(540, 360, kScans);
  if (systematicNoise) st.ri.resize(kScans);
  return st;
}

std::unique_ptr<testkit::TempFolder> gPlain, gNoisy;
std::vector<std::string> gNames;
std::vector<synthetic::Scan> gTruth;  // the plain data without their Gaussian noise

std::vector<std::string> WriteFixture(const synthetic::Settings& st, const testkit::TempFolder& folder) {
  std::vector<std::string> names;
  for (const std::string& path : synthetic::WriteScanFiles(synthetic::MakeScans(st), folder.path().string()))
    names.push_back(std::filesystem::path(path).filename().string());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The rows of a two-column "%e %e" file.
std::vector<std::pair<double, double>> ReadPairs(const std::string& path) {
  std::vector<std::pair<double, double>> rows;
  std::ifstream in(path);
  double x = 0, y = 0;
  while (in >> x >> y) rows.emplace_back(x, y);
  return rows;
}

// Column i of rows 1..N of a table, sorted.
std::vector<float> SortedColumn(float** rows, int N, int i) {
  std::vector<float> v;
  for (int k = 1; k <= N; ++k) v.push_back(rows[k][i]);
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<float> GridSignals() {
  std::vector<float> all;
  for (int j = 1; j <= nScans; ++j)
    all.insert(all.end(), ppGridSignal[j] + 1, ppGridSignal[j] + nGridPoints + 1);
  return all;
}

std::vector<float> Kernels() {
  std::vector<float> all;
  for (int i = 1; i <= nMCDGridPoints; ++i)
    for (int j = 1; j <= nScans; ++j)
      all.insert(all.end(), ppMCDKernel[i][j] + 1, ppMCDKernel[i][j] + nGridPoints + 1);
  return all;
}

class MonteCarloTest : public distribtest::DistribTest {
 protected:
  static void SetUpTestSuite() {
    InitModelParameters();
    gPlain = std::make_unique<testkit::TempFolder>();
    gNoisy = std::make_unique<testkit::TempFolder>();
    gNames = WriteFixture(MonteCarloSettings(false), *gPlain);
    WriteFixture(MonteCarloSettings(true), *gNoisy);
    synthetic::Settings clean = MonteCarloSettings(false);
    clean.sigma = 0;
    gTruth = synthetic::MakeScans(clean);
  }
  static void TearDownTestSuite() {
    gPlain.reset();
    gNoisy.reset();
    gTruth.clear();
  }

  void SetUp() override {
    DistribTest::SetUp();
    ASSERT_EQ(gNames.size(), static_cast<std::size_t>(kScans));
    SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
    DistributionDisplay display;
    display.make = [] {};
    display.release = [] {};
    display.redraw = [this] { ++redraws; };
    display.addLimitCurves = [this](float* upper, float* lower, int n) {
      limitUpper = upper;
      limitLower = lower;
      limitPoints = n;
    };
    display.removeLimitCurves = [this] { limitUpper = limitLower = nullptr; };
    SetDistributionDisplay(std::move(display));
    nLammThreads = 2;
    nThreads = 2;
    bMultiThreading = 1;
    bInfoWizardMessages = 0;
    bRegShowBoth = 0;
    bRegMaxEnt = 1;
    SerialFitRun().bSerialFitRunning = 0;
    blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
    bFitAvailable = 0;
    szTempFolder = temp.str();
    blank = (out.path() / "blank").string();
  }

  void TearDown() override {
    EndMonteCarlo();
    SetMCReplicateObserver({});
    platform::SetStatusTextDisplay({});
    SetDistributionDisplay({});
    SetContinuousModelMapping({});
    SetMaxEntIterationLimit(0);
    FreeLammArrays();
    bMovingHatAlgorithm = 1;
    bClaverieAlgorithm = 0;
    SerialFitRun().bSerialFitRunning = 0;
    bInContiSimplex = 0;
    DistribTest::TearDown();
  }

  void LoadFixture(bool systematicNoise) {
    const testkit::TempFolder& from = systematicNoise ? *gNoisy : *gPlain;
    FileSelection selection{from.path().string()};
    selection.insert(selection.end(), gNames.begin(), gNames.end());
    LoadAllData(selection);
    ASSERT_EQ(nScans, kScans);
    Meniscus = 6.05f;
    Bottom = 7.25f;
    pFitParams[13] = Meniscus;
    pFitParams[14] = Bottom;
    pFitParams[15] = 0;
    FitLeftLim = 6.08f;
    ApplyLeftFitLimit();
    FitRightLim = 7.20f;
    ApplyRightFitLimit();
    if (systematicNoise) blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  }

  // A c(s) grid of n points from smin to smax at the confidence level P, f/f0 1.35 (the species'
  // own shape), vbar 0.73 in water.
  void SetGrid(float smin, float smax, int n, float P) {
    pFitParams[1] = smin;
    pFitParams[5] = smax;
    pFitParams[9] = static_cast<float>(n);
    pFitParams[2] = P;
    pFitParams[11] = 1.35f;
    pFitParams[3] = 0.73f;
    pFitParams[4] = 0;
    pFitParams[7] = 1.0f;
    pFitParams[12] = 0.01002f;
    pbFitParams[3] = pbFitParams[4] = 0;
    CopyFitVectorToParams();
  }

  // A Run at the model's P (as the Run command starts it) and a copy of its distribution.
  std::vector<float> RunAtP() {
    bInContiSimplex = 0;
    RunContiSed();
    return std::vector<float>(pMCDValues, pMCDValues + nMCDGridPoints + 1);
  }

  int Run(int N, float c, bool writeEach = false) {
    SeedGasdev(49);
    return MonteCarloDistributions(N, c, blank, writeEach);
  }

  std::string File(const std::string& name) const { return (out.path() / name).string(); }

  testkit::TempFolder temp, out;
  std::string blank;
  int redraws = 0;
  float *limitUpper = nullptr, *limitLower = nullptr;
  int limitPoints = 0;
};

// ---- Right-hand sides --------------------------------------------------------------------------

TEST_F(MonteCarloTest, RightHandSidesOfTheDataEqualThoseOfTheNormalEquations) {
  LoadFixture(true);
  SetGrid(0.5f, 12, 60, 0.68f);
  ASSERT_TRUE(SetupContiGrid());
  ASSERT_TRUE(ReRunContiSed());  // the kernels
  xBaseline = 0.013f;            // the model without noise fits y - xBaseline
  const std::vector<float> data = GridSignals(), kernels = Kernels();
  const int n = nMCDGridPoints;
  const struct {
    const char* name;
    NoiseModel model;
    bool (*build)(float* const*, int);
  } models[] = {{"none", NoiseModel::None, BuildMCRhs},
                {"baseline", NoiseModel::Baseline, BuildMCRhsBaseline},
                {"TI", NoiseModel::TI, BuildMCRhsTI},
                {"RI", NoiseModel::RI, BuildMCRhsRI},
                {"TI and RI", NoiseModel::TIRI, BuildMCRhsTIRI}};
  for (const auto& m : models) {
    NeqAssemblyRequest request;
    request.model = m.model;
    ASSERT_TRUE(AssembleNormalEquations(request)) << m.name;
    const std::vector<double> b(pNeqRhs + 1, pNeqRhs + n + 1);
    const double yy = xSumSqData;
    double scale = 0;
    for (double v : b) scale = std::max(scale, std::fabs(v));
    ASSERT_GT(scale, 0) << m.name;
    for (int threads : {0, 1, 2, 3}) {
      SCOPED_TRACE(std::string(m.name) + ", threads " + std::to_string(threads));
      std::fill(pNeqRhs + 1, pNeqRhs + n + 1, 0.0);
      xSumSqData = 0;
      ASSERT_TRUE(m.build(ppGridSignal, threads));
      for (int i = 1; i <= n; ++i) EXPECT_NEAR(pNeqRhs[i], b[i - 1], 1e-12 * scale) << "b_" << i;
      EXPECT_NEAR(xSumSqData, yy, 1e-12 * yy);
    }
  }
  EXPECT_TRUE(SameBits(GridSignals(), data));
  EXPECT_TRUE(SameBits(Kernels(), kernels));
  EXPECT_FALSE(BuildMCRhsFor(NoiseModel::TIRIFixedFirst, ppGridSignal, 2));
  EXPECT_FALSE(BuildMCRhsFor(NoiseModel::BaselineScanRange, ppGridSignal, 2));
}

// ---- The replicates ----------------------------------------------------------------------------

TEST_F(MonteCarloTest, ReplicatesAreTheBestFitPlusNoiseOfItsRmsdAndTheDataStayUntouched) {
  LoadFixture(false);
  SetGrid(0.5f, 12, 60, 0.68f);
  const std::vector<float> loaded = Loaded(), gridded = GridSignals();
  ASSERT_TRUE(bGridInterpolated);  // absorbance data on a grid of 0.001 cm, the scans every 0.003 cm
  // Linear interpolation mixes the noise of two neighbouring points with weights 1 - t and t: its
  // variance there is sigma^2 ((1 - t)^2 + t^2), averaged over the grid's fit range.
  double meanWeight = 0;
  int weights = 0;
  for (int r = nGridFitFirst; r <= nGridFitLast; ++r) {
    const float* X = ppScanRadius[1];
    const int m = pnScanPoints[1];
    const float R = pGridRadius[r];
    int p = 1;
    while (p < m - 1 && X[p + 1] < R) ++p;
    const double t = (R - X[p]) / (X[p + 1] - X[p]);
    meanWeight += (1 - t) * (1 - t) + t * t;
    ++weights;
  }
  meanWeight /= weights;

  double scanSq = 0, gridSq = 0;
  long scanCount = 0, gridCount = 0;
  SetMCReplicateObserver([&](int, float* const* replicate, float* const* bestFit, const float* const* noise) {
    for (int j = 1; j <= nScans; ++j) {
      for (int p = pnFitFirstPoint[j]; p <= pnFitLastPoint[j]; ++p, ++scanCount)
        scanSq += noise[j][p] * noise[j][p];
      for (int r = nGridFitFirst; r <= nGridFitLast; ++r, ++gridCount) {
        const double d = replicate[j][r] - bestFit[j][r];
        gridSq += d * d;
      }
    }
  });
  SerialFitRun().bSerialFitRunning = 1;  // keeps the blocks and makes no file
  ASSERT_EQ(Run(20, 0.68f), kMCDone);
  // The best fit's rmsd is the data's sigma less the few degrees of freedom the fit takes.
  EXPECT_NEAR(xMCNoiseRmsd, kSigma, 0.03 * kSigma);
  // About 150 000 deviates: their sample sigma is within 0.2 % of the sigma drawn with.
  EXPECT_NEAR(std::sqrt(scanSq / scanCount), xMCNoiseRmsd, 0.03 * xMCNoiseRmsd);
  EXPECT_NEAR(std::sqrt(gridSq / gridCount), xMCNoiseRmsd * std::sqrt(meanWeight),
              0.03 * xMCNoiseRmsd * std::sqrt(meanWeight));
  EXPECT_TRUE(SameBits(Loaded(), loaded));
  EXPECT_TRUE(SameBits(GridSignals(), gridded));
  // Batch fitting: no band, no file, no curve.
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
  EXPECT_EQ(limitUpper, nullptr);
  EXPECT_EQ(redraws, 0);
  // The kernels the replicates were solved on are those that a new computation gives.
  const std::vector<float> kernels = Kernels();
  bInContiSimplex = 1;
  RunContiSed();
  EXPECT_TRUE(SameBits(Kernels(), kernels));
}

// ---- Band limits -------------------------------------------------------------------------------

TEST_F(MonteCarloTest, BandLimitsAreOrderStatisticsOfTheReplicatesAndGoToTheirFiles) {
  InstallSmallScanSet();
  ASSERT_TRUE(SetupContiGrid());
  const int n = nMCDGridPoints;
  const struct {
    int N;
    float c;
    int lower, upper;  // the ranks the limits must have
    const char* upperFile;
    const char* lowerFile;
  } cases[] = {
      // N (1 - c)/2 = 15.9999996 with c in single precision: the 15th, not the 16th.
      {100, 0.68f, 15, 84, "lim840.dat", "lim160.dat"},
      {100, 0.95f, 2, 97, "lim975.dat", "lim 25.dat"},
      // floor(5 0.16) = 0 would read before the table: clamped to the smallest.
      {5, 0.68f, 1, 4, "lim840.dat", "lim160.dat"},
      {2, 0.68f, 1, 1, "lim840.dat", "lim160.dat"},
  };
  std::mt19937 gen(17);
  std::normal_distribution<float> normal(1.0f, 0.3f);
  for (const auto& tc : cases) {
    SCOPED_TRACE("N = " + std::to_string(tc.N) + ", c = " + std::to_string(tc.c));
    ASSERT_TRUE(AllocMCTables(tc.N));
    for (int k = 1; k <= tc.N; ++k)
      for (int i = 1; i <= n; ++i) ppMCDistRows[k][i] = std::round(normal(gen) * 50) / 50;  // ties too
    MonteCarloPercentiles(tc.c);
    for (int i = 1; i <= n; ++i) {
      const std::vector<float> sorted = SortedColumn(ppMCDistRows, tc.N, i);
      double mean = 0;
      for (float v : sorted) mean += v;
      mean /= tc.N;
      ASSERT_EQ(pMCLower[i], sorted[tc.lower - 1]) << i;
      ASSERT_EQ(pMCUpper[i], sorted[tc.upper - 1]) << i;
      ASSERT_NEAR(pMCMean[i], mean, 1e-6) << i;
      ASSERT_LE(pMCLower[i], pMCUpper[i]) << i;
    }
    EXPECT_EQ(std::vector<float>(pMCDValues + 1, pMCDValues + n + 1),
              std::vector<float>(pMCMean + 1, pMCMean + n + 1))
        << "the distribution shown is the mean";
    FreeMCTables();
  }
}

TEST_F(MonteCarloTest, BandFilesAreTheLimitsAndTheMeanOverTheGrid) {
  LoadFixture(false);
  SetGrid(0.5f, 12, 60, 0.68f);
  ASSERT_EQ(Run(10, 0.68f), kMCDone);
  for (const auto& [name, values] : {std::pair{"lim840.dat", pMCUpper}, std::pair{"lim160.dat", pMCLower},
                                     std::pair{"mean.dat", pMCMean}}) {
    SCOPED_TRACE(name);
    const auto rows = ReadPairs(File(name));
    ASSERT_EQ(static_cast<int>(rows.size()), nMCDGridPoints);
    for (int i = 1; i <= nMCDGridPoints; ++i) {
      EXPECT_NEAR(rows[i - 1].first, pMCDGrid[i], 1e-6 * std::fabs(pMCDGrid[i]));
      EXPECT_NEAR(rows[i - 1].second, values[i], 1e-6 * std::fabs(values[i]) + 1e-30);
    }
  }
  const std::string first = ReadFile(File("mean.dat")).substr(0, 40);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%e %e\n", static_cast<double>(pMCDGrid[1]),
                static_cast<double>(pMCMean[1]));
  EXPECT_EQ(first.substr(0, std::strlen(expected)), expected);
  MonteCarloPercentiles(0.95f);
  EXPECT_TRUE(std::filesystem::exists(File("lim975.dat")));
  EXPECT_TRUE(std::filesystem::exists(File("lim 25.dat")));
  EXPECT_FALSE(std::filesystem::exists(File("0.dat")));  // no file per replicate without writeEach
  EXPECT_EQ(limitPoints, nMCDGridPoints);
  EXPECT_EQ(limitUpper, pMCUpper);
  EXPECT_EQ(limitLower, pMCLower);
}

// ---- The band and the integrated sw on the data --------------------------------------------------

TEST_F(MonteCarloTest, BandHoldsTheRunAndItsMeanKeepsThePeaksOfTheRun) {
  LoadFixture(false);
  SetGrid(0.5f, 12, 100, 0.68f);
  const std::vector<float> run = RunAtP();
  ASSERT_EQ(Run(100, 0.68f), kMCDone);
  ASSERT_EQ(nMCRows, 100);
  const int n = nMCDGridPoints;
  for (int i = 1; i <= n; ++i) EXPECT_LE(pMCLower[i], pMCUpper[i]) << i;
  // The maxima of the two peaks of the Run, and the mean's sw over each peak against the Run's.
  const struct { double lo, hi, truth; } peaks[] = {{2.5, 5.4, 4.3}, {5.4, 9.0, 6.5}};
  for (const auto& p : peaks) {
    SCOPED_TRACE(p.truth);
    int top = 0;
    for (int i = 1; i <= n; ++i)
      if (pMCDGrid[i] >= p.lo && pMCDGrid[i] <= p.hi && (top == 0 || run[i] > run[top])) top = i;
    ASSERT_GT(top, 0);
    EXPECT_LT(pMCLower[top], pMCMean[top]);
    EXPECT_LT(pMCMean[top], pMCUpper[top]);
    const Peak mean = PeakBetween(pMCDGrid, pMCMean, n, p.lo, p.hi);
    const Peak single = PeakBetween(pMCDGrid, run.data(), n, p.lo, p.hi);
    EXPECT_NEAR(mean.s, single.s, 0.01 * single.s);
    EXPECT_NEAR(mean.s, p.truth, 0.01 * p.truth);
  }

  // The statistics of an s range: in batch fitting the eight values, no box.
  SerialFitRun().bSerialFitRunning = 1;
  host.clear();
  ASSERT_EQ(MonteCarloSwStatistics(3.0f, 5.4f), 0);
  EXPECT_TRUE(host.asked().empty());
  EXPECT_NEAR(xMCSwMean, 4.3, 0.01 * 4.3);
  EXPECT_NEAR(xMCAreaMean, 0.5, 0.03 * 0.5);
  EXPECT_GT(xMCSwStdDev, 0);
  EXPECT_LE(xMCSwLow, xMCSwMean);
  EXPECT_GE(xMCSwHigh, xMCSwMean);
  EXPECT_LE(xMCAreaLow, xMCAreaMean);
  EXPECT_GE(xMCAreaHigh, xMCAreaMean);
  // The interval is the 16th and 84th smallest of the 100 values: about one standard deviation
  // either side for Gaussian scatter.
  EXPECT_NEAR((xMCSwHigh - xMCSwLow) / 2, xMCSwStdDev, 0.35 * xMCSwStdDev);
  // A range without signal in any replicate: sw zeros.
  ASSERT_EQ(MonteCarloSwStatistics(20.0f, 30.0f), 0);
  EXPECT_EQ(xMCSwMean, 0);
  EXPECT_EQ(xMCSwStdDev, 0);
  EXPECT_EQ(xMCSwLow, 0);
  EXPECT_EQ(xMCSwHigh, 0);

  // The spread of sw over replicates against that over independent noise drawn onto the noiseless
  // data (sigma 0.004 at the scans' points, brought onto the grid as the data are), each solved as a
  // replicate is.  Two standard deviations of 100 and 60 values agree within about 3 x 11 %.
  ASSERT_EQ(MonteCarloSwStatistics(3.0f, 5.4f), 0);
  const double mcSpread = xMCSwStdDev;
  ASSERT_EQ(static_cast<int>(gTruth.size()), nScans);
  std::mt19937 gen(2024);
  std::normal_distribution<float> noise(0.0f, static_cast<float>(kSigma));
  std::vector<std::vector<float>> rows(nScans + 1, std::vector<float>(nGridPoints + 1));
  std::vector<float*> y(nScans + 1);
  std::vector<float> sw;
  bInContiSimplex = 0;
  bMonteCarloRunning = 1;
  for (int m = 0; m < 60; ++m) {
    for (int j = 1; j <= nScans; ++j) {
      const synthetic::Scan& s = gTruth[j - 1];
      std::vector<float> X(1, 0.0f), Y(1, 0.0f);
      X.insert(X.end(), s.r.begin(), s.r.end());
      for (float v : s.y) Y.push_back(v + noise(gen));
      InterpolateCurve(nGridPoints, pGridRadius, rows[j].data(), static_cast<int>(s.r.size()), X.data(),
                       Y.data());
      y[j] = rows[j].data();
    }
    ASSERT_TRUE(BuildMCRhsSelected(y.data()));
    RegularizeMaxEnt(ContiDegreesOfFreedom());
    CopySolutionToValues();
    ConvertAmplitudesToDensity();
    float area = 0, mean = 0, total = 0;
    IntegrateDistribution(3.0f, 5.4f, &area, &mean, &total);
    sw.push_back(mean);
  }
  bMonteCarloRunning = 0;
  double a = 0, ss = 0;
  for (float v : sw) a += v;
  a /= sw.size();
  for (float v : sw) ss += (v - a) * (v - a);
  const double spread = std::sqrt(ss / sw.size());
  EXPECT_NEAR(mcSpread, spread, 0.35 * spread);
  EXPECT_NEAR(a, 4.3, 0.01 * 4.3);
}

TEST_F(MonteCarloTest, AfterTheCommandTheDistributionIsThatOfTheDataAtP) {
  LoadFixture(true);  // with TI and RI noise
  SetGrid(0.5f, 12, 60, 0.68f);
  const std::vector<float> run = RunAtP();
  ASSERT_EQ(Run(8, 0.68f), kMCDone);
  EndMonteCarlo();
  EXPECT_EQ(ppMCDistRows, nullptr);
  EXPECT_EQ(limitUpper, nullptr);
  double scale = 0;
  for (int i = 1; i <= nMCDGridPoints; ++i) scale = std::max(scale, static_cast<double>(run[i]));
  for (int i = 1; i <= nMCDGridPoints; ++i) EXPECT_NEAR(pMCDValues[i], run[i], 1e-6 * scale) << i;
  EXPECT_EQ(bInContiSimplex, 1);  // until the next Run
}

// ---- Files of every replicate and the 2-D models ----------------------------------------------------

TEST_F(MonteCarloTest, EachReplicateGoesToItsFileAndTheTwoDimensionalBandUsesReplicatesOnly) {
  LoadFixture(false);
  SetGrid(0.5f, 12, 40, 0.68f);
  ASSERT_EQ(Run(3, 0.68f, true), kMCDone);
  for (int k = 0; k <= 3; ++k) {
    const auto rows = ReadPairs(File(std::to_string(k) + ".dat"));
    EXPECT_EQ(static_cast<int>(rows.size()), nMCDGridPoints) << k;
  }
  EXPECT_FALSE(std::filesystem::exists(File("4.dat")));
  EXPECT_FALSE(std::filesystem::exists(File("_sum.dat")));
  EndMonteCarlo();

  // c(s, f/f0) with three f/f0 values.
  bMCDinS = 0;
  bCsff0 = 1;
  pFitParams[10] = 1.0f;
  pFitParams[6] = 2.0f;
  pFitParams[8] = 3;
  SetGrid(1, 12, 20, 0.68f);
  ASSERT_EQ(Run(4, 0.68f), kMCDone);
  ASSERT_EQ(nMCDsResolution2D, 60);
  const std::vector<std::string> lines = testkit::SplitLines(testkit::ReadFile(File("_sum.dat")));
  for (const std::string& line : lines) EXPECT_EQ(testkit::NumbersIn(line).size(), 6u) << line;
  EXPECT_EQ(lines.size(), 60u);
  // Marginal row k is the c(s) of the 2-D row k (replicate k, not the best fit): the sum of the
  // amplitudes of each s over its f/f0 values, made a density by the cell of the even grid.
  const double step = 11.0 / 19;
  for (int k = 1; k <= 4; ++k)
    for (int i = 1; i <= 20; ++i) {
      const double cell = i == 1 || i == 20 ? step / 2 : step;
      const double amps = ppMCDistRows[k][i] + ppMCDistRows[k][i + 20] + ppMCDistRows[k][i + 40];
      EXPECT_NEAR(ppMCMarginalRows[k][i] * cell, amps, 1e-5 + 1e-5 * std::fabs(amps)) << k << ", " << i;
    }
  for (int i = 1; i <= 20; ++i) {
    double mean = 0;
    for (int k = 1; k <= 4; ++k) mean += ppMCMarginalRows[k][i];
    EXPECT_NEAR(pMCMean[i], mean / 4, 1e-6 * std::fabs(mean) + 1e-12) << i;
  }
}

// ---- Stops, refusals and failures ----------------------------------------------------------------

TEST_F(MonteCarloTest, AStopDuringAReplicateEndsTheLoopWithTheReplicatesDone) {
  LoadFixture(false);
  SetGrid(0.5f, 12, 40, 0.68f);
  const struct { int stopAt, kept, status; } cases[] = {{7, 6, kMCDone}, {2, 1, kMCNothing}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.stopAt);
    std::filesystem::remove(File("lim840.dat"));
    const std::string mark = "Monte-Carlo distribution #" + std::to_string(tc.stopAt) + " ";
    platform::SetStatusTextDisplay([&](int, int, const std::string& text) {
      if (text.rfind(mark, 0) == 0) bStopRequest = 1;  // a key while this replicate is being solved
    });
    EXPECT_EQ(Run(100, 0.68f), tc.status);
    EXPECT_EQ(nMCRows, tc.kept);
    EXPECT_EQ(bStopRequest.load(), 0);
    if (tc.status == kMCDone) {
      for (int i = 1; i <= nMCDGridPoints; ++i) {
        double mean = 0;
        for (int k = 1; k <= tc.kept; ++k) mean += ppMCDistRows[k][i];
        EXPECT_NEAR(pMCMean[i], mean / tc.kept, 1e-6 * std::fabs(mean) + 1e-12) << i;
        EXPECT_EQ(ppMCDistRows[tc.stopAt][i], 0.0f) << "the interrupted replicate is not kept";
      }
      EXPECT_TRUE(std::filesystem::exists(File("lim840.dat")));
    } else {
      EXPECT_FALSE(std::filesystem::exists(File("lim840.dat")));
      EXPECT_EQ(MonteCarloSwStatistics(3, 5), 1);
    }
    EndMonteCarlo();
    EXPECT_EQ(ppMCDistRows, nullptr);
    EXPECT_EQ(nMCRows, 0);
  }
}

TEST_F(MonteCarloTest, DataAndModelsWithoutAReplicateFormAreRefusedBeforeAnythingIsMade) {
  InstallSmallScanSet();
  const struct {
    const char* name;
    std::uint8_t* flag;
    std::uint8_t value;
    int status;
    const char* message;
  } cases[] = {
      {"intensity data", &bIntensityData, 1, kMCRefused, "not available for intensity data"},
      {"interference scans on their own radii", &bGridInterpolated, 1, kMCRefused, "on one radial grid"},
      {"fixed buffer signal", &bBufferSedCorrection, 1, kMCRefused, "not available for this model"},
      {"light-scattering time course", &bDLSIRhTimeCourse, 1, kMCRefused, "not available for this model"},
      {"no continuous model", &bContinuousModel, 0, kMCRefused, "not available for this model"},
      // Without the equilibrium library's profiles (this suite does not link it) the best fit has
      // no kernels.
      {"equilibrium data", &bEquilibriumData, 1, kMCBestFitFailed,
       "the equilibrium profiles are not available"},
  };
  bInterferenceData = 1;
  bAbsorbanceData = 0;
  bFitBufferSignal = 0;
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const std::uint8_t kept = *tc.flag;
    *tc.flag = tc.value;
    host.clear();
    EXPECT_EQ(Run(10, 0.68f), tc.status);
    *tc.flag = kept;
    if (*tc.message) {
      EXPECT_EQ(host.countContaining(tc.message), 1);
    }
    EXPECT_EQ(ppMCDistRows, nullptr);
    EXPECT_EQ(bMonteCarloRunning, 0);
    if (tc.status == kMCRefused) {
      EXPECT_EQ(pMCDGrid, nullptr) << "no grid made";
    }
  }
  bFitBufferSignal = 1;
  host.clear();
  for (int N : {1, 0, -5}) EXPECT_EQ(Run(N, 0.68f), kMCNothing);
  EXPECT_TRUE(host.asked().empty());
}

TEST_F(MonteCarloTest, MaximumEntropyFailuresInReplicatesAreToldOnceAfterTheRun) {
  LoadFixture(false);
  SetGrid(0.5f, 12, 40, 0.68f);
  SetMaxEntIterationLimit(1);
  host.clear();
  ASSERT_EQ(Run(3, 0.68f), kMCDone);
  EXPECT_EQ(nMCRegularizationFailures, 3);
  EXPECT_EQ(host.countContaining("the maximum-entropy regularization failed in 3 of 3 replicates"), 1);
  EXPECT_EQ(host.countContaining("too many iterations"), 0);
  bRegShowBoth = 1;
  SetMaxEntIterationLimit(0);
  host.clear();
  ASSERT_EQ(Run(2, 0.68f), kMCDone);
  ASSERT_FALSE(host.asked().empty());
  EXPECT_EQ(host.asked().front().text, "only calculating for maximum entropy regularization");
  EXPECT_EQ(host.asked().front().caption, "Monte Carlo for Distributions");
}

// The run computes with its settings value, not with the stored state it differs from: replicates
// regularized at the settings' level give the band of a run whose stored level is that one, bit for
// bit (the same seeded noise), and not the band of the stored level; the stored level stays.
TEST_F(MonteCarloTest, TheReplicatesAreRegularizedAtTheLevelOfTheSettings) {
  LoadFixture(false);
  const auto band = [] {
    std::vector<float> b(pMCLower + 1, pMCLower + nMCDGridPoints + 1);
    b.insert(b.end(), pMCUpper + 1, pMCUpper + nMCDGridPoints + 1);
    return b;
  };
  SetGrid(0.5f, 12, 40, 0.95f);
  ASSERT_EQ(Run(4, 0.68f), kMCDone);
  const std::vector<float> at95 = band();
  SetGrid(0.5f, 12, 40, 0.68f);
  ASSERT_EQ(Run(4, 0.68f), kMCDone);
  const std::vector<float> at68 = band();
  ASSERT_FALSE(SameBits(at68, at95)) << "the level does not change the band of this case";

  auto settings = MonteCarloSettingsFromGlobals(4, 0.68f, blank, false);
  settings.regularization.P = 0.95f;
  SeedGasdev(49);
  ASSERT_EQ(MonteCarloDistributions(settings), kMCDone);
  EXPECT_TRUE(SameBits(band(), at95));
  EXPECT_EQ(xRegConfidenceLevel, 0.68f);
  EXPECT_EQ(pFitParams[2], 0.68f);
}

}  // namespace
