#include "equilibrium/mode_exits.h"

#include "equilibrium/globals.h"

void LeaveEqTestMode() {
  if (!bApproachToEqTest) return;
  bApproachToEqTest = 0;
  bEqTestPlotsShown = 0;
  bEqTestSeriesSelection = 0;
}

void LeaveMStarSingle() {
  bMStarScreen = 0;
  bMStarPickBasis = 0;
  bMStarPickBasisAr = 0;
}

void LeaveMStarMulti() {
  LeaveMStarSingle();
  bMStarData = 0;
}
