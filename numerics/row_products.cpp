/*
 * Sums products of matrix rows and a vector, row by row, with a scalar loop and a vector version
 * that must agree to the last bit. RowProductsInOrder tests the processor and picks one. The
 * vector version takes rows in groups of eight, then four, and hands the remaining rows, three at
 * most, to the scalar loop.
 */
#include "numerics/row_products.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

void RowProductsPlain(double* const* A, const double* x, int n, int from, int to, double* ax) {
  for (int i = from; i < to; ++i) {
    const double* Ai = A[i];
    double s = 0;
    for (int j = 1; j <= n; ++j) s += Ai[j] * x[j];
    ax[i] = s;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// acc += the 4 x 4 block of the rows R (their first column at R[r][0]) and columns j..j + 3,
// turned so that each register holds one column, times x[j + 1..j + 4], column after column.
__attribute__((target("avx2"), always_inline)) inline void AddTransposedQuad(const double* const* R,
                                                                             const double* x, int j,
                                                                             __m256d& acc) {
  const __m256d r0 = _mm256_loadu_pd(R[0] + j), r1 = _mm256_loadu_pd(R[1] + j);
  const __m256d r2 = _mm256_loadu_pd(R[2] + j), r3 = _mm256_loadu_pd(R[3] + j);
  // With rc for row r, column c: t0 = (00, 10, 02, 12) and t1 = (01, 11, 03, 13). Joining low
  // halves (0x20) then gives columns 0 and 1, high halves (0x31) columns 2 and 3.
  const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
  const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
  const __m256d c0 = _mm256_permute2f128_pd(t0, t2, 0x20), c1 = _mm256_permute2f128_pd(t1, t3, 0x20);
  const __m256d c2 = _mm256_permute2f128_pd(t0, t2, 0x31), c3 = _mm256_permute2f128_pd(t1, t3, 0x31);
  // Summing the four products among themselves before adding them to acc would round differently
  // from the scalar loop.
  acc = _mm256_add_pd(acc, _mm256_mul_pd(c0, _mm256_set1_pd(x[j + 1])));
  acc = _mm256_add_pd(acc, _mm256_mul_pd(c1, _mm256_set1_pd(x[j + 2])));
  acc = _mm256_add_pd(acc, _mm256_mul_pd(c2, _mm256_set1_pd(x[j + 3])));
  acc = _mm256_add_pd(acc, _mm256_mul_pd(c3, _mm256_set1_pd(x[j + 4])));
}

__attribute__((target("avx2"), always_inline)) inline void AddColumn(const double* const* R, const double* x,
                                                                     int j, __m256d& acc) {
  // The intrinsic takes the highest lane first, so R[0] ends in lane 0, which is stored to the
  // lowest row.
  const __m256d c = _mm256_set_pd(R[3][j], R[2][j], R[1][j], R[0][j]);
  acc = _mm256_add_pd(acc, _mm256_mul_pd(c, _mm256_set1_pd(x[j + 1])));
}

__attribute__((target("avx2"))) void RowProductsFour(double* const* A, const double* x, int n, int from,
                                                     int to, double* ax) {
  int i0 = from;
  for (; i0 + 8 <= to; i0 += 8) {
    const double* R[8];
    // The + 1 makes R[r][0] the first column. x is not shifted, which is why x[j + 1] goes with
    // R[r][j].
    for (int r = 0; r < 8; ++r) R[r] = A[i0 + r] + 1;
    __m256d a0 = _mm256_setzero_pd(), a1 = a0;
    int j = 0;
    for (; j + 4 <= n; j += 4) {
      AddTransposedQuad(R, x, j, a0);
      AddTransposedQuad(R + 4, x, j, a1);
    }
    // Columns beyond the last full block of four: for n = 10 the blocks cover 1..8 and this loop
    // adds 9 and 10.
    for (; j < n; ++j) {
      AddColumn(R, x, j, a0);
      AddColumn(R + 4, x, j, a1);
    }
    _mm256_storeu_pd(ax + i0, a0);
    _mm256_storeu_pd(ax + i0 + 4, a1);
  }
  for (; i0 + 4 <= to; i0 += 4) {
    const double* R[4];
    for (int r = 0; r < 4; ++r) R[r] = A[i0 + r] + 1;
    __m256d acc = _mm256_setzero_pd();
    int j = 0;
    for (; j + 4 <= n; j += 4) AddTransposedQuad(R, x, j, acc);
    for (; j < n; ++j) AddColumn(R, x, j, acc);
    _mm256_storeu_pd(ax + i0, acc);
  }
  // For rows [1, 16) the groups cover 1..8 and 9..12, and 13..15 are left here.
  RowProductsPlain(A, x, n, i0, to, ax);
}
#endif

}  // namespace

void RowProductsInOrder(double* const* A, const double* x, int n, int from, int to, double* ax) {
#if defined(__x86_64__) && defined(__GNUC__)
  // Asked once, on the first call. The AVX2 code must not be entered without this check, since its
  // instructions would fault on a processor that lacks them.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    RowProductsFour(A, x, n, from, to, ax);
    return;
  }
#endif
  RowProductsPlain(A, x, n, from, to, ax);
}
