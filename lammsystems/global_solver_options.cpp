/*
 * Copies the stored engine options, meniscus repair flag and single-species values into one
 * independent value for a solution.
 */
#include "lammsystems/global_solver_options.h"

#include "lammsystems/globals.h"

GlobalSolverOptions StoredGlobalSolverOptions() {
  GlobalSolverOptions o;
  static_cast<LammEngineOptions&>(o) = StoredLammEngineOptions();
  o.repairMeniscusConc = LammRun().bRepairMeniscusConc != 0;
  o.species.single = bNonidealSingle != 0;
  o.species.s1 = xNonidealS1;
  o.species.D1 = xNonidealD1;
  return o;
}
