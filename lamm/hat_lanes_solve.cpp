// The four lanes of a tridiagonal solve in one vector register each step down and up the lanes.
// The derivation and the joins are those of tridiagonal_lanes.cpp; this file only changes where
// the values live, so each step below names the step of the plain lanes it repeats.

#include "lamm/hat_lanes_solve.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "lamm/tridiagonal_lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int K = TridiagonalLanes::kLanes;
static_assert(K == 4, "one vector of four doubles holds the lanes");

inline bool Within1(double v) { return std::fabs(v) <= 1.0; }
inline bool Finite(double v) { return std::fabs(v) <= DBL_MAX; }

}  // namespace

bool HatLanesSolver::Available() {
#if defined(__x86_64__)
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
#else
  return false;
#endif
}

void HatLanesSolver::Reserve(int n) {
  if (static_cast<int>(mult_.size()) >= n + K) return;
  for (auto* v : {&mult_, &own_, &before_, &after_, &leadMult_, &leadOwn_, &leadBefore_, &leadAfter_})
    v->assign(n + K, 0.0);
}

#if defined(__x86_64__)
namespace {

__attribute__((target("avx"), always_inline)) inline __m256d Gather(const double* v, const int* s, int t) {
  return _mm256_set_pd(v[s[3] + t], v[s[2] + t], v[s[1] + t], v[s[0] + t]);
}

__attribute__((target("avx"), always_inline)) inline void Scatter(__m256d v, const int* s, int t,
                                                                  double* out) {
  const __m128d a = _mm256_castpd256_pd128(v), b = _mm256_extractf128_pd(v, 1);
  _mm_storel_pd(out + s[0] + t, a);
  _mm_storeh_pd(out + s[1] + t, a);
  _mm_storel_pd(out + s[2] + t, b);
  _mm_storeh_pd(out + s[3] + t, b);
}

// |v| <= bound for every lane (false for NaN).
__attribute__((target("avx"), always_inline)) inline __m256d WithinMask(__m256d v, __m256d bound) {
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
  return _mm256_cmp_pd(magnitude, bound, _CMP_LE_OQ);
}

struct LaneArrays {
  double *mult, *own, *before, *after;
};

// Down the lanes from row t = 1 of each lane (row 0 is done, its state in inv, own, before):
// next() of the plain lanes, four lanes at once.  Returns false where that would have declined.
__attribute__((target("avx"))) bool DownWide(ConstBandTriple band, const double* rhs, const int* s, int len,
                                             LaneArrays a, __m256d* invInOut) {
  const __m256d one = _mm256_set1_pd(1.0), big = _mm256_set1_pd(DBL_MAX), sign = _mm256_set1_pd(-0.0);
  __m256d inv = *invInOut, own = _mm256_loadu_pd(a.own), bef = _mm256_loadu_pd(a.before);
  __m256d ok = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  for (int t = 1; t < len; ++t) {
    const __m256d up = Gather(band.upper, s, t - 1), lo = Gather(band.lower, s, t),
                  d = Gather(band.diag, s, t), r = Gather(rhs, s, t);
    const __m256d mi = _mm256_mul_pd(up, inv);
    inv = _mm256_div_pd(one, _mm256_sub_pd(d, _mm256_mul_pd(lo, mi)));
    own = _mm256_mul_pd(_mm256_sub_pd(r, _mm256_mul_pd(lo, own)), inv);
    bef = _mm256_mul_pd(_mm256_xor_pd(_mm256_mul_pd(lo, inv), sign), bef);
    const int k = K * t;
    _mm256_storeu_pd(a.mult + k, mi);
    _mm256_storeu_pd(a.own + k, own);
    _mm256_storeu_pd(a.before + k, bef);
    ok = _mm256_and_pd(
        ok, _mm256_and_pd(_mm256_and_pd(WithinMask(mi, one), WithinMask(bef, one)), WithinMask(inv, big)));
  }
  *invInOut = inv;
  return _mm256_movemask_pd(ok) == 0xf;
}

// Up the lanes from row t = len - 2 of each lane: own and before less the multiplier times the row
// below, after the negated multiplier times the row below, as the plain lanes do.
__attribute__((target("avx"))) void UpWide(int len, LaneArrays a) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  const int e = K * (len - 1);
  __m256d own = _mm256_loadu_pd(a.own + e), bef = _mm256_loadu_pd(a.before + e),
          aft = _mm256_loadu_pd(a.after + e);
  for (int t = len - 2; t >= 0; --t) {
    const int k = K * t;
    const __m256d mn = _mm256_loadu_pd(a.mult + k + K);
    own = _mm256_sub_pd(_mm256_loadu_pd(a.own + k), _mm256_mul_pd(mn, own));
    bef = _mm256_sub_pd(_mm256_loadu_pd(a.before + k), _mm256_mul_pd(mn, bef));
    aft = _mm256_mul_pd(_mm256_xor_pd(mn, sign), aft);
    _mm256_storeu_pd(a.own + k, own);
    _mm256_storeu_pd(a.before + k, bef);
    _mm256_storeu_pd(a.after + k, aft);
  }
}

// Each lane's share of its neighbours' values, written to x in natural order; the sum of x * 0 over
// the lanes (NaN when a value is not finite).
__attribute__((target("avx"))) double ShareWide(LaneArrays a, const int* s, int len, __m256d valueBefore,
                                                __m256d valueAfter, double* x) {
  const __m256d zero = _mm256_setzero_pd();
  __m256d nonFinite = zero;
  for (int t = 0; t < len; ++t) {
    const int k = K * t;
    const __m256d v = _mm256_sub_pd(
        _mm256_sub_pd(_mm256_loadu_pd(a.own + k), _mm256_mul_pd(_mm256_loadu_pd(a.before + k), valueBefore)),
        _mm256_mul_pd(_mm256_loadu_pd(a.after + k), valueAfter));
    Scatter(v, s, t, x);
    nonFinite = _mm256_add_pd(nonFinite, _mm256_mul_pd(v, zero));
  }
  double n[4];
  _mm256_storeu_pd(n, nonFinite);
  return n[0] + n[1] + n[2] + n[3];
}

// The whole solve with the lanes in vectors; lead: the first lane's leftover rows in natural order.
__attribute__((target("avx"))) int SolveWide(ConstBandTriple band, const double* rhs, double* x, int n,
                                             LaneArrays lanes, LaneArrays lead) {
  const double *lo = band.lower, *d = band.diag, *up = band.upper;
  const int len = n / K, rem = n - K * len;
  // Row t of lane j is row start[j] + t (the first lane's leftover rows 1..rem come before it).
  int start[K];
  for (int j = 0; j < K; ++j) start[j] = rem + 1 + j * len;
  double *lm = lead.mult, *lown = lead.own, *lbef = lead.before, *laft = lead.after;
  // Values of a row by its number, wherever it lives.
  auto at = [&](double* leadRows, double* lane, int i) -> double& {
    if (i <= rem) return leadRows[i];
    const int j = std::min(K - 1, (i - rem - 1) / len);
    return lane[K * (i - start[j]) + j];
  };

  bool ok = true;
  double inv[K], own[K], bef[K];
  // The first lane's leftover rows, and row 0 of every lane: start() and next() of the plain lanes.
  if (rem > 0) {
    inv[0] = 1 / d[1];
    ok &= Finite(inv[0]);
    lm[1] = 0;
    own[0] = lown[1] = rhs[1] * inv[0];
    bef[0] = lbef[1] = 0.0;
    ok &= Within1(0.0);
    for (int i = 2; i <= rem + 1; ++i) {
      const double mi = up[i - 1] * inv[0];
      const double iv = 1 / (d[i] - lo[i] * mi);
      inv[0] = iv;
      own[0] = (rhs[i] - lo[i] * own[0]) * iv;
      bef[0] = -(lo[i] * iv) * bef[0];
      ok &= Within1(mi) & Within1(bef[0]) & Finite(iv);
      if (i <= rem) {
        lm[i] = mi;
        lown[i] = own[0];
        lbef[i] = bef[0];
      } else {
        lanes.mult[0] = mi;
        lanes.own[0] = own[0];
        lanes.before[0] = bef[0];
      }
    }
  }
  for (int j = rem > 0 ? 1 : 0; j < K; ++j) {
    const int i = start[j];
    inv[j] = 1 / d[i];
    ok &= Finite(inv[j]);
    lanes.mult[j] = 0;
    own[j] = lanes.own[j] = rhs[i] * inv[j];
    const double l = j == 0 ? 0.0 : lo[i] * inv[j];
    ok &= Within1(l);
    bef[j] = lanes.before[j] = l;
  }
  if (!ok) return TridiagonalLanes::kDeclined;
  __m256d invLast = _mm256_loadu_pd(inv);
  if (!DownWide(band, rhs, start, len, lanes, &invLast)) return TridiagonalLanes::kDeclined;

  // Up the lanes: after at each lane's last row, then the rows above it.
  {
    double invAt[K];
    _mm256_storeu_pd(invAt, invLast);
    const int e = K * (len - 1);
    for (int j = 0; j < K; ++j) lanes.after[e + j] = j + 1 < K ? up[start[j] + len - 1] * invAt[j] : 0.0;
  }
  UpWide(len, lanes);
  for (int i = rem; i >= 1; --i) {
    const double mn = at(lm, lanes.mult, i + 1);
    lown[i] -= mn * at(lown, lanes.own, i + 1);
    lbef[i] -= mn * at(lbef, lanes.before, i + 1);
    laft[i] = -mn * at(laft, lanes.after, i + 1);
  }

  // The end values, as the plain lanes join them.
  double a[K], b[K], alpha[K], beta[K];
  double alphaUp = 0, betaUp = 0;
  for (int j = 0; j < K; ++j) {
    const int s = j == 0 ? 1 : start[j], e = start[j] + len - 1;
    const double befS = at(lbef, lanes.before, s), befE = at(lbef, lanes.before, e);
    const double delta = 1 - befS * betaUp;
    if (!(std::fabs(delta) >= 0.01) || !Finite(delta)) return TridiagonalLanes::kDeclined;
    a[j] = (at(lown, lanes.own, s) - befS * alphaUp) / delta;
    b[j] = at(laft, lanes.after, s) / delta;
    alpha[j] = at(lown, lanes.own, e) - befE * alphaUp + befE * betaUp * a[j];
    beta[j] = at(laft, lanes.after, e) + befE * betaUp * b[j];
    alphaUp = alpha[j];
    betaUp = beta[j];
  }
  double top[K + 1], bottom[K];
  top[K] = 0;
  for (int j = K - 1; j >= 0; --j) {
    top[j] = a[j] - b[j] * top[j + 1];
    bottom[j] = alpha[j] - beta[j] * top[j + 1];
  }

  double nonFinite = 0;
  for (int i = 1; i <= rem; ++i) {
    x[i] = lown[i] - lbef[i] * 0.0 - laft[i] * top[1];
    nonFinite += x[i] * 0.0;
  }
  nonFinite += ShareWide(lanes, start, len, _mm256_set_pd(bottom[2], bottom[1], bottom[0], 0.0),
                         _mm256_set_pd(top[4], top[3], top[2], top[1]), x);
  return nonFinite == 0 ? TridiagonalLanes::kSolved : TridiagonalLanes::kNotFinite;
}

}  // namespace

int HatLanesSolver::Solve(ConstBandTriple band, const double* rhs, double* x, int n) {
  if (n < K * TridiagonalLanes::kShortestLane || !Available()) return TridiagonalLanes::kDeclined;
  Reserve(n);
  return SolveWide(band, rhs, x, n, {mult_.data(), own_.data(), before_.data(), after_.data()},
                   {leadMult_.data(), leadOwn_.data(), leadBefore_.data(), leadAfter_.data()});
}
#else
int HatLanesSolver::Solve(ConstBandTriple, const double*, double*, int) {
  return TridiagonalLanes::kDeclined;
}
#endif
