#pragma once
// Kernels of a continuous distribution: the signal that one grid species of unit loading
// concentration produces at every radius of the common grid in every scan, written into the
// kernel block (ppMCDKernel, kernel_storage.h).
//
// RunSVContiSedList solves the Lamm equation of every grid species in one call on the Lamm worker
// threads (nLammThreads): one CLammIdeal is set up from the model state as the template, which the
// workers only read, and species i writes its scans into ppMCDKernel[i].  Where the options allow
// it, neighbouring grid species are solved side by side in batches (lamm/lamm_lanes.h), each on
// a grid and with steps at least as fine as its own solution's.  The list shows its status
// lines in the window, but no live profiles (one per scan of every grid species).  The profile stores are
// the output path of the global solvers (one species at a time, on the GUI thread).
//
// Thread: GUI thread.

#include "lamm/lamm_engine_options.h"

// Computes the kernels of grid points 1..N with s[1..N] (S), D[1..N] (cm^2/s) and vbar[1..N]
// (ml/g; null: VBAR for all) in the kernel block made for at least N points on the loaded scans'
// common grid.  Returns 0, or the Solve code of a species that failed (CLRunMTList has reported
// it): the kernel rows of every failed species are then set to zero.  A failure or a key press
// stops the workers and leaves bStopRequest set for the caller.  Returns -1 without computing
// when the block, the scans or the grid do not fit N.  With the buffer mismatch grid point 1 is the
// buffer: after the list its kernel becomes the buffer's signal (the evaluation's buffer routine,
// fit/global_solver_entries.h), of unit loading when its signal is solved as an amplitude.
// meansAhead: the assembly of the selected noise model follows at once, and the kernel stage
// takes each kernel's means for it as the kernel is made (neq_assembly.h); not for the buffer
// mismatch or the time course, and disarmed when the list fails or stops.
// fitEvaluation: the list serves an evaluation of a continuous fit (the solutions' own messages
// and timing follow that); the form without options takes the stored bInContiSimplex.
struct KernelListOptions {
  bool meansAhead = false;
  bool fitEvaluation = false;
  int lammThreads = 1;       // workers of the list (the Run's settings; the form with a flag: nLammThreads)
  LammOutputOptions output;  // rotor option and data kind of the scans (the form with a flag: stored)
};
int RunSVContiSedList(int N, double* s, double* D, double* vbar, const KernelListOptions& options);
int RunSVContiSedList(int N, double* s, double* D, double* vbar, bool meansAhead = false);

// Interpolates a simulated profile r[1..count] (cm), c[1..count] of scan `scan` (file order)
// linearly onto the kernel radii (the common grid; for synthetic data the first scan's radii) and
// stores it as kernel[nCurrentKernel][scan].  For absorbance data (not intensity) with simulated
// radial resolution the stored kernel is then averaged over xRadialConvolutionRange.
void StoreKernelFromProfile(int scan, const double* r, const double* c, int count);
// The same with the data kind of the output options in place of the stored one.
void StoreKernelFromProfile(int scan, const double* r, const double* c, int count,
                            const LammOutputOptions& output);
// As StoreKernelFromProfile, but adds the interpolated profile to the kernel (no averaging).
void AddProfileToKernel(int scan, const double* r, const double* c, int count);
