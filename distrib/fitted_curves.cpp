#include "distrib/fitted_curves.h"

#include <algorithm>
#include <vector>

#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "distrib/normal_equations.h"
#include "fit/globals.h"
#include "fit/nonlinear_detection.h"
#include "numerics/interpolation.h"
#include "scandata/globals.h"

namespace {

bool SystemReady(int n) {
  return hNeqBlock && ppMCDKernel && n >= 1 && n <= nNeqBlockRows && n <= nKernelBlockRows && nScans >= 1 &&
         nGridPoints >= 1 && ppScanFit && ppScanSpeciesSignal && pTINoise && pRINoise;
}

// sum_i x_i K_i(j, r) + (fixed form: K_1) on the common grid, for i = first..n.
void ModelOnGrid(int j, int first, int n, std::vector<float>& out) {
  std::vector<double> sum(static_cast<std::size_t>(nGridPoints) + 1, 0.0);
  for (int i = first; i <= n; ++i) {
    const double x = pMCDSolution[i];
    if (x == 0) continue;
    const float* K = ppMCDKernel[i][j];
    for (int r = 1; r <= nGridPoints; ++r) sum[r] += x * K[r];
  }
  if (first == 2)
    for (int r = 1; r <= nGridPoints; ++r) sum[r] += ppMCDKernel[1][j][r];
  out.assign(sum.size(), 0.0f);
  for (int r = 1; r <= nGridPoints; ++r) out[r] = static_cast<float>(sum[r]);
}

// Adds the grid profile interpolated onto scan j's radii to its fit (through the species work row).
void AddInterpolated(int j, const std::vector<float>& grid) {
  const int m = pnScanPoints[j];
  float* work = ppScanSpeciesSignal[j];
  std::fill(work + 1, work + m + 1, 0.0f);
  InterpolateCurve(m, ppScanRadius[j], work, nGridPoints, pGridRadius, grid.data());
  for (int p = 1; p <= m; ++p) ppScanFit[j][p] += work[p];
}

void SetBaseline(float value) {
  xBaseline = value;
  if (pFitParams) pFitParams[15] = value;
}

}  // namespace

int CalculateppAFit() {
  const int n = ContiKernelCount();
  if (!SystemReady(n)) return -1;
  const NoiseModel model = SelectedNoiseModel();
  const int first = bMCDFirstFixed ? 2 : 1;
  const double* x = pMCDSolution;
  const bool ti = model == NoiseModel::TIRI || model == NoiseModel::TI;
  const bool ri = model == NoiseModel::TIRI || model == NoiseModel::RI;
  if (ti || ri) SetBaseline(0);
  for (int r = 1; r <= nGridPoints; ++r) {
    double t = 0;
    if (ti) {
      t = pTIDataMean[r] - (model == NoiseModel::TIRI ? xDataMean : 0.0);
      for (int i = first; i <= n; ++i)
        t -= x[i] * (ppTIKernelMean[i][r] - (model == NoiseModel::TIRI ? pBaselineKernelMean[i] : 0.0));
    }
    pTINoise[r] = static_cast<float>(t);
  }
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
  std::vector<float> grid;
  for (int k = 1; k <= nScans; ++k) {
    const int j = pnScanOrder ? pnScanOrder[k] : k;
    const int m = pnScanPoints[j];
    float* fit = ppScanFit[j];
    if (ti) {
      std::fill(fit + 1, fit + m + 1, 0.0f);
      InterpolateCurve(m, ppScanRadius[j], fit, nGridPoints, pGridRadius, pTINoise);
      if (ri)
        for (int p = 1; p <= m; ++p) fit[p] += pRINoise[j];
    } else {
      const float start = ri ? pRINoise[j] : xBaseline;
      std::fill(fit + 1, fit + m + 1, start);
    }
    ModelOnGrid(j, first, n, grid);
    AddInterpolated(j, grid);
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
  std::vector<float> grid;
  for (int j = std::max(1, nContiFirstScan); j <= std::min(nScans, nContiLastScan); ++j) {
    std::fill(ppScanFit[j] + 1, ppScanFit[j] + pnScanPoints[j] + 1, xBaseline);
    ModelOnGrid(j, 1, n, grid);
    AddInterpolated(j, grid);
  }
}
