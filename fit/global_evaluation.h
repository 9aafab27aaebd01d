#pragma once
// The global path of the discrete evaluation (RunDiscreteSed, discrete_evaluation.h): every model
// that the per-component solver objects do not take, that is the buffer-mismatch correction,
// light-scattering and equilibrium data, the experimental initial distribution, the special
// geometries and electrophoresis, a non-ideal component 1, a solvent with a sedimenting co-solute,
// self-association, non-ideal sedimentation of one species and A + B <-> AB.
//
// Order of one evaluation:
//   1. the scans switch to transformed detector units; without light-scattering data a meniscus
//      or bottom of 0 ends it with "set Meniscus and Bottom first" (the fit rows untouched), and
//      the global solvers' arrays are made ready (none to be had: it ends silently);
//   2. the vector is unpacked; with the experimental initial distribution the first scan in time
//      order becomes the initial scan (when none is loaded) and is not simulated: its fit row is
//      its data, nFirstSimulatedScan 2; the fit rows of the simulated scans are zeroed;
//   3. the rotor's acceleration from the first scan's header (a ramp shorter than 10 s: full
//      speed at once);
//   4. the branch of the model family: the discrete components one by one (buffer component,
//      automatic engine and grid size, amplitude, loading profile, then by kind: constant
//      species, non-diffusing step boundary, Faxen boundary, light-scattering kernel,
//      equilibrium profiles or a Lamm solution with its retries), or the self-association and
//      non-ideal system, or A + B <-> AB;
//   5. light-scattering intensity autocorrelations squared, the linear step, the model in both
//      detector units, intensity for intensity data; bFitAvailable.
// The solvers and kernels are reached through fit/global_solver_entries.h; a routine that does not
// exist yet is named once per evaluation and what it would simulate contributes nothing.  A
// solution that still fails after its retries contributes nothing either.
//
// Globals changed persistently: the engine flags (bMovingHatAlgorithm, bClaverieAlgorithm,
// bFixedDt, bAutoSGrid) and nLammGrid chosen automatically, bConcentrationsByNNLS switched off for
// intensity autocorrelations of several components, the loading switches of A + B <-> AB,
// xBufSignal with NNLS, the initial scan taken from the data, the buffer component included, and
// the mass-to-D conversions of the interacting models (undone by the next unpacking).
//
// Thread: GUI thread; the global solvers run inline and poll the keyboard through their per-step
// output, which sets bStopRequest; a stop skips the remaining components.

#include "lamm/lamm_engine_options.h"

class ScanSetView;

// Runs the global path over the scans its command took, with the rotor option and data kind given;
// RunDiscreteSed calls it after its dispatch.  The shared helpers of fit/global_path.h still read
// the loaded set themselves.
void RunDiscreteSedGlobal(const ScanSetView& scans, const LammOutputOptions& output);
