#include "scandata/raw_data_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "numerics/cvector.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scanfile_format.h"

namespace {

bool HaveScans() { return nScans > 0 && pnScanPoints && ppScanRadius && ppScanSignal; }

bool RefuseDls() {
  if (!bDLSData) return false;
  PlayInfoSound();
  platform::MessageBox("ERROR", "not implemented for DLS data", platform::Icon::None, platform::Buttons::OK,
                       true);
  return true;
}

void Refuse(const char* caption, const std::string& text) {
  PlayInfoSound();
  platform::MessageBox(caption, text, platform::Icon::None, platform::Buttons::OK, true);
}

int Earliest() { return pnScanOrder ? pnScanOrder[1] : 1; }

// Applies f to every signal value (scan, point), then refreshes the grid's copies and means.
template <class F>
int ChangeSignals(F f) {
  if (RefuseDls()) return 1;
  if (!HaveScans()) return 0;
  for (int i = 1; i <= nScans; ++i)
    for (int p = 1; p <= pnScanPoints[i]; ++p) ppScanSignal[i][p] = f(i, p, ppScanSignal[i][p]);
  bChangedSinceRun = 1;
  RefreshGridSignals();
  return 0;
}

// The scans share one grid as the grid builder judges it: the grid is the earliest scan's own, and
// every scan has its point count and first radius (an interpolated grid, or scans of another
// length or start, do not).
bool ScansShareGrid() {
  if (nGridPoints < 1 || !pGridRadius || !ppGridSignal || bGridInterpolated) return false;
  for (int i = 1; i <= nScans; ++i)
    if (pnScanPoints[i] != nGridPoints || !ppScanRadius[i] || ppScanRadius[i][1] != pGridRadius[1])
      return false;
  return true;
}

void Reverse(float* a, int n) {
  if (a) std::reverse(a + 1, a + n + 1);
}

// A new 1-based array of the kept points of a (n points), or a zeroed one when a is null and zero
// is set.
float* Kept(const float* a, const std::vector<int>& keep, bool zero) {
  const int m = static_cast<int>(keep.size());
  float* out = vector(1, m);
  if (!zero && a)
    for (int k = 0; k < m; ++k) out[k + 1] = a[keep[static_cast<std::size_t>(k)]];
  return out;
}

void Replace(float** slots, int i, int n, float* fresh) {
  if (!slots) {
    free_vector(fresh, 1, n);
    return;
  }
  if (slots[i]) free_vector(slots[i], 1, n);
  slots[i] = fresh;
}

void Show(CVector** views, int i, float* a, int m) {
  if (views && views[i] && a) views[i]->AttachFrom(a, static_cast<std::uint32_t>(m), 1);
}

// Replaces scan i's per-point arrays by its points at the indices keep (1-based, ascending).
void KeepPoints(int i, const std::vector<int>& keep) {
  const int n = pnScanPoints[i];
  const int m = static_cast<int>(keep.size());
  float* radius = Kept(ppScanRadius[i], keep, false);
  float* signal = Kept(ppScanSignal[i], keep, false);
  float* third = ppScanStdDev && ppScanStdDev[i] ? Kept(ppScanStdDev[i], keep, false) : nullptr;
  float* fit = Kept(nullptr, keep, true);
  float* species = Kept(nullptr, keep, true);
  float* residual = Kept(nullptr, keep, true);
  if (ppScanStdDev && ppScanStdDev[i]) {
    free_vector(ppScanStdDev[i], 1, n);
    ppScanStdDev[i] = third;
  }
  free_vector(ppScanRadius[i], 1, n);
  ppScanRadius[i] = radius;
  free_vector(ppScanSignal[i], 1, n);
  ppScanSignal[i] = signal;
  // The fit, species and residual rows go with the old length whether or not they existed.
  Replace(ppScanFit, i, n, fit);
  Replace(ppScanSpeciesSignal, i, n, species);
  Replace(ppScanResidual, i, n, residual);
  // The fit range keeps its radii: from the first kept point at or after its first point to the
  // last kept point at or before its last (inside the new points, also where every one of its
  // points went).  The limits, when set, are applied again afterwards; what runs before that (the
  // common grid's nonlinear-detection hook, which reads the residuals over the fit range) and a
  // set without limits never index past the new arrays.
  if (pnFitFirstPoint && pnFitLastPoint) {
    const int first = pnFitFirstPoint[i], last = pnFitLastPoint[i];
    int newFirst = 0, newLast = 0;
    for (int k = 1; k <= m; ++k) {
      const int old = keep[static_cast<std::size_t>(k - 1)];
      if (newFirst == 0 && old >= first) newFirst = k;
      if (old <= last) newLast = k;
    }
    if (first > 0) pnFitFirstPoint[i] = newFirst > 0 ? newFirst : m;
    if (last > 0) pnFitLastPoint[i] = newLast > 0 ? newLast : 1;
  }
  pnScanPoints[i] = m;
  if (pScanHeaders) pScanHeaders[i].nPoints = m;
  Show(ppRadiusVec, i, ppScanRadius[i], m);
  Show(ppSignalVec, i, ppScanSignal[i], m);
  Show(ppStdDevVec, i, third, m);
  Show(ppFitVec, i, ppScanFit ? ppScanFit[i] : nullptr, m);
  Show(ppResidualVec, i, ppScanResidual ? ppScanResidual[i] : nullptr, m);
}

// First point of scan i with radius >= r, or 0.
int FirstAtOrBeyond(int i, float r) {
  for (int p = 1; p <= pnScanPoints[i]; ++p)
    if (ppScanRadius[i][p] >= r) return p;
  return 0;
}

}  // namespace

int WholeFringeShift(float d) {
  if (std::fabs(d) <= 0.5f) return 0;
  // No count of fringes brings a difference that is not a number, infinite, or beyond an int.
  if (!(std::fabs(d) < 2147483648.0f)) return 0;
  return d > 0 ? static_cast<int>(std::floor(d + 0.5f)) : -static_cast<int>(std::floor(-d + 0.5f));
}

int ScaleScanSignals(float factor) {
  return ChangeSignals([factor](int, int, float v) { return v * factor; });
}

int SubtractConstantFromSignals(float value) {
  return ChangeSignals([value](int, int, float v) { return v - value; });
}

int AddScaledFitToSignals(float factor) {
  if (!ppScanFit) return ChangeSignals([](int, int, float v) { return v; });
  return ChangeSignals(
      [factor](int i, int p, float v) { return ppScanFit[i] ? v + factor * ppScanFit[i][p] : v; });
}

int ScaleAndAddNoise(float sigma, float factor) {
  if (!HaveScans() || sigma < 0) return 0;
  for (int i = 1; i <= nScans; ++i)
    for (int p = 1; p <= pnScanPoints[i]; ++p)
      ppScanSignal[i][p] = factor * ppScanSignal[i][p] + gasdev(sigma);
  bChangedSinceRun = 1;
  RefreshGridSignals();
  return 0;
}

int TransformScanRadii(float a, float b) {
  if (RefuseDls()) return 1;
  if (!HaveScans()) return 0;
  for (int i = 1; i <= nScans; ++i)
    for (int p = 1; p <= pnScanPoints[i]; ++p) ppScanRadius[i][p] = a * ppScanRadius[i][p] + b;
  bChangedSinceRun = 1;
  BuildCommonRadialGrid();
  return 0;
}

int AddTimeOffsets(double dt, double dw2t) {
  if (!HaveScans() || !pScanHeaders) return 0;
  for (int i = 1; i <= nScans; ++i) {
    pScanHeaders[i].dRecordedTime += dt;
    pScanHeaders[i].dW2t += dw2t;
  }
  bChangedSinceRun = 1;
  return 0;
}

int MirrorScans(float r1, float r2, bool upsideDown) {
  if (RefuseDls()) return 1;
  if (!HaveScans()) return 0;
  for (int i = 1; i <= nScans; ++i) {
    const int n = pnScanPoints[i];
    for (int p = 1; p <= n; ++p) {
      ppScanRadius[i][p] = r1 + r2 - ppScanRadius[i][p];
      if (upsideDown) ppScanSignal[i][p] = -ppScanSignal[i][p];
    }
    Reverse(ppScanRadius[i], n);
    Reverse(ppScanSignal[i], n);
    if (ppScanStdDev) Reverse(ppScanStdDev[i], n);
    if (ppScanFit) Reverse(ppScanFit[i], n);
    if (ppScanSpeciesSignal) Reverse(ppScanSpeciesSignal[i], n);
    if (ppScanResidual) Reverse(ppScanResidual[i], n);
  }
  bChangedSinceRun = 1;
  BuildCommonRadialGrid();
  return 0;
}

int SubtractBlankScanFromData(const char* path) {
  if (RefuseDls()) return 1;
  if (!HaveScans()) return 0;
  ScanHeader header;
  int n = 0;
  float *radius = nullptr, *signal = nullptr, *third = nullptr;
  const int read = ReadForeignScanFile(path, &header, &n, &radius, &signal, &third);
  if (!read) {
    PlayInfoSound();
    ErrorBox("LOAD ERROR", 0);
    return 1;
  }
  std::vector<float> blank;
  for (int i = 1; i <= nScans; ++i) {
    const int m = pnScanPoints[i];
    blank.assign(static_cast<std::size_t>(m) + 1, 0.0f);
    InterpolateCurve(m, ppScanRadius[i], blank.data(), n, radius, signal);
    for (int p = 1; p <= m; ++p) ppScanSignal[i][p] -= blank[static_cast<std::size_t>(p)];
  }
  free_vector(radius, 1, n);
  free_vector(signal, 1, n);
  if (third) free_vector(third, 1, n);
  bChangedSinceRun = 1;
  BuildCommonRadialGrid();
  return 0;
}

int ExcludeRadialRegion(float r1, float r2) {
  if (!HaveScans()) return 0;
  const int n1 = pnScanPoints[1];
  if (!(r2 >= r1) || n1 < 1 || r1 < ppScanRadius[1][1] || r2 > ppScanRadius[1][n1]) return 0;
  platform::WaitCursor wait;
  // The nonlinear-detection copies and a grid that may lend a scan's arrays go before the arrays do.
  if (pfnFreeNonlinearDetectionArrays) pfnFreeNonlinearDetectionArrays();
  FreeCommonRadialGrid(nScans);
  std::vector<int> keep;
  for (int i = 1; i <= nScans; ++i) {
    keep.clear();
    const int n = pnScanPoints[i];
    for (int p = 1; p <= n; ++p)
      if (ppScanRadius[i][p] < r1 || ppScanRadius[i][p] > r2) keep.push_back(p);
    if (static_cast<int>(keep.size()) < n && !keep.empty()) KeepPoints(i, keep);
  }
  bChangedSinceRun = 1;
  BuildCommonRadialGrid();
  if (FitLeftLim != 0) ApplyLeftFitLimit();
  if (FitRightLim != 0) ApplyRightFitLimit();
  PlayOkSound();
  return 0;
}

int RemoveFringeJumps(float threshold, bool fromResiduals) {
  if (!HaveScans() || FitLeftLim == 0 || FitRightLim == 0 || !pnFitFirstPoint || !pnFitLastPoint) return 0;
  if (fromResiduals && !ppScanResidual) return 0;
  const float x = std::max(threshold, 0.5f);
  for (int i = 1; i <= nScans; ++i) {
    const int first = pnFitFirstPoint[i], last = std::min(pnFitLastPoint[i], pnScanPoints[i]);
    if (first <= 0 || last <= 0) continue;
    float* signal = ppScanSignal[i];
    float* residual = fromResiduals ? ppScanResidual[i] : nullptr;
    if (fromResiduals && !residual) continue;
    const int n = pnScanPoints[i];
    for (int j = first + 3; j <= last;) {
      const float value = fromResiduals ? residual[j] : signal[j];
      const float reference =
          fromResiduals ? (residual[j - 1] + residual[j - 2] + residual[j - 3]) / 3.0f : signal[j - 1];
      if (!(std::fabs(value - reference) > x)) {
        ++j;
        continue;
      }
      const float s = value > reference ? 1.0f : -1.0f;
      // A value that a whole fringe no longer changes (beyond the integers of a float, or infinite)
      // cannot be brought to its neighbours: it is left, as the corrections would never end.
      if (value - s == value) {
        ++j;
        continue;
      }
      for (int p = j; p <= n; ++p) {
        signal[p] -= s;
        if (residual) residual[p] -= s;
      }
    }
  }
  RefreshGridSignals();
  return 0;
}

int EliminateJitter(float r1, float r2) {
  if (!bInterferenceData || !HaveScans()) return 0;
  if (!ScansShareGrid()) {
    Refuse("ELIMINATE JITTER", "the scans do not share one radial grid");
    return 1;
  }
  int i = 1;
  while (i <= nGridPoints && pGridRadius[i] < r1) ++i;
  int j = i;
  while (j <= nGridPoints && pGridRadius[j] < r2) ++j;
  const int k = j - i;
  if (k < 1 || !pRINoise) {
    Refuse("ELIMINATE JITTER", "no grid point in the region");
    return 1;
  }
  auto mean = [&](int scan) {
    double sum = 0;
    for (int p = i; p < j; ++p) sum += ppGridSignal[scan][p];
    return sum / k;
  };
  const int earliest = Earliest();
  const double reference = mean(earliest);
  pRINoise[earliest] = 0;
  for (int pos = 2; pos <= nScans; ++pos) {
    const int s = pnScanOrder ? pnScanOrder[pos] : pos;
    const float c = static_cast<float>(mean(s) - reference);
    pRINoise[s] = c;
    for (int p = 1; p <= nGridPoints; ++p) ppScanSignal[s][p] -= c;
  }
  RefreshGridSignals();
  return 0;
}

int AlignInterferenceScans(float offset, float radius) {
  if (!HaveScans()) return 0;
  if (!ScansShareGrid()) {
    Refuse("ALIGN INTERFERENCE SCANS", "the scans do not share one radial grid");
    return 1;
  }
  const int earliest = Earliest();
  const int at = FirstAtOrBeyond(earliest, radius);
  if (at == 0) {
    char text[120];
    std::snprintf(text, sizeof text, "radius %g cm lies beyond the scans", static_cast<double>(radius));
    Refuse("ALIGN INTERFERENCE SCANS", text);
    return 1;
  }
  // The scans share their radii, so the point at the radius is the same index in every scan.
  const float reference = ppScanSignal[earliest][at];
  for (int pos = 2; pos <= nScans; ++pos) {
    const int s = pnScanOrder ? pnScanOrder[pos] : pos;
    const int f = WholeFringeShift(ppScanSignal[s][at] - reference);
    if (f != 0)
      for (int p = 1; p <= pnScanPoints[s]; ++p) ppScanSignal[s][p] -= static_cast<float>(f);
  }
  if (offset != 0)
    for (int s = 1; s <= nScans; ++s)
      for (int p = 1; p <= pnScanPoints[s]; ++p) ppScanSignal[s][p] += offset;
  RefreshGridSignals();
  return 0;
}
