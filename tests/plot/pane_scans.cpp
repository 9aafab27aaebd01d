/*
 * Turns a PaneScans description into installed scan data and finished panes, and clears both
 * again. InstallPaneScans begins with ResetPanes, so a second call within one test starts from the
 * defaults, and display settings made before the call are lost. It then fills the scans, type
 * flags, headers and fit, and sets the limits before the grid, histogram curves and plots are
 * made.
 */
#include "tests/plot/pane_scans.h"

#include <cmath>

#include "fit/globals.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/residual_histogram.h"
#include "plot/side_plots.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "tests/scandata/scan_set_builder.h"

namespace panetest {

int InstallPaneScans(const PaneScans& setup) {
  ResetPanes();
  std::vector<TestScan> scans;
  // Rounding keeps a quotient just under a whole number from losing the last radius. The default
  // radii give 1.3 / 0.005 = 260 steps, so 261 points with both ends included.
  const int n = static_cast<int>(std::lround((setup.r1 - setup.r0) / setup.dr)) + 1;
  for (int k = 1; k <= setup.scans; ++k) {
    TestScan s;
    s.name = "scan" + std::to_string(k) + ".RA1";
    s.time = 1000.0 * k;
    for (int j = 0; j < n; ++j) {
      const float r = setup.r0 + static_cast<float>(j) * setup.dr;
      s.r.push_back(r);
      // The default boundary rises from 0 to 1 with its midpoint at 6.2 + 0.2 k, so at 6.4 for
      // scan 1 and 6.8 for scan 3.
      s.y.push_back(setup.signal ? setup.signal(k, r)
                                 : 0.5f * (1 + std::tanh((r - 6.2f - 0.2f * static_cast<float>(k)) / 0.03f)));
    }
    if (setup.type == 'I') s.third.assign(s.y.size(), 0.01f);
    scans.push_back(std::move(s));
  }
  InstallScanSet(scans);
  // Fluorescence data carry the absorbance flag too, so 'F' sets two flags.
  bAbsorbanceData = setup.type == 'R' || setup.type == 'F';
  bIntensityData = setup.type == 'I';
  bInterferenceData = setup.type == 'P';
  bFluorescenceData = setup.type == 'F';
  for (int k = 1; k <= setup.scans; ++k) {
    ScanHeader& h = pScanHeaders[k];
    h.fTemperature = k <= static_cast<int>(setup.temperatures.size()) ? setup.temperatures[k - 1] : 20.0f;
    h.fRpm = k <= static_cast<int>(setup.rpms.size()) ? setup.rpms[k - 1] : 50000.0f;
    // The fit needs the installed signal, so this loop must follow InstallScanSet; without a
    // residual function the fit equals the signal.
    for (int j = 1; j <= pnScanPoints[k]; ++j)
      ppScanFit[k][j] = ppScanSignal[k][j] - (setup.residual ? setup.residual(k, j) : 0.0f);
  }
  Meniscus = setup.meniscus;
  Bottom = setup.bottom;
  FitLeftLim = setup.left;
  FitRightLim = setup.right;
  xRadialResolution = setup.dr;
  BuildCommonRadialGrid();
  MakeResidualHistogramCurves();
  MakeDataPlots();
  RedrawDataPlot(true);
  return setup.scans;
}

void ResetPanes() {
  FreeSidePlot();
  FreeResidualHistogramCurves();
  DestroyDataPlots();
  // The hooks the program installed stay (the window's tests run with them).
  const auto destroyPlots = pfnDestroyDataPlots, freeNonlinear = pfnFreeNonlinearDetectionArrays;
  const auto reapply = pfnReapplyNonlinearDetection;
  const auto serialFit = pfnSerialFitRunning;
  const auto included = pfnComponentIncluded;
  const auto left = pfnExtrapolateInitialDataLeft, right = pfnExtrapolateInitialDataRight;
  ResetScanDataGlobals();
  pfnDestroyDataPlots = destroyPlots;
  pfnFreeNonlinearDetectionArrays = freeNonlinear;
  pfnReapplyNonlinearDetection = reapply;
  pfnSerialFitRunning = serialFit;
  pfnComponentIncluded = included;
  pfnExtrapolateInitialDataLeft = left;
  pfnExtrapolateInitialDataRight = right;
  bShowData = bShowResiduals = bShowResidualBitmap = 1;
  bShowResidualHistogram = 0;
  bBitmapGrey = bBitmapShading = bBitmapHighlight = 1;
  xBitmapFullScale = 0.05f;
  bWriteScanRms = 1;
  nWorstScan = 0;
  ClearZoomHistory();
  SerialFitRun().bSerialFitRunning = 0;
}

}  // namespace panetest
