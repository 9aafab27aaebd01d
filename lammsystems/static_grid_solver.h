#pragma once
// The global static-grid Lamm solver: one sedimenting species on the time-invariant grid
// pLammRadius[1..nLammGrid], advanced in place in pLammConc by Crank-Nicolson steps of the banded
// system of static_grid_matrices.h, in the frame of every global solver (RunGlobalSolution,
// lammsystems/global_output.h: the per-step output, the shared early stop).
//
// Beyond the finite elements: an adaptive step (the change of a trial step against
// xDtMaxRelIncrease, with the proposal rule of xDtTargetRelIncrease, xStepFactorA, xStepFactorB);
// a grid truncated at both ends (the options' truncateGrid, xTruncateThreshold): the depleted rows at the
// meniscus are not solved, and with the bottom's back-diffusion shut off (bBackDiffusionNegligible)
// the rows beyond the active end carry the analytic plateau; a depletion watch at the fit limits;
// an inhomogeneous solvent with its local factors and co-solute (inhomogeneous_solvent.h); the
// special geometries; zone loading; rotor acceleration.
//
// Failure: nLammError (a zero pivot with "Error 1/2 in tridag", a blow-up at the truncation edge
// without a message, a failed numerical integral) and nLammError2 (a value beyond +-1e100 or not a
// number; the step control reaching its floor), read by the caller; the profile of the last
// accepted step stays.
//
// The solver takes its options as a value (global_solver_options.h): the engine (the per-step
// output brings a moving frame's grid to its time), fixedDt, truncateGrid and repairMeniscusConc
// (the repair of a small negative value at the meniscus during a retried solution); it reads none
// of the stored options they come from.  bSuppressTruncation (also bNoGridTruncation) forbids
// truncation for one solution and is cleared at its end.
//
// Thread: GUI thread; one global solution at a time.

#include <functional>

#include "lammsystems/global_solver_options.h"

// The solver's own state within one solution (the watched index is kept across solutions).
struct StaticGridSolverState {
  int first = 1;          // first active index (inner truncation)
  int last = 0;           // last active index (outer truncation)
  double innerLevel = 0;  // xTruncateThreshold times c[1] at the start
  bool innerTruncation = false;
  bool outerTruncation = false;
  int highestFirst = 1;  // floor(0.95 n)
  int outerStep = 1;     // floor(0.1 n)
  double plateau = 0;    // plateau concentration at plateauTime
  double plateauTime = 0;
  double loading = 0;    // c[1] at the start
  int watchedIndex = 1;  // depletion watch
  float watchedLevel = 0;
  int floorHits = 0;
  // The options of the solution under way (null between solutions).
  const GlobalSolverOptions* options = nullptr;
};
StaticGridSolverState& StaticGridSolver();

// Watches the accepted steps of the next solutions (diagnostics and tests): called after every step
// with its end time, length and change; returns the previous observer.
using StaticGridStepObserver = std::function<void(double t, double dt, double change)>;
StaticGridStepObserver SetStaticGridStepObserver(StaticGridStepObserver observer);

// The solution (does nothing with bVariableSpeed set or without work arrays); without options,
// with the stored ones.
void SolveLammClaverie(const GlobalSolverOptions& options);
void SolveLammClaverie();
// One adaptive step; returns the change of the accepted step.
float StepLammClaverie();
// One trial step of length dt from pLammConcOld into pLammConc.
void CrankNicolsonStep(double dt);
// The change of the trial step just taken.
double LammClaverieChange();
void AcceptLammClaverieStep();
int UpdateTruncationStart();
int UpdateTruncationEnd(double t);
void InitDepletionWatch();
bool IsWatchedPointDepleted();
// Zone loading, early in the solution: one sweep from the meniscus side over the interior points
// hands each value below 1e-10 to its two neighbours (half each, in proportion r_i/r_neighbour, so
// that sum r_i c_i is kept) and leaves 0.  A point can receive a tiny value back from the next point
// of the same sweep.
void HandOnTinyZoneValues();
// With bRepairMeniscusConc and -innerLevel < c[1] < 0: c[1] = -c[1], and c[2] gives up the amount.
void FixNegativeMeniscusValue();
// Amount in a 2-degree sector of 1.2 cm path (sector), or sum g_i c_i 1.2 (special geometries).
double LammTotalAmount();
double LammTotalAmountSpecial();
