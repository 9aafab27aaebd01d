#include "fit/nonlinear_detection.h"

#include <cmath>
#include <cstring>

#include "fit/evaluation_hooks.h"
#include "fit/globals.h"
#include "fit/rmsd.h"
#include "numerics/nrutil.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"

namespace {

// SetNonlinearDetection is running (its grid rebuild must not apply the transform again).
bool gApplying = false;

bool Active() {
  const ScanSetView scans = LoadedScans();
  return nScans >= 1 && bNonlinearDetection && scans.HasSignal() && ppScanFit && scans.HasPoints();
}

bool CopiesExist() { return pNonlinRawData && pNonlinRawModel && pNonlinTransData && pNonlinTransModel; }

// The copies were made for the scans as they are now.
bool CopiesFitScans() {
  if (!CopiesExist() || !pnNonlinPoints || nNonlinScans != nScans) return false;
  for (int i = 1; i <= nScans; ++i)
    if (pnNonlinPoints[i] != LoadedScans().Points(i)) return false;
  return true;
}

float Transform(float x, double p, double b) {
  return x > b ? static_cast<float>(std::pow(static_cast<double>(x) - b, p) + b) : x;
}

// The inverse transform: power 1/p, or 0 for a power that is not positive (every value above the
// baseline then becomes b + 1).
float Inverse(float x, double p, double b) {
  const double q = p > 0 ? 1.0 / p : 0.0;
  return x > b ? static_cast<float>(std::pow(static_cast<double>(x) - b, q) + b) : x;
}

void CopyRow(float* to, const float* from, int n) { std::memcpy(to + 1, from + 1, sizeof(float) * n); }

void FreeCopySet(float**& set) {
  if (!set) return;
  for (int i = 1; i <= nNonlinScans; ++i)
    if (set[i]) free_vector(set[i], 1, pnNonlinPoints[i]);
  delete[] set;
  set = nullptr;
}

// The measured versions back into the scan arrays while they show the transformed ones.
void RestoreMeasured() {
  if (!bShowingTransformed || !CopiesExist() || !pnNonlinPoints || !LoadedScans().HasSignal() || !ppScanFit ||
      !LoadedScans().HasPoints())
    return;
  // Scans added after the copies were made were never transformed.
  for (int i = 1; i <= nScans && i <= nNonlinScans; ++i) {
    if (!LoadedScans().Signal(i) || !ppScanFit[i]) continue;
    const int n = LoadedScans().Points(i);
    if (pnNonlinPoints[i] == n) {
      CopyRow(EditLoadedScans().Signal(i), pNonlinRawData[i], n);
      CopyRow(ppScanFit[i], pNonlinRawModel[i], n);
    } else {
      // The scan's points changed since the copies were made: undo the transform of what it holds.
      for (int p = 1; p <= n; ++p) {
        EditLoadedScans().Signal(i)[p] =
            Inverse(LoadedScans().Signal(i)[p], xAppliedNonlinPower, xAppliedNonlinBaseline);
        ppScanFit[i][p] = Inverse(ppScanFit[i][p], xAppliedNonlinPower, xAppliedNonlinBaseline);
      }
    }
  }
}

void UpdateRmsds() {
  xTransformedRmsd = RmsdOfScanArrays(pNonlinTransData, pNonlinTransModel);
  xUntransformedRmsd = RmsdOfScanArrays(pNonlinRawData, pNonlinRawModel);
}

}  // namespace

float RmsdOfScanArrays(float** a, float** b) {
  const ScanSetView scans = LoadedScans();
  if (!a || !b || nScans < 1 || !scans.HasFitRange()) return 0;
  // The scans of the fit's own rmsd: a chosen scan range counts here too.
  int firstPos = 1, lastPos = nScans;
  FittedScanPositions(&firstPos, &lastPos);
  double sum = 0;
  long count = 0;
  for (int pos = firstPos; pos <= lastPos; ++pos) {
    const int s = scans.HasOrder() ? scans.ByTime(pos) : pos;
    if (!a[s] || !b[s]) continue;
    int n = scans.Points(s);
    if (pnNonlinPoints && s <= nNonlinScans && pnNonlinPoints[s] < n) n = pnNonlinPoints[s];
    const int first = scans.FitFirst(s) < 1 ? 1 : scans.FitFirst(s);
    const int last = scans.FitLast(s) > n ? n : scans.FitLast(s);
    for (int p = first; p <= last; ++p) {
      const double d = static_cast<double>(a[s][p]) - b[s][p];
      sum += d * d;
      ++count;
    }
  }
  return count > 0 ? static_cast<float>(std::sqrt(sum / count)) : 0.0f;
}

bool AllocNonlinearDetectionArrays() {
  const ScanSetView scans = LoadedScans();
  if (!Active()) return false;
  FreeNonlinearDetectionArrays();
  nNonlinScans = nScans;
  pnNonlinPoints = ivector(1, nScans);
  pNonlinRawData = new float*[nScans + 1]();
  pNonlinRawModel = new float*[nScans + 1]();
  pNonlinTransData = new float*[nScans + 1]();
  pNonlinTransModel = new float*[nScans + 1]();
  for (int i = 1; i <= nScans; ++i) {
    const int n = scans.Points(i);
    pnNonlinPoints[i] = n;
    pNonlinRawData[i] = vector(1, n);
    pNonlinRawModel[i] = vector(1, n);
    pNonlinTransData[i] = vector(1, n);
    pNonlinTransModel[i] = vector(1, n);
    CopyRow(pNonlinRawData[i], scans.Signal(i), n);
    CopyRow(pNonlinTransData[i], scans.Signal(i), n);
    CopyRow(pNonlinRawModel[i], ppScanFit[i], n);
    CopyRow(pNonlinTransModel[i], ppScanFit[i], n);
  }
  xAppliedNonlinPower = 1;
  xAppliedNonlinBaseline = 0;
  bShowingTransformed = 0;
  return true;
}

void FreeNonlinearDetectionArrays() {
  RestoreMeasured();
  if (pnNonlinPoints) {
    FreeCopySet(pNonlinRawData);
    FreeCopySet(pNonlinRawModel);
    FreeCopySet(pNonlinTransData);
    FreeCopySet(pNonlinTransModel);
    free_ivector(pnNonlinPoints, 1, nNonlinScans);
    pnNonlinPoints = nullptr;
  }
  pNonlinRawData = pNonlinRawModel = pNonlinTransData = pNonlinTransModel = nullptr;
  nNonlinScans = 0;
  bShowingTransformed = 0;
}

bool SetNonlinearDetection(double p, double b, bool show) {
  if (!Active()) return false;
  // Held by a scope: a nested application (the grid's refresh) sees it, and every end clears it.
  struct Applying {
    const bool outer = gApplying;
    Applying() { gApplying = true; }
    ~Applying() { gApplying = outer; }
  } applying;
  bool changed = false;
  if (!CopiesFitScans()) {
    AllocNonlinearDetectionArrays();
    changed = true;
  }
  if (p != xAppliedNonlinPower || b != xAppliedNonlinBaseline) {
    for (int i = 1; i <= nScans; ++i)
      for (int k = 1; k <= pnNonlinPoints[i]; ++k) {
        pNonlinTransData[i][k] = Transform(pNonlinRawData[i][k], p, b);
        pNonlinTransModel[i][k] = Transform(pNonlinRawModel[i][k], p, b);
      }
    changed = true;
  }
  if ((bShowingTransformed != 0) != show) changed = true;
  bShowingTransformed = show ? 1 : 0;
  for (int i = 1; i <= nScans; ++i) {
    CopyRow(EditLoadedScans().Signal(i), show ? pNonlinTransData[i] : pNonlinRawData[i], pnNonlinPoints[i]);
    CopyRow(ppScanFit[i], show ? pNonlinTransModel[i] : pNonlinRawModel[i], pnNonlinPoints[i]);
  }
  UpdateRmsds();
  // The gridded data follow the displayed version; while it did not change they already do.
  if (!bNonlinKeepGrid && changed) RefreshGridSignals();
  RedrawEvaluationPanes();
  CalculateRmsd();
  xAppliedNonlinPower = p;
  xAppliedNonlinBaseline = b;
  return true;
}

bool RefreshNonlinearDetection(double p, double b, bool show) {
  if (!bNonlinearDetection) return false;
  // Held by a scope, so that an early end of the refresh cannot leave the grid's rebuild off.
  struct Refreshing {
    Refreshing() { bNonlinRefreshing = 1; }
    ~Refreshing() { bNonlinRefreshing = 0; }
  } refreshing;
  SetNonlinearDetection(p, b, show);
  return true;
}

bool TransformModelNonlinearDetection() {
  if (!Active() || !pNonlinRawModel || !pNonlinTransModel || !CopiesFitScans()) return false;
  const double p = xAppliedNonlinPower, b = xAppliedNonlinBaseline;
  for (int i = 1; i <= nScans; ++i) {
    const float* fit = ppScanFit[i];
    for (int k = 1; k <= pnNonlinPoints[i]; ++k) {
      if (bShowingTransformed) {
        pNonlinTransModel[i][k] = fit[k];
        pNonlinRawModel[i][k] = Inverse(fit[k], p, b);
      } else {
        pNonlinRawModel[i][k] = fit[k];
        pNonlinTransModel[i][k] = Transform(fit[k], p, b);
      }
    }
  }
  UpdateRmsds();
  return true;
}

float GetUntransformedRmsd() { return xUntransformedRmsd; }

bool ReapplyNonlinearDetection(bool rebuild) {
  if (!Active() || bNonlinRefreshing || gApplying) return false;
  if (!rebuild) bNonlinKeepGrid = 1;
  const bool result =
      SetNonlinearDetection(xAppliedNonlinPower, xAppliedNonlinBaseline, bShowTransformed != 0);
  bNonlinKeepGrid = 0;
  return result;
}
