/*
 * Sums products of two sets of centred slabs, a (rows) and c (columns), into tiles of a Gram
 * matrix. ChooseTileKernels picks one set of micro-kernels for the processor; SumTileScan walks a
 * scan's radii in panels, SumTilePanel cuts these into shorter blocks, and SumTileRadii covers the
 * tile with micro-kernels. Each micro-kernel loads its sums from part, adds the radii in ascending
 * order and stores them back, so the next block carries on where the last stopped. In a slab,
 * consecutive radii lie kTile doubles apart and the variables of one radius are adjacent.
 */
#include "distrib/neq_assembly_tiles.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// Guards both the fused kernels and the processor checks that select them; on other architectures
// only the plain two-column kernels are built.
#define RAVLEN_FUSED_TILES 1
#endif

namespace neqtiles {
namespace {

typedef double v2d __attribute__((vector_size(16)));

// The copy through memcpy lets p have any alignment, where dereferencing a vector pointer would
// require an aligned one; the tile offsets advance by as little as four doubles.
template <class V>
inline V Load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
inline void Store(double* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

// Four rows by four columns, two columns to a register, products and sums apart: the kernel of a
// processor without FMA.
void Micro4x4(const double* a, const double* c, int radii, double* part, int ld) {
  // The sums start from what part already holds, not from zero, so the caller must clear or carry
  // over part. Splitting the radii over several calls leaves the order of additions unchanged.
  v2d s00 = Load<v2d>(part), s01 = Load<v2d>(part + 2);
  v2d s10 = Load<v2d>(part + ld), s11 = Load<v2d>(part + ld + 2);
  v2d s20 = Load<v2d>(part + 2 * ld), s21 = Load<v2d>(part + 2 * ld + 2);
  v2d s30 = Load<v2d>(part + 3 * ld), s31 = Load<v2d>(part + 3 * ld + 2);
  for (int r = 0; r < radii; ++r) {
    const double* ar = a + static_cast<long>(r) * kTile;
    const double* cr = c + static_cast<long>(r) * kTile;
    const v2d c0 = Load<v2d>(cr), c1 = Load<v2d>(cr + 2);
    const v2d a0{ar[0], ar[0]}, a1{ar[1], ar[1]}, a2{ar[2], ar[2]}, a3{ar[3], ar[3]};
    s00 += a0 * c0;
    s01 += a0 * c1;
    s10 += a1 * c0;
    s11 += a1 * c1;
    s20 += a2 * c0;
    s21 += a2 * c1;
    s30 += a3 * c0;
    s31 += a3 * c1;
  }
  Store(part, s00);
  Store(part + 2, s01);
  Store(part + ld, s10);
  Store(part + ld + 2, s11);
  Store(part + 2 * ld, s20);
  Store(part + 2 * ld + 2, s21);
  Store(part + 3 * ld, s30);
  Store(part + 3 * ld + 2, s31);
}

// Four rows by eight columns at two per register would be sixteen sums, as many as SSE has
// registers, so the columns are taken in two passes over the radii.
void Micro4x8(const double* a, const double* c, int radii, double* part, int ld) {
  Micro4x4(a, c, radii, part, ld);
  Micro4x4(a, c + 4, radii, part + 4, ld);
}

#if defined(RAVLEN_FUSED_TILES)
typedef double v4d __attribute__((vector_size(32)));
typedef double v8d __attribute__((vector_size(64)));

// Four rows by four columns, two columns to a register, each product fused into its sum.
__attribute__((target("fma"))) void Micro4x4NarrowFused(const double* a, const double* c, int radii,
                                                        double* part, int ld) {
  // Unrolling the fixed-length loops turns every index into s into a constant, so the sums can
  // stay in registers throughout the loop over radii.
  __m128d s[4][2];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    s[i][0] = _mm_loadu_pd(part + i * ld);
    s[i][1] = _mm_loadu_pd(part + i * ld + 2);
  }
  for (int r = 0; r < radii; ++r) {
    const double* ar = a + static_cast<long>(r) * kTile;
    const double* cr = c + static_cast<long>(r) * kTile;
    const __m128d c0 = _mm_loadu_pd(cr), c1 = _mm_loadu_pd(cr + 2);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      const __m128d ai = _mm_set1_pd(ar[i]);
      s[i][0] = _mm_fmadd_pd(ai, c0, s[i][0]);
      s[i][1] = _mm_fmadd_pd(ai, c1, s[i][1]);
    }
  }
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    _mm_storeu_pd(part + i * ld, s[i][0]);
    _mm_storeu_pd(part + i * ld + 2, s[i][1]);
  }
}

__attribute__((target("fma"))) void Micro4x8NarrowFused(const double* a, const double* c, int radii,
                                                        double* part, int ld) {
  Micro4x4NarrowFused(a, c, radii, part, ld);
  Micro4x4NarrowFused(a, c + 4, radii, part + 4, ld);
}

// Rows (four or eight) by Regs registers of four columns: each radius's loads of the columns serve
// every row.  Compiled into the callers below for their processors.
template <int Rows, int Regs>
__attribute__((target("avx2,fma"), always_inline)) inline void FusedRows4(const double* a, const double* c,
                                                                          int radii, double* part, int ld) {
  __m256d s[Rows][Regs];
#pragma GCC unroll 8
  for (int i = 0; i < Rows; ++i)
#pragma GCC unroll 2
    for (int k = 0; k < Regs; ++k) s[i][k] = _mm256_loadu_pd(part + i * ld + 4 * k);
  for (int r = 0; r < radii; ++r) {
    const double* ar = a + static_cast<long>(r) * kTile;
    const double* cr = c + static_cast<long>(r) * kTile;
    __m256d cv[Regs];
#pragma GCC unroll 2
    for (int k = 0; k < Regs; ++k) cv[k] = _mm256_loadu_pd(cr + 4 * k);
#pragma GCC unroll 8
    for (int i = 0; i < Rows; ++i) {
      const __m256d ai = _mm256_broadcast_sd(ar + i);
#pragma GCC unroll 2
      for (int k = 0; k < Regs; ++k) s[i][k] = _mm256_fmadd_pd(ai, cv[k], s[i][k]);
    }
  }
#pragma GCC unroll 8
  for (int i = 0; i < Rows; ++i)
#pragma GCC unroll 2
    for (int k = 0; k < Regs; ++k) _mm256_storeu_pd(part + i * ld + 4 * k, s[i][k]);
}

__attribute__((target("avx2,fma"))) void Micro4x4Fused(const double* a, const double* c, int radii,
                                                       double* part, int ld) {
  FusedRows4<4, 1>(a, c, radii, part, ld);
}

__attribute__((target("avx2,fma"))) void Micro4x8Fused(const double* a, const double* c, int radii,
                                                       double* part, int ld) {
  FusedRows4<4, 2>(a, c, radii, part, ld);
}

// Eight rows by eight columns where the processor has 32 vector registers: sixteen sums at once.
__attribute__((target("avx2,fma,avx512f,avx512vl"))) void Micro8x8Fused(const double* a, const double* c,
                                                                        int radii, double* part, int ld) {
  FusedRows4<8, 2>(a, c, radii, part, ld);
}

// Eight rows by sixteen columns in 512-bit registers.
__attribute__((target("avx2,fma,avx512f,avx512vl"))) void Micro8x16Fused(const double* a, const double* c,
                                                                         int radii, double* part, int ld) {
  __m512d s[8][2];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    s[i][0] = _mm512_loadu_pd(part + i * ld);
    s[i][1] = _mm512_loadu_pd(part + i * ld + 8);
  }
  for (int r = 0; r < radii; ++r) {
    const double* ar = a + static_cast<long>(r) * kTile;
    const double* cr = c + static_cast<long>(r) * kTile;
    const __m512d c0 = _mm512_loadu_pd(cr), c1 = _mm512_loadu_pd(cr + 8);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
      const __m512d ai = _mm512_set1_pd(ar[i]);
      s[i][0] = _mm512_fmadd_pd(ai, c0, s[i][0]);
      s[i][1] = _mm512_fmadd_pd(ai, c1, s[i][1]);
    }
  }
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    _mm512_storeu_pd(part + i * ld, s[i][0]);
    _mm512_storeu_pd(part + i * ld + 8, s[i][1]);
  }
}
#endif

}  // namespace

bool FusesProducts() {
#if defined(RAVLEN_FUSED_TILES)
  // The processor is asked once, at the first call; later calls reuse the answer.
  static const bool fma = __builtin_cpu_supports("fma");
  return fma;
#else
  return false;
#endif
}

// The flags only change how many elements are summed at once. With FMA every kernel chosen here is
// fused, the narrow ones included, because mixing fused and separate rounding would change the
// bits. sixteenColumns has no effect unless eightRows is also set.
TileKernels ChooseTileKernels(bool narrow, bool eightRows, bool sixteenColumns) {
  TileKernels k;
  k.micro4 = Micro4x4;
  k.micro8 = Micro4x8;
#if defined(RAVLEN_FUSED_TILES)
  if (!FusesProducts()) return k;
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  // This also serves processors that have FMA but lack AVX2, whatever the flag says.
  if (narrow || !avx2) {
    k.micro4 = Micro4x4NarrowFused;
    k.micro8 = Micro4x8NarrowFused;
    return k;
  }
  k.micro4 = Micro4x4Fused;
  k.micro8 = Micro4x8Fused;
  if (avx512 && eightRows) {
    k.micro8x8 = Micro8x8Fused;
    if (sixteenColumns) k.micro8x16 = Micro8x16Fused;
  }
#endif
  return k;
}

namespace {

// SumTilePanel over at most kBlockRadii radii.
void SumTileRadii(const TileKernels& k, const double* a, const double* c, int radii, double* part, int rows,
                  bool diagonal, int inBlock, int cols) {
  // Rows and columns are rounded up to whole kernels of four: 30 rows become 32. The slabs must
  // therefore be readable, and part writable, up to the rounded counts; the extra sums land in
  // padding.
  const int rows4 = (rows + 3) / 4 * 4, cols4 = (cols + 3) / 4 * 4;
  int i = 0;
  if (k.micro8x8)
    for (; i + 8 <= rows4; i += 8) {
      // On a diagonal tile, inBlock is the position of the tile's first row within the column
      // block, so the width reaches just past the diagonal of the last row. With inBlock 4 and i 8
      // it is 20: columns 0 to 19 for rows 8 to 15. Some elements right of the diagonal are summed
      // too, and how many depends on the kernel height, so they must not be relied on.
      const int width = diagonal ? inBlock + i + 8 : cols4;
      int l = 0;
      if (k.micro8x16)
        for (; l + 16 <= width; l += 16) k.micro8x16(a + i, c + l, radii, part + i * kTile + l, kTile);
      for (; l + 8 <= width; l += 8) k.micro8x8(a + i, c + l, radii, part + i * kTile + l, kTile);
      // Four columns can remain, as with a width of 20 after sixteen; two four-row kernels, one
      // below the other, cover the eight rows.
      if (l < width) {
        k.micro4(a + i, c + l, radii, part + i * kTile + l, kTile);
        k.micro4(a + i + 4, c + l, radii, part + (i + 4) * kTile + l, kTile);
      }
    }
  // Takes all rows when there is no eight-row kernel, otherwise the last four at most. For 27
  // rows, the eights end at 24 and one pass remains; for 29, the eights already cover 32 and this
  // loop is skipped.
  for (; i < rows; i += 4) {
    const int width = diagonal ? inBlock + i + 4 : cols4;
    int l = 0;
    for (; l + 8 <= width; l += 8) k.micro8(a + i, c + l, radii, part + i * kTile + l, kTile);
    if (l < width) k.micro4(a + i, c + l, radii, part + i * kTile + l, kTile);
  }
}

}  // namespace

void SumTilePanel(const TileKernels& k, const double* a, const double* c, int radii, double* part, int rows,
                  bool diagonal, int inBlock, int cols) {
  // Every kernel of the tile rereads the same short stretch of both slabs before the next stretch
  // begins, which favours the cache. The order of radii within each element stays ascending.
  for (int r0 = 0; r0 < radii; r0 += kBlockRadii)
    SumTileRadii(k, a + static_cast<long>(r0) * kTile, c + static_cast<long>(r0) * kTile,
                 std::min(kBlockRadii, radii - r0), part, rows, diagonal, inBlock, cols);
}

// Sums one scan's M radii from zero and adds the result to acc in a single step. Accumulating
// straight into acc would round differently, since each product would then meet the total of the
// earlier scans. rows must not exceed kTile, the height of the local buffer.
void SumTileScan(const TileKernels& k, const double* a, const double* c, int M, double* acc, int rows,
                 bool diagonal, int inBlock, int cols) {
  const int rows4 = (rows + 3) / 4 * 4;
  alignas(64) double part[kTile * kTile];  // the scan's sums of the rows in use
  // Only the rounded-up rows are cleared, since the kernels write no others.
  std::fill(part, part + rows4 * kTile, 0.0);
  for (int p0 = 0; p0 < M; p0 += kPanel)
    SumTilePanel(k, a + static_cast<long>(p0) * kTile, c + static_cast<long>(p0) * kTile,
                 std::min(kPanel, M - p0), part, rows, diagonal, inBlock, cols);
  // Whole rows are added, including padding and columns no kernel touched, which contribute zero;
  // acc must therefore hold rows4 full rows of kTile.
  for (int e = 0; e < rows4 * kTile; ++e) acc[e] += part[e];
}

}  // namespace neqtiles
