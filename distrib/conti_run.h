#pragma once
// The Run of a continuous distribution (c(s), c(M), c(s,f/f0), ls-g*(s) and their variants) on the
// loaded scans: the grid (conti_grid.h), one Lamm kernel per grid point solved by the list solver
// on nLammThreads workers (kernels.h), the normal equations of the chosen noise model assembled on
// nThreads workers (normal_equations.h), the regularization at the confidence level
// xRegConfidenceLevel (tikhonov.h, maxent.h), and the fitted curves, noise and displayed
// distribution (conti_results.h).  The Run command calls RunContiSed through its entry
// (engine_entries.h); the continuous fit's objective (conti_fit.h) calls it with settings of a
// fit's evaluation (fitEvaluation), and so does the best fit of the Monte-Carlo statistics
// (monte_carlo.h); ReRunContiSed is the silent evaluation with the fitted curves of a scan range.
//
// Status texts go to (10, 30) set-up, (10, 50) normal equations and (10, 70) regularization
// (platform::ShowStatusText), none while a fit runs; the normal equations advance a progress line
// of the installed display (distribution_display.h).  A key press becomes a stop request at the
// polls of the workers' joins.  Messages are owned by the window unless said; none while a batch
// fit runs.  The diagnostics log receives "\nEntering RunContiSed", "\n RunContiSed starting
// normal equations", "\nStarting Regularization" and the other trace lines of the run.
//
// Light-scattering data (I(Rh), I(D)) take their kernels from dls_kernels.h one grid point at a
// time, after the question of dls_forms.h when data set 1 is held as g(2)-1 (No ends the run);
// their meniscus and bottom (log10 of lags) may be 0.
//
// Equilibrium data take their kernels from the closed-form equilibrium profiles (the discrete
// evaluation's calculateSedEqProfiles routine, global_solver_entries.h) of each grid species'
// buoyant molar mass s RT / D, one grid point at a time, instead of Lamm solutions; the models
// without diffusion are refused for them ("this distribution is not available for equilibrium
// data"), as is a grid species with D = 0 ("error: D = 0 encountered species #%d").
//
// Not available in this version, each refused with a message before anything changes: the c(v) model of
// electrophoresis
// ("the c(v) distribution is not available in this version: its kernels of electrophoretic migration are not
// built yet"); the buffer mismatch is refused by the grid set-up.
//
// The c(s) model with a non-ideal discrete component solves its kernels one grid point at a time
// with the concentration-dependent solvers (nonideal_cs_kernels.h) instead of the list solver; a
// Run of it that fits TI or RI noise or estimates the total concentration from the data builds
// the level table again at its end (iso_concentration_table.h), from the new fit and noise.
//
// Thread: GUI thread.

#include "distrib/conti_grid.h"
#include "distrib/normal_equations.h"
#include "distrib/tikhonov.h"
#include "lamm/lamm_engine_options.h"

// The Run.  In order: nothing without scans; electrophoresis data with a model other than ls-g*(v)
// or c(v): "not implemented for electrophoresis data"; meniscus or bottom 0: "set Meniscus and
// Bottom first" (the previous distribution stays); the grid (2-D models only when
// NeedKernelRecalculation says so, else only the prior); the species of every grid point
// (DeriveKernelSpecies) with the check against xMaxObservableS ("sedimentation coefficient #%d
// (%.3fS) is exceeding maximum observable s-values (%.3fS)\n..." before any kernel is solved); the
// kernels; the normal equations; the regularization; FinishContiRun (not in a silent evaluation,
// settings.fitEvaluation).  The 2-D models skip kernels and normal equations while their grid, model and
// data are unchanged.
// Ends early, with both blocks released so that the next Run sets up again and bFitAvailable as
// it was:
//  - a stop during the kernels: bUserInterrupted, bStopRequest left set for the caller;
//  - a stop during the normal equations: bUserInterrupted, the "ok" sound and "user interrupt"
//    (caption "ERROR", no owner window); no regularization and no new curves;
//  - normal equations that could not be built (the buffer mismatch with a fixed buffer signal
//    without TI and RI noise, after its message), a 2-D point of D = 0 ("error: D = 0 encountered
//    species #%d"), the "exceeding" message, or kernels the list solver could not take.
// Every exit after the start re-applies the nonlinear detection with the display the user chose.
// In an evaluation of a fit (settings.fitEvaluation) the run reuses the grid, the blocks and the
// work arrays of the global solvers as they are, and an early end keeps the blocks for the fit's
// next evaluation; a species the list solver failed on (after its message) ends such an evaluation
// as refused, without a stop request.
//
// The settings are a value the caller builds once (ContiRunSettingsFromGlobals, then its own
// fields) and the Run reads instead of the stored state; the Run writes back only its results.
// The command's form (no argument) unpacks the fit vector into the stored state first (outside a
// fit's evaluations: CopyFitVectorToParams after the refusals and the fit limits' defaults), and
// then reads the settings from it, so that P is entry 2's; the form with settings computes with
// them as given.  The Monte-Carlo best fit gives P = 0 (unregularized).  Not in the value yet: the
// model and its flags, the solvent, the numerical Lamm options of the kernels (the kernels set up
// their solver from the stored state), the workers of "Show both regularizations".  The kernels'
// rotor option and data kind are in it (output).
struct ContiRunSettings {
  // P of the regularization (> 1: the chi-square ratio itself) and whether the Run is an
  // evaluation of a continuous fit or of the Monte-Carlo statistics: then grid, blocks and arrays
  // as they are, no FinishContiRun, no regularization but the fit's final one, no boxes of it.
  RegularizationRequest regularization;
  float meniscus = 0, bottom = 0;  // cm (light scattering: log10 of lags, s): Meniscus, Bottom
  ContiGridSettings grid;          // the grid, the fit limits and the loaded scans
  NeqSettings noise;               // TI, RI, baseline and the assembly's workers
  int lammThreads = 1;             // workers of the kernels' Lamm solutions: nLammThreads
  LammOutputOptions output;        // the kernels' rotor option and data kind: bRampOmega, bAbsorbanceData
  // Synthetic data from a loaded distribution: the caller has set up the grid (the first scan's
  // radii) and the distribution; the Run solves the kernels without the check against
  // xMaxObservableS, and each scan's fit is the sum of the kernels weighted by the distribution
  // (no normal equations, no regularization).  Never from the stored state.
  bool synthetic = false;
  bool FitEvaluation() const { return regularization.fitEvaluation; }
};
// The settings the stored state describes (the evaluation: bInContiSimplex; P: xRegConfidenceLevel).
ContiRunSettings ContiRunSettingsFromGlobals();
void RunContiSed(const ContiRunSettings& settings);
void RunContiSed();  // the command's form: the fit vector unpacked, then its settings
// The command's form for synthetic data (settings.synthetic): the fit vector unpacked, then its
// settings in the synthetic mode, with the rotor option and data kind of the scans to be made.
void RunContiSedForSyntheticData(const LammOutputOptions& output);

// The Run's refusals that no fitted value can change (the data kind, the model, a meniscus or
// bottom not set), with their messages as the Run gives them: true when the Run would refuse.
// A fit asks once before its search, so that it does not evaluate a refused model over and over.
bool ContiRunRefused();

// The regularization of a Run on the solved system (A, b, yy in the block) at xRegConfidenceLevel:
// the 2-D models by Tikhonov; otherwise Tikhonov, maximum entropy, or both (Tikhonov's solution in
// pMCDSolution2) as bRegShowBoth and bRegMaxEnt say; the fixed first component kept out of it.
// Sets nMCDRegPoints.  The solution is left in pMCDSolution.
struct RegularizationRequest;  // tikhonov.h
void RegularizeContiSolution(const RegularizationRequest& request);
void RegularizeContiSolution();  // RegularizationAt(xRegConfidenceLevel)
// Both regularizations of "Show both regularizations" with nu degrees of freedom: Tikhonov's
// solution into pMCDSolution2[1..nMCDGridPoints], the maximum entropy's into pMCDSolution, with the
// results and messages of RegularizeTikhonov followed by RegularizeMaxEnt.  With several threads
// for the distributions the Tikhonov search runs on a worker thread, on arrays of its own, while
// the maximum entropy runs on this one; the solutions are the same bits either way, and the
// search's box (no alpha reaches the ratio) is shown once both have ended.
void RegularizeBoth(float nu, const RegularizationRequest& request);
void RegularizeBoth(float nu);  // at the stored level

// The silent re-evaluation on the grid and blocks set up before: false at once while bAbortFit is
// set.  Otherwise RunContiSed as a fit's evaluation (kernels always, no grid rebuild, no
// unpacking of the fit vector, no FinishContiRun), then the fitted curves of the scan range
// (CalculateScanRangeFit), pMCDSolution copied into pMCDValues and converted to densities,
// bFitAvailable set; returns !bAbortFit, or false when no system was solved.
bool ReRunContiSed();

// The largest s (S) seen before the boundary passes the last fitted radius of the common grid in
// the first scan in time order: ln(r_fit,last / Meniscus) 1e13 / (omega^2 t of that scan).
// Infinite without scans, a common grid, a meniscus or a positive omega^2 t.
double MaxObservableS();
double MaxObservableS(float meniscus, const ScanSetView& scans);
