#pragma once
// The kernels of the c(s) model with a non-ideal discrete component (bCsPlusNonidealDiscrete):
// every grid point is solved by the global concentration-dependent solvers as the non-ideal
// species (the species of the solvers' options holds the point's s and D; point 1 the discrete
// component's; the stored model is not touched), with
// s1/(1 + ks c_tot) and D1 (1 + kd c_tot) at the total concentration c_tot of the level table
// (lammsystems/ctot_table.h) in the middle of each step, and stored as the point's kernel of unit
// loading on the common grid (kernels.h).
//
// With the buffer mismatch (bBufferSedCorrection) point 1 is the buffer instead: its kernel is the
// buffer's signal (the solver entry simulateBufferGradient), with xBufSignal = 1 when that signal
// is fitted.
//
// Per point, as for a discrete species of the discrete evaluation: the engine (|s| below the
// automatic threshold at the first scan's speed: the static grid, else the moving frame), the
// automatic grid size (bAutoGridSize), the static grid refined toward the bottom (always: the
// concentration-dependent static solver has no truncation, so back-diffusion is never shut off
// for it), loading 1.0 everywhere, the rotor ramp of the first scan (10 s steps;
// none below 10 s), the last stored scan's speed, time 0, the step controls from "max dc/c".
//
// The rotor option and data kind of the scans (output; without them the stored ones) decide the
// ramp, the scans' output times and the optics' corrections of the kernels.
//
// Thread: GUI thread; the global solvers' state.

#include "lamm/lamm_engine_options.h"

// Status of NonidealCsKernels.
inline constexpr int kNonidealKernelsDone = 0;
// The run must end: a message was shown (an inhomogeneous solvent with a co-solute, bAbortFit
// set; no level table).
inline constexpr int kNonidealKernelsRefused = 1;
// A stop request ended the kernels (bStopRequest still set for the caller).
inline constexpr int kNonidealKernelsStopped = 2;

// Kernels of grid points 1..N with s[1..N] (S) and D[1..N] (cm^2/s) into the kernel block.  Shows
// the status line per point (not while a fit runs).  A point whose static-grid solution fails is
// solved again on the moving frame; when that fails too (or a moving-frame solution failed),
// "discretization error" or "singular tridiagonal matrix!" (caption "ERROR in simulation") is
// shown for it and the kernels go on.
// Refuses before any kernel: with an inhomogeneous solvent other than the compressible static
// gradient, "nonideal c(s) model not implemented yet for inhomogeneous solvent" (no caption, no
// owner window, warning icon) and bAbortFit = 1; without a level table (built here when a new scan
// set released it) and none to be had, "the total concentration
// table of the non-ideal discrete component could not be made, increase memory or take fewer
// scans" (caption "ERROR").
int NonidealCsKernels(int N, const double* s, const double* D, const LammOutputOptions& output);
int NonidealCsKernels(int N, const double* s, const double* D);
