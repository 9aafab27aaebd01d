#pragma once
// The routines through which the global path of the discrete evaluation (global_evaluation.h)
// reaches the solvers and kernels of other libraries: the global-state Lamm solvers of the
// interacting and non-ideal systems with the buffer-mismatch simulation (lammsystems), the
// closed-form step boundary and the light-scattering kernel of the size distributions (distrib)
// and the sedimentation-equilibrium profiles of the equilibrium tools (equilibrium).
//
// The solvers take the options of their solution as a value (lammsystems/global_solver_options.h:
// the engine and its numerical options, the repair switch, the species model), which the
// evaluation builds from the stored state and adapts for a retry or a non-ideal component; they
// read none of the stored options.  They work on the arrays and grid of lamm/solver_arrays.h and
// the running-solution state of lammsystems/globals.h: they start at xLammTime from the loading profile in
// pLammConc, call the per-step output after every step, which deposits each scan's profile (into the
// component's rows on the common grid when a linear parameter is solved, else into ppScanSpeciesSignal, added
// to ppScanFit), and report failure through nLammError and nLammError2.  The kernels take their
// species from xCurrentS, xCurrentD, xSOmega2, xDlsAmplitude and the cumulant values
// (fit/globals.h, lammsystems/globals.h) and write the same rows.
//
// An empty entry is a routine this program does not have yet: the evaluation then names it in one
// message per evaluation ("ERROR in simulation") and what it would simulate contributes nothing.
// The table this library starts with holds what the libraries below it provide; the main window
// adds the routines of the libraries above (app/engine_hooks.cpp); tests install scripted
// routines in their place.
//
// Thread: GUI thread.

#include <functional>

#include "lammsystems/global_solver_options.h"

// A solver of the table: one solution with these options.
using GlobalSolverEntry = std::function<void(const GlobalSolverOptions& options)>;

struct GlobalSolverEntries {
  // The moving-frame and static-grid solvers of one ideal species, and the moving grid brought to
  // the time of the last profile.
  GlobalSolverEntry solveLammMovingHat;
  GlobalSolverEntry solveLammClaverie;
  std::function<void()> updateMovingGridRadii;
  // The same for concentration-dependent s and D: self-association and non-ideal sedimentation.
  GlobalSolverEntry solveLammConcDepMovingHat;
  GlobalSolverEntry solveLammConcDepClaverie;
  // A + B <-> AB: the loading equilibrium and the solution of the reacting system.
  std::function<void()> equilibrateReactingAB;
  GlobalSolverEntry solveLammReactingAB;
  // The buffer-mismatch signal of the current component, for scans of this rotor option.
  std::function<void(const LammOutputOptions& output)> simulateBufferGradient;
  // The non-diffusing boundary of loading c0 at time t (s) at radii r[1..n] (cm) into out[1..n],
  // for the rate xSOmega2 (and xCurrentS in a compressible solvent), detected as absorbance scans
  // when absorbanceOptics.
  std::function<void(float c0, double t, const float* r, float* out, int n, bool absorbanceOptics)>
      calculateStepBoundary;
  // The light-scattering kernel of the current component (xCurrentD, xDlsAmplitude).
  std::function<void()> calculateDlsKernel;
  // Every scan's equilibrium profile of buoyant molar mass M_b (g/mol) and loading amplitude, with
  // the detection of this data kind.
  std::function<void(double buoyantMass, double amplitude, const LammOutputOptions& output)>
      calculateSedEqProfiles;
};

// The routines the libraries below this one provide (the rest empty).
GlobalSolverEntries LowerLibraryGlobalSolverEntries();
// Installs a table and returns the previous one; Get gives the installed one, which starts as
// LowerLibraryGlobalSolverEntries().
GlobalSolverEntries SetGlobalSolverEntries(GlobalSolverEntries entries);
const GlobalSolverEntries& GetGlobalSolverEntries();
