#include "distrib/maxent.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "distrib/globals.h"
#include "distrib/nnls_normal.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "numerics/cholesky.h"
#include "numerics/statistics.h"
#include "numerics/transpose8.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"
#include "platform/core/worker_pool.h"

namespace {

typedef double v2d __attribute__((vector_size(16)));

// The state of one regularization (reset by every call).
struct MaxEnt {
  int n = 0;
  bool discrete = false;  // element 1 carries no entropy
  bool usePrior = false;
  bool suppress = false;  // element 1 referred to a thousandth of the reference
  double M = 0;           // reference total (sum over E of x0)
  double xbar = 0;
  double alpha = 0, h = 0;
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
  std::vector<double> ax;        // A x of an evaluation
  // The steps whose candidates are all at the floor: each candidate's Schur diagonal, its step
  // alone, the norm of its factor row over the others, and the bounds on its step's sign.
  std::vector<double> schur, alone, gnorm, bound, slack, weight, mark;
  std::vector<double> chunkMax;  // the largest row sum of |E| in each chunk of candidates
  int settledSteps = 0;          // steps decided that way (tests)
  std::vector<int> slot, where;  // compact H: slot -> candidate, candidate -> slot
  int m = 0;                     // active elements of the factor
  int nf = 0;                    // of which the first nf are no candidates
  bool forwardSolved = false;    // the factorization left the forward solution of its rhs in z
  bool referenceSolves = false;
  int denseSolves = 0;  // steps solved by the general solver (tests)
  double bestQ = 0;
} me;

int iterationLimitOverride = 0;
bool settledCandidates = true;
bool referenceSolvesOverride = false;
bool threadsFollowLoad = true;

// The helpers of the dense kernels, for the length of one call (none: everything on this thread).
platform::ForkJoinPool* pool = nullptr;

// Problems smaller than this are solved on the calling thread alone: the joins would cost more
// than the threads gain (at 100 elements a step takes some 40 us on one thread).
constexpr int kMinThreadedSize = 128;
// Evaluations share the helpers from this size: the products of an evaluation are O(n^2) against
// the factorization's O(n^3), and below it handing the rows out and back costs more than it saves
// (at 200 elements 8.9 us on eight threads against 6.5 us on one; at 400, 17 against 32 us).
constexpr int kMinThreadedEvaluation = 300;
// The threaded path factors by column blocks of this width (a multiple of four).
constexpr int kFactorBlock = 16;

// body(item) for every item in [0, count), over the pool's threads when there is one; joined on
// return.
void Parallel(int count, const std::function<void(int)>& body) {
  if (pool)
    pool->ForEach(count, body);
  else
    for (int item = 0; item < count; ++item) body(item);
}

// The threads of the call: the program's thread count for the distributions.
int ThreadCount() { return bMultiThreading ? std::clamp(nThreads, 1, kMaxThreadCount) : 1; }

bool InE(int i) { return !(me.discrete && i == 1); }

void Poll() {
  const double now = platform::NowMs();
  if (now - me.lastPoll < 20) return;
  me.lastPoll = now;
  if (KeyWasPressed()) bStopRequest = 1;
}

// ax[i] = sum_j A_ij x_j (1-based), each sum in the plain order j = 1..n: a multiply, then an add.
// Rows [from, to) (1-based), each sum over the n columns.
void RowProductsPlain(const double* x, double* ax, int n, int from, int to) {
  for (int i = from; i < to; ++i) {
    const double* Ai = ppNeqMatrix[i];
    double s = 0;
    for (int j = 1; j <= n; ++j) s += Ai[j] * x[j];
    ax[i] = s;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// RowProductsPlain four rows at a time, one row in each lane: the same operations in the same order
// (no fused multiply-adds in this unit), so the same bits.  Two such quads go side by side, so
// that each waits on its own chain of additions while the other's runs.
__attribute__((target("avx2"))) inline void AddTransposedQuad(const double* const* R, const double* x, int j,
                                                              __m256d& acc) {
  // The 4 x 4 block of rows R and columns j.., transposed: c_k holds column j + k.
  const __m256d r0 = _mm256_loadu_pd(R[0] + j), r1 = _mm256_loadu_pd(R[1] + j);
  const __m256d r2 = _mm256_loadu_pd(R[2] + j), r3 = _mm256_loadu_pd(R[3] + j);
  const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
  const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
  const __m256d c0 = _mm256_permute2f128_pd(t0, t2, 0x20), c1 = _mm256_permute2f128_pd(t1, t3, 0x20);
  const __m256d c2 = _mm256_permute2f128_pd(t0, t2, 0x31), c3 = _mm256_permute2f128_pd(t1, t3, 0x31);
  acc = _mm256_add_pd(acc, _mm256_mul_pd(c0, _mm256_set1_pd(x[j + 1])));
  acc = _mm256_add_pd(acc, _mm256_mul_pd(c1, _mm256_set1_pd(x[j + 2])));
  acc = _mm256_add_pd(acc, _mm256_mul_pd(c2, _mm256_set1_pd(x[j + 3])));
  acc = _mm256_add_pd(acc, _mm256_mul_pd(c3, _mm256_set1_pd(x[j + 4])));
}

__attribute__((target("avx2"))) inline void AddColumn(const double* const* R, const double* x, int j, __m256d& acc) {
  const __m256d c = _mm256_set_pd(R[3][j], R[2][j], R[1][j], R[0][j]);
  acc = _mm256_add_pd(acc, _mm256_mul_pd(c, _mm256_set1_pd(x[j + 1])));
}

__attribute__((target("avx2"))) void RowProductsFour(const double* x, double* ax, int n, int from, int to) {
  int i0 = from;
  for (; i0 + 8 <= to; i0 += 8) {
    const double* R[8];
    for (int r = 0; r < 8; ++r) R[r] = ppNeqMatrix[i0 + r] + 1;
    __m256d a0 = _mm256_setzero_pd(), a1 = a0;
    int j = 0;
    for (; j + 4 <= n; j += 4) {
      AddTransposedQuad(R, x, j, a0);
      AddTransposedQuad(R + 4, x, j, a1);
    }
    for (; j < n; ++j) {
      AddColumn(R, x, j, a0);
      AddColumn(R + 4, x, j, a1);
    }
    _mm256_storeu_pd(ax + i0, a0);
    _mm256_storeu_pd(ax + i0 + 4, a1);
  }
  for (; i0 + 4 <= to; i0 += 4) {
    const double* R[4];
    for (int r = 0; r < 4; ++r) R[r] = ppNeqMatrix[i0 + r] + 1;
    __m256d acc = _mm256_setzero_pd();
    int j = 0;
    for (; j + 4 <= n; j += 4) AddTransposedQuad(R, x, j, acc);
    for (; j < n; ++j) AddColumn(R, x, j, acc);
    _mm256_storeu_pd(ax + i0, acc);
  }
  RowProductsPlain(x, ax, n, i0, to);
}

// RowProductsPlain for a symmetric A with eight rows in the lanes of a 512-bit register: row i's
// element j is column i's, so each column j adds A_ji x_j to eight neighbouring rows at once from
// one load, a multiply then an add, in the plain order: the same bits.  Four such blocks go side
// by side, each on its own chain of additions.
__attribute__((target("avx512f,avx512vl"))) void RowProductsSymmetric(const double* x, double* ax, int n,
                                                                      int from, int to) {
  int i0 = from;
  for (; i0 + 32 <= to; i0 += 32) {
    __m512d a0 = _mm512_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
    for (int j = 1; j <= n; ++j) {
      const double* Aj = ppNeqMatrix[j] + i0;
      const __m512d xj = _mm512_set1_pd(x[j]);
      a0 = _mm512_add_pd(a0, _mm512_mul_pd(_mm512_loadu_pd(Aj), xj));
      a1 = _mm512_add_pd(a1, _mm512_mul_pd(_mm512_loadu_pd(Aj + 8), xj));
      a2 = _mm512_add_pd(a2, _mm512_mul_pd(_mm512_loadu_pd(Aj + 16), xj));
      a3 = _mm512_add_pd(a3, _mm512_mul_pd(_mm512_loadu_pd(Aj + 24), xj));
    }
    _mm512_storeu_pd(ax + i0, a0);
    _mm512_storeu_pd(ax + i0 + 8, a1);
    _mm512_storeu_pd(ax + i0 + 16, a2);
    _mm512_storeu_pd(ax + i0 + 24, a3);
  }
  for (; i0 + 8 <= to; i0 += 8) {
    __m512d a = _mm512_setzero_pd();
    for (int j = 1; j <= n; ++j)
      a = _mm512_add_pd(a, _mm512_mul_pd(_mm512_loadu_pd(ppNeqMatrix[j] + i0), _mm512_set1_pd(x[j])));
    _mm512_storeu_pd(ax + i0, a);
  }
  RowProductsFour(x, ax, n, i0, to);
}
#endif

// ax[i] = sum_j A_ij x_j for the rows [from, to): each row's sum is the same whatever range holds it.
void RowProducts(const double* x, double* ax, int n, int from, int to) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool eight = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  if (eight && me.symmetric) {
    RowProductsSymmetric(x, ax, n, from, to);
    return;
  }
  if (__builtin_cpu_supports("avx2")) {
    RowProductsFour(x, ax, n, from, to);
    return;
  }
#endif
  RowProductsPlain(x, ax, n, from, to);
}

// Q at x; the half gradient into beta and the curvature diagonal into diag (both optional).  The
// elements' own part goes over the call's threads when there are helpers and the problem is large
// enough; the sums of chi^2 and of the entropy stay on this thread, in element order.
double Evaluate(const double* x, double* beta, double* diag) {
  Poll();
  const int n = me.n;
  double* L = pNeqWorkZ;
  if (me.ax.size() < static_cast<std::size_t>(n) + 1) me.ax.resize(static_cast<std::size_t>(n) + 1);
  double* AX = me.ax.data();
  // Everything of one element: its logarithm, its row's product, its gradient and diagonal.
  const auto elements = [&](int from, int to) {
    const double ln1000 = std::log(1000.0);
    for (int i = from; i < to; ++i) {
      L[i] = me.usePrior ? std::log(x[i] / pMCDPrior[i]) : std::log(x[i] / me.M);
      if (me.suppress && i == 1) L[i] += ln1000;
    }
    RowProducts(x, AX, n, from, to);
    for (int i = from; i < to; ++i) {
      if (beta) beta[i] = pNeqRhs[i] - AX[i] - (InE(i) ? me.h * (L[i] + (me.usePrior ? 0.0 : 1.0)) : 0.0);
      if (diag) diag[i] = ppNeqMatrix[i][i] + (InE(i) ? me.h / x[i] : 0.0);
    }
  };
  if (pool && n >= kMinThreadedEvaluation) {
    constexpr int kRows = 8;
    Parallel((n + kRows - 1) / kRows,
             [&](int b) { elements(1 + b * kRows, std::min(n, (b + 1) * kRows) + 1); });
  } else {
    elements(1, n + 1);
  }
  // The sums in element order.
  double chi2 = xSumSqData, T = 0;
  for (int i = 1; i <= n; ++i) {
    chi2 += x[i] * (AX[i] - 2 * pNeqRhs[i]);
    if (InE(i)) {
      double t = x[i] * L[i];
      if (me.usePrior) {
        t += pMCDPrior[i] - x[i];
        if (me.suppress && i == 1) t -= 0.999 * pMCDPrior[1];
      }
      T += t;
    }
  }
  me.entropy = -T;
  return chi2 + me.alpha * T;
}

// The two kernels of the factorizations and solves, in two orders: the reference order (two
// lanes, two partial sums) and, where the processor has them, four-lane fused multiply-adds with
// four partial sums.  The orders differ only by round-off (the tests compare whole searches).
// The dot products of a and b, or (Abs) of |a| and b, in the same order.
template <bool Abs>
double DotNarrowOf(const double* a, const double* b, int count) {
  v2d s0{0, 0}, s1{0, 0};
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    v2d a0, a1, b0, b1;
    __builtin_memcpy(&a0, a + k, 16);
    __builtin_memcpy(&a1, a + k + 2, 16);
    __builtin_memcpy(&b0, b + k, 16);
    __builtin_memcpy(&b1, b + k + 2, 16);
    if constexpr (Abs) {
      a0 = v2d{std::fabs(a0[0]), std::fabs(a0[1])};
      a1 = v2d{std::fabs(a1[0]), std::fabs(a1[1])};
    }
    s0 += a0 * b0;
    s1 += a1 * b1;
  }
  double s = (s0[0] + s1[0]) + (s0[1] + s1[1]);
  for (; k < count; ++k) s += (Abs ? std::fabs(a[k]) : a[k]) * b[k];
  return s;
}

double DotNarrow(const double* a, const double* b, int count) { return DotNarrowOf<false>(a, b, count); }
double AbsDotNarrow(const double* a, const double* b, int count) { return DotNarrowOf<true>(a, b, count); }

// |a| . b and |a| . c, each as AbsDot takes it alone.
void AbsDotPairNarrow(const double* a, const double* b, const double* c, int count, double* ab, double* ac) {
  *ab = AbsDotNarrow(a, b, count);
  *ac = AbsDotNarrow(a, c, count);
}

// y -= a x over count elements (y and x do not overlap).
void SubtractScaledNarrow(double* y, const double* x, double a, int count) {
  const v2d av{a, a};
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    v2d x0, x1, y0, y1;
    __builtin_memcpy(&x0, x + k, 16);
    __builtin_memcpy(&x1, x + k + 2, 16);
    __builtin_memcpy(&y0, y + k, 16);
    __builtin_memcpy(&y1, y + k + 2, 16);
    y0 -= av * x0;
    y1 -= av * x1;
    __builtin_memcpy(y + k, &y0, 16);
    __builtin_memcpy(y + k + 2, &y1, 16);
  }
  for (; k < count; ++k) y[k] -= a * x[k];
}

#if defined(__x86_64__) && defined(__GNUC__)
#define RAVLEN_MAXENT_WIDE 1
// Four elements of a, or of |a|.
template <bool Abs>
__attribute__((target("avx2,fma"), always_inline)) inline __m256d LoadFour(const double* a) {
  const __m256d v = _mm256_loadu_pd(a);
  if constexpr (Abs) return _mm256_and_pd(v, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff)));
  return v;
}

// (s0 + s1) + (s2 + s3), then its lanes: (l0 + l2) + (l1 + l3).
__attribute__((target("avx2,fma"), always_inline)) inline double SumFourAccumulators(__m256d s0, __m256d s1,
                                                                                     __m256d s2, __m256d s3) {
  const __m256d s = _mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3));
  const __m128d h = _mm_add_pd(_mm256_castpd256_pd128(s), _mm256_extractf128_pd(s, 1));
  return _mm_cvtsd_f64(_mm_add_sd(h, _mm_unpackhi_pd(h, h)));
}

// a . b[v] (or |a| . b[v]) for the V vectors b[v] in one pass over a: each sum in four
// accumulators of four lanes over k in steps of 16, then its four-lane steps in the first, the
// accumulators added by SumFourAccumulators and the tail fused element by element.  Every sum has
// that order whatever V is; for V > 1 the chains of the vectors overlap.
template <bool Abs, int V>
__attribute__((target("avx2,fma"), always_inline)) inline void DotsWideOf(const double* a,
                                                                          const double* const* b, int count,
                                                                          double* out) {
  __m256d s[V][4];
#pragma GCC unroll 2
  for (int v = 0; v < V; ++v) s[v][0] = s[v][1] = s[v][2] = s[v][3] = _mm256_setzero_pd();
  int k = 0;
  for (; k + 16 <= count; k += 16) {
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
      const __m256d aq = LoadFour<Abs>(a + k + 4 * q);
#pragma GCC unroll 2
      for (int v = 0; v < V; ++v) s[v][q] = _mm256_fmadd_pd(aq, _mm256_loadu_pd(b[v] + k + 4 * q), s[v][q]);
    }
  }
  for (; k + 4 <= count; k += 4) {
    const __m256d a0 = LoadFour<Abs>(a + k);
#pragma GCC unroll 2
    for (int v = 0; v < V; ++v) s[v][0] = _mm256_fmadd_pd(a0, _mm256_loadu_pd(b[v] + k), s[v][0]);
  }
#pragma GCC unroll 2
  for (int v = 0; v < V; ++v) {
    double r = SumFourAccumulators(s[v][0], s[v][1], s[v][2], s[v][3]);
    // Fused, written out: left to the compiler, a vectorised tail would round the products apart.
    for (int t = k; t < count; ++t) r = std::fma(Abs ? std::fabs(a[t]) : a[t], b[v][t], r);
    out[v] = r;
  }
}

// Eight elements of a, or of |a|.
template <bool Abs>
__attribute__((target("avx512f"), always_inline)) inline __m512d LoadEight(const double* a) {
  const __m512d v = _mm512_loadu_pd(a);
  if constexpr (Abs)
    return _mm512_castsi512_pd(
        _mm512_and_si512(_mm512_castpd_si512(v), _mm512_set1_epi64(0x7fffffffffffffff)));
  return v;
}

// The lower or upper four lanes of v.
template <int Half>
__attribute__((target("avx512f"), always_inline)) inline __m256d HalfOf(__m512d v) {
  typedef double v4 __attribute__((vector_size(32)));
  const numerics::v8d w = reinterpret_cast<numerics::v8d>(v);
  if constexpr (Half == 0) return reinterpret_cast<__m256d>(v4(__builtin_shufflevector(w, w, 0, 1, 2, 3)));
  return reinterpret_cast<__m256d>(v4(__builtin_shufflevector(w, w, 4, 5, 6, 7)));
}

// v in the lower four lanes, zeros above.
__attribute__((target("avx512f"), always_inline)) inline __m512d WidenedFour(__m256d v) {
  typedef double v4 __attribute__((vector_size(32)));
  const v4 w = reinterpret_cast<v4>(v), zero = {0, 0, 0, 0};
  return reinterpret_cast<__m512d>(numerics::v8d(__builtin_shufflevector(w, zero, 0, 1, 2, 3, 4, 5, 6, 7)));
}

// DotsWideOf with the four accumulators in two 512-bit registers, the first and second in one and
// the third and fourth in the other; the four-lane steps go to the first's lanes alone.  Every
// lane gets the same products in the same order, and the accumulators are added as there: the
// same bits in half the instructions.
template <bool Abs, int V>
__attribute__((target("avx512f,avx512vl,avx2,fma"), always_inline)) inline void DotsEightOf(
    const double* a, const double* const* b, int count, double* out) {
  __m512d s01[V], s23[V];
#pragma GCC unroll 2
  for (int v = 0; v < V; ++v) s01[v] = s23[v] = _mm512_setzero_pd();
  int k = 0;
  for (; k + 16 <= count; k += 16) {
    const __m512d a01 = LoadEight<Abs>(a + k), a23 = LoadEight<Abs>(a + k + 8);
#pragma GCC unroll 2
    for (int v = 0; v < V; ++v) {
      s01[v] = _mm512_fmadd_pd(a01, _mm512_loadu_pd(b[v] + k), s01[v]);
      s23[v] = _mm512_fmadd_pd(a23, _mm512_loadu_pd(b[v] + k + 8), s23[v]);
    }
  }
  for (; k + 4 <= count; k += 4) {
    const __m512d a0 = WidenedFour(LoadFour<Abs>(a + k));
#pragma GCC unroll 2
    for (int v = 0; v < V; ++v)
      s01[v] = _mm512_mask3_fmadd_pd(a0, WidenedFour(_mm256_loadu_pd(b[v] + k)), s01[v], 0x0F);
  }
#pragma GCC unroll 2
  for (int v = 0; v < V; ++v) {
    double r =
        SumFourAccumulators(HalfOf<0>(s01[v]), HalfOf<1>(s01[v]), HalfOf<0>(s23[v]), HalfOf<1>(s23[v]));
    for (int t = k; t < count; ++t) r = std::fma(Abs ? std::fabs(a[t]) : a[t], b[v][t], r);
    out[v] = r;
  }
}

__attribute__((target("avx512f,avx512vl,avx2,fma"))) void DotsEight(const double* a, const double* b,
                                                                    int count, double* out) {
  DotsEightOf<false, 1>(a, &b, count, out);
}
__attribute__((target("avx512f,avx512vl,avx2,fma"))) void AbsDotsEight(const double* a, const double* b,
                                                                       int count, double* out) {
  DotsEightOf<true, 1>(a, &b, count, out);
}
__attribute__((target("avx512f,avx512vl,avx2,fma"))) void AbsDotPairsEight(const double* a,
                                                                           const double* const* bc, int count,
                                                                           double* out) {
  DotsEightOf<true, 2>(a, bc, count, out);
}

// The dot products below in 512-bit registers where the processor has them (the same bits).
bool eightLaneDots = false;

__attribute__((target("avx2,fma"))) double DotWide(const double* a, const double* b, int count) {
  double r;
  if (eightLaneDots)
    DotsEight(a, b, count, &r);
  else
    DotsWideOf<false, 1>(a, &b, count, &r);
  return r;
}

__attribute__((target("avx2,fma"))) double AbsDotWide(const double* a, const double* b, int count) {
  double r;
  if (eightLaneDots)
    AbsDotsEight(a, b, count, &r);
  else
    DotsWideOf<true, 1>(a, &b, count, &r);
  return r;
}

// AbsDotWide of a with b and with c in one pass over a: the same bits as two calls.
__attribute__((target("avx2,fma"))) void AbsDotPairWide(const double* a, const double* b, const double* c,
                                                        int count, double* ab, double* ac) {
  const double* const bc[2] = {b, c};
  double r[2];
  if (eightLaneDots)
    AbsDotPairsEight(a, bc, count, r);
  else
    DotsWideOf<true, 2>(a, bc, count, r);
  *ab = r[0];
  *ac = r[1];
}

__attribute__((target("avx2,fma"))) void SubtractScaledWide(double* y, const double* x, double a, int count) {
  const __m256d av = _mm256_set1_pd(a);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    _mm256_storeu_pd(y + k, _mm256_fnmadd_pd(av, _mm256_loadu_pd(x + k), _mm256_loadu_pd(y + k)));
    _mm256_storeu_pd(y + k + 4, _mm256_fnmadd_pd(av, _mm256_loadu_pd(x + k + 4), _mm256_loadu_pd(y + k + 4)));
  }
  for (; k + 4 <= count; k += 4)
    _mm256_storeu_pd(y + k, _mm256_fnmadd_pd(av, _mm256_loadu_pd(x + k), _mm256_loadu_pd(y + k)));
  for (; k < count; ++k) y[k] = std::fma(-a, x[k], y[k]);  // fused, as the vector lanes
}

#endif

bool wideKernelsOverride = true;  // off: the reference order everywhere
bool twoRowTilesOverride = false;
bool eightLanesOverride = true;  // off: four lanes even where the processor has eight
bool plainLoadsOverride = false;  // on: gathers in the panels, 256-bit dot products

double (*Dot)(const double*, const double*, int) = DotNarrow;
// |a| . b in Dot's order.
double (*AbsDot)(const double*, const double*, int) = AbsDotNarrow;
// AbsDot of one a with two vectors.
void (*AbsDotPair)(const double*, const double*, const double*, int, double*, double*) = AbsDotPairNarrow;
void (*SubtractScaled)(double*, const double*, double, int) = SubtractScaledNarrow;

// Rows first..last (1-based, over the active elements) of the forward solution L z = rhs, in
// order; the rows before first must be solved already.
void ForwardRows(const double* rhs, int first, int last) {
  double** F = ppNeqWorkMatrix;
  double* z = me.z.data();
  for (int a = first; a <= last; ++a) z[a] = (rhs[me.active[a]] - Dot(F[a], z + 1, a - 1)) / me.ldiag[a];
}

// An element that a step may block: at the floor, or held by the positivity control and not free.
bool Candidate(const double* x, int i) { return x[i] <= 1e-14 || (me.hold && !me.freeMark[i]); }

#ifdef RAVLEN_MAXENT_WIDE
// Row r (from 0) of the factor: L(r, 0..r-1).
double* FRow(int r) { return ppNeqWorkMatrix[r + 1]; }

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

// The body of AccumulateTile for one register width: V, its load, fused multiply-add and zero, and
// the lanes (doubles) of one register.
#define RAVLEN_ACCUMULATE_TILE(V, Load, Fmadd, Zero, lanes)                                                \
  V* acc = reinterpret_cast<V*>(accStore);                                                                 \
  V s[R][Cn];                                                                                              \
  _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) _Pragma("GCC unroll 8") for (int c = 0; c < Cn; ++c) \
      s[r][c] = from == 0 ? Zero() : acc[r * kFactorBlock + c];                                            \
  for (int k = from; k < to; k += lanes) {                                                                 \
    V bv[Cn];                                                                                              \
    _Pragma("GCC unroll 8") for (int c = 0; c < Cn; ++c) bv[c] = Load(b[c] + k);                           \
    _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) {                                                  \
      const V av = Load(a[r] + k);                                                                         \
      _Pragma("GCC unroll 8") for (int c = 0; c < Cn; ++c) s[r][c] = Fmadd(av, bv[c], s[r][c]);            \
    }                                                                                                      \
  }                                                                                                        \
  _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) _Pragma("GCC unroll 8") for (int c = 0; c < Cn; ++c) \
      acc[r * kFactorBlock + c] = s[r][c];

template <int R, int Cn>
__attribute__((target("avx2,fma"), always_inline)) inline void AccumulateTile(const double* const* a,
                                                                              const double* const* b,
                                                                              int from, int to,
                                                                              double* accStore) {
  RAVLEN_ACCUMULATE_TILE(__m256d, _mm256_loadu_pd, _mm256_fmadd_pd, _mm256_setzero_pd, 4)
}

// AccumulateTile with eight lanes.
template <int R, int Cn>
__attribute__((target("avx512f,avx512vl,avx2,fma"), always_inline)) inline void AccumulateTileEight(
    const double* const* a, const double* const* b, int from, int to, double* accStore) {
  RAVLEN_ACCUMULATE_TILE(__m512d, _mm512_loadu_pd, _mm512_fmadd_pd, _mm512_setzero_pd, 8)
}
#undef RAVLEN_ACCUMULATE_TILE

// The na x nb accumulators of rows a and columns b over [from, to): tiles of TileRows rows by four
// columns first, then of two rows and of one.  Four rows by four columns need sixteen accumulators
// and five more registers: the processors with 32 vector registers take them.  Tile is
// AccumulateTile or AccumulateTileEight, with lanes doubles to an accumulator.
#define RAVLEN_ACCUMULATE_TILES(Tile, lanes)                                                                \
  int i = 0;                                                                                                \
  if constexpr (TileRows == 4) {                                                                            \
    for (; i + 4 <= na; i += 4) {                                                                           \
      int j = 0;                                                                                            \
      for (; j + 4 <= nb; j += 4) Tile<4, 4>(a + i, b + j, from, to, acc + (i * kFactorBlock + j) * lanes); \
      for (; j < nb; ++j) Tile<4, 1>(a + i, b + j, from, to, acc + (i * kFactorBlock + j) * lanes);         \
    }                                                                                                       \
  }                                                                                                         \
  for (; i + 2 <= na; i += 2) {                                                                             \
    int j = 0;                                                                                              \
    for (; j + 4 <= nb; j += 4) Tile<2, 4>(a + i, b + j, from, to, acc + (i * kFactorBlock + j) * lanes);   \
    for (; j < nb; ++j) Tile<2, 1>(a + i, b + j, from, to, acc + (i * kFactorBlock + j) * lanes);           \
  }                                                                                                         \
  for (; i < na; ++i) {                                                                                     \
    int j = 0;                                                                                              \
    for (; j + 4 <= nb; j += 4) Tile<1, 4>(a + i, b + j, from, to, acc + (i * kFactorBlock + j) * lanes);   \
    for (; j < nb; ++j) Tile<1, 1>(a + i, b + j, from, to, acc + (i * kFactorBlock + j) * lanes);           \
  }

template <int TileRows>
__attribute__((target("avx2,fma"), always_inline)) inline void AccumulateTiles(const double* const* a, int na,
                                                                               const double* const* b, int nb,
                                                                               int from, int to,
                                                                               double* acc) {
  RAVLEN_ACCUMULATE_TILES(AccumulateTile, 4)
}

template <int TileRows>
__attribute__((target("avx512f,avx512vl,avx2,fma"), always_inline)) inline void AccumulateTilesEight(
    const double* const* a, int na, const double* const* b, int nb, int from, int to, double* acc) {
  RAVLEN_ACCUMULATE_TILES(AccumulateTileEight, 8)
}
#undef RAVLEN_ACCUMULATE_TILES

__attribute__((target("avx2,fma"))) void AccumulateBlockTwoRows(const double* const* a, int na,
                                                                const double* const* b, int nb, int from,
                                                                int to, double* acc) {
  if (from < to) AccumulateTiles<2>(a, na, b, nb, from, to, acc);
}

__attribute__((target("avx512f,avx512vl,avx2,fma"))) void AccumulateBlockEightLanesTwoRows(
    const double* const* a, int na, const double* const* b, int nb, int from, int to, double* acc) {
  if (from < to) AccumulateTilesEight<2>(a, na, b, nb, from, to, acc);
}

__attribute__((target("avx512f,avx512vl,avx2,fma"))) void AccumulateBlockEightLanesFourRows(
    const double* const* a, int na, const double* const* b, int nb, int from, int to, double* acc) {
  if (from < to) AccumulateTilesEight<4>(a, na, b, nb, from, to, acc);
}

void (*AccumulateBlock)(const double* const*, int, const double* const*, int, int, int,
                        double*) = AccumulateBlockTwoRows;

// out[i kFactorBlock + j] = the sum of accumulator i kFactorBlock + j's lanes, pairwise, for
// i < na, j < nb.
void ReduceFourLanes(const double* acc, int na, int nb, double* out) {
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j) {
      const double* l = acc + (i * kFactorBlock + j) * 4;
      out[i * kFactorBlock + j] = (l[0] + l[1]) + (l[2] + l[3]);
    }
}

using numerics::v8d;

// (l0 + l1), (l2 + l3), ... of a and of b, interleaved: a's sums in the even lanes.
__attribute__((target("avx512f,avx512vl"), always_inline)) inline v8d AddPairs(v8d a, v8d b) {
  return __builtin_shufflevector(a, b, 0, 8, 2, 10, 4, 12, 6, 14) +
         __builtin_shufflevector(a, b, 1, 9, 3, 11, 5, 13, 7, 15);
}

// The neighbouring pairs of 128-bit chunks of a and of b added: a's in the lower half.
__attribute__((target("avx512f,avx512vl"), always_inline)) inline v8d AddChunkPairs(v8d a, v8d b) {
  return __builtin_shufflevector(a, b, 0, 1, 4, 5, 8, 9, 12, 13) +
         __builtin_shufflevector(a, b, 2, 3, 6, 7, 10, 11, 14, 15);
}

// The sums of the lanes of the eight accumulators v[0..7] (64-byte aligned), lane q of the result
// v[q]'s: ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7)), in registers.
__attribute__((target("avx512f,avx512vl"), always_inline)) inline v8d ReduceEight(const double* first) {
  const v8d* v = reinterpret_cast<const v8d*>(first);
  return AddChunkPairs(AddChunkPairs(AddPairs(v[0], v[1]), AddPairs(v[2], v[3])),
                       AddChunkPairs(AddPairs(v[4], v[5]), AddPairs(v[6], v[7])));
}

__attribute__((target("avx512f,avx512vl,avx2,fma"))) void ReduceEightLanes(const double* acc, int na, int nb,
                                                                           double* out) {
  for (int i = 0; i < na; ++i) {
    int j = 0;
    for (; j + 8 <= nb; j += 8) {
      const v8d sums = ReduceEight(acc + (i * kFactorBlock + j) * 8);
      std::memcpy(out + i * kFactorBlock + j, &sums, sizeof sums);
    }
    for (; j < nb; ++j) {
      const double* l = acc + (i * kFactorBlock + j) * 8;
      out[i * kFactorBlock + j] = ((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7]));
    }
  }
}

void (*ReduceLanes)(const double*, int, int, double*) = ReduceFourLanes;

// Column k of the rows in the lanes of X (X[q][i]: column q of the group's row i): X[k] less
// X[q] Fk[q] for q < k, fused, in that order, times r (the column's reciprocal diagonal).
__attribute__((target("avx2,fma"), always_inline)) inline void ScaleLanes(double (*X)[kRowsPerItem], int k,
                                                                        const double* Fk, double r) {
  constexpr int V = kRowsPerItem / 4;
  __m256d t[V];
#pragma GCC unroll 4
  for (int v = 0; v < V; ++v) t[v] = _mm256_load_pd(X[k] + 4 * v);
  for (int q = 0; q < k; ++q) {
    const __m256d f = _mm256_set1_pd(Fk[q]);
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) t[v] = _mm256_fnmadd_pd(_mm256_load_pd(X[q] + 4 * v), f, t[v]);
  }
  const __m256d rv = _mm256_set1_pd(r);
#pragma GCC unroll 4
  for (int v = 0; v < V; ++v) _mm256_store_pd(X[k] + 4 * v, _mm256_mul_pd(t[v], rv));
}

// Columns [J0, J1) of the nr (up to kRowsPerItem) rows from r0, all below the block, in two parts:
// BelowBlockSums, the sums over the blocks before J0 (by the tiles, or from the group's panel),
// which need only the block's rows left of J0; then BelowBlockFinish, D(r,k) less those sums and
// the block's own columns one by one with one row in each lane (the same sums, element by
// element), which needs the block's rows whole.
// The sums of BelowBlockSums: in sums (row stride kFactorBlock) from the tiles, or, for a whole
// group and a whole block with the group's panel (inLanes), in lanes, one register per column.
struct BelowSums {
  BlockAccumulators acc;
  alignas(64) double sums[kRowsPerItem * kFactorBlock];
  v8d lanes[kFactorBlock];  // by the group's panel: column k's sums, the group's rows in the lanes
  bool inLanes = false;
};

bool eightLaneRows = false;  // the group panels and BelowBlockFinishEight where they serve

bool TakesEightLaneRows(int nr, int J0, int J1) {
  return eightLaneRows && nr == kRowsPerItem && J1 - J0 == kFactorBlock;
}

// The columns a group of eight rows has finished, turned: panel[8 q + i] is row r0 + i's column
// q.  The group keeps it as it goes (one per thread, reused by the thread's next group), so that
// the sums of its next blocks need no lanes added across and no rows turned.
double* GroupPanel(int columns) {
  thread_local std::vector<double> store;
  const std::size_t size = static_cast<std::size_t>(kRowsPerItem) * std::max(columns, 1);
  if (store.size() < size) store.resize(size);
  return store.data();
}

// out[k] = the sums over q in [0, J0) of panel row q times FRow(J0 + k)[q], each in order from q =
// 0 with fused multiply-adds, the group's rows in the lanes.
__attribute__((target("avx512f,avx512vl,avx2,fma"))) void PanelSums(const double* panel, int J0, v8d* out) {
  const double* B[kFactorBlock];
  for (int k = 0; k < kFactorBlock; ++k) B[k] = FRow(J0 + k);
  __m512d s[kFactorBlock];
  for (auto& v : s) v = _mm512_setzero_pd();
  for (int q = 0; q < J0; ++q) {
    const __m512d p = _mm512_loadu_pd(panel + kRowsPerItem * q);
#pragma GCC unroll 16
    for (int k = 0; k < kFactorBlock; ++k) s[k] = _mm512_fmadd_pd(p, _mm512_set1_pd(B[k][q]), s[k]);
  }
  for (int k = 0; k < kFactorBlock; ++k) out[k] = reinterpret_cast<v8d>(s[k]);
}

// The sums over the blocks before J0 for rows [r0, r0 + nr) and columns [J0, J1): from the
// group's panel where one is given and the group and the block are whole, else by the tiles.
void BelowBlockSums(int r0, int nr, int J0, int J1, BelowSums& out, const double* panel) {
  out.inLanes = false;
  if (panel && TakesEightLaneRows(nr, J0, J1)) {
    PanelSums(panel, J0, out.lanes);
    out.inLanes = true;
    return;
  }
  if (J0 == 0) {
    std::fill(std::begin(out.sums), std::end(out.sums), 0.0);
    return;
  }
  const double* a[kRowsPerItem] = {};
  for (int i = 0; i < nr; ++i) a[i] = FRow(r0 + i);
  const double* b[kFactorBlock] = {};
  for (int k = J0; k < J1; ++k) b[k - J0] = FRow(k);
  AccumulateBlock(a, nr, b, J1 - J0, 0, J0, out.acc.v);
  ReduceLanes(out.acc.v, nr, J1 - J0, out.sums);
}

__attribute__((target("avx2,fma"))) void BelowBlockFinishFour(int r0, int nr, int J0, int J1,
                                                              const double* sums) {
  const int* act = me.active.data();
  const double* rd = me.rdiag.data();
  const int w = J1 - J0;
  alignas(32) double X[kFactorBlock][kRowsPerItem];
  for (int i = 0; i < kRowsPerItem; ++i) {
    if (i >= nr) {
      for (int k = 0; k < w; ++k) X[k][i] = 0;
      continue;
    }
    const double* Ar = ppNeqMatrix[act[r0 + i + 1]];
    for (int k = 0; k < w; ++k) X[k][i] = Ar[act[J0 + k + 1]] - sums[i * kFactorBlock + k];
  }
  for (int k = 0; k < w; ++k) {
    const double* Fk = FRow(J0 + k) + J0;
    ScaleLanes(X, k, Fk, rd[J0 + k + 1]);
  }
  for (int i = 0; i < nr; ++i) {
    double* Fr = FRow(r0 + i) + J0;
    for (int k = 0; k < w; ++k) Fr[k] = X[k][i];
  }
}

// BelowBlockFinishFour for a whole group and a whole block, from the panel's sums, with the
// group's eight rows in one 512-bit register: D's elements come in by loads or gathers, the
// results go out through 8 x 8 transposes to the rows and as they are to the panel.
__attribute__((target("avx512f,avx512vl,avx2,fma"))) void BelowBlockFinishEight(int r0, int J0,
                                                                                const BelowSums& in,
                                                                                double* panel) {
  const int* act = me.active.data();
  const double* rd = me.rdiag.data();
  // Unrolled whole, and X's address never taken, so that the block stays in registers along its
  // chain of columns.
  static_assert(kFactorBlock == 16 && kRowsPerItem == 8);
  v8d X[kFactorBlock];
  // The group's elements of D in column k: where A equals its transpose and the group's elements
  // run on in steps of one (up or down), they lie side by side in row k's element, one load
  // (turned round for a run downwards); else one gather from the eight rows.
  const int e0 = act[r0 + 1];
  const int step = act[r0 + 2] - e0;
  bool run = me.symmetric && !plainLoadsOverride && (step == 1 || step == -1);
  for (int i = 2; i < kRowsPerItem && run; ++i) run = act[r0 + i + 1] == e0 + i * step;
  if (run) {
    const int from = step == 1 ? e0 : e0 - (kRowsPerItem - 1);
#pragma GCC unroll 16
    for (int k = 0; k < kFactorBlock; ++k) {
      v8d v = reinterpret_cast<v8d>(_mm512_loadu_pd(ppNeqMatrix[act[J0 + k + 1]] + from));
      if (step != 1) v = __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
      X[k] = v - in.lanes[k];
    }
  } else {
    alignas(64) long long rows[kRowsPerItem];
    for (int i = 0; i < kRowsPerItem; ++i) rows[i] = reinterpret_cast<long long>(ppNeqMatrix[act[r0 + i + 1]]);
    const __m512i rowAddresses = _mm512_load_si512(rows);
#pragma GCC unroll 16
    for (int k = 0; k < kFactorBlock; ++k) {
      const __m512i at = _mm512_add_epi64(rowAddresses, _mm512_set1_epi64(8LL * act[J0 + k + 1]));
      X[k] = reinterpret_cast<v8d>(_mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xFF, at, nullptr, 1)) -
             in.lanes[k];
    }
  }
#pragma GCC unroll 16
  for (int k = 0; k < kFactorBlock; ++k) {
    const double* Fk = FRow(J0 + k) + J0;
    __m512d t = reinterpret_cast<__m512d>(X[k]);
#pragma GCC unroll 16
    for (int q = 0; q < k; ++q)
      t = _mm512_fnmadd_pd(reinterpret_cast<__m512d>(X[q]), _mm512_set1_pd(Fk[q]), t);
    X[k] = reinterpret_cast<v8d>(_mm512_mul_pd(t, _mm512_set1_pd(rd[J0 + k + 1])));
    _mm512_storeu_pd(panel + kRowsPerItem * (J0 + k), reinterpret_cast<__m512d>(X[k]));
  }
#pragma GCC unroll 2
  for (int b = 0; b < kFactorBlock; b += 8) {
    v8d c0 = X[b], c1 = X[b + 1], c2 = X[b + 2], c3 = X[b + 3], c4 = X[b + 4], c5 = X[b + 5], c6 = X[b + 6],
        c7 = X[b + 7];
    numerics::Transpose8InPlace(c0, c1, c2, c3, c4, c5, c6, c7);  // now row r0 + i in c_i
    _mm512_storeu_pd(FRow(r0) + J0 + b, reinterpret_cast<__m512d>(c0));
    _mm512_storeu_pd(FRow(r0 + 1) + J0 + b, reinterpret_cast<__m512d>(c1));
    _mm512_storeu_pd(FRow(r0 + 2) + J0 + b, reinterpret_cast<__m512d>(c2));
    _mm512_storeu_pd(FRow(r0 + 3) + J0 + b, reinterpret_cast<__m512d>(c3));
    _mm512_storeu_pd(FRow(r0 + 4) + J0 + b, reinterpret_cast<__m512d>(c4));
    _mm512_storeu_pd(FRow(r0 + 5) + J0 + b, reinterpret_cast<__m512d>(c5));
    _mm512_storeu_pd(FRow(r0 + 6) + J0 + b, reinterpret_cast<__m512d>(c6));
    _mm512_storeu_pd(FRow(r0 + 7) + J0 + b, reinterpret_cast<__m512d>(c7));
  }
}

// Columns [J0, J1) of the rows [r0, r0 + nr), from BelowBlockSums' sums (panel: as given to it).
void BelowBlockFinish(int r0, int nr, int J0, int J1, const BelowSums& in, double* panel) {
  if (in.inLanes)
    BelowBlockFinishEight(r0, J0, in, panel);
  else
    BelowBlockFinishFour(r0, nr, J0, J1, in.sums);
}

// The threaded factorization runs by groups of kRowsPerItem rows (two to a column block), each group
// one item of the pool, as soon as what it needs is there.  A group's columns of an earlier block
// need that block's rows left of the block for the sums (their marks' off), then those rows whole
// (all) for the rest.  The sums of the group's own block over the columns before the last block
// (early: its rows and the block's earlier rows that far) are taken before the last block is done,
// so that between one block's end and the next's only the last block's share is left.  Items are
// claimed in increasing order and a thread keeps its item to the end, so a group waits only for
// groups that are running or done.  A mark is done when it holds the number of the factorization
// in progress; a group that finds the factorization failed skips its work but still sets its marks.
struct GroupMarks {
  alignas(64) std::atomic<unsigned> early{0};
  std::atomic<unsigned> off{0};
  std::atomic<unsigned> all{0};
  std::atomic<unsigned> solved{0};  // the group's part of the forward solution
};
std::unique_ptr<GroupMarks[]> groupMarks;
int groupMarkCount = 0;
unsigned factorNumber = 0;
std::atomic<unsigned> failedFactor{0};

// Makes room for the marks of groups row groups (between factorizations only).
void ReserveGroupMarks(int groups) {
  if (groups <= groupMarkCount) return;
  groupMarks = std::make_unique<GroupMarks[]>(static_cast<std::size_t>(groups));
  groupMarkCount = groups;
}

unsigned NextFactorNumber() {
  if (++factorNumber == 0) {  // the numbers wrapped: no old mark may look done
    for (int g = 0; g < groupMarkCount; ++g)
      for (auto* mark : {&groupMarks[g].early, &groupMarks[g].off, &groupMarks[g].all, &groupMarks[g].solved})
        mark->store(0, std::memory_order_relaxed);
    failedFactor.store(0, std::memory_order_relaxed);
    factorNumber = 1;
  }
  return factorNumber;
}

void WaitForMark(const std::atomic<unsigned>& mark, unsigned number) {
  for (int spins = 0; mark.load(std::memory_order_acquire) != number;) platform::Relax(spins);
}

void WaitForGroups(int first, int last, std::atomic<unsigned> GroupMarks::*mark, unsigned number) {
  for (int e = first; e < last; ++e) WaitForMark(groupMarks[e].*mark, number);
}

void SetMark(int g, std::atomic<unsigned> GroupMarks::*mark, unsigned number) {
  (groupMarks[g].*mark).store(number, std::memory_order_release);
}

bool FactorFailed(unsigned number) { return failedFactor.load(std::memory_order_acquire) == number; }

// The columns [J0, r) of the rows r of [r0, r0 + nr) in their own block, and their diagonals, from
// T = the sums over [0, J0) (row stride kFactorBlock, columns from J0): each element is D's less
// T, less the block's products in column order, times its column's reciprocal diagonal; each
// diagonal D's less T, less the squares in column order.  The group's rows go in the lanes, column
// by column; a row of the group takes its diagonal just before its own column.  The block's rows
// before r0 are done.  False when D is not positive definite.
__attribute__((target("avx2,fma"))) bool DiagonalBlockRows(int r0, int nr, int J0, const double* T, double lambda) {
  const int* act = me.active.data();
  const int nb = r0 + nr - J0;
  for (int k = J0; k < r0; ++k) {  // the earlier rows' columns of this block, written elsewhere
    _mm_prefetch(reinterpret_cast<const char*>(FRow(k) + J0), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(FRow(k) + k - 1), _MM_HINT_T0);
  }
  alignas(32) double X[kFactorBlock][kRowsPerItem];
  for (int k = 0; k < nb; ++k)
    for (int i = 0; i < kRowsPerItem; ++i)
      X[k][i] = i < nr ? ppNeqMatrix[act[r0 + i + 1]][act[J0 + k + 1]] - T[i * kFactorBlock + k] : 0.0;
  alignas(32) double own[kFactorBlock];
  for (int k = 0; k < nb; ++k) {
    const int row = J0 + k;
    const double* Fk;
    if (row < r0) {
      Fk = FRow(row) + J0;
    } else {
      const int j = row - r0;
      // Fused, written out, so that no optimisation level changes it.
      double s = std::fma(me.cdiag[act[row + 1]], 1 + lambda, -T[j * kFactorBlock + row - J0]);
      for (int q = 0; q < k; ++q) {
        own[q] = X[q][j];
        s = std::fma(-own[q], own[q], s);
      }
      if (!(s > 0)) return false;
      me.ldiag[row + 1] = std::sqrt(s);
      me.rdiag[row + 1] = 1 / me.ldiag[row + 1];
      Fk = own;
    }
    ScaleLanes(X, k, Fk, me.rdiag[row + 1]);
  }
  for (int i = 0; i < nr; ++i) {
    double* Fr = FRow(r0 + i) + J0;
    for (int k = 0; k < r0 + i - J0; ++k) Fr[k] = X[k][i];
  }
  return true;
}

// Rows [r0, r0 + nr) of the factor: a group below the column blocks before J0, and in the block
// from J0; then their part of the forward solution L z = rhs, as SolveFactored takes it, once the
// groups before have theirs.
__attribute__((target("avx2,fma"))) void FactorGroup(int g, double lambda, const double* rhs, unsigned number) {
  const int m = me.m;
  const int r0 = kRowsPerItem * g, nr = std::min(kRowsPerItem, m - r0);
  const int J0 = r0 / kFactorBlock * kFactorBlock;
  const int P = std::max(0, J0 - kFactorBlock);  // the early sums of the own block end here
  const int firstInBlock = J0 / kRowsPerItem;     // the block's groups before this one: [.., g)
  const int nb = r0 + nr - J0;                    // the block's rows up to this group's last
  const double* a[kRowsPerItem];
  for (int i = 0; i < nr; ++i) a[i] = FRow(r0 + i);
  const double* b[kFactorBlock];
  for (int k = 0; k < nb; ++k) b[k] = FRow(J0 + k);
  alignas(32) double sums[kRowsPerItem * kFactorBlock];
  BlockAccumulators acc;
  BelowSums below;
  double* panel = eightLaneRows && nr == kRowsPerItem ? GroupPanel(J0) : nullptr;
  bool failed = FactorFailed(number);
  for (int C0 = 0; C0 < J0; C0 += kFactorBlock) {
    const int first = C0 / kRowsPerItem, last = first + kFactorBlock / kRowsPerItem;
    if (C0 == P) {
      SetMark(g, &GroupMarks::early, number);
      WaitForGroups(firstInBlock, g, &GroupMarks::early, number);
      failed = failed || FactorFailed(number);
      if (!failed) AccumulateBlock(a, nr, b, nb, 0, P, acc.v);
    }
    WaitForGroups(first, last, &GroupMarks::off, number);
    if (!failed) BelowBlockSums(r0, nr, C0, C0 + kFactorBlock, below, panel);
    WaitForGroups(first, last, &GroupMarks::all, number);
    failed = failed || FactorFailed(number);
    if (!failed) BelowBlockFinish(r0, nr, C0, C0 + kFactorBlock, below, panel);
  }
  if (J0 == 0) SetMark(g, &GroupMarks::early, number);
  SetMark(g, &GroupMarks::off, number);
  // The own block's sums over its last columns, then its own columns and diagonals.
  WaitForGroups(firstInBlock, g, &GroupMarks::off, number);
  failed = failed || FactorFailed(number);
  if (!failed && J0 == 0) {
    std::fill(sums, sums + kRowsPerItem * kFactorBlock, 0.0);
  } else if (!failed) {
    AccumulateBlock(a, nr, b, nb, P, J0, acc.v);
    ReduceLanes(acc.v, nr, nb, sums);
  }
  WaitForGroups(firstInBlock, g, &GroupMarks::all, number);
  failed = failed || FactorFailed(number);
  if (!failed && !DiagonalBlockRows(r0, nr, J0, sums, lambda)) {
    failedFactor.store(number, std::memory_order_release);
    failed = true;
  }
  SetMark(g, &GroupMarks::all, number);
  if (g > 0) WaitForMark(groupMarks[g - 1].solved, number);
  if (!FactorFailed(number)) ForwardRows(rhs, r0 + 1, r0 + nr);
  SetMark(g, &GroupMarks::solved, number);
}

// The factorization of FactorCurvature by column blocks of kFactorBlock (the same factor up to
// round-off): every element is D's less the four-lane sum over the blocks before its own, then
// less its own block's products one by one, divided by its column's diagonal; so every element is
// summed in one order whatever thread computes it, and the factor has the same bits for every
// thread count.  Rows [me.m, below) (none by default) take the factor's columns only, that is columns [0,
// me.m): they are more items of the same loop, after the factor's groups, each taking a column block as soon
// as the factor's rows of that block are done.  Each such item then hands its rows (first, count) to
// rowsDone, when given, once the forward solution of the factor's rows is in place.
bool FactorBlocked(double lambda, const double* rhs, int below = 0,
                   const std::function<void(int, int)>* rowsDone = nullptr) {
  const int m = me.m;
  const int groups = (m + kRowsPerItem - 1) / kRowsPerItem;
  const int belowGroups = below > m ? (below - m + kRowsPerItem - 1) / kRowsPerItem : 0;
  ReserveGroupMarks(groups);
  const unsigned number = NextFactorNumber();
  Parallel(groups + belowGroups, [&](int item) {
    if (item < groups) {
      FactorGroup(item, lambda, rhs, number);
      return;
    }
    const int r0 = m + (item - groups) * kRowsPerItem, nr = std::min(kRowsPerItem, below - r0);
    BelowSums sums;
    double* panel = eightLaneRows && nr == kRowsPerItem ? GroupPanel(m) : nullptr;
    for (int C0 = 0; C0 < m; C0 += kFactorBlock) {
      const int C1 = std::min(C0 + kFactorBlock, m);
      const int first = C0 / kRowsPerItem, last = std::min(groups, first + kFactorBlock / kRowsPerItem);
      WaitForGroups(first, last, &GroupMarks::off, number);
      if (FactorFailed(number)) return;
      BelowBlockSums(r0, nr, C0, C1, sums, panel);
      WaitForGroups(first, last, &GroupMarks::all, number);
      if (FactorFailed(number)) return;
      BelowBlockFinish(r0, nr, C0, C1, sums, panel);
    }
    if (!rowsDone) return;
    WaitForMark(groupMarks[groups - 1].solved, number);  // the forward solution of the factor's rows
    if (!FactorFailed(number)) (*rowsDone)(r0, nr);
  });
  me.forwardSolved = !FactorFailed(number);
  return me.forwardSolved;
}
#endif

void ChooseKernels() {
  Dot = DotNarrow;
  AbsDot = AbsDotNarrow;
  AbsDotPair = AbsDotPairNarrow;
  SubtractScaled = SubtractScaledNarrow;
#ifdef RAVLEN_MAXENT_WIDE
  if (wideKernelsOverride && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    Dot = DotWide;
    AbsDot = AbsDotWide;
    AbsDotPair = AbsDotPairWide;
    SubtractScaled = SubtractScaledWide;
    AccumulateBlock = AccumulateBlockTwoRows;
    ReduceLanes = ReduceFourLanes;
    eightLaneRows = false;
    eightLaneDots =
        !plainLoadsOverride && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    if (eightLanesOverride && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) {
      AccumulateBlock =
          twoRowTilesOverride ? AccumulateBlockEightLanesTwoRows : AccumulateBlockEightLanesFourRows;
      ReduceLanes = ReduceEightLanes;
      eightLaneRows = true;
    }
  }
#endif
}

// The active elements of the damped curvature D = A off the diagonal and cdiag (1 + lambda) on it
// (rows that are entirely zero carry no information: their step is 0), the candidates of the
// positivity control last: me.active[1..m], the first nf no candidates.
void OrderActive(double lambda, const double* x) {
  const int n = me.n;
  int m = 0;
  me.forwardSolved = false;
  // The threaded path takes the candidates in decreasing index order (RemoveBlockedByDeletion).
#ifdef RAVLEN_MAXENT_WIDE
  const bool descending = Dot == DotWide;
#else
  const bool descending = false;
#endif
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) me.nf = m;
    for (int k = 1; k <= n; ++k) {
      const int i = pass == 1 && descending ? n + 1 - k : k;
      if (Candidate(x, i) != (pass == 1)) continue;
      me.position[i] = 0;
      const double d = me.cdiag[i] * (1 + lambda);
      bool zero = d == 0;
      for (int j = 1; j <= n && zero; ++j) zero = j == i || ppNeqMatrix[i][j] == 0;
      if (zero) continue;
      me.active[++m] = i;
      me.position[i] = m;
    }
  }
  me.m = m;
}

// Columns first..last (1-based) of row a of the factor, row by row: each element D's less the
// products with the columns before it, times its column's reciprocal diagonal.
void FactorColumns(int a, int first, int last) {
  double** F = ppNeqWorkMatrix;
  const double* Ai = ppNeqMatrix[me.active[a]];
  double* Fa = F[a];
  for (int b = first; b <= last; ++b) Fa[b - 1] = (Ai[me.active[b]] - Dot(Fa, F[b], b - 1)) * me.rdiag[b];
}

// The diagonal of row a of the factor once its columns are done; false when D is not positive
// definite there.
bool FactorDiagonal(int a, double lambda) {
  const double* Fa = ppNeqWorkMatrix[a];
  const double s = me.cdiag[me.active[a]] * (1 + lambda) - Dot(Fa, Fa, a - 1);
  if (!(s > 0)) return false;
  me.ldiag[a] = std::sqrt(s);
  me.rdiag[a] = 1 / me.ldiag[a];
  return true;
}

// Factors D over the active elements into ppNeqWorkMatrix (row a holds L[a][0..a-1], the diagonal
// in ldiag) once per step; false when D is not positive definite.
bool FactorCurvature(double lambda, const double* x, const double* rhs) {
  OrderActive(lambda, x);
  const int m = me.m;
#ifdef RAVLEN_MAXENT_WIDE
  if (Dot == DotWide) return FactorBlocked(lambda, rhs);
#endif
  for (int a = 1; a <= m; ++a) {
    FactorColumns(a, 1, a - 1);
    if (!FactorDiagonal(a, lambda)) return false;
  }
  return true;
}

// y = D^-1 rhs over the active elements with the factor (rhs and y indexed 1..n, y = 0 elsewhere);
// the forward solution stays in me.z for RemoveBlocked.
void SolveFactored(const double* rhs, double* y) {
  double** F = ppNeqWorkMatrix;
  double* z = me.z.data();
  double* w = pNeqWorkDiag;
  const int m = me.m;
  if (!me.forwardSolved) ForwardRows(rhs, 1, m);
  std::copy(z, z + m + 1, w);
  for (int a = m; a >= 1; --a) {
    w[a] /= me.ldiag[a];
    SubtractScaled(w + 1, F[a], w[a], a - 1);
  }
  for (int i = 1; i <= me.n; ++i) y[i] = 0;
  for (int a = 1; a <= m; ++a) y[me.active[a]] = w[a];
}

// H = S^-1 for the c candidates, S the Schur complement of the others in D, L_S its factor (the
// trailing block of the factor): H = W'W with W = L_S^-1 (Wt holds W transposed).
void InvertCandidateBlock() {
  double** F = ppNeqWorkMatrix;
  const int nf = me.nf, c = me.m - me.nf;
  double* Wt = me.Wt.data();
  double* H = me.H.data();
  const std::size_t C = static_cast<std::size_t>(c);
  for (int j = 0; j < c; ++j) {
    double* wj = Wt + j * C;
    for (int i = j; i < c; ++i) {
      const double* Li = F[nf + 1 + i] + nf;  // L_S row i, columns 0..i-1
      const double sum = i == j ? 1.0 : -Dot(Li + j, wj + j, i - j);
      wj[i] = sum * me.rdiag[nf + 1 + i];
    }
  }
  for (int j = 0; j < c; ++j)
    for (int l = j; l < c; ++l) {
      const int from = l;  // W is lower triangular: W_il = 0 for i < l
      H[j * C + l] = H[l * C + j] = Dot(Wt + j * C + from, Wt + l * C + from, c - from);
    }
}

// Takes the blocked elements out of the step one by one, the first blocked element each time,
// until none is blocked.  Only candidates can be blocked; taking candidate p out of the solution
// of S delta_C = r_C changes it by -(delta_p / H_pp) H_.p and H by its rank-one downdate, so the
// removals cost O(c^2) each on top of the step's one factorization.  H is kept compact: the slot
// of a removed candidate takes the last live one's row and column, so each downdate runs over the
// live candidates only (most of a step's candidates are removed).  The others' step follows from
// the factor at the end.  False (delta then undefined) when the downdate breaks down numerically;
// removed marks the elements taken out so far.
void SolveOthers(double* delta);

bool RemoveBlocked(const double* x, double* delta, std::vector<char>& removed) {
  const int n = me.n, nf = me.nf, c = me.m - me.nf;
  const std::size_t C = static_cast<std::size_t>(c);
  bool inverted = false, any = false;
  int live = c;  // H's leading live x live block belongs to the candidates me.slot[0..live-1]
  for (;;) {
    int blocked = 0;
    for (int i = 1; i <= n && !blocked; ++i)
      if (!removed[i] && delta[i] < 0 && Candidate(x, i)) blocked = i;
    if (!blocked) break;
    if (!inverted) {
      InvertCandidateBlock();
      for (int k = 0; k < c; ++k) me.slot[k] = me.where[k] = k;
      inverted = true;
    }
    removed[blocked] = 1;
    any = true;
    const int kp = me.where[me.position[blocked] - nf - 1];  // candidates are active: delta < 0
    double* H = me.H.data();
    double* u = me.hrow.data();
    std::copy(H + kp * C, H + kp * C + live, u);
    const double d = u[kp];
    if (!(d > 0)) return false;
    const double f = delta[blocked] / d;
    for (int k = 0; k < live; ++k) {
      delta[me.active[nf + 1 + me.slot[k]]] -= f * u[k];
      SubtractScaled(H + k * C, u, u[k] / d, live);
    }
    const int last = live - 1;
    if (kp != last) {
      std::copy(H + last * C, H + last * C + live, H + kp * C);
      for (int k = 0; k < live; ++k) H[k * C + kp] = H[k * C + last];
      me.slot[kp] = me.slot[last];
      me.where[me.slot[kp]] = kp;
    }
    live = last;
    delta[blocked] = 0;
  }
  if (!any) return true;
  SolveOthers(delta);
  return true;
}

// The step of the elements that are no candidates once the candidates' step is final:
// L_F' delta_F = z_F - L_CF' delta_C.
void SolveOthers(double* delta) {
  const int nf = me.nf, c = me.m - me.nf;
  double** F = ppNeqWorkMatrix;
  double* w = pNeqWorkDiag;
  std::copy(me.z.begin(), me.z.begin() + nf + 1, w);
  for (int k = 0; k < c; ++k) {
    const double v = delta[me.active[nf + 1 + k]];
    if (v == 0) continue;
    SubtractScaled(w + 1, F[nf + 1 + k], v, nf);
  }
  for (int a = nf; a >= 1; --a) {
    w[a] /= me.ldiag[a];
    SubtractScaled(w + 1, F[a], w[a], a - 1);
  }
  for (int a = 1; a <= nf; ++a) delta[me.active[a]] = w[a];
}
#ifdef RAVLEN_MAXENT_WIDE
// The removals of RemoveBlocked on the threaded path, on the step's factor itself.  The candidates
// are factored last in decreasing index order, so the first blocked element (the candidate of
// least index whose step is negative) is found by back substitution from the last row up, and the
// rows below it are only the few candidates of lesser index that stayed in.  A removal deletes its
// row and column from the factor: the rows below take a rank-one update (stable, it never breaks
// down) and their part of the forward solution is solved anew; nothing else changes.  Each removal
// thus costs the square of the rows below it instead of the square of all candidates.  Same
// contract as RemoveBlocked.
bool RemoveBlockedByDeletion(double* delta, std::vector<char>& removed) {
  const int m = me.m, nf = me.nf;
  std::vector<double*>& R = me.rows;
  std::vector<int>& elem = me.rowElement;
  double* ld = me.rowDiag.data();
  double* z = me.rowZ.data();
  double* dl = me.rowStep.data();
  double* l = me.rowColumn.data();
  double* rhs = me.rowRhs.data();
  for (int a = 0; a < m; ++a) {
    R[static_cast<std::size_t>(a)] = FRow(a);
    elem[static_cast<std::size_t>(a)] = me.active[a + 1];
    ld[a] = me.ldiag[a + 1];
    z[a] = me.z[a + 1];
  }
  int mc = m;  // rows left; rows nf..mc-1 are candidates
  bool any = false;
  for (;;) {
    // The candidates' step from the last row up, to the first that is negative.
    int P = -1;
    for (int a = mc - 1; a >= nf && P < 0; --a) {
      double s = z[a];
      for (int b = a + 1; b < mc; ++b) s -= R[static_cast<std::size_t>(b)][a] * dl[b];
      dl[a] = s / ld[a];
      if (dl[a] < 0) P = a;
    }
    if (P < 0) break;
    any = true;
    removed[elem[static_cast<std::size_t>(P)]] = 1;
    // Delete row and column P: the rows below lose column P (kept in l) and move up one.
    const int k = mc - P - 1;
    const double zP = z[P];
    for (int i = 0; i < k; ++i) {
      double* row = R[static_cast<std::size_t>(P + 1 + i)];
      l[i] = row[P];
      std::copy(row + P + 1, row + P + 1 + i, row + P);
    }
    for (int a = P; a < mc - 1; ++a) {
      R[static_cast<std::size_t>(a)] = R[static_cast<std::size_t>(a) + 1];
      elem[static_cast<std::size_t>(a)] = elem[static_cast<std::size_t>(a) + 1];
      ld[a] = ld[a + 1];
      z[a] = z[a + 1];
    }
    --mc;
    // The rows below now solve L33~ z3~ = L33 z3 + l zP with L33~ L33~' = L33 L33' + l l'.
    for (int i = 0; i < k; ++i) {
      const double* row = R[static_cast<std::size_t>(P + i)];
      double s = l[i] * zP + ld[P + i] * z[P + i];
      for (int j = 0; j < i; ++j) s += row[P + j] * z[P + j];
      rhs[i] = s;
    }
    for (int j = 0; j < k; ++j) {
      const int a = P + j;
      const double r = std::sqrt(ld[a] * ld[a] + l[j] * l[j]);
      const double c = r / ld[a], s = l[j] / ld[a];
      ld[a] = r;
      for (int i = j + 1; i < k; ++i) {
        double& Lij = R[static_cast<std::size_t>(P + i)][a];
        Lij = (Lij + s * l[i]) / c;
        l[i] = c * l[i] - s * Lij;
      }
    }
    for (int i = 0; i < k; ++i) {
      const double* row = R[static_cast<std::size_t>(P + i)];
      double s = rhs[i];
      for (int j = 0; j < i; ++j) s -= row[P + j] * z[P + j];
      z[P + i] = s / ld[P + i];
    }
  }
  if (!any) return true;
  // No candidate is blocked: the others' step follows the candidates' (all known now).
  double* w = pNeqWorkDiag;
  std::copy(z, z + nf, w);
  for (int b = nf; b < mc; ++b) SubtractScaled(w, R[static_cast<std::size_t>(b)], dl[b], nf);
  for (int a = nf - 1; a >= 0; --a) {
    dl[a] = w[a] / ld[a];
    SubtractScaled(w, R[static_cast<std::size_t>(a)], dl[a], a);
  }
  for (int a = 1; a <= m; ++a) delta[me.active[a]] = 0;
  for (int a = 0; a < mc; ++a) delta[elem[static_cast<std::size_t>(a)]] = dl[a];
  return true;
}
#endif

// Rows 1..nf of the factor of D (the elements that are no candidates) with their part of the
// forward solution, and the candidates' rows nf + 1..m over columns 0..nf - 1 only; false when the
// first nf rows are not positive definite.  The threaded path's blocks and tiles where it serves,
// its candidate rows by groups in the same loop over the pool.  rowsDone(first, count) takes the
// candidates' rows (from 0) once they and the forward solution are done, on whichever thread.
bool FactorOthersAndCandidateRows(double lambda, const double* rhs,
                                  const std::function<void(int, int)>& rowsDone) {
  const int m = me.m, nf = me.nf;
#ifdef RAVLEN_MAXENT_WIDE
  if (Dot == DotWide) {
    if (nf == 0) {
      Parallel((m + kRowsPerItem - 1) / kRowsPerItem,
               [&](int g) { rowsDone(g * kRowsPerItem, std::min(kRowsPerItem, m - g * kRowsPerItem)); });
      return true;
    }
    me.m = nf;
    const bool factored = FactorBlocked(lambda, rhs, m, &rowsDone);
    me.m = m;
    return factored;
  }
#endif
  for (int a = 1; a <= m; ++a) {
    FactorColumns(a, 1, std::min(a - 1, nf));
    if (a <= nf && !FactorDiagonal(a, lambda)) return false;
  }
  ForwardRows(rhs, 1, nf);
  rowsDone(nf, m - nf);
  return true;
}

// The step of a damped Newton step whose candidates are all at the floor (the hold flag clear),
// decided without factoring their rows whole.  Such a candidate's curvature h / x_i dwarfs every
// coupling, so its step in any system that keeps some of the candidates has the sign of its step
// alone, d_i = r_i / S_ii (r the candidates' right-hand side and S their Schur complement, both
// after eliminating the others, S_ii its diagonal).  With E = the off-diagonal part of S over its
// diagonal, each such step lies within sum_k>=1 (|E|^k |d|)_i of d_i, which is bounded from |A_ij|
// and the norms of the candidates' factor rows over the others (|S_ij| <= |A_ij| + |g_i| |g_j|).
// When every d_i clears twice its bound (and a generous allowance for round-off in r_i), the
// signs stand for every system the removals pass through: the blocked candidates are exactly
// those with d_i < 0, whatever the order of taking them out, so they all go and the step solves
// the system of the others and the candidates that stay, factored afresh.  Also the positivity
// control must certainly apply (some candidate certainly runs into zero).  False, with nothing
// decided, when any of this is in doubt: the step then takes the general way.
bool SettledCandidatesStep(double lambda, const double* x, double* delta) {
  if (me.hold || !(lambda > 0) || me.referenceSolves) return false;
  OrderActive(lambda, x);
  const int m = me.m, nf = me.nf, c = m - nf;
  if (c == 0) return false;
  double** F = ppNeqWorkMatrix;
  const double* rhs = pNeqWorkRhs;
  double* schur = me.schur.data();
  double* alone = me.alone.data();
  double* gnorm = me.gnorm.data();
  double* bound = me.bound.data();
  double* slack = me.slack.data();
  const double* z = me.z.data();
  // |d_t| widened by the round-off of r_t: a sum of nf + 1 terms whose magnitudes add up to at
  // most |rhs_i| + |g_t| |z|, with room for the factor's own round-off (dear when r cancels deeply).
  const double unit = 16 * (nf + 2) * std::numeric_limits<double>::epsilon();
  const int n = me.n;
  double* weight = me.weight.data();  // over all elements: |d| + slack for a candidate, else 0
  double* mark = me.mark.data();      // 1 for a candidate, else 0
  std::fill(weight, weight + n + 1, 0.0);
  std::fill(mark, mark + n + 1, 0.0);
  // Each candidate's own values as soon as its row and the others' forward solution are done, by
  // whichever thread made the row; what they add up stays in candidate order on this thread.
  std::atomic<bool> indefinite{false};
  const std::function<void(int, int)> ownValues = [&](int first, int count) {
    for (int t = first - nf; t < first - nf + count; ++t) {
      const int a = nf + 1 + t, i = me.active[a];
      const double g2 = Dot(F[a], F[a], nf);
      schur[t] = me.cdiag[i] * (1 + lambda) - g2;
      if (!(schur[t] > 0)) {
        indefinite.store(true, std::memory_order_relaxed);
        return;
      }
      gnorm[t] = std::sqrt(g2);
      alone[t] = (rhs[i] - Dot(F[a], z + 1, nf)) / schur[t];
    }
  };
  // The others' factor with their forward solution, and the candidates' rows over the others'
  // columns.
  if (!FactorOthersAndCandidateRows(lambda, rhs, ownValues)) return false;
  if (indefinite.load(std::memory_order_relaxed)) return false;
  const double zNorm = std::sqrt(Dot(z + 1, z + 1, nf));
  double largest = 0, ballSum = 0, gSum = 0;
  for (int t = 0; t < c; ++t) {
    const int i = me.active[nf + 1 + t];
    slack[t] = unit * (std::fabs(rhs[i]) + gnorm[t] * zNorm) / schur[t];
    weight[i] = std::fabs(alone[t]) + slack[t];
    mark[i] = 1;
    largest = std::max(largest, weight[i]);
    ballSum += gnorm[t] * weight[i];
    gSum += gnorm[t];
  }
  constexpr int kChunk = 16;  // candidates to an item of the pool
  const int chunks = (c + kChunk - 1) / kChunk;
  std::vector<double>& chunkMax = me.chunkMax;
  chunkMax.assign(static_cast<std::size_t>(chunks), 0.0);
  // bound_t = (|E| (|d| + slack))_t, and the largest row sum of |E|, with |S_tu| <= |A_iu| +
  // |g_t| |g_u|: the |A| parts over whole rows (the weights pick the candidates), the |g| parts
  // from the sums over all u, each less its u = t term.
  Parallel(chunks, [&](int k) {
    double most = 0;
    for (int t = k * kChunk; t < std::min(c, (k + 1) * kChunk); ++t) {
      const int i = me.active[nf + 1 + t];
      const double* Ai = ppNeqMatrix[i];
      const double own = std::fabs(Ai[i]), ownD = weight[i];
      double marked = 0, weighted = 0;
      AbsDotPair(Ai + 1, mark + 1, weight + 1, n, &marked, &weighted);
      const double row = marked - own + gnorm[t] * (gSum - gnorm[t]);
      const double sum = weighted - own * ownD + gnorm[t] * (ballSum - gnorm[t] * ownD);
      most = std::max(most, row / schur[t]);
      bound[t] = std::max(sum, 0.0) / schur[t];
    }
    chunkMax[static_cast<std::size_t>(k)] = most;
  });
  double eta = 0;
  for (double most : chunkMax) eta = std::max(eta, most);
  if (!(eta < 0.5)) return false;
  // The higher powers of |E|: at most eta^2 / (1 - eta) of the largest |d| + slack.
  const double tail = eta * eta / (1 - eta) * largest;
  bool applies = false;
  for (int t = 0; t < c; ++t) {
    const double margin = bound[t] + tail + slack[t];
    if (!(std::fabs(alone[t]) > 2 * margin)) return false;
    if (alone[t] + 2 * margin < -x[me.active[nf + 1 + t]]) applies = true;
  }
  if (!applies) return false;
  // The candidates that stay follow the others, in their order; their rows are factored on.  The
  // others (delta 0) are taken out.
  int kept = nf;
  for (int t = 0; t < c; ++t) {
    const int a = nf + 1 + t;
    if (alone[t] < 0) continue;
    ++kept;
    if (kept != a) {
      std::copy(F[a], F[a] + nf, F[kept]);
      me.active[kept] = me.active[a];
    }
    FactorColumns(kept, nf + 1, kept - 1);
    if (!FactorDiagonal(kept, lambda)) return false;
  }
  me.m = kept;
  ForwardRows(rhs, nf + 1, kept);
  me.forwardSolved = true;
  SolveFactored(rhs, delta);
  for (int a = nf + 1; a <= kept; ++a)
    if (delta[me.active[a]] < 0) return false;  // the bound was not enough after all
  ++me.settledSteps;
  return true;
}

// The general solver on a dense copy of D without the removed elements (D not positive definite:
// rare).
void DenseStep(double lambda, const std::vector<char>& removed, double* delta) {
  const int n = me.n;
  ++me.denseSolves;
  double** D = ppNeqRegMatrix;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) D[i][j] = removed[i] || removed[j] ? 0.0 : ppNeqMatrix[i][j];
    D[i][i] = removed[i] ? 0.0 : me.cdiag[i] * (1 + lambda);
    pNeqMaxEntWork[i] = removed[i] ? 0.0 : pNeqWorkRhs[i];
  }
  dCholSolveReduced(D, pNeqMaxEntWork, n, delta, pNeqWorkDiag);
}

// The step delta of D delta = beta at x.  When some element would reach zero or the hold flag is
// set (true: the positivity control applies), the blocked elements are taken out one by one, the
// first blocked element each time, until none is blocked: on the step's factorization, or (D not
// positive definite, the update broke down, or the literal procedure asked for) by solving each
// reduced system afresh.  lambda = 0 only solves.
bool Direction(double lambda, const double* x, double* delta) {
  const int n = me.n;
  if (settledCandidates && SettledCandidatesStep(lambda, x, delta)) return true;
  std::vector<char>& removed = me.removedMark;
  std::fill(removed.begin(), removed.end(), 0);
  const bool factored = FactorCurvature(lambda, x, pNeqWorkRhs);
#ifdef RAVLEN_MAXENT_WIDE
  // With the hold flag set the removals below run whatever the step, from the factor and its
  // forward solution: the whole solution is needed only when they take nothing out.
  const bool deletesAtOnce = factored && lambda != 0 && me.hold && !me.referenceSolves && Dot == DotWide;
#else
  const bool deletesAtOnce = false;
#endif
  if (!factored)
    DenseStep(lambda, removed, delta);
  else if (deletesAtOnce)
    std::fill(delta + 1, delta + n + 1, 0.0);  // the elements left out of the factor do not move
  else
    SolveFactored(pNeqWorkRhs, delta);
  if (lambda == 0) return false;
  bool any = me.hold;
  for (int i = 1; i <= n && !any; ++i) any = x[i] + delta[i] <= 0;
  if (!any) return false;
  bool fast = false;
  if (factored && !me.referenceSolves) {
#ifdef RAVLEN_MAXENT_WIDE
    if (Dot == DotWide)
      fast = RemoveBlockedByDeletion(delta, removed);
    else
#endif
      fast = RemoveBlocked(x, delta, removed);
  }
  const auto anyRemoved = [&] {
    return std::any_of(removed.begin(), removed.end(), [](char r) { return r != 0; });
  };
  // Nothing deleted: the factor is still whole.
  if (deletesAtOnce && !anyRemoved()) SolveFactored(pNeqWorkRhs, delta);
  if (fast) return true;
  if (anyRemoved()) DenseStep(lambda, removed, delta);
  for (;;) {
    int blocked = 0;
    for (int i = 1; i <= n && !blocked; ++i)
      if (!removed[i] && delta[i] < 0 && Candidate(x, i)) blocked = i;
    if (!blocked) break;
    removed[blocked] = 1;
    DenseStep(lambda, removed, delta);
  }
  return true;
}

// One damped Newton step with positivity control (lambda < 0 starts a sequence, lambda = 0 only
// solves).  Q is the best value of the sequence afterwards.
void Step(double& Q, double& lambda) {
  ++nMaxEntNewtonSteps;
  Poll();
  const int n = me.n;
  double* x = pMCDSolution;
  double* beta = pNeqWorkRhs;
  double* delta = pNeqGradient;
  double* xt = pNeqTrial;
  if (lambda > 1e70) {
    lambda = 0;
    return;
  }
  if (lambda < 0) {
    lambda = 0.001;
    Q = me.bestQ = Evaluate(x, beta, me.cdiag.data());
  }
  const bool controlled = Direction(lambda, x, delta);
  if (lambda == 0) return;  // solve only
  if (controlled) {
    double t = 1;
    for (int i = 1; i <= n; ++i) {
      if (!me.hold) me.freeMark[i] = 1;
      if (x[i] + delta[i] > 0) continue;
      if (x[i] < 0) return;
      const double r = std::fabs(x[i] / delta[i]);
      if (r < 0.01) {
        me.freeMark[i] = 0;
        me.hold = true;
      }
      t = std::min(t, r);
    }
    if (t > 0.01)
      me.hold = false;
    else
      t *= 0.9;
    for (int i = 1; i <= n; ++i) xt[i] = x[i] + t * delta[i];
  } else {
    for (int i = 1; i <= n; ++i) xt[i] = x[i] + delta[i];
  }
  for (int i = 1; i <= n; ++i)
    if (xt[i] < 1e-20) xt[i] = 1e-20;
  const double Qt = Evaluate(xt, me.tbeta.data(), me.tdiag.data());
  if (Qt < me.bestQ) {
    lambda *= 0.1;
    me.bestQ = Qt;
    std::copy(me.tdiag.begin(), me.tdiag.end(), me.cdiag.begin());
    std::copy(me.tbeta.begin(), me.tbeta.end(), beta);
    std::copy(xt, xt + n + 1, x);
  } else {
    lambda *= 10;
  }
  Q = me.bestQ;
}

// The damped Newton iteration at the current alpha from the current x.
void Marquardt() {
  const int n = me.n;
  double* x = pMCDSolution;
  double Q = 0, lambda = -1;
  Step(Q, lambda);
  std::copy(x, x + n + 1, me.prev.begin());
  bool convergedOnce = false, done = false;
  for (int k = 0; !done && k < 200;) {
    Poll();
    ++k;
    const double Qold = Q;
    std::copy(x, x + n + 1, me.prev.begin());
    Step(Q, lambda);
    if (Q <= Qold && std::fabs((Qold - Q) / Qold) < me.eps) {
      double sum = 0;
      for (int i = 1; i <= n; ++i) sum += x[i];
      me.xbar = sum / n;
      bool c1 = false, c2 = false;
      for (int i = 1; i <= n; ++i) {
        if (!(x[i] > 1e-14)) continue;
        if (std::fabs(pNeqWorkRhs[i] * me.xbar / Qold) > me.eps) c1 = true;
        if (std::fabs((x[i] - me.prev[i]) / me.prev[i]) > me.eps) c2 = true;
      }
      if (c1 && c2) {
        lambda *= 10;
      } else if (convergedOnce) {
        done = true;
      } else {
        convergedOnce = true;
        lambda = -1;
        Step(Q, lambda);
        std::copy(x, x + n + 1, me.prev.begin());
      }
    }
  }
  // A closing solve-only step (lambda = 0) would change neither x nor anything read later.
}

void SolveForAlpha() {
  double* x = pMCDSolution;
  std::copy(me.best.begin(), me.best.end(), x);
  for (int i = 1; i <= me.n; ++i)
    if (x[i] == 0) x[i] = 1e-7 * me.xbar;
  Marquardt();
}

double AlphaObjective(double u) {
  ++nMaxEntAlphaTrials;
  me.alpha = me.s * std::exp(std::min(u, 100.0));
  me.h = me.alpha / 2;
  SolveForAlpha();
  return NormalEquationsChi2() / me.chi2Start - me.R;
}

double ReachedLevel(double g) { return 1 - FProbability(me.R + g, me.nu, me.nu); }

void Progress(bool first, double g) {
  if (bMonteCarloRunning || bFitInProgress) return;
  char text[200];
  const double Pc = ReachedLevel(g);
  if (first)
    std::snprintf(text, sizeof text, "Regularization:  entropy = %f, alpha=%f, P = %f (please wait...)",
                  me.entropy, me.alpha, Pc);
  else if (me.P < 1)
    std::snprintf(text, sizeof text, "Regularization:  entropy = %f, alpha=%e, P = %f (please wait...)",
                  me.entropy, me.alpha, Pc);
  else
    std::snprintf(text, sizeof text,
                  "Regularization:  entropy = %f, alpha=%e, P = %f, F = %f (please wait...)", me.entropy,
                  me.alpha, Pc, me.R + g);
  platform::ShowStatusText(10, 70, text);
}

void KeepBest(double u, double g, double& ub, double& gb) {
  ub = u;
  gb = g;
  std::copy(pMCDSolution, pMCDSolution + me.n + 1, me.best.begin());
}

// The two failures that return the best point: its distribution back into x.
double FailWithBest(const char* format, double gb, double ub, bool attention) {
  char text[160];
  std::snprintf(text, sizeof text, format, ReachedLevel(gb));
  if (bSerialFitRunning)
    nSerialFitError = 6;
  else if (bMonteCarloRunning)
    ++nMCRegularizationFailures;  // the Monte-Carlo run reports them once at its end
  else if (attention)
    platform::MessageBox("ATTENTION", text);
  else
    ErrorBox(text, 0);
  std::copy(me.best.begin(), me.best.end(), pMCDSolution);
  return ub;
}

// Every step away from the best point (ub, gb), however short, came out worse: either it is a
// true local minimum, or gb is not what its alpha gives.  gb came from an iteration that started
// at the distribution of an earlier alpha, and the damped Newton iteration can end short of the
// minimum (it ends at rejected steps) - near the unregularized solution so far short that no alpha
// seems to reach the ratio yet.  The best point evaluated afresh from its own distribution tells
// the two apart: false when it gives gb again (within tol); otherwise true, with its fresh value
// and distribution the best point (u = ub, gv = gb).
bool Reevaluated(double (*g)(double), double tol, double u, double& gv, double& ub, double& gb) {
  gv = g(u);
  if (!(std::fabs(gv - gb) > tol)) return false;
  KeepBest(u, gv, ub, gb);
  return true;
}

double FindMaxEntAlpha(double (*g)(double), double u0, double h0, double tol, double dPtol) {
  const double hmax = 0.25;
  int k = 1;
  double u = u0, h = h0;
  double gv = g(u);
  Progress(true, gv);
  // The direction of the search: down when the misfit is too large (alpha must fall), up when it
  // is too small; none within the tolerance.
  bool down = false;
  auto direction = [&]() {
    if (gv > tol)
      down = true;
    else if (gv < -tol)
      down = false;
    else
      return false;
    return true;
  };
  if (!direction()) return u;
  double ub, gb;
  KeepBest(u, gv, ub, gb);
  me.eps = std::min(0.01 * tol, 1e-6);
  h = down ? -std::fabs(h) : std::fabs(h);
  bool halved = false;
  while (gv >= tol || gv <= -tol) {
    ++k;
    if (!direction()) return u;
    const double gprev = gv;
    u += h;
    gv = g(u);
    if (std::fabs(gv) < tol) return u;
    for (int inner = 1; gv == gprev; ++inner) {
      if (h < hmax) h *= 2;
      u += h;
      gv = g(u);
      Progress(false, gv);
      if (inner >= 102)  // the 102nd evaluation of this loop
        return FailWithBest("problem with regularization, caught at P = %f", gv, ub, false);
    }
    if (std::fabs(gv) <= std::fabs(gb) + tol && std::fabs(gv) > 0.02 && !halved) {
      h = gv < 0 ? hmax : -hmax;
      if (gv * gb < 0) {
        h /= 2;
        halved = true;
      }
      KeepBest(u, gv, ub, gb);
    } else if (std::fabs(gv) > std::fabs(gb) + tol) {
      u = ub;
      gv = gb;
      halved = false;
      h /= 2;
      const bool stuck = std::fabs(h) <= 1e-10;
      if (KeyWasPressed() || bStopRequest.load() || (stuck && !Reevaluated(g, tol, u, gv, ub, gb)))
        return FailWithBest("caught in local minimum or user interrupt at P = %f", gb, ub, true);
      if (stuck) {
        // The best point's value was out of line: the search starts again from it, as from its
        // first point.
        if (!direction()) return u;
        h = down ? -std::fabs(h0) : std::fabs(h0);
      }
    } else {
      if (std::fabs(gv) > 0.001) {
        if (gv < 0) {
          if (down) {
            h = 0.5 * std::fabs(h);
            halved = true;
          } else {
            h = std::min(2 * std::fabs(h), hmax);
          }
        } else {
          if (!down) {
            h = -0.3 * std::fabs(h);
            halved = true;
          } else {
            h = -1.7 * std::fabs(h);
            if (std::fabs(h) > 0.1) h = -hmax;
          }
        }
      } else if (gv * gb < 0) {
        const double us = ub - gb * (u - ub) / (gv - gb);
        h = us - u;
      }
      KeepBest(u, gv, ub, gb);
    }
    Progress(false, gv);
    if (me.P < 1 && std::fabs(ReachedLevel(gv) - me.P) < dPtol) return u;
    if (k > me.iterationLimit) {
      if (bSerialFitRunning)
        nSerialFitError = 8;
      else if (bMonteCarloRunning)
        ++nMCRegularizationFailures;
      else
        ErrorBox("too many iterations finding root", 0);
      return u;
    }
  }
  return u;
}

// Whether A[1..n][1..n] equals its transpose bit for bit; compared in blocks whose rows and
// columns stay in the cache together.
bool IsSymmetric(double* const* A, int n) {
  constexpr int kBlock = 32;
  for (int i0 = 1; i0 <= n; i0 += kBlock)
    for (int j0 = 1; j0 <= i0; j0 += kBlock)
      for (int i = i0; i < std::min(i0 + kBlock, n + 1); ++i)
        for (int j = j0; j < std::min(j0 + kBlock, i); ++j)
          if (std::memcmp(&A[i][j], &A[j][i], sizeof(double)) != 0) return false;
  return true;
}

// The reference, the set E and the work vectors of a call, from x0 = the current x.
void SetUp(int n) {
  // The two n x n work matrices keep their storage from call to call: clearing or faulting in
  // fresh pages of them took longer than the rest of the set-up.
  std::vector<double> H = std::move(me.H), Wt = std::move(me.Wt);
  me = MaxEnt();
  me.H = std::move(H);
  me.Wt = std::move(Wt);
  me.n = n;
  me.discrete = bLsGStarPlusDiscrete || bCsPlusDiscrete || bCsPlusDiscreteD || bCsPlusNonidealDiscrete ||
                bCsWithMsTable;
  me.usePrior = bUsePriorProbabilities && pMCDPrior;
  bMaxEntUsePrior = me.usePrior;
  me.suppress = bMaxEntSuppressBaseline != 0;
  me.iterationLimit = iterationLimitOverride > 0 ? iterationLimitOverride : 1000;
  double M = 0;
  for (int i = 1; i <= n; ++i)
    if (InE(i)) M += pMCDSolution[i];
  me.M = M;
  me.xbar = M / n;
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  me.best.assign(pMCDSolution, pMCDSolution + size);
  me.prev.assign(size, 0.0);
  me.cdiag.assign(size, 0.0);
  me.tbeta.assign(size, 0.0);
  me.tdiag.assign(size, 0.0);
  me.ldiag.assign(size, 0.0);
  me.rdiag.assign(size, 0.0);
  me.freeMark.assign(size, 0);
  me.active.assign(size, 0);
  me.position.assign(size, 0);
  me.removedMark.assign(size, 0);
  me.z.assign(size, 0.0);
  // Every element of H and Wt that a step reads it has written first: no clearing.
  if (me.H.size() < static_cast<std::size_t>(n) * n) me.H.resize(static_cast<std::size_t>(n) * n);
  if (me.Wt.size() < static_cast<std::size_t>(n) * n) me.Wt.resize(static_cast<std::size_t>(n) * n);
  me.rows.assign(size, nullptr);
  me.rowElement.assign(size, 0);
  for (auto* v : {&me.rowDiag, &me.rowZ, &me.rowStep, &me.rowColumn, &me.rowRhs}) v->assign(size, 0.0);
  me.hrow.assign(size, 0.0);
  for (auto* v : {&me.schur, &me.alone, &me.gnorm, &me.bound, &me.slack, &me.weight, &me.mark})
    v->assign(size, 0.0);
  me.slot.assign(size, 0);
  me.where.assign(size, 0);
  me.symmetric = IsSymmetric(ppNeqMatrix, n);
  me.referenceSolves = referenceSolvesOverride;
  ChooseKernels();
  nMaxEntAlphaTrials = nMaxEntNewtonSteps = 0;
}

// The helpers of one call, made when the threaded path serves a problem large enough for them; no
// more threads than the processors that other work leaves free when the call starts.  The
// factorization's groups wait for each other many times per step, so a helper that loses its
// processor to another program holds up all the others: with every processor busy elsewhere, eight
// threads took two to three times as long as one.  The thread count changes only the time, never
// the bits.
class PoolScope {
 public:
  explicit PoolScope(int n) {
#ifdef RAVLEN_MAXENT_WIDE
    if (Dot != DotWide || n < kMinThreadedSize || ThreadCount() < 2) return;
    const int threads = threadsFollowLoad ? std::min(ThreadCount(), platform::FreeProcessors()) : ThreadCount();
    if (threads > 1) {
      owned_ = std::make_unique<platform::ForkJoinPool>(threads);
      pool = owned_.get();
    }
#endif
  }
  ~PoolScope() { pool = nullptr; }
  PoolScope(const PoolScope&) = delete;
  PoolScope& operator=(const PoolScope&) = delete;

 private:
  std::unique_ptr<platform::ForkJoinPool> owned_;
};

}  // namespace

void SetMaxEntIterationLimit(int limit) { iterationLimitOverride = limit; }
void SetMaxEntReferenceSolves(bool on) { referenceSolvesOverride = on; }
void SetMaxEntReferenceKernels(bool on) { wideKernelsOverride = !on; }
void SetMaxEntTwoRowTiles(bool on) { twoRowTilesOverride = on; }
void SetMaxEntEightLanes(bool on) { eightLanesOverride = on; }
void SetMaxEntPlainLoads(bool on) { plainLoadsOverride = on; }
void SetMaxEntThreadsFollowLoad(bool on) { threadsFollowLoad = on; }
int MaxEntDenseSolves() { return me.denseSolves; }
void SetMaxEntSettledCandidates(bool on) { settledCandidates = on; }
int MaxEntSettledSteps() { return me.settledSteps; }

void MaxEntMinimizeAtAlpha(double alpha, double eps) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  SetUp(n);
  const PoolScope threads(n);
  me.alpha = alpha;
  me.h = alpha / 2;
  me.eps = eps;
  SolveForAlpha();
}

void MaxEntStepDirection(double alpha, double lambda, bool literal, double* delta, const char* held) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  SetUp(n);
  if (held) {
    me.hold = true;
    for (int i = 1; i <= n; ++i) me.freeMark[static_cast<std::size_t>(i)] = held[i] ? 0 : 1;
  }
  const PoolScope threads(n);
  me.alpha = alpha;
  me.h = alpha / 2;
  me.referenceSolves = literal;
  Evaluate(pMCDSolution, pNeqWorkRhs, me.cdiag.data());
  Direction(lambda, pMCDSolution, pNeqGradient);
  std::copy(pNeqGradient + 1, pNeqGradient + n + 1, delta + 1);
}

double MaxEntObjective(double alpha, const double* x, double* entropy) {
  const double savedAlpha = me.alpha, savedH = me.h;
  me.alpha = alpha;
  me.h = alpha / 2;
  const double Q = Evaluate(x, nullptr, nullptr);
  if (entropy) *entropy = me.entropy;
  me.alpha = savedAlpha;
  me.h = savedH;
  return Q;
}

void RegularizeMaxEnt(float nu) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  BuildRegularizedMatrix(0);
  if (NNLSOf(n) != kNeqNnlsOk) {
    for (int i = 1; i <= n; ++i) pMCDSolution[i] = 0;
    xContiSSR = xSumSqData;  // the chi^2 of what is left, not of an earlier run
    return;
  }
  RegularizeMaxEntFromUnregularized(nu, NormalEquationsChi2());
}

void RegularizeMaxEntFromUnregularized(float nu, double chi2) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  xChi2Unregularized = xContiSSR = chi2;
  SetUp(n);
  if (me.M == 0) return;
  const float P = xRegConfidenceLevel;
  double R;
  if (!RegularizationTargetRatio(n, nu, &R)) return;
  me.s = xRegAlphaScale = RegularizationAlphaScale(n);
  if (me.s == 0) return;
  xMaxEntTargetRatio = me.R = R;
  me.chi2Start = chi2;
  me.nu = nu;
  me.P = P;
  if (!bMonteCarloRunning) bStopRequest = 0;
  const PoolScope threads(n);
  FindMaxEntAlpha(AlphaObjective, std::log(0.0001), 0.01, 0.001 * (R - 1), 0.005);
  xContiSSR = NormalEquationsChi2();
  if (!bMonteCarloRunning) bStopRequest = 0;
}
