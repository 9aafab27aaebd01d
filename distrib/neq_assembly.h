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

#include "distrib/normal_equations.h"
#include "platform/core/worker_thread.h"

// What one assembly computes.
struct NeqAssemblyRequest {
  NoiseModel model = NoiseModel::None;
  int threads = 0;  // worker threads; 0: the GUI thread does the work itself between its polls
};

// Runs the assembly of the request on the normal-equation block (n = ContiKernelCount() kernels).
// Returns false when the block, the kernels or the scans do not fit (nothing is written) and when a
// stop request ended it early (the system is then incomplete).
bool AssembleNormalEquations(const NeqAssemblyRequest& request);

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
