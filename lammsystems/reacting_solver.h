#pragma once
// The reacting system A + B <-> AB in instantaneous local equilibrium on the global solver state:
// free A and free B sediment and diffuse with their own s and D, the complex AB = K A B forms by
// mass action at every radius and moves with s_AB and D_AB, and the observed signal is
// eA A + eB B + (eA + eB) AB, written to pLammConc.  The solution runs in the frame of every global
// solver (global_output.h), on the frame grid at rest (x_1 = m, x_i = m q^(i - 1.5), x_n = b,
// q = (b/m)^(1/(n-1))), at the rotor speed xCurrentRpm, in steps that land on the output times.
// Their length follows the local error of each step (ControlledStep in the .cpp): the error,
// estimated from the three accepted states before the step (Milne's device, filtered against the
// stiff modes), is held below kReactStepTolerance times "max dc/c" (xDtMaxRelIncrease) of the larger
// loading concentration; a longer step above it is tried again shorter, but no step is cut below
// the fixed steps of old ("max dc/c" seconds) once the first short steps have doubled up to them.
// Settings: grid 1000, "max dc/c" 1 (the defaults) hold 1e-3 of the loading inside the fit limits
// over three hours at 50000 rpm; grid 2000, "max dc/c" 0.125 (the fine setting) hold 1e-4.  With
// bReactFixedStep set, every step is instead xDtMaxRelIncrease seconds long (the fixed stepping of
// old, which the flux table's single steps follow best).
//
// The model's parameters are lammsystems/globals.h's "A + B <-> AB" block; during a solution
// xReactMA, xReactMB and xReactMAB hold D in cm^2/s (the caller converts them).  Arrays: the
// reacting-system block of lamm/globals.h (ppReactingSystemSet, allocated with the model selected)
// and the moving-frame block's grid pLammFEWork.
//
// One step (StepLammReactingAB) is the Crank-Nicolson step of both constituents (free plus
// complex), coupled through the complex: a predictor solves each constituent with its partner at
// the step's start (its right-hand side carrying the previous step's two reaction-flux estimates,
// f_X = (M/2)(X_new - X_old)/h + (L_X/2)(X_new + X_old)/2); corrector passes are then Newton steps
// on the coupled equations (block tridiagonal), from the predictor or, with error control past the
// second step, from the quadratic through the last three states, until no correction exceeds a
// 1e-11 part of the largest free concentration (at most kReactMaxCorrectorPasses; beyond that a
// controlled step is tried again at a quarter of its length, a fixed step ends the solution with
// nLammError2).  The passes after a step's first keep its Jacobian factor while they contract
// fast; without a view a step ends after its first pass when the quadratic remainder measured on
// the steps before predicts the next correction a hundredth of the tolerance (of the loading), at
// most three steps in a row.  The step keeps the amounts of the A and B constituents (free plus
// complex).
//
// After the predictor and after every corrector pass the flux table is drawn into
// pLammOwnerWindow (reacting_flux_table.h); every solution starts with it paused, waiting for a
// key ("r" runs on, "s" stops, any other key one more pass).  Without a view nothing waits.
//
// Thread: GUI thread only; one global solution at a time.

#include <cstdint>
#include <functional>
#include <vector>

#include "lammsystems/global_solver_options.h"

// ---- State of the reacting system ------------------------------------------------------------------
extern double xReactLastDt;        // 0: length (s) of the previous step, 0 at the start of a solution
extern double xReactW2e13;         // 0: omega^2 1e-13 of the solution's rotor speed
extern double xReactFluxMismatch;  // 0: mean absolute difference of the two flux estimates
extern int nReactCorrectorPasses;  // 0: corrector passes of the last step
inline constexpr int kReactMaxCorrectorPasses = 100;
extern int bReactFixedStep;      // 0: 1 = fixed steps of xDtMaxRelIncrease s, 0 = error-controlled
extern int nReactRejectedSteps;  // 0: controlled steps tried again shorter in the last solution
// Error control: the error allowed per step at "max dc/c" 1, as a part of the larger loading
// concentration; the first step (s, times "max dc/c"); the shortest step tried before the solution
// gives up with nLammError2 (s); the longest step (s), which keeps the shared equilibrium stop
// (a change per second below xLammStopThreshold, here 1/step) from reading long steps as a
// standstill.
inline constexpr double kReactStepTolerance = 1e-6;
inline constexpr double kReactFirstStep = 0.1;
inline constexpr double kReactMinStep = 1e-6;
inline constexpr double kReactMaxStep = 1e4;
// The frame period of the grid at rest (s): a fixed step or an output time at or beyond it ends the
// solution with nLammError2.
inline constexpr double kReactRestPeriod = 1e10;

// Recomputes pLammConc and pReactAB (K A B at each node) from pReactA and pReactB
// (ppReactingSystemSet).  While a solution runs, the complex in pLammConc is the nodal product less
// each node's share of what the product of the two finite-element functions lacks against the
// line through its nodal values (O(h^2 A' B')), so that the signal's amount, sum w_i pLammConc_i,
// is ReactSignalAmount() to round-off; outside a solution it is the nodal product.
void UpdateReactingSignal();
// The frame constants and the grid at rest, into pLammFEWork and pLammRadius: the radii given with
// SetReactGrid when they fit the present grid (its size, meniscus and bottom), else the geometric
// frame grid.
void BuildReactFrameGrid();
// The radii r[1..n] (r[0] unused) the next solutions run on while they fit; empty: the geometric
// frame grid.  The automatic grid of the evaluation (lammsystems/model_grid.h) sets them.
void SetReactGrid(std::vector<double> radii);
// The amount (signal units cm^3) of c[1..n] in a 2-degree sector of 1.2 cm path length.
double ReactSectorAmount(const double* c);
// The amount of the complex K A B over the finite-element functions of free A and free B (the
// product integrated exactly), in the same sector: the amount the step keeps, free plus complex.
// The nodal ReactSectorAmount(pReactAB) differs from it by the quadrature of the product where the
// profiles curve.
double ReactComplexAmount();
// The amount of the signal, eA A + eB B + eAB AB with the complex as above (xLammTotalAmount after
// every step).
double ReactSignalAmount();

// One solution from xLammTime until the per-step output, the flux table, the shared early stop or
// an error ends it.  Without the reacting-system arrays it returns at once.  Its grid stays at rest
// (kReactFrameS) and its steps follow its own step rule, whatever the options' frame and step
// rule; of its options (global_solver_options.h) only the engine counts, for the per-step output.
// bTrackTotalAmount and bFluxTableOwnsKeys are as before after every return; no stored option is
// touched.  Without options, with the stored ones.
void SolveLammReactingAB(const GlobalSolverOptions& options);
void SolveLammReactingAB();
// One step; returns its length on the first step of a solution, else 1.  A step of length 0
// (coinciding output times) changes nothing and returns 1.
double StepLammReactingAB();

// Called after every accepted step (tests and benchmarks follow the solution; empty: nothing).
void SetReactStepObserver(std::function<void()> observer);
