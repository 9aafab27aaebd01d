#pragma once
// The global concentration-dependent moving-frame solver: one solute whose s and D follow the
// local concentration (conc_dep_rules.h: rapid monomer-dimer and monomer-trimer association, the
// non-ideal single species, the non-ideal discrete component of c(s)) on the frame of the
// moving-frame solver (moving_frame_solver.h): interior nodes travel as r_i = x_i E(t), E = exp(a (t
// - t0)), a = omega^2 s_grid 1e-13 fixed for the solution, while the meniscus and the bottom stay;
// every period P = ln(b/m)/((n - 1) a) the profile moves by one node (ReestablishFrameProfile, the
// bottom's end elements keeping their amount).  With a bottom zone (SetFrameBottomZone,
// moving_frame_solver.h; the automatic grid of model_grid.h sets it) the nodes from the zone's
// first, q, on stay at their radii, refined toward the bottom where the solute piles up at rest;
// the travelling nodes 2..q-1 run from the meniscus to node q (P = ln(r_q/m)/((q - 1) a)), and at
// every period the node that reached node q leaves, node q taking the value that keeps the amount
// between its neighbours.
//
// s_grid: with the options' autoSGrid (s1 + s2)/2, for a non-ideal species its s at the first
// point's loading concentration (written to xAutoSGridValue), else the options' sGridValue; below 1 S with
// xDtMaxRelIncrease >= 1 the step fraction becomes 0.1.  A negative s_grid (flotation) runs the
// static-grid solver (conc_dep_static_solver.h) instead, on the same grid, with the frame at rest.
//
// Steps: fixed, xFrameDt = xDtMaxRelIncrease P (xDtMaxRelIncrease seconds for s_grid = 0; P =
// 1e10 s then), at most P, the first 1 s, and at most a quarter of the time since the start times
// the "max dc/c" setting (the boundary and the depleted layer at the meniscus are sqrt(D t) thin at
// first); a step lands on every frame end, on the end of the rotor's ramp and on the output time.  Each step
// is a predictor-corrector (the coefficients of the old profile, then those averaged with the predicted
// profile) of Crank-Nicolson steps on the frame's conservative form d(E^2 M c)/dt = E^2 N c, N = 2a M + dM/dt
// + K - a F with the nodal stiffness K = w2 sum s_k S_k - E^-2 sum D_k T_k, whose columns sum to 0, so that
// the amount is kept to round-off; the first step is made of two fully implicit half steps (the sharp start).
//
// The solver takes its options as a value (global_solver_options.h: the frame's s, the species
// model, and the step rule of the static-grid fallback); the frame's own steps are always fixed.
// It reads none of the stored options they come from.
// Failure: a zero pivot sets nLammError (the old profile stays); undefined arithmetic of a rule or a
// value beyond +-1e100 sets nLammError2.  Thread: GUI thread; one global solution at a time.

#include "lammsystems/global_solver_options.h"

void SolveLammConcDepMovingHat(const GlobalSolverOptions& options);
void SolveLammConcDepMovingHat();  // with the stored options
// True while SolveLammConcDepMovingHat runs its frame (not its flotation fallback on the static grid).
bool ConcDepFrameRunning();
// One step; returns the step length on the first step of the solution, else 1.
double StepLammConcDepMovingHat();
// The frame re-established at the end of a period (t = t0 + P).
void ShiftConcDepFrame();
