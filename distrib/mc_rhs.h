#pragma once
// Right-hand sides of the normal equations for other data on the same kernels: the Monte-Carlo
// replicates of a distribution (monte_carlo.h).  Only b depends on the data, so a replicate costs
// one right-hand side, O(n S M), and not a new normal matrix.
//
// The data y(j, r) come from the caller's rows (scans j = 1..nScans, common-grid radii r =
// 1..nGridPoints) and are only read, as are the kernels (ppMCDKernel) and the loaded scans; the
// centring is that of the assembly of the normal equations (AssembleRightHandSide,
// neq_assembly.h), with the kernel means that assembly left in the block, so on the assembly's
// data the results equal its b and yy.  Writes pNeqRhs[1..n], xSumSqData and the data's means
// (pTIDataMean, pRIDataMean, xSumData, xNDataValues, xDataMean); n = ContiKernelCount().
//
// Threads: call on the GUI thread.  With threads >= 2 the elements of b are shared out to
// MCMultiContiNEQThread workers, element i to worker (i mod threads) + 1; every element is summed
// in one order by one worker, so b does not depend on the number of threads.

#include "distrib/normal_equations.h"

// Returns false (nothing written) when the block, the kernels or the data do not fit the scan set
// and grid, or for a noise model without a replicate form here (the fixed first component, the
// scan range of the light-scattering time course).  threads 0 or 1: the GUI thread does the work.
bool BuildMCRhsFor(NoiseModel model, float* const* y, int threads);

// The builders per noise model (names of the noise models as in normal_equations.h).
bool BuildMCRhs(float* const* y, int threads);          // none: y - xBaseline
bool BuildMCRhsBaseline(float* const* y, int threads);  // one common baseline
bool BuildMCRhsTI(float* const* y, int threads);        // time-invariant noise
bool BuildMCRhsRI(float* const* y, int threads);        // radially invariant noise
bool BuildMCRhsTIRI(float* const* y, int threads);      // both

// The builder of the noise options in force (SelectedNoiseModel), threaded by nThreads while
// bMultiThreading is on.
bool BuildMCRhsSelected(float* const* y);
