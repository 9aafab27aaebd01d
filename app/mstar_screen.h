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

// The calls so far, in order ("MStarButtonClick 0", "PaintMStarSingle", ...; tests empty it).
extern std::vector<std::string> asMStarScreenCalls;
