#pragma once
// Globals of the plot module.  Defined in plot/globals.cpp; read by the plot code and the panes.
//
// Thread: the GUI thread only.  The rendering state below is module-wide and unguarded: two plots
// are never rendered at the same time (all rendering happens on the GUI thread, one recording
// after the other).

#include <cstdint>

#include "platform/qt/dc.h"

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

// Display-range stack of the data plot (zoom): level 0 is the full autoscaled range, levels 1..9
// hold ranges pushed by the range commands and mouse zooming (radius in cm, signal in its units).
inline constexpr int kZoomLevels = 10;
extern int nZoomLevel;
extern float pZoomXMin[kZoomLevels];
extern float pZoomXMax[kZoomLevels];
extern float pZoomYMin[kZoomLevels];
extern float pZoomYMax[kZoomLevels];
// Clears the stack back to level 0 with empty ranges.
void ClearZoomHistory();

// Fills the four plot fonts: no face name, Roman family (a serif face), normal weight.  Runs once
// as a static initialiser of the plot module; calling it again changes nothing.
void CreatePlotFonts();
