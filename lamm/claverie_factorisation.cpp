// The static-grid engine's factorisation of the step matrix and its substitutions: reciprocal
// pivots from ratios of leading minors, and the forward and back substitutions four and 32 rows at
// a time (the blocks of 32 in claverie_blocks32.cpp).  The rest of the engine is in
// lamm_claverie.cpp.

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "lamm/claverie_blocks32.h"
#include "lamm/claverie_rows.h"
#include "lamm/lamm_ideal.h"
#include "lamm/vector_rows.h"
#include "platform/core/error_box.h"

#if defined(__x86_64__)
using claverie_rows::HasAvx;
using vector_rows::RowAfter4;
using vector_rows::RowBefore4;
using vector_rows::RowsAhead;
using vector_rows::RowsBefore;
using vector_rows::TwoRowsAfter4;
#endif

namespace {

bool fourRowsAhead = true;
bool determinantPivots = true;
bool factorAvx512 = true;
bool factorOnePass = true;

// The minors' chain over rows from..to from the state (thetaPrev, thetaPrev2), the factorisation's
// row loop: each minor and its ratio's numerator stored, the two kept rescaled by a power of two
// when the minor leaves 2^-256..2^256 (the ratio is unchanged).
__attribute__((always_inline)) inline void MinorsChain(const double* lSub, const double* lDiag,
                                                       const double* lSuper, double* numerator, double* minor,
                                                       double& thetaPrev, double& thetaPrev2, int from,
                                                       int to) {
  for (int i = from; i <= to; ++i) {
    const double theta = lDiag[i] * thetaPrev - (lSub[i] * lSuper[i - 1]) * thetaPrev2;
    numerator[i] = thetaPrev;
    minor[i] = theta;
    thetaPrev2 = thetaPrev;
    thetaPrev = theta;
    if (!(std::fabs(theta) <= 0x1p+256 && std::fabs(theta) >= 0x1p-256) && theta != 0.0 &&
        std::isfinite(theta)) {
      const int e = std::ilogb(theta);
      thetaPrev = std::scalbn(thetaPrev, -e);
      thetaPrev2 = std::scalbn(thetaPrev2, -e);
    }
  }
}

#if defined(__x86_64__)
// q[i] = a[i] / b[i] for rows from.. four at a time (each quotient the same correctly rounded
// division); returns the first row left to the scalar loop.
__attribute__((target("avx"))) int QuotientsWide(const double* a, const double* b, double* q, int from,
                                                 int n) {
  int i = from;
  for (; i + 3 <= n; i += 4)
    _mm256_storeu_pd(q + i, _mm256_div_pd(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i)));
  return i;
}

// out[i] = a[i + aShift] b[i + bShift] (with -a when negate) for rows from.. four at a time, each
// product the row loop's (one correctly rounded multiplication; -a b is -(a b) exactly); returns
// the first row left to the scalar loop.
__attribute__((target("avx"))) int ProductsWide(const double* a, int aShift, const double* b, int bShift,
                                                double* out, bool negate, int from, int to) {
  const __m256d sign = _mm256_set1_pd(negate ? -0.0 : 0.0);
  int i = from;
  for (; i + 3 <= to; i += 4) {
    const __m256d x = _mm256_xor_pd(_mm256_loadu_pd(a + i + aShift), sign);
    _mm256_storeu_pd(out + i, _mm256_mul_pd(x, _mm256_loadu_pd(b + i + bShift)));
  }
  return i;
}

// True when every minor[from..to] and inv[from..to] is finite and not zero, four rows at a time.
__attribute__((target("avx"))) bool PivotsSoundWide(const double* minor, const double* inv, int from,
                                                    int to) {
  const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
  const __m256d infinity = _mm256_set1_pd(__builtin_inf());
  __m256d sound = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  int i = from;
  for (; i + 3 <= to; i += 4) {
    const __m256d t = _mm256_andnot_pd(sign, _mm256_loadu_pd(minor + i));
    const __m256d v = _mm256_andnot_pd(sign, _mm256_loadu_pd(inv + i));
    // Ordered comparisons: a value that is not a number is not sound.
    sound = _mm256_and_pd(
        sound, _mm256_and_pd(_mm256_cmp_pd(t, infinity, _CMP_LT_OQ), _mm256_cmp_pd(t, zero, _CMP_GT_OQ)));
    sound = _mm256_and_pd(
        sound, _mm256_and_pd(_mm256_cmp_pd(v, infinity, _CMP_LT_OQ), _mm256_cmp_pd(v, zero, _CMP_GT_OQ)));
  }
  if (_mm256_movemask_pd(sound) != 0xf) return false;
  for (; i <= to; ++i)
    if (minor[i] == 0.0 || !std::isfinite(minor[i]) || !std::isfinite(inv[i]) || inv[i] == 0.0) return false;
  return true;
}

// The factorisation's arrays that the pass over the rows fills.
struct FactorOut {
  double *inv, *gam, *subInv, *fwd2, *fwd3, *fwd4, *back2, *back3, *back4;
};

__attribute__((target("avx512f"), always_inline)) inline __m512d Negated(__m512d x) {
  return _mm512_castsi512_pd(
      _mm512_xor_epi64(_mm512_castpd_si512(x), _mm512_set1_epi64(0x8000000000000000LL)));
}
// Stores the lanes of v that rows selects; all eight as one plain store (which the loads of the
// next block's rows before it can take from the store queue).
__attribute__((target("avx512f"), always_inline)) inline void StoreRows(double* p, __mmask8 rows, __m512d v) {
  if (rows == 0xff)
    _mm512_storeu_pd(p, v);
  else
    _mm512_mask_storeu_pd(p, rows, v);
}

// The lanes of the rows from..from+7 that are at most last.
inline __mmask8 LanesUpTo(int from, int last) {
  const int count = last - from + 1;
  return count >= 8 ? __mmask8(0xff) : count <= 0 ? __mmask8(0) : __mmask8((1u << count) - 1);
}

// The factors of rows r0..r0+7 (those up to n) from their minors and numerators: the reciprocal
// pivots, their test (a failing row marked in bad), the multipliers and the products the forward
// substitutions take; what the rows take from the row before r0 is read back from the arrays.
// Returns the multipliers gam.
__attribute__((target("avx512f,avx512dq"), always_inline)) inline __m512d ForwardBlock8(
    const double* lSub, const double* lSuper, const double* numerator, const double* minor,
    const FactorOut& f, int r0, int n, __mmask8& bad) {
  const __mmask8 rows = LanesUpTo(r0, n);
  const __m512d inv = _mm512_maskz_div_pd(rows, _mm512_maskz_loadu_pd(rows, numerator + r0),
                                          _mm512_maskz_loadu_pd(rows, minor + r0));
  StoreRows(f.inv + r0, rows, inv);
  {
    // Ordered comparisons: a value that is not a number is not sound.
    const __m512d infinity = _mm512_set1_pd(__builtin_inf()), zero = _mm512_setzero_pd();
    const __m512d t = _mm512_abs_pd(_mm512_maskz_loadu_pd(rows, minor + r0)), v = _mm512_abs_pd(inv);
    __mmask8 ok = _mm512_mask_cmp_pd_mask(rows, t, infinity, _CMP_LT_OQ);
    ok = _mm512_mask_cmp_pd_mask(ok, t, zero, _CMP_GT_OQ);
    ok = _mm512_mask_cmp_pd_mask(ok, v, infinity, _CMP_LT_OQ);
    ok = _mm512_mask_cmp_pd_mask(ok, v, zero, _CMP_GT_OQ);
    bad = __mmask8(bad | (rows & ~ok));
  }
  const __m512d gam = _mm512_maskz_mul_pd(rows, _mm512_maskz_loadu_pd(rows, lSuper + r0 - 1),
                                          RowsBefore<1>(inv, _mm512_set1_pd(f.inv[r0 - 1])));
  StoreRows(f.gam + r0, rows, gam);
  const __m512d subInv = _mm512_maskz_mul_pd(rows, _mm512_maskz_loadu_pd(rows, lSub + r0), inv);
  StoreRows(f.subInv + r0, rows, subInv);
  // Rows 3.., 4.. and 5..: in the first block (rows 2..9) the first one, two and three lanes go.
  const __mmask8 from3 = r0 == 2 ? __mmask8(rows & 0xfe) : rows,
                 from4 = r0 == 2 ? __mmask8(rows & 0xfc) : rows,
                 from5 = r0 == 2 ? __mmask8(rows & 0xf8) : rows;
  const __m512d minusSubInv = Negated(subInv);
  const __m512d fwd2 = _mm512_mul_pd(subInv, RowsBefore<1>(subInv, _mm512_set1_pd(f.subInv[r0 - 1])));
  StoreRows(f.fwd2 + r0, from3, fwd2);
  const __m512d fwd3 = _mm512_mul_pd(minusSubInv, RowsBefore<1>(fwd2, _mm512_set1_pd(f.fwd2[r0 - 1])));
  StoreRows(f.fwd3 + r0, from4, fwd3);
  const __m512d fwd4 = _mm512_mul_pd(minusSubInv, RowsBefore<1>(fwd3, _mm512_set1_pd(f.fwd3[r0 - 1])));
  StoreRows(f.fwd4 + r0, from5, fwd4);
  return gam;
}

// The back products of rows r0..r0+7 from the multipliers of those rows (gam) and of the next
// eight (next; zero past row n): back2 over rows ..n-2, back3 ..n-3, back4 ..n-4.
__attribute__((target("avx512f,avx512dq"), always_inline)) inline void BackBlock8(const FactorOut& f,
                                                                                  __m512d gam, __m512d next,
                                                                                  int r0, int n) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512d g1 = RowsAhead<1>(gam, next), g2 = RowsAhead<2>(gam, next);
  const __m512d n1 = RowsAhead<1>(next, zero), n2 = RowsAhead<2>(next, zero);
  // The next block's first back2 and back3, which this block's back3 and back4 take.
  const __m512d back2 = _mm512_mul_pd(g1, g2), back2Next = _mm512_mul_pd(n1, n2);
  const __m512d back3 = _mm512_mul_pd(Negated(g1), RowsAhead<1>(back2, back2Next));
  const __m512d back3Next = _mm512_mul_pd(Negated(n1), RowsAhead<1>(back2Next, zero));
  const __m512d back4 = _mm512_mul_pd(Negated(g1), RowsAhead<1>(back3, back3Next));
  StoreRows(f.back2 + r0, LanesUpTo(r0, n - 2), back2);
  StoreRows(f.back3 + r0, LanesUpTo(r0, n - 3), back3);
  StoreRows(f.back4 + r0, LanesUpTo(r0, n - 4), back4);
}

// MinorsChain out of line, for the chain formed again from a rescaled minor.
__attribute__((noinline)) void MinorsRowByRow(const double* lSub, const double* lDiag, const double* lSuper,
                                              double* numerator, double* minor, double& thetaPrevInOut,
                                              double& thetaPrev2InOut, int from, int to) {
  double thetaPrev = thetaPrevInOut, thetaPrev2 = thetaPrev2InOut;
  MinorsChain(lSub, lDiag, lSuper, numerator, minor, thetaPrev, thetaPrev2, from, to);
  thetaPrevInOut = thetaPrev;
  thetaPrev2InOut = thetaPrev2;
}

// The lanes (of rows) whose minor the row loop rescales: finite, not zero, outside 2^-256..2^256.
__attribute__((target("avx512f,avx512dq"), always_inline)) inline __mmask8 RescaledLanes(__m512d minor,
                                                                                         __mmask8 rows) {
  const __m512d t = _mm512_abs_pd(minor);
  const __mmask8 big =
      _mm512_mask_cmp_pd_mask(_mm512_mask_cmp_pd_mask(rows, t, _mm512_set1_pd(0x1p+256), _CMP_GT_OQ), t,
                              _mm512_set1_pd(__builtin_inf()), _CMP_LT_OQ);
  const __mmask8 small =
      _mm512_mask_cmp_pd_mask(_mm512_mask_cmp_pd_mask(rows, t, _mm512_set1_pd(0x1p-256), _CMP_LT_OQ), t,
                              _mm512_setzero_pd(), _CMP_GT_OQ);
  return __mmask8(big | small);
}

// The pass over rows 2..n of the factorisation from leading minors where the processor has
// AVX-512, once inv[1] is set: the minors' chain row by row, and, eight rows at a time in its
// shadow (the chain waits on its own latencies and leaves the processor's width idle), the
// divisions into the reciprocal pivots, their test, and the factors that follow: each value the
// same correctly rounded quotient or product as in the row loop, written over the same rows.  The
// blocks of eight rows 2+8b.. lag the chain by one block (their minors are read back once
// stored: right after, the load would wait for the stores), and the back products a block further
// (they need the multipliers of the rows after).
// What a block takes from the rows before it is read back from the arrays, so that no vector
// register lives across the chain (whose rare rescaling calls the library).
// Returns false when a minor or reciprocal pivot is zero or not finite.
__attribute__((target("avx512f,avx512dq"))) bool FactorPassWide8(const double* lSub, const double* lDiag,
                                                                 const double* lSuper, const FactorOut& f,
                                                                 int n) {
  if (n < 2) return true;
  // The minors' pairs wait in the back products' arrays until these are written, blocks later.
  double* numerator = f.back3;
  double* minor = f.back4;
  const int blocks = (n - 2) / 8 + 1;
  __mmask8 bad = 0;
  double thetaPrev2 = 1, thetaPrev = lDiag[1];
  // The chain runs without its test for a rescaling row by row (a minor leaving 2^-256..2^256 is
  // rare): a whole block's minors are tested together after it, the last block's when its factors
  // are formed, and from the first one the row loop rescales, the chain is formed again row by
  // row up to where it had got.  Until then it is the row loop's, operation for operation.  Rows
  // up to checked are final.
  int checked = 1;
  auto rescaleFrom = [&](int at, int to) {
    // The row loop rescales after row at: from its minor and numerator on, row by row.
    double t1 = minor[at], t2 = numerator[at];
    const int e = std::ilogb(t1);
    t1 = std::scalbn(t1, -e);
    t2 = std::scalbn(t2, -e);
    MinorsRowByRow(lSub, lDiag, lSuper, numerator, minor, t1, t2, at + 1, to);
    thetaPrev = t1;
    thetaPrev2 = t2;
  };
  int i = 2;
  for (int b = 0; b <= blocks + 1; ++b) {
    const int end = std::min(n, 9 + 8 * b);
    if (i <= end) {
      double t1 = thetaPrev, t2 = thetaPrev2;
      if (end - i == 7) {
        double theta[8];
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
          const int r = i + j;
          theta[j] = lDiag[r] * t1 - (lSub[r] * lSuper[r - 1]) * t2;
          numerator[r] = t1;
          minor[r] = theta[j];
          t2 = t1;
          t1 = theta[j];
        }
        thetaPrev = t1;
        thetaPrev2 = t2;
        const __mmask8 rescaled = RescaledLanes(
            _mm512_set_pd(theta[7], theta[6], theta[5], theta[4], theta[3], theta[2], theta[1], theta[0]),
            0xff);
        if (rescaled != 0) rescaleFrom(i + __builtin_ctz(rescaled), end);
        checked = end;
        i = end + 1;
        t1 = thetaPrev;
        t2 = thetaPrev2;
      } else {
        for (int r = i; r <= end; ++r) {
          const double theta = lDiag[r] * t1 - (lSub[r] * lSuper[r - 1]) * t2;
          numerator[r] = t1;
          minor[r] = theta;
          t2 = t1;
          t1 = theta;
        }
      }
      thetaPrev = t1;
      thetaPrev2 = t2;
      i = end + 1;
    }
    // (A block's rows past n are read back as zero: they were not written.)
    const int forward = b - 1;
    if (forward >= 0 && forward < blocks) {
      const int r0 = 2 + 8 * forward;
      const __mmask8 rows = LanesUpTo(r0, n), unchecked = __mmask8(rows & ~LanesUpTo(r0, checked));
      if (unchecked != 0) {
        const __mmask8 rescaled = RescaledLanes(_mm512_maskz_loadu_pd(rows, minor + r0), unchecked);
        if (rescaled != 0) rescaleFrom(r0 + __builtin_ctz(rescaled), i - 1);
        checked = i - 1;
      }
      const __m512d gam = ForwardBlock8(lSub, lSuper, numerator, minor, f, r0, n, bad);
      if (forward >= 1) BackBlock8(f, _mm512_loadu_pd(f.gam + r0 - 8), gam, r0 - 8, n);
    } else if (forward == blocks) {
      const int r0 = 2 + 8 * (blocks - 1);
      BackBlock8(f, _mm512_maskz_loadu_pd(LanesUpTo(r0, n), f.gam + r0), _mm512_setzero_pd(), r0, n);
    }
  }
  // Row 1's back products (the blocks start at row 2).
  if (n >= 3) f.back2[1] = f.gam[2] * f.gam[3];
  if (n >= 4) f.back3[1] = -f.gam[2] * f.back2[2];
  if (n >= 5) f.back4[1] = -f.gam[2] * f.back3[2];
  return bad == 0;
}

#endif

}  // namespace

bool SetClaverieDeterminantPivots(bool on) {
  const bool previous = determinantPivots;
  determinantPivots = on;
  return previous;
}

#if defined(__x86_64__)
bool claverie_rows::HasFactorAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  return has && factorAvx512 && HasAvx();
}
#endif

bool SetClaverieFactorAvx512(bool on) {
  const bool previous = factorAvx512;
  factorAvx512 = on;
  return previous;
}

bool SetClaverieFactorOnePass(bool on) {
  const bool previous = factorOnePass;
  factorOnePass = on;
  return previous;
}

bool SetClaverieFourRowsAhead(bool on) {
  const bool previous = fourRowsAhead;
  fourRowsAhead = on;
  return previous;
}

namespace {

// Forward and back substitution of a factorised tridiagonal matrix with the reciprocal pivots
// inv, the sub-diagonal times those (subInv) and the multipliers gam; rows below lo - 1 are 0 when
// lo >= 4.  The products keep the recurrences to one multiplication and one subtraction per row.
//
// Four rows ahead: the recurrence u_i = a_i - subInv_i u_(i-1) is a chain of dependent products.
// For four rows i..i+3 the terms of their own right-hand sides (A_0..A_3, the recurrence started
// from 0) need nothing from before them, and each row adds what it owes to u_(i-1): the product of
// -subInv over the rows between, stored with the factorisation.  So the chain advances by one
// product and one sum per four rows; the back substitution alike with -gam.  Rows that do not fill
// a group of four are taken one by one.  rhsOf(i) gives row i's right-hand side.
struct FactorRows {
  const double *inv, *subInv, *gam, *fwd2, *fwd3, *fwd4, *back2, *back3, *back4;
  const double *wide32Fwd, *wide32Back;
  int wide32Halves;
};

FactorRows RowsOf(const CLammIdeal::StaticFactorSlot& slot) {
  return {slot.inv,   slot.subInv, slot.gam,   slot.fwd2,      slot.fwd3,       slot.fwd4,
          slot.back2, slot.back3,  slot.back4, slot.wide32Fwd, slot.wide32Back, slot.wide32Halves};
}

// The slot's factors laid out for the blocks of 32 rows, which every form of the substitutions
// takes (each the same operations).
void LayOutBlocks32(CLammIdeal::StaticFactorSlot& slot, int n) {
  const claverie_blocks32::FactorArrays f{slot.inv,  slot.subInv, slot.gam,   slot.fwd2, slot.fwd3,
                                          slot.fwd4, slot.back2,  slot.back3, slot.back4};
  slot.wide32Halves = claverie_blocks32::LayOut(f, slot.wide32Fwd, slot.wide32Back, n);
}

// Where the blocks of rows take the right-hand side: the array rhs, or (rhs null) the right
// matrix's bands times old, in the order of ClaverieRightHandSide.
using RhsRows = claverie_blocks32::RhsSource;

#if defined(__x86_64__)
// The lanes (of four rows) whose minor the row loop rescales: finite, not zero, outside
// 2^-256..2^256 (ordered comparisons: not a number is not rescaled).
__attribute__((target("avx"), always_inline)) inline int RescaledLanes4(__m256d minors) {
  const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), minors);
  const __m256d big = _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(0x1p+256), _CMP_GT_OQ),
                                    _mm256_cmp_pd(a, _mm256_set1_pd(__builtin_inf()), _CMP_LT_OQ));
  const __m256d small = _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(0x1p-256), _CMP_LT_OQ),
                                      _mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_GT_OQ));
  return _mm256_movemask_pd(_mm256_or_pd(big, small));
}

// The minors' chain over rows r..r+3 as the row loop forms it, and (when the four rows are all
// there, r + 3 <= n) their minors and numerators as vectors.  Four whole rows go without the row
// loop's test for a rescaling (a minor leaving 2^-256..2^256 is rare): their minors are tested
// together after, and from the first one the row loop rescales, the chain is formed again row by
// row.  Until then it is the row loop's, operation for operation.
__attribute__((target("avx"), always_inline)) inline void MinorsGroup4(
    const double* lSub, const double* lDiag, const double* lSuper, double* numerator, double* minor,
    double& thetaPrev, double& thetaPrev2, int r, int n, __m256d& minors, __m256d& numerators) {
  if (r + 3 > n) {
    MinorsChain(lSub, lDiag, lSuper, numerator, minor, thetaPrev, thetaPrev2, r, n);
    return;
  }
  double t1 = thetaPrev, t2 = thetaPrev2;
  const double first = t1;
  double theta[4];
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    const int i = r + j;
    theta[j] = lDiag[i] * t1 - (lSub[i] * lSuper[i - 1]) * t2;
    t2 = t1;
    t1 = theta[j];
  }
  // Each row's numerator is the minor before it (no rescaling between).
  minors = _mm256_set_pd(theta[3], theta[2], theta[1], theta[0]);
  numerators = _mm256_set_pd(theta[2], theta[1], theta[0], first);
  _mm256_storeu_pd(minor + r, minors);
  _mm256_storeu_pd(numerator + r, numerators);
  const int rescaled = RescaledLanes4(minors);
  if (__builtin_expect(rescaled != 0, 0)) {
    // The row loop rescales after row at: from its minor and numerator on, row by row.
    const int at = r + __builtin_ctz(rescaled);
    t1 = minor[at];
    t2 = numerator[at];
    const int e = std::ilogb(t1);
    t1 = std::scalbn(t1, -e);
    t2 = std::scalbn(t2, -e);
    MinorsRowByRow(lSub, lDiag, lSuper, numerator, minor, t1, t2, at + 1, r + 3);
    minors = _mm256_loadu_pd(minor + r);
    numerators = _mm256_loadu_pd(numerator + r);
  }
  thetaPrev = t1;
  thetaPrev2 = t2;
}

// The lanes of the four rows r..r+3 that lie in lo..hi, as a mask of the masked loads and stores.
__attribute__((target("avx"), always_inline)) inline __m256i LanesIn(int r, int lo, int hi) {
  auto in = [=](int row) { return lo <= row && row <= hi ? -1LL : 0LL; };
  return _mm256_set_epi64x(in(r + 3), in(r + 2), in(r + 1), in(r));
}

__attribute__((target("avx"), always_inline)) inline __m256d Negated4(__m256d x) {
  return _mm256_xor_pd(x, _mm256_set1_pd(-0.0));
}

// The rows of four that lanes selects (kEdge), else all four.
template <bool kEdge>
__attribute__((target("avx"), always_inline)) inline __m256d LoadLanes(const double* p, __m256i lanes) {
  return kEdge ? _mm256_maskload_pd(p, lanes) : _mm256_loadu_pd(p);
}
template <bool kEdge>
__attribute__((target("avx"), always_inline)) inline void StoreLanes(double* p, __m256i lanes, __m256d v) {
  if (kEdge)
    _mm256_maskstore_pd(p, lanes, v);
  else
    _mm256_storeu_pd(p, v);
}

// The factors of a group of four rows that the next group takes: the last lane of each, and the
// multipliers whole for the back products.
struct GroupFactors {
  __m256d inv, subInv, fwd2, fwd3, gam;
};

// The forward factors of rows r..r+3 (r = 1 mod 4) from their minors and numerators, each the
// same correctly rounded quotient or product as in the separate passes over the rows: reciprocal
// pivots, their test (lanes of unsound rows cleared in sound), multipliers, sub-diagonals over
// pivots and the forward products.  prev holds the group before (its last lane taken); minors and
// numerators the rows' (kEdge: read from the arrays instead).  kEdge: the group holds row 1 (whose
// reciprocal pivot is set) or rows past n; only the rows each array defines are read and written.
template <bool kEdge>
__attribute__((target("avx"), always_inline)) inline GroupFactors ForwardGroup4(
    const double* lSub, const double* lSuper, const double* numerator, const double* minor,
    const FactorOut& f, const GroupFactors& prev, int r, int n, __m256d minors, __m256d numerators,
    __m256d& sound) {
  const __m256i rows = kEdge ? LanesIn(r, 2, n) : _mm256_set1_epi64x(-1);
  const __m256d t = kEdge ? LoadLanes<kEdge>(minor + r, rows) : minors;
  __m256d inv = _mm256_div_pd(kEdge ? LoadLanes<kEdge>(numerator + r, rows) : numerators, t);
  {
    // Ordered comparisons: a value that is not a number is not sound.
    const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
    const __m256d infinity = _mm256_set1_pd(__builtin_inf());
    const __m256d a = _mm256_andnot_pd(sign, t), v = _mm256_andnot_pd(sign, inv);
    __m256d ok = _mm256_and_pd(_mm256_cmp_pd(a, infinity, _CMP_LT_OQ), _mm256_cmp_pd(a, zero, _CMP_GT_OQ));
    ok = _mm256_and_pd(
        ok, _mm256_and_pd(_mm256_cmp_pd(v, infinity, _CMP_LT_OQ), _mm256_cmp_pd(v, zero, _CMP_GT_OQ)));
    // Lanes of rows the test does not take are sound.
    if (kEdge)
      ok = _mm256_or_pd(
          ok, _mm256_xor_pd(_mm256_castsi256_pd(rows), _mm256_castsi256_pd(_mm256_set1_epi64x(-1))));
    sound = _mm256_and_pd(sound, ok);
  }
  StoreLanes<kEdge>(f.inv + r, rows, inv);
  if (kEdge && r == 1) inv = _mm256_blend_pd(inv, _mm256_set1_pd(f.inv[1]), 1);
  GroupFactors g;
  g.inv = inv;
  g.gam = _mm256_mul_pd(LoadLanes<kEdge>(lSuper + r - 1, rows), RowBefore4(inv, prev.inv));
  StoreLanes<kEdge>(f.gam + r, rows, g.gam);
  g.subInv = _mm256_mul_pd(LoadLanes<kEdge>(lSub + r, rows), inv);
  StoreLanes<kEdge>(f.subInv + r, rows, g.subInv);
  const __m256d minusSubInv = Negated4(g.subInv);
  g.fwd2 = _mm256_mul_pd(g.subInv, RowBefore4(g.subInv, prev.subInv));
  StoreLanes<kEdge>(f.fwd2 + r, kEdge ? LanesIn(r, 3, n) : rows, g.fwd2);
  g.fwd3 = _mm256_mul_pd(minusSubInv, RowBefore4(g.fwd2, prev.fwd2));
  StoreLanes<kEdge>(f.fwd3 + r, kEdge ? LanesIn(r, 4, n) : rows, g.fwd3);
  const __m256d fwd4 = _mm256_mul_pd(minusSubInv, RowBefore4(g.fwd3, prev.fwd3));
  StoreLanes<kEdge>(f.fwd4 + r, kEdge ? LanesIn(r, 5, n) : rows, fwd4);
  return g;
}

// The back products of rows r..r+3 from the multipliers of those rows (g) and of the four after
// (next): back2 over rows ..n-2, back3 ..n-3, back4 ..n-4, each the separate pass's product.  Lanes
// of rows past n may hold anything: no lane written takes them.  kEdge: the rows past each array's
// last are not written.
template <bool kEdge>
__attribute__((target("avx"), always_inline)) inline void BackGroup4(const FactorOut& f, __m256d g,
                                                                     __m256d next, int r, int n) {
  // gk: the multipliers of rows r+k..r+k+3.  back3 and back4 take back2 and back3 of the row after
  // as the products that form them there (the same operations on the same values).
  const __m256d g1 = RowAfter4(g, next), g2 = TwoRowsAfter4(g, next), g3 = RowBefore4(next, g);
  const __m256d minusG1 = Negated4(g1);
  const __m256d back2 = _mm256_mul_pd(g1, g2);
  const __m256d back3 = _mm256_mul_pd(minusG1, _mm256_mul_pd(g2, g3));
  const __m256d back3After = _mm256_mul_pd(Negated4(g2), _mm256_mul_pd(g3, next));
  const __m256d back4 = _mm256_mul_pd(minusG1, back3After);
  if (kEdge) {
    _mm256_maskstore_pd(f.back2 + r, LanesIn(r, 1, n - 2), back2);
    _mm256_maskstore_pd(f.back3 + r, LanesIn(r, 1, n - 3), back3);
    _mm256_maskstore_pd(f.back4 + r, LanesIn(r, 1, n - 4), back4);
  } else {
    _mm256_storeu_pd(f.back2 + r, back2);
    _mm256_storeu_pd(f.back3 + r, back3);
    _mm256_storeu_pd(f.back4 + r, back4);
  }
}

// A slot's arrays as the factorisation fills them.
FactorOut OutOf(const CLammIdeal::StaticFactorSlot& s) {
  return {s.inv, s.gam, s.subInv, s.fwd2, s.fwd3, s.fwd4, s.back2, s.back3, s.back4};
}

// The pass over rows 2..n of the factorisation from leading minors where the processor has AVX
// (not AVX-512), once inv[1] is set: the same values in every array as the separate passes (the
// minors' chain, the divisions, their test, the products one array after another), formed group
// by group of four rows 4g+1..4g+4.  The chain runs a
// group ahead of the rest, interleaved with it group by group, so that the divisions and products
// fill the time the chain waits on its own latencies (were the chain's instructions far ahead in
// the stream, the processor would not reach them while it works through the rest).  A group takes
// its minors and numerators from the chain in registers (read back once stored, the load would
// wait for the stores), and from the group before it its vectors; the back products lag a group
// (they need the multipliers of the rows after).  Returns false when a minor or reciprocal pivot is
// zero or not finite.
__attribute__((target("avx"))) bool FactorPassWide4(const double* lSub, const double* lDiag,
                                                    const double* lSuper, const FactorOut& out, int n) {
  if (n < 2) return true;
  const FactorOut f = out;  // (the stores cannot change its pointers)
  // The minors' pairs wait in the back products' arrays until these are written, groups later.
  double* numerator = f.back3;
  double* minor = f.back4;
  const int groups = (n - 1) / 4 + 1;
  double thetaPrev2 = 1, thetaPrev = lDiag[1];
  const __m256d zero = _mm256_setzero_pd();
  // The chain runs a group ahead; the next group's minors and numerators (when it is whole).
  __m256d nextMinors = zero, nextNumerators = zero;
  MinorsChain(lSub, lDiag, lSuper, numerator, minor, thetaPrev, thetaPrev2, 2, std::min(n, 4));
  if (groups > 1)
    MinorsGroup4(lSub, lDiag, lSuper, numerator, minor, thetaPrev, thetaPrev2, 5, n, nextMinors,
                 nextNumerators);
  __m256d sound = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  GroupFactors prev = ForwardGroup4<true>(
      lSub, lSuper, numerator, minor, f, GroupFactors{zero, zero, zero, zero, zero}, 1, n, zero, zero, sound);
  for (int g = 1; g < groups; ++g) {
    const int r = 4 * g + 1;
    const __m256d minors = nextMinors, numerators = nextNumerators;
    if (g + 1 < groups)
      MinorsGroup4(lSub, lDiag, lSuper, numerator, minor, thetaPrev, thetaPrev2, r + 4, n, nextMinors,
                   nextNumerators);
    GroupFactors cur;
    if (r + 3 <= n) {
      cur = ForwardGroup4<false>(lSub, lSuper, numerator, minor, f, prev, r, n, minors, numerators, sound);
      BackGroup4<false>(f, prev.gam, cur.gam, r - 4, n);
    } else {
      cur = ForwardGroup4<true>(lSub, lSuper, numerator, minor, f, prev, r, n, zero, zero, sound);
      BackGroup4<true>(f, prev.gam, cur.gam, r - 4, n);
    }
    prev = cur;
  }
  // The last group's back products.
  if (4 * groups - 3 <= n - 2) BackGroup4<true>(f, prev.gam, zero, 4 * groups - 3, n);
  return _mm256_movemask_pd(sound) == 0xf;
}
#endif

// Rows first+1..n of the forward substitution from u = u_first, then the back substitution from
// row n - 1 down to first.  The groups of four are rows 4g+1..4g+4 and the blocks of 32 rows
// 32b+1..32b+32 whatever the window, so that their factors can be laid out once per factorisation
// (claverie_blocks32.h); every whole block the substitution reaches goes as a block, the rows
// between in groups (with AVX sixteen rows at a time where a laid-out half block lies: the
// groups' bits), and the rows before the first group and after the last one by one.
template <class Rhs>
inline void SubstituteFrom(const FactorRows& f, Rhs rhsOf, const RhsRows& src, double u, double* result,
                           int first, int n) {
  auto forwardGroup = [&](int i) __attribute__((always_inline)) {
    const double a0 = rhsOf(i) * f.inv[i];
    const double a1 = rhsOf(i + 1) * f.inv[i + 1] - f.subInv[i + 1] * a0;
    const double a2 = rhsOf(i + 2) * f.inv[i + 2] - f.subInv[i + 2] * a1;
    const double a3 = rhsOf(i + 3) * f.inv[i + 3] - f.subInv[i + 3] * a2;
    result[i] = a0 - f.subInv[i] * u;
    result[i + 1] = a1 + f.fwd2[i + 1] * u;
    result[i + 2] = a2 + f.fwd3[i + 2] * u;
    result[i + 3] = u = a3 + f.fwd4[i + 3] * u;
  };
  auto backGroup = [&](int i) __attribute__((always_inline)) {
    const double b0 = result[i];
    const double b1 = result[i - 1] - f.gam[i] * b0;
    const double b2 = result[i - 2] - f.gam[i - 1] * b1;
    const double b3 = result[i - 3] - f.gam[i - 2] * b2;
    result[i] = b0 - f.gam[i + 1] * u;
    result[i - 1] = b1 + f.back2[i - 1] * u;
    result[i - 2] = b2 + f.back3[i - 2] * u;
    result[i - 3] = u = b3 + f.back4[i - 3] * u;
  };
#if defined(__x86_64__)
  const bool wide = HasAvx();
#endif
  const int halves = f.wide32Halves;
  // The blocks hand back the unknown (u's address never escapes, so that it stays in a register
  // along the chain of the rows between them).
  auto take = [&u](claverie_blocks32::Reached r) {
    u = r.u;
    return r.row;
  };
  int i = first + 1;
  if (fourRowsAhead) {
    for (; (i & 3) != 1 && i <= n; ++i) result[i] = u = rhsOf(i) * f.inv[i] - f.subInv[i] * u;
    if (halves > 0) {
#if defined(__x86_64__)
      if (wide) {
        for (; (i & 15) != 1 && i + 3 <= n; i += 4) forwardGroup(i);
        if ((i & 31) == 17) i = take(claverie_blocks32::ForwardHalf(f.wide32Fwd, halves, src, u, result, i, n));
      }
#endif
      for (; (i & 31) != 1 && i + 3 <= n; i += 4) forwardGroup(i);
      if ((i & 31) == 1) {
        i = take(claverie_blocks32::Forward(f.wide32Fwd, halves, src, u, result, i, n));
#if defined(__x86_64__)
        if (wide) i = take(claverie_blocks32::ForwardHalf(f.wide32Fwd, halves, src, u, result, i, n));
#endif
      }
    }
    for (; i + 3 <= n; i += 4) forwardGroup(i);
  }
  for (; i <= n; ++i) result[i] = u = rhsOf(i) * f.inv[i] - f.subInv[i] * u;
  i = n - 1;
  if (fourRowsAhead) {
    for (; (i & 3) != 0 && i >= first; --i) result[i] = u = result[i] - f.gam[i + 1] * u;
    if (halves > 0) {
#if defined(__x86_64__)
      if (wide) {
        for (; (i & 15) != 0 && i - 3 >= first; i -= 4) backGroup(i);
        if ((i & 31) == 16) i = take(claverie_blocks32::BackHalf(f.wide32Back, halves, u, result, i, first, n));
      }
#endif
      for (; (i & 31) != 0 && i - 3 >= first; i -= 4) backGroup(i);
      if ((i & 31) == 0) {
        i = take(claverie_blocks32::Back(f.wide32Back, halves, u, result, i, first, n));
#if defined(__x86_64__)
        if (wide) i = take(claverie_blocks32::BackHalf(f.wide32Back, halves, u, result, i, first, n));
#endif
      }
    }
    for (; i - 3 >= first; i -= 4) backGroup(i);
  }
  for (; i >= first; --i) result[i] = u = result[i] - f.gam[i + 1] * u;
}

void Substitute(const FactorRows& f, int lo, const double* rhs, double* result, int n) {
  int first = 1;
  if (lo >= 4) {
    std::fill(result + 1, result + lo - 1, 0.0);
    first = lo - 1;
  }
  const double u = rhs[first] * f.inv[first];
  result[first] = u;
  auto rhsOf = [rhs](int i) { return rhs[i]; };
  SubstituteFrom(f, rhsOf, RhsRows{rhs, nullptr, nullptr, nullptr, nullptr}, u, result, first, n);
}

}  // namespace

void CLammIdeal::tridagClaverie(const double* lSub, const double* lDiag, const double* lSuper,
                                const double* rhs, double* result, int n) {
  PrepareStaticFactorSlots();
  StaticFactorSlot& slot = CLStaticFactors[CLnStaticFactorSlot];
  slot.wide32Halves = 0;
  double* inv = slot.inv;  // reciprocal pivots
  double* gam = slot.gam;
  double* subInv = slot.subInv;
  if (lDiag[1] == 0.0 || !std::isfinite(lDiag[1])) {
    ErrorBox("Error 1 in tridag", 0);
    CLnSingular = 1;
    CLxFactorDt = slot.dt = 0;
    return;
  }
  // Every pivot is tested, also those of the dropped rows below the window.  The substitutions
  // follow the factorisation as with a stored one (32 rows at a time where they can), so that
  // neither loop over the rows waits for the other's recurrence.
  // What the substitutions four rows ahead owe to the row before the four, for every window: the
  // products of the factors ride along in the loops over the rows, where they wait for nothing
  // (the forward loop waits for its pivots' divisions).
  double* fwd2 = slot.fwd2;
  double* fwd3 = slot.fwd3;
  double* fwd4 = slot.fwd4;
  double* back2 = slot.back2;
  double* back3 = slot.back3;
  double* back4 = slot.back4;
  inv[1] = 1 / lDiag[1];
  double subInvPrev = 0, fwd2Prev = 0, fwd3Prev = 0;
  // The pivots as ratios of the leading minors, theta_i = d_i theta_(i-1) - a_i c_(i-1)
  // theta_(i-2), pivot_i = theta_i / theta_(i-1): the chain from row to row is then two products
  // and a difference, and each division waits for nothing but its own row.  The minors are kept
  // near 1 by powers of two, which leaves their ratios exact.
  // Three loops, so that none waits for another's latencies: the minors' chain (each ratio's two
  // minors kept, in the scale of the later one; the back substitution's arrays serve until it
  // writes them), the divisions, which wait for nothing, and the rest row by row.
  double* numerator = slot.back3;
  double* minor = slot.back4;
#if defined(__x86_64__)
  if (determinantPivots && claverie_rows::HasFactorAvx512()) {
    const FactorOut out = OutOf(slot);
    if (!FactorPassWide8(lSub, lDiag, lSuper, out, n)) {
      ErrorBox("Error 2 in tridag", 0);
      CLnSingular = 1;
      CLxFactorDt = slot.dt = 0;
      return;
    }
    LayOutBlocks32(slot, n);
    Substitute(RowsOf(slot), CLnLowActive, rhs, result, n);
    return;
  }
  if (determinantPivots && factorOnePass && HasAvx()) {
    const FactorOut out = OutOf(slot);
    if (!FactorPassWide4(lSub, lDiag, lSuper, out, n)) {
      ErrorBox("Error 2 in tridag", 0);
      CLnSingular = 1;
      CLxFactorDt = slot.dt = 0;
      return;
    }
    LayOutBlocks32(slot, n);
    Substitute(RowsOf(slot), CLnLowActive, rhs, result, n);
    return;
  }
#endif
  if (determinantPivots) {
    double thetaPrev2 = 1, thetaPrev = lDiag[1];
    MinorsChain(lSub, lDiag, lSuper, numerator, minor, thetaPrev, thetaPrev2, 2, n);
    int i = 2;
#if defined(__x86_64__)
    if (HasAvx()) i = QuotientsWide(numerator, minor, inv, 2, n);
#endif
    for (; i <= n; ++i) inv[i] = numerator[i] / minor[i];
  }
#if defined(__x86_64__)
  if (determinantPivots && HasAvx()) {
    // With the pivots known, every factor below is a product of values already there: passes over
    // the rows that wait for nothing, four rows at a time, each element the row loop's product.
    // The minors are tested before the back products overwrite them.
    if (!PivotsSoundWide(minor, inv, 2, n)) {
      ErrorBox("Error 2 in tridag", 0);
      CLnSingular = 1;
      CLxFactorDt = slot.dt = 0;
      return;
    }
    auto products = [](const double* a, int aShift, const double* b, int bShift, double* out, bool negate,
                       int from, int to) {
      for (int i = ProductsWide(a, aShift, b, bShift, out, negate, from, to); i <= to; ++i)
        out[i] = (negate ? -a[i + aShift] : a[i + aShift]) * b[i + bShift];
    };
    products(lSuper, -1, inv, -1, gam, false, 2, n);
    products(lSub, 0, inv, 0, subInv, false, 2, n);
    products(subInv, 0, subInv, -1, fwd2, false, 3, n);
    products(subInv, 0, fwd2, -1, fwd3, true, 4, n);
    products(subInv, 0, fwd3, -1, fwd4, true, 5, n);
    products(gam, 1, gam, 2, back2, false, 1, n - 2);
    products(gam, 1, back2, 1, back3, true, 1, n - 3);
    products(gam, 1, back3, 1, back4, true, 1, n - 4);
    LayOutBlocks32(slot, n);
    Substitute(RowsOf(slot), CLnLowActive, rhs, result, n);
    return;
  }
#endif
  for (int i = 2; i <= n; ++i) {
    gam[i] = lSuper[i - 1] * inv[i - 1];
    double invI;
    bool singular;
    if (determinantPivots) {
      const double theta = minor[i];
      invI = inv[i];
      singular = theta == 0.0 || !std::isfinite(theta) || !std::isfinite(invI) || invI == 0.0;
    } else {
      const double bet = lDiag[i] - lSub[i] * gam[i];
      singular = bet == 0.0 || !std::isfinite(bet);
      invI = 1 / bet;
    }
    if (singular) {
      ErrorBox("Error 2 in tridag", 0);
      CLnSingular = 1;
      CLxFactorDt = slot.dt = 0;
      return;
    }
    inv[i] = invI;
    const double si = lSub[i] * invI;
    subInv[i] = si;
    if (i >= 3) {
      const double f2 = si * subInvPrev;
      fwd2[i] = f2;
      if (i >= 4) {
        const double f3 = -si * fwd2Prev;
        fwd3[i] = f3;
        if (i >= 5) fwd4[i] = -si * fwd3Prev;
        fwd3Prev = f3;
      }
      fwd2Prev = f2;
    }
    subInvPrev = si;
  }
  double back2Prev = 0, back3Prev = 0;
  for (int i = n - 2; i >= 1; --i) {
    const double g = gam[i + 1];
    const double b2 = g * gam[i + 2];
    back2[i] = b2;
    if (i <= n - 3) {
      const double b3 = -g * back2Prev;
      back3[i] = b3;
      if (i <= n - 4) back4[i] = -g * back3Prev;
      back3Prev = b3;
    }
    back2Prev = b2;
  }
  LayOutBlocks32(slot, n);
  Substitute(RowsOf(slot), CLnLowActive, rhs, result, n);
}

void CLammIdeal::SolveFactoredClaverie(const double* rhs, double* result, int n) {
  Substitute(RowsOf(CLStaticFactors[CLnStaticFactorSlot]), CLnLowActive, rhs, result, n);
}

void CLammIdeal::SolveFactoredClaverieFrom(const double* bSub, const double* bDiag, const double* bSuper,
                                           const double* old, double* result, int n) {
  // The rows below the window, the single row and the rows the right-hand side takes apart are
  // left to the separate calls.
  const int lo = CLnLowActive;
  const int first = lo >= 4 ? lo - 1 : 1;
  if (n - first < 2 || result == old) {
    ClaverieRightHandSide(bSub, bDiag, bSuper, old, CLpRhs, n);
    SolveFactoredClaverie(CLpRhs, result, n);
    return;
  }
  const FactorRows f = RowsOf(CLStaticFactors[CLnStaticFactorSlot]);
  if (first > 1) std::fill(result + 1, result + first, 0.0);
  // Row first as ClaverieRightHandSide forms it: the end row's two terms at row 1, else three.
  double r;
  if (first == 1) {
    r = bDiag[1] * old[1] + bSuper[1] * old[2];
  } else {
    r = bDiag[first] * old[first];
    r += bSub[first] * old[first - 1];
    r += bSuper[first] * old[first + 1];
  }
  const double u = r * f.inv[first];
  result[first] = u;
  // The rows in the substitution's groups of four as the separate substitution takes them.
  auto rhsOf = [=](int i) {
    if (i == n) return bDiag[n] * old[n] + bSub[n] * old[n - 1];
    double v = bDiag[i] * old[i];
    v += bSub[i] * old[i - 1];
    v += bSuper[i] * old[i + 1];
    return v;
  };
  SubstituteFrom(f, rhsOf, RhsRows{nullptr, bSub, bDiag, bSuper, old}, u, result, first, n);
}
