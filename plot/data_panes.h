#pragma once
// The main window's panes made from the loaded scans: the data pane (scans and, over them, the
// fitted curves), the residual pane below it with the residual bitmap band at its top, and the
// residual histogram at the residual pane's right (plot/globals.h: pDataPlot, pResidualPlot,
// pResidualHistPlot, the layout and the display switches).  The loaders call MakeResidualHistogramCurves
// and MakeDataPlots after every load (through their hooks, scandata/scan_loading.h); the window's
// paint replays the plots' metafiles on the 1399 x 1000 canvas.
//
// Every routine does nothing when the plot it works on does not exist.
//
// GUI thread only.

#include "platform/qt/metafile.h"

class CWINPlot;

// The bars and the Gaussian of the residual histogram (not for light-scattering data)
// (plot/residual_histogram.h).
void MakeResidualHistogramCurves();

// Rebuilds the three panes from the loaded scans (nothing without a data curve of scan 1): the
// old plots are deleted (the zoom range is lost), the scans are added in time order in ScanColor
// (data as markers of style 6, fluorescence data and the residuals as lines; interference data
// with marker size 0 and, above 50 scans, as lines; intensity data with their standard-deviation
// curves, style 7), the histogram curves are added, the y titles follow the data type and the
// panes are laid out.  Nothing is rendered.
void MakeDataPlots();
// Draws the data pane again, rescaled to its data when rescale is set; nothing without a pane.
void RedrawDataPlot(bool rescale);
// Deletes the three pane plots and nulls their pointers (the scan set's pfnDestroyDataPlots); the
// worst scan of the released set is forgotten with them (nWorstScan = 0), so that it never names a
// scan of the next set.  A screen that stands in for the data pane (its plot is pDataPlot while it
// is shown) is left first, through pfnDataPanesGoing, so that no pointer to a deleted plot is kept.
void DestroyDataPlots();
// Installed by the window: leaves any screen whose plot is the data pane.  Null: nothing to leave.
extern void (*pfnDataPanesGoing)();

// Places the data, residual and histogram plots by the switches: the residual plot starts below
// the bitmap band (one layout unit per scan, at most half of the residual pane) when the bitmap is
// shown, and leaves nHistogramWidth to the histogram, which then starts at the band's top and has
// no y ticks.
void LayoutMainPlots();
// The bottom of the data plot (layout units) as LayoutMainPlots places it: nDataPlotBottom, or a
// little higher when the data plot of light-scattering sets has its x title (the lag times), which
// would otherwise reach the residual pane's bitmap band or top ticks.
int DataPaneBottom();
// LayoutMainPlots, then each existing plot rendered.
void LayoutAndRenderMainPlots();
// The data plot (the residual plot) alone over both panes, then rendered.
void LayoutDataPlotFull();
void LayoutResidualPlotFull();
// The layout units the residual bitmap band takes above the residual plot: one per scan, at most
// half the residual pane (more scans are shrunk into that half); 0 while the bitmap is hidden.
int ResidualBandUnits();

// Each plot's current metafile; null without the plot (or before its first rendering).
platform::Metafile* GetDataPlotMetaFile();
platform::Metafile* GetResidualPlotMetaFile();
platform::Metafile* GetHistogramPlotMetaFile();

// Recomputes the residuals (signal - fit; 0 outside each scan's fit range when both fit limits are
// set), fits the residual plot to the fit limits (or autoscales it without limits) when rescale is
// set, writes "ScanRms.dat" (plot/scan_rms_file.h) while bWriteScanRms is set and limits exist,
// and renders the residual plot.  Nothing without a residual plot or scans.
void UpdateResidualPlot(bool rescale);

// True when every scan's temperature lies within limit (deg C) of the first scan's in time order.
// Otherwise the temperature side plot is made (plot/side_plots.h), the error sound plays,
// "temperature fluctuations exceed %.1f degrees" is shown (caption "ERROR", stop icon), and the
// result is false: the caller then asks for a repaint, which shows the plot.  No scans: true.
bool CheckTemperatureFluctuations(float limit);

// The range that Data Range (command 518) pushes on the zoom stack: x from the meniscus - 0.01 (the
// sample's meniscus with the buffer-mismatch correction's differing menisci) to the last grid
// radius inside the fit limits + 0.01, y over every scan's gridded signal inside the fit limits
// +- 0.1.  False without scans or without a common grid.
bool DataRangeOfFitLimits(float* xmin, float* xmax, float* ymin, float* ymax);
