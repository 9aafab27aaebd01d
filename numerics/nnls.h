#pragma once
// Non-negative least squares on normal equations, in single precision.
//
// The discrete-species models fit their amplitudes (and systematic noise) by building the normal
// equations a = AᵀA, b = Aᵀy of the float design matrix A and asking for the x >= 0 that
// minimises |A·x - y|.  SolveNNLS is the active-set method of Lawson and Hanson applied to those
// normal equations: indices join the passive (free) set one by one in the order of the largest
// gradient, each passive sub-system is solved by Cholesky decomposition, and steps that would make
// a passive value negative are cut back.  All arithmetic is float.
//
// Arrays are 1-based (nrutil.h): a[1..n][1..n], b[1..n], both the caller's.  a is taken as
// symmetric: the passive sub-systems are read from its upper triangle.  A status >=
// kNnlsSingular fails the fit; kNnlsUnconstrained is an answer, not a failure.
// Threads: no state; any thread, on its own arrays.

// Status codes of SolveNNLS.
constexpr int kNnlsOk = 0;             // b holds the solution, every element >= 0
constexpr int kNnlsUnconstrained = 1;  // a passive sub-system was not positive definite: b holds the
                                       // unconstrained solution of a·x = b (LU), which may have
                                       // negative elements.  Not an error (no message).
constexpr int kNnlsSingular = 2;       // that LU fall-back met an all-zero row ("Singular matrix in
                                       // routine ludcmp"): b holds the last non-negative iterate
constexpr int kNnlsNoConvergence = 3;  // the pass limit was reached ("no convergence in SolveNNLS",
                                       // see NnlsPassLimit): b holds the last non-negative iterate
constexpr int kNnlsNoMemory = 4;       // a work array could not be had (reported): b unchanged,
                                       // or the last non-negative iterate when the fall-back failed

// Solves a·x = b under x >= 0; b[1..n] receives x.  keep is passed to LUSolve for the fall-back
// (true: a is never changed; false: the fall-back overwrites a with its LU decomposition).
// b <= 0 everywhere gives x = 0 without any decomposition.  Returns one of the codes above.
int SolveNNLS(float** a, float* b, int n, bool keep);

// The work arrays of SolveNNLS for up to capacity unknowns, made once by a caller that solves
// many small systems (the linear amplitudes of every model evaluation), so that a solve allocates
// nothing.  Not shared between threads.  The members are the solver's own state, 1-based.
struct NnlsWorkspace {
  explicit NnlsWorkspace(int capacity);
  ~NnlsWorkspace();
  NnlsWorkspace(const NnlsWorkspace&) = delete;
  NnlsWorkspace& operator=(const NnlsWorkspace&) = delete;
  bool complete() const;  // every array was had

  int capacity;   // unknowns the arrays hold
  int n;          // unknowns of the solve in progress
  int* passive;   // flags: 1 for the passive (free) indices
  int* members;   // the passive indices in ascending order, 1..k
  int* factored;  // the indices whose rows of L are valid, 1..nFactored
  int nFactored = 0;
  float* w;  // b - a·x
  float* x;
  float* z;
  float* diag;  // the diagonal of L
  float* rhs;
  float* solution;
  float** L;  // lower triangle: the Cholesky factor of the passive sub-system
};

// As SolveNNLS, on the caller's work arrays (n <= work.capacity, else kNnlsNoMemory).  Only the
// fall-back to the unconstrained solution allocates.  The result is that of SolveNNLS bit for bit.
int SolveNNLS(float** a, float* b, int n, bool keep, NnlsWorkspace& work);

// The most outer passes (indices made passive) and, separately, the most cut-back steps that
// SolveNNLS makes for n unknowns before it gives up with kNnlsNoConvergence: max(3n, 30).  A
// well-posed problem needs about one outer pass per positive element of the solution.
int NnlsPassLimit(int n);
