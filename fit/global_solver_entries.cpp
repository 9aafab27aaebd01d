#include "fit/global_solver_entries.h"

#include <utility>

#include "lammsystems/conc_dep_moving_solver.h"
#include "lammsystems/conc_dep_static_solver.h"
#include "lammsystems/moving_frame_solver.h"
#include "lammsystems/reacting_equilibrium.h"
#include "lammsystems/reacting_solver.h"
#include "lammsystems/static_grid_solver.h"

namespace {
GlobalSolverEntries& Installed() {
  static GlobalSolverEntries entries = LowerLibraryGlobalSolverEntries();
  return entries;
}
}  // namespace

GlobalSolverEntries LowerLibraryGlobalSolverEntries() {
  GlobalSolverEntries entries;
  entries.equilibrateReactingAB = EquilibrateReactingAB;
  entries.solveLammReactingAB = SolveLammReactingAB;
  entries.solveLammClaverie = SolveLammClaverie;
  entries.solveLammMovingHat = SolveLammMovingHat;
  entries.updateMovingGridRadii = UpdateMovingGridRadii;
  entries.solveLammConcDepClaverie = SolveLammConcDepClaverie;
  entries.solveLammConcDepMovingHat = SolveLammConcDepMovingHat;
  return entries;
}

GlobalSolverEntries SetGlobalSolverEntries(GlobalSolverEntries entries) {
  return std::exchange(Installed(), std::move(entries));
}

const GlobalSolverEntries& GetGlobalSolverEntries() { return Installed(); }
