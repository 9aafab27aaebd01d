#pragma once
// Eight doubles to a register (GCC vector extensions) and the transpose of an 8 x 8 block of them,
// for the loops that keep eight independent sums in the lanes of 512-bit registers.  Callers
// compile them into functions that target AVX-512 and call those only where the processor has it.

#if defined(__x86_64__) && defined(__GNUC__)
#define RAVLEN_HAS_TRANSPOSE8 1

namespace numerics {

typedef double v8d __attribute__((vector_size(64)));

// out[i][k] = r[k][i] for i, k < 8.
__attribute__((target("avx512f,avx512vl"), always_inline)) inline void Transpose8(const v8d* r, v8d* out) {
  v8d t[8], u[8];
  for (int q = 0; q < 4; ++q) {
    t[2 * q] = __builtin_shufflevector(r[2 * q], r[2 * q + 1], 0, 8, 2, 10, 4, 12, 6, 14);
    t[2 * q + 1] = __builtin_shufflevector(r[2 * q], r[2 * q + 1], 1, 9, 3, 11, 5, 13, 7, 15);
  }
  for (int h = 0; h < 2; ++h)
    for (int q = 0; q < 2; ++q) {
      u[4 * h + q] = __builtin_shufflevector(t[4 * h + q], t[4 * h + q + 2], 0, 1, 8, 9, 4, 5, 12, 13);
      u[4 * h + q + 2] = __builtin_shufflevector(t[4 * h + q], t[4 * h + q + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    }
  for (int q = 0; q < 4; ++q) {
    out[q] = __builtin_shufflevector(u[q], u[q + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    out[q + 4] = __builtin_shufflevector(u[q], u[q + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

}  // namespace numerics

#endif
