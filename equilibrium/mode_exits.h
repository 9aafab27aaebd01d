#pragma once
// Leaving the modes of the equilibrium tools that take over Run, Fit and the window: the test of
// approach to equilibrium.  The model reset of the main window calls it when a model is chosen
// while the mode is on.  (The M* screen leaves through app/mstar_screen.h.)
//
// GUI thread only.

#include <functional>

// Leaving the equilibrium test also ends with a repaint of the window, which its callers request.
//
// Ends the test of approach to equilibrium: its results are released, nEqSeries becomes 0,
// bApproachToEqTest, bEqTestPlotsMade and bEqTestSeriesSelection are cleared, and the display
// hook removes the test's plots and brings back the panes of the loaded scans.  The declined and
// accepted lists and the extension table stay.  Nothing when the test is off and has no plots.
void LeaveEqTestMode();
// The display side of leaving the test, installed by the window; null: nothing to show.
extern std::function<void()> pfnLeaveEqTestDisplay;
// One pass of the test with its questions and plots, installed by the window; the entry
// pfnTestEquilibriumApproach (equilibrium/engine_entries.h) calls it.  Null: the pass does nothing.
extern std::function<void()> pfnEqTestWindowPass;
