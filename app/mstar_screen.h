#pragma once
// The window side of the M* equilibrium screen: its plots in the data pane, its buttons and the
// marker lines over its first plot (the paint's M* view, app/paint.cpp).  The marker edits call
// it when a marker changes on that screen.
//
// The screen's analysis, plots and buttons join here with the M* tools; until then each call
// asks for a repaint (the paint's M* view draws the plots that exist) and is recorded.
//
// GUI thread only.

#include <string>
#include <vector>

class TXLAWindow;

// The action of M* button i; with i = 0 no button acts: the screen is drawn again after a change
// of its markers.
void MStarButtonClick(TXLAWindow& window, int i);
// Draw the single-set or the multi-set M* screen.
void PaintMStarSingle(TXLAWindow& window);
void PaintMStarMulti(TXLAWindow& window);

// A band released over the M* screen's plot while it waits for a new extrapolation basis: plot 1
// (the M* plot) or 4 (its A(r) plot), the band's left and right client pixels.
void MStarMouseRelease(TXLAWindow& window, int plot, int x0, int x1);

// The calls so far, in order ("MStarButtonClick 0", "PaintMStarSingle", ...; tests empty it).
extern std::vector<std::string> asMStarScreenCalls;
