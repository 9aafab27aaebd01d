#include "plot/data_panes.h"

#include <cmath>
#include <cstdio>

#include "platform/core/dialog_host.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"

void MakeResidualHistogramCurves() {}

void MakeDataPlots() {}

void RedrawDataPlot(bool rescale) {}

bool CheckTemperatureFluctuations(float limit) {
  if (nScans <= 0 || !pScanHeaders || !pnScanOrder) return true;
  const float first = pScanHeaders[pnScanOrder[1]].fTemperature;
  for (int k = 2; k <= nScans; ++k) {
    if (std::fabs(pScanHeaders[pnScanOrder[k]].fTemperature - first) > limit) {
      PlayErrorSound();
      char text[80];
      std::snprintf(text, sizeof text, "temperature fluctuations exceed %.1f degrees", limit);
      platform::MessageBox("ERROR", text, platform::Icon::Error, platform::Buttons::OK, true);
      return false;
    }
  }
  return true;
}
