#pragma once
// The assembly engine of the normal equations (normal_equations.h): means, centring in double,
// and the Gram matrix tile by tile on worker threads.
//
// The scans are taken in chunks small enough to stay in the shared cache.  For each scan of a
// chunk the kernels are centred once into transposed double slabs of 32 variables; a tile, a group
// of rows of A by a block of columns at or left of the diagonal, then adds the products of its
// slabs over the chunk's scans (and, on the diagonal, the products with the centred data into b)
// to what the earlier chunks left.  Each element of A is thus summed scan by scan and, within a
// scan, radius by radius in ascending order, whoever computes its tile and however the scans are
// chunked: the result does not depend on the number of threads.  Where the processor has FMA each
// product of A is fused into its sum (neq_assembly_tiles.h).  Workers take the first ready
// item (means, centring, tiles) from a shared list, write only their own slabs, tiles of A and
// entries of b, read the atomic stop request once per scan and never touch the window; the GUI
// thread waits, shows the progress and turns a key press into a stop request.
//
// Where there are at least as many scans as workers, each worker instead takes whole scans and
// sums them a panel of radii at a time into a buffer of its own, the buffers going into a running
// total in scan order: the same bits.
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

// Kernel means taken ahead: the kernel stage of a Run, whose assembly follows at once, takes each
// kernel's means (TI, RI and grand, as the assembly would) right after the kernel is made, while
// its rows are still in the cache of the processor that made them.  ArmKernelMeansAhead(model)
// (GUI thread, before the kernel stage) plans them as an assembly of that noise model over every
// scan would; false (nothing armed) when no assembly could be planned.  KernelMeansAhead(k) (any
// thread, each kernel on one) takes the means of kernel k once its rows are final; nothing when
// not armed or k is no variable of the plan.  The next AssembleNormalEquations takes the means
// taken ahead when its plan is the same (the same bits as its own: the same sums in the same
// order) and computes the others; every assembly, and DisarmKernelMeansAhead (GUI thread), ends
// them: whoever changes kernels after they were taken must disarm first.
bool ArmKernelMeansAhead(NoiseModel model);
void KernelMeansAhead(int k);
void DisarmKernelMeansAhead();

// Whether the products of A are fused into their sums (one rounding each) on this processor: where
// it has FMA.  b, yy and the means are summed with products and sums apart everywhere.
bool NeqAssemblyFusesProducts();

// Forces the two-column sums of a tile even where the processor offers four, and the kernel means
// one scan to a chain even where it could take eight scans to a register (for tests and
// benchmarks: both give the same bits).
void SetNeqAssemblyNarrowTiles(bool narrow);
// Keeps the sums of a tile to blocks of four rows even where the processor has the registers for
// eight (used by tests and benchmarks; the bits are the same either way).
void SetNeqAssemblyEightRowTiles(bool allowed);
// Keeps the blocks of eight rows to eight columns even where the processor has 512-bit registers
// for sixteen (tests and benchmarks; the same bits either way).
void SetNeqAssemblySixteenColumnTiles(bool allowed);
// The work storage of an assembly (centred slabs and scan buffers: a few MB for the usual sizes)
// is kept for the next one, up to 64 MB, so that assemblies reuse memory already mapped; this
// frees it.
// Any thread, outside an assembly.
void ReleaseNeqAssemblyStorage();
// Forces the number of scans whose centred kernels are summed together (for tests: any number
// gives the same bits); 0: sized to stay in the shared cache.
void SetNeqAssemblyChunkScans(int scans);
// Which of the two ways an assembly takes (for tests and benchmarks: both give the same bits).
// By size: scan by scan (each worker centres and sums whole scans into one of a ring of buffers,
// which are added in scan order) where there are at least as many scans as threads and the ring
// takes at most 512 MB; otherwise the chunked tiles above.
enum class NeqAssemblyPath { BySize = 0, ScanByScan = 1, Chunked = 2 };
void SetNeqAssemblyPath(NeqAssemblyPath path);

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
