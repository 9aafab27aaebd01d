/*
 * Loads the stored parameters, then creates the simulation; a repeated call rereads them but keeps
 * pFenkSim.
 */
#include "equilibrium/fenk_mode_startup.h"

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/fenk_params.h"
#include "equilibrium/globals.h"
#include "platform/core/program_paths.h"

void InitFenkMode() {
  ReadSimAppEqParams(szFenkParamsFile);
  szParamFileName.clear();
  if (!pFenkSim) pFenkSim = new CApproachToEqSim;
}
