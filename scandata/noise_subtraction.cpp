/*
 * Moves fitted noise out of the loaded scans, or back into them, by adding it with the proper sign
 * to signal and fit values alike. The routines for the loaded set share one course: check Ready,
 * change the scans, clear or transfer the noise just applied, then refresh the means and the
 * display once. Clearing is what makes a repeated call harmless, since it then adds zeros. The
 * last routine works on a scan file instead and leaves the loaded scans alone.
 */
#include "scandata/noise_subtraction.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "platform/core/dialog_host.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"
#include "scandata/scanfile_format.h"

namespace {

bool Ready() {
  // Checks the pointers that the helpers below use without a test of their own; ppScanFit is left
  // out because they test it themselves.
  const ScanSetView scans = LoadedScans();
  return !bDLSData && nScans > 0 && scans.HasPoints() && scans.HasRadius() && scans.HasSignal() &&
         nGridPoints > 0 && pGridRadius && ppGridSignal && pTINoise && pTINoiseSubtracted && pRINoise;
}

int ScanAt(int pos) { return LoadedScans().HasOrder() ? LoadedScans().ByTime(pos) : pos; }

// Adds sign times the grid vector g, interpolated onto each scan's radii, to its signal and fit
// values, and to the gridded signals when the grid holds its own copies.
void AddGridVector(const float* g, float sign) {
  std::vector<float> onScan;
  for (int s = 1; s <= nScans; ++s) {
    const int n = LoadedScans().Points(s);
    onScan.assign(static_cast<std::size_t>(n) + 1, 0.0f);
    InterpolateCurve(n, LoadedScans().Radius(s), onScan.data(), nGridPoints, pGridRadius, g);
    float* fit = ppScanFit ? ppScanFit[s] : nullptr;
    for (int p = 1; p <= n; ++p) {
      const float v = sign * onScan[static_cast<std::size_t>(p)];
      EditLoadedScans().Signal(s)[p] += v;
      // Signal and fit move by the same amount, so their difference, the residual, stays the same
      // apart from rounding.
      if (fit) fit[p] += v;
    }
    // On a shared grid ppGridSignal[s] is the scan's own signal array, already changed above;
    // adding here as well would count the noise twice.
    if (bGridInterpolated)
      for (int k = 1; k <= nGridPoints; ++k) ppGridSignal[s][k] += sign * g[k];
  }
}

// Adds value to scan s's signal and fit values, and to its gridded signal when that is a copy.
void AddToScan(int s, float value) {
  float* fit = ppScanFit ? ppScanFit[s] : nullptr;
  for (int p = 1; p <= LoadedScans().Points(s); ++p) {
    EditLoadedScans().Signal(s)[p] += value;
    if (fit) fit[p] += value;
  }
  if (bGridInterpolated)
    for (int k = 1; k <= nGridPoints; ++k) ppGridSignal[s][k] += value;
}

void TakeOutTI() {
  // The scans must be changed before the loop clears pTINoise. With 0.02 still fitted and 0.01
  // already taken out at a grid point, the record becomes 0.03 and pTINoise 0.
  AddGridVector(pTINoise, -1.0f);
  for (int k = 1; k <= nGridPoints; ++k) {
    pTINoiseSubtracted[k] += pTINoise[k];
    pTINoise[k] = 0;
  }
}

void TakeOutRI() {
  for (int pos = 1; pos <= nScans; ++pos) {
    const int s = ScanAt(pos);
    // pRINoise is indexed by scan number, not by time position, so the order of the loop does not
    // affect the result.
    AddToScan(s, -pRINoise[s]);
    pRINoise[s] = 0;
  }
}

void Refresh() {
  RefreshGridMeans();
  if (pfnShowNoiseSubtraction) pfnShowNoiseSubtraction();
}

}  // namespace

int SubtractTINoiseFromData(bool tiNoiseFitted) {
  if (!tiNoiseFitted || !Ready()) return 0;
  TakeOutTI();
  Refresh();
  return 0;
}

int RestoreTINoiseToData(bool tiNoiseFitted) {
  if (!tiNoiseFitted || !Ready()) return 0;
  // Uses the record before the loop below empties it. The sum pTINoise + pTINoiseSubtracted is the
  // same before and after, whichever way the noise moves.
  AddGridVector(pTINoiseSubtracted, 1.0f);
  for (int k = 1; k <= nGridPoints; ++k) {
    pTINoise[k] += pTINoiseSubtracted[k];
    pTINoiseSubtracted[k] = 0;
  }
  Refresh();
  return 0;
}

int SubtractRINoiseFromData(bool riNoiseFitted) {
  if (!riNoiseFitted || !Ready()) return 0;
  TakeOutRI();
  Refresh();
  return 0;
}

int SubtractAllNoiseFromData(bool riNoiseFitted) {
  if (!riNoiseFitted || !Ready()) return 0;
  TakeOutRI();
  TakeOutTI();
  Refresh();
  return 0;
}

int SubtractBaselineFromData(bool baselineSolved, float* baseline) {
  if (!baselineSolved || !baseline || !Ready()) return 0;
  // The baseline is one number for the whole set, so it may be set to 0 only after the last scan
  // has used it.
  for (int s = 1; s <= nScans; ++s) AddToScan(s, -*baseline);
  *baseline = 0;
  Refresh();
  return 0;
}

int SubtractTINoiseFromEqScan(const std::string& scanPath, const std::string& outPath, bool tiNoiseFitted) {
  if (bDLSData) {
    PlayInfoSound();
    platform::MessageBox("ERROR", "not implemented for DLS data", platform::Icon::None, platform::Buttons::OK,
                         true);
    return 1;
  }
  if (!tiNoiseFitted || nGridPoints < 1 || !pGridRadius || !pTINoise || !pTINoiseSubtracted) return 0;
  ScanHeader header;
  int n = 0;
  float *radius = nullptr, *signal = nullptr, *third = nullptr;
  const int read = ReadForeignScanFile(scanPath.c_str(), &header, &n, &radius, &signal, &third);
  if (!read) {
    PlayInfoSound();
    platform::MessageBox("LOAD ERROR", scanPath, platform::Icon::None, platform::Buttons::OK, true);
    return 1;
  }
  if (bIntensityData && third) {
    // Sample 0.1 against reference 1 gives log10(1 / 0.1) = 1. The test for positive values keeps
    // the division and the logarithm defined.
    for (int p = 1; p <= n; ++p)
      if (signal[p] > 0 && third[p] > 0) signal[p] = std::log10(third[p] / signal[p]);
    // The file holds absorbance now, and says so.
    if (header.cType == 'I') header.cType = 'R';
    if (header.cType == 'V') header.cType = 'W';
  }

  std::vector<float> total(static_cast<std::size_t>(nGridPoints) + 1, 0.0f),
      noise(static_cast<std::size_t>(n) + 1, 0.0f);
  // The sum is the full fitted noise, so the result does not depend on whether the loaded scans
  // currently have it taken out.
  for (int k = 1; k <= nGridPoints; ++k)
    total[static_cast<std::size_t>(k)] = pTINoise[k] + pTINoiseSubtracted[k];
  InterpolateCurve(n, radius, noise.data(), nGridPoints, pGridRadius, total.data());

  // Indices outside the grid fall back to its ends, so that the two radii read below exist.
  const int gFirst = nGridFitFirst < 1 ? 1 : nGridFitFirst;
  const int gLast = nGridFitLast < 1 || nGridFitLast > nGridPoints ? nGridPoints : nGridFitLast;
  const float left = pGridRadius[gFirst], right = pGridRadius[gLast];
  // The dummy element at index 0 makes the kept points start at 1, as WriteScanFile gets them; the
  // count m is therefore the size less 1.
  std::vector<float> r(1, 0.0f), y(1, 0.0f);
  for (int p = 1; p <= n; ++p)
    if (radius[p] >= left && radius[p] <= right) {
      r.push_back(radius[p]);
      y.push_back(signal[p] - noise[static_cast<std::size_t>(p)]);
    }
  free_vector(radius, 1, n);
  free_vector(signal, 1, n);
  if (third) free_vector(third, 1, n);
  const int m = static_cast<int>(r.size()) - 1;
  // No point inside the fit range: no file is written.
  if (m < 1) return 0;
  return WriteScanFile(outPath.c_str(), m, r.data(), y.data(), nullptr,
                       "time-independent noise corrected file ", 1, &header) == 1
             ? 1
             : 0;
}
