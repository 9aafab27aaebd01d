// The moving-hat engine's whole-period step as lanes of substitutions run side by side.
//
// The Thomas substitutions are two first-order recurrences, y_i = a_i - l_i y_(i-1) forward and
// u_i = y_i - m_(i+1) u_(i+1) backward.  Cut into lanes, each lane's forward recurrence is run as if
// the value before it were 0; the true y differs from that by the value before the lane times a
// decay factor F, the product of the -l from the lane's start, which depends on L alone.  The
// backward recurrence is linear too: its value at a lane's start is a sum of the lane's y weighted
// by products P of the -m, plus the value after the lane times one more such product.  So the
// forward pass also sums the lanes' z against P; the joins then give every lane the true values
// before and after it, and one backward pass of independent recurrences writes the result: two
// passes of independent recurrences instead of two long dependent chains, at the same result to
// round-off.
//
// Rows: lane 0 holds rows 1 .. rem + len, lane j > 0 rows rem + 1 + j len .. rem + (j + 1) len, with
// len = n / lanes and rem = n - lanes len (the leftover rows go to lane 0, which has no value
// before it).

#include "lamm/period_step_operator.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#include "numerics/transpose8.h"
#endif

namespace {

// Lanes of fewer rows gain nothing from being overlapped.
constexpr int kShortestLane = 32;
// Decay factors below this are 0: what they carry is far below the round-off of any value, and the
// products would otherwise sink into slow subnormal numbers.
constexpr double kNegligibleDecay = 1e-150;

bool BadPivot(double p) { return p == 0.0 || !std::isfinite(p); }

// Forward: z_i = a_i - l_i z_(i-1) within each lane from its start (lane 0 from row 1), over z
// holding a; sums[j] = sum over lane j of P_i z_i.
template <int K>
void ForwardLanesOf(const double* l, const double* P, double* z, int len, int rem, double* sums) {
  double y[K], sum[K];
  for (int i = 2; i <= rem; ++i) z[i] -= l[i] * z[i - 1];
  for (int j = 0; j < K; ++j) {
    const int i = rem + 1 + j * len;
    y[j] = j == 0 && rem > 0 ? z[i] - l[i] * z[i - 1] : z[i];
    z[i] = y[j];
    sum[j] = P[i] * y[j];
  }
  for (int t = 1; t < len; ++t) {
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) {
      const int i = rem + 1 + j * len + t;
      y[j] = z[i] - l[i] * y[j];
      z[i] = y[j];
      sum[j] += P[i] * y[j];
    }
  }
  double lead = 0;
  for (int i = 1; i <= rem; ++i) lead += P[i] * z[i];
  for (int j = 0; j < K; ++j) sums[j] = sum[j];
  sums[0] += lead;
}

// Backward: out_i = (z_i + F_i before_j) - m_(i+1) out_(i+1) from each lane's end, with the true
// value after[j] past it.  Returns false when a value of out is not finite.
template <int K>
bool BackwardLanesOf(const double* z, const double* F, const double* mNext, const double* before,
                     const double* after, double* out, int len, int rem) {
  double u[K], nonFinite[K];
  for (int j = 0; j < K; ++j) {
    u[j] = after[j];
    nonFinite[j] = 0;
  }
  for (int t = 0; t < len; ++t) {
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) {
      const int i = rem + (j + 1) * len - t;
      u[j] = (z[i] + F[i] * before[j]) - mNext[i] * u[j];
      out[i] = u[j];
      nonFinite[j] += u[j] * 0.0;
    }
  }
  double tail = 0, v = u[0];
  for (int i = rem; i >= 1; --i) {
    v = z[i] - mNext[i] * v;
    out[i] = v;
    tail += v * 0.0;
  }
  for (int j = 0; j < K; ++j) tail += nonFinite[j];
  return tail == 0;
}

#if defined(__x86_64__)
bool WideKernelsAvailable() {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}

// The eight lanes' values of row t, lane j at start[j] + t, as two vectors.
__attribute__((target("avx"), always_inline)) inline void GatherRow(const double* v, const int* start, int t,
                                                                    __m256d* lo, __m256d* hi) {
  *lo = _mm256_set_pd(v[start[3] + t], v[start[2] + t], v[start[1] + t], v[start[0] + t]);
  *hi = _mm256_set_pd(v[start[7] + t], v[start[6] + t], v[start[5] + t], v[start[4] + t]);
}

__attribute__((target("avx"), always_inline)) inline void ScatterRow(__m256d lo, __m256d hi, const int* start,
                                                                     int t, double* v) {
  const __m128d a = _mm256_castpd256_pd128(lo), b = _mm256_extractf128_pd(lo, 1);
  const __m128d c = _mm256_castpd256_pd128(hi), d = _mm256_extractf128_pd(hi, 1);
  _mm_storel_pd(v + start[0] + t, a);
  _mm_storeh_pd(v + start[1] + t, a);
  _mm_storel_pd(v + start[2] + t, b);
  _mm_storeh_pd(v + start[3] + t, b);
  _mm_storel_pd(v + start[4] + t, c);
  _mm_storeh_pd(v + start[5] + t, c);
  _mm_storel_pd(v + start[6] + t, d);
  _mm_storeh_pd(v + start[7] + t, d);
}

// z_i = (bl_i c_(i-1) + bd_i c_i) + bu_i c_(i+1) for rows from..n-1, four at a time: the same
// products and sums in the same order as the plain loop (no fused multiply-add), so the same bits.
// Returns the first row not written.
__attribute__((target("avx"))) int BandProductWide(const double* bl, const double* bd, const double* bu,
                                                   const double* c, double* z, int n, int from = 2) {
  int i = from;
  for (; i + 3 < n; i += 4) {
    const __m256d a = _mm256_mul_pd(_mm256_loadu_pd(bl + i), _mm256_loadu_pd(c + i - 1));
    const __m256d b = _mm256_mul_pd(_mm256_loadu_pd(bd + i), _mm256_loadu_pd(c + i));
    const __m256d u = _mm256_mul_pd(_mm256_loadu_pd(bu + i), _mm256_loadu_pd(c + i + 1));
    _mm256_storeu_pd(z + i, _mm256_add_pd(_mm256_add_pd(a, b), u));
  }
  return i;
}

// The forward lanes of ForwardLanesOf<8> with the eight lanes in two vectors, over the rows of the
// lanes from rem + 1 on (the leftover rows of lane 0 are done): row t of every lane is read from z
// (natural order) and its forward value written to zi[8 t + j].  l, P: interleaved the same way,
// with l of row 0 of lanes 1..7 zero (their forward recurrence starts afresh there).  y0: the
// forward value before lane 0's row rem + 1 (0 without leftover rows).  Each value is the same
// product and difference as in the plain lanes.
__attribute__((target("avx"))) void ForwardLanesWide(const double* z, const double* l, const double* P,
                                                     const int* start, int len, double y0, double* zi,
                                                     double* sums) {
  __m256d ylo = _mm256_set_pd(0, 0, 0, y0), yhi = _mm256_setzero_pd();
  __m256d slo, shi;
  {
    __m256d alo, ahi;
    GatherRow(z, start, 0, &alo, &ahi);
    ylo = _mm256_sub_pd(alo, _mm256_mul_pd(_mm256_loadu_pd(l), ylo));
    yhi = _mm256_sub_pd(ahi, _mm256_mul_pd(_mm256_loadu_pd(l + 4), yhi));
    _mm256_storeu_pd(zi, ylo);
    _mm256_storeu_pd(zi + 4, yhi);
    slo = _mm256_mul_pd(_mm256_loadu_pd(P), ylo);
    shi = _mm256_mul_pd(_mm256_loadu_pd(P + 4), yhi);
  }
  for (int t = 1; t < len; ++t) {
    __m256d alo, ahi;
    GatherRow(z, start, t, &alo, &ahi);
    const int k = 8 * t;
    ylo = _mm256_sub_pd(alo, _mm256_mul_pd(_mm256_loadu_pd(l + k), ylo));
    yhi = _mm256_sub_pd(ahi, _mm256_mul_pd(_mm256_loadu_pd(l + k + 4), yhi));
    _mm256_storeu_pd(zi + k, ylo);
    _mm256_storeu_pd(zi + k + 4, yhi);
    slo = _mm256_add_pd(slo, _mm256_mul_pd(_mm256_loadu_pd(P + k), ylo));
    shi = _mm256_add_pd(shi, _mm256_mul_pd(_mm256_loadu_pd(P + k + 4), yhi));
  }
  _mm256_storeu_pd(sums, slo);
  _mm256_storeu_pd(sums + 4, shi);
}

// The backward lanes of BackwardLanesOf<8> in two vectors: zi, F, mNext interleaved, the result
// written to out in natural order.  Returns lane 0's value at its row rem + 1 in *first, and false
// when a value is not finite.
__attribute__((target("avx"))) bool BackwardLanesWide(const double* zi, const double* F, const double* mNext,
                                                      const double* before, const double* after,
                                                      const int* start, int len, double* out, double* first) {
  __m256d ulo = _mm256_loadu_pd(after), uhi = _mm256_loadu_pd(after + 4);
  const __m256d blo = _mm256_loadu_pd(before), bhi = _mm256_loadu_pd(before + 4);
  const __m256d zero = _mm256_setzero_pd();
  __m256d nlo = zero, nhi = zero;
  for (int t = len - 1; t >= 0; --t) {
    const int k = 8 * t;
    ulo = _mm256_sub_pd(_mm256_add_pd(_mm256_loadu_pd(zi + k), _mm256_mul_pd(_mm256_loadu_pd(F + k), blo)),
                        _mm256_mul_pd(_mm256_loadu_pd(mNext + k), ulo));
    uhi = _mm256_sub_pd(
        _mm256_add_pd(_mm256_loadu_pd(zi + k + 4), _mm256_mul_pd(_mm256_loadu_pd(F + k + 4), bhi)),
        _mm256_mul_pd(_mm256_loadu_pd(mNext + k + 4), uhi));
    ScatterRow(ulo, uhi, start, t, out);
    nlo = _mm256_add_pd(nlo, _mm256_mul_pd(ulo, zero));
    nhi = _mm256_add_pd(nhi, _mm256_mul_pd(uhi, zero));
  }
  *first = _mm256_cvtsd_f64(ulo);
  double n[4];
  _mm256_storeu_pd(n, _mm256_add_pd(nlo, nhi));
  return n[0] + n[1] + n[2] + n[3] == 0;
}

// ---- the eight lanes in one AVX-512 register ----

bool Avx512KernelsAvailable() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                          __builtin_cpu_supports("avx512vl");
  return has;
}

#define RAVLEN_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl"), always_inline)) inline

// The 8 x 8 block of rows r[0..7] transposed in place: r[j] then holds element j of every row.
RAVLEN_AVX512 void Transpose8(__m512d* r) {
  numerics::v8d v[8];
  for (int k = 0; k < 8; ++k) v[k] = reinterpret_cast<numerics::v8d>(r[k]);
  numerics::Transpose8InPlace(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  for (int k = 0; k < 8; ++k) r[k] = reinterpret_cast<__m512d>(v[k]);
}

// The eight lanes' values of row t (lane j at start[j] + t) as one vector.
RAVLEN_AVX512 __m512d GatherRow8(const double* v, const int* start, int t) {
  return _mm512_set_pd(v[start[7] + t], v[start[6] + t], v[start[5] + t], v[start[4] + t], v[start[3] + t],
                       v[start[2] + t], v[start[1] + t], v[start[0] + t]);
}

// BandProductWide eight rows at a time: the same products and sums.
__attribute__((target("avx512f,avx512dq,avx512vl"))) int BandProduct512(const double* bl, const double* bd, const double* bu,
                                                                const double* c, double* z, int n) {
  int i = 2;
  for (; i + 7 < n; i += 8) {
    const __m512d a = _mm512_mul_pd(_mm512_loadu_pd(bl + i), _mm512_loadu_pd(c + i - 1));
    const __m512d b = _mm512_mul_pd(_mm512_loadu_pd(bd + i), _mm512_loadu_pd(c + i));
    const __m512d u = _mm512_mul_pd(_mm512_loadu_pd(bu + i), _mm512_loadu_pd(c + i + 1));
    _mm512_storeu_pd(z + i, _mm512_add_pd(_mm512_add_pd(a, b), u));
  }
  return BandProductWide(bl, bd, bu, c, z, n, i);
}

// ForwardLanesWide with the eight lanes in one vector; each lane's rows read eight at a time and
// turned into eight rows of the lanes (the same values as gathered row by row).
__attribute__((target("avx512f,avx512dq,avx512vl"))) void ForwardLanes512(const double* z, const double* l, const double* P,
                                                                 const int* start, int len, double y0, double* zi,
                                                                 double* sums) {
  __m512d y = _mm512_set_pd(0, 0, 0, 0, 0, 0, 0, y0);
  y = _mm512_sub_pd(GatherRow8(z, start, 0), _mm512_mul_pd(_mm512_loadu_pd(l), y));
  _mm512_storeu_pd(zi, y);
  __m512d sum = _mm512_mul_pd(_mm512_loadu_pd(P), y);
  int t = 1;
  for (; t + 7 < len; t += 8) {
    __m512d a[8];
    for (int j = 0; j < 8; ++j) a[j] = _mm512_loadu_pd(z + start[j] + t);
    Transpose8(a);
#pragma GCC unroll 8
    for (int q = 0; q < 8; ++q) {
      const int k = 8 * (t + q);
      y = _mm512_sub_pd(a[q], _mm512_mul_pd(_mm512_loadu_pd(l + k), y));
      _mm512_storeu_pd(zi + k, y);
      sum = _mm512_add_pd(sum, _mm512_mul_pd(_mm512_loadu_pd(P + k), y));
    }
  }
  for (; t < len; ++t) {
    const int k = 8 * t;
    y = _mm512_sub_pd(GatherRow8(z, start, t), _mm512_mul_pd(_mm512_loadu_pd(l + k), y));
    _mm512_storeu_pd(zi + k, y);
    sum = _mm512_add_pd(sum, _mm512_mul_pd(_mm512_loadu_pd(P + k), y));
  }
  _mm512_storeu_pd(sums, sum);
}

// One row of the backward lanes (interleaved at k): u = (z + F before) - m u, and its part of the
// sum that tells a value that is not finite.
RAVLEN_AVX512 __m512d BackStep8(const double* zi, const double* F, const double* mNext, __m512d before, int k,
                                __m512d& u, __m512d& nonFinite) {
  u = _mm512_sub_pd(_mm512_add_pd(_mm512_loadu_pd(zi + k), _mm512_mul_pd(_mm512_loadu_pd(F + k), before)),
                    _mm512_mul_pd(_mm512_loadu_pd(mNext + k), u));
  nonFinite = _mm512_add_pd(nonFinite, _mm512_mul_pd(u, _mm512_setzero_pd()));
  return u;
}

// BackwardLanesWide with the eight lanes in one vector; eight rows of the lanes turned into each
// lane's eight rows and stored at once.
__attribute__((target("avx512f,avx512dq,avx512vl"))) bool BackwardLanes512(const double* zi, const double* F,
                                                                  const double* mNext, const double* before,
                                                                  const double* after, const int* start, int len,
                                                                  double* out, double* first) {
  __m512d u = _mm512_loadu_pd(after);
  const __m512d b = _mm512_loadu_pd(before);
  __m512d nonFinite = _mm512_setzero_pd();
  int t = len - 1;
  for (; t - 7 >= 0; t -= 8) {
    __m512d r[8];
#pragma GCC unroll 8
    for (int q = 7; q >= 0; --q) r[q] = BackStep8(zi, F, mNext, b, 8 * (t - 7 + q), u, nonFinite);
    Transpose8(r);
    for (int j = 0; j < 8; ++j) _mm512_storeu_pd(out + start[j] + t - 7, r[j]);
  }
  for (; t >= 0; --t) {
    alignas(64) double row[8];
    _mm512_store_pd(row, BackStep8(zi, F, mNext, b, 8 * t, u, nonFinite));
    for (int j = 0; j < 8; ++j) out[start[j] + t] = row[j];
  }
  *first = _mm512_cvtsd_f64(u);
  alignas(64) double n[8];
  _mm512_store_pd(n, nonFinite);
  double total = 0;
  for (double v : n) total += v;
  return total == 0;
}
#undef RAVLEN_AVX512
#else
bool WideKernelsAvailable() { return false; }
bool Avx512KernelsAvailable() { return false; }
#endif

}  // namespace

int PeriodStepOperator::Prepare(ConstBandTriple right, ConstBandTriple left, int n) {
  ready_ = false;
  n_ = n;
  if (n < 1) return kBandFirstPivot;
  inv_.assign(n + 1, 0.0);
  mult_.assign(n + 1, 0.0);
  double pivot = left.diag[1];
  if (BadPivot(pivot)) return kBandFirstPivot;
  inv_[1] = 1 / pivot;
  for (int i = 2; i <= n; ++i) {
    mult_[i] = left.upper[i - 1] * inv_[i - 1];
    pivot = left.diag[i] - left.lower[i] * mult_[i];
    if (BadPivot(pivot)) return kBandLaterPivot;
    inv_[i] = 1 / pivot;
  }
  lower_.assign(n + 1, 0.0);
  diag_.assign(n + 1, 0.0);
  upper_.assign(n + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) lower_[i] = right.lower[i] * inv_[i];
    diag_[i] = right.diag[i] * inv_[i];
    if (i < n) upper_[i] = right.upper[i] * inv_[i];
  }
  const int lanes = n >= 8 * kShortestLane ? 8 : n >= 4 * kShortestLane ? 4 : 1;
  if (!Partition(left, lanes)) Partition(left, 1);
  ready_ = true;
  return kBandSolved;
}

bool PeriodStepOperator::Partition(ConstBandTriple left, int lanes) {
  const int n = n_;
  lanes_ = lanes;
  length_ = n / lanes;
  rem_ = n - lanes * length_;
  scaledLower_.assign(n + 1, 0.0);
  multNext_.assign(n + 2, 0.0);
  for (int i = 2; i <= n; ++i) scaledLower_[i] = left.lower[i] * inv_[i];
  for (int i = 1; i < n; ++i) multNext_[i] = mult_[i + 1];
  forwardDecay_.assign(n + 1, 0.0);
  backwardWeight_.assign(n + 1, 0.0);
  laneStart_.assign(lanes + 1, 0);
  for (int j = 0; j < lanes; ++j) laneStart_[j] = j == 0 ? 1 : rem_ + 1 + j * length_;
  laneStart_[lanes] = n + 1;
  crossWeight_.assign(lanes, 0.0);
  afterDecay_.assign(lanes, 0.0);
  bool bounded = true;
  auto negligible = [](double& v) {
    if (std::fabs(v) < kNegligibleDecay) v = 0;
  };
  for (int j = 0; j < lanes; ++j) {
    const int s = laneStart_[j], e = laneStart_[j + 1] - 1;
    // F: the forward solution's response to the value before the lane (none before lane 0).
    double f = 1;
    for (int i = s; i <= e && j > 0 && f != 0; ++i) {
      f *= -scaledLower_[i];
      negligible(f);
      bounded = bounded && std::fabs(f) <= 1;
      forwardDecay_[i] = f;
    }
    // P: the weight of row i's forward value in the backward value at the lane's start.
    double p = 1;
    for (int i = s; i <= e && p != 0; ++i) {
      if (i > s) p *= -mult_[i];
      negligible(p);
      bounded = bounded && std::fabs(p) <= 1;
      backwardWeight_[i] = p;
    }
    double cross = 0;
    for (int i = s; i <= e; ++i) cross += backwardWeight_[i] * forwardDecay_[i];
    crossWeight_[j] = cross;
    double g = e < n ? backwardWeight_[e] * -mult_[e + 1] : 0.0;
    negligible(g);
    bounded = bounded && std::fabs(g) <= 1;
    afterDecay_[j] = g;
  }
  work_.assign(n + 1, 0.0);
  sums_.assign(lanes, 0.0);
  before_.assign(lanes, 0.0);
  after_.assign(lanes, 0.0);
  // The eight lanes side by side in vectors: the factors interleaved, row t of lane j at 8 t + j.
  wideLanes_ = lanes == 8 && wide_ && WideKernelsAvailable();
  wide512_ = wideLanes_ && allow512_ && Avx512KernelsAvailable();
  if (wideLanes_) {
    const int len = length_, rem = rem_;
    const std::size_t size = static_cast<std::size_t>(8) * len;
    lI_.assign(size, 0.0);
    pI_.assign(size, 0.0);
    fI_.assign(size, 0.0);
    mI_.assign(size, 0.0);
    zI_.assign(size, 0.0);
    for (int j = 0; j < 8; ++j) {
      starts_[j] = rem + 1 + j * len;
      for (int t = 0; t < len; ++t) {
        const int i = starts_[j] + t;
        const std::size_t k = static_cast<std::size_t>(8) * t + j;
        // Lanes other than the first start their forward recurrence afresh (and so does lane 0
        // without leftover rows).
        lI_[k] = t == 0 && (j > 0 || rem == 0) ? 0.0 : scaledLower_[i];
        pI_[k] = backwardWeight_[i];
        fI_[k] = forwardDecay_[i];
        mI_[k] = multNext_[i];
      }
    }
  }
  return bounded;
}

bool PeriodStepOperator::Apply(const double* c, double* out) {
  const int n = n_, lanes = lanes_, len = length_, rem = rem_;
  double* z = work_.data();
  const double *bl = lower_.data(), *bd = diag_.data(), *bu = upper_.data();
  if (n == 1) {
    z[1] = bd[1] * c[1];
  } else {
    z[1] = bd[1] * c[1] + bu[1] * c[2];
    int from = 2;
#if defined(__x86_64__)
    if (wide512_)
      from = BandProduct512(bl, bd, bu, c, z, n);
    else if (wideLanes_)
      from = BandProductWide(bl, bd, bu, c, z, n);
#endif
    for (int i = from; i < n; ++i) z[i] = bl[i] * c[i - 1] + bd[i] * c[i] + bu[i] * c[i + 1];
    z[n] = bl[n] * c[n - 1] + bd[n] * c[n];
  }
#if defined(__x86_64__)
  if (wideLanes_) return ApplyWide(out);
#endif

  const double *l = scaledLower_.data(), *P = backwardWeight_.data(), *F = forwardDecay_.data();
  double* sums = sums_.data();
  switch (lanes) {
    case 8:
      ForwardLanesOf<8>(l, P, z, len, rem, sums);
      break;
    case 4:
      ForwardLanesOf<4>(l, P, z, len, rem, sums);
      break;
    default:
      ForwardLanesOf<1>(l, P, z, len, rem, sums);
      break;
  }
  // The true forward value before each lane, then the true backward value after each lane.
  double *before = before_.data(), *after = after_.data();
  before[0] = 0;
  for (int j = 1; j < lanes; ++j) {
    const int e = laneStart_[j] - 1;
    before[j] = z[e] + F[e] * before[j - 1];
  }
  after[lanes - 1] = 0;
  for (int j = lanes - 2; j >= 0; --j) {
    const int k = j + 1;
    after[j] = sums[k] + crossWeight_[k] * before[k] + afterDecay_[k] * after[k];
  }
  switch (lanes) {
    case 8:
      return BackwardLanesOf<8>(z, F, multNext_.data(), before, after, out, len, rem);
    case 4:
      return BackwardLanesOf<4>(z, F, multNext_.data(), before, after, out, len, rem);
    default:
      return BackwardLanesOf<1>(z, F, multNext_.data(), before, after, out, len, rem);
  }
}

#if defined(__x86_64__)
bool PeriodStepOperator::ApplyWide(double* out) {
  const int len = length_, rem = rem_;
  double* z = work_.data();
  const double* l = scaledLower_.data();
  const double* P = backwardWeight_.data();
  const double* F = forwardDecay_.data();
  const double* mNext = multNext_.data();
  double *sums = sums_.data(), *before = before_.data(), *after = after_.data();
  // Lane 0's leftover rows, as in ForwardLanesOf.
  for (int i = 2; i <= rem; ++i) z[i] -= l[i] * z[i - 1];
  if (wide512_)
    ForwardLanes512(z, lI_.data(), pI_.data(), starts_, len, rem > 0 ? z[rem] : 0.0, zI_.data(), sums);
  else
    ForwardLanesWide(z, lI_.data(), pI_.data(), starts_, len, rem > 0 ? z[rem] : 0.0, zI_.data(), sums);
  double lead = 0;
  for (int i = 1; i <= rem; ++i) lead += P[i] * z[i];
  sums[0] += lead;
  // The joins of Apply, with each lane's last forward value from the interleaved rows.
  const double* last = zI_.data() + static_cast<std::size_t>(8) * (len - 1);
  before[0] = 0;
  for (int j = 1; j < 8; ++j) {
    const int e = laneStart_[j] - 1;
    before[j] = last[j - 1] + F[e] * before[j - 1];
  }
  after[7] = 0;
  for (int j = 6; j >= 0; --j) {
    const int k = j + 1;
    after[j] = sums[k] + crossWeight_[k] * before[k] + afterDecay_[k] * after[k];
  }
  double v = 0;
  bool finite = wide512_
                    ? BackwardLanes512(zI_.data(), fI_.data(), mI_.data(), before, after, starts_, len, out, &v)
                    : BackwardLanesWide(zI_.data(), fI_.data(), mI_.data(), before, after, starts_, len, out, &v);
  double tail = 0;
  for (int i = rem; i >= 1; --i) {
    v = z[i] - mNext[i] * v;
    out[i] = v;
    tail += v * 0.0;
  }
  return finite && tail == 0;
}
#endif
