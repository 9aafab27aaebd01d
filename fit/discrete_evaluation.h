#pragma once
// The evaluation of the discrete-species models: the model signal of every loaded scan for the
// current fit-parameter vector, with the linear parameters (amplitudes, baseline, systematic
// noise) solved on the common grid.  It is the objective of every discrete fit (each trial point),
// the Run command's computation for these models and the source of synthetic data.
//
// Order of one evaluation (RunDiscreteSed):
//   1. the scans switch to transformed detector units (nonlinear detection, when it is on);
//   2. the vector is unpacked (CopyFitVectorToParams) and the fit rows zeroed;
//   3. every included component is simulated by one CLammIdeal solver object of its own, one at a
//      time on the GUI thread, into the component's rows on the common grid when a linear
//      parameter is solved, else added into the fit rows on the scans' radii;
//   4. the linear step (linear_amplitudes.h), the model in both detector units, the display the
//      user chose, intensity for intensity data; bFitAvailable.
// The inputs are the model flags and component values (fit/globals.h, lammsystems/globals.h), the
// Lamm options (lamm/globals.h), the fluorescence signal model (fit/globals.h) and the scan set
// with its common grid (scandata/globals.h); the outputs are ppScanFit, the linear results and
// the evaluation state of fit/globals.h.
//
// Models that the solver objects do not take (buffer mismatch, light-scattering and equilibrium
// data, the experimental initial distribution, self-association, non-ideal sedimentation of one
// species or of component 1, A + B <-> AB, the special geometries, a solvent with a sedimenting
// co-solute) go the global path (global_evaluation.h), which shares steps 1, 2 and 4.  Routines
// that do not exist yet are named once per evaluation ("ERROR in simulation"; for the non-ideal
// system of several species the solver object's concentration-dependent engine), and what they
// would simulate contributes nothing.
//
// Thread: GUI thread; the solver objects poll the keyboard, and a key stops the remaining
// components (bStopRequest) while the linear step still runs on what was simulated.

#include "lamm/lamm_engine_options.h"

class ScanSetView;

// Evaluates the current model over the scans its command took, with the rotor option and data
// kind given.
void RunDiscreteSedOn(const ScanSetView& scans, const LammOutputOptions& output);
// The same over the set loaded now, with the stored rotor option and data kind: the entry
// (pfnRunDiscreteSed) of the commands and fit loops.
void RunDiscreteSed();
// The same with the rotor option and data kind of the scans given (synthetic data: those of the
// request), the stored ones left alone.
void RunDiscreteSedWith(const LammOutputOptions& output);

// Whether the current model is evaluated by the per-component solver objects (RunDiscreteSed's
// own path), rather than by the global path.
bool UsesComponentSolvers();

// The per-component path.  False when nothing was simulated (no scans; meniscus or bottom not set:
// "set Meniscus and Bottom first"), the fit rows then untouched.
bool RunDiscreteSedLammIdeal(const ScanSetView& scans, const LammOutputOptions& output);

// Shows the message of a CLammIdeal::Solve result code (lamm/lamm_ideal.h) and records it in
// nLammError (3) and nLammError2 (2): nothing for codes <= 0 and 4; the grid warning of code 2
// once per fit (bDiscretizationWarned) and every time outside one; for code 5 the questions
// about a low-speed phase before the run, which may write a two-step speed profile or open the
// Lamm options.  No boxes while a batch fit runs.
void ReportSimulationError(int code);
