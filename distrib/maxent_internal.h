#pragma once
// The inside of the maximum-entropy regularization (maxent.h), shared by its four units and
// included by no other: maxent.cpp (the search for alpha, the set-up of a call and the entry
// points), maxent_step.cpp (the objective and the damped Newton step with its positivity
// control), maxent_factor.cpp (the factorizations of the damped curvature, the threaded one by
// column blocks, and the solves on them) and maxent_kernels.cpp (the row products, dot products
// and tiles in the reference order and in wide registers, and the choice among them for a call).

#include <cstddef>
#include <functional>
#include <vector>

#include "distrib/globals.h"

namespace platform {
class ForkJoinPool;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define RAVLEN_MAXENT_WIDE 1
#endif

namespace maxent_detail {

// The state of one regularization (reset by every call).
struct MaxEnt {
  int n = 0;
  bool discrete = false;  // element 1 carries no entropy
  bool usePrior = false;
  bool suppress = false;  // element 1 referred to a thousandth of the reference
  double M = 0;           // reference total (sum over E of x0)
  double xbar = 0;
  double alpha = 0;  // the search's alpha (the entropy's half weight alpha/2 follows from it)
  double eps = 1e-6;
  bool hold = false;
  bool symmetric = false;  // A equals its transpose bit for bit (its columns may stand for its rows)
  double entropy = 0;
  double chi2Start = 0, R = 0, s = 0;
  float nu = 0, P = 0;
  int iterationLimit = 1000;
  double lastPoll = -1e300;
  // Work vectors of the call: the best distribution so far, the one before the last step, the
  // curvature diagonal at x, the trial's gradient and diagonal, marks, the active rows of a solve.
  std::vector<double> best, prev, cdiag, tbeta, tdiag, ldiag, rdiag, z;
  std::vector<int> freeMark, active, position;
  std::vector<char> removedMark;
  // The candidates of the positivity control (elements a step may block) are factored last; the
  // inverse H of their Schur complement (row-major, c x c) and its transposed triangular factor
  // inverse Wt serve the removals.
  std::vector<double> H, Wt, hrow;
  // The threaded path: the factor's rows as the removals leave them, with their elements,
  // diagonals, forward solution, step, and the column and right-hand side of a deletion.
  std::vector<double*> rows;
  std::vector<int> rowElement;
  std::vector<double> rowDiag, rowZ, rowStep, rowColumn, rowRhs;
  std::vector<double> ax;  // A x of an evaluation
  // The steps whose candidates are all at the floor: each candidate's Schur diagonal, its step
  // alone, the norm of its factor row over the others, and the bounds on its step's sign.
  std::vector<double> schur, alone, gnorm, bound, slack, weight, mark;
  std::vector<double> solvedOthers;  // D_FF^-1 r_F of a step settled by bounds alone
  std::vector<double> chunkMax;      // the largest row sum of |E| in each chunk of candidates
  int settledSteps = 0;              // steps decided that way (tests)
  std::vector<int> slot, where;      // compact H: slot -> candidate, candidate -> slot
  int m = 0;                         // active elements of the factor
  int nf = 0;                        // of which the first nf are no candidates
  bool forwardSolved = false;        // the factorization left the forward solution of its rhs in z
  bool referenceSolves = false;
  int denseSolves = 0;  // steps solved by the general solver (tests)
  double bestQ = 0;
};
extern MaxEnt me;

// On: the settled steps decide from the candidates' factor rows (SetMaxEntSettledByRows).
bool SettledByRows();

// The helpers of the dense kernels, for the length of one call (none: everything on this thread).
extern platform::ForkJoinPool* pool;

// Problems smaller than this are solved on the calling thread alone: the joins would cost more
// than the threads gain (at 100 elements a step takes some 40 us on one thread).
constexpr int kMinThreadedSize = 128;
// Evaluations share the helpers from this size, sixteen rows to an item: an evaluation's products
// are O(n^2) against the factorization's O(n^3), but they read the whole of A, which takes a thread
// longer than the hand-overs take eight (at 200 elements some 11 us on one thread against 6 us on
// eight).
constexpr int kMinThreadedEvaluation = 128;
// The threaded path factors by column blocks of this width (a multiple of four).
constexpr int kFactorBlock = 16;
// Factorizations of fewer rows than this run their groups on the calling thread alone, in the
// same order and by the same kernels (the same bits): the groups pass rows between threads at
// every column block, and below this size the hand-overs cost more than the threads gain (at 200
// elements of which 25 are factored, 5 us on eight threads against 2 us on one; at 60, 15 us
// against 10 us; at 100 the two are even).
constexpr int kMinThreadedFactor = 96;

// Switches for tests and benchmarks (maxent.h), kept from call to call.
struct Switches {
  int iterationLimit = 0;  // above 0: the Newton steps' limit in place of 1000
  bool settledCandidates = true;
  bool referenceSolves = false;
  bool threadsFollowLoad = true;
  bool wideKernels = true;  // off: the reference order everywhere
  bool twoRowTiles = false;
  bool eightLanes = true;                      // off: four lanes even where the processor has eight
  bool plainLoads = false;                     // on: gathers in the panels, 256-bit dot products
  int minThreadedFactor = kMinThreadedFactor;  // kMinThreadedFactor but in tests
};
extern Switches switches;

// body(item) for every item in [0, count), over the pool's threads when there is one; joined on
// return.
void Parallel(int count, const std::function<void(int)>& body);
// body(item) for every item in [0, count) in increasing order on the calling thread.
void Serial(int count, const std::function<void(int)>& body);

inline bool InE(int i) { return !(me.discrete && i == 1); }

// An element that a step may block: at the floor, or held by the positivity control and not free.
inline bool Candidate(const double* x, int i) { return x[i] <= 1e-14 || (me.hold && !me.freeMark[i]); }

// maxent_kernels.cpp
// ax[i] = sum_j A_ij x_j for the rows [from, to): each row's sum is the same whatever range holds it.
void RowProducts(const double* x, double* ax, int n, int from, int to);
// The kernels of the factorizations and solves chosen for the call (ChooseKernels): the dot
// product of a and b over count elements, |a| . b in Dot's order, AbsDot of one a with two
// vectors, and y -= a x.
extern double (*Dot)(const double*, const double*, int);
extern double (*AbsDot)(const double*, const double*, int);
extern void (*AbsDotPair)(const double*, const double*, const double*, int, double*, double*);
extern void (*SubtractScaled)(double*, const double*, double, int);
// The kernels for this call's processor and switches.
void ChooseKernels();

#ifdef RAVLEN_MAXENT_WIDE
// Dot where the wide kernels serve: the threaded path's mark.
__attribute__((target("avx2,fma"))) double DotWide(const double* a, const double* b, int count);

// Row r (from 0) of the factor: L(r, 0..r-1).
inline double* FRow(int r) { return ppNeqWorkMatrix[r + 1]; }

// The rows below a block take its columns this many at a time (two groups of four lanes).
constexpr int kRowsPerItem = 8;

// The tiled sums of the threaded path.  Each element's sum has one order, whichever tile shape
// computes it and whichever thread runs the tile: one accumulator of L lanes per element over k
// in steps of L from the start (the range a multiple of L), its lanes added pairwise at the end,
// (l0 + l1) + (l2 + l3) for four lanes and ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7)) for
// eight.  L is eight where the processor has 512-bit registers and four elsewhere, the same for
// every tile shape.  That is what makes the result the same bits for every thread count and every
// tile shape.  AccumulateTile adds the products over [from, to) to the accumulators acc (R x Cn of
// them, row stride kFactorBlock, L doubles each), so a sum taken in pieces has the bits of one
// taken whole; a sum from 0 starts from zero, whatever acc holds.
constexpr int kMaxLanes = 8;
// The accumulators of a block of at most kRowsPerItem x kFactorBlock sums.
struct alignas(64) BlockAccumulators {
  double v[kRowsPerItem * kFactorBlock * kMaxLanes];
};

// The na x nb accumulators of rows a and columns b over [from, to) (see above), by the tiles
// chosen for the call; and their lanes added pairwise into out[i kFactorBlock + j].
extern void (*AccumulateBlock)(const double* const*, int, const double* const*, int, int, int, double*);
extern void (*ReduceLanes)(const double*, int, int, double*);
extern bool eightLaneRows;  // the group panels and BelowBlockFinishEight where they serve
#endif

// maxent_factor.cpp
void ForwardRows(const double* rhs, int first, int last);
void OrderActive(double lambda, const double* x);
void FactorColumns(int a, int first, int last);
bool FactorDiagonal(int a, double lambda);
bool FactorCurvature(double lambda, const double* x, const double* rhs);
void SolveFactored(const double* rhs, double* y);
#ifdef RAVLEN_MAXENT_WIDE
bool FactorBlocked(double lambda, const double* rhs, int below = 0,
                   const std::function<void(int, int)>* rowsDone = nullptr);
void FactorRowsBelow(int m, int r0, int nr);
#endif

// maxent_step.cpp
double Evaluate(const double* x, double* beta, double* diag);  // at the search's alpha (me.alpha)
double EvaluateAt(double alpha, const double* x, double* beta, double* diag);
bool Direction(double lambda, const double* x, double* delta);
void Marquardt();

}  // namespace maxent_detail
