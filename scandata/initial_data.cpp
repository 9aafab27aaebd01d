/*
 * Provides the measured scan from which simulations can start, either read from a file or copied
 * from the loaded set by its place in time. Both ways drop the previous scan, then fill the
 * pInitScan arrays, nInitScanPoints and InitScanHeader, and then deal with the fit limits. Beyond
 * a limit the measured signal is replaced by a polynomial through means of neighbouring point
 * blocks inside the limit. The extrapolation overwrites pInitScanSignal in place, so the measured
 * values there are lost until the scan is loaded again.
 */
#include "scandata/initial_data.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "numerics/polint.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set_view.h"
#include "scandata/scanfile_format.h"

namespace {

void LoadMessage(const std::string& caption, const std::string& text) {
  PlayErrorSound();
  platform::MessageBox(caption, text, platform::Icon::None, platform::Buttons::OK, true);
}

// True tells the caller to stop. It is asked after the range test, so the message does not appear
// when there is no gap to extrapolate.
bool RefuseIntensity() {
  if (!bIntensityData) return false;
  PlayInfoSound();
  platform::MessageBox("ERROR", "initial extrapolation not implemented yet!", platform::Icon::None,
                       platform::Buttons::OK, true);
  return true;
}

// The block means of `blocks` blocks of w points, block b starting at first(b) and running upward.
// Returns false when the polynomial cannot be evaluated; values holds its values at the points
// [from..to] (raised to baseline).
template <class FirstPoint>
bool BlockPolynomial(int blocks, int w, FirstPoint first, int from, int to, float baseline, std::vector<float>& values) {
  // Slot 0 stays unused because polint reads its points from index 1. A polynomial of order blocks
  // - 1 passes exactly through all the means.
  std::vector<float> xm(static_cast<std::size_t>(blocks) + 1), ym(static_cast<std::size_t>(blocks) + 1);
  for (int b = 1; b <= blocks; ++b) {
    // Summing in double keeps the small differences between radii that a long float sum would
    // round away.
    double sx = 0, sy = 0;
    for (int j = 0; j < w; ++j) {
      sx += pInitScanRadius[first(b) + j];
      sy += pInitScanSignal[first(b) + j];
    }
    xm[b] = static_cast<float>(sx / w);
    ym[b] = static_cast<float>(sy / w);
  }
  // Indexed by point number like the scan itself. Points outside from..to stay 0, so a caller may
  // copy back only the range it asked for.
  values.assign(static_cast<std::size_t>(nInitScanPoints) + 1, 0.0f);
  for (int k = from; k <= to; ++k) {
    float y = 0, dy = 0;
    // A failure leaves values partly filled, but the scan is still untouched because the callers
    // write it only after success.
    if (polint(xm.data(), ym.data(), blocks, pInitScanRadius[k], &y, &dy) != 0) return false;
    values[k] = std::max(y, baseline);
  }
  return true;
}

}  // namespace

// The count is reset after the loop because free_vector needs the bound used at allocation. A
// repeated call finds null pointers and does nothing.
void FreeInitialData() {
  for (float** array : {&pInitScanRadius, &pInitScanSignal, &pInitScanStdDev}) {
    if (*array) free_vector(*array, 1, nInitScanPoints);
    *array = nullptr;
  }
  nInitScanPoints = 0;
}

// Returns 1 when the scan is in place and 0 otherwise. Even a refused load sets bChangedSinceRun,
// and a failed read leaves no initial-data scan because the old one is already gone.
int LoadInitialData(const char* path) {
  bChangedSinceRun = 1;
  const float width = LoadAveragingWidth();
  if (nScans <= 0) {
    platform::MessageBox("", "please load data files first", platform::Icon::None, platform::Buttons::OK, true);
    return 0;
  }
  if (nInitScanPoints != 0) FreeInitialData();
  int n = 0;
  float *radius = nullptr, *signal = nullptr, *third = nullptr;
  std::uint8_t tag = 0;
  InitScanHeader = ScanHeader();
  if (!ReadScanFile(path, &InitScanHeader, &n, &radius, &signal, &third, &tag, width)) {
    LoadMessage("LOAD ERROR", UnreadScanText(path));
    nInitScanPoints = 0;
    return 0;
  }
  pInitScanRadius = radius;
  pInitScanSignal = signal;
  pInitScanStdDev = third;
  nInitScanPoints = n;
  // This is a warning only: the scan is kept and loading goes on.
  if (bCheckElapsedTime && tag != LoadedScans().Header(1).bTimeCorrected)
    LoadMessage("LOAD ERROR", std::string(path) + "\n time stamp correction discrepancy with previous data!");
  const ScanLoadHooks& hooks = GetScanLoadHooks();
  if (hooks.timesFromW2t && hooks.timesFromW2t()) {
    // Time follows from w2t = omega^2 * t. At 60000 rpm omega is about 6283 rad/s, so a w2t of
    // 3.948e10 gives about 1000 s.
    const float omega = static_cast<float>(InitScanHeader.fRpm * 0.10471975511965977);
    const float omega2 = omega * omega;
    InitScanHeader.dTime = InitScanHeader.dW2t / omega2;
  }
  bInitialScanLoaded = 0;
  const int earliest = LoadedScans().ByTime(1);
  // Exact equality recognizes the file as the set's earliest scan; any difference in time, however
  // small, leaves the flag at 0.
  if (InitScanHeader.dTime == LoadedScans().Time(earliest)) {
    bInitialScanLoaded = 1;
    // The fit of that scan becomes its own signal, since it is the start of the simulation and not
    // a result. The +1 offsets skip the unused slot 0.
    std::copy(LoadedScans().Signal(earliest) + 1,
              LoadedScans().Signal(earliest) + LoadedScans().Points(earliest) + 1, ppScanFit[earliest] + 1);
  }
  // A limit of 0 is not set. Limits are applied after the new arrays and count are stored, so that
  // they meet the new scan.
  if (FitLeftLim != 0) ApplyLeftFitLimit();
  if (FitRightLim != 0) ApplyRightFitLimit();
  return 1;
}

// Replaces points 1..i, where i is the first point at or past FitLeftLim, including points below
// the meniscus. Example: i = 11, h = 21 and order 1 give two blocks of 5 points, 11..15 and
// 16..20. A remainder of the division is left out at the upper end.
void ExtrapolateInitialDataLeft(float baseline) {
  if (nInitScanPoints <= 0 || !(FitLeftLim > Meniscus)) return;
  if (RefuseIntensity()) return;
  const int n = nInitScanPoints;
  const float* r = pInitScanRadius;
  const float target = FitLeftLim + (FitLeftLim - Meniscus) * xInitExtrapolationFactor;
  int i0 = 1;
  while (i0 < n && r[i0] < Meniscus) ++i0;
  int i = i0;
  while (i < n && r[i] < FitLeftLim) ++i;
  int h = i;
  while (h < n && r[h] < target) ++h;
  const int blocks = nInitPolyOrder + 1;
  const int w = blocks > 0 ? (h - i) / blocks : 0;
  // Too few points for the blocks: no polynomial through them, the scan stays as it is.
  if (w < 1 || nInitPolyOrder < 0) return;
  std::vector<float> values;
  if (!BlockPolynomial(blocks, w, [&](int b) { return i + (b - 1) * w; }, 1, i, baseline, values)) return;
  float* y = pInitScanSignal;
  for (int k = 1; k <= i; ++k) y[k] = values[k];
  // Walking down from the limit, no point may exceed its right neighbour, so the curve cannot rise
  // again toward the meniscus: 0.30, 0.20, 0.25, 0.28 becomes 0.20, 0.20, 0.25, 0.28.
  for (int k = i - 1; k >= 1; --k) y[k] = std::min(y[k], y[k + 1]);
}

void ExtrapolateInitialDataRight(float baseline) {
  if (nInitScanPoints <= 0 || !(FitRightLim < Bottom)) return;
  if (RefuseIntensity()) return;
  const int n = nInitScanPoints;
  const float* r = pInitScanRadius;
  const float target = FitRightLim - (Bottom - FitRightLim) * 3.0f;
  int e0 = n;
  while (e0 > 1 && r[e0] > Bottom) --e0;
  int e = e0;
  while (e > 1 && r[e] > FitRightLim) --e;
  int s = e;
  while (s > 1 && r[s] > target) --s;
  const int blocks = nInitPolyOrder + 1;
  const int w = blocks > 0 ? (e - s) / blocks : 0;
  // With order 1 at least two points must lie between s and e, one for each block.
  if (w < 1 || nInitPolyOrder < 0) return;
  // Block b's lowest point: block blocks ends at e, each lower block w points further down.
  const auto first = [&](int b) { return e - (blocks - b) * w - w + 1; };
  std::vector<float> values;
  // Blocks are counted back from e, so a remainder is dropped at the end far from the limit: e =
  // 90, s = 69 and order 1 give 71..80 and 81..90.
  if (!BlockPolynomial(blocks, w, first, e, n, baseline, values)) return;
  for (int k = n; k >= e; --k) pInitScanSignal[k] = values[k];
}

namespace {

// Copies the scan at a place in time order, not file order. The checks come before the release, so
// a refused call keeps the previous initial-data scan. No third column is copied, which leaves
// pInitScanStdDev null.
bool ScanAsInitialData(int position) {
  const ScanSetView scans = LoadedScans();
  if (nScans < 1 || position < 1 || position > nScans || !scans.HasOrder()) return false;
  FreeInitialData();
  const int s = scans.ByTime(position);
  const int n = scans.Points(s);
  pInitScanRadius = vector(1, n);
  pInitScanSignal = vector(1, n);
  nInitScanPoints = n;
  std::copy(scans.Radius(s) + 1, scans.Radius(s) + n + 1, pInitScanRadius + 1);
  std::copy(scans.Signal(s) + 1, scans.Signal(s) + n + 1, pInitScanSignal + 1);
  if (ppScanFit && ppScanFit[s]) std::copy(scans.Signal(s) + 1, scans.Signal(s) + n + 1, ppScanFit[s] + 1);
  InitScanHeader = scans.Header(s);
  const ScanLoadHooks& hooks = GetScanLoadHooks();
  if (hooks.timesFromW2t && hooks.timesFromW2t()) {
    // Changes the copied header only; the scan in the set keeps its own time.
    const float omega = static_cast<float>(InitScanHeader.fRpm * 0.10471975511965977);
    InitScanHeader.dTime = InitScanHeader.dW2t / (omega * omega);
  }
  // The hooks come last because they need the finished arrays, count and header.
  if (pfnExtrapolateInitialDataLeft) pfnExtrapolateInitialDataLeft();
  if (pfnExtrapolateInitialDataRight) pfnExtrapolateInitialDataRight();
  return true;
}

}  // namespace

// The flag is raised only after a successful copy; a refused call leaves it as it was.
void LoadFirstScanAsInitial() {
  if (ScanAsInitialData(1)) bInitialScanLoaded = 1;
}

// Clears the flag even for k = 1, so the chosen scan still counts as data.
void LoadSetInitialScan(int k) {
  if (ScanAsInitialData(k)) bInitialScanLoaded = 0;
}
