// The factorizations of the damped curvature of the maximum-entropy regularization: in the
// reference order row by row, and on the threaded path by column blocks over the call's pool,
// each element summed in one order whatever thread computes it; and the solves on the factor.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "distrib/maxent_internal.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "distrib/globals.h"
#include "numerics/transpose8.h"
#include "platform/core/worker_pool.h"

namespace maxent_detail {

// Rows first..last (1-based, over the active elements) of the forward solution L z = rhs, in
// order; the rows before first must be solved already.
void ForwardRows(const double* rhs, int first, int last) {
  double** F = ppNeqWorkMatrix;
  double* z = me.z.data();
  for (int a = first; a <= last; ++a) z[a] = (rhs[me.active[a]] - Dot(F[a], z + 1, a - 1)) / me.ldiag[a];
}

#ifdef RAVLEN_MAXENT_WIDE
using numerics::v8d;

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

// ScaleLanes of columns k and k + 1 side by side: column k + 1's products with the columns before k
// run beside column k's, then it takes column k once that is done; each column's products in the
// same order as ScaleLanes takes them (the same bits), on twice the chains.
__attribute__((target("avx2,fma"), always_inline)) inline void ScaleLanesPair(double (*X)[kRowsPerItem],
                                                                              int k, const double* Fk,
                                                                              const double* Fk1, double r,
                                                                              double r1) {
  constexpr int V = kRowsPerItem / 4;
  __m256d t[V], u[V];
#pragma GCC unroll 4
  for (int v = 0; v < V; ++v) {
    t[v] = _mm256_load_pd(X[k] + 4 * v);
    u[v] = _mm256_load_pd(X[k + 1] + 4 * v);
  }
  for (int q = 0; q < k; ++q) {
    const __m256d f = _mm256_set1_pd(Fk[q]), g = _mm256_set1_pd(Fk1[q]);
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) {
      const __m256d xq = _mm256_load_pd(X[q] + 4 * v);
      t[v] = _mm256_fnmadd_pd(xq, f, t[v]);
      u[v] = _mm256_fnmadd_pd(xq, g, u[v]);
    }
  }
  const __m256d rv = _mm256_set1_pd(r), gk = _mm256_set1_pd(Fk1[k]), rv1 = _mm256_set1_pd(r1);
#pragma GCC unroll 4
  for (int v = 0; v < V; ++v) {
    const __m256d xk = _mm256_mul_pd(t[v], rv);
    _mm256_store_pd(X[k] + 4 * v, xk);
    _mm256_store_pd(X[k + 1] + 4 * v, _mm256_mul_pd(_mm256_fnmadd_pd(xk, gk, u[v]), rv1));
  }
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
  int k = 0;
  for (; k + 1 < w && !switches.plainLoads; k += 2)
    ScaleLanesPair(X, k, FRow(J0 + k) + J0, FRow(J0 + k + 1) + J0, rd[J0 + k + 1], rd[J0 + k + 2]);
  for (; k < w; ++k) ScaleLanes(X, k, FRow(J0 + k) + J0, rd[J0 + k + 1]);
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
  bool run = me.symmetric && !switches.plainLoads && (step == 1 || step == -1);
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
    for (int i = 0; i < kRowsPerItem; ++i)
      rows[i] = reinterpret_cast<long long>(ppNeqMatrix[act[r0 + i + 1]]);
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
__attribute__((target("avx2,fma"))) bool DiagonalBlockRows(int r0, int nr, int J0, const double* T,
                                                           double lambda) {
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
    if (row + 1 < r0 && !switches.plainLoads) {  // two of the earlier rows' columns side by side
      ScaleLanesPair(X, k, FRow(row) + J0, FRow(row + 1) + J0, me.rdiag[row + 1], me.rdiag[row + 2]);
      ++k;
      continue;
    }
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
__attribute__((target("avx2,fma"))) void FactorGroup(int g, double lambda, const double* rhs,
                                                     unsigned number) {
  const int m = me.m;
  const int r0 = kRowsPerItem * g, nr = std::min(kRowsPerItem, m - r0);
  const int J0 = r0 / kFactorBlock * kFactorBlock;
  const int P = std::max(0, J0 - kFactorBlock);  // the early sums of the own block end here
  const int firstInBlock = J0 / kRowsPerItem;    // the block's groups before this one: [.., g)
  const int nb = r0 + nr - J0;                   // the block's rows up to this group's last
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
bool FactorBlocked(double lambda, const double* rhs, int below,
                   const std::function<void(int, int)>* rowsDone) {
  const int m = me.m;
  const int groups = (m + kRowsPerItem - 1) / kRowsPerItem;
  const int belowGroups = below > m ? (below - m + kRowsPerItem - 1) / kRowsPerItem : 0;
  ReserveGroupMarks(groups);
  const unsigned number = NextFactorNumber();
  // Items in increasing order never wait for a later one, so one thread can run them all.
  const auto items = std::max(m, below) < switches.minThreadedFactor ? Serial : Parallel;
  items(groups + belowGroups, [&](int item) {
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

// Rows [r0, r0 + nr) (from 0) below a finished factor of m rows, over its columns only: what the
// items below the factor of FactorBlocked compute for them, by the same kernels and in the same
// order (the group whole or not, as there), so the same bits; on the calling thread.
void FactorRowsBelow(int m, int r0, int nr) {
  BelowSums sums;
  double* panel = eightLaneRows && nr == kRowsPerItem ? GroupPanel(m) : nullptr;
  for (int C0 = 0; C0 < m; C0 += kFactorBlock) {
    const int C1 = std::min(C0 + kFactorBlock, m);
    BelowBlockSums(r0, nr, C0, C1, sums, panel);
    BelowBlockFinish(r0, nr, C0, C1, sums, panel);
  }
}
#endif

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

}  // namespace maxent_detail
