#include "distrib/monte_carlo.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <vector>

#include "distrib/conti_grid.h"
#include "distrib/conti_results.h"
#include "distrib/conti_run.h"
#include "distrib/distribution_display.h"
#include "distrib/distribution_files.h"
#include "distrib/fitted_curves.h"
#include "distrib/globals.h"
#include "distrib/integrate_distribution.h"
#include "distrib/maxent.h"
#include "distrib/mc_rhs.h"
#include "distrib/model_families.h"
#include "distrib/normal_equations.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "fit/rmsd.h"
#include "lammsystems/globals.h"
#include "numerics/interpolation.h"
#include "numerics/random.h"
#include "numerics/select_kth.h"
#include "platform/core/debug_log.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

constexpr const char* kCaption = "Monte Carlo for Distributions";

MCReplicateObserver gObserver;

// The folder of the run's files (with a trailing separator) and whether the run's system in the
// block is that of the loaded data, ready for EndMonteCarlo.
std::string gFolder;
bool gDataSystemReady = false;

// Blocks of the tables: one zero-filled float block per table with its row pointers.
std::vector<float*> gRowPointers, gMarginalPointers;
float* gRowBlock = nullptr;
float* gMarginalBlock = nullptr;
float* gBandBlock = nullptr;

void Tell(const std::string& text) {
  if (SerialFitRun().bSerialFitRunning) return;
  platform::MessageBox(kCaption, text, platform::Icon::None, platform::Buttons::OK, true);
}

int Width() { return IsTwoDimensionalModel() ? nMCDsResolution2D : nMCDGridPoints; }

std::string FileName(const char* base) { return gFolder + base + ".dat"; }

// The current distribution into its file: the 2-D values in six columns, else the curve.
void WriteDistributionFile(const std::string& path) {
  if (IsTwoDimensionalModel())
    Write2DDistributionFile(path);
  else
    WriteDistributionCurveFile(path);
}

// The tables' rows the statistics read.
float** StatisticsRows() { return IsTwoDimensionalModel() ? ppMCMarginalRows : ppMCDistRows; }

bool TablesReady() { return StatisticsRows() && nMCRows >= 2 && nMCDGridPoints >= 1; }

// An index of an order statistic, floor(n f), kept inside 1..n.
int OrderIndex(int n, double f) {
  const double k = std::floor(n * f);
  if (!(k >= 1)) return 1;
  if (k > n) return n;
  return static_cast<int>(k);
}

// ---- Work arrays of a run: the best fit and the replicate on the common grid -------------------

class ReplicateArrays {
 public:
  ReplicateArrays() : S_(nScans), R_(nGridPoints) {
    const std::size_t row = static_cast<std::size_t>(R_) + 1;
    fit_.assign(static_cast<std::size_t>(S_) * row, 0.0f);
    rep_.assign(static_cast<std::size_t>(S_) * row, 0.0f);
    noise.resize(static_cast<std::size_t>(S_) + 1);
    fitRows_.assign(static_cast<std::size_t>(S_) + 1, nullptr);
    repRows_.assign(static_cast<std::size_t>(S_) + 1, nullptr);
    for (int j = 1; j <= S_; ++j) {
      fitRows_[j] = fit_.data() + static_cast<std::size_t>(j - 1) * row;
      repRows_[j] = rep_.data() + static_cast<std::size_t>(j - 1) * row;
    }
  }
  float* const* fit() const { return fitRows_.data(); }
  float* const* replicate() const { return repRows_.data(); }
  std::vector<const float*> NoiseRows() const {
    std::vector<const float*> rows(noise.size(), nullptr);
    for (std::size_t j = 1; j < noise.size(); ++j) rows[j] = noise[j].data();
    return rows;
  }

  // The best fit on the grid, composed as the fitted curves are (fitted_curves.h): the noise of the
  // model (TI profile, RI offset or baseline) plus sum_i x_i K_i(j, r), without interpolation.
  void SaveBestFit() {
    const NoiseModel model = SelectedNoiseModel();
    const bool ti = model == NoiseModel::TIRI || model == NoiseModel::TI;
    const bool ri = model == NoiseModel::TIRI || model == NoiseModel::RI;
    const int n = ContiKernelCount();
    std::vector<double> sum(static_cast<std::size_t>(R_) + 1);
    for (int j = 1; j <= S_; ++j) {
      std::fill(sum.begin(), sum.end(), 0.0);
      for (int i = 1; i <= n; ++i) {
        const double x = pMCDSolution[i];
        if (x == 0) continue;
        const float* K = ppMCDKernel[i][j];
        for (int r = 1; r <= R_; ++r) sum[r] += x * K[r];
      }
      float* out = fitRows_[j];
      for (int r = 1; r <= R_; ++r) {
        const float offset = ti ? pTINoise[r] + (ri ? pRINoise[j] : 0.0f) : (ri ? pRINoise[j] : xBaseline);
        out[r] = offset + static_cast<float>(sum[r]);
      }
    }
  }

  // Replicate = best fit + independent Gaussian noise of sigma drawn at every point of every scan
  // (scan by scan, point by point) and brought onto the grid as the data are: on a shared grid the
  // points are the grid's, an interpolated grid takes the noise by the same interpolation as the
  // data (so that the replicate's noise has the data's correlation on the grid).
  void MakeReplicate(float sigma) {
    for (int j = 1; j <= S_; ++j) {
      const int m = LoadedScans().Points(j);
      std::vector<float>& scanNoise = noise[j];
      scanNoise.assign(static_cast<std::size_t>(m) + 1, 0.0f);
      for (int p = 1; p <= m; ++p) scanNoise[p] = gasdev(sigma);
      float* out = repRows_[j];
      if (bGridInterpolated) {
        grid_.assign(static_cast<std::size_t>(R_) + 1, 0.0f);
        InterpolateCurve(R_, pGridRadius, grid_.data(), m, LoadedScans().Radius(j), scanNoise.data());
        for (int r = 1; r <= R_; ++r) out[r] = fitRows_[j][r] + grid_[r];
      } else {
        for (int r = 1; r <= R_; ++r) out[r] = fitRows_[j][r] + (r <= m ? scanNoise[r] : 0.0f);
      }
    }
  }

 private:
  int S_, R_;
  std::vector<float> fit_, rep_;
  std::vector<float*> fitRows_, repRows_;
  std::vector<float> grid_;
  std::vector<std::vector<float>> noise;  // [1..nScans][1..points]: the noise of the replicate
};

// ---- Steps of the run ---------------------------------------------------------------------------

// The refusals of data and models without a replicate form; true when the run must end.
bool Refused() {
  if (!bContinuousModel) {
    Tell("Monte-Carlo statistics of distributions are not available for this model");
    return true;
  }
  if (bIntensityData) {
    Tell("Monte-Carlo statistics of distributions are not available for intensity data");
    return true;
  }
  if (bInterferenceData && !bAbsorbanceData && bGridInterpolated) {
    Tell("Monte-Carlo statistics of distributions need interference scans on one radial grid");
    return true;
  }
  if ((bBufferSedCorrection && !bFitBufferSignal) || bDLSIRhTimeCourse) {
    Tell("Monte-Carlo statistics of distributions are not available for this model");
    return true;
  }
  return false;
}

// The unregularized best fit (a silent run at P = 0) and its curves; false when it failed.
bool BestFit() {
  ContiRunSettings unregularized = ContiRunSettingsFromGlobals();
  unregularized.regularization = RegularizationRequest{0, true};
  RunContiSed(unregularized);
  if (!bContiSystemSolved || !hNeqBlock || !pMCDSolution || !pMCDValues || bStopRequest.load()) return false;
  CopySolutionToValues();
  ConvertAmplitudesToDensity();
  if (CalculateppAFit() != 0) return false;
  xMCNoiseRmsd = CalculateRmsd();
  return true;
}

// The regularization of a replicate at the model's P, as an evaluation of the run's best fit.
void RegularizeReplicate(const MonteCarloSettings& settings) {
  nMCDRegPoints = nMCDGridPoints;
  const float nu = ContiDegreesOfFreedom();
  const RegularizationRequest& request = settings.regularization;
  if (IsTwoDimensionalModel())
    RegularizeTikhonov(nu, request);
  else if (settings.maximumEntropy)
    RegularizeMaxEnt(nu, request);
  else
    RegularizeTikhonov(nu, request);
}

// The solution as displayed into row k (and the marginal row k of the 2-D models).
void StoreRow(int k) {
  CopySolutionToValues();
  ConvertAmplitudesToDensity();
  const int w = Width();
  if (IsTwoDimensionalModel()) {
    std::copy(pMCD2DValues + 1, pMCD2DValues + w + 1, ppMCDistRows[k] + 1);
    std::copy(pMCDValues + 1, pMCDValues + nMCDGridPoints + 1, ppMCMarginalRows[k] + 1);
  } else {
    std::copy(pMCDValues + 1, pMCDValues + w + 1, ppMCDistRows[k] + 1);
  }
}

// A stop of the loop: a key seen at this poll or a stop request raised meanwhile.
bool StopSeen() { return KeyWasPressed() || bStopRequest.load(); }

// The replicates; returns the number completed.
int Replicates(const MonteCarloSettings& settings, ReplicateArrays& arrays) {
  const int N = settings.replicates;
  char text[64];
  int done = 0;
  for (int k = 1; k <= N; ++k) {
    nMCReplicate = k;
    std::snprintf(text, sizeof text, "Monte-Carlo distribution #%d   ", k);
    if (!FitRun().bFitInProgress) platform::ShowStatusText(10, 70, text);
    arrays.MakeReplicate(xMCNoiseRmsd);
    if (gObserver) gObserver(k, arrays.replicate(), arrays.fit(), arrays.NoiseRows().data());
    if (!BuildMCRhsSelected(arrays.replicate())) break;
    RegularizeReplicate(settings);
    if (StopSeen()) break;  // this replicate may have been cut short: it is not kept
    StoreRow(k);
    if (settings.writeEach) WriteDistributionFile(FileName(std::to_string(k).c_str()));
    done = k;
  }
  return done;
}

// The sum of the replicates' 2-D distributions and of their marginals, and the "_sum" file.
void WriteTwoDimensionalSum() {
  const int w = Width();
  for (int i = 1; i <= w; ++i) {
    double s = 0;
    for (int k = 1; k <= nMCRows; ++k) s += ppMCDistRows[k][i];
    pMCD2DValues[i] = static_cast<float>(s);
  }
  for (int i = 1; i <= nMCDGridPoints; ++i) {
    double s = 0;
    for (int k = 1; k <= nMCRows; ++k) s += ppMCMarginalRows[k][i];
    pMCDValues[i] = static_cast<float>(s);
  }
  Write2DDistributionFile(FileName("_sum"));
}

void FreeBlock(float*& block) {
  delete[] block;
  block = nullptr;
}

// Mean and standard deviation (divisor n) and the 68% interval of v[1..n].
struct Summary {
  float mean = 0, stddev = 0, low = 0, high = 0;
};

Summary Summarize(std::vector<float>& v, int n) {
  Summary s;
  if (n < 1) return s;
  double sum = 0;
  for (int i = 1; i <= n; ++i) sum += v[i];
  const double mean = sum / n;
  double ss = 0;
  for (int i = 1; i <= n; ++i) ss += (v[i] - mean) * (v[i] - mean);
  s.mean = static_cast<float>(mean);
  s.stddev = static_cast<float>(std::sqrt(ss / n));
  // (1 - 0.68)/2 and 0.68 + (1 - 0.68)/2 in double.
  s.low = SelectKthSmallest(OrderIndex(n, (1 - 0.68) / 2), n, v.data());
  s.high = SelectKthSmallest(OrderIndex(n, 0.68 + (1 - 0.68) / 2), n, v.data());
  return s;
}

}  // namespace

void SetMCReplicateObserver(MCReplicateObserver observer) { gObserver = std::move(observer); }

bool AllocMCTables(int N) {
  FreeMCTables();
  const int w = Width();
  const int rows = N + 1;
  if (N < 1 || w < 1 || nMCDGridPoints < 1) return false;
  const std::size_t row = static_cast<std::size_t>(w) + 1;
  gRowBlock = new (std::nothrow) float[static_cast<std::size_t>(rows) * row]();
  gBandBlock = new (std::nothrow) float[3 * row]();
  const bool twoD = IsTwoDimensionalModel();
  const std::size_t mrow = static_cast<std::size_t>(nMCDGridPoints) + 1;
  if (twoD) gMarginalBlock = new (std::nothrow) float[static_cast<std::size_t>(rows) * mrow]();
  if (!gRowBlock || !gBandBlock || (twoD && !gMarginalBlock)) {
    FreeBlock(gRowBlock);
    FreeBlock(gBandBlock);
    FreeBlock(gMarginalBlock);
    return false;
  }
  gRowPointers.assign(static_cast<std::size_t>(rows) + 1, nullptr);
  for (int k = 1; k <= rows; ++k) gRowPointers[k] = gRowBlock + static_cast<std::size_t>(k - 1) * row;
  ppMCDistRows = gRowPointers.data();
  if (twoD) {
    gMarginalPointers.assign(static_cast<std::size_t>(rows) + 1, nullptr);
    for (int k = 1; k <= rows; ++k)
      gMarginalPointers[k] = gMarginalBlock + static_cast<std::size_t>(k - 1) * mrow;
    ppMCMarginalRows = gMarginalPointers.data();
  }
  pMCMean = gBandBlock;
  pMCLower = gBandBlock + row;
  pMCUpper = gBandBlock + 2 * row;
  nMCAllocatedRows = rows;
  nMCTableWidth = w;
  nMCRows = N;
  return true;
}

void FreeMCTables() {
  FreeBlock(gRowBlock);
  FreeBlock(gMarginalBlock);
  FreeBlock(gBandBlock);
  gRowPointers.clear();
  gMarginalPointers.clear();
  ppMCDistRows = ppMCMarginalRows = nullptr;
  pMCMean = pMCLower = pMCUpper = nullptr;
  nMCRows = nMCAllocatedRows = nMCTableWidth = 0;
  gFolder.clear();
}

void AddMCLimitCurves() {
  if (pMCUpper && pMCLower) AddDistributionLimitCurves(pMCUpper, pMCLower, nMCDGridPoints);
}

void RemoveMCLimitCurves() { RemoveDistributionLimitCurves(); }

MonteCarloSettings MonteCarloSettingsFromGlobals(int N, float c, const std::string& path, bool writeEach) {
  MonteCarloSettings settings;
  settings.replicates = N;
  settings.confidence = c;
  settings.path = path;
  settings.writeEach = writeEach;
  settings.regularization = RegularizationRequest{xRegConfidenceLevel, true};
  settings.maximumEntropy = bRegMaxEnt || bRegShowBoth;
  settings.bothShown = bRegShowBoth != 0;
  return settings;
}

int MonteCarloDistributions(int N, float c, const std::string& path, bool writeEach) {
  return MonteCarloDistributions(MonteCarloSettingsFromGlobals(N, c, path, writeEach));
}

int MonteCarloDistributions(const MonteCarloSettings& settings) {
  const int N = settings.replicates;
  gDataSystemReady = false;
  if (settings.bothShown) Tell("only calculating for maximum entropy regularization");
  if (nScans < 1 || N <= 1) return kMCNothing;
  if (Refused()) return kMCRefused;
  bMonteCarloRunning = 1;
  nMCReplicate = 0;
  nMCRegularizationFailures = 0;
  bSyntheticDistribution = 0;
  bInContiSimplex = 1;
  bStopRequest = 0;
  struct RunningFlag {
    ~RunningFlag() { bMonteCarloRunning = 0; }
  } running;
  WriteDebugLog("\nEntering MonteCarloDistributions");
  if (!SetupContiGrid()) return kMCBestFitFailed;
  if (!AllocMCTables(N)) return kMCNoMemory;
  if (!SerialFitRun().bSerialFitRunning) AddMCLimitCurves();
  if (!BestFit()) {
    FreeMCTables();
    RemoveMCLimitCurves();
    bStopRequest = 0;
    return kMCBestFitFailed;
  }
  ReplicateArrays arrays;
  arrays.SaveBestFit();
  gFolder = std::filesystem::path(settings.path).parent_path().string();
  if (!gFolder.empty() && gFolder.back() != '/') gFolder += '/';
  StoreRow(1);
  if (settings.writeEach) WriteDistributionFile(FileName("0"));

  const int done = Replicates(settings, arrays);
  nMCRows = done;
  bStopRequest = 0;
  bMonteCarloRunning = 0;
  // The loaded data's right-hand side back in the block, for the end of the command.
  gDataSystemReady = BuildMCRhsSelected(ppGridSignal);
  WriteDebugLog(" --> MonteCarloDistributions done");
  if (nMCRegularizationFailures > 0) {
    char text[160];
    std::snprintf(text, sizeof text, "the maximum-entropy regularization failed in %d of %d replicates",
                  nMCRegularizationFailures, done);
    Tell(text);
  }
  if (done < 2) return kMCNothing;
  if (!SerialFitRun().bSerialFitRunning) {
    if (IsTwoDimensionalModel()) WriteTwoDimensionalSum();
    MonteCarloPercentiles(settings.confidence);
  }
  return kMCDone;
}

void MonteCarloPercentiles(float c) {
  if (!TablesReady() || !pMCMean || !pMCDValues) return;
  float** T = StatisticsRows();
  const int N = nMCRows;
  const double cd = c;
  const int lowK = OrderIndex(N, (1 - cd) / 2);
  const int highK = OrderIndex(N, (1 - cd) / 2 + cd);
  std::vector<float> work(static_cast<std::size_t>(N) + 1);
  for (int i = 1; i <= nMCDGridPoints; ++i) {
    double sum = 0;
    for (int k = 1; k <= N; ++k) {
      work[k] = T[k][i];
      sum += work[k];
    }
    pMCMean[i] = static_cast<float>(sum / N);
    pMCLower[i] = SelectKthSmallest(lowK, N, work.data());
    pMCUpper[i] = SelectKthSmallest(highK, N, work.data());
  }
  if (SerialFitRun().bSerialFitRunning) return;
  const int n = nMCDGridPoints;
  if (!gFolder.empty()) {
    char name[32];
    std::copy(pMCUpper + 1, pMCUpper + n + 1, pMCDValues + 1);
    std::snprintf(name, sizeof name, "lim%3.0f", ((1 - cd) / 2 + cd) * 1000);
    WriteDistributionCurveFile(FileName(name));
    std::copy(pMCLower + 1, pMCLower + n + 1, pMCDValues + 1);
    std::snprintf(name, sizeof name, "lim%3.0f", (1 - cd) / 2 * 1000);
    WriteDistributionCurveFile(FileName(name));
    std::copy(pMCMean + 1, pMCMean + n + 1, pMCDValues + 1);
    WriteDistributionCurveFile(FileName("mean"));
  }
  std::copy(pMCMean + 1, pMCMean + n + 1, pMCDValues + 1);
  RedrawDistributionDisplay();
}

int MonteCarloSwStatistics(float smin, float smax) {
  if (!TablesReady() || !pMCDValues) return 1;
  float** T = StatisticsRows();
  const int N = nMCRows;
  const int n = nMCDGridPoints;
  std::vector<float> kept(pMCDValues + 1, pMCDValues + n + 1);
  std::vector<float> sw(static_cast<std::size_t>(N) + 1), area(static_cast<std::size_t>(N) + 1);
  int m = 0;
  for (int j = 1; j <= N; ++j) {
    std::copy(T[j] + 1, T[j] + n + 1, pMCDValues + 1);
    float a = 0, mean = 0, total = 0;
    IntegrateDistribution(smin, smax, &a, &mean, &total);
    area[j] = a;
    if (a > 0) sw[++m] = mean;
  }
  std::copy(kept.begin(), kept.end(), pMCDValues + 1);
  const Summary s = Summarize(sw, m);
  const Summary c = Summarize(area, N);
  xMCSwMean = s.mean;
  xMCSwStdDev = s.stddev;
  xMCSwLow = s.low;
  xMCSwHigh = s.high;
  xMCAreaMean = c.mean;
  xMCAreaStdDev = c.stddev;
  xMCAreaLow = c.low;
  xMCAreaHigh = c.high;
  if (!SerialFitRun().bSerialFitRunning) {
    char text[600];
    std::snprintf(
        text, sizeof text,
        "average sw = %.6f\n 0.68%% confidence interval from %.6f to %.6f\navg error = %.6f\n(simple "
        "stddev of all values = %.6f, assuming Gaussian distributed error)\naverage c = %.4f, "
        "confidence interval from %.6f to %.6f",
        s.mean, s.low, s.high, (s.high - s.low) / 2, s.stddev, c.mean, c.low, c.high);
    Tell(text);
  }
  return 0;
}

int MonteCarloDistributionsAndSw(int N, float c, float smin, float smax, const std::string& path,
                                 bool writeEach) {
  const int status = MonteCarloDistributions(N, c, path, writeEach);
  if (status != kMCDone) return status;
  MonteCarloSwStatistics(smin, smax);
  return status;
}

void EndMonteCarlo() {
  FreeMCTables();
  RemoveMCLimitCurves();
  if (!gDataSystemReady || !hNeqBlock || !pMCDSolution) return;
  gDataSystemReady = false;
  bStopRequest = 0;
  RegularizeContiSolution(
      RegularizationRequest{xRegConfidenceLevel, false});  // the data's own, with its boxes
  FinishContiRun();
}
