#pragma once
// Rows of a tridiagonal system held a row per vector lane: the shifts that give each lane its
// neighbour's value, and the 4 x 4 transpose between rows in lanes and groups in lanes.  The
// static-grid engine's factorisation and its blocks of substitutions share them.  Callers compile
// them into functions that target AVX (the four-lane forms) or AVX-512 (the eight-lane forms) and
// call those only where the processor has it.

#if defined(__x86_64__)
#include <immintrin.h>

namespace vector_rows {

// Four rows and their neighbours: (prev[3], cur[0..2]) and (prev[2..3], cur[0..1]), each lane the
// row one or two before; (a[1..3], b[0]) and (a[2..3], b[0..1]), the rows one and two after, b the
// four rows that follow a.
__attribute__((target("avx"), always_inline)) inline __m256d RowBefore4(__m256d cur, __m256d prev) {
  return _mm256_shuffle_pd(_mm256_permute2f128_pd(prev, cur, 0x21), cur, 5);
}
__attribute__((target("avx"), always_inline)) inline __m256d TwoRowsBefore4(__m256d cur, __m256d prev) {
  return _mm256_permute2f128_pd(prev, cur, 0x21);
}
__attribute__((target("avx"), always_inline)) inline __m256d RowAfter4(__m256d a, __m256d b) {
  return _mm256_shuffle_pd(a, _mm256_permute2f128_pd(a, b, 0x21), 5);
}
__attribute__((target("avx"), always_inline)) inline __m256d TwoRowsAfter4(__m256d a, __m256d b) {
  return _mm256_permute2f128_pd(a, b, 0x21);
}

// The 4 x 4 block of rows r0..r3 transposed: cj holds element j of every row.
__attribute__((target("avx"), always_inline)) inline void Transpose4(__m256d r0, __m256d r1, __m256d r2, __m256d r3,
                                                                     __m256d& c0, __m256d& c1, __m256d& c2,
                                                                     __m256d& c3) {
  const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
  const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
  c0 = _mm256_permute2f128_pd(t0, t2, 0x20);
  c1 = _mm256_permute2f128_pd(t1, t3, 0x20);
  c2 = _mm256_permute2f128_pd(t0, t2, 0x31);
  c3 = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// Eight rows: lane j holds element j - K of the rows of cur (the lanes below K the last of prev),
// or element j + K of the rows of cur continued by next (K < 8).  (The masked forms with every
// lane set: the plain ones leave GCC warning of an unset operand.)
template <int K>
__attribute__((target("avx512f"), always_inline)) inline __m512d RowsBefore(__m512d cur, __m512d prev) {
  return _mm512_castsi512_pd(
      _mm512_maskz_alignr_epi64(0xff, _mm512_castpd_si512(cur), _mm512_castpd_si512(prev), 8 - K));
}
template <int K>
__attribute__((target("avx512f"), always_inline)) inline __m512d RowsAhead(__m512d cur, __m512d next) {
  return _mm512_castsi512_pd(
      _mm512_maskz_alignr_epi64(0xff, _mm512_castpd_si512(next), _mm512_castpd_si512(cur), K));
}

}  // namespace vector_rows

#endif
