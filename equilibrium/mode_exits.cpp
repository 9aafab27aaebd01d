#include "equilibrium/mode_exits.h"

#include <algorithm>

#include "equilibrium/eq_approach_test.h"
#include "equilibrium/globals.h"

std::function<void()> pfnLeaveEqTestDisplay;
std::function<void()> pfnEqTestWindowPass;

void LeaveEqTestMode() {
  if (!bApproachToEqTest && !bEqTestPlotsMade) return;
  FreeEqTestResults();
  for (auto& list : ppEqSeriesScans) list.clear();
  std::fill(pnEqSeriesScans.begin(), pnEqSeriesScans.end(), 0);
  nEqSeries = 0;
  bApproachToEqTest = 0;
  bEqTestPlotsMade = 0;
  bEqTestSeriesSelection = 0;
  if (pfnLeaveEqTestDisplay) pfnLeaveEqTestDisplay();
}
