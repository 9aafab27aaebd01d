#include "numerics/interpolation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <type_traits>
#include <vector>

namespace {

// The mean of Y[first..first+9], accumulated in the precision of Y.
template <class YO>
YO MeanOfTen(const YO* Y, int first) {
  YO sum = 0;
  for (int i = first; i < first + 10; ++i) sum += Y[i];
  return sum * static_cast<YO>(0.1);
}

// XN and YN are the old curve's types, Xn and Yn the new grid's; Add adds instead of storing.
template <bool Add, class Xn, class Yn, class XO, class YO>
void Interpolate(int m, const Xn* x, Yn* y, int N, const XO* X, const YO* Y) {
  if (m < 5 || N < 5) return;
  if (x[m] < X[1] || X[N] < x[1]) return;
  if (x[5] > X[N - 4]) return;

  using W = std::common_type_t<Xn, XO, YO>;  // working precision
  auto put = [&](int c, W value) {
    if constexpr (Add)
      y[c] += static_cast<Yn>(value);
    else
      y[c] = static_cast<Yn>(value);
  };
  auto lerp = [&](int lo, int hi, Xn at) -> W {
    return static_cast<W>(Y[lo]) + (static_cast<W>(Y[hi]) - static_cast<W>(Y[lo])) *
                                       (static_cast<W>(at) - static_cast<W>(X[lo])) /
                                       (static_cast<W>(X[hi]) - static_cast<W>(X[lo]));
  };
  auto firstAbove = [&](Xn at, bool orEqual) {
    int d = 1;
    while (d < N && (orEqual ? X[d] < at : X[d] <= at)) ++d;
    return d;
  };

  int c, d;
  if (x[1] == X[1]) {
    put(1, static_cast<W>(Y[1]));
    c = 2;
    d = firstAbove(x[2], false);
  } else if (x[1] > X[1]) {
    c = 1;
    d = firstAbove(x[1], true);
  } else {
    c = 1;
    const float oneStepBefore = 2.0f * static_cast<float>(X[1]) - static_cast<float>(X[2]);
    if (static_cast<float>(x[1]) < oneStepBefore) {
      const W mean = N <= 10 ? static_cast<W>(Y[1]) : MeanOfTen(Y, 1);
      for (; c <= m && x[c] < X[1]; ++c) put(c, mean);
    } else {
      for (; c <= m && x[c] < X[1]; ++c) put(c, lerp(1, 2, x[c]));
    }
    d = firstAbove(x[c <= m ? c : m], false);
  }

  while (c <= m && d < N) {
    for (; c <= m && x[c] < X[d]; ++c) put(c, lerp(d - 1, d, x[c]));
    if (c > m) return;
    if (std::isnan(static_cast<double>(x[c]))) {
      ++c;  // a point without a place on the grid keeps its value
      continue;
    }
    // Past every old radius at or below x[c], and past any that is not a number: such a radius
    // has no place either, and stopping at it would hold both indices for ever.
    while (d < N && !(X[d] > x[c])) ++d;
  }
  if (c > m) return;

  for (; c <= m && x[c] <= X[N]; ++c) put(c, lerp(N - 1, N, x[c]));
  if (c > m) return;
  const float oneStepAfter = 2.0f * static_cast<float>(X[N]) - static_cast<float>(X[N - 1]);
  if (static_cast<float>(x[m]) > oneStepAfter) {
    const W mean = N <= 10 ? static_cast<W>(Y[N]) : MeanOfTen(Y, N - 9);
    for (; c <= m; ++c) put(c, mean);
  } else {
    for (; c <= m; ++c) put(c, lerp(N - 1, N, x[c]));
  }
}

}  // namespace

void InterpolateInsideDD(int m, const double* x, double* y, int N, const double* X, const double* Y) {
  if (m < 1 || N < 2) return;
  if (x[m] < X[1] || X[N] < x[1]) return;
  auto lerp = [&](int lo, int hi, double at) {
    return Y[lo] + (Y[hi] - Y[lo]) * (at - X[lo]) / (X[hi] - X[lo]);
  };
  int d = 2;
  while (d < N && X[d] <= x[1]) ++d;
  int c = 1;
  while (c <= m && x[c] < X[d - 1]) ++c;  // before the old range: left alone
  while (c <= m && d < N) {
    for (; c <= m && x[c] < X[d]; ++c) y[c] = lerp(d - 1, d, x[c]);
    if (c > m) return;
    while (d < N && !(X[d] > x[c])) ++d;  // a radius that is not a number (old or new) is passed
  }
  for (; c <= m && x[c] <= X[N]; ++c) y[c] = lerp(N - 1, N, x[c]);
}

void InterpolateCurve(int m, const float* x, float* y, int N, const float* X, const float* Y) {
  Interpolate<false>(m, x, y, N, X, Y);
}
void InterpolateCurveFD(int m, const float* x, float* y, int N, const double* X, const double* Y) {
  Interpolate<false>(m, x, y, N, X, Y);
}
void AddInterpolatedCurveFD(int m, const float* x, float* y, int N, const double* X, const double* Y) {
  Interpolate<true>(m, x, y, N, X, Y);
}
namespace {

// Slope of the monotone cubic at old point k from the secants on both sides (Fritsch-Carlson with
// the weights of Brodlie for uneven spacing); at the ends the secant of the end interval.
double MonotoneSlope(int k, int N, const double* X, const double* Y) {
  if (k <= 1) return (Y[2] - Y[1]) / (X[2] - X[1]);
  if (k >= N) return (Y[N] - Y[N - 1]) / (X[N] - X[N - 1]);
  const double h0 = X[k] - X[k - 1], h1 = X[k + 1] - X[k];
  const double d0 = (Y[k] - Y[k - 1]) / h0, d1 = (Y[k + 1] - Y[k]) / h1;
  if (d0 * d1 <= 0) return 0.0;
  const double w0 = 2 * h1 + h0, w1 = h1 + 2 * h0;
  return (w0 + w1) / (w0 / d0 + w1 / d1);
}

}  // namespace

namespace {

// The Hermite cubic of one old interval: its left end and width, its end values and the slopes
// times the width.
struct CubicInterval {
  double Xk, h, Yk, Yk1, s0, s1;
};

inline float CubicAt(const CubicInterval& q, float xc) {
  const HermiteWeights w = HermiteWeightsAt((static_cast<double>(xc) - q.Xk) / q.h);
  return static_cast<float>(w.a * q.Yk + w.b * q.s0 + w.d * q.Yk1 + w.e * q.s1);
}

#if defined(__x86_64__)
// Four new points at a time in AVX registers, without fused multiply-adds: every lane does the
// operations of CubicAt in its order, each correctly rounded, so each value is the same bits.
// Returns the first point left for CubicAt.
// CubicAt's value at t in each lane, its operations in its order: the Hermite weights of the end
// values and slopes, then their sum term by term.
__attribute__((target("avx"))) inline __m256d CubicLanes(__m256d t, __m256d Yk, __m256d s0, __m256d Yk1,
                                                         __m256d s1) {
  const __m256d one = _mm256_set1_pd(1), two = _mm256_set1_pd(2), three = _mm256_set1_pd(3),
                minusTwo = _mm256_set1_pd(-2);
  const __m256d t2 = _mm256_mul_pd(t, t);
  const __m256d t3 = _mm256_mul_pd(t2, t);
  const __m256d a = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(two, t3), _mm256_mul_pd(three, t2)), one);
  const __m256d b = _mm256_add_pd(_mm256_sub_pd(t3, _mm256_mul_pd(two, t2)), t);
  const __m256d d = _mm256_add_pd(_mm256_mul_pd(minusTwo, t3), _mm256_mul_pd(three, t2));
  const __m256d e = _mm256_sub_pd(t3, t2);
  __m256d v = _mm256_add_pd(_mm256_mul_pd(a, Yk), _mm256_mul_pd(b, s0));
  v = _mm256_add_pd(v, _mm256_mul_pd(d, Yk1));
  return _mm256_add_pd(v, _mm256_mul_pd(e, s1));
}

__attribute__((target("avx"))) int CubicRunWide(const CubicInterval& q, const float* x, float* y, int from,
                                                int to) {
  const __m256d Xk = _mm256_set1_pd(q.Xk), h = _mm256_set1_pd(q.h), Yk = _mm256_set1_pd(q.Yk),
                Yk1 = _mm256_set1_pd(q.Yk1), s0 = _mm256_set1_pd(q.s0), s1 = _mm256_set1_pd(q.s1);
  int c = from;
  for (; c + 3 <= to; c += 4) {
    const __m256d t = _mm256_div_pd(_mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(x + c)), Xk), h);
    _mm_storeu_ps(y + c, _mm256_cvtpd_ps(CubicLanes(t, Yk, s0, Yk1, s1)));
  }
  return c;
}

bool HasAvx() {
  static const bool has = __builtin_cpu_supports("avx");
  return has;
}
#endif

bool useWideCubic = true;
bool useAvx512Cubic = true;

#if defined(__x86_64__)
// AVX-512 (F and DQ) is there and not switched off; only with the wide paths on.
bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  return has && useAvx512Cubic && useWideCubic && HasAvx();
}
#endif

#if defined(__x86_64__)
// MonotoneSlope of the inner old points from..to (1 < from, to < N) into slope[from..to], four at
// a time: each lane does MonotoneSlope's operations in its order (no fused multiply-adds), and the
// slope of a point whose secants do not have one sign is 0 as there; so each is the same bits.
// The secant of an interval is the right secant of its left point and the left secant of its
// right point: it is divided out once, and passed on to the next group of four.  A group whose
// points all have secants of no one sign is 0 without the divisions of the weights.  Returns the
// first point left to MonotoneSlope.
// With kScaled the slopes are written times the widths of the intervals on both sides instead:
// s0[k] = slope_k (X[k+1] - X[k]) and t[k] = slope_k (X[k] - X[k-1]), the products a cubic takes.
template <bool kScaled>
__attribute__((target("avx"))) int InnerSlopesWide(const double* X, const double* Y, double* slope,
                                                   double* s0, double* t, int from, int to) {
  const __m256d two = _mm256_set1_pd(2), zero = _mm256_setzero_pd();
  int k = from;
  if (k + 3 > to) return k;
  // Lane 3 holds the secant of the interval before the group.
  __m256d before = _mm256_set1_pd((Y[k] - Y[k - 1]) / (X[k] - X[k - 1]));
  for (; k + 3 <= to; k += 4) {
    const __m256d xl = _mm256_loadu_pd(X + k - 1), xk = _mm256_loadu_pd(X + k),
                  xr = _mm256_loadu_pd(X + k + 1);
    const __m256d yk = _mm256_loadu_pd(Y + k), yr = _mm256_loadu_pd(Y + k + 1);
    const __m256d h0 = _mm256_sub_pd(xk, xl), h1 = _mm256_sub_pd(xr, xk);
    const __m256d d1 = _mm256_div_pd(_mm256_sub_pd(yr, yk), h1);
    // d0 of lane j is d1 of lane j - 1 (lane 0: the last lane of the group before).
    const __m256d d0 = _mm256_shuffle_pd(_mm256_permute2f128_pd(before, d1, 0x21), d1, 0x5);
    before = d1;
    const __m256d flat = _mm256_cmp_pd(_mm256_mul_pd(d0, d1), zero, _CMP_LE_OQ);
    if (_mm256_movemask_pd(flat) == 0xf) {
      if (kScaled) {
        _mm256_storeu_pd(s0 + k, zero);
        _mm256_storeu_pd(t + k, zero);
      } else {
        _mm256_storeu_pd(slope + k, zero);
      }
      continue;
    }
    const __m256d w0 = _mm256_add_pd(_mm256_mul_pd(two, h1), h0),
                  w1 = _mm256_add_pd(h1, _mm256_mul_pd(two, h0));
    const __m256d v = _mm256_blendv_pd(
        _mm256_div_pd(_mm256_add_pd(w0, w1), _mm256_add_pd(_mm256_div_pd(w0, d0), _mm256_div_pd(w1, d1))),
        zero, flat);
    if (kScaled) {
      _mm256_storeu_pd(s0 + k, _mm256_mul_pd(v, h1));
      _mm256_storeu_pd(t + k, _mm256_mul_pd(v, h0));
    } else {
      _mm256_storeu_pd(slope + k, v);
    }
  }
  return k;
}

// InnerSlopesWide<true> eight points at a time where the processor has AVX-512: the same
// operations lane by lane, so the same bits (a slope of 0 times a width is +0 as the scalar
// product is).
__attribute__((target("avx512f,avx512dq"))) int InnerScaledSlopesWide8(const double* X, const double* Y,
                                                                       double* s0, double* t, int from,
                                                                       int to) {
  const __m512d two = _mm512_set1_pd(2), zero = _mm512_setzero_pd();
  int k = from;
  if (k + 7 > to) return k;
  // Lane 7 holds the secant of the interval before the group.
  __m512d before = _mm512_set1_pd((Y[k] - Y[k - 1]) / (X[k] - X[k - 1]));
  for (; k + 7 <= to; k += 8) {
    const __m512d xl = _mm512_loadu_pd(X + k - 1), xk = _mm512_loadu_pd(X + k),
                  xr = _mm512_loadu_pd(X + k + 1);
    const __m512d yk = _mm512_loadu_pd(Y + k), yr = _mm512_loadu_pd(Y + k + 1);
    const __m512d h0 = _mm512_sub_pd(xk, xl), h1 = _mm512_sub_pd(xr, xk);
    const __m512d d1 = _mm512_div_pd(_mm512_sub_pd(yr, yk), h1);
    // d0 of lane j is d1 of lane j - 1 (lane 0: the last lane of the group before).
    const __m512d d0 = _mm512_castsi512_pd(
        _mm512_maskz_alignr_epi64(0xff, _mm512_castpd_si512(d1), _mm512_castpd_si512(before), 7));
    before = d1;
    const __mmask8 flat = _mm512_cmp_pd_mask(_mm512_mul_pd(d0, d1), zero, _CMP_LE_OQ);
    if (flat == 0xff) {
      _mm512_storeu_pd(s0 + k, zero);
      _mm512_storeu_pd(t + k, zero);
      continue;
    }
    const __m512d w0 = _mm512_add_pd(_mm512_mul_pd(two, h1), h0),
                  w1 = _mm512_add_pd(h1, _mm512_mul_pd(two, h0));
    const __m512d v = _mm512_mask_blend_pd(
        flat,
        _mm512_div_pd(_mm512_add_pd(w0, w1), _mm512_add_pd(_mm512_div_pd(w0, d0), _mm512_div_pd(w1, d1))),
        zero);
    _mm512_storeu_pd(s0 + k, _mm512_mul_pd(v, h1));
    _mm512_storeu_pd(t + k, _mm512_mul_pd(v, h0));
  }
  return k;
}

// The cubics of new points from..to, each in its own old interval (the per-point arrays of the
// interval's left end, width, end values and slopes times width), four at a time: CubicRunWide's
// operations lane by lane, so each value is CubicAt's bits.  Returns the first point left.
struct CubicPoints {
  const double *Xk, *h, *Yk, *Yk1, *s0, *s1;
};
__attribute__((target("avx"))) int CubicPointsWide(const CubicPoints& q, const float* x, float* y, int from,
                                                   int to) {
  int c = from;
  for (; c + 3 <= to; c += 4) {
    const __m256d t =
        _mm256_div_pd(_mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(x + c)), _mm256_loadu_pd(q.Xk + c)),
                      _mm256_loadu_pd(q.h + c));
    const __m256d v = CubicLanes(t, _mm256_loadu_pd(q.Yk + c), _mm256_loadu_pd(q.s0 + c),
                                 _mm256_loadu_pd(q.Yk1 + c), _mm256_loadu_pd(q.s1 + c));
    _mm_storeu_ps(y + c, _mm256_cvtpd_ps(v));
  }
  return c;
}

// The common case of a Lamm solution put onto a scan's radii: new points ascending inside a
// strictly ascending old range.  Every point's interval is the one the search of
// InterpolateMonotoneCubicFD finds, each slope is MonotoneSlope's and each value CubicAt's: the
// slopes of all intervals used come first, four at a time, then the points' cubics four at a time.
void MonotoneCubicAscendingWide(int m, const float* x, float* y, int N, const double* X, const double* Y) {
  thread_local std::vector<int> interval;
  thread_local std::vector<double> slope, fields;
  interval.resize(static_cast<std::size_t>(m) + 1);
  int k = 1;
  for (int c = 1; c <= m; ++c) {
    const double at = x[c];
    while (k < N - 1 && X[k + 1] < at) ++k;
    interval[c] = k;
  }
  const int lo = interval[1], hi = interval[m] + 1;  // the old points whose slopes are used
  slope.resize(static_cast<std::size_t>(N) + 1);
  int j = lo;
  if (j == 1) slope[j++] = MonotoneSlope(1, N, X, Y);
  const int innerEnd = std::min(hi, N - 1);
  if (j <= innerEnd) j = InnerSlopesWide<false>(X, Y, slope.data(), nullptr, nullptr, j, innerEnd);
  for (; j <= hi; ++j) slope[j] = MonotoneSlope(j, N, X, Y);
  const std::size_t stride = static_cast<std::size_t>(m) + 1;
  fields.resize(6 * stride);
  double* f = fields.data();
  const CubicPoints q{f, f + stride, f + 2 * stride, f + 3 * stride, f + 4 * stride, f + 5 * stride};
  double *Xk = f, *h = f + stride, *Yk = f + 2 * stride, *Yk1 = f + 3 * stride, *s0 = f + 4 * stride,
         *s1 = f + 5 * stride;
  for (int c = 1; c <= m; ++c) {
    const int i = interval[c];
    const double width = X[i + 1] - X[i];
    Xk[c] = X[i];
    h[c] = width;
    Yk[c] = Y[i];
    Yk1[c] = Y[i + 1];
    s0[c] = slope[i] * width;
    s1[c] = slope[i + 1] * width;
  }
  int c = CubicPointsWide(q, x, y, 1, m);
  for (; c <= m; ++c) y[c] = CubicAt(CubicInterval{Xk[c], h[c], Yk[c], Yk1[c], s0[c], s1[c]}, x[c]);
}
#endif

}  // namespace

bool SetWideMonotoneCubic(bool on) {
  const bool previous = useWideCubic;
  useWideCubic = on;
  return previous;
}

bool SetMonotoneCubicAvx512(bool on) {
  const bool previous = useAvx512Cubic;
  useAvx512Cubic = on;
  return previous;
}

void InterpolateMonotoneCubicFD(int m, const float* x, float* y, int N, const double* X, const double* Y) {
  if (m < 5 || N < 5) return;
  // The straight line first gives the points the cubic leaves alone: those outside the old range,
  // those that are not a number and those in an interval of no width.  When there is none (new
  // points ascending inside a strictly ascending old range), every point it would write is
  // written again below, and it is left out.
  bool cubicEverywhere = x[1] >= X[1] && x[m] <= X[N];
  for (int c = 2; cubicEverywhere && c <= m; ++c) cubicEverywhere = x[c] >= x[c - 1];
  for (int k = 2; cubicEverywhere && k <= N; ++k) cubicEverywhere = X[k] > X[k - 1];
  if (!cubicEverywhere) InterpolateCurveFD(m, x, y, N, X, Y);
  if (x[m] < X[1] || X[N] < x[1] || x[5] > X[N - 4]) return;
#if defined(__x86_64__)
  if (cubicEverywhere && useWideCubic && HasAvx()) {
    MonotoneCubicAscendingWide(m, x, y, N, X, Y);
    return;
  }
#endif
  int k = 1;  // interval [X[k], X[k+1]]
  // The slopes at both ends of the last interval used: the new points are usually many to an
  // interval, or move on to the next one, whose left slope is the last right one.  The slope of a
  // point does not depend on where it was asked for, so reusing it changes no digit.
  int slopeAt = 0;  // the slopes below belong to old points slopeAt and slopeAt + 1 (0: none)
  double left = 0, right = 0;
  for (int c = 1; c <= m;) {
    const double at = x[c];
    if (!(at >= X[1] && at <= X[N])) {  // also skips a point that is not a number
      ++c;
      continue;
    }
    while (k < N - 1 && X[k + 1] < at) ++k;
    while (k > 1 && X[k] > at) --k;
    const double h = X[k + 1] - X[k];
    if (!(h > 0)) {
      ++c;
      continue;
    }
    if (k != slopeAt) {
      left = slopeAt != 0 && k == slopeAt + 1 ? right : MonotoneSlope(k, N, X, Y);
      right = MonotoneSlope(k + 1, N, X, Y);
      slopeAt = k;
    }
    // The new points that follow in the same interval: for each, the tests and searches above
    // would keep this k, so they take this interval's cubic together.
    // The first point of the run passed X[1] and X[N], and h > 0: all four bounds are numbers, so
    // the two below test what the four comparisons test.
    const double lowest = std::max(X[1], X[k]), highest = std::min(X[N], X[k + 1]);
    int last = c;
    while (last < m) {
      const double next = x[last + 1];
      if (!(next >= lowest && next <= highest)) break;
      ++last;
    }
    const CubicInterval q{X[k], h, Y[k], Y[k + 1], left * h, right * h};
    int from = c;
#if defined(__x86_64__)
    if (useWideCubic && last - from >= 3 && HasAvx()) from = CubicRunWide(q, x, y, from, last);
#endif
    for (; from <= last; ++from) y[from] = CubicAt(q, x[from]);
    c = last + 1;
  }
}

bool MonotoneCubicPlan::MadeFor(int m, const float* x, int N, const double* X) const {
  // The same bits: the copies were made from such arrays.
  return static_cast<int>(x_.size()) == m + 1 && static_cast<int>(X_.size()) == N + 1 && m > 0 && N > 0 &&
         std::memcmp(x + 1, x_.data() + 1, sizeof(float) * static_cast<std::size_t>(m)) == 0 &&
         std::memcmp(X + 1, X_.data() + 1, sizeof(double) * static_cast<std::size_t>(N)) == 0;
}

bool MonotoneCubicPlan::Make(int m, const float* x, int N, const double* X) {
  x_.assign(x, x + m + 1);
  X_.assign(X, X + N + 1);
  x_[0] = 0;
  X_[0] = 0;
  // Where InterpolateMonotoneCubicFD writes every point with the cubic (the conditions of its wide
  // path), the plan serves; elsewhere that routine is called.
  served_ = m >= 5 && N >= 5 && x[1] >= X[1] && x[m] <= X[N] && x[5] <= X[N - 4];
  for (int c = 2; served_ && c <= m; ++c) served_ = x[c] >= x[c - 1];
  for (int k = 2; served_ && k <= N; ++k) served_ = X[k] > X[k - 1];
  if (!served_) return false;
  const std::size_t size = static_cast<std::size_t>(m) + 1;
  interval_.resize(size);
  position_.resize(size);
  int k = 1;
  for (int c = 1; c <= m; ++c) {
    const double at = x[c];
    while (k < N - 1 && X[k + 1] < at) ++k;
    interval_[c] = k;
    position_[c] = (at - X[k]) / (X[k + 1] - X[k]);  // as CubicAt finds it
  }
  // The weights of every point's end values and slopes, in groups of four points (weight j of
  // point c at 16 ((c - 1) / 4) + 4 j + (c - 1) % 4), each formed as CubicAt forms it.
  weights_.assign(16 * ((size + 2) / 4), 0.0);
  for (int c = 1; c <= m; ++c) {
    const HermiteWeights h = HermiteWeightsAt(position_[c]);
    double* w = weights_.data() + 16 * ((c - 1) / 4) + (c - 1) % 4;
    w[0] = h.a;
    w[4] = h.b;
    w[8] = h.d;
    w[12] = h.e;
  }
  // The groups of eight points whose intervals' two end points lie within sixteen old points
  // base..base+15 of the curve (base the first point's interval): their values and slopes are
  // taken from those sixteen by the points' offsets.  Other groups (-1) go point by point.
  const int groups = m / 8;
  groupBase_.assign(static_cast<std::size_t>(groups), -1);
  offset_.assign(size + 8, 0);
  for (int g = 0; g < groups; ++g) {
    const int c0 = 1 + 8 * g, base = interval_[c0];
    if (interval_[c0 + 7] + 1 - base > 15 || base + 15 > N) continue;
    groupBase_[g] = base;
    for (int j = 0; j < 8; ++j) offset_[c0 + j] = static_cast<std::uint8_t>(interval_[c0 + j] - base);
  }
  slopeFrom_ = interval_[1];
  slopeTo_ = interval_[m] + 1;
  s0_.assign(static_cast<std::size_t>(N) + 1, 0.0);
  t_.assign(static_cast<std::size_t>(N) + 1, 0.0);
  return true;
}

namespace {

// A plan's points (their intervals, places and Hermite weights, laid out as MonotoneCubicPlan::Make
// lays them out) and the curve's values and slopes times widths (see MonotoneCubicPlan::Apply).
struct PlannedPoints {
  const int* interval;
  const double *position, *weights;
  const double *Y, *s0, *t;
};

// The cubic at point c: its interval's end values and slopes times the point's Hermite weights,
// summed in CubicAt's order.
inline float PlannedPoint(const PlannedPoints& p, int c) {
  const int k = p.interval[c];
  const double* w = p.weights + 16 * ((c - 1) / 4) + (c - 1) % 4;
  const double value = w[0] * p.Y[k] + w[4] * p.s0[k] + w[8] * p.Y[k + 1] + w[12] * p.t[k + 1];
  return static_cast<float>(value);
}

#if defined(__x86_64__)
// The groups of eight points 1.., each with its sixteen old points from base[g] (or point by point
// where base[g] < 0): the end values and slopes of the points' intervals picked from two registers
// each by the offsets, the Hermite weights formed from the places lane by lane as Make forms them,
// and the products summed in PlannedPoint's order, so the same bits.  Returns the first point left.
__attribute__((target("avx512f,avx512dq"))) int PlannedGroupsWide8(const PlannedPoints& p, const int* base,
                                                                   const std::uint8_t* offset, int groups,
                                                                   float* y) {
  const double *Y = p.Y, *s0v = p.s0, *tv = p.t, *position = p.position;
  const __m512i one = _mm512_set1_epi64(1);
  const __m512d two = _mm512_set1_pd(2), three = _mm512_set1_pd(3), minusTwo = _mm512_set1_pd(-2),
                unit = _mm512_set1_pd(1);
  for (int g = 0; g < groups; ++g) {
    const int c = 1 + 8 * g, from = base[g];
    if (from < 0) {
      for (int j = c; j < c + 8; ++j) y[j] = PlannedPoint(p, j);
      continue;
    }
    const __m512i at =
        _mm512_maskz_cvtepu8_epi64(0xff, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(offset + c)));
    const __m512i next = _mm512_add_epi64(at, one);
    const __m512d yLow = _mm512_loadu_pd(Y + from), yHigh = _mm512_loadu_pd(Y + from + 8);
    const __m512d yk = _mm512_permutex2var_pd(yLow, at, yHigh),
                  yk1 = _mm512_permutex2var_pd(yLow, next, yHigh);
    const __m512d s0 =
        _mm512_permutex2var_pd(_mm512_loadu_pd(s0v + from), at, _mm512_loadu_pd(s0v + from + 8));
    const __m512d s1 =
        _mm512_permutex2var_pd(_mm512_loadu_pd(tv + from), next, _mm512_loadu_pd(tv + from + 8));
    const __m512d t = _mm512_loadu_pd(position + c);
    const __m512d t2 = _mm512_mul_pd(t, t);
    const __m512d t3 = _mm512_mul_pd(t2, t);
    const __m512d a = _mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(two, t3), _mm512_mul_pd(three, t2)), unit);
    const __m512d b = _mm512_add_pd(_mm512_sub_pd(t3, _mm512_mul_pd(two, t2)), t);
    const __m512d d = _mm512_add_pd(_mm512_mul_pd(minusTwo, t3), _mm512_mul_pd(three, t2));
    const __m512d e = _mm512_sub_pd(t3, t2);
    __m512d v = _mm512_add_pd(_mm512_mul_pd(a, yk), _mm512_mul_pd(b, s0));
    v = _mm512_add_pd(v, _mm512_mul_pd(d, yk1));
    v = _mm512_add_pd(v, _mm512_mul_pd(e, s1));
    // (The masked forms here: GCC 12 warns of the undefined register the plain ones start from.)
    _mm256_storeu_ps(y + c, _mm512_maskz_cvtpd_ps(0xff, v));
  }
  return 1 + 8 * groups;
}

// PlannedPoint four points at a time from point c while a whole four are left up to m, with the
// plan's weights of the points (laid out four by four): the same products summed in the same
// order, so the same bits.  Returns the first point left.
__attribute__((target("avx"))) int PlannedPointsWide4(const PlannedPoints& p, int c, int m, float* y) {
  const int* interval = p.interval;
  const double *Y = p.Y, *s0v = p.s0, *tv = p.t;
  for (; c + 3 <= m; c += 4) {
    const int k0 = interval[c], k1 = interval[c + 1], k2 = interval[c + 2], k3 = interval[c + 3];
    const __m256d yk = _mm256_setr_pd(Y[k0], Y[k1], Y[k2], Y[k3]);
    const __m256d yk1 = _mm256_setr_pd(Y[k0 + 1], Y[k1 + 1], Y[k2 + 1], Y[k3 + 1]);
    const __m256d s0 = _mm256_setr_pd(s0v[k0], s0v[k1], s0v[k2], s0v[k3]);
    const __m256d s1 = _mm256_setr_pd(tv[k0 + 1], tv[k1 + 1], tv[k2 + 1], tv[k3 + 1]);
    const double* w = p.weights + 4 * (c - 1);
    __m256d v =
        _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(w), yk), _mm256_mul_pd(_mm256_loadu_pd(w + 4), s0));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(w + 8), yk1));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(w + 12), s1));
    _mm_storeu_ps(y + c, _mm256_cvtpd_ps(v));
  }
  return c;
}
#endif

}  // namespace

void MonotoneCubicPlan::Apply(const double* Y, float* y) {
  const int N = static_cast<int>(X_.size()) - 1, m = static_cast<int>(x_.size()) - 1;
  const double* X = X_.data();
  // Each old point's slope times the widths of its intervals: s0 for the interval it starts,
  // t for the one it ends (each the product slope * width the cubic of a point takes).
  double *s0 = s0_.data(), *t = t_.data();
  auto scaledSlope = [&](int k) {
    const double slope = MonotoneSlope(k, N, X, Y);
    if (k < N) s0[k] = slope * (X[k + 1] - X[k]);
    if (k > 1) t[k] = slope * (X[k] - X[k - 1]);
  };
  int j = slopeFrom_;
  if (j == 1) scaledSlope(j++);
  const int innerEnd = std::min(slopeTo_, N - 1);
#if defined(__x86_64__)
  const bool avx512 = HasAvx512();
  if (j <= innerEnd && avx512) j = InnerScaledSlopesWide8(X, Y, s0, t, j, innerEnd);
  if (j <= innerEnd && useWideCubic && HasAvx()) j = InnerSlopesWide<true>(X, Y, nullptr, s0, t, j, innerEnd);
#endif
  for (; j <= slopeTo_; ++j) scaledSlope(j);
  const PlannedPoints p{interval_.data(), position_.data(), weights_.data(), Y, s0, t};
  int c = 1;
#if defined(__x86_64__)
  if (avx512)
    c = PlannedGroupsWide8(p, groupBase_.data(), offset_.data(), static_cast<int>(groupBase_.size()), y);
  // (c is 1 more than a multiple of eight: the four-point groups of the weights' layout.)
  if (useWideCubic && HasAvx()) c = PlannedPointsWide4(p, c, m, y);
#endif
  for (; c <= m; ++c) y[c] = PlannedPoint(p, c);
}

void MonotoneCubicPlan::Interpolate(int m, const float* x, float* y, int N, const double* X,
                                    const double* Y) {
  if (!MadeFor(m, x, N, X)) Make(m, x, N, X);
  if (served_)
    Apply(Y, y);
  else
    InterpolateMonotoneCubicFD(m, x, y, N, X, Y);
}

void InterpolateCurveDF(int m, const double* x, double* y, int N, const float* X, const float* Y) {
  Interpolate<false>(m, x, y, N, X, Y);
}
void InterpolateCurveDD(int m, const double* x, double* y, int N, const double* X, const double* Y) {
  Interpolate<false>(m, x, y, N, X, Y);
}
