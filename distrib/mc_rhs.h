#pragma once
// Right-hand sides of the normal equations for other data on the same kernels: the Monte-Carlo
// replicates of a distribution (monte_carlo.h).  Only b depends on the data, so a replicate costs
// one right-hand side, O(n S M), and not a new normal matrix.
//
// The data y(j, r) come from the caller's array (scans j = 1..nScans, common-grid radii r =
// 1..nGridPoints, 1-based rows) and are only read, as are the kernels (ppMCDKernel) and the
// loaded scans: the centring is formed on the fly in double, exactly as the assembly of the normal
// equations forms it (normal_equations.h), with the kernel means that assembly left in the block.
// On the data of the assembly the results equal its b and yy.
//
// Writes pNeqRhs[1..n], xSumSqData and the data's means (pTIDataMean, pRIDataMean, xSumData,
// xNDataValues, xDataMean) as the assembly does; the normal matrix and the kernel means are not
// touched.  n = ContiKernelCount().
//
// Threads: call on the GUI thread.  With threads >= 1, element i of b is computed by worker
// (i mod threads) + 1 (an MCMultiContiNEQThread); every element is summed scan by scan and radius
// by radius in ascending order by one worker, so b does not depend on the number of threads.  The
// workers only read shared arrays and write their own elements of b.  The GUI thread waits for
// them without polling (a replicate's right-hand side is short).

#include "distrib/normal_equations.h"
#include "platform/core/worker_thread.h"

// Returns false (nothing written) when the block, the kernels or the data do not fit the scan set
// and grid, or for a noise model without a replicate form (the fixed first component, the scan
// range of the light-scattering time course).  threads 0: the GUI thread does the work.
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

// A worker of the threaded right-hand side: index 1..N (0 after construction) and its thread.
class MCMultiContiNEQThread {
 public:
  void Start(int index, const std::function<void(int)>& body) {
    nThreadIndex = index;
    thread.Start([body, index] { body(index); });
  }
  void Join() { thread.Join(); }
  int nThreadIndex = 0;

 private:
  platform::WorkerThread thread;
};
