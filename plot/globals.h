#pragma once
// Globals of the plot module.  Defined in plot/globals.cpp; read by the plot code and the panes.
//
// Thread: the GUI thread only.  The rendering state below is module-wide and unguarded: two plots
// are never rendered at the same time (all rendering happens on the GUI thread, one recording
// after the other).

#include <cstdint>

#include "platform/qt/dc.h"

class CWINPlot;
class CVector;
class CCurve;

// Canvas geometry: layout units (a 1000 x 1000 square) are stretched in x by xPlotAspect (held in
// single precision, just below 1.4) onto the plot canvas, whose height is xPlotUnit logical units.
// The canvas is floor(xPlotAspect * xPlotUnit) = 1399 units wide.
extern const float xPlotAspect;
extern const float xPlotUnit;

// Ticks: the fewest major ticks accepted before the step is halved, and the tick lengths and the
// gap between a tick and its label (logical units).
extern const int nMinMajorTicks;
extern const int nMajorTickLength;
extern const int nMinorTickLength;
extern const int nTickLabelGap;

// Set by CWINPlot::MakeMetaFile while it asks for the ticks of an axis whose values are decimal
// logarithms; read by CWINPlot::MakeTicks.
extern int bDecadeTicks;

// Rendering state shared by all plots: a drawn point fell outside a free y range (the recording is
// made again after a rescale), and the phase of the dashed line style, which runs on from segment
// to segment, curve to curve and recording to recording.
extern int bRescaleRequested;
extern std::uint8_t nDashPhase;

// The four plot fonts, made once at start (CreatePlotFonts) and never changed: tick labels
// (height 18), x title and horizontal texts (20), y title written upward (20, escapement 900),
// caption (35).  Heights are logical canvas units.
extern platform::FontSpec hTickFont;
extern platform::FontSpec hAxisFont;
extern platform::FontSpec hRotatedAxisFont;
extern platform::FontSpec hTitleFont;

// Display switches of the main window's panes (bytes, 1 = shown).  The residual histogram starts
// hidden: the main window's set-up clears it.
extern std::uint8_t bShowData;
extern std::uint8_t bShowResiduals;
extern std::uint8_t bShowResidualBitmap;
extern std::uint8_t bShowResidualHistogram;

// ===== The panes of the main window (plot/data_panes.h) =====================================
// The plots of the data pane, the residual pane and the residual histogram beside it; each null
// while absent.  Made by MakeDataPlots after a load, deleted with the scan set.
extern CWINPlot* pDataPlot;
extern CWINPlot* pResidualPlot;
extern CWINPlot* pResidualHistPlot;

// Layout of the panes in layout units (a 1000 x 1000 square; x is stretched by xPlotAspect on the
// canvas).  The values at start are the layout without a distribution pane; the distribution
// models move the data and residual panes up (data bottom 350, residuals 405..575) and put the
// default back when they end.
extern int nPlotLeft;         // 75: left edge of the data and residual plots
extern int nPlotRight;        // 975
extern int nDataPlotTop;      // 50
extern int nDataPlotBottom;   // 475
extern int nResidPlotTop;     // 550: top of the residual pane; the bitmap band starts here
extern int nResidPlotBottom;  // 950
extern int nHistogramWidth;   // 200: width taken from the residual pane by the histogram

// The client size in pixels at the last paint of the main window (0 before it): every conversion
// between layout units and the window's pixels uses it.
extern int nClientWidth;
extern int nClientHeight;

// Redrawing the panes while a fit runs: the last update, in milliseconds of platform::NowMs, and
// whether the first update of the program's run has happened (never reset).  The switches and
// the interval are preferences (platform/core/preference_files.h).
struct PaneUpdateTiming {
  double nLastUpdateTick = 0;
  std::uint8_t bUpdateTimingStarted = 0;
};
PaneUpdateTiming& PaneUpdates();

// The file of the rms residual of every scan ("ScanRms.dat", plot/scan_rms_file.h): written with
// the residuals while 1, never again after a failure to make it; and the scan (file order) with
// the largest rms residual, 0 when none (and after the set's panes were released).
extern std::uint8_t bWriteScanRms;  // 1
extern int nWorstScan;              // 0

// ===== Residual bitmap (plot/residual_bitmap.h) =============================================
// Settings for the program's run (not preferences).
extern std::uint8_t bBitmapGrey;       // 1: grey scale instead of colour (command 505)
extern std::uint8_t bBitmapShading;    // 1: continuous shading instead of three levels (506)
extern std::uint8_t bBitmapHighlight;  // 1: grey shading marks residuals beyond full scale
extern float xBitmapFullScale;         // 0.05: residual (signal units) at full strength; 0: auto

// ===== Residual histogram (plot/residual_histogram.h) =======================================
// The histogram pane's arrays, views and curves: ResidualHistogramPane() (plot/residual_histogram.h).

// ===== Side plots (plot/side_plots.h) =======================================================
// A plot that covers the data and residual panes for one paint (temperatures, rotor speeds, the
// histogram, the plots of the equilibrium tools); the paint shows it once and frees it.  Its data
// is SidePlotArrays() (plot/side_plots.h).
extern CWINPlot* pSidePlot;
extern std::uint8_t bSidePlotShown;       // 0: the last paint showed a side plot
extern std::uint8_t bSidePlotFixedRange;  // 0: the paint keeps the side plot's range

// The marker size of the data plots' scan symbols, 1.5 times the plot's marker size (command 211
// "Data Mark Size"; the plots that cover the panes set it to match their symbols).
extern int nMarkSize;  // 8

// Display-range stack of the data plot (zoom): level 0 is the full autoscaled range, levels 1..9
// hold ranges pushed by the range commands and mouse zooming (radius in cm, signal in its units).
// One object, the window's zoom state, reached through DataZoom().
inline constexpr int kZoomLevels = 10;
struct ZoomHistory {
  int nZoomLevel = 0;
  float pZoomXMin[kZoomLevels] = {};
  float pZoomXMax[kZoomLevels] = {};
  float pZoomYMin[kZoomLevels] = {};
  float pZoomYMax[kZoomLevels] = {};
};
ZoomHistory& DataZoom();
// Clears the stack back to level 0 with empty ranges.
void ClearZoomHistory();
// Pushes a range: one level up, at most 9 (a push at level 9 overwrites that level), and the range
// stored at the new level.
void PushZoomRange(float xmin, float xmax, float ymin, float ymax);

// Fills the four plot fonts: no face name, Roman family (a serif face), normal weight.  Runs once
// as a static initialiser of the plot module; calling it again changes nothing.
void CreatePlotFonts();
