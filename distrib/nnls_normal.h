#pragma once
// Non-negative least squares on the normal equations of a continuous distribution: the x >= 0
// that minimises x'Bx - 2b'x, i.e. |y - Kx|^2 when only B = K'K (plus a penalty) and b = K'y are
// known.  The active-set method of Lawson and Hanson run on the n x n system: indices join the
// passive (free) set one by one by the largest gradient (the lowest index on ties), each passive
// system is solved by a Cholesky factor that is extended rather than rebuilt when only trailing
// indices changed, and steps that would make a value negative are cut back.
//
// Every distribution solve goes through it: the unregularized solution and each trial of the
// Tikhonov search, the start of the maximum-entropy search, and the equilibrium analysis.
//
// Storage (kernel_storage.h): B = ppNeqRegMatrix, b = pNeqRhs, the caller's; x = pMCDSolution;
// work: pNeqGradient, ppNeqWorkMatrix (the factor), pNeqWorkRhs, pNeqWorkDiag, pNeqWorkZ, pNeqTrial,
// pNeqPassive and the passive lists beside it.  Nothing is allocated per solve, except that the
// unconstrained fall-back solves on a copy of B.
// Thread: GUI thread on the storage's arrays (one set: not re-entrant); any thread on arrays of
// its own (NNLSWith, NnlsArraysScope).

#include <vector>

// Status of NNLS.  The failures carry the batch-fit codes they record.
constexpr int kNeqNnlsOk = 0;
constexpr int kNeqNnlsIterationLimit = 1;  // "max #iteration exceeded in NNLS"
constexpr int kNeqNnlsNotPositive = 2;     // "matrix not positive definite in NNLS"
constexpr int kNeqNnlsNoSystem = 3;        // no block, or n outside it (no message)

// The number of variables of the current system: nMCDsResolution2D for the 2-D models, else
// nMCDGridPoints, one less in the fixed-component form (bMCDFirstFixed).
int NeqSystemSize();

// Solves for the n = NeqSystemSize() variables.  kNeqNnlsOk: x is the non-negative solution (in
// the fixed-component form x_n = 0).  On a failure the message is shown (during batch fitting the
// code goes to nSerialFitError instead), the unconstrained solution of B x = b is left in x (Cholesky,
// or LU when B is not positive definite; zeros when even that fails), and the failure is returned:
// callers apply their own rule (the regularizations set x to zero).
int NNLS();
// The same for an explicit n (the equilibrium analysis: one variable per scan).
int NNLSOf(int n);

// The arrays of one solve: the system (B, rows 1..n; b) and the solution x, all 1-based, and the
// work arrays (w, d, r, z, zFull: n + 1 doubles; L: n + 1 rows of n + 1; passive, members,
// factored: n + 1 ints).  rows: the largest n they hold; passive and x are cleared over all of it.
struct NnlsArrays {
  double** B = nullptr;
  const double* b = nullptr;
  double* x = nullptr;
  double *w = nullptr, **L = nullptr, *d = nullptr, *r = nullptr, *z = nullptr, *zFull = nullptr;
  int *passive = nullptr, *members = nullptr, *factored = nullptr;
  int rows = 0;
};
// The storage's arrays, as listed above.
NnlsArrays StorageNnlsArrays();
// NNLS on the given arrays (any thread; the arrays its own).  Failures as for NNLS; nothing is
// checked of the normal-equation block.
int NNLSWith(const NnlsArrays& arrays, int n);
// The arrays that NNLS, NNLSOf and the regularization's matrix builder and chi^2 use on this
// thread: the storage's, unless a scope on this thread gave others.
NnlsArrays CurrentNnlsArrays();
class NnlsArraysScope {
 public:
  explicit NnlsArraysScope(const NnlsArrays& arrays);  // kept by reference for the scope
  ~NnlsArraysScope();
  NnlsArraysScope(const NnlsArraysScope&) = delete;
  NnlsArraysScope& operator=(const NnlsArraysScope&) = delete;

 private:
  const NnlsArrays* previous_;
};
// While one lives on a thread, a failed NNLS on that thread returns its status at once: no message,
// no batch code and no unconstrained fall-back (x is then undefined).  For solves made ahead of a
// search, whose failures the search repeats in its own order when it comes to them.
class NnlsQuietFailureScope {
 public:
  NnlsQuietFailureScope();
  ~NnlsQuietFailureScope();
  NnlsQuietFailureScope(const NnlsQuietFailureScope&) = delete;
  NnlsQuietFailureScope& operator=(const NnlsQuietFailureScope&) = delete;

 private:
  bool previous_;
};
// A private set of arrays for n variables (b is the storage's pNeqRhs, only read).
class OwnedNnlsArrays {
 public:
  explicit OwnedNnlsArrays(int n);
  const NnlsArrays& Arrays() const { return arrays_; }

 private:
  std::vector<double> matrices_, vectors_;
  std::vector<int> marks_;
  std::vector<double*> rowPointers_;
  NnlsArrays arrays_;
};

// Tests: the limit of outer iterations (0 restores n squared).
void SetNnlsIterationLimit(double limit);
