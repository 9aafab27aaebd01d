#pragma once
// The window's part of the equilibrium series tools: the test of approach to equilibrium (command
// 645 and the pass that Run, Fit and the realtime update repeat while the test is on) and the
// confirmation of each series when equilibrium scans are sorted to disk (command 579).
//
// GUI thread only.

#include <vector>

class CommandWindow;

// One pass of the test of approach to equilibrium (the entry pfnTestEquilibriumApproach); false
// when it stopped: the user cancelled the questions about new series (the test is then left) or
// the computation failed (reported).
bool TestEquilibriumApproach(CommandWindow& window);
// Shows a series in the side plot and asks whether its latest scan is the equilibrium scan to
// write; members 1-based in time order, the latest last.
bool ConfirmEquilibriumScan(CommandWindow& window, const std::vector<int>& members, int latest);
// Removes the test's plots and brings the panes of the loaded scans back (the display side of
// LeaveEqTestMode).
void ShowPanesAfterEqTest(CommandWindow& window);
