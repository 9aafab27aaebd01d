#pragma once
// The select-range button of the distribution pane ("integrate" / "select range"), a toggle
// CScreenButton above the pane's right end, and the range selection it starts: the next
// right-button band in the distribution pane integrates the distribution (or, after "Rescale
// Distribution Plot", zooms it).  The band itself is the right mouse button's; it ends in
// ReportDistributionIntegral or ZoomDistributionPlot (app/distribution_tools.h).
//
// The button lives with the distribution plot: made when the grid set-up makes the plot (the
// window's distribution display, app/engine_hooks.cpp), deleted when the distribution is released
// and when its abscissa is transformed.
//
// GUI thread.

class CommandWindow;

// Makes the button when it is missing, rendered but not shown.  Its rectangle in logical units,
// from the client size of the last paint (W x H pixels): right nPlotRight * 1.4 - 10, left right -
// (30 W / 1400 + 50), top nDistPlotTop - 1 - (0.018 H + 10), bottom nDistPlotTop - 2.
void CreateSelectRangeButton();
void DestroySelectRangeButton();
// Turns the button over (not shown).
void ToggleSelectRangeButton();
// After a click has turned the button over: an armed selection is given up (the range flags
// cleared, the button shown, the arrow cursor); otherwise the peak labels go, and either every
// range of the range file is integrated at once (the button turned back) or an integration range
// is asked for (StartRangeSelection).
void OnSelectRangeButton(CommandWindow& window);
// With the distribution plot: the hint "determine the range by drawing a rectangle while the right
// mouse button is down" (caption "SELECT INTEGRATION RANGE" for an integration, else "SELECT
// RANGE") while "Info and Wizard Messages" is on, then the cross cursor and bRangeSelectionArmed.
void StartRangeSelection(CommandWindow& window);
