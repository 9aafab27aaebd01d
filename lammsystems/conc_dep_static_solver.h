#pragma once
// The global concentration-dependent static-grid solver: one solute whose s and D follow the local
// total concentration (conc_dep_rules.h: rapid monomer-dimer, monomer-trimer, the 1-4-8 and 1-2-4
// schemes, the non-ideal single species and the non-ideal discrete component of c(s)) on the
// time-invariant grid pLammRadius[1..nLammGrid], in the frame of every global solver
// (RunGlobalSolution, global_output.h).
//
// Each step is a predictor-corrector of Crank-Nicolson steps: one with the coefficients of the old
// profile gives pLammConcPred, a second from the old profile with the coefficients averaged between
// old and predicted profile gives pLammConc.  The integrals are formed per element on the actual
// radii (a grid refined toward the bottom included), once per solution (the sedimentation ones are
// scaled to the step's rotor speed).  Steps adapt to the relative change of the predicted profile
// (step_length.h); a predicted value below -1e-8 halves xDtMaxRelIncrease, xDtMinRelIncrease and
// xDtTargetRelIncrease for the rest of the solution and forces a smaller step, and after ten such
// events the next shrink ends the solution with nLammError2.  With the options' fixedDt every step
// is xDtMaxRelIncrease seconds.  For sedimenting species (s1 of the options' species, xNonidealS2 >
// 0) a predicted
// drop of the bottom value halves a step longer than 1 s once (the mirror for floating species).
//
// Failure: a zero pivot (tridagConcDep) sets nLammError, the old profile stays; a predicted value
// beyond +-1e100 or not a number, the undefined arithmetic of a rule, or the step control giving up
// set nLammError2.  The association table is freed on every exit.
//
// Thread: GUI thread; one global solution at a time.

#include <functional>

#include "lammsystems/global_solver_options.h"

// The solution with its options (global_solver_options.h: the step rule, the species model and
// the engine the per-step output sees); without options, with the stored ones.
void SolveLammConcDepClaverie(const GlobalSolverOptions& options);
void SolveLammConcDepClaverie();
// One adaptive predictor-corrector step; returns its change (the step length for the first step,
// 1 for a step landing on the output time).
double StepLammConcDepClaverie();
void PredictConcDepClaverie(double dt);
void CorrectConcDepClaverie();
void AcceptConcDepClaverieStep();
double ConcDepClaverieChange();
// The amount in a 2-degree sector of 1.2 cm path, on the actual radii.
double ConcDepClaverieTotalAmount();
// Negative predicted values met in this solution.
extern int nNegativeConcRetries;

// Watches the accepted steps of the next solutions of both concentration-dependent solvers
// (diagnostics and tests): called after every step with its end time, length and change; returns
// the previous observer.
using ConcDepStepObserver = std::function<void(double t, double dt, double change)>;
ConcDepStepObserver SetConcDepStepObserver(ConcDepStepObserver observer);
// Calls the installed observer.
void ObserveConcDepStep(double t, double dt, double change);
