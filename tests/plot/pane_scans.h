#pragma once
// Scan sets for the tests of the panes, installed as the loaders leave them: the per-scan arrays,
// views and curves, time order, the common grid with the fit limits applied, a fit that differs
// from the data by a known residual, then the histogram curves and the three pane plots
// (MakeResidualHistogramCurves, MakeDataPlots, RedrawDataPlot).

#include <functional>
#include <string>
#include <vector>

namespace panetest {

struct PaneScans {
  char type = 'R';  // R absorbance, I intensity, P interference, F fluorescence
  int scans = 3;
  float r0 = 5.95f, r1 = 7.25f, dr = 0.005f;  // radii of every scan, cm
  float meniscus = 6.0f, bottom = 7.2f, left = 6.05f, right = 7.15f;
  // Signal of scan k (1-based, in time order) at radius r: a boundary moving out with time.
  std::function<float(int k, float r)> signal;
  // Residual (signal - fit) of scan k at point j (1-based); the fit is the signal minus it.
  std::function<float(int k, int j)> residual;
  std::vector<float> temperatures;  // deg C per scan in time order (empty: 20)
  std::vector<float> rpms;          // per scan (empty: 50000)
};

// Installs the set and makes the panes; returns the number of scans.
int InstallPaneScans(const PaneScans& setup);
// Frees the set and the panes and puts the plot and scan globals the tests change back.
void ResetPanes();

}  // namespace panetest
