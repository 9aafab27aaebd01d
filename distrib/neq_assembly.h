#pragma once
// The assembly engine of the normal equations (normal_equations.h): means, centring on the fly in
// double, and the Gram matrix tile by tile on worker threads.
//
// A tile is a block of rows I by a block of columns L <= I of A; for every scan of the range it
// centres the kernels of both blocks into transposed double slabs and adds their products (and, on
// the diagonal, the products with the centred data into b).  Each element of A is thus summed scan
// by scan and, within a scan, radius by radius in ascending order, whichever worker computes its
// tile: the result does not depend on the number of threads.  Workers take tiles from a shared
// counter, write only their own tiles of A and b, read the atomic stop request once per scan and
// never touch the window; the GUI thread waits, shows the progress and turns a key press into a
// stop request.
//
// Thread: call on the GUI thread.

#include <functional>
#include <vector>

#include "distrib/normal_equations.h"
#include "platform/core/worker_thread.h"

// What one assembly computes.
struct NeqAssemblyRequest {
  NoiseModel model = NoiseModel::None;
  int threads = 0;  // worker threads; 0: the GUI thread does the work itself between its polls
  // The scans (file indices 1..nScans) whose data and kernels the sums and every mean run over, in
  // this order; empty: every scan (the time course's builder: its scan range).  The means of the
  // scans left out are not written.
  std::vector<int> scans;
};

// Runs the assembly of the request on the normal-equation block (n = ContiKernelCount() kernels).
// Returns false when the block, the kernels or the scans do not fit (nothing is written) and when a
// stop request ended it early (the system is then incomplete).
bool AssembleNormalEquations(const NeqAssemblyRequest& request);

// The right-hand side b (pNeqRhs) and yy (xSumSqData), with the data's means, of the request's
// noise model for the data y[1..nScans][1..nGridPoints] in place of the loaded grid signals, on
// the kernels and kernel means of the last assembly (the normal matrix is not touched).  On the
// data of that assembly the result equals its b and yy: the same centring, and every element
// summed scan by scan and radius by radius in ascending order.  y, the kernels and the loaded data
// are only read.  With threads >= 2, element v goes to worker (v mod threads) + 1 (an
// MCMultiContiNEQThread), which writes only its own elements; the GUI thread waits without polling.
// False (nothing written) when the block, the kernels or y do not fit.
bool AssembleRightHandSide(const NeqAssemblyRequest& request, float* const* y);

// Forces the two-column sums of a tile even where the processor offers four (for tests and
// benchmarks: the two give the same bits).
void SetNeqAssemblyNarrowTiles(bool narrow);

// A worker of the threaded assembly: number k (1..N; 0 after construction) and its thread, which
// runs body(k).
class MultiContiNEQThread {
 public:
  void Start(int k, const std::function<void(int)>& body) {
    nWorker = k;
    thread.Start([body, k] { body(k); });
  }
  platform::WorkerThread& Worker() { return thread; }
  int nWorker = 0;

 private:
  platform::WorkerThread thread;
};

// A worker of a threaded right-hand side: its index t (1..N; 0 after construction) and its thread,
// which runs body(t).
class MCMultiContiNEQThread {
 public:
  void Start(int index, const std::function<void(int)>& body) {
    nThreadIndex = index;
    thread.Start([body, index] { body(index); });
  }
  platform::WorkerThread& Worker() { return thread; }
  int nThreadIndex = 0;

 private:
  platform::WorkerThread thread;
};
