// The passes over the rows after each static-grid solve (see claverie_step_passes.h): the
// row-by-row forms, the four-wide forms, and the sweep that does the three in one pass.

#include "lamm/claverie_step_passes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "lamm/claverie_rows.h"
#include "lamm/lamm_ideal.h"

namespace claverie_passes {

namespace {
bool stepSweep = true;
bool stepSweep8 = true;

#if defined(__x86_64__)
using claverie_rows::HasAvx;

// The largest |third divided difference| of rows lo.. in groups of four, the lanes computing the
// scalar formula's operations in its order (no fused multiply-adds); a lane's value that is not a
// number is passed over, as std::max passes it over.  The maximum is exact in any grouping, so
// *worst (which must hold 0 or a running maximum) gets the scalar loop's value.  Returns the first
// row left to the scalar loop.
__attribute__((target("avx"))) int LargestThirdDifferenceWide(const ThirdDifferenceRows& r, int lo, int hi,
                                                              double* worst) {
  const __m256d a = _mm256_set1_pd(r.a), b = _mm256_set1_pd(r.b), d = _mm256_set1_pd(r.d),
                e = _mm256_set1_pd(r.e), f = _mm256_set1_pd(r.f), g = _mm256_set1_pd(r.g);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  __m256d w = _mm256_setzero_pd();
  int i = lo;
  for (; i + 3 <= hi; i += 4) {
    const __m256d c = _mm256_loadu_pd(r.c + i), c0 = _mm256_loadu_pd(r.c0 + i);
    const __m256d cm1 = _mm256_loadu_pd(r.cm1 + i), cm2 = _mm256_loadu_pd(r.cm2 + i);
    const __m256d f01 = _mm256_mul_pd(_mm256_sub_pd(c, c0), a);
    const __m256d f12 = _mm256_mul_pd(_mm256_sub_pd(c0, cm1), b);
    const __m256d f23 = _mm256_mul_pd(_mm256_sub_pd(cm1, cm2), d);
    const __m256d third = _mm256_mul_pd(
        _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(f01, f12), e), _mm256_mul_pd(_mm256_sub_pd(f12, f23), f)),
        g);
    // The second operand is returned when the first is not a number: w stays.
    w = _mm256_max_pd(_mm256_and_pd(third, magnitude), w);
  }
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, w);
  for (double v : lanes) *worst = std::max(*worst, v);
  return i;
}

// LargestThirdDifferenceWide eight rows at a time where the processor has AVX-512: the same
// operations lane by lane, so the same bits.
__attribute__((target("avx512f"))) int LargestThirdDifferenceWide8(const ThirdDifferenceRows& r, int lo,
                                                                   int hi, double* worst) {
  const __m512d a = _mm512_set1_pd(r.a), b = _mm512_set1_pd(r.b), d = _mm512_set1_pd(r.d),
                e = _mm512_set1_pd(r.e), f = _mm512_set1_pd(r.f), g = _mm512_set1_pd(r.g);
  const __m512i magnitude = _mm512_set1_epi64(0x7fffffffffffffffLL);
  __m512d w = _mm512_setzero_pd();
  int i = lo;
  for (; i + 7 <= hi; i += 8) {
    const __m512d c = _mm512_loadu_pd(r.c + i), c0 = _mm512_loadu_pd(r.c0 + i);
    const __m512d cm1 = _mm512_loadu_pd(r.cm1 + i), cm2 = _mm512_loadu_pd(r.cm2 + i);
    const __m512d f01 = _mm512_mul_pd(_mm512_sub_pd(c, c0), a);
    const __m512d f12 = _mm512_mul_pd(_mm512_sub_pd(c0, cm1), b);
    const __m512d f23 = _mm512_mul_pd(_mm512_sub_pd(cm1, cm2), d);
    const __m512d third = _mm512_mul_pd(
        _mm512_sub_pd(_mm512_mul_pd(_mm512_sub_pd(f01, f12), e), _mm512_mul_pd(_mm512_sub_pd(f12, f23), f)),
        g);
    // The second operand is returned when the first is not a number: w stays.
    w = _mm512_mask_max_pd(w, 0xff,
                           _mm512_castsi512_pd(_mm512_and_epi64(_mm512_castpd_si512(third), magnitude)), w);
  }
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, w);
  for (double v : lanes) *worst = std::max(*worst, v);
  return i;
}

[[maybe_unused]] bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has && HasAvx();
}

// The sweep takes eight rows per group in one register (AVX-512), not two halves of four.
bool SweepWide8() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                          __builtin_cpu_supports("avx512vl");
  return stepSweep8 && has;
}
#endif

#if defined(__x86_64__)
// Which of rows base..base+3 (bit k for row base + k) may come near the largest change: a row
// above the reference whose |d| exceeds threshold times its old value, or one below that rises
// above the reference.
__attribute__((target("avx"))) inline unsigned RowsNear(const double* c, const double* old, __m256d refv,
                                                        __m256d thresholdv, int base) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d o = _mm256_loadu_pd(old + base);
  const __m256d d = _mm256_sub_pd(_mm256_loadu_pd(c + base), o);
  const __m256d above = _mm256_cmp_pd(o, refv, _CMP_GT_OQ);
  const __m256d near = _mm256_cmp_pd(_mm256_andnot_pd(sign, d), _mm256_mul_pd(thresholdv, o), _CMP_GT_OQ);
  const __m256d rises = _mm256_cmp_pd(d, refv, _CMP_GT_OQ);
  return static_cast<unsigned>(
      _mm256_movemask_pd(_mm256_or_pd(_mm256_and_pd(above, near), _mm256_andnot_pd(above, rises))));
}

// Which of rows base..base+3 (bit k for row base + k) would change the relative change so far: a
// row whose old value is above the reference and whose change exceeds change times it, or one
// below the reference that rises above it.  A row without its bit leaves the change as it is
// (the test is ChangeOfRow's, with the same products), so it need not be taken.
__attribute__((target("avx"))) inline int RowsThatAct(const double* c, const double* old, __m256d refv,
                                                      double change, int base) {
  return static_cast<int>(RowsNear(c, old, refv, _mm256_set1_pd(change), base));
}

// Rows base+3 down to base: only those whose bit (bits from RowsThatAct, bit k for row base + k)
// is set are taken, one by one from the top, as the row-by-row loop takes them.  A row without
// its bit cannot act later either: the change only grows from row to row (a row that acts has
// |d| > fl(change old), so |d|/old exceeds the change and so does its rounded quotient), and
// fl(change old) grows with the change, so a row whose test fails for the change at the start of
// its group fails it for every later one.  A row below the reference has its bit whenever it
// rises, whatever the change.
inline void ChangeOfRows(const double* c, const double* old, double ref, int base, unsigned acts,
                         double& change) {
  while (acts != 0) {
    const int k = 31 - __builtin_clz(acts);
    ChangeOfRow(c, old, ref, base + k, change);
    acts &= ~(1u << k);
  }
}

}  // namespace

// Rows hi - 1 down to lo of the relative change, for a step whose negative values do not stop it.
// Rows are first tested together with the change so far: when none of them would change it (the
// usual case), the change after them is the change before them; otherwise the rows that would are
// taken one by one from the top, as the row-by-row loop takes them (ChangeOfRows says why the
// others may be passed over).  So the result is the same bits.
__attribute__((target("avx"))) double LargestChangeWide(const double* c, const double* old, double ref,
                                                        double change, int lo, int hi) {
  const __m256d refv = _mm256_set1_pd(ref);
  int i = hi - 1;
  // Eight rows per test where there are (bit k for row i - 7 + k).
  for (; i - 7 >= lo; i -= 8) {
    const unsigned acts = static_cast<unsigned>(RowsThatAct(c, old, refv, change, i - 3) << 4) |
                          static_cast<unsigned>(RowsThatAct(c, old, refv, change, i - 7));
    if (acts != 0) ChangeOfRows(c, old, ref, i - 7, acts, change);
  }
  for (; i - 3 >= lo; i -= 4)
    ChangeOfRows(c, old, ref, i - 3, static_cast<unsigned>(RowsThatAct(c, old, refv, change, i - 3)), change);
  for (; i >= lo; --i) ChangeOfRow(c, old, ref, i, change);
  return change;
}

namespace {

// The candidate of row i for the relative change: |d/old| where old is above the reference; for a
// row below it that rises above it, d over the old value of the neighbour above the reference
// that ChangeOfRow takes; otherwise (or when that is not a number) -1.
inline double ChangeCandidate(const double* c, const double* old, double ref, int i) {
  const double d = c[i] - old[i];
  double v = -1;
  if (old[i] > ref)
    v = std::fabs(d / old[i]);
  else if (d > ref) {
    if (old[i + 1] > ref)
      v = std::fabs(d / old[i + 1]);
    else if (i > 1 && old[i - 1] > ref)
      v = std::fabs(d / old[i - 1]);
  }
  return v >= 0 ? v : -1;
}

// The relative change over rows hi - 1 .. lo as the largest of the rows' candidates and the
// change so far, when that is the row-by-row loop's result; false when it may not be.
//
// The loop takes a row above the reference when |d| > fl(change old) and then sets the change to
// q = fl(|d|/old); a row below the reference takes the larger of the change and its candidate.
// So the change never falls, and a row whose q exceeds the change before it sets the change to q
// unless that change lies within round-off below q (then fl(change old) may round up to |d|).
// The first row in the loop's order whose candidate is the largest, M, therefore sets the change
// to M unless a candidate lies within [M (1 - 2^-50), M): with none there (and the products far
// from underflow) the loop ends on M, in whatever order the rows are looked at.
//
// Only the rows that can come near M are looked at one by one: with a guess g of the change (the
// change so far, or the part of the row that set the last step's change, both candidates), a row
// above the reference whose |d| does not exceed fl(g (1 - 2^-48) old) has q below M (1 - 2^-49),
// out of the way; rows below the reference are taken when they rise.  *row gets the row of M.
//
// ChangeMaximum keeps the largest candidate, its row and the second largest, and says whether the
// largest is the loop's result.
struct ChangeMaximum {
  const double *c, *old;
  double ref, guess, largest, second = -1;
  int at = -1;

  ChangeMaximum(const double* c_, const double* old_, double ref_, double change, int lo, int hi, int row)
      : c(c_), old(old_), ref(ref_), guess(change), largest(change) {
    if (row >= lo && row <= hi - 1 && old[row] > ref) {
      const double q = std::fabs((c[row] - old[row]) / old[row]);
      if (q > guess && q <= 0x1p+1000) guess = q;
    }
  }
  // The threshold of the rows above the reference that need to be taken.
  double Threshold() const { return guess * (1 - 0x1p-48); }
  void Take(int i) {
    const double v = ChangeCandidate(c, old, ref, i);
    if (v > largest) {
      second = largest;
      largest = v;
      at = i;
    } else if (v < largest && v > second) {
      second = v;
    }
  }
  bool Finish(int* row, double* result) const {
    if (!(largest <= 0x1p+1000) || largest < guess) return false;
    if (largest > 0 && !(largest * ref > 0x1p-960)) return false;
    if (second >= largest * (1 - 0x1p-50)) return false;
    if (at >= 0) *row = at;
    *result = largest;
    return true;
  }
};

}  // namespace

__attribute__((target("avx"))) bool LargestChangeAsMaximum(const double* c, const double* old, double ref,
                                                           double change, int lo, int hi, int* row,
                                                           double* result) {
  ChangeMaximum m(c, old, ref, change, lo, hi, *row);
  const __m256d refv = _mm256_set1_pd(ref), thresholdv = _mm256_set1_pd(m.Threshold());
  int i = lo;
  for (; i + 7 <= hi - 1; i += 8) {
    unsigned near = RowsNear(c, old, refv, thresholdv, i) | (RowsNear(c, old, refv, thresholdv, i + 4) << 4);
    while (near != 0) {
      const int k = __builtin_ctz(near);
      m.Take(i + k);
      near &= near - 1;
    }
  }
  for (; i <= hi - 1; ++i) m.Take(i);
  return m.Finish(row, result);
}

// The rows a sweep marked are a superset of the rows LargestChangeAsMaximum takes when the
// reference lies in the sweep's [refLow, refHigh] and its threshold is at most this guess's: a
// row above the reference is above refLow, and fl(threshold old) grows with the threshold (old >
// refLow >= 0); a row at or below the reference is at or below refHigh, and one that rises
// above the reference rises above refLow.  A row taken beyond those has a candidate of -1 or one
// below M (1 - 2^-49) (LargestChangeAsMaximum's argument): it can neither become the largest
// nor come within 2^-50 of it, so the result, its row and the test of the second are the same.
namespace {

// Lane by lane what ChangeMaximum::Take does over the marked rows of groups of eight: each lane
// keeps the largest candidate of its rows (from the change so far), the largest below it and the
// row that first reached it.  The rows' candidates are ChangeCandidate's, with the same division
// of the same values; a lane without a mark gets -1, which Take leaves as it is.
struct LaneMaxima {
  __m512d largest, second, at;
};

__attribute__((target("avx512f,avx512dq,avx512vl"))) inline void TakeGroup(const double* c, const double* old,
                                                                           __m512d ref, int i, __mmask8 marks,
                                                                           LaneMaxima& m) {
  const __m512i magnitude = _mm512_set1_epi64(0x7fffffffffffffffLL);
  const __m512d o = _mm512_maskz_loadu_pd(marks, old + i);
  const __m512d d = _mm512_sub_pd(_mm512_maskz_loadu_pd(marks, c + i), o);
  const __m512d row = _mm512_add_pd(_mm512_set1_pd(i), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
  // Above the reference: the row's own old value.  Below it and rising: the neighbour above the
  // reference that ChangeOfRow takes, the one after it first, the one before it (a row past the
  // first) otherwise.
  const __mmask8 above = _mm512_mask_cmp_pd_mask(marks, o, ref, _CMP_GT_OQ);
  const __mmask8 rising = _mm512_mask_cmp_pd_mask(marks & static_cast<__mmask8>(~above), d, ref, _CMP_GT_OQ);
  const __m512d after = _mm512_maskz_loadu_pd(rising, old + i + 1);
  const __mmask8 byAfter = _mm512_mask_cmp_pd_mask(rising, after, ref, _CMP_GT_OQ);
  const __mmask8 maybeBefore =
      _mm512_mask_cmp_pd_mask(rising & static_cast<__mmask8>(~byAfter), row, _mm512_set1_pd(1), _CMP_GT_OQ);
  const __m512d before = _mm512_maskz_loadu_pd(maybeBefore, old + i - 1);
  const __mmask8 byBefore = _mm512_mask_cmp_pd_mask(maybeBefore, before, ref, _CMP_GT_OQ);
  __m512d den = _mm512_mask_mov_pd(o, byAfter, after);
  den = _mm512_mask_mov_pd(den, byBefore, before);
  const __mmask8 taken = above | byAfter | byBefore;
  const __m512d q = _mm512_castsi512_pd(
      _mm512_and_epi64(_mm512_castpd_si512(_mm512_maskz_div_pd(taken, d, den)), magnitude));
  // A quotient that is not a number counts as no candidate.
  const __mmask8 real = _mm512_mask_cmp_pd_mask(taken, q, _mm512_setzero_pd(), _CMP_GE_OQ);
  const __m512d v = _mm512_mask_mov_pd(_mm512_set1_pd(-1), real, q);
  const __mmask8 larger = _mm512_cmp_pd_mask(v, m.largest, _CMP_GT_OQ);
  const __mmask8 between =
      _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(v, m.largest, _CMP_LT_OQ), v, m.second, _CMP_GT_OQ);
  m.second = _mm512_mask_mov_pd(_mm512_mask_mov_pd(m.second, between, v), larger, m.largest);
  m.largest = _mm512_mask_mov_pd(m.largest, larger, v);
  m.at = _mm512_mask_mov_pd(m.at, larger, row);
}

// The marked rows of the group from base: one or two row by row, more lane by lane (true).
__attribute__((target("avx512f,avx512dq,avx512vl"))) inline bool TakeMarked(const double* c,
                                                                            const double* old, __m512d ref,
                                                                            int base, unsigned bits,
                                                                            ChangeMaximum& m,
                                                                            LaneMaxima& lanes) {
  if (__builtin_popcount(bits) <= 2) {
    for (; bits != 0; bits &= bits - 1) m.Take(base + __builtin_ctz(bits));
    return false;
  }
  TakeGroup(c, old, ref, base, static_cast<__mmask8>(bits), lanes);
  return true;
}

// The marks serve for this reference level and guess (ChangeMaximum m made for them).
bool MarksServe(const double* c, const double* old, double ref, int lo, int hi, const ChangeMaximum& m,
                const SweepRows& swept) {
  if (!swept.change || swept.lo != lo || swept.hi != hi || swept.c != c || swept.old != old) return false;
  if (!(swept.refLow <= ref && ref <= swept.refHigh)) return false;
  return swept.threshold <= m.Threshold();
}

// The first group of eight rows from group j on (bytes when none) whose byte of marks is not 0:
// eight groups at a time while they have none, as most have no row marked.
inline int NextMarkedGroup(const unsigned char* near, int j, int bytes) {
  for (; j + 8 <= bytes; j += 8) {
    std::uint64_t word;
    std::memcpy(&word, near + j, sizeof word);
    if (word != 0) return j + __builtin_ctzll(word) / 8;
  }
  for (; j < bytes; ++j)
    if (near[j] != 0) return j;
  return bytes;
}

// The marked rows one by one (where the processor has no AVX-512).
int TakeMarkedRows(ChangeMaximum& m, int lo, int hi, int* row, double* result, const SweepRows& swept) {
  const unsigned char* near = swept.near;
  const int bytes = NearBytes(lo, hi);
  for (int j = NextMarkedGroup(near, 0, bytes); j < bytes; j = NextMarkedGroup(near, j + 1, bytes))
    for (unsigned bits = near[j]; bits != 0; bits &= bits - 1) m.Take(lo + 8 * j + __builtin_ctz(bits));
  return m.Finish(row, result) ? 1 : 0;
}

// The marked rows where the processor has AVX-512: groups with more than two marks lane by lane.
// The lanes' maxima give Take's: the largest is the largest of the lanes'; the largest below it
// is, over the lanes, the lane's largest where that is below it and the lane's second otherwise
// (every value taken below the largest is one of these or below one); the row is the first that
// reached the largest, the lowest of the lanes that reached it, since rows are taken in order.
__attribute__((target("avx512f,avx512dq,avx512vl"))) int TakeMarkedLanes(ChangeMaximum& m, const double* c,
                                                                         const double* old, double ref,
                                                                         double change, int lo, int hi,
                                                                         int* row, double* result,
                                                                         const SweepRows& swept) {
  const __m512d refv = _mm512_set1_pd(ref);
  LaneMaxima lanes{_mm512_set1_pd(change), _mm512_set1_pd(-1), _mm512_set1_pd(-1)};
  bool laned = false;
  const unsigned char* near = swept.near;
  const int bytes = NearBytes(lo, hi);
  for (int j = NextMarkedGroup(near, 0, bytes); j < bytes; j = NextMarkedGroup(near, j + 1, bytes))
    laned |= TakeMarked(c, old, refv, lo + 8 * j, near[j], m, lanes);
  if (laned) {
    // The rows taken one by one are one more lane.
    alignas(64) double largest[9], second[9], at[9];
    _mm512_store_pd(largest, lanes.largest);
    _mm512_store_pd(second, lanes.second);
    _mm512_store_pd(at, lanes.at);
    largest[8] = m.largest;
    second[8] = m.second;
    at[8] = m.at;
    double g = largest[0];
    for (int k = 1; k < 9; ++k) g = std::max(g, largest[k]);
    m.largest = g;
    m.second = -1;
    m.at = -1;
    for (int k = 0; k < 9; ++k) {
      m.second = std::max(m.second, largest[k] < g ? largest[k] : second[k]);
      if (largest[k] == g && at[k] >= 0 && (m.at < 0 || at[k] < m.at)) m.at = static_cast<int>(at[k]);
    }
  }
  return m.Finish(row, result) ? 1 : 0;
}

}  // namespace

int LargestChangeFromMarks(const double* c, const double* old, double ref, double change, int lo, int hi,
                           int* row, double* result, const SweepRows& swept) {
  ChangeMaximum m(c, old, ref, change, lo, hi, *row);
  if (!MarksServe(c, old, ref, lo, hi, m, swept)) return -1;
  if (SweepWide8()) return TakeMarkedLanes(m, c, old, ref, change, lo, hi, row, result, swept);
  return TakeMarkedRows(m, lo, hi, row, result, swept);
}

namespace {
#endif

#if defined(__x86_64__)
// The largest of c[lo..] four at a time into *largest (0 or a running maximum); a value that is not
// a number is passed over, as std::max passes it over, and the maximum is exact in any grouping,
// so the result is the row-by-row one.  Returns the first row left to the scalar loop.
__attribute__((target("avx"))) int LargestValueWide(const double* c, int lo, int hi, double* largest) {
  __m256d w = _mm256_setzero_pd();
  int i = lo;
  for (; i + 3 <= hi; i += 4) w = _mm256_max_pd(_mm256_loadu_pd(c + i), w);  // w stays beside a NaN
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, w);
  for (double v : lanes) *largest = std::max(*largest, v);
  return i;
}
#endif

// True when every c[1..n] has a magnitude of at most 1e100 (a value that is not a number has
// none); *largest (0 or a running maximum) then also holds the largest of c[lo..hi].  One pass
// serves both: the step's bound check and the change's reference level read the same values.
bool WithinBoundRows(const double* c, int from, int n, int lo, int hi, double* largest) {
  double m = *largest;
  for (int i = from; i <= n; ++i) {
    if (!(std::fabs(c[i]) <= 1e100)) return false;
    if (i >= lo && i <= hi) m = std::max(m, c[i]);
  }
  *largest = m;
  return true;
}

#if defined(__x86_64__)
// Rows from.. in groups of four up to the last group inside to; the bound's test of all rows is
// gathered in a mask and the maximum taken only where kLargest.  The maximum is exact in any
// grouping, and a value that is not a number fails the bound, so the result is the row-by-row
// one.  Returns the first row left over, or 0 when a value is beyond the bound.
template <bool kLargest>
__attribute__((target("avx"))) inline int WithinBoundGroups(const double* c, int from, int to,
                                                            __m256d& largest) {
  const __m256d bound = _mm256_set1_pd(1e100), sign = _mm256_set1_pd(-0.0);
  __m256d within = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  __m256d m = largest;
  int i = from;
  for (; i + 3 <= to; i += 4) {
    const __m256d v = _mm256_loadu_pd(c + i);
    within = _mm256_and_pd(within, _mm256_cmp_pd(_mm256_andnot_pd(sign, v), bound, _CMP_LE_OQ));
    if (kLargest) m = _mm256_max_pd(v, m);
  }
  if (_mm256_movemask_pd(within) != 0xf) return 0;
  largest = m;
  return i;
}

__attribute__((target("avx"))) bool WithinBoundWide(const double* c, int from, int n, int lo, int hi,
                                                    double* largest) {
  __m256d m = _mm256_setzero_pd();
  // Below the window, the window, above it; each part's last few rows go one by one.
  int i = WithinBoundGroups<false>(c, from, lo - 1, m);
  if (i == 0 || !WithinBoundRows(c, i, lo - 1, lo, hi, largest)) return false;
  i = WithinBoundGroups<true>(c, lo, hi, m);
  if (i == 0 || !WithinBoundRows(c, i, hi, lo, hi, largest)) return false;
  i = WithinBoundGroups<false>(c, hi + 1, n, m);
  if (i == 0 || !WithinBoundRows(c, i, n, lo, hi, largest)) return false;
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, m);
  for (double v : lanes) *largest = std::max(*largest, v);
  return true;
}
#endif

}  // namespace

bool WithinBound(const double* c, int from, int n, int lo, int hi, double* largest) {
#if defined(__x86_64__)
  if (HasAvx()) return WithinBoundWide(c, from, n, lo, hi, largest);
#endif
  return WithinBoundRows(c, from, n, lo, hi, largest);
}

#if defined(__x86_64__)
namespace {
// The first row of c[from..to] left over after the groups of four, 0 when one is beyond the bound.
__attribute__((target("avx"))) int RowsWithinBoundWide(const double* c, int from, int to) {
  __m256d m = _mm256_setzero_pd();
  return WithinBoundGroups<false>(c, from, to, m);
}
}  // namespace
#endif

bool RowsWithinBound(const double* c, int from, int to) {
  double none = 0;
  int i = from;
#if defined(__x86_64__)
  if (HasAvx() && (i = RowsWithinBoundWide(c, from, to)) == 0) return false;
#endif
  return WithinBoundRows(c, i, to, 1, 0, &none);
}

double LargestValue(const double* c, int lo, int hi) {
  double cmax = 0;
  int from = lo;
#if defined(__x86_64__)
  if (HasAvx()) from = LargestValueWide(c, lo, hi, &cmax);
#endif
  for (int i = from; i <= hi; ++i) cmax = std::max(cmax, c[i]);
  return cmax;
}

#if defined(__x86_64__)
namespace {
// AnyBelow four rows at a time; returns the first row left, or to + 1 with *below set.
__attribute__((target("avx"))) int AnyBelowWide(const double* c, double level, int from, int to,
                                                bool* below) {
  const __m256d l = _mm256_set1_pd(level);
  __m256d any = _mm256_setzero_pd();
  int i = from;
  for (; i + 3 <= to; i += 4) any = _mm256_or_pd(any, _mm256_cmp_pd(_mm256_loadu_pd(c + i), l, _CMP_LT_OQ));
  *below = _mm256_movemask_pd(any) != 0;
  return *below ? to + 1 : i;
}
}  // namespace
#endif

bool AnyBelow(const double* c, double level, int from, int to) {
  int i = from;
  bool below = false;
#if defined(__x86_64__)
  if (HasAvx()) i = AnyBelowWide(c, level, from, to, &below);
#endif
  for (; i <= to && !below; ++i) below = c[i] < level;
  return below;
}

double LargestThirdDifference(const ThirdDifferenceRows& r, int lo, int hi) {
  const double *c = r.c, *c0 = r.c0, *cm1 = r.cm1, *cm2 = r.cm2;
  const double a = r.a, b = r.b, d = r.d, e = r.e, f = r.f, g = r.g;
  auto third = [&](int i) {
    const double f01 = (c[i] - c0[i]) * a, f12 = (c0[i] - cm1[i]) * b, f23 = (cm1[i] - cm2[i]) * d;
    return std::fabs(((f01 - f12) * e - (f12 - f23) * f) * g);
  };
  // Four running maxima instead of one: the largest value is the same in any grouping (a value
  // that is not a number is passed over in each, as in one), and the rows need not wait for
  // each other.
  double w0 = 0, w1 = 0, w2 = 0, w3 = 0;
  int i = lo;
#if defined(__x86_64__)
  if (HasAvx()) {
    i = HasAvx512() ? LargestThirdDifferenceWide8(r, lo, hi, &w0) : lo;
    i = LargestThirdDifferenceWide(r, i, hi, &w0);
  }
#endif
  for (; i + 3 <= hi; i += 4) {
    w0 = std::max(w0, third(i));
    w1 = std::max(w1, third(i + 1));
    w2 = std::max(w2, third(i + 2));
    w3 = std::max(w3, third(i + 3));
  }
  for (; i <= hi; ++i) w0 = std::max(w0, third(i));
  return std::max(std::max(w0, w1), std::max(w2, w3));
}

#if defined(__x86_64__)

bool HasStepSweep() { return stepSweep && HasAvx(); }

namespace {

// What the sweep gathers over its groups of rows.
struct SweepState {
  __m512d largest, worst;
  __mmask8 within, beyond;
};

// One group of eight rows from i.  Every lane computes what the passes the sweep replaces compute,
// with the same operations (the third difference's in LargestThirdDifference's order, no fused
// multiply-adds), and only maxima and masks are gathered, which are exact in any grouping.  A
// plain group (kMasked false) lies wholly within every pass's rows; a masked one takes each pass's
// rows by the lanes' row numbers and loads only the rows up to hi (a masked load reads nothing
// beyond them).
template <bool kChange, bool kThird, bool kMasked>
__attribute__((target("avx512f,avx512dq,avx512vl"), always_inline)) inline void SweepGroup(const SweepRows& r,
                                                                                           int i,
                                                                                           SweepState& s) {
  const __m512i magnitude = _mm512_set1_epi64(0x7fffffffffffffffLL);
  __mmask8 live = 0xff, changeRows = 0xff, thirdRows = 0xff;
  if (kMasked) {
    const int left = r.hi - i + 1;
    live = left >= 8 ? static_cast<__mmask8>(0xff) : static_cast<__mmask8>((1u << left) - 1);
    const __m512i row = _mm512_add_epi64(_mm512_set1_epi64(i), _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7));
    changeRows = _mm512_mask_cmp_epi64_mask(live, row, _mm512_set1_epi64(r.hi - 1), _MM_CMPINT_LE);
    thirdRows = _mm512_mask_cmp_epi64_mask(
        _mm512_mask_cmp_epi64_mask(live, row, _mm512_set1_epi64(r.thirdLo), _MM_CMPINT_NLT), row,
        _mm512_set1_epi64(r.thirdHi), _MM_CMPINT_LE);
  }
  const __m512d c = kMasked ? _mm512_maskz_loadu_pd(live, r.c + i) : _mm512_loadu_pd(r.c + i);
  const __m512d c0 = kMasked ? _mm512_maskz_loadu_pd(live, r.old + i) : _mm512_loadu_pd(r.old + i);
  // The bound: a value that is not a number fails the comparison.
  const __m512d size = _mm512_castsi512_pd(_mm512_and_epi64(_mm512_castpd_si512(c), magnitude));
  if (kMasked)
    s.beyond |= static_cast<__mmask8>(live & ~_mm512_cmp_pd_mask(size, _mm512_set1_pd(1e100), _CMP_LE_OQ));
  else
    s.within = _mm512_mask_cmp_pd_mask(s.within, size, _mm512_set1_pd(1e100), _CMP_LE_OQ);
  // The second operand is returned when the first is not a number: the maximum stays.
  s.largest = kMasked ? _mm512_mask_max_pd(s.largest, live, c, s.largest)
                      : _mm512_mask_max_pd(s.largest, 0xff, c, s.largest);
  const __m512d diff = _mm512_sub_pd(c, c0);
  if (kChange) {
    const __m512d refLow = _mm512_set1_pd(r.refLow);
    const __m512d change = _mm512_castsi512_pd(_mm512_and_epi64(_mm512_castpd_si512(diff), magnitude));
    const __mmask8 above = _mm512_mask_cmp_pd_mask(changeRows, c0, refLow, _CMP_GT_OQ);
    const __mmask8 large =
        _mm512_mask_cmp_pd_mask(above, change, _mm512_mul_pd(_mm512_set1_pd(r.threshold), c0), _CMP_GT_OQ);
    const __mmask8 notAbove = _mm512_mask_cmp_pd_mask(changeRows, c0, _mm512_set1_pd(r.refHigh), _CMP_NGT_UQ);
    const __mmask8 rises = _mm512_mask_cmp_pd_mask(notAbove, diff, refLow, _CMP_GT_OQ);
    r.near[(i - r.lo) >> 3] = static_cast<unsigned char>(large | rises);
  }
  if (kThird) {
    const __m512d cm1 = kMasked ? _mm512_maskz_loadu_pd(live, r.cm1 + i) : _mm512_loadu_pd(r.cm1 + i);
    const __m512d cm2 = kMasked ? _mm512_maskz_loadu_pd(live, r.cm2 + i) : _mm512_loadu_pd(r.cm2 + i);
    const __m512d f01 = _mm512_mul_pd(diff, _mm512_set1_pd(r.a));
    const __m512d f12 = _mm512_mul_pd(_mm512_sub_pd(c0, cm1), _mm512_set1_pd(r.b));
    const __m512d f23 = _mm512_mul_pd(_mm512_sub_pd(cm1, cm2), _mm512_set1_pd(r.d));
    const __m512d third =
        _mm512_mul_pd(_mm512_sub_pd(_mm512_mul_pd(_mm512_sub_pd(f01, f12), _mm512_set1_pd(r.e)),
                                    _mm512_mul_pd(_mm512_sub_pd(f12, f23), _mm512_set1_pd(r.f))),
                      _mm512_set1_pd(r.g));
    const __m512d size3 = _mm512_castsi512_pd(_mm512_and_epi64(_mm512_castpd_si512(third), magnitude));
    s.worst = kMasked ? _mm512_mask_max_pd(s.worst, thirdRows, size3, s.worst)
                      : _mm512_mask_max_pd(s.worst, 0xff, size3, s.worst);
  }
}

// The groups from lo: masked ones before the third difference's rows begin, plain ones while a
// whole group lies within every pass's rows, masked ones to the end.
template <bool kChange, bool kThird>
__attribute__((target("avx512f,avx512dq,avx512vl"))) SweepResult SweepGroups(const SweepRows& rows) {
  // A copy whose address does not escape: the marks' byte stores cannot alias it, so its fields
  // and their broadcasts stay in registers.
  const SweepRows r = rows;
  const int lo = r.lo, hi = r.hi;
  SweepState s{_mm512_setzero_pd(), _mm512_setzero_pd(), static_cast<__mmask8>(0xff), 0};
  const int plainFrom = kThird ? std::max(lo, r.thirdLo) : lo;
  const int plainTo = std::min(kChange ? hi - 1 : hi, kThird ? r.thirdHi : hi);
  int i = lo;
  for (; i <= hi && i < plainFrom; i += 8) SweepGroup<kChange, kThird, true>(r, i, s);
  for (; i + 7 <= plainTo; i += 8) SweepGroup<kChange, kThird, false>(r, i, s);
  for (; i <= hi; i += 8) SweepGroup<kChange, kThird, true>(r, i, s);
  SweepResult result{s.within == 0xff && s.beyond == 0, 0, 0};
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, s.largest);
  for (double v : lanes) result.largest = std::max(result.largest, v);
  _mm512_store_pd(lanes, s.worst);
  for (double v : lanes) result.worst = std::max(result.worst, v);
  return result;
}

// ---- the sweep four rows at a time (AVX) ----

// What the sweep gathers over its halves of groups, lane by lane.
struct SweepState4 {
  __m256d largest, worst, within;
};

// Rows i..i+3, half of a group of eight, as SweepGroup takes them: the same operations lane by
// lane (no fused multiply-adds), only maxima and masks gathered.  A masked half loads only the rows
// up to hi (masked loads read nothing beyond them; the lanes left out hold 0, which is within the
// bound, below every maximum so far and marked for nothing) and takes the change's and the third
// difference's rows by the lanes' row numbers.  Returns the marks of the four rows (bit k for row
// i + k).
template <bool kChange, bool kThird, bool kMasked>
__attribute__((target("avx"), always_inline)) inline unsigned SweepHalf(const SweepRows& r, int i,
                                                                        SweepState4& s) {
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  __m256d live = all, changeRows = all, thirdRows = all;
  if (kMasked) {
    const __m256d row = _mm256_add_pd(_mm256_set1_pd(i), _mm256_setr_pd(0, 1, 2, 3));
    live = _mm256_cmp_pd(row, _mm256_set1_pd(r.hi), _CMP_LE_OQ);
    changeRows = _mm256_cmp_pd(row, _mm256_set1_pd(r.hi - 1), _CMP_LE_OQ);
    thirdRows = _mm256_and_pd(_mm256_cmp_pd(row, _mm256_set1_pd(r.thirdLo), _CMP_GE_OQ),
                              _mm256_cmp_pd(row, _mm256_set1_pd(r.thirdHi), _CMP_LE_OQ));
  }
  const __m256i load = _mm256_castpd_si256(live);
  const __m256d c = kMasked ? _mm256_maskload_pd(r.c + i, load) : _mm256_loadu_pd(r.c + i);
  const __m256d c0 = kMasked ? _mm256_maskload_pd(r.old + i, load) : _mm256_loadu_pd(r.old + i);
  // The bound: a value that is not a number fails the comparison.
  s.within =
      _mm256_and_pd(s.within, _mm256_cmp_pd(_mm256_and_pd(c, magnitude), _mm256_set1_pd(1e100), _CMP_LE_OQ));
  // The second operand is returned when the first is not a number: the maximum stays.
  s.largest = _mm256_max_pd(c, s.largest);
  const __m256d diff = _mm256_sub_pd(c, c0);
  unsigned marks = 0;
  if (kChange) {
    const __m256d refLow = _mm256_set1_pd(r.refLow);
    const __m256d change = _mm256_and_pd(diff, magnitude);
    __m256d above = _mm256_cmp_pd(c0, refLow, _CMP_GT_OQ);
    __m256d notAbove = _mm256_cmp_pd(c0, _mm256_set1_pd(r.refHigh), _CMP_NGT_UQ);
    if (kMasked) {
      above = _mm256_and_pd(changeRows, above);
      notAbove = _mm256_and_pd(changeRows, notAbove);
    }
    const __m256d large = _mm256_and_pd(
        above, _mm256_cmp_pd(change, _mm256_mul_pd(_mm256_set1_pd(r.threshold), c0), _CMP_GT_OQ));
    const __m256d rises = _mm256_and_pd(notAbove, _mm256_cmp_pd(diff, refLow, _CMP_GT_OQ));
    marks = static_cast<unsigned>(_mm256_movemask_pd(_mm256_or_pd(large, rises)));
  }
  if (kThird) {
    const __m256d cm1 = kMasked ? _mm256_maskload_pd(r.cm1 + i, load) : _mm256_loadu_pd(r.cm1 + i);
    const __m256d cm2 = kMasked ? _mm256_maskload_pd(r.cm2 + i, load) : _mm256_loadu_pd(r.cm2 + i);
    const __m256d f01 = _mm256_mul_pd(diff, _mm256_set1_pd(r.a));
    const __m256d f12 = _mm256_mul_pd(_mm256_sub_pd(c0, cm1), _mm256_set1_pd(r.b));
    const __m256d f23 = _mm256_mul_pd(_mm256_sub_pd(cm1, cm2), _mm256_set1_pd(r.d));
    const __m256d third =
        _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(f01, f12), _mm256_set1_pd(r.e)),
                                    _mm256_mul_pd(_mm256_sub_pd(f12, f23), _mm256_set1_pd(r.f))),
                      _mm256_set1_pd(r.g));
    // Rows outside the third difference's own count 0 (a value that is not a number among them too).
    __m256d size3 = _mm256_and_pd(third, magnitude);
    if (kMasked) size3 = _mm256_and_pd(size3, thirdRows);
    s.worst = _mm256_max_pd(size3, s.worst);
  }
  return marks;
}

template <bool kChange, bool kThird, bool kMasked>
__attribute__((target("avx"), always_inline)) inline void SweepGroup4(const SweepRows& r, int i,
                                                                      SweepState4& s) {
  const unsigned low = SweepHalf<kChange, kThird, kMasked>(r, i, s);
  const unsigned high = SweepHalf<kChange, kThird, kMasked>(r, i + 4, s);
  if (kChange) r.near[(i - r.lo) >> 3] = static_cast<unsigned char>(low | high << 4);
}

// SweepGroups with groups of eight rows as two halves of four: the same groups, marks and results.
template <bool kChange, bool kThird>
__attribute__((target("avx"))) SweepResult SweepGroups4(const SweepRows& rows) {
  const SweepRows r = rows;
  const int lo = r.lo, hi = r.hi;
  SweepState4 s{_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_castsi256_pd(_mm256_set1_epi64x(-1))};
  const int plainFrom = kThird ? std::max(lo, r.thirdLo) : lo;
  const int plainTo = std::min(kChange ? hi - 1 : hi, kThird ? r.thirdHi : hi);
  int i = lo;
  for (; i <= hi && i < plainFrom; i += 8) SweepGroup4<kChange, kThird, true>(r, i, s);
  for (; i + 7 <= plainTo; i += 8) SweepGroup4<kChange, kThird, false>(r, i, s);
  for (; i <= hi; i += 8) SweepGroup4<kChange, kThird, true>(r, i, s);
  SweepResult result{_mm256_movemask_pd(s.within) == 0xf, 0, 0};
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, s.largest);
  for (double v : lanes) result.largest = std::max(result.largest, v);
  _mm256_store_pd(lanes, s.worst);
  for (double v : lanes) result.worst = std::max(result.worst, v);
  return result;
}

}  // namespace

SweepResult SweepStepRows(const SweepRows& r) {
  if (SweepWide8()) {
    if (r.change) return r.third ? SweepGroups<true, true>(r) : SweepGroups<true, false>(r);
    return r.third ? SweepGroups<false, true>(r) : SweepGroups<false, false>(r);
  }
  if (r.change) return r.third ? SweepGroups4<true, true>(r) : SweepGroups4<true, false>(r);
  return r.third ? SweepGroups4<false, true>(r) : SweepGroups4<false, false>(r);
}

#endif

}  // namespace claverie_passes

bool SetClaverieStepSweep(bool on) {
  const bool previous = claverie_passes::stepSweep;
  claverie_passes::stepSweep = on;
  return previous;
}

bool SetClaverieStepSweepAvx512(bool on) {
  const bool previous = claverie_passes::stepSweep8;
  claverie_passes::stepSweep8 = on;
  return previous;
}
