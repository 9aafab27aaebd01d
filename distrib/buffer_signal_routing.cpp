/*
 * Delivers simulated buffer profiles to whichever array the active mode reads its signal from.
 * SimulateBufferSignal hands RouteBufferProfile to the gradient simulation as its sink, and the
 * global mode flags then pick the destination. The flags are tested in a fixed order and the first
 * match wins. Where the sample side stores and the reference side adds, the sample side must come
 * first, or its store would wipe out the other's share.
 */
#include "distrib/buffer_signal_routing.h"

#include <vector>

#include "distrib/globals.h"
#include "distrib/kernels.h"
#include "fit/evaluation_steps.h"
#include "fit/globals.h"
#include "lammsystems/buffer_gradient.h"
#include "lammsystems/globals.h"
#include "numerics/interpolation.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// The profile on scan `scan`'s radii.
std::vector<float> OnScanRadii(int scan, const double* r, const double* out, int n) {
  const ScanSetView scans = LoadedScans();
  const int m = scans.Points(scan);
  std::vector<float> row(static_cast<size_t>(m) + 1, 0.0f);
  InterpolateCurveFD(m, scans.Radius(scan), row.data(), n, r, out);
  return row;
}

}  // namespace

void RouteBufferProfile(int scan, const double* r, const double* out, int n, bool referenceSide) {
  if (scan < 1 || scan > nScans) return;
  if (bSubtractBufferMismatch) {
    if (!LoadedScans().HasSignal() || !LoadedScans().Signal(scan)) return;
    const std::vector<float> row = OnScanRadii(scan, r, out, n);
    // The side is not consulted here, so both profiles are subtracted alike and any difference in
    // sign must already be in out.
    for (int p = 1; p <= LoadedScans().Points(scan); ++p) EditLoadedScans().Signal(scan)[p] -= row[p];
    return;
  }
  if (bContinuousModel) {
    if (referenceSide)
      AddProfileToKernel(scan, r, out, n);
    else
      StoreKernelFromProfile(scan, r, out, n);
    return;
  }
  if (ComponentGridRows()) {
    const int c = LammRun().nCurrentComponent;
    // Components without rows are passed over silently.
    if (c < 1 || c > 4 || !ppComponentGridSignal[c] || !ppComponentGridSignal[c][scan]) return;
    float* row = ppComponentGridSignal[c][scan];
    // Only the buffer's own component (the last one) starts from its sample side; the rows of an
    // interacting model's single component hold the solute's signal, which the buffer's joins.
    const bool ownRows = c == nComponents;
    if (referenceSide || !ownRows)
      AddInterpolatedCurveFD(nGridPoints, pGridRadius, row, n, r, out);
    else
      InterpolateCurveFD(nGridPoints, pGridRadius, row, n, r, out);
    return;
  }
  // No linear parameters are solved here, so the profile joins the fitted curve at its full size,
  // and the curve must already hold its starting values.
  if (!ppScanFit || !ppScanFit[scan]) return;
  const std::vector<float> row = OnScanRadii(scan, r, out, n);
  for (int p = 1; p <= LoadedScans().Points(scan); ++p) ppScanFit[scan][p] += row[p];
}

int SimulateBufferSignal(const LammOutputOptions& output) {
  return SimulateBufferGradient(bFitMAndS != 0, RouteBufferProfile, output);
}
