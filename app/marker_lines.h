#pragma once
// The vertical marker lines of the data pane (meniscus, reference meniscus, bottom, fit limits and
// the four fit bounds), the inverting cursor line and the rubber band, drawn onto a DC in client
// pixels.  The window draws them at once outside the paint cycle (CommandWindow::DrawMarkerLine and
// its relatives open a DC for one drawing) and its paint draws them from the same state.
//
// Mapping between data x and the window's pixels (W x H: the client size of the last paint):
//   data x -> logical x:   lx = trunc(xScale v + xOffset) of the data plot (CWINPlot::MapX)
//   logical x -> pixel:    dx = floor(lx W / 1400)
//   pixel -> data x:       lx = trunc(dx 1400 / W) (0 for W <= 0), v = (lx - xOffset) / xScale
//   logical y -> pixel:    dy = floor(ly H / 1000)
// A line runs over the pane's height: the data pane (nDataPlotTop .. nDataPlotBottom, layout
// units; on the M* screen its signal plot is the data plot, with its own pane).  A value of 0 means not
// set: no line is drawn for it.
//
// GUI thread only.

#include "platform/qt/dc.h"

class CWINPlot;

// The client size and the pane a marker line spans.
struct MarkerGeometry {
  float width = 0, height = 0;      // client pixels
  int paneTop = 0, paneBottom = 0;  // layout units
  // The geometry of pane 1 (the data pane, or the M* screen's pane) for a client of this size.
  static MarkerGeometry DataPane(float width, float height);
};

// The pixel x of data value v in the plot's mapping (rules 1 and 2).
int MarkerPixelX(const CWINPlot& plot, float v, float width);
// The data x at pixel x (rule 3).
float MarkerValueAtPixel(const CWINPlot& plot, int x, float width);
// Rule 4.
int MarkerPixelY(double logicalY, float height);
// The data y at pixel row y: ly = trunc(y 1000 / H) (0 for H <= 0), v = (ly - yOffset) / yScale.
float PlotValueAtPixelY(const CWINPlot& plot, int y, float height);

// The colour a marker line of colour is drawn in: darkened in its hue until it shows on the white
// pane with a contrast of at least 3:1 (plot/legible_colors.h), as the curves are; white, which
// erases a line, stays white.
platform::COLORREF MarkerInk(platform::COLORREF colour);

// A solid one-pixel line of the colour's MarkerInk at pixel x over the pane (copy mode).
void DrawMarkerLine(platform::DC& dc, const MarkerGeometry& g, int x, platform::COLORREF colour);
// nDashes dashes (in the colour's MarkerInk) of length L = pane height / (2 nDashes + 1), dash k from top +
// (2k - 2) L to top + (2k - 1) L: the lowest 2L of the pane stay empty.  One dash is a solid line; fewer draw
// nothing.
void DrawDashedMarkerLine(platform::DC& dc, const MarkerGeometry& g, int x, platform::COLORREF colour,
                          int nDashes);
// The line at pixel x over the pane with the DC's pen in inverting mode: drawing it twice restores
// the pixels.
void DrawInvertedLine(platform::DC& dc, const MarkerGeometry& g, int x);
// The outline (x0, y0) -> (x0, y1) -> (x1, y1) -> (x1, y0) -> (x0, y0) in inverting mode, each
// corner inverted once: drawing it twice restores the pixels.
void DrawInvertedOutline(platform::DC& dc, int x0, int y0, int x1, int y1);
