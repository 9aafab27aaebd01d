/*
 * Keeps measured and power-law transformed copies of each loaded scan's data and model, and swaps
 * one or the other into the scan arrays. SetNonlinearDetection is the centre: it makes the copies
 * if they no longer fit, recomputes the transformed ones, writes the chosen version into the scans
 * and refreshes what depends on them. After a simulation, TransformModelNonlinearDetection carries
 * the fit rows back into the copies; this has to happen before the next SetNonlinearDetection,
 * which overwrites those rows. The state shared between calls is in NonlinDetection(), while
 * gApplying blocks reapplication from inside a running one.
 */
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

// The transform is shown in the loaded scans: the view handed in must be theirs, as the measured
// versions go back into the arrays the copies were made from.
bool IsLoadedSet(const ScanSetView& scans) {
  return scans.SignalRows() == EditLoadedScans().View().SignalRows();
}

bool Active(const ScanSetView& scans) {
  return scans.Count() >= 1 && bNonlinearDetection && scans.HasSignal() && ppScanFit && scans.HasPoints() &&
         IsLoadedSet(scans);
}

bool CopiesExist() {
  return NonlinDetection().pNonlinRawData && NonlinDetection().pNonlinRawModel &&
         NonlinDetection().pNonlinTransData && NonlinDetection().pNonlinTransModel;
}

// The copies were made for the scans as they are now.
bool CopiesFitScans(const ScanSetView& scans) {
  // The count is compared first, so the loop below stays within pnNonlinPoints, which has one
  // entry per copied scan.
  if (!CopiesExist() || !NonlinDetection().pnNonlinPoints || NonlinDetection().nNonlinScans != scans.Count())
    return false;
  for (int i = 1; i <= scans.Count(); ++i)
    if (NonlinDetection().pnNonlinPoints[i] != scans.Points(i)) return false;
  return true;
}

// With p = 2 and b = 1, x = 5 gives 4^2 + 1 = 17, while x = 0.5 passes unchanged. The test also
// keeps pow from getting a negative base, which with a fractional power would yield NaN.
float Transform(float x, double p, double b) {
  return x > b ? static_cast<float>(std::pow(static_cast<double>(x) - b, p) + b) : x;
}

// The inverse transform: power 1/p, or 0 for a power that is not positive (every value above the
// baseline then becomes b + 1).
float Inverse(float x, double p, double b) {
  // Undoes Transform with the same p and b: for p = 2, b = 1, the value 17 gives q = 0.5 and
  // 16^0.5 + 1 = 5. Results at or below the baseline were never changed, so they pass through here
  // too.
  const double q = p > 0 ? 1.0 / p : 0.0;
  return x > b ? static_cast<float>(std::pow(static_cast<double>(x) - b, q) + b) : x;
}

// Rows are 1-based, as nrutil's vector(1, n) makes them, so element 0 is neither read nor written.
void CopyRow(float* to, const float* from, int n) { std::memcpy(to + 1, from + 1, sizeof(float) * n); }

// Needs pnNonlinPoints and nNonlinScans as they were at allocation, because free_vector is given
// the original bounds. Both must therefore outlive the four copy sets.
void FreeCopySet(float**& set) {
  if (!set) return;
  for (int i = 1; i <= NonlinDetection().nNonlinScans; ++i)
    if (set[i]) free_vector(set[i], 1, NonlinDetection().pnNonlinPoints[i]);
  delete[] set;
  set = nullptr;
}

// The measured versions back into the scan arrays while they show the transformed ones.
void RestoreMeasured(const ScanSetView& scans) {
  // The option flag bNonlinearDetection is not tested, so measured values return even after the
  // option has been switched off. bShowingTransformed stays set here; the caller clears it.
  if (!NonlinDetection().bShowingTransformed || !CopiesExist() || !NonlinDetection().pnNonlinPoints ||
      !scans.HasSignal() || !ppScanFit || !scans.HasPoints() || !IsLoadedSet(scans))
    return;
  // Scans added after the copies were made were never transformed.
  for (int i = 1; i <= scans.Count() && i <= NonlinDetection().nNonlinScans; ++i) {
    if (!scans.Signal(i) || !ppScanFit[i]) continue;
    const int n = scans.Points(i);
    // With equal point counts the saved rows restore the measured values bit for bit; the inverse
    // in the other branch goes through pow and float rounding, so it is only close to them.
    if (NonlinDetection().pnNonlinPoints[i] == n) {
      CopyRow(EditLoadedScans().Signal(i), NonlinDetection().pNonlinRawData[i], n);
      CopyRow(ppScanFit[i], NonlinDetection().pNonlinRawModel[i], n);
    } else {
      // The scan's points changed since the copies were made: undo the transform of what it holds.
      for (int p = 1; p <= n; ++p) {
        // Relies on the applied power and baseline still being those the scans were shown with, so
        // this must run before AllocNonlinearDetectionArrays resets them to 1 and 0.
        EditLoadedScans().Signal(i)[p] = Inverse(scans.Signal(i)[p], NonlinDetection().xAppliedNonlinPower,
                                                 NonlinDetection().xAppliedNonlinBaseline);
        ppScanFit[i][p] = Inverse(ppScanFit[i][p], NonlinDetection().xAppliedNonlinPower,
                                  NonlinDetection().xAppliedNonlinBaseline);
      }
    }
  }
}

// Works on the copies, not on the scan arrays, so both values are available whichever version is
// shown. The copies must be current when this is called.
void UpdateRmsds(const ScanSetView& scans) {
  NonlinDetection().xTransformedRmsd =
      RmsdOfScanArrays(scans, NonlinDetection().pNonlinTransData, NonlinDetection().pNonlinTransModel);
  NonlinDetection().xUntransformedRmsd =
      RmsdOfScanArrays(scans, NonlinDetection().pNonlinRawData, NonlinDetection().pNonlinRawModel);
}

}  // namespace

float RmsdOfScanArrays(const ScanSetView& scans, float** a, float** b) {
  if (!a || !b || scans.Count() < 1 || !scans.HasFitRange()) return 0;
  // The scans of the fit's own rmsd: a chosen scan range counts here too.
  int firstPos = 1, lastPos = scans.Count();
  FittedScanPositions(&firstPos, &lastPos);
  double sum = 0;
  long count = 0;
  for (int pos = firstPos; pos <= lastPos; ++pos) {
    // Without a time order the position itself serves as the scan index.
    const int s = scans.HasOrder() ? scans.ByTime(pos) : pos;
    if (!a[s] || !b[s]) continue;
    int n = scans.Points(s);
    // A scan may have gained points since the copies were made; reading past the shorter row is
    // prevented by taking the smaller count. With 500 points in the scan, 480 in the copy and fit
    // limits 0..490, the loop runs over 1..480.
    if (NonlinDetection().pnNonlinPoints && s <= NonlinDetection().nNonlinScans &&
        NonlinDetection().pnNonlinPoints[s] < n)
      n = NonlinDetection().pnNonlinPoints[s];
    const int first = scans.FitFirst(s) < 1 ? 1 : scans.FitFirst(s);
    const int last = scans.FitLast(s) > n ? n : scans.FitLast(s);
    for (int p = first; p <= last; ++p) {
      // The difference and sum are in double, unlike CalculateRmsd, so the two can differ in the
      // last digits for the same data.
      const double d = static_cast<double>(a[s][p]) - b[s][p];
      sum += d * d;
      ++count;
    }
  }
  return count > 0 ? static_cast<float>(std::sqrt(sum / count)) : 0.0f;
}

bool AllocNonlinearDetectionArrays(const ScanSetView& scans) {
  if (!Active(scans)) return false;
  // Has to come before any copying: it puts measured values back into scans that show transformed
  // ones. Otherwise transformed data would be stored as the measured version and transformed a
  // second time.
  FreeNonlinearDetectionArrays(scans);
  const int count = scans.Count();
  NonlinDetection().nNonlinScans = count;
  NonlinDetection().pnNonlinPoints = ivector(1, count);
  // The trailing parentheses set every row pointer to null, which FreeCopySet tests before
  // freeing.
  NonlinDetection().pNonlinRawData = new float*[count + 1]();
  NonlinDetection().pNonlinRawModel = new float*[count + 1]();
  NonlinDetection().pNonlinTransData = new float*[count + 1]();
  NonlinDetection().pNonlinTransModel = new float*[count + 1]();
  for (int i = 1; i <= count; ++i) {
    const int n = scans.Points(i);
    NonlinDetection().pnNonlinPoints[i] = n;
    NonlinDetection().pNonlinRawData[i] = vector(1, n);
    NonlinDetection().pNonlinRawModel[i] = vector(1, n);
    NonlinDetection().pNonlinTransData[i] = vector(1, n);
    NonlinDetection().pNonlinTransModel[i] = vector(1, n);
    CopyRow(NonlinDetection().pNonlinRawData[i], scans.Signal(i), n);
    CopyRow(NonlinDetection().pNonlinTransData[i], scans.Signal(i), n);
    CopyRow(NonlinDetection().pNonlinRawModel[i], ppScanFit[i], n);
    CopyRow(NonlinDetection().pNonlinTransModel[i], ppScanFit[i], n);
  }
  // Power 1 and baseline 0 describe the identity, which matches transformed copies that were just
  // filled with the measured values. A later request for another power or baseline then differs
  // from these and triggers the computation.
  NonlinDetection().xAppliedNonlinPower = 1;
  NonlinDetection().xAppliedNonlinBaseline = 0;
  NonlinDetection().bShowingTransformed = 0;
  return true;
}

void FreeNonlinearDetectionArrays() { FreeNonlinearDetectionArrays(LoadedScans()); }

// Restores first, since that step reads the copies, then frees the rows and last their point
// counts. The applied power and baseline are left alone, so ReapplyNonlinearDetection can use them
// after the next load.
void FreeNonlinearDetectionArrays(const ScanSetView& scans) {
  RestoreMeasured(scans);
  if (NonlinDetection().pnNonlinPoints) {
    FreeCopySet(NonlinDetection().pNonlinRawData);
    FreeCopySet(NonlinDetection().pNonlinRawModel);
    FreeCopySet(NonlinDetection().pNonlinTransData);
    FreeCopySet(NonlinDetection().pNonlinTransModel);
    free_ivector(NonlinDetection().pnNonlinPoints, 1, NonlinDetection().nNonlinScans);
    NonlinDetection().pnNonlinPoints = nullptr;
  }
  NonlinDetection().pNonlinRawData = NonlinDetection().pNonlinRawModel = NonlinDetection().pNonlinTransData =
      NonlinDetection().pNonlinTransModel = nullptr;
  NonlinDetection().nNonlinScans = 0;
  NonlinDetection().bShowingTransformed = 0;
}

bool SetNonlinearDetection(const ScanSetView& scans, double p, double b, bool show) {
  if (!Active(scans)) return false;
  // Held by a scope: a nested application (the grid's refresh) sees it, and every end clears it.
  struct Applying {
    // This initializer runs before the constructor body, so it holds the flag's earlier value and
    // a nested scope ends without clearing the outer one's flag.
    const bool outer = gApplying;
    Applying() { gApplying = true; }
    ~Applying() { gApplying = outer; }
  } applying;
  bool changed = false;
  if (!CopiesFitScans(scans)) {
    AllocNonlinearDetectionArrays(scans);
    changed = true;
  }
  // Always starts from the measured copies, so changing the power from 2 to 3 does not compound
  // the two transforms.
  if (p != NonlinDetection().xAppliedNonlinPower || b != NonlinDetection().xAppliedNonlinBaseline) {
    for (int i = 1; i <= scans.Count(); ++i)
      for (int k = 1; k <= NonlinDetection().pnNonlinPoints[i]; ++k) {
        NonlinDetection().pNonlinTransData[i][k] = Transform(NonlinDetection().pNonlinRawData[i][k], p, b);
        NonlinDetection().pNonlinTransModel[i][k] = Transform(NonlinDetection().pNonlinRawModel[i][k], p, b);
      }
    changed = true;
  }
  // A mere switch of display also changes the scan arrays, so the grid has to follow even when no
  // value was recomputed.
  if ((NonlinDetection().bShowingTransformed != 0) != show) changed = true;
  NonlinDetection().bShowingTransformed = show ? 1 : 0;
  // Done on every call, even when nothing changed. A model simulated into ppScanFit is lost here
  // unless TransformModelNonlinearDetection saved it into the copies before.
  for (int i = 1; i <= scans.Count(); ++i) {
    CopyRow(EditLoadedScans().Signal(i),
            show ? NonlinDetection().pNonlinTransData[i] : NonlinDetection().pNonlinRawData[i],
            NonlinDetection().pnNonlinPoints[i]);
    CopyRow(ppScanFit[i],
            show ? NonlinDetection().pNonlinTransModel[i] : NonlinDetection().pNonlinRawModel[i],
            NonlinDetection().pnNonlinPoints[i]);
  }
  UpdateRmsds(scans);
  // The gridded data follow the displayed version; while it did not change they already do.
  if (!NonlinDetection().bNonlinKeepGrid && changed) RefreshGridSignals();
  RedrawEvaluationPanes();
  // Reads the scan arrays just written, so xRmsd is in the units of the version shown, whereas
  // GetUntransformedRmsd stays in measured units.
  CalculateRmsd(scans);
  NonlinDetection().xAppliedNonlinPower = p;
  NonlinDetection().xAppliedNonlinBaseline = b;
  return true;
}

bool RefreshNonlinearDetection(double p, double b, bool show) {
  return RefreshNonlinearDetection(LoadedScans(), p, b, show);
}

bool RefreshNonlinearDetection(const ScanSetView& scans, double p, double b, bool show) {
  if (!bNonlinearDetection) return false;
  // Held by a scope, so that an early end of the refresh cannot leave the grid's rebuild off.
  struct Refreshing {
    // While this is set, ReapplyNonlinearDetection returns false at once.
    Refreshing() { NonlinDetection().bNonlinRefreshing = 1; }
    ~Refreshing() { NonlinDetection().bNonlinRefreshing = 0; }
  } refreshing;
  SetNonlinearDetection(scans, p, b, show);
  return true;
}

bool TransformModelNonlinearDetection() { return TransformModelNonlinearDetection(LoadedScans()); }

bool TransformModelNonlinearDetection(const ScanSetView& scans) {
  if (!Active(scans) || !NonlinDetection().pNonlinRawModel || !NonlinDetection().pNonlinTransModel ||
      !CopiesFitScans(scans))
    return false;
  // The applied values are used rather than new ones, because the transformed data copies were
  // computed with them and both model versions must match.
  const double p = NonlinDetection().xAppliedNonlinPower, b = NonlinDetection().xAppliedNonlinBaseline;
  for (int i = 1; i <= scans.Count(); ++i) {
    const float* fit = ppScanFit[i];
    for (int k = 1; k <= NonlinDetection().pnNonlinPoints[i]; ++k) {
      // The flag tells which units the simulation's output is in. That output is taken over
      // unchanged for its own version, and the other version is computed from it.
      if (NonlinDetection().bShowingTransformed) {
        NonlinDetection().pNonlinTransModel[i][k] = fit[k];
        NonlinDetection().pNonlinRawModel[i][k] = Inverse(fit[k], p, b);
      } else {
        NonlinDetection().pNonlinRawModel[i][k] = fit[k];
        NonlinDetection().pNonlinTransModel[i][k] = Transform(fit[k], p, b);
      }
    }
  }
  UpdateRmsds(scans);
  return true;
}

float GetUntransformedRmsd() { return NonlinDetection().xUntransformedRmsd; }

bool ReapplyNonlinearDetection(const ScanSetView& scans, bool rebuild) {
  if (!Active(scans) || NonlinDetection().bNonlinRefreshing || gApplying) return false;
  if (!rebuild) NonlinDetection().bNonlinKeepGrid = 1;
  // The applied values are passed by value, so they survive when the call finds outdated copies
  // and AllocNonlinearDetectionArrays resets the stored ones to 1 and 0.
  const bool result = SetNonlinearDetection(scans, NonlinDetection().xAppliedNonlinPower,
                                            NonlinDetection().xAppliedNonlinBaseline, bShowTransformed != 0);
  // The flag covers this one call only; left set, it would keep later applications from refreshing
  // the grid.
  NonlinDetection().bNonlinKeepGrid = 0;
  return result;
}
