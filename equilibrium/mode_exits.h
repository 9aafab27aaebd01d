#pragma once
// Leaving the modes of the equilibrium tools that take over Run, Fit and the window: the test of
// approach to equilibrium and the single-data-set M* screen.  The model reset of the main window
// calls them when a model is chosen while a mode is on.  The modes' plots, series tables and
// buttons join here with the modes themselves; until then leaving clears the modes' state.
//
// GUI thread only.

// Leaving the M* screens and the equilibrium test also ends with a repaint of the window, which
// their callers request.
//
// Ends the test of approach to equilibrium: bApproachToEqTest, bEqTestPlotsShown and
// bEqTestSeriesSelection are cleared.  Nothing when the test is off.
void LeaveEqTestMode();
// Leaves the single-data-set M* screen: bMStarScreen and both basis picks (bMStarPickBasis,
// bMStarPickBasisAr) are cleared; bMStarData and the results stay.
void LeaveMStarSingle();
// Leaves the multi-set M* screen: bMStarScreen, bMStarData and both basis picks are cleared.
void LeaveMStarMulti();
