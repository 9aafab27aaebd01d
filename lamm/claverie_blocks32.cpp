// The substitutions 32 rows at a time (claverie_blocks32.h).
//
// Forward, block from row s: group k holds rows g = s + 4k .. g + 3.  Each group forms its rows from
// its own right-hand sides, the recurrence started from 0 (a0..a3, as the four-row substitution),
// and a row owes to the unknown u_(g-1) before the group: -subInv_g, fwd2_(g+1), fwd3_(g+2) and
// f_k = fwd4_(g+3).  The groups' last unknowns follow u_k = a3_k + f_k u_(k-1) (u_(-1) the unknown
// before the block); as a prefix scan: p = a3, then p_k += f_k p_(k-1) (k >= 1), p_k += m2_k p_(k-2)
// (k >= 2), p_k += m3_k p_(k-4) (k >= 4), each step on the values of the step before, with m2_k =
// f_k f_(k-1) and m3_k = m2_k m2_(k-2), and u_k = p_k + P_k u_(-1) with P the products of the f
// in the same three steps.  The back substitution alike from the top group down, with gam and h_k =
// back4 of the group's lowest row.
//
// Layout, lane k of each row of eight.  Forward: inv of rows g + j at 8j, subInv at 32 + 8j, fwd2
// of g + 1, fwd3 of g + 2 and f_k at 64, 72, 80; the scan's multipliers (zero where a lane takes
// nothing) at 88, 96, 104 and P at 112.  Back (t = g + 3 the group's top row): gam of rows t, t - 1,
// t - 2 and t + 1 at 0, 8, 16, 24; back2 of t - 1, back3 of t - 2 and h_k at 32, 40, 48; the scan
// from lane 7 down at 56, 64, 72 and its products at 80.

#include "lamm/claverie_blocks32.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "lamm/claverie_rows.h"
#include "lamm/vector_rows.h"

namespace claverie_blocks32 {
namespace {

using claverie_rows::kWide32BackBlock;
using claverie_rows::kWide32ForwardBlock;
#if defined(__x86_64__)
using vector_rows::RowAfter4;
using vector_rows::RowBefore4;
using vector_rows::RowsAhead;
using vector_rows::RowsBefore;
using vector_rows::Transpose4;
using vector_rows::TwoRowsAfter4;
using vector_rows::TwoRowsBefore4;
#endif

// The scan's steps: the lane a step adds from, and (forward; back mirrored) the first lane it
// changes; the multipliers' offsets.
constexpr int kSteps[3] = {1, 2, 4};
constexpr int kForwardScan[3] = {88, 96, 104};
constexpr int kForwardProducts = 112;
constexpr int kBackScan[3] = {56, 64, 72};
constexpr int kBackProducts = 80;

// Whether every form takes the block from row i forward (a laid-out block ending before row n), and
// the block whose top row is top back (one within rows first..n-1): which blocks go as blocks
// decides the bits, so all forms ask here.
inline bool ForwardFits(int i, int blocks, int n) { return ((i - 1) >> 5) < blocks && i + 31 <= n - 1; }
inline bool BackFits(int top, int blocks, int first, int n) {
  return top >= 32 && (top >> 5) - 1 < blocks && top <= n - 1 && top - 31 >= first;
}

// ---- plain --------------------------------------------------------------------------------------

void LayOutBlock(const FactorArrays& f, double* w, double* v, int start) {
  for (int k = 0; k < 8; ++k) {
    const int g = start + 4 * k, t = g + 3;
    for (int j = 0; j < 4; ++j) {
      w[8 * j + k] = f.inv[g + j];
      w[32 + 8 * j + k] = f.subInv[g + j];
    }
    w[64 + k] = f.fwd2[g + 1];
    w[72 + k] = f.fwd3[g + 2];
    w[80 + k] = f.fwd4[g + 3];
    v[k] = f.gam[t];
    v[8 + k] = f.gam[t - 1];
    v[16 + k] = f.gam[t - 2];
    v[24 + k] = f.gam[t + 1];
    v[32 + k] = f.back2[t - 1];
    v[40 + k] = f.back3[t - 2];
    v[48 + k] = f.back4[t - 3];
  }
  // The multipliers of step 1 are the f and h themselves; those of the later steps and the
  // products are the scan of products q_k *= q_(k-step) (back: h_k *= h_(k+step)).
  double q[8], h[8];
  for (int k = 0; k < 8; ++k) {
    q[k] = w[80 + k];
    h[k] = v[48 + k];
    w[kForwardScan[0] + k] = k >= 1 ? q[k] : 0.0;
    v[kBackScan[0] + k] = k <= 6 ? h[k] : 0.0;
  }
  for (int s = 0; s < 3; ++s) {
    const int step = kSteps[s];
    for (int k = 7; k >= step; --k) q[k] = q[k] * q[k - step];
    for (int k = 0; k + step <= 7; ++k) h[k] = h[k] * h[k + step];
    double* mf = w + (s < 2 ? kForwardScan[s + 1] : kForwardProducts);
    double* mb = v + (s < 2 ? kBackScan[s + 1] : kBackProducts);
    for (int k = 0; k < 8; ++k) {
      mf[k] = s == 2 || k >= 2 * step ? q[k] : 0.0;
      mb[k] = s == 2 || k <= 7 - 2 * step ? h[k] : 0.0;
    }
  }
}

// Row i of the right-hand side.
inline double RhsOf(const RhsSource& src, int i) {
  if (src.rhs) return src.rhs[i];
  double v = src.bDiag[i] * src.old[i];
  v += src.bSub[i] * src.old[i - 1];
  v += src.bSuper[i] * src.old[i + 1];
  return v;
}

void ForwardBlock(const double* w, const RhsSource& src, double& u, double* result, int s) {
  double a0[8], a1[8], a2[8], p[8];
  for (int k = 0; k < 8; ++k) {
    const int g = s + 4 * k;
    a0[k] = RhsOf(src, g) * w[k];
    a1[k] = RhsOf(src, g + 1) * w[8 + k] - w[40 + k] * a0[k];
    a2[k] = RhsOf(src, g + 2) * w[16 + k] - w[48 + k] * a1[k];
    p[k] = RhsOf(src, g + 3) * w[24 + k] - w[56 + k] * a2[k];
  }
  for (int step = 0; step < 3; ++step) {
    const double* m = w + kForwardScan[step];
    for (int k = 7; k >= kSteps[step]; --k) p[k] = p[k] + m[k] * p[k - kSteps[step]];
  }
  const double before = u;
  for (int k = 0; k < 8; ++k) p[k] = p[k] + w[kForwardProducts + k] * before;
  for (int k = 0; k < 8; ++k) {
    const int g = s + 4 * k;
    const double b = k == 0 ? before : p[k - 1];
    result[g] = a0[k] - w[32 + k] * b;
    result[g + 1] = a1[k] + w[64 + k] * b;
    result[g + 2] = a2[k] + w[72 + k] * b;
    result[g + 3] = p[k];
  }
  u = p[7];
}

void BackBlock(const double* v, double& u, double* result, int s) {
  double b0[8], b1[8], b2[8], p[8];
  for (int k = 0; k < 8; ++k) {
    const int t = s + 4 * k + 3;
    b0[k] = result[t];
    b1[k] = result[t - 1] - v[k] * b0[k];
    b2[k] = result[t - 2] - v[8 + k] * b1[k];
    p[k] = result[t - 3] - v[16 + k] * b2[k];
  }
  for (int step = 0; step < 3; ++step) {
    const double* m = v + kBackScan[step];
    for (int k = 0; k + kSteps[step] <= 7; ++k) p[k] = p[k] + m[k] * p[k + kSteps[step]];
  }
  const double after = u;
  for (int k = 0; k < 8; ++k) p[k] = p[k] + v[kBackProducts + k] * after;
  for (int k = 0; k < 8; ++k) {
    const int t = s + 4 * k + 3;
    const double a = k == 7 ? after : p[k + 1];
    result[t] = b0[k] - v[24 + k] * a;
    result[t - 1] = b1[k] + v[32 + k] * a;
    result[t - 2] = b2[k] + v[40 + k] * a;
    result[t - 3] = p[k];
  }
  u = p[0];
}

#if defined(__x86_64__)
// ---- AVX: each row of eight lanes as two vectors of four ----------------------------------------

#define RAVLEN_AVX __attribute__((target("avx"), always_inline)) inline

// p + m q in the lanes of mask (bit k lane k), p in the others.
template <int kMask>
RAVLEN_AVX __m256d AddIn(__m256d p, __m256d m, __m256d q) {
  const __m256d sum = _mm256_add_pd(p, _mm256_mul_pd(m, q));
  return kMask == 0xf ? sum : _mm256_blend_pd(p, sum, kMask);
}
template <bool kArray>
RAVLEN_AVX __m256d Rhs4(const RhsSource& src, int i) {
  if (kArray) return _mm256_loadu_pd(src.rhs + i);
  __m256d v = _mm256_mul_pd(_mm256_loadu_pd(src.bDiag + i), _mm256_loadu_pd(src.old + i));
  v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(src.bSub + i), _mm256_loadu_pd(src.old + i - 1)));
  return _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(src.bSuper + i), _mm256_loadu_pd(src.old + i + 1)));
}

// Groups 4h..4h+3 of a forward block from row s: their rows a0..a2 and a3 (from 0).
struct Half4 {
  __m256d a0, a1, a2, a3;
};
template <bool kArray>
RAVLEN_AVX Half4 HalfRows(const double* w, const RhsSource& src, int s, int h) {
  const int o = 4 * h;
  __m256d t0, t1, t2, t3;
  Transpose4(Rhs4<kArray>(src, s + 16 * h), Rhs4<kArray>(src, s + 16 * h + 4), Rhs4<kArray>(src, s + 16 * h + 8),
             Rhs4<kArray>(src, s + 16 * h + 12), t0, t1, t2, t3);
  Half4 r;
  r.a0 = _mm256_mul_pd(t0, _mm256_loadu_pd(w + o));
  r.a1 = _mm256_sub_pd(_mm256_mul_pd(t1, _mm256_loadu_pd(w + 8 + o)), _mm256_mul_pd(_mm256_loadu_pd(w + 40 + o), r.a0));
  r.a2 = _mm256_sub_pd(_mm256_mul_pd(t2, _mm256_loadu_pd(w + 16 + o)), _mm256_mul_pd(_mm256_loadu_pd(w + 48 + o), r.a1));
  r.a3 = _mm256_sub_pd(_mm256_mul_pd(t3, _mm256_loadu_pd(w + 24 + o)), _mm256_mul_pd(_mm256_loadu_pd(w + 56 + o), r.a2));
  return r;
}
// Rows 0-2 of the groups of a half (x.a0..a2) less (row 0) or plus what they owe to the neighbour's
// unknown, by the layout's factors at o0, o1, o2, stored with the last rows to the half's 16 rows:
// forward in that order, back (kBack, rows counted from the group's top) reversed.
template <bool kBack>
RAVLEN_AVX void StoreHalf(const double* f, int o0, int o1, int o2, const Half4& x, __m256d neighbour, __m256d last,
                          double* result, int s, int h) {
  const int o = 4 * h;
  const __m256d q0 = _mm256_sub_pd(x.a0, _mm256_mul_pd(_mm256_loadu_pd(f + o0 + o), neighbour));
  const __m256d q1 = _mm256_add_pd(x.a1, _mm256_mul_pd(_mm256_loadu_pd(f + o1 + o), neighbour));
  const __m256d q2 = _mm256_add_pd(x.a2, _mm256_mul_pd(_mm256_loadu_pd(f + o2 + o), neighbour));
  __m256d c0, c1, c2, c3;
  if (kBack)
    Transpose4(last, q2, q1, q0, c0, c1, c2, c3);
  else
    Transpose4(q0, q1, q2, last, c0, c1, c2, c3);
  double* out = result + s + 16 * h;
  _mm256_storeu_pd(out, c0);
  _mm256_storeu_pd(out + 4, c1);
  _mm256_storeu_pd(out + 8, c2);
  _mm256_storeu_pd(out + 12, c3);
}
RAVLEN_AVX void StoreForwardHalf(const double* w, const Half4& x, __m256d before, __m256d last, double* result,
                                 int s, int h) {
  StoreHalf<false>(w, 32, 64, 72, x, before, last, result, s, h);
}

// Element J of each of the four groups of four rows from p.
template <int J>
RAVLEN_AVX __m256d ElementOfGroups4(const double* p) {
  __m256d c[4];
  Transpose4(_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4), _mm256_loadu_pd(p + 8), _mm256_loadu_pd(p + 12), c[0], c[1],
             c[2], c[3]);
  return c[J];
}
// The element-J rows of the groups of a block from a (four doubles of lanes 0-3, then 4-7).
RAVLEN_AVX void StoreGroups4(double* w, const double* a) {
  for (int h = 0; h < 2; ++h) {
    __m256d c0, c1, c2, c3;
    const double* p = a + 16 * h;
    Transpose4(_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4), _mm256_loadu_pd(p + 8), _mm256_loadu_pd(p + 12), c0, c1,
               c2, c3);
    _mm256_storeu_pd(w + 4 * h, c0);
    _mm256_storeu_pd(w + 8 + 4 * h, c1);
    _mm256_storeu_pd(w + 16 + 4 * h, c2);
    _mm256_storeu_pd(w + 24 + 4 * h, c3);
  }
}

// Element J of the eight groups from p as a row of the layout at dst (lo: lanes 0-3, hi: 4-7).
template <int J>
RAVLEN_AVX void StoreElementRow(double* dst, const double* p, __m256d& lo, __m256d& hi) {
  lo = ElementOfGroups4<J>(p);
  hi = ElementOfGroups4<J>(p + 16);
  _mm256_storeu_pd(dst, lo);
  _mm256_storeu_pd(dst + 4, hi);
}

// LayOutBlock with each row of eight lanes as two vectors: the same values.
__attribute__((target("avx"))) void LayOutBlockAvx(const FactorArrays& f, double* w, double* v, int start) {
  const __m256d zero = _mm256_setzero_pd();
  StoreGroups4(w, f.inv + start);
  StoreGroups4(w + 32, f.subInv + start);
  __m256d fl, fh, hl, hh, unused0, unused1;
  StoreElementRow<1>(w + 64, f.fwd2 + start, unused0, unused1);
  StoreElementRow<2>(w + 72, f.fwd3 + start, unused0, unused1);
  StoreElementRow<3>(w + 80, f.fwd4 + start, fl, fh);
  {
    __m256d l0, l1, l2, l3, h0, h1, h2, h3;
    const double* g = f.gam + start;
    Transpose4(_mm256_loadu_pd(g), _mm256_loadu_pd(g + 4), _mm256_loadu_pd(g + 8), _mm256_loadu_pd(g + 12), l0, l1, l2,
               l3);
    Transpose4(_mm256_loadu_pd(g + 16), _mm256_loadu_pd(g + 20), _mm256_loadu_pd(g + 24), _mm256_loadu_pd(g + 28), h0,
               h1, h2, h3);
    _mm256_storeu_pd(v, l3);
    _mm256_storeu_pd(v + 4, h3);
    _mm256_storeu_pd(v + 8, l2);
    _mm256_storeu_pd(v + 12, h2);
    _mm256_storeu_pd(v + 16, l1);
    _mm256_storeu_pd(v + 20, h1);
    _mm256_storeu_pd(v + 24, RowAfter4(l0, h0));
    _mm256_storeu_pd(v + 28, RowAfter4(h0, _mm256_broadcast_sd(g + 32)));
    StoreElementRow<2>(v + 32, f.back2 + start, unused0, unused1);
    StoreElementRow<1>(v + 40, f.back3 + start, unused0, unused1);
    StoreElementRow<0>(v + 48, f.back4 + start, hl, hh);
  }
  // The scans' multipliers and products (LayOutBlock's scan of products).
  _mm256_storeu_pd(w + 88, _mm256_blend_pd(zero, fl, 0xe));
  _mm256_storeu_pd(w + 92, fh);
  _mm256_storeu_pd(v + 56, hl);
  _mm256_storeu_pd(v + 60, _mm256_blend_pd(zero, hh, 0x7));
  const __m256d ql1 = _mm256_blend_pd(fl, _mm256_mul_pd(fl, RowBefore4(fl, zero)), 0xe);
  const __m256d qh1 = _mm256_mul_pd(fh, RowBefore4(fh, fl));
  const __m256d hl1 = _mm256_mul_pd(hl, RowAfter4(hl, hh));
  const __m256d hh1 = _mm256_blend_pd(hh, _mm256_mul_pd(hh, RowAfter4(hh, zero)), 0x7);
  _mm256_storeu_pd(w + 96, _mm256_blend_pd(zero, ql1, 0xc));
  _mm256_storeu_pd(w + 100, qh1);
  _mm256_storeu_pd(v + 64, hl1);
  _mm256_storeu_pd(v + 68, _mm256_blend_pd(zero, hh1, 0x3));
  const __m256d ql2 = _mm256_blend_pd(ql1, _mm256_mul_pd(ql1, TwoRowsBefore4(ql1, zero)), 0xc);
  const __m256d qh2 = _mm256_mul_pd(qh1, TwoRowsBefore4(qh1, ql1));
  const __m256d hl2 = _mm256_mul_pd(hl1, TwoRowsAfter4(hl1, hh1));
  const __m256d hh2 = _mm256_blend_pd(hh1, _mm256_mul_pd(hh1, TwoRowsAfter4(hh1, zero)), 0x3);
  _mm256_storeu_pd(w + 104, zero);
  _mm256_storeu_pd(w + 108, qh2);
  _mm256_storeu_pd(v + 72, hl2);
  _mm256_storeu_pd(v + 76, zero);
  _mm256_storeu_pd(w + 112, ql2);
  _mm256_storeu_pd(w + 116, _mm256_mul_pd(qh2, ql2));
  _mm256_storeu_pd(v + 80, _mm256_mul_pd(hl2, hh2));
  _mm256_storeu_pd(v + 84, hh2);
}

// K consecutive blocks from row i, their chains of operations interleaved (as Forward512's).
template <bool kArray, int K>
RAVLEN_AVX double ForwardBlocksAvx(const double* forward, const RhsSource& src, double u, double* result, int i) {
  const __m256d zero = _mm256_setzero_pd();
  const double* w[K];
  Half4 lo[K], hi[K];
  __m256d pl[K], ph[K];
#pragma GCC unroll 4
  for (int k = 0; k < K; ++k) {
    w[k] = forward + kWide32ForwardBlock * ((i + 32 * k - 1) >> 5);
    lo[k] = HalfRows<kArray>(w[k], src, i + 32 * k, 0);
    hi[k] = HalfRows<kArray>(w[k], src, i + 32 * k, 1);
    pl[k] = lo[k].a3;
    ph[k] = hi[k].a3;
  }
#pragma GCC unroll 4
  for (int k = 0; k < K; ++k) {
    const __m256d sl = RowBefore4(pl[k], zero), sh = RowBefore4(ph[k], pl[k]);
    pl[k] = AddIn<0xe>(pl[k], _mm256_loadu_pd(w[k] + 88), sl);
    ph[k] = AddIn<0xf>(ph[k], _mm256_loadu_pd(w[k] + 92), sh);
  }
#pragma GCC unroll 4
  for (int k = 0; k < K; ++k) {
    const __m256d sl = TwoRowsBefore4(pl[k], zero), sh = TwoRowsBefore4(ph[k], pl[k]);
    pl[k] = AddIn<0xc>(pl[k], _mm256_loadu_pd(w[k] + 96), sl);
    ph[k] = AddIn<0xf>(ph[k], _mm256_loadu_pd(w[k] + 100), sh);
  }
#pragma GCC unroll 4
  for (int k = 0; k < K; ++k) ph[k] = AddIn<0xf>(ph[k], _mm256_loadu_pd(w[k] + 108), pl[k]);
#pragma GCC unroll 4
  for (int k = 0; k < K; ++k) {
    const __m256d bu = _mm256_set1_pd(u);
    const __m256d lastL = _mm256_add_pd(pl[k], _mm256_mul_pd(_mm256_loadu_pd(w[k] + 112), bu));
    const __m256d lastH = _mm256_add_pd(ph[k], _mm256_mul_pd(_mm256_loadu_pd(w[k] + 116), bu));
    // The last group's unknown as its lane forms it, without waiting for the lane's extraction.
    const __m128d top = _mm256_extractf128_pd(ph[k], 1);
    u = _mm_cvtsd_f64(_mm_unpackhi_pd(top, top)) + w[k][119] * u;
    StoreForwardHalf(w[k], lo[k], RowBefore4(lastL, bu), lastL, result, i + 32 * k, 0);
    StoreForwardHalf(w[k], hi[k], RowBefore4(lastH, lastL), lastH, result, i + 32 * k, 1);
  }
  return u;
}

template <bool kArray>
__attribute__((target("avx"))) int ForwardAvx(const double* forward, int blocks, const RhsSource& src, double& uInOut,
                                              double* result, int i, int n) {
  double u = uInOut;
  auto fits = [&](int row) { return ForwardFits(row, blocks, n); };
  for (; fits(i) && fits(i + 32); i += 64) u = ForwardBlocksAvx<kArray, 2>(forward, src, u, result, i);
  if (fits(i)) {
    u = ForwardBlocksAvx<kArray, 1>(forward, src, u, result, i);
    i += 32;
  }
  uInOut = u;
  return i;
}

// Groups 4h..4h+3 of a back block from row s: b0..b2 and b3 (from the group's top row down).
RAVLEN_AVX Half4 HalfRowsBack(const double* v, const double* result, int s, int h) {
  const int o = 4 * h;
  const double* in = result + s + 16 * h;
  __m256d x0, x1, x2, x3;
  Transpose4(_mm256_loadu_pd(in), _mm256_loadu_pd(in + 4), _mm256_loadu_pd(in + 8), _mm256_loadu_pd(in + 12), x0, x1,
             x2, x3);
  Half4 r;
  r.a0 = x3;
  r.a1 = _mm256_sub_pd(x2, _mm256_mul_pd(_mm256_loadu_pd(v + o), r.a0));
  r.a2 = _mm256_sub_pd(x1, _mm256_mul_pd(_mm256_loadu_pd(v + 8 + o), r.a1));
  r.a3 = _mm256_sub_pd(x0, _mm256_mul_pd(_mm256_loadu_pd(v + 16 + o), r.a2));
  return r;
}
RAVLEN_AVX void StoreBackHalf(const double* v, const Half4& x, __m256d after, __m256d last, double* result, int s,
                              int h) {
  StoreHalf<true>(v, 24, 32, 40, x, after, last, result, s, h);
}

// K consecutive blocks down from the top row i, interleaved as in the forward blocks.
template <int K>
RAVLEN_AVX double BackBlocksAvx(const double* back, double u, double* result, int i) {
  const __m256d zero = _mm256_setzero_pd();
  const double* v[K];
  Half4 lo[K], hi[K];
  __m256d pl[K], ph[K];
#pragma GCC unroll 4
  for (int k = 0; k < K; ++k) {
    const int s = i - 31 - 32 * k;
    v[k] = back + kWide32BackBlock * ((s - 1) >> 5);
    lo[k] = HalfRowsBack(v[k], result, s, 0);
    hi[k] = HalfRowsBack(v[k], result, s, 1);
    pl[k] = lo[k].a3;
    ph[k] = hi[k].a3;
  }
#pragma GCC unroll 4
  for (int k = 0; k < K; ++k) {
    const __m256d sl = RowAfter4(pl[k], ph[k]), sh = RowAfter4(ph[k], zero);
    pl[k] = AddIn<0xf>(pl[k], _mm256_loadu_pd(v[k] + 56), sl);
    ph[k] = AddIn<0x7>(ph[k], _mm256_loadu_pd(v[k] + 60), sh);
  }
#pragma GCC unroll 4
  for (int k = 0; k < K; ++k) {
    const __m256d sl = TwoRowsAfter4(pl[k], ph[k]), sh = TwoRowsAfter4(ph[k], zero);
    pl[k] = AddIn<0xf>(pl[k], _mm256_loadu_pd(v[k] + 64), sl);
    ph[k] = AddIn<0x3>(ph[k], _mm256_loadu_pd(v[k] + 68), sh);
  }
#pragma GCC unroll 4
  for (int k = 0; k < K; ++k) pl[k] = AddIn<0xf>(pl[k], _mm256_loadu_pd(v[k] + 72), ph[k]);
#pragma GCC unroll 4
  for (int k = 0; k < K; ++k) {
    const int s = i - 31 - 32 * k;
    const __m256d bu = _mm256_set1_pd(u);
    const __m256d lastL = _mm256_add_pd(pl[k], _mm256_mul_pd(_mm256_loadu_pd(v[k] + 80), bu));
    const __m256d lastH = _mm256_add_pd(ph[k], _mm256_mul_pd(_mm256_loadu_pd(v[k] + 84), bu));
    u = _mm256_cvtsd_f64(pl[k]) + v[k][80] * u;
    StoreBackHalf(v[k], hi[k], RowAfter4(lastH, bu), lastH, result, s, 1);
    StoreBackHalf(v[k], lo[k], RowAfter4(lastL, lastH), lastL, result, s, 0);
  }
  return u;
}

__attribute__((target("avx"))) int BackAvx(const double* back, int blocks, double& uInOut, double* result, int i,
                                           int first, int n) {
  double u = uInOut;
  auto fits = [&](int top) { return BackFits(top, blocks, first, n); };
  for (; fits(i) && fits(i - 32); i -= 64) u = BackBlocksAvx<2>(back, u, result, i);
  if (fits(i)) {
    u = BackBlocksAvx<1>(back, u, result, i);
    i -= 32;
  }
  uInOut = u;
  return i;
}
// One half of a block (h = 0: rows s..s+15, 1: s+16..s+31 of the block from s) with the
// groups' chain one group after the other.
template <bool kArray>
__attribute__((target("avx"))) void ForwardHalfAvx(const double* w, const RhsSource& src, double& uInOut,
                                                   double* result, int s, int h) {
  const int o = 4 * h;
  const Half4 x = HalfRows<kArray>(w, src, s, h);
  const __m256d f = _mm256_loadu_pd(w + 80 + o);
  const __m128d aLow = _mm256_castpd256_pd128(x.a3), aHigh = _mm256_extractf128_pd(x.a3, 1);
  const __m128d fLow = _mm256_castpd256_pd128(f), fHigh = _mm256_extractf128_pd(f, 1);
  const double u = uInOut;
  const double u0 = _mm_cvtsd_f64(aLow) + _mm_cvtsd_f64(fLow) * u;
  const double u1 = _mm_cvtsd_f64(_mm_unpackhi_pd(aLow, aLow)) + _mm_cvtsd_f64(_mm_unpackhi_pd(fLow, fLow)) * u0;
  const double u2 = _mm_cvtsd_f64(aHigh) + _mm_cvtsd_f64(fHigh) * u1;
  const double u3 = _mm_cvtsd_f64(_mm_unpackhi_pd(aHigh, aHigh)) + _mm_cvtsd_f64(_mm_unpackhi_pd(fHigh, fHigh)) * u2;
  const __m256d before = _mm256_set_pd(u2, u1, u0, u);
  StoreForwardHalf(w, x, before, _mm256_add_pd(x.a3, _mm256_mul_pd(f, before)), result, s, h);
  uInOut = u3;
}

__attribute__((target("avx"))) void BackHalfAvx(const double* v, double& uInOut, double* result, int s, int h) {
  const int o = 4 * h;
  const Half4 x = HalfRowsBack(v, result, s, h);
  const __m256d f = _mm256_loadu_pd(v + 48 + o);
  const __m128d bLow = _mm256_castpd256_pd128(x.a3), bHigh = _mm256_extractf128_pd(x.a3, 1);
  const __m128d fLow = _mm256_castpd256_pd128(f), fHigh = _mm256_extractf128_pd(f, 1);
  const double u = uInOut;
  const double u3 = _mm_cvtsd_f64(_mm_unpackhi_pd(bHigh, bHigh)) + _mm_cvtsd_f64(_mm_unpackhi_pd(fHigh, fHigh)) * u;
  const double u2 = _mm_cvtsd_f64(bHigh) + _mm_cvtsd_f64(fHigh) * u3;
  const double u1 = _mm_cvtsd_f64(_mm_unpackhi_pd(bLow, bLow)) + _mm_cvtsd_f64(_mm_unpackhi_pd(fLow, fLow)) * u2;
  const double u0 = _mm_cvtsd_f64(bLow) + _mm_cvtsd_f64(fLow) * u1;
  const __m256d after = _mm256_set_pd(u, u3, u2, u1);
  StoreBackHalf(v, x, after, _mm256_add_pd(x.a3, _mm256_mul_pd(f, after)), result, s, h);
  uInOut = u0;
}
#undef RAVLEN_AVX

// ---- AVX-512: each row of eight lanes as one vector ---------------------------------------------

#define RAVLEN_AVX512 __attribute__((target("avx512f,avx512dq"), always_inline)) inline

// Rows 0-7, 8-15, 16-23 and 24-31 of a block as its eight groups: cj lane k holds row 4k + j; and
// back.  (The masked forms with every lane set: the plain ones leave GCC warning of an unset
// operand.)
RAVLEN_AVX512 void GroupsOf(__m512d r0, __m512d r1, __m512d r2, __m512d r3, __m512d& c0, __m512d& c1, __m512d& c2,
                            __m512d& c3) {
  const __m512i ia = _mm512_setr_epi64(0, 4, 8, 12, 1, 5, 9, 13), ib = _mm512_setr_epi64(2, 6, 10, 14, 3, 7, 11, 15);
  const __m512d a = _mm512_permutex2var_pd(r0, ia, r1), b = _mm512_permutex2var_pd(r0, ib, r1);
  const __m512d c = _mm512_permutex2var_pd(r2, ia, r3), d = _mm512_permutex2var_pd(r2, ib, r3);
  c0 = _mm512_maskz_shuffle_f64x2(0xff, a, c, 0x44);
  c1 = _mm512_maskz_shuffle_f64x2(0xff, a, c, 0xEE);
  c2 = _mm512_maskz_shuffle_f64x2(0xff, b, d, 0x44);
  c3 = _mm512_maskz_shuffle_f64x2(0xff, b, d, 0xEE);
}
RAVLEN_AVX512 void RowsOf(__m512d c0, __m512d c1, __m512d c2, __m512d c3, __m512d& r0, __m512d& r1, __m512d& r2,
                          __m512d& r3) {
  const __m512d a = _mm512_maskz_shuffle_f64x2(0xff, c0, c1, 0x44), c = _mm512_maskz_shuffle_f64x2(0xff, c0, c1, 0xEE);
  const __m512d b = _mm512_maskz_shuffle_f64x2(0xff, c2, c3, 0x44), d = _mm512_maskz_shuffle_f64x2(0xff, c2, c3, 0xEE);
  const __m512i i0 = _mm512_setr_epi64(0, 4, 8, 12, 1, 5, 9, 13), i1 = _mm512_setr_epi64(2, 6, 10, 14, 3, 7, 11, 15);
  r0 = _mm512_permutex2var_pd(a, i0, b);
  r1 = _mm512_permutex2var_pd(a, i1, b);
  r2 = _mm512_permutex2var_pd(c, i0, d);
  r3 = _mm512_permutex2var_pd(c, i1, d);
}
template <bool kArray>
RAVLEN_AVX512 __m512d Rhs8(const RhsSource& src, int i) {
  if (kArray) return _mm512_loadu_pd(src.rhs + i);
  __m512d v = _mm512_mul_pd(_mm512_loadu_pd(src.bDiag + i), _mm512_loadu_pd(src.old + i));
  v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_loadu_pd(src.bSub + i), _mm512_loadu_pd(src.old + i - 1)));
  return _mm512_add_pd(v, _mm512_mul_pd(_mm512_loadu_pd(src.bSuper + i), _mm512_loadu_pd(src.old + i + 1)));
}
// Element J of each of the eight groups of four rows from p.
template <int J>
RAVLEN_AVX512 __m512d ElementOfGroups(const double* p) {
  const __m512i idx = _mm512_setr_epi64(J, 4 + J, 8 + J, 12 + J, J, 4 + J, 8 + J, 12 + J);
  const __m512d x = _mm512_permutex2var_pd(_mm512_loadu_pd(p), idx, _mm512_loadu_pd(p + 8));
  const __m512d y = _mm512_permutex2var_pd(_mm512_loadu_pd(p + 16), idx, _mm512_loadu_pd(p + 24));
  return _mm512_maskz_shuffle_f64x2(0xff, x, y, 0x44);
}
RAVLEN_AVX512 void StoreGroups(double* w, const double* a) {
  __m512d c0, c1, c2, c3;
  GroupsOf(_mm512_loadu_pd(a), _mm512_loadu_pd(a + 8), _mm512_loadu_pd(a + 16), _mm512_loadu_pd(a + 24), c0, c1, c2,
           c3);
  _mm512_storeu_pd(w, c0);
  _mm512_storeu_pd(w + 8, c1);
  _mm512_storeu_pd(w + 16, c2);
  _mm512_storeu_pd(w + 24, c3);
}

__attribute__((target("avx512f,avx512dq"))) void LayOutBlock512(const FactorArrays& f, double* w, double* v,
                                                                 int start) {
  const __m512d zero = _mm512_setzero_pd();
  StoreGroups(w, f.inv + start);
  StoreGroups(w + 32, f.subInv + start);
  _mm512_storeu_pd(w + 64, ElementOfGroups<1>(f.fwd2 + start));
  _mm512_storeu_pd(w + 72, ElementOfGroups<2>(f.fwd3 + start));
  const __m512d fk = ElementOfGroups<3>(f.fwd4 + start);
  _mm512_storeu_pd(w + 80, fk);
  __m512d c0, c1, c2, c3;
  GroupsOf(_mm512_loadu_pd(f.gam + start), _mm512_loadu_pd(f.gam + start + 8), _mm512_loadu_pd(f.gam + start + 16),
           _mm512_loadu_pd(f.gam + start + 24), c0, c1, c2, c3);
  _mm512_storeu_pd(v, c3);
  _mm512_storeu_pd(v + 8, c2);
  _mm512_storeu_pd(v + 16, c1);
  _mm512_storeu_pd(v + 24, RowsAhead<1>(c0, _mm512_set1_pd(f.gam[start + 32])));
  _mm512_storeu_pd(v + 32, ElementOfGroups<2>(f.back2 + start));
  _mm512_storeu_pd(v + 40, ElementOfGroups<1>(f.back3 + start));
  const __m512d hk = ElementOfGroups<0>(f.back4 + start);
  _mm512_storeu_pd(v + 48, hk);
  _mm512_storeu_pd(w + 88, _mm512_maskz_mov_pd(0xFE, fk));
  _mm512_storeu_pd(v + 56, _mm512_maskz_mov_pd(0x7F, hk));
  const __m512d q1 = _mm512_mask_mul_pd(fk, 0xFE, fk, RowsBefore<1>(fk, zero));
  const __m512d h1 = _mm512_mask_mul_pd(hk, 0x7F, hk, RowsAhead<1>(hk, zero));
  _mm512_storeu_pd(w + 96, _mm512_maskz_mov_pd(0xFC, q1));
  _mm512_storeu_pd(v + 64, _mm512_maskz_mov_pd(0x3F, h1));
  const __m512d q2 = _mm512_mask_mul_pd(q1, 0xFC, q1, RowsBefore<2>(q1, zero));
  const __m512d h2 = _mm512_mask_mul_pd(h1, 0x3F, h1, RowsAhead<2>(h1, zero));
  _mm512_storeu_pd(w + 104, _mm512_maskz_mov_pd(0xF0, q2));
  _mm512_storeu_pd(v + 72, _mm512_maskz_mov_pd(0x0F, h2));
  _mm512_storeu_pd(w + 112, _mm512_mask_mul_pd(q2, 0xF0, q2, RowsBefore<4>(q2, zero)));
  _mm512_storeu_pd(v + 80, _mm512_mask_mul_pd(h2, 0x0F, h2, RowsAhead<4>(h2, zero)));
}

// K consecutive blocks from row i, the steps of each block's chain of operations interleaved with
// those of the others (so that the processor's schedulers hold work from every block at once),
// the unknown passed from block to block.  Returns the unknown of the last block's last row.
template <bool kArray, int K>
RAVLEN_AVX512 double ForwardBlocks512(const double* forward, const RhsSource& src, double u, double* result, int i) {
  const __m512d zero = _mm512_setzero_pd();
  const double* w[K];
  __m512d t0[K], t1[K], t2[K], t3[K], a0[K], a1[K], a2[K], p[K];
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h) {
    const int r = i + 32 * h;
    w[h] = forward + kWide32ForwardBlock * ((r - 1) >> 5);
    GroupsOf(Rhs8<kArray>(src, r), Rhs8<kArray>(src, r + 8), Rhs8<kArray>(src, r + 16), Rhs8<kArray>(src, r + 24),
             t0[h], t1[h], t2[h], t3[h]);
  }
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h) a0[h] = _mm512_mul_pd(t0[h], _mm512_loadu_pd(w[h]));
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h)
    a1[h] = _mm512_sub_pd(_mm512_mul_pd(t1[h], _mm512_loadu_pd(w[h] + 8)),
                          _mm512_mul_pd(_mm512_loadu_pd(w[h] + 40), a0[h]));
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h)
    a2[h] = _mm512_sub_pd(_mm512_mul_pd(t2[h], _mm512_loadu_pd(w[h] + 16)),
                          _mm512_mul_pd(_mm512_loadu_pd(w[h] + 48), a1[h]));
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h)
    p[h] = _mm512_sub_pd(_mm512_mul_pd(t3[h], _mm512_loadu_pd(w[h] + 24)),
                         _mm512_mul_pd(_mm512_loadu_pd(w[h] + 56), a2[h]));
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h)
    p[h] = _mm512_mask_add_pd(p[h], 0xFE, p[h], _mm512_mul_pd(_mm512_loadu_pd(w[h] + 88), RowsBefore<1>(p[h], zero)));
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h)
    p[h] = _mm512_mask_add_pd(p[h], 0xFC, p[h], _mm512_mul_pd(_mm512_loadu_pd(w[h] + 96), RowsBefore<2>(p[h], zero)));
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h)
    p[h] =
        _mm512_mask_add_pd(p[h], 0xF0, p[h], _mm512_mul_pd(_mm512_loadu_pd(w[h] + 104), RowsBefore<4>(p[h], zero)));
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h) {
    const __m512d bu = _mm512_set1_pd(u);
    const __m512d last = _mm512_add_pd(p[h], _mm512_mul_pd(_mm512_loadu_pd(w[h] + 112), bu));
    const __m512d before = RowsBefore<1>(last, bu);
    // The last group's unknown as its lane forms it, without waiting for the lane's extraction.
    const __m128d p67 = _mm512_extractf64x2_pd(p[h], 3);
    u = _mm_cvtsd_f64(_mm_unpackhi_pd(p67, p67)) + w[h][119] * u;
    const __m512d y0 = _mm512_sub_pd(a0[h], _mm512_mul_pd(_mm512_loadu_pd(w[h] + 32), before));
    const __m512d y1 = _mm512_add_pd(a1[h], _mm512_mul_pd(_mm512_loadu_pd(w[h] + 64), before));
    const __m512d y2 = _mm512_add_pd(a2[h], _mm512_mul_pd(_mm512_loadu_pd(w[h] + 72), before));
    __m512d r0, r1, r2, r3;
    RowsOf(y0, y1, y2, last, r0, r1, r2, r3);
    double* out = result + i + 32 * h;
    _mm512_storeu_pd(out, r0);
    _mm512_storeu_pd(out + 8, r1);
    _mm512_storeu_pd(out + 16, r2);
    _mm512_storeu_pd(out + 24, r3);
  }
  return u;
}

template <bool kArray>
__attribute__((target("avx512f,avx512dq"))) int Forward512(const double* forward, int blocks, const RhsSource& src,
                                                            double& uInOut, double* result, int i, int n) {
  double u = uInOut;
  auto fits = [&](int row) { return ForwardFits(row, blocks, n); };
  for (; fits(i) && fits(i + 32); i += 64) u = ForwardBlocks512<kArray, 2>(forward, src, u, result, i);
  if (fits(i)) {
    u = ForwardBlocks512<kArray, 1>(forward, src, u, result, i);
    i += 32;
  }
  uInOut = u;
  return i;
}

// K consecutive blocks down from the top row i, interleaved as in the forward blocks.
template <int K>
RAVLEN_AVX512 double BackBlocks512(const double* back, double u, double* result, int i) {
  const __m512d zero = _mm512_setzero_pd();
  const double* v[K];
  __m512d x0[K], x1[K], x2[K], x3[K], b1[K], b2[K], p[K];
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h) {
    const int s = i - 31 - 32 * h;
    v[h] = back + kWide32BackBlock * ((s - 1) >> 5);
    GroupsOf(_mm512_loadu_pd(result + s), _mm512_loadu_pd(result + s + 8), _mm512_loadu_pd(result + s + 16),
             _mm512_loadu_pd(result + s + 24), x0[h], x1[h], x2[h], x3[h]);
  }
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h) b1[h] = _mm512_sub_pd(x2[h], _mm512_mul_pd(_mm512_loadu_pd(v[h]), x3[h]));
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h) b2[h] = _mm512_sub_pd(x1[h], _mm512_mul_pd(_mm512_loadu_pd(v[h] + 8), b1[h]));
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h) p[h] = _mm512_sub_pd(x0[h], _mm512_mul_pd(_mm512_loadu_pd(v[h] + 16), b2[h]));
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h)
    p[h] = _mm512_mask_add_pd(p[h], 0x7F, p[h], _mm512_mul_pd(_mm512_loadu_pd(v[h] + 56), RowsAhead<1>(p[h], zero)));
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h)
    p[h] = _mm512_mask_add_pd(p[h], 0x3F, p[h], _mm512_mul_pd(_mm512_loadu_pd(v[h] + 64), RowsAhead<2>(p[h], zero)));
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h)
    p[h] = _mm512_mask_add_pd(p[h], 0x0F, p[h], _mm512_mul_pd(_mm512_loadu_pd(v[h] + 72), RowsAhead<4>(p[h], zero)));
#pragma GCC unroll 4
  for (int h = 0; h < K; ++h) {
    const __m512d bu = _mm512_set1_pd(u);
    const __m512d last = _mm512_add_pd(p[h], _mm512_mul_pd(_mm512_loadu_pd(v[h] + 80), bu));
    const __m512d after = RowsAhead<1>(last, bu);
    u = _mm512_cvtsd_f64(p[h]) + v[h][80] * u;
    const __m512d r0 = _mm512_sub_pd(x3[h], _mm512_mul_pd(_mm512_loadu_pd(v[h] + 24), after));
    const __m512d r1 = _mm512_add_pd(b1[h], _mm512_mul_pd(_mm512_loadu_pd(v[h] + 32), after));
    const __m512d r2 = _mm512_add_pd(b2[h], _mm512_mul_pd(_mm512_loadu_pd(v[h] + 40), after));
    __m512d o0, o1, o2, o3;
    RowsOf(last, r2, r1, r0, o0, o1, o2, o3);
    double* out = result + i - 31 - 32 * h;
    _mm512_storeu_pd(out, o0);
    _mm512_storeu_pd(out + 8, o1);
    _mm512_storeu_pd(out + 16, o2);
    _mm512_storeu_pd(out + 24, o3);
  }
  return u;
}

__attribute__((target("avx512f,avx512dq"))) int Back512(const double* back, int blocks, double& uInOut, double* result,
                                                         int i, int first, int n) {
  double u = uInOut;
  auto fits = [&](int top) { return BackFits(top, blocks, first, n); };
  for (; fits(i) && fits(i - 32); i -= 64) u = BackBlocks512<2>(back, u, result, i);
  if (fits(i)) {
    u = BackBlocks512<1>(back, u, result, i);
    i -= 32;
  }
  uInOut = u;
  return i;
}
#undef RAVLEN_AVX512
#endif

}  // namespace

int LayOut(const FactorArrays& f, double* forward, double* back, int n) {
  const int halves = n >= 17 ? (n - 1) / 16 : 0;
  for (int b = 0; 2 * b < halves; ++b) {
    double* w = forward + kWide32ForwardBlock * b;
    double* v = back + kWide32BackBlock * b;
#if defined(__x86_64__)
    if (claverie_rows::HasFactorAvx512()) {
      LayOutBlock512(f, w, v, 32 * b + 1);
      continue;
    }
    if (claverie_rows::HasAvx()) {
      LayOutBlockAvx(f, w, v, 32 * b + 1);
      continue;
    }
#endif
    LayOutBlock(f, w, v, 32 * b + 1);
  }
  return halves;
}

Reached Forward(const double* forward, int halves, const RhsSource& src, double u, double* result, int i, int n) {
  const int blocks = halves / 2;
#if defined(__x86_64__)
  if (claverie_rows::HasFactorAvx512()) {
    i = src.rhs ? Forward512<true>(forward, blocks, src, u, result, i, n)
                : Forward512<false>(forward, blocks, src, u, result, i, n);
    return {i, u};
  }
  if (claverie_rows::HasAvx()) {
    i = src.rhs ? ForwardAvx<true>(forward, blocks, src, u, result, i, n)
                : ForwardAvx<false>(forward, blocks, src, u, result, i, n);
    return {i, u};
  }
#endif
  for (; ForwardFits(i, blocks, n); i += 32) ForwardBlock(forward + kWide32ForwardBlock * ((i - 1) / 32), src, u, result, i);
  return {i, u};
}

Reached Back(const double* back, int halves, double u, double* result, int i, int first, int n) {
  const int blocks = halves / 2;
#if defined(__x86_64__)
  if (claverie_rows::HasFactorAvx512()) {
    i = Back512(back, blocks, u, result, i, first, n);
    return {i, u};
  }
  if (claverie_rows::HasAvx()) {
    i = BackAvx(back, blocks, u, result, i, first, n);
    return {i, u};
  }
#endif
  for (; BackFits(i, blocks, first, n); i -= 32) BackBlock(back + kWide32BackBlock * (i / 32 - 1), u, result, i - 31);
  return {i, u};
}

#if defined(__x86_64__)
Reached ForwardHalf(const double* forward, int halves, const RhsSource& src, double u, double* result, int i, int n) {
  if ((i - 1) / 16 >= halves || i + 15 > n - 1) return {i, u};
  const double* w = forward + kWide32ForwardBlock * ((i - 1) / 32);
  const int s = 32 * ((i - 1) / 32) + 1;
  if (src.rhs)
    ForwardHalfAvx<true>(w, src, u, result, s, (i - s) / 16);
  else
    ForwardHalfAvx<false>(w, src, u, result, s, (i - s) / 16);
  return {i + 16, u};
}

Reached BackHalf(const double* back, int halves, double u, double* result, int i, int first, int n) {
  if (i < 16 || i / 16 - 1 >= halves || i > n - 1 || i - 15 < first) return {i, u};
  const int s = 32 * ((i - 16) / 32) + 1;
  BackHalfAvx(back + kWide32BackBlock * ((i - 16) / 32), u, result, s, (i - 15 - s) / 16);
  return {i - 16, u};
}
#endif

}  // namespace claverie_blocks32
