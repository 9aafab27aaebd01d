#pragma once
// The main window's panes made from the loaded scans: the data pane, the residual pane and the
// residual histogram.  The loaders call these after every load (through their hooks,
// scandata/scan_loading.h).
//
// The panes themselves (their plot objects, layout and drawing) join here; until then the routines
// below make nothing, and the data stay in the scan set.
//
// GUI thread only.

// The bars and the Gaussian of the residual histogram (not for light-scattering data).
void MakeResidualHistogramCurves();
// Rebuilds the three panes from the loaded scans.
void MakeDataPlots();
// Draws the data pane again, rescaled to its data when rescale is set; nothing without a pane.
void RedrawDataPlot(bool rescale);

// True when every scan's temperature lies within limit (deg C) of the first scan's in time order.
// Otherwise the error sound and "temperature fluctuations exceed %.1f degrees" (caption "ERROR",
// stop icon), and false.  No scans: true.
bool CheckTemperatureFluctuations(float limit);
