// The kernels of the maximum-entropy regularization: the row products of an evaluation, the dot
// products and updates of the solves in the reference order and in four or eight lanes, the
// tiles of the threaded factorization, and the choice among them for a call.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "distrib/maxent_internal.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "distrib/globals.h"
#include "numerics/row_products.h"
#include "numerics/transpose8.h"

namespace maxent_detail {

typedef double v2d __attribute__((vector_size(16)));

#if defined(__x86_64__) && defined(__GNUC__)
// RowProductsInOrder for a symmetric A with eight rows in the lanes of a 512-bit register: row i's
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
  RowProductsInOrder(ppNeqMatrix, x, n, i0, to, ax);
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
#endif
  RowProductsInOrder(ppNeqMatrix, x, n, from, to, ax);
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

double (*Dot)(const double*, const double*, int) = DotNarrow;
// |a| . b in Dot's order.
double (*AbsDot)(const double*, const double*, int) = AbsDotNarrow;
// AbsDot of one a with two vectors.
void (*AbsDotPair)(const double*, const double*, const double*, int, double*, double*) = AbsDotPairNarrow;
void (*SubtractScaled)(double*, const double*, double, int) = SubtractScaledNarrow;

#ifdef RAVLEN_MAXENT_WIDE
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

// ReduceFourLanes four accumulators at a time in 256-bit registers: each pair of lanes added by
// the horizontal additions, the two pair sums of every accumulator then added, the same additions
// in the same order (the same bits).
__attribute__((target("avx2"))) void ReduceFourLanesWide(const double* acc, int na, int nb, double* out) {
  for (int i = 0; i < na; ++i) {
    int j = 0;
    for (; j + 4 <= nb; j += 4) {
      const double* l = acc + (i * kFactorBlock + j) * 4;
      // [l0 + l1 of j, of j + 1, l2 + l3 of j, of j + 1], and the same of j + 2 and j + 3.
      const __m256d h01 = _mm256_hadd_pd(_mm256_loadu_pd(l), _mm256_loadu_pd(l + 4));
      const __m256d h23 = _mm256_hadd_pd(_mm256_loadu_pd(l + 8), _mm256_loadu_pd(l + 12));
      const __m256d low = _mm256_permute2f128_pd(h01, h23, 0x20),
                    high = _mm256_permute2f128_pd(h01, h23, 0x31);
      _mm256_storeu_pd(out + i * kFactorBlock + j, _mm256_add_pd(low, high));
    }
    for (; j < nb; ++j) {
      const double* l = acc + (i * kFactorBlock + j) * 4;
      out[i * kFactorBlock + j] = (l[0] + l[1]) + (l[2] + l[3]);
    }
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
#endif

void ChooseKernels() {
  Dot = DotNarrow;
  AbsDot = AbsDotNarrow;
  AbsDotPair = AbsDotPairNarrow;
  SubtractScaled = SubtractScaledNarrow;
#ifdef RAVLEN_MAXENT_WIDE
  if (switches.wideKernels && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    Dot = DotWide;
    AbsDot = AbsDotWide;
    AbsDotPair = AbsDotPairWide;
    SubtractScaled = SubtractScaledWide;
    AccumulateBlock = AccumulateBlockTwoRows;
    ReduceLanes = switches.plainLoads ? ReduceFourLanes : ReduceFourLanesWide;
    eightLaneRows = false;
    eightLaneDots =
        !switches.plainLoads && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    if (switches.eightLanes && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) {
      AccumulateBlock =
          switches.twoRowTiles ? AccumulateBlockEightLanesTwoRows : AccumulateBlockEightLanesFourRows;
      ReduceLanes = ReduceEightLanes;
      eightLaneRows = true;
    }
  }
#endif
}

}  // namespace maxent_detail
