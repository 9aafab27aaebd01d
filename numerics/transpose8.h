#pragma once
// Eight doubles to a register (GCC vector extensions) and the transpose of an 8 x 8 block of them,
// for the loops that keep eight independent sums in the lanes of 512-bit registers.  Callers
// compile them into functions that target AVX-512 and call those only where the processor has it.

#if defined(__x86_64__) && defined(__GNUC__)
#define RAVLEN_HAS_TRANSPOSE8 1

namespace numerics {

typedef double v8d __attribute__((vector_size(64)));

// r_i[k] becomes r_k[i] for i, k < 8, on eight named values: a caller whose values live in
// variables (not an array whose address is taken) keeps them in registers throughout.
__attribute__((target("avx512f,avx512vl"), always_inline)) inline void Transpose8InPlace(v8d& r0, v8d& r1,
                                                                                         v8d& r2, v8d& r3,
                                                                                         v8d& r4, v8d& r5,
                                                                                         v8d& r6, v8d& r7) {
  // Pairs of rows interleaved: t0 holds the even columns of rows 0 and 1, t1 their odd ones.
  const v8d t0 = __builtin_shufflevector(r0, r1, 0, 8, 2, 10, 4, 12, 6, 14);
  const v8d t1 = __builtin_shufflevector(r0, r1, 1, 9, 3, 11, 5, 13, 7, 15);
  const v8d t2 = __builtin_shufflevector(r2, r3, 0, 8, 2, 10, 4, 12, 6, 14);
  const v8d t3 = __builtin_shufflevector(r2, r3, 1, 9, 3, 11, 5, 13, 7, 15);
  const v8d t4 = __builtin_shufflevector(r4, r5, 0, 8, 2, 10, 4, 12, 6, 14);
  const v8d t5 = __builtin_shufflevector(r4, r5, 1, 9, 3, 11, 5, 13, 7, 15);
  const v8d t6 = __builtin_shufflevector(r6, r7, 0, 8, 2, 10, 4, 12, 6, 14);
  const v8d t7 = __builtin_shufflevector(r6, r7, 1, 9, 3, 11, 5, 13, 7, 15);
  // Rows 0-3 (u0..u3) and 4-7 (u4..u7) of the columns (0, 4), (1, 5), (2, 6) and (3, 7).
  const v8d u0 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
  const v8d u1 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
  const v8d u2 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
  const v8d u3 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
  const v8d u4 = __builtin_shufflevector(t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
  const v8d u5 = __builtin_shufflevector(t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
  const v8d u6 = __builtin_shufflevector(t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
  const v8d u7 = __builtin_shufflevector(t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
  r0 = __builtin_shufflevector(u0, u4, 0, 1, 2, 3, 8, 9, 10, 11);
  r1 = __builtin_shufflevector(u1, u5, 0, 1, 2, 3, 8, 9, 10, 11);
  r2 = __builtin_shufflevector(u2, u6, 0, 1, 2, 3, 8, 9, 10, 11);
  r3 = __builtin_shufflevector(u3, u7, 0, 1, 2, 3, 8, 9, 10, 11);
  r4 = __builtin_shufflevector(u0, u4, 4, 5, 6, 7, 12, 13, 14, 15);
  r5 = __builtin_shufflevector(u1, u5, 4, 5, 6, 7, 12, 13, 14, 15);
  r6 = __builtin_shufflevector(u2, u6, 4, 5, 6, 7, 12, 13, 14, 15);
  r7 = __builtin_shufflevector(u3, u7, 4, 5, 6, 7, 12, 13, 14, 15);
}

// out[i][k] = r[k][i] for i, k < 8.
__attribute__((target("avx512f,avx512vl"), always_inline)) inline void Transpose8(const v8d* r, v8d* out) {
  v8d r0 = r[0], r1 = r[1], r2 = r[2], r3 = r[3], r4 = r[4], r5 = r[5], r6 = r[6], r7 = r[7];
  Transpose8InPlace(r0, r1, r2, r3, r4, r5, r6, r7);
  out[0] = r0;
  out[1] = r1;
  out[2] = r2;
  out[3] = r3;
  out[4] = r4;
  out[5] = r5;
  out[6] = r6;
  out[7] = r7;
}

}  // namespace numerics

#endif
