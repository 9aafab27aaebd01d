#include "fit/rmsd.h"

#include <cmath>

#include "fit/globals.h"
#include "scandata/globals.h"

float CalculateRmsd() {
  if (!pnScanPoints || !pnScanOrder || !ppScanSignal || !ppScanFit) return 0;
  // The subset fits and the initial-data scan (which is not data) narrow the scans here once they
  // exist.
  float sum = 0, count = 0;
  for (int k = 1; k <= nScans; ++k) {
    const int s = pnScanOrder[k];
    const float* signal = ppScanSignal[s];
    const float* fit = ppScanFit[s];
    if (!signal || !fit) continue;
    for (int j = pnFitFirstPoint[s]; j <= pnFitLastPoint[s]; ++j) {
      if (j < 1 || j > pnScanPoints[s]) continue;
      const float d = signal[j] - fit[j];
      sum += d * d;
      count += 1;
    }
  }
  const float rmsd = count > 0 ? std::sqrt(sum / count) : 0.0f;
  xRmsd = rmsd;
  xNFitPoints = count;
  return rmsd;
}
