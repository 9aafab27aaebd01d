#include "distrib/fitted_curves.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "distrib/normal_equations.h"
#include "fit/globals.h"
#include "fit/nonlinear_detection.h"
#include "numerics/interpolation.h"
#include "platform/core/preference_files.h"
#include "platform/core/worker_thread.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

bool SystemReady(int n) {
  return hNeqBlock && ppMCDKernel && n >= 1 && n <= nNeqBlockRows && n <= nKernelBlockRows && nScans >= 1 &&
         nGridPoints >= 1 && ppScanFit && ppScanSpeciesSignal && pTINoise && pRINoise;
}

typedef double v4d __attribute__((vector_size(32)));
typedef float v4f __attribute__((vector_size(16)));

// sum[r] += x_a K_a[r] for each of the `count` kernels in turn, r = 1..R: each element gets the
// same products in the same order as one kernel after the other, four radii at a time.
void AddKernels(const double* x, const float* const* K, int count, int R, double* sum) {
  int r = 1;
  for (; r + 3 <= R; r += 4) {
    v4d s;
    std::memcpy(&s, sum + r, sizeof s);
    for (int a = 0; a < count; ++a) {
      v4f k;
      std::memcpy(&k, K[a] + r, sizeof k);
      const v4d xa{x[a], x[a], x[a], x[a]};
      s += xa * __builtin_convertvector(k, v4d);
    }
    std::memcpy(sum + r, &s, sizeof s);
  }
  for (; r <= R; ++r)
    for (int a = 0; a < count; ++a) sum[r] += x[a] * K[a][r];
}

// The kernels of the model sums: those with x_i != 0 for i = first..n, in ascending order.
struct ModelTerms {
  std::vector<double> x;
  std::vector<int> i;
};

ModelTerms NonZeroTerms(int first, int n) {
  ModelTerms t;
  for (int i = first; i <= n; ++i)
    if (pMCDSolution[i] != 0) {
      t.x.push_back(pMCDSolution[i]);
      t.i.push_back(i);
    }
  return t;
}

// sum_i x_i K_i(j, r) (+ K_1 in the fixed form) on the common grid for the scans j0..j1, into
// sums[(j - j0) * (R + 1) + r]: the terms eight at a time, each batch over the scans of the range
// in turn, so that every kernel is read in its storage order; every element gets the terms in
// ascending order.
void ModelOnGrid(int j0, int j1, const ModelTerms& terms, bool fixedFirst, std::vector<double>& sums) {
  const int R = nGridPoints;
  const std::size_t row = static_cast<std::size_t>(R) + 1;
  sums.assign(static_cast<std::size_t>(j1 - j0 + 1) * row, 0.0);
  constexpr int kBatch = 8;
  const int count = static_cast<int>(terms.x.size());
  for (int a0 = 0; a0 < count; a0 += kBatch) {
    const int batch = std::min(kBatch, count - a0);
    const float* K[kBatch];
    for (int j = j0; j <= j1; ++j) {
      for (int a = 0; a < batch; ++a) K[a] = ppMCDKernel[terms.i[static_cast<std::size_t>(a0 + a)]][j];
      AddKernels(&terms.x[static_cast<std::size_t>(a0)], K, batch, R,
                 &sums[static_cast<std::size_t>(j - j0) * row]);
    }
  }
  if (fixedFirst)
    for (int j = j0; j <= j1; ++j)
      for (int r = 1; r <= R; ++r) sums[static_cast<std::size_t>(j - j0) * row + r] += ppMCDKernel[1][j][r];
}

// The float grid profile of one scan's sums.
void ToGrid(const double* sum, std::vector<float>& out) {
  out.assign(static_cast<std::size_t>(nGridPoints) + 1, 0.0f);
  for (int r = 1; r <= nGridPoints; ++r) out[r] = static_cast<float>(sum[r]);
}

// Adds the grid profile interpolated onto scan j's radii to its fit (through the species work row).
void AddInterpolated(int j, const std::vector<float>& grid) {
  const ScanSetView scans = LoadedScans();
  const int m = scans.Points(j);
  float* work = ppScanSpeciesSignal[j];
  std::fill(work + 1, work + m + 1, 0.0f);
  InterpolateCurve(m, scans.Radius(j), work, nGridPoints, pGridRadius, grid.data());
  for (int p = 1; p <= m; ++p) ppScanFit[j][p] += work[p];
}

void SetBaseline(float value) {
  xBaseline = value;
  if (pFitParams) pFitParams[15] = value;
}

}  // namespace

int CalculateppAFit() { return CalculateppAFit(NeqSettingsFromGlobals(), LoadedScans()); }

int CalculateppAFit(const NeqSettings& noise, const ScanSetView& scans) {
  const int n = ContiKernelCount();
  if (!SystemReady(n)) return -1;
  const NoiseModel model = SelectedNoiseModel(noise);
  const int first = bMCDFirstFixed ? 2 : 1;
  const double* x = pMCDSolution;
  const bool ti = model == NoiseModel::TIRI || model == NoiseModel::TI;
  const bool ri = model == NoiseModel::TIRI || model == NoiseModel::RI;
  if (ti || ri) SetBaseline(0);
  // The TI noise at every radius: its data mean less the kernels' means in ascending order, the
  // kernels in the outer loop so that each kernel's means are read in their storage order.
  std::vector<double> tiNoise(static_cast<std::size_t>(nGridPoints) + 1, 0.0);
  if (ti) {
    const double dataShift = model == NoiseModel::TIRI ? xDataMean : 0.0;
    for (int r = 1; r <= nGridPoints; ++r) tiNoise[r] = pTIDataMean[r] - dataShift;
    for (int i = first; i <= n; ++i) {
      const double xi = x[i], shift = model == NoiseModel::TIRI ? pBaselineKernelMean[i] : 0.0;
      const double* mean = ppTIKernelMean[i];
      for (int r = 1; r <= nGridPoints; ++r) tiNoise[r] -= xi * (mean[r] - shift);
    }
  }
  for (int r = 1; r <= nGridPoints; ++r) pTINoise[r] = static_cast<float>(tiNoise[r]);
  for (int j = 1; j <= nScans; ++j) {
    double u = 0;
    if (ri) {
      u = pRIDataMean[j];
      for (int i = first; i <= n; ++i) u -= x[i] * ppRIKernelMean[i][j];
    }
    pRINoise[j] = static_cast<float>(u);
  }
  if (model == NoiseModel::Baseline) {
    double b = xDataMean;
    for (int i = 1; i <= n; ++i) b -= x[i] * pBaselineKernelMean[i];
    SetBaseline(static_cast<float>(b));
  }
  // Each scan's fit is its own (its fit and species work rows): ranges of scans are shared among
  // the threads, with the same result however they are cut.
  const float baseline = xBaseline;
  const ModelTerms terms = NonZeroTerms(first, n);
  auto fitScans = [&](int j0, int j1) {
    std::vector<double> sums;
    std::vector<float> grid;
    ModelOnGrid(j0, j1, terms, first == 2, sums);
    for (int j = j0; j <= j1; ++j) {
      const int m = scans.Points(j);
      float* fit = ppScanFit[j];
      if (ti) {
        std::fill(fit + 1, fit + m + 1, 0.0f);
        InterpolateCurve(m, scans.Radius(j), fit, nGridPoints, pGridRadius, pTINoise);
        if (ri)
          for (int p = 1; p <= m; ++p) fit[p] += pRINoise[j];
      } else {
        const float start = ri ? pRINoise[j] : baseline;
        std::fill(fit + 1, fit + m + 1, start);
      }
      ToGrid(&sums[static_cast<std::size_t>(j - j0) * (static_cast<std::size_t>(nGridPoints) + 1)], grid);
      AddInterpolated(j, grid);
    }
  };
  // Handing a share to a kept worker thread costs about as much as some hundred thousand of these
  // products: a share for every quarter million of them.  The calling thread takes the last share.
  const long products = static_cast<long>(terms.x.size()) * nScans * nGridPoints;
  const int threads =
      bMultiThreading ? static_cast<int>(std::min<long>({nThreads, nScans, 1 + products / 250000})) : 1;
  if (threads < 2) {
    fitScans(1, nScans);
  } else {
    auto share = [&](int t) {
      return std::pair{1 + static_cast<int>(static_cast<long>(nScans) * t / threads),
                       static_cast<int>(static_cast<long>(nScans) * (t + 1) / threads)};
    };
    std::vector<std::unique_ptr<platform::WorkerThread>> workers;
    for (int t = 0; t + 1 < threads; ++t) {
      const auto [j0, j1] = share(t);
      workers.push_back(std::make_unique<platform::WorkerThread>());
      // Copied into new names: clang before 16 cannot capture a structured binding,
      // which C++20 allows.
      workers.back()->Start([&fitScans, j0 = j0, j1 = j1] { fitScans(j0, j1); });
    }
    const auto [j0, j1] = share(threads - 1);
    fitScans(j0, j1);
    for (auto& w : workers) w->Join();
  }
  TransformModelNonlinearDetection();
  return 0;
}

void CalculateScanRangeFit() {
  const int n = nMCDGridPoints;
  if (!SystemReady(n)) return;
  double b = xDataMean;
  for (int i = 1; i <= n; ++i) b -= pMCDSolution[i] * pBaselineKernelMean[i];
  SetBaseline(static_cast<float>(b));
  std::vector<double> sum;
  std::vector<float> grid;
  const ModelTerms terms = NonZeroTerms(1, n);
  for (int j = std::max(1, nContiFirstScan); j <= std::min(nScans, nContiLastScan); ++j) {
    std::fill(ppScanFit[j] + 1, ppScanFit[j] + LoadedScans().Points(j) + 1, xBaseline);
    ModelOnGrid(j, j, terms, false, sum);
    ToGrid(sum.data(), grid);
    AddInterpolated(j, grid);
  }
}
