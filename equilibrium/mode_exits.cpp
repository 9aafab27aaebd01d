/*
 * Ends the approach-to-equilibrium test by clearing its shared state, data first and flags after,
 * so that the display hook, called last, finds the test already off; a second call then returns at
 * once.
 */
#include "equilibrium/mode_exits.h"

#include <algorithm>

#include "equilibrium/eq_approach_test.h"
#include "equilibrium/globals.h"

std::function<void()> pfnLeaveEqTestDisplay;
std::function<void()> pfnEqTestWindowPass;

void LeaveEqTestMode() {
  EqTestState& eq = EqTestTables();
  if (!bApproachToEqTest && !bEqTestPlotsMade) return;
  FreeEqTestResults();
  for (auto& list : eq.ppEqSeriesScans) list.clear();
  std::fill(eq.pnEqSeriesScans.begin(), eq.pnEqSeriesScans.end(), 0);
  eq.nEqSeries = 0;
  bApproachToEqTest = 0;
  bEqTestPlotsMade = 0;
  bEqTestSeriesSelection = 0;
  if (pfnLeaveEqTestDisplay) pfnLeaveEqTestDisplay();
}
