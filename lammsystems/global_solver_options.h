#pragma once
// What one solution of the global Lamm solvers (static grid, moving frame, concentration-dependent,
// reacting system) is asked to do, as a value: the engine and its numerical options
// (lamm/lamm_engine_options.h), the repair of the first grid point, and the species model of the
// concentration-dependent solvers.  The command or evaluation that starts a solution takes it from
// the stored state once (StoredGlobalSolverOptions), changes what this one solution needs
// otherwise in its own copy (a species solved as the non-ideal model's single species, a retry
// with the repair or on the other engine), and hands it to the solver, which keeps it as its own
// for the length of the solution and leaves the stored state as it found it.
//
// Thread: any; a plain value.

#include "lamm/lamm_engine_options.h"

// The single non-ideal species of the concentration-dependent solvers: s1 / (1 + ks c) and
// D1 (1 + kd c), or the coefficient tables.  s1 and D1 (S, cm^2/s) are also the monomer of the
// self-association rules.
struct NonidealSpeciesOptions {
  bool single = false;  // solved as the non-ideal single species (bNonidealSingle)
  float s1 = 0;         // xNonidealS1
  float D1 = 0;         // xNonidealD1, in cm^2/s while a solution runs
};

struct GlobalSolverOptions : LammEngineOptions {
  // A small negative value at the first grid point of the static grid is mirrored, its amount
  // taken from the second point (the last retry of a failed solution; LammRun().bRepairMeniscusConc).
  bool repairMeniscusConc = false;
  NonidealSpeciesOptions species;
};

// The stored options (lamm/globals.h, lammsystems/globals.h) as a value.
GlobalSolverOptions StoredGlobalSolverOptions();

// Holds the options a solver was handed in its state for the length of one solution: the slot
// points at them while the holder lives and at what it held before afterwards (a solver that hands
// its solution to another, as the moving frame of a floating species does, nests them).  A slot
// that holds nothing means no solution runs: a routine of the solver called on its own reads the
// stored options.
class SolverOptionsHold {
 public:
  SolverOptionsHold(const GlobalSolverOptions*& slot, const GlobalSolverOptions& options)
      : slot_(slot), previous_(slot) {
    slot_ = &options;
  }
  ~SolverOptionsHold() { slot_ = previous_; }
  SolverOptionsHold(const SolverOptionsHold&) = delete;
  SolverOptionsHold& operator=(const SolverOptionsHold&) = delete;

 private:
  const GlobalSolverOptions*& slot_;
  const GlobalSolverOptions* previous_;
};
