/*
 * Keeps the one table of callables through which the discrete evaluation starts a solver or
 * kernel, so that the evaluation needs no link to libraries above it. The table begins with the
 * routines of lammsystems and is replaced as a whole.
 */
#include "fit/global_solver_entries.h"

#include <utility>

#include "lammsystems/conc_dep_moving_solver.h"
#include "lammsystems/conc_dep_static_solver.h"
#include "lammsystems/moving_frame_solver.h"
#include "lammsystems/reacting_equilibrium.h"
#include "lammsystems/reacting_solver.h"
#include "lammsystems/static_grid_solver.h"

namespace {
// The function-local static is built on the first call, so code that runs during static
// initialisation can already use the table.
GlobalSolverEntries& Installed() {
  static GlobalSolverEntries entries = LowerLibraryGlobalSolverEntries();
  return entries;
}
}  // namespace

// Four entries stay empty: simulateBufferGradient, calculateStepBoundary, calculateDlsKernel and
// calculateSedEqProfiles. Calling an empty std::function throws, so test an entry before using it.
GlobalSolverEntries LowerLibraryGlobalSolverEntries() {
  GlobalSolverEntries entries;
  entries.equilibrateReactingAB = EquilibrateReactingAB;
  entries.solveLammReactingAB = [](const GlobalSolverOptions& o) { SolveLammReactingAB(o); };
  entries.solveLammClaverie = [](const GlobalSolverOptions& o) { SolveLammClaverie(o); };
  entries.solveLammMovingHat = [](const GlobalSolverOptions& o) { SolveLammMovingHat(o); };
  entries.updateMovingGridRadii = UpdateMovingGridRadii;
  entries.solveLammConcDepClaverie = [](const GlobalSolverOptions& o) { SolveLammConcDepClaverie(o); };
  entries.solveLammConcDepMovingHat = [](const GlobalSolverOptions& o) { SolveLammConcDepMovingHat(o); };
  return entries;
}

// Nothing is merged: to add one routine, copy the installed table, set the entry and install the
// copy.
GlobalSolverEntries SetGlobalSolverEntries(GlobalSolverEntries entries) {
  return std::exchange(Installed(), std::move(entries));
}

const GlobalSolverEntries& GetGlobalSolverEntries() { return Installed(); }
