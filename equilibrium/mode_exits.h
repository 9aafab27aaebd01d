#pragma once
// Leaving the modes of the equilibrium tools that take over Run, Fit and the window: the test of
// approach to equilibrium and the single-data-set M* screen.  The model reset of the main window
// calls them when a model is chosen while a mode is on.  The modes' plots, series tables and
// buttons join here with the modes themselves; until then leaving clears the modes' state.
//
// GUI thread only.

#include <functional>

// Leaving the M* screens and the equilibrium test also ends with a repaint of the window, which
// their callers request.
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
// Leaves the single-data-set M* screen: bMStarScreen and both basis picks (bMStarPickBasis,
// bMStarPickBasisAr) are cleared; bMStarData and the results stay.
void LeaveMStarSingle();
// Leaves the multi-set M* screen: bMStarScreen, bMStarData and both basis picks are cleared.
void LeaveMStarMulti();
