#include "distrib/mc_rhs.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "fit/globals.h"
#include "platform/core/preference_files.h"
#include "scandata/globals.h"

namespace {

// The centring of one right-hand side, as the assembly of the normal equations forms it.
struct RhsPlan {
  NoiseModel model = NoiseModel::None;
  int n = 0, S = 0;
  int f0 = 1, f1 = 0, M = 0;
  bool ti = false, ri = false;
  int grandSign = 0;       // -1: subtract the grand mean (baseline); +1: add it back (TI and RI)
  std::vector<double> yc;  // centred data [(j - 1) * M + (r - f0)]
};

bool MakePlan(NoiseModel model, float* const* y, RhsPlan& p) {
  if (model == NoiseModel::TIRIFixedFirst || model == NoiseModel::BaselineScanRange) return false;
  p.model = model;
  p.n = ContiKernelCount();
  p.S = nScans;
  p.f0 = std::max(1, nGridFitFirst);
  p.f1 = std::min(nGridPoints, nGridFitLast);
  p.M = p.f1 - p.f0 + 1;
  if (!y || p.n < 1 || p.S < 1 || p.M < 1 || !ppMCDKernel || !hNeqBlock || p.n > nKernelBlockRows ||
      p.n > nNeqBlockRows || nScans > nKernelBlockScans || nGridPoints > nKernelBlockRadii)
    return false;
  p.ti = model == NoiseModel::TI || model == NoiseModel::TIRI;
  p.ri = model == NoiseModel::RI || model == NoiseModel::TIRI;
  if (model == NoiseModel::Baseline) p.grandSign = -1;
  if (p.ti && p.ri) p.grandSign = 1;
  return true;
}

double DataValue(const RhsPlan& p, float* const* y, int j, int r) {
  double v = y[j][r];
  if (p.model == NoiseModel::None) v -= xBaseline;
  return v;
}

// The data's means and the centred data, and yy (the GUI thread's prepare step).
void CentreData(RhsPlan& p, float* const* y) {
  const int S = p.S;
  double sumRaw = 0;
  for (int j = 1; j <= S; ++j)
    for (int r = p.f0; r <= p.f1; ++r) sumRaw += y[j][r];
  xSumData = sumRaw;
  xNDataValues = static_cast<double>(S) * p.M;
  if (p.ti)
    for (int r = 1; r <= nGridPoints; ++r) {
      double s = 0;
      for (int j = 1; j <= S; ++j) s += DataValue(p, y, j, r);
      pTIDataMean[r] = s / S;
    }
  double grand = 0;
  for (int j = 1; j <= S; ++j) {
    double s = 0;
    for (int r = p.f0; r <= p.f1; ++r) s += DataValue(p, y, j, r);
    if (p.ri) pRIDataMean[j] = s / p.M;
    grand += s;
  }
  grand /= xNDataValues;
  xDataMean = p.model == NoiseModel::None ? sumRaw / xNDataValues : grand;
  p.yc.assign(static_cast<std::size_t>(S) * p.M, 0.0);
  double yy = 0;
  for (int j = 1; j <= S; ++j) {
    const double c = (p.ri ? pRIDataMean[j] : 0.0) - p.grandSign * grand;
    double* out = &p.yc[static_cast<std::size_t>(j - 1) * p.M];
    double scanSum = 0;
    for (int r = p.f0; r <= p.f1; ++r) {
      const double v = DataValue(p, y, j, r) - (p.ti ? pTIDataMean[r] : 0.0) - c;
      out[r - p.f0] = v;
      scanSum += v * v;
    }
    yy += scanSum;
  }
  xSumSqData = yy;
}

// b_k of kernel k: per scan the products of the centred kernel with the centred data over the fit
// range, the scans' sums added in scan order.  work holds M doubles.
double RhsElement(const RhsPlan& p, int k, double* work) {
  double b = 0;
  const double* t = p.ti ? ppTIKernelMean[k] : nullptr;
  for (int j = 1; j <= p.S; ++j) {
    const float* K = ppMCDKernel[k][j];
    const double c = (p.ri ? ppRIKernelMean[k][j] : 0.0) - p.grandSign * pBaselineKernelMean[k];
    if (t)
      for (int r = p.f0; r <= p.f1; ++r) work[r - p.f0] = K[r] - t[r] - c;
    else
      for (int r = p.f0; r <= p.f1; ++r) work[r - p.f0] = K[r] - c;
    const double* yj = &p.yc[static_cast<std::size_t>(j - 1) * p.M];
    double s = 0;
    for (int r = 0; r < p.M; ++r) s += work[r] * yj[r];
    b += s;
  }
  return b;
}

// The elements k with k mod stride + 1 == index.
void RhsShare(const RhsPlan& p, int index, int stride) {
  std::vector<double> work(static_cast<std::size_t>(p.M));
  for (int k = 1; k <= p.n; ++k)
    if (k % stride + 1 == index) pNeqRhs[k] = RhsElement(p, k, work.data());
}

}  // namespace

bool BuildMCRhsFor(NoiseModel model, float* const* y, int threads) {
  RhsPlan p;
  if (!MakePlan(model, y, p)) return false;
  CentreData(p, y);
  if (threads < 1 || p.n < 2) {
    RhsShare(p, 1, 1);
    return true;
  }
  const int workers = std::min(threads, p.n);
  auto pool = std::make_unique<MCMultiContiNEQThread[]>(static_cast<std::size_t>(workers) + 1);
  for (int t = 1; t <= workers; ++t)
    pool[t].Start(t, [&p, workers](int index) { RhsShare(p, index, workers); });
  for (int t = 1; t <= workers; ++t) pool[t].Join();
  return true;
}

bool BuildMCRhs(float* const* y, int threads) { return BuildMCRhsFor(NoiseModel::None, y, threads); }
bool BuildMCRhsBaseline(float* const* y, int threads) {
  return BuildMCRhsFor(NoiseModel::Baseline, y, threads);
}
bool BuildMCRhsTI(float* const* y, int threads) { return BuildMCRhsFor(NoiseModel::TI, y, threads); }
bool BuildMCRhsRI(float* const* y, int threads) { return BuildMCRhsFor(NoiseModel::RI, y, threads); }
bool BuildMCRhsTIRI(float* const* y, int threads) { return BuildMCRhsFor(NoiseModel::TIRI, y, threads); }

bool BuildMCRhsSelected(float* const* y) {
  return BuildMCRhsFor(SelectedNoiseModel(), y, bMultiThreading ? std::max(1, nThreads) : 0);
}
