/*
 * Puts the signals of all scans on one radial grid and keeps the means and noise arrays that
 * belong to it. The grid either owns interpolated copies or borrows the scans' own arrays;
 * bGridInterpolated records which, and it governs refreshing and freeing. A build checks the
 * scans, makes the grid, allocates the means and noise arrays, and then applies the fit limits,
 * which turn radii into index ranges and bring the cached sums up to date. Later changes to the
 * signals go through the cheaper refresh functions, which keep the noise arrays as long as the
 * grid still matches the scans.
 */
#include "scandata/radial_grid.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "platform/core/error_box.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

constexpr float kMinGridStep = 0.001f;  // cm, the finest step the resolution command allows

// The scan count the grid was built for (0: no grid).
int gGridScans = 0;

// Guards the reads of Radius(i)[1] and Radius(i)[Points(i)] elsewhere: with at least one point
// both elements exist.
bool ScanHasPoints(int i) {
  const ScanSetView scans = LoadedScans();
  return scans.HasPoints() && scans.Points(i) >= 1 && scans.HasRadius() && scans.Radius(i) &&
         scans.HasSignal() && scans.Signal(i);
}

bool SerialFitRunning() { return pfnSerialFitRunning && pfnSerialFitRunning(); }

// The meniscus and bottom rules add 0.01 cm in double precision and store the sum as a float.
float Offset(float value, double delta) { return static_cast<float>(static_cast<double>(value) + delta); }

// Interference scans share the earliest scan's radii when every scan has scan 1's point count and
// exactly its first radius; every other kind of data is interpolated.
bool NeedsInterpolatedGrid() {
  const ScanSetView scans = LoadedScans();
  if (bAbsorbanceData || bIntensityData) return true;
  for (int i = 2; i <= nScans; ++i)
    if (scans.Points(i) != scans.Points(1) || scans.Radius(i)[1] != scans.Radius(1)[1]) return true;
  return false;
}

// Number of points of the grid a + j*s that covers [a, L], counted in single precision as the
// grid has always been counted; 0 when it would exceed kMaxGridPoints.
int CountGridPoints(float a, float L, float s) {
  if (!std::isfinite(a) || !std::isfinite(L)) return 0;
  // Starts at 1 and adds one for each step still inside the range. For a = 6, L = 6.01 and s =
  // 0.004 the values 6, 6.004 and 6.008 pass and 6.012 ends the loop, so n is 4. The limit inside
  // the loop also ends it when s is too small to change b.
  int n = 1;
  for (float b = a; b <= L; b += s)
    if (++n > kMaxGridPoints) return 0;
  return n;
}

// The signal that goes onto the grid: log10(I / I0) for intensity scans, else the signal itself.
const float* GriddedSource(int i, std::vector<float>& work) {
  const ScanSetView scans = LoadedScans();
  // The returned pointer is either the scan's own array or the data of work, which the next call
  // with the same work overwrites; it must be used before then.
  if (!bIntensityData) return scans.Signal(i);
  const int n = scans.Points(i);
  work.assign(static_cast<std::size_t>(n) + 1, 0.0f);
  const float* signal = scans.Signal(i);
  const float* other = scans.HasStdDev() ? scans.StdDev(i) : nullptr;
  // Points where either value is missing or not positive keep the 0 from assign, as the logarithm
  // is not defined for them.
  for (int p = 1; p <= n; ++p)
    if (other && signal[p] > 0 && other[p] > 0) work[p] = std::log10(signal[p] / other[p]);
  return work.data();
}

int BuildInterpolatedGrid() {
  const ScanSetView scans = LoadedScans();
  float a = 0, L = 0;
  for (int i = 1; i <= nScans; ++i) {
    // The grid runs between the average first radius and the average last radius, so single scans
    // may begin or end inside it or beyond it.
    a += scans.Radius(i)[1];
    L += scans.Radius(i)[scans.Points(i)];
  }
  a /= static_cast<float>(nScans);
  L /= static_cast<float>(nScans);
  float s = xRadialResolution;
  // The negated comparison also catches a NaN resolution, which s < kMinGridStep would let
  // through.
  if (!(s >= kMinGridStep)) s = kMinGridStep;  // a step <= 0 would never end the count

  const int n = CountGridPoints(a, L, s);
  if (n == 0) {
    char text[200];
    std::snprintf(text, sizeof text, "radial grid from %g to %g cm in steps of %g cm is too large", a, L, s);
    ErrorBox(text, 0);
    return 1;
  }
  // Set before the first allocation, so that after a failure FreeCommonRadialGrid treats what
  // exists as owned by the grid. The row pointers start as null for the same reason: rows not
  // reached are skipped there.
  bGridInterpolated = 1;
  pGridRadius = vector(1, n);
  ppGridSignal = new float*[nScans + 1]();
  if (!pGridRadius) return 1;
  nGridPoints = n;
  // Each radius comes from its index and not from repeated addition, so rounding errors do not
  // pile up along the grid. The first point lies one step beyond a.
  for (int j = 1; j <= n; ++j) pGridRadius[j] = static_cast<float>(j) * s + a;

  std::vector<float> work;
  for (int i = 1; i <= nScans; ++i) {
    // Zero-filled: a scan too short for the interpolation (fewer than 5 points) stays at 0.
    ppGridSignal[i] = vector(1, n);
    if (!ppGridSignal[i]) return 1;
    InterpolateCurve(n, pGridRadius, ppGridSignal[i], scans.Points(i), scans.Radius(i),
                     GriddedSource(i, work));
  }
  return 0;
}

void ComputeGridMeans() {
  for (int p = 1; p <= nGridPoints; ++p) {
    // Summed in double so that many float signals do not lose digits; nScans must be at least 1,
    // which the callers ensure.
    double sum = 0;
    for (int i = 1; i <= nScans; ++i) sum += ppGridSignal[i][p];
    pGridMeanOverScans[p] = static_cast<float>(sum / nScans);
  }
}

// Borrows the radii of the earliest scan and the signal arrays of all scans, without copying.
// Changes to a scan's signal therefore show in the grid at once, but the pointers hold only as
// long as the scans keep their arrays; RefreshGridSignals links them again.
void UseSharedGrid() {
  bGridInterpolated = 0;
  const int earliest = LoadedScans().HasOrder() ? LoadedScans().ByTime(1) : 1;
  pGridRadius = EditLoadedScans().Radius(earliest);
  nGridPoints = LoadedScans().Points(earliest);
  ppGridSignal = new float*[nScans + 1]();
  for (int i = 1; i <= nScans; ++i) ppGridSignal[i] = EditLoadedScans().Signal(i);
}

// The means that the noise fits cache, over the grid fit range nGridFitFirst..nGridFitLast.
void RefreshGridSums() {
  if (nGridPoints < 1 || !ppGridSignal || !pGridMeanOverScans || !pScanMeanOverGrid) return;
  const int first = nGridFitFirst < 1 ? 1 : nGridFitFirst;
  const int last = nGridFitLast > nGridPoints ? nGridPoints : nGridFitLast;
  // An empty range gives count 0, and the scan means are then set to 0 instead of dividing by it.
  const int count = last >= first ? last - first + 1 : 0;
  double sum = 0;
  for (int p = first; p <= last; ++p) sum += pGridMeanOverScans[p];
  // The mean over scans times nScans is the sum over scans, so this is the sum of all gridded
  // values in the range. With 3 scans and the range 10..19, xNGridValues is 3 * 10 = 30.
  xGridSignalSum = static_cast<float>(nScans * sum);
  xNGridValues = static_cast<float>(nScans) * static_cast<float>(count);
  for (int i = 1; i <= nScans; ++i) {
    double scanSum = 0;
    for (int p = first; p <= last; ++p) scanSum += ppGridSignal[i][p];
    pScanMeanOverGrid[i] = count > 0 ? static_cast<float>(scanSum / count) : 0.0f;
  }
}

// Takes the first grid point at or beyond the limit, which relies on radii that increase with the
// index. When no point qualifies, the former index stays.
void UpdateGridFitFirst() {
  if (!pGridRadius) return;
  for (int p = 1; p <= nGridPoints; ++p)
    if (pGridRadius[p] >= FitLeftLim) {
      nGridFitFirst = p;
      return;
    }
}

void UpdateGridFitLast() {
  if (!pGridRadius) return;
  for (int p = nGridPoints; p >= 1; --p)
    if (pGridRadius[p] <= FitRightLim) {
      nGridFitLast = p;
      return;
    }
}

}  // namespace

int BuildCommonRadialGrid() {
  if (pfnReapplyNonlinearDetection) pfnReapplyNonlinearDetection(0);
  if (nGridPoints != 0 || ppGridSignal) FreeCommonRadialGrid(nScans);
  if (nScans < 1 || !LoadedScans().HasPoints()) return 1;
  // All scans are checked before any grid is made, because both kinds of grid read first radii and
  // point counts without further tests.
  for (int i = 1; i <= nScans; ++i)
    if (!ScanHasPoints(i)) return 1;

  if (NeedsInterpolatedGrid()) {
    if (BuildInterpolatedGrid() != 0) {
      FreeCommonRadialGrid(nScans);
      return 1;
    }
  } else {
    UseSharedGrid();
  }
  const int n = nGridPoints;

  pGridMeanOverScans = vector(1, n);
  pScanMeanOverGrid = vector(1, nScans);
  pTINoise = vector(1, n);
  pTINoiseSubtracted = vector(1, n);
  pRINoise = vector(1, nScans);
  if (!pGridMeanOverScans || !pScanMeanOverGrid || !pTINoise || !pTINoiseSubtracted || !pRINoise) {
    FreeCommonRadialGrid(nScans);
    return 1;
  }
  gGridScans = nScans;
  ComputeGridMeans();
  // Starts with the whole grid, so the indices are valid even when no limit is set or a limit
  // matches no grid point.
  nGridFitFirst = 1;
  nGridFitLast = n;
  RefreshGridSums();

  // A limit of 0 means not set. The left one goes first, because ApplyRightFitLimit compares the
  // right limit with it.
  if (FitLeftLim != 0) ApplyLeftFitLimit();
  if (FitRightLim != 0) ApplyRightFitLimit();
  AllocSystematicNoiseArrays();
  return 0;
}

// Brings the gridded signals up to date on the radii that exist, keeping the noise arrays and the
// fit range. If arrays are missing or the scan count has changed, it falls back to a full build,
// which starts with new noise arrays.
int RefreshGridSignals() {
  const bool fits = nGridPoints >= 1 && ppGridSignal && pGridRadius && pGridMeanOverScans &&
                    pScanMeanOverGrid && gGridScans == nScans && nScans >= 1 && LoadedScans().HasPoints();
  if (!fits) return BuildCommonRadialGrid();
  if (bGridInterpolated) {
    // Each scan's signal as the grid sees it; intensity scans need a work row, which a refresh of
    // absorbance or fluorescence data never makes.
    std::vector<float> work;
    for (int i = 1; i <= nScans; ++i) {
      if (!ScanHasPoints(i)) return BuildCommonRadialGrid();
      InterpolateCurve(nGridPoints, pGridRadius, ppGridSignal[i], LoadedScans().Points(i),
                       LoadedScans().Radius(i), GriddedSource(i, work));
    }
  } else {
    const int earliest = LoadedScans().HasOrder() ? LoadedScans().ByTime(1) : 1;
    // Comparing the pointer, not the values, detects that another scan is now the earliest or that
    // its radii were allocated anew; the borrowed pointer would then no longer be right.
    if (pGridRadius != LoadedScans().Radius(earliest) || nGridPoints != LoadedScans().Points(earliest))
      return BuildCommonRadialGrid();
    for (int i = 1; i <= nScans; ++i) ppGridSignal[i] = EditLoadedScans().Signal(i);
  }
  ComputeGridMeans();
  RefreshGridSums();
  return 0;
}

// For callers that have already changed the gridded signals themselves, as the noise subtraction
// does: it recomputes the means from them and does not read the scans again.
void RefreshGridMeans() {
  if (nGridPoints < 1 || !ppGridSignal || !pGridMeanOverScans || !pScanMeanOverGrid || nScans < 1) return;
  ComputeGridMeans();
  RefreshGridSums();
}

// scanCount has to be the number of scans the grid was built for, as it bounds the loop over the
// rows. nGridPoints and bGridInterpolated are cleared only after the frees, which need them for
// the sizes and the ownership.
void FreeCommonRadialGrid(int scanCount) {
  gGridScans = 0;
  if (ppGridSignal) {
    if (bGridInterpolated)
      for (int i = 1; i <= scanCount; ++i)
        if (ppGridSignal[i]) free_vector(ppGridSignal[i], 1, nGridPoints);
    delete[] ppGridSignal;
    ppGridSignal = nullptr;
  }
  // Only an interpolated grid owns its radii; a shared grid lends a scan's array. Ownership is
  // decided when the grid is built, not by what the data are called by the time it is freed.
  if (bGridInterpolated && pGridRadius) free_vector(pGridRadius, 1, nGridPoints);
  pGridRadius = nullptr;
  free_vector(pGridMeanOverScans, 1, nGridPoints);
  free_vector(pTINoise, 1, nGridPoints);
  free_vector(pTINoiseSubtracted, 1, nGridPoints);
  free_vector(pScanMeanOverGrid, 1, scanCount);
  free_vector(pRINoise, 1, scanCount);
  pGridMeanOverScans = pTINoise = pTINoiseSubtracted = pScanMeanOverGrid = pRINoise = nullptr;
  FreeSystematicNoiseArrays();
  nGridPoints = 0;
  xGridSignalSum = 0;
  xNGridValues = 0;
  nGridFitFirst = 0;
  nGridFitLast = 0;
  bGridInterpolated = 0;
}

void ApplyLeftFitLimit() {
  bChangedSinceRun = 1;
  // Raises the limit to the largest first radius among the scans, so that each scan has data from
  // the limit on. With first radii 5.9 and 6.05, a limit of 6 becomes 6.05.
  for (int i = 1; i <= nScans; ++i)
    if (ScanHasPoints(i) && LoadedScans().Radius(i)[1] > FitLeftLim) FitLeftLim = LoadedScans().Radius(i)[1];
  if (!bDLSData) {
    // Except for light-scattering data, a limit less than 0.01 cm from the meniscus, or beyond the
    // bottom, is set to Meniscus + 0.01: with the meniscus at 6, a limit of 6 becomes 6.01.
    const double inner = static_cast<double>(Meniscus) + 0.01;
    if (inner > FitLeftLim || FitLeftLim > Bottom) FitLeftLim = Offset(Meniscus, 0.01);
  }
  if (nInitScanPoints != 0 && pfnExtrapolateInitialDataLeft) pfnExtrapolateInitialDataLeft();

  for (int i = 1; i <= nScans; ++i) {
    if (!ScanHasPoints(i) || !LoadedScans().HasFitRange()) continue;
    // FitFirst becomes the first point at or beyond the limit; a scan without such a point keeps
    // its former index.
    for (int p = 1; p <= LoadedScans().Points(i); ++p)
      if (LoadedScans().Radius(i)[p] >= FitLeftLim) {
        EditLoadedScans().FitFirst(i) = p;
        break;
      }
  }
  UpdateGridFitFirst();
  UpdateGridFitLast();
  // Has to follow the index updates, since the sums run over nGridFitFirst..nGridFitLast.
  RefreshGridSums();
}

void ApplyRightFitLimit() {
  bChangedSinceRun = 1;
  if (!bDLSData) {
    // Lowers the limit step by step to the smallest last radius, with a message at each step
    // unless a serial fit is running. A limit of 7.2 with scans ending at 7.15, 7.1 and 7.12 is
    // lowered twice, to 7.1; the third scan then reaches far enough.
    for (int i = 1; i <= nScans; ++i) {
      if (!ScanHasPoints(i)) continue;
      const float last = LoadedScans().Radius(i)[LoadedScans().Points(i)];
      if (last >= FitRightLim) continue;
      if (!SerialFitRunning()) {
        char text[kPathChars + 100];
        std::snprintf(text, sizeof text,
                      "possible problem with right limit in file %s\nsetting right limit to %1.3f",
                      ppScanFileName && ppScanFileName[i] ? ppScanFileName[i] : "", last);
        ErrorBox(text, 0);
      }
      FitRightLim = last;
    }
    // A limit below the meniscus or the left limit, or closer to the bottom than 0.01 cm, is set
    // to Bottom - 0.01. The left limit should therefore be in place before this runs.
    const double outer = static_cast<double>(Bottom) - 0.01;
    if (FitRightLim < Meniscus || FitRightLim < FitLeftLim || FitRightLim > outer)
      FitRightLim = Offset(Bottom, -0.01);
  }
  if (nInitScanPoints != 0 && pfnExtrapolateInitialDataRight) pfnExtrapolateInitialDataRight();

  for (int i = 1; i <= nScans; ++i) {
    if (!ScanHasPoints(i) || !LoadedScans().HasFitRange()) continue;
    for (int p = LoadedScans().Points(i); p >= 1; --p)
      if (LoadedScans().Radius(i)[p] <= FitRightLim) {
        EditLoadedScans().FitLast(i) = p;
        break;
      }
  }
  UpdateGridFitLast();
  RefreshGridSums();
}

// Fills in only limits that are still 0 and leaves the others alone. The cell ends are starting
// values: the Apply functions then move them inward as their own rules demand.
void FitLimitsDefaultToCell() {
  if (FitLeftLim == 0) {
    FitLeftLim = Meniscus;
    ApplyLeftFitLimit();
  }
  if (FitRightLim == 0) {
    FitRightLim = Bottom;
    ApplyRightFitLimit();
  }
}

// The limit is recorded after the Apply function has adjusted it, not as first proposed, because
// FitLimitsFollowCell tests for exact equality. With the bottom at 7.2 the right limit is proposed
// at 7.05, but a scan ending at 7 makes both the limit and the record 7.
void PlaceAutomaticFitLimits(bool left, bool right) {
  if (left) {
    FitLeftLim = static_cast<float>(Meniscus + 0.005);
    ApplyLeftFitLimit();
    xAutoFitLeftLim = FitLeftLim;
  }
  if (right) {
    FitRightLim = static_cast<float>(Bottom - 0.15);
    ApplyRightFitLimit();
    xAutoFitRightLim = FitRightLim;
  }
}

void FitLimitsFollowCell() {
  if (nScans < 1 || Meniscus <= 0 || Bottom <= Meniscus) return;
  // A limit follows the cell only while it still equals the recorded automatic value; one that has
  // since been changed differs and stays. A record of 0 means that no automatic limit was placed.
  PlaceAutomaticFitLimits(xAutoFitLeftLim != 0 && FitLeftLim == xAutoFitLeftLim,
                          xAutoFitRightLim != 0 && FitRightLim == xAutoFitRightLim);
}

std::string MoveFitLimitsIntoCell() {
  if (bDLSData || nScans < 1 || Meniscus <= 0 || Bottom <= Meniscus) return {};
  const bool left = FitLeftLim != 0 && (FitLeftLim < Meniscus || FitLeftLim > Bottom);
  const bool right = FitRightLim != 0 && (FitRightLim > Bottom || FitRightLim < Meniscus);
  if (!left && !right) return {};
  // The text is composed before either limit changes, because it quotes the old values. used is
  // where the second message begins, and stays 0 when there is no first one.
  char text[400];
  int used = 0;
  if (left)
    used = std::snprintf(text, sizeof text,
                         "left fit limit %.3f cm lies outside the cell (meniscus %.3f cm): "
                         "setting left fit limit to meniscus",
                         static_cast<double>(FitLeftLim), static_cast<double>(Meniscus));
  if (right)
    std::snprintf(
        text + used, sizeof text - used,
        "%sright fit limit %.3f cm lies outside the cell (bottom %.3f cm): setting right fit limit to bottom",
        left ? "\n" : "", static_cast<double>(FitRightLim), static_cast<double>(Bottom));
  if (left) {
    FitLeftLim = Meniscus;
    ApplyLeftFitLimit();
  }
  if (right) {
    FitRightLim = Bottom;
    ApplyRightFitLimit();
  }
  return text;
}

// Gives each included component among 1..4 a row per scan on the grid and two work vectors; the
// others stay null. Earlier arrays are released first, while nNoiseWorkScans and nNoiseWorkPoints
// still describe them.
void AllocSystematicNoiseArrays() {
  bool anyAllocated = false;
  for (int c = 1; c <= 4; ++c)
    anyAllocated = anyAllocated || ppComponentGridSignal[c] || pComponentGridWork[c] || pComponentScanWork[c];
  if (anyAllocated) FreeSystematicNoiseArrays();
  if (!pfnComponentIncluded || nScans < 1 || nGridPoints < 1) return;

  for (int c = 1; c <= 4; ++c) {
    if (!pfnComponentIncluded(c)) continue;
    ppComponentGridSignal[c] = new float*[nScans + 1]();
    for (int i = 1; i <= nScans; ++i) ppComponentGridSignal[c][i] = vector(1, nGridPoints);
    pComponentGridWork[c] = vector(1, nGridPoints);
    pComponentScanWork[c] = vector(1, nScans);
  }
  // Recorded because nScans and nGridPoints may have changed by the time these arrays are freed.
  nNoiseWorkScans = nScans;
  nNoiseWorkPoints = nGridPoints;
}

// Goes by the recorded sizes instead of the current scan set. Nulling the pointers lets
// AllocSystematicNoiseArrays see that nothing is left to release.
void FreeSystematicNoiseArrays() {
  for (int c = 1; c <= 4; ++c) {
    if (ppComponentGridSignal[c]) {
      for (int i = 1; i <= nNoiseWorkScans; ++i)
        free_vector(ppComponentGridSignal[c][i], 1, nNoiseWorkPoints);
      delete[] ppComponentGridSignal[c];
      ppComponentGridSignal[c] = nullptr;
    }
    free_vector(pComponentGridWork[c], 1, nNoiseWorkPoints);
    free_vector(pComponentScanWork[c], 1, nNoiseWorkScans);
    pComponentGridWork[c] = nullptr;
    pComponentScanWork[c] = nullptr;
  }
}
