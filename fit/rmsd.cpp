/*
 * Chooses which scans count towards a fit and computes their rmsd, visiting them by time position
 * and skipping points outside a scan's stored range.
 */
#include "fit/rmsd.h"

#include <algorithm>
#include <cmath>

#include "fit/globals.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

void FittedScanPositions(int* from, int* to) {
  *from = 1;
  *to = nScans;
  // A chosen subset takes precedence over the initial scan rule. With 10 scans, a subset of 0..12
  // becomes 1..10; if the first exceeds the last, the callers' loops count nothing.
  if (FitRun().bScanSubsetFit) {
    *from = std::max(FitRun().nSubsetFirstScan, 1);
    *to = std::min(FitRun().nSubsetLastScan, nScans);
  } else if (bInitialScanLoaded) {
    *from = 2;
  }
}

float CalculateRmsd() { return CalculateRmsd(LoadedScans()); }

float CalculateRmsd(const ScanSetView& scans) {
  if (!scans.HasPoints() || !scans.HasOrder() || !scans.HasSignal() || !ppScanFit) return 0;
  int from = 1, to = nScans;
  FittedScanPositions(&from, &to);
  float sum = 0, count = 0;
  for (int k = from; k <= to; ++k) {
    const int s = scans.ByTime(k);
    const float* signal = scans.Signal(s);
    const float* fit = ppScanFit[s];
    if (!signal || !fit) continue;
    for (int j = scans.FitFirst(s); j <= scans.FitLast(s); ++j) {
      if (j < 1 || j > scans.Points(s)) continue;
      const float d = signal[j] - fit[j];
      sum += d * d;
      count += 1;
    }
  }
  const float rmsd = count > 0 ? std::sqrt(sum / count) : 0.0f;
  xRmsd = rmsd;
  FitRun().xNFitPoints = count;
  return rmsd;
}
