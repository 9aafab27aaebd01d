#include "distrib/neq_assembly.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "distrib/neq_assembly_tiles.h"
#include "fit/globals.h"
#include "numerics/transpose8.h"
#include "platform/core/interrupt.h"
#include "platform/core/large_blocks.h"
#include "platform/core/worker_thread.h"
#include "scandata/globals.h"

namespace {

using neqtiles::kTile;  // variables of a centred slab (a block of columns of A)

// What the centring of one assembly subtracts, and where.
struct Plan {
  NoiseModel model = NoiseModel::None;
  int n = 0;            // variables
  int offset = 0;       // the kernel of variable v is v + offset
  std::vector<int> js;  // the scans of the sums (file indices), in the order they are summed
  int f0 = 1, f1 = 0, M = 0;
  bool ti = false, ri = false;
  int grandSign = 0;             // -1: subtract the grand mean (baseline); +1: add it back (TI and RI)
  bool minusFirst = false;       // the data are y - K_1 (fixed first component)
  float* const* data = nullptr;  // y[j][r]: the loaded data on the grid, or the caller's rows
  std::vector<double> yc;        // centred data [q * M + (r - f0)], q the position of the scan in js
  // Variables whose kernel means the kernel stage has taken (empty: none).
  std::vector<std::uint8_t> meansDone;
  bool MeansDone(int v) const { return !meansDone.empty() && meansDone[static_cast<std::size_t>(v)]; }
  int scans() const { return static_cast<int>(js.size()); }
};

// Set by tests and benchmarks: the sums without the wider vectors (the same bits).
std::atomic<bool> narrowTilesForced{false};

// The data value of scan j at radius r before centring.
double DataValue(const Plan& p, int j, int r) {
  double y = p.data[j][r];
  if (p.minusFirst) y -= ppMCDKernel[1][j][r];
  if (p.model == NoiseModel::None) y -= xBaseline;
  return y;
}

// The means of the data and the centred data of every scan of the range, as DataMeans leaves
// them in the storage and the plan.
struct DataMeansResult {
  double sumRaw = 0, nValues = 0, dataMean = 0, sumSq = 0;
  std::vector<double> ti;  // [r], 1..nGridPoints (with TI noise)
  std::vector<double> ri;  // [j], the scans of the plan (with RI noise)
  std::vector<double> yc;  // as Plan::yc
};

// Computes them without writing anything else (any thread: it reads only the data and the plan).
void ComputeDataMeans(const Plan& p, DataMeansResult& out) {
  const int S = p.scans();
  double sumRaw = 0;
  for (int j : p.js)
    for (int r = p.f0; r <= p.f1; ++r) sumRaw += p.data[j][r];
  out.sumRaw = sumRaw;
  out.nValues = static_cast<double>(S) * p.M;
  out.ti.assign(p.ti ? static_cast<std::size_t>(nGridPoints) + 1 : 0, 0.0);
  if (p.ti)
    for (int r = 1; r <= nGridPoints; ++r) {
      double s = 0;
      for (int j : p.js) s += DataValue(p, j, r);
      out.ti[static_cast<std::size_t>(r)] = s / S;
    }
  out.ri.assign(p.ri ? static_cast<std::size_t>(nScans) + 1 : 0, 0.0);
  double grand = 0;
  for (int j : p.js) {
    double s = 0;
    for (int r = p.f0; r <= p.f1; ++r) s += DataValue(p, j, r);
    if (p.ri) out.ri[static_cast<std::size_t>(j)] = s / p.M;
    grand += s;
  }
  grand /= out.nValues;
  // The grand mean of the data as the centring sees them (the reduced data of the fixed form);
  // without noise model the mean of the data themselves.
  out.dataMean = p.model == NoiseModel::None ? sumRaw / out.nValues : grand;
  out.yc.assign(static_cast<std::size_t>(S) * p.M, 0.0);
  double yy = 0;
  for (int q = 0; q < S; ++q) {
    const int j = p.js[static_cast<std::size_t>(q)];
    const double c = (p.ri ? out.ri[static_cast<std::size_t>(j)] : 0.0) - p.grandSign * grand;
    double* yc = &out.yc[static_cast<std::size_t>(q) * p.M];
    double scanSum = 0;
    for (int r = p.f0; r <= p.f1; ++r) {
      const double v = DataValue(p, j, r) - (p.ti ? out.ti[static_cast<std::size_t>(r)] : 0.0) - c;
      yc[r - p.f0] = v;
      scanSum += v * v;
    }
    yy += scanSum;
  }
  out.sumSq = yy;
}

// Writes them into the storage and the plan (GUI thread).
void ApplyDataMeans(Plan& p, DataMeansResult&& m) {
  xSumData = m.sumRaw;
  xNDataValues = m.nValues;
  if (p.ti) std::copy(m.ti.begin() + 1, m.ti.end(), pTIDataMean + 1);
  if (p.ri)
    for (int j : p.js) pRIDataMean[j] = m.ri[static_cast<std::size_t>(j)];
  xDataMean = m.dataMean;
  xSumSqData = m.sumSq;
  p.yc = std::move(m.yc);
}

// The means of the data (main thread) and the centred data of every scan of the range.
void DataMeans(Plan& p) {
  DataMeansResult m;
  ComputeDataMeans(p, m);
  ApplyDataMeans(p, std::move(m));
}

#if defined(RAVLEN_HAS_TRANSPOSE8)
typedef float v8f __attribute__((vector_size(32)));

// out[w] = the sum of K[w][r] over r = f0..f1 in ascending order, for the eight rows K[w]: the
// rows in the lanes, eight radii at a time turned from eight loads of each row.
__attribute__((target("avx512f,avx512vl"))) void SumEightRows(const float* const* K, int f0, int f1,
                                                              double* out) {
  numerics::v8d s{0, 0, 0, 0, 0, 0, 0, 0};
  int r = f0;
  for (; r + 7 <= f1; r += 8) {
    numerics::v8d rows[8], radii[8];
    for (int w = 0; w < 8; ++w) {
      v8f v;
      std::memcpy(&v, K[w] + r, sizeof v);
      rows[w] = __builtin_convertvector(v, numerics::v8d);
    }
    numerics::Transpose8(rows, radii);
    for (int i = 0; i < 8; ++i) s += radii[i];
  }
  for (int w = 0; w < 8; ++w) {
    double t = s[w];
    for (int q = r; q <= f1; ++q) t += K[w][q];
    out[w] = t;
  }
}
#endif

// The means of kernel k (one work item).  Each mean is summed in the order of its definition
// (scan after scan, radius after radius); the loops only run several independent sums side by
// side.
void KernelMeans(const Plan& p, int k) {
  const int S = p.scans();
  float** K = ppMCDKernel[k];
  if (p.ti) {
    double* t = ppTIKernelMean[k];
    std::fill(t + 1, t + nGridPoints + 1, 0.0);
    for (int j : p.js) {
      const float* Kj = K[j];
      for (int r = 1; r <= nGridPoints; ++r) t[r] += Kj[r];
    }
    for (int r = 1; r <= nGridPoints; ++r) t[r] /= S;
  }
  double grand = 0;
  int q = 0;
#if defined(RAVLEN_HAS_TRANSPOSE8)
  static const bool eight = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  if (eight && !narrowTilesForced.load(std::memory_order_relaxed))
    for (; q + 8 <= S; q += 8) {
      const int* j = &p.js[static_cast<std::size_t>(q)];
      const float* rows[8];
      for (int w = 0; w < 8; ++w) rows[w] = K[j[w]];
      double s[8];
      SumEightRows(rows, p.f0, p.f1, s);
      for (int w = 0; w < 8; ++w) {
        if (p.ri) ppRIKernelMean[k][j[w]] = s[w] / p.M;
        grand += s[w];
      }
    }
#endif
  for (; q + 4 <= S; q += 4) {
    const int* j = &p.js[static_cast<std::size_t>(q)];
    const float *K0 = K[j[0]], *K1 = K[j[1]], *K2 = K[j[2]], *K3 = K[j[3]];
    double s[4] = {0, 0, 0, 0};
    for (int r = p.f0; r <= p.f1; ++r) {
      s[0] += K0[r];
      s[1] += K1[r];
      s[2] += K2[r];
      s[3] += K3[r];
    }
    for (int w = 0; w < 4; ++w) {
      if (p.ri) ppRIKernelMean[k][j[w]] = s[w] / p.M;
      grand += s[w];
    }
  }
  for (; q < S; ++q) {
    const int j = p.js[static_cast<std::size_t>(q)];
    double s = 0;
    for (int r = p.f0; r <= p.f1; ++r) s += K[j][r];
    if (p.ri) ppRIKernelMean[k][j] = s / p.M;
    grand += s;
  }
  pBaselineKernelMean[k] = grand / (static_cast<double>(S) * p.M);
}

// Centres the kernels of variables v0..v0+rows-1 in scan j at the radii r0..r1 (of the fit range)
// into slab[(r - r0) * kTile + i].
// Four variables at a time, so that each radius fills four neighbouring doubles of the slab's
// row instead of touching a row of the slab per variable and radius.
void CentreSlab(const Plan& p, int v0, int rows, int j, double* slab, int r0, int r1) {
  constexpr int kWidth = 4;
  for (int i = 0; i < rows; i += kWidth) {
    const int width = std::min(kWidth, rows - i);
    const float* K[kWidth];
    const double* t[kWidth];
    double c[kWidth];
    for (int w = 0; w < kWidth; ++w) {
      const int k = v0 + i + std::min(w, width - 1) + p.offset;
      K[w] = ppMCDKernel[k][j];
      t[w] = p.ti ? ppTIKernelMean[k] : nullptr;
      c[w] = (p.ri ? ppRIKernelMean[k][j] : 0.0) - p.grandSign * pBaselineKernelMean[k];
    }
    double* out = slab + i;
    if (width == kWidth && p.ti) {
      for (int r = r0; r <= r1; ++r) {
        double* o = out + (r - r0) * kTile;
        o[0] = K[0][r] - t[0][r] - c[0];
        o[1] = K[1][r] - t[1][r] - c[1];
        o[2] = K[2][r] - t[2][r] - c[2];
        o[3] = K[3][r] - t[3][r] - c[3];
      }
      continue;
    }
    if (width == kWidth) {
      for (int r = r0; r <= r1; ++r) {
        double* o = out + (r - r0) * kTile;
        o[0] = K[0][r] - c[0];
        o[1] = K[1][r] - c[1];
        o[2] = K[2][r] - c[2];
        o[3] = K[3][r] - c[3];
      }
      continue;
    }
    for (int w = 0; w < width; ++w)
      for (int r = r0; r <= r1; ++r)
        out[(r - r0) * kTile + w] = p.ti ? K[w][r] - t[w][r] - c[w] : K[w][r] - c[w];
  }
}

// The centring four variables at a time where the processor has 256-bit vectors.
#if defined(__x86_64__)
#define RAVLEN_WIDE_TILES 1
typedef double v4d __attribute__((vector_size(32)));
#endif

#if defined(RAVLEN_WIDE_TILES)
typedef float v4f __attribute__((vector_size(16)));

// One variable's values at radii r..r + 3: the kernel K in double minus its TI mean t (when given)
// minus c.
__attribute__((target("avx2"), always_inline)) inline v4d CentredFour(const float* K, const double* t,
                                                                      double c, int r) {
  v4f k;
  std::memcpy(&k, K + r, sizeof k);
  v4d d = __builtin_convertvector(k, v4d);
  if (t) {
    v4d m;
    std::memcpy(&m, t + r, sizeof m);
    d = d - m;
  }
  return d - v4d{c, c, c, c};
}

// CentreSlab's values for four variables (kernel rows K, TI means t or null, constants c), four
// radii at a time: each value is still the kernel in double minus its TI mean minus c, then the
// four by four block is turned so that each radius gets its four neighbouring doubles.
__attribute__((target("avx2"))) void CentreFourWide(const float* const* K, const double* const* t,
                                                    const double* c, int f0, int f1, double* out) {
  int r = f0;
  for (; r + 3 <= f1; r += 4) {
    const v4d v0 = CentredFour(K[0], t ? t[0] : nullptr, c[0], r),
              v1 = CentredFour(K[1], t ? t[1] : nullptr, c[1], r);
    const v4d v2 = CentredFour(K[2], t ? t[2] : nullptr, c[2], r),
              v3 = CentredFour(K[3], t ? t[3] : nullptr, c[3], r);
    const v4d a = __builtin_shufflevector(v0, v1, 0, 4, 2, 6),
              b = __builtin_shufflevector(v0, v1, 1, 5, 3, 7);
    const v4d e = __builtin_shufflevector(v2, v3, 0, 4, 2, 6),
              f = __builtin_shufflevector(v2, v3, 1, 5, 3, 7);
    const v4d q0 = __builtin_shufflevector(a, e, 0, 1, 4, 5), q1 = __builtin_shufflevector(b, f, 0, 1, 4, 5);
    const v4d q2 = __builtin_shufflevector(a, e, 2, 3, 6, 7), q3 = __builtin_shufflevector(b, f, 2, 3, 6, 7);
    double* o = out + static_cast<std::size_t>(r - f0) * kTile;
    std::memcpy(o, &q0, sizeof q0);
    std::memcpy(o + kTile, &q1, sizeof q1);
    std::memcpy(o + 2 * kTile, &q2, sizeof q2);
    std::memcpy(o + 3 * kTile, &q3, sizeof q3);
  }
  for (; r <= f1; ++r) {
    double* o = out + static_cast<std::size_t>(r - f0) * kTile;
    for (int w = 0; w < 4; ++w) o[w] = t ? K[w][r] - t[w][r] - c[w] : K[w][r] - c[w];
  }
}
#endif

std::atomic<int> forcedChunkScans{0};
std::atomic<bool> eightRowTilesOff{false};
std::atomic<bool> sixteenColumnTilesOff{false};

// The block kernels of one assembly: picked once per assembly on the calling thread, then only
// read by the workers.
struct TileKernels : neqtiles::TileKernels {
  TileKernels()
      : neqtiles::TileKernels(neqtiles::ChooseTileKernels(narrowTilesForced.load(), !eightRowTilesOff.load(),
                                                          !sixteenColumnTilesOff.load())) {}
};

using neqtiles::SumTileScan;

// CentreSlab, with the whole groups of four variables centred four radii at a time where the
// processor has 256-bit vectors (the same values).
void CentreSlabForTiles(const Plan& p, int v0, int rows, int j, double* slab, int r0, int r1) {
  int done = 0;
#ifdef RAVLEN_WIDE_TILES
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide && !narrowTilesForced.load(std::memory_order_relaxed))
    for (; done + 4 <= rows; done += 4) {
      const float* K[4];
      const double* t[4];
      double c[4];
      for (int w = 0; w < 4; ++w) {
        const int k = v0 + done + w + p.offset;
        K[w] = ppMCDKernel[k][j];
        t[w] = p.ti ? ppTIKernelMean[k] : nullptr;
        c[w] = (p.ri ? ppRIKernelMean[k][j] : 0.0) - p.grandSign * pBaselineKernelMean[k];
      }
      CentreFourWide(K, p.ti ? t : nullptr, c, r0, r1, slab + done);
    }
#endif
  if (done < rows) CentreSlab(p, v0 + done, rows - done, j, slab + done, r0, r1);
}

// Rows of A in one work item of the tiles, by preference: each pass over a column slab serves as
// many rows as possible, while fewer rows give more tiles to share among the workers.
constexpr int kGroupRowChoices[] = {kTile, kTile / 2, kTile / 4};
// Bytes of centred slabs per chunk of scans (at least one scan): the chunks in flight stay in the
// shared cache.
constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
// Chunks whose slabs exist at once: room for the workers to go on while a slow one ends a chunk;
// fewer (but two) where one scan's slabs are large.
constexpr int kChunksInFlight = 6;
constexpr std::size_t kSlabBytesInFlight = std::size_t{16} << 20;

// The work of one assembly, as a list of items in an order that respects their dependencies:
// the means of every kernel, then per chunk of scans the centring of each (scan, column block)
// slab and the tiles (a group of rows of A by a block of columns) summed over that chunk's scans.
// Every element of A and b is added to scan after scan in the scan order, chunk after chunk, by
// whichever worker takes its tile: the same sums as one tile over all scans, the same bits.
struct Schedule {
  enum Kind : int { kMeans, kCentre, kTile };
  struct Item {
    Kind kind;
    int chunk;  // chunk of scans (centring and tiles)
    int a;      // kernel (means), position of the scan in Plan::js (centring), tile index (tiles)
    int block;  // column block (centring)
  };
  struct TileSpec {
    int group;  // row group: rows group * groupRows .. (0-based variables)
    int block;  // column block: columns block * kTile ..
  };
  int blocks = 0, groupRows = kTile;
  std::vector<int> chunkFirst;  // first scan position of each chunk, and one past the last
  std::vector<TileSpec> tiles;
  std::vector<Item> items;
  std::size_t slabDoubles = 0, chunkDoubles = 0;
  std::unique_ptr<double[]> storage;  // the chunks of slabs, 64-byte aligned through base
  std::size_t storageDoubles = 0;
  int buffers = 1;
  double* base = nullptr;
  // Progress of the dependencies, read with acquire and advanced with release.
  std::atomic<int> meansDone{0};
  std::unique_ptr<std::atomic<int>[]> centred, tilesDone, tileChunks;
  int chunks() const { return static_cast<int>(chunkFirst.size()) - 1; }
  double* Slab(int chunk, int position, int block) const {
    const int q = position - chunkFirst[static_cast<std::size_t>(chunk)];
    return base + static_cast<std::size_t>(chunk % buffers) * chunkDoubles +
           (static_cast<std::size_t>(q) * blocks + block) * slabDoubles;
  }
};

// The slab storage of the last assembly, kept for the next: fresh memory costs a page fault per
// page on first touch (on a virtual machine as much as the centring of that page), and the
// evaluations of a fit and the runs of a session assemble again and again.
struct SlabStorageCache {
  std::mutex mutex;
  std::unique_ptr<double[]> storage;  // guarded by mutex
  std::size_t doubles = 0;            // guarded by mutex
};

SlabStorageCache& SlabCache() {
  static SlabStorageCache cache;
  return cache;
}

// Storage of at least `doubles` doubles, not cleared.
std::unique_ptr<double[]> TakeSlabStorage(std::size_t doubles) {
  SlabStorageCache& cache = SlabCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.storage && cache.doubles >= doubles) {
    cache.doubles = 0;
    return std::move(cache.storage);
  }
  cache.storage.reset();
  cache.doubles = 0;
  std::unique_ptr<double[]> storage(new double[doubles]);
  // Not touched yet: large pages take its first touches with far fewer faults.
  platform::AdviseLargePages(storage.get(), doubles * sizeof(double));
  return storage;
}

// Storage above this is freed after its assembly rather than held between Runs.
constexpr std::size_t kKeptSlabBytes = std::size_t{64} << 20;

void KeepSlabStorage(std::unique_ptr<double[]> storage, std::size_t doubles) {
  if (doubles * sizeof(double) > kKeptSlabBytes) return;
  SlabStorageCache& cache = SlabCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (!cache.storage || doubles > cache.doubles) {
    cache.storage = std::move(storage);
    cache.doubles = doubles;
  }
}

// Tiles of the lower triangle, in groups of groupRows rows by blocks of kTile columns; the
// larger first, so that the workers finish a chunk together.
std::vector<Schedule::TileSpec> MakeTiles(int n, int groupRows) {
  std::vector<std::pair<long, Schedule::TileSpec>> costed;
  const int groups = (n + groupRows - 1) / groupRows;
  for (int g = 0; g < groups; ++g) {
    const int i0 = g * groupRows, rows = std::min(groupRows, n - i0), diagonalBlock = i0 / kTile;
    for (int l = 0; l <= diagonalBlock; ++l) {
      const int cols = l < diagonalBlock ? std::min(kTile, n - l * kTile) : i0 % kTile + rows;
      costed.push_back({static_cast<long>(rows) * ((cols + 3) / 4 * 4), {g, l}});
    }
  }
  std::stable_sort(costed.begin(), costed.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  std::vector<Schedule::TileSpec> tiles;
  for (const auto& c : costed) tiles.push_back(c.second);
  return tiles;
}

void MakeSchedule(const Plan& p, int threads, Schedule& s) {
  s.blocks = (p.n + kTile - 1) / kTile;
  s.slabDoubles = static_cast<std::size_t>(p.M) * kTile;
  const std::size_t perScan = s.slabDoubles * sizeof(double) * static_cast<std::size_t>(s.blocks);
  const int S = p.scans();
  int perChunk =
      static_cast<int>(std::clamp<std::size_t>(kChunkBytes / perScan, 1, static_cast<std::size_t>(S)));
  const int forced = forcedChunkScans.load();
  if (forced > 0) perChunk = std::min(forced, S);
  for (int q = 0; q < S; q += perChunk) s.chunkFirst.push_back(q);
  s.chunkFirst.push_back(S);
  const int chunks = s.chunks();
  s.chunkDoubles = static_cast<std::size_t>(perChunk) * s.blocks * s.slabDoubles;
  const std::size_t chunkBytes = s.chunkDoubles * sizeof(double);
  s.buffers =
      std::min({chunks, kChunksInFlight, std::max(2, static_cast<int>(kSlabBytesInFlight / chunkBytes))});
  // Not cleared: every slab is written in full before it is read (the centring pads the last
  // block with zeros).
  s.storageDoubles = s.chunkDoubles * static_cast<std::size_t>(s.buffers) + 8;
  s.storage = TakeSlabStorage(s.storageDoubles);
  const auto address = reinterpret_cast<std::uintptr_t>(s.storage.get());
  double* aligned = s.storage.get() + (64 - address % 64) % 64 / sizeof(double);
  s.base = aligned;
  for (int rows : kGroupRowChoices) {
    s.groupRows = rows;
    s.tiles = MakeTiles(p.n, rows);
    if (static_cast<int>(s.tiles.size()) >= threads) break;
  }
  s.centred = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(chunks));
  s.tilesDone = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(chunks));
  s.tileChunks = std::make_unique<std::atomic<int>[]>(s.tiles.size());
  for (int k = 1; k <= p.n; ++k) s.items.push_back({Schedule::kMeans, 0, k + p.offset, 0});
  // The slabs of a chunk are centred `lead` chunks before its tiles are summed, so that a tile
  // finds its slabs ready; a chunk's buffer is reused once the tiles of the chunk `buffers` back
  // are done, which come earlier in the list.
  const int lead = std::max(0, s.buffers - 2);
  auto centre = [&s](int c) {
    for (int q = s.chunkFirst[static_cast<std::size_t>(c)]; q < s.chunkFirst[static_cast<std::size_t>(c) + 1];
         ++q)
      for (int b = 0; b < s.blocks; ++b) s.items.push_back({Schedule::kCentre, c, q, b});
  };
  for (int c = 0; c < std::min(lead, chunks); ++c) centre(c);
  for (int c = 0; c < chunks; ++c) {
    if (c + lead < chunks) centre(c + lead);
    for (int t = 0; t < static_cast<int>(s.tiles.size()); ++t) s.items.push_back({Schedule::kTile, c, t, 0});
  }
}

// One tile of A (and of b on the diagonal) over the scans of one chunk, added to the sums that
// the earlier chunks left in A and b.  False when a stop request interrupted it.
bool TileOverChunk(const Plan& p, const Schedule& s, int chunk, const Schedule::TileSpec& t,
                   const TileKernels& kernels) {
  const int i0 = t.group * s.groupRows, rows = std::min(s.groupRows, p.n - i0);
  const int rowBlock = i0 / kTile, inBlock = i0 % kTile, l0 = t.block * kTile;
  const bool diagonal = t.block == rowBlock;
  const int cols = diagonal ? inBlock + rows : std::min(kTile, p.n - l0);
  auto limit = [&](int i) { return diagonal ? inBlock + i + 1 : cols; };  // columns of row i
  const bool last = chunk + 1 == s.chunks();
  if (bStopRequest.load(std::memory_order_relaxed)) return false;  // as for the centring
  double acc[kTile * kTile];  // the rows in use; what is not loaded from A is summed but never stored
  std::fill(acc, acc + (rows + 3) / 4 * 4 * kTile, 0.0);
  double b[kTile] = {};
  for (int i = 0; i < rows; ++i) {
    const double* A = ppNeqMatrix[i0 + i + 1] + l0 + 1;
    for (int l = 0; l < limit(i); ++l) acc[i * kTile + l] = A[l];
    if (diagonal) b[i] = pNeqRhs[i0 + i + 1];
  }
  const int q0 = s.chunkFirst[static_cast<std::size_t>(chunk)],
            q1 = s.chunkFirst[static_cast<std::size_t>(chunk) + 1];
  for (int q = q0; q < q1; ++q) {
    if (bStopRequest.load(std::memory_order_relaxed)) return false;
    const double* a = s.Slab(chunk, q, rowBlock) + inBlock;
    const double* c = s.Slab(chunk, q, t.block);
    SumTileScan(kernels, a, c, p.M, acc, rows, diagonal, inBlock, cols);
    if (diagonal) {
      const double* y = &p.yc[static_cast<std::size_t>(q) * p.M];
      double sum[kTile] = {};  // the rows' sums side by side, each over the radii in order
      for (int r = 0; r < p.M; ++r) {
        const double* ar = a + static_cast<std::size_t>(r) * kTile;
        for (int i = 0; i < rows; ++i) sum[i] += ar[i] * y[r];
      }
      for (int i = 0; i < rows; ++i) b[i] += sum[i];
    }
  }
  for (int i = 0; i < rows; ++i) {
    double* A = ppNeqMatrix[i0 + i + 1] + l0 + 1;
    for (int l = 0; l < limit(i); ++l) {
      A[l] = acc[i * kTile + l];
      if (last) ppNeqMatrix[l0 + l + 1][i0 + i + 1] = acc[i * kTile + l];
    }
    if (diagonal) pNeqRhs[i0 + i + 1] = b[i];
  }
  return true;
}

int ChunkSlabs(const Schedule& s, int c) {
  return (s.chunkFirst[static_cast<std::size_t>(c) + 1] - s.chunkFirst[static_cast<std::size_t>(c)]) *
         s.blocks;
}

// Whether everything item `index` reads is in place (and, for a centring, its buffer free).
bool Ready(const Plan& p, const Schedule& s, int index) {
  const Schedule::Item& item = s.items[static_cast<std::size_t>(index)];
  switch (item.kind) {
    case Schedule::kMeans:
      return true;
    case Schedule::kCentre:
      return s.meansDone.load(std::memory_order_acquire) >= p.n &&
             (item.chunk < s.buffers || s.tilesDone[item.chunk - s.buffers].load(std::memory_order_acquire) >=
                                            static_cast<int>(s.tiles.size()));
    case Schedule::kTile:
      return s.centred[item.chunk].load(std::memory_order_acquire) >= ChunkSlabs(s, item.chunk) &&
             s.tileChunks[item.a].load(std::memory_order_acquire) >= item.chunk;
  }
  return false;
}

// Marks item `index` done: what waits for it may go on.
void Finish(Schedule& s, int index) {
  const Schedule::Item& item = s.items[static_cast<std::size_t>(index)];
  switch (item.kind) {
    case Schedule::kMeans:
      s.meansDone.fetch_add(1, std::memory_order_acq_rel);
      break;
    case Schedule::kCentre:
      s.centred[item.chunk].fetch_add(1, std::memory_order_acq_rel);
      break;
    case Schedule::kTile:
      s.tileChunks[item.a].store(item.chunk + 1, std::memory_order_release);
      s.tilesDone[item.chunk].fetch_add(1, std::memory_order_acq_rel);
      break;
  }
}

// Does item `index` (which is ready).  False when a stop request interrupted it.
bool RunItem(const Plan& p, Schedule& s, int index, const TileKernels& kernels) {
  const Schedule::Item& item = s.items[static_cast<std::size_t>(index)];
  switch (item.kind) {
    case Schedule::kMeans:
      if (!p.MeansDone(item.a - p.offset)) KernelMeans(p, item.a);
      return true;
    case Schedule::kCentre: {
      // After a stop the items skipped by others count as done: nothing may be written then.
      if (bStopRequest.load(std::memory_order_relaxed)) return false;
      const int v0 = item.block * kTile;
      const int rows = std::min(kTile, p.n - v0);
      double* slab = s.Slab(item.chunk, item.a, item.block);
      CentreSlabForTiles(p, v0 + 1, rows, p.js[static_cast<std::size_t>(item.a)], slab, p.f0, p.f1);
      if (rows < kTile)  // the columns past the last variable enter sums that are never stored
        for (int r = 0; r < p.M; ++r) std::fill(slab + r * kTile + rows, slab + (r + 1) * kTile, 0.0);
      return true;
    }
    case Schedule::kTile:
      return TileOverChunk(p, s, item.chunk, s.tiles[static_cast<std::size_t>(item.a)], kernels);
  }
  return true;
}

// Hands out the items: the first ready one among the earliest items not yet taken.  Only ready
// items are taken, so no worker ever holds an item while it waits, and one that finds nothing
// ready yet waits without holding any: a worker that the system pauses in the middle of an item
// delays only what depends on that item.  The earliest item not taken always becomes ready (its
// dependencies come before it), so the work always ends.
class Dispatcher {
 public:
  Dispatcher(const Plan& p, const Schedule& s) : p_(p), s_(s), taken_(s.items.size(), 0) {
    const int perChunk = static_cast<int>(s.tiles.size()) + ChunkSlabs(s, 0);
    window_ = std::max(256, 3 * perChunk);
  }
  static constexpr int kAllTaken = -1, kNoneReady = -2;
  // An item to do (any item when `any`: after a stop, to mark it done), kNoneReady or kAllTaken.
  int Take(bool any) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int count = static_cast<int>(taken_.size());
    while (first_ < count && taken_[static_cast<std::size_t>(first_)]) ++first_;
    if (first_ == count) return kAllTaken;
    for (int i = first_; i < std::min(count, first_ + window_); ++i)
      if (!taken_[static_cast<std::size_t>(i)] && (any || Ready(p_, s_, i))) {
        taken_[static_cast<std::size_t>(i)] = 1;
        return i;
      }
    return kNoneReady;
  }

 private:
  const Plan& p_;
  const Schedule& s_;
  std::mutex mutex_;
  std::vector<std::uint8_t> taken_;  // guarded by mutex_
  int first_ = 0;                    // guarded by mutex_: every item before it is taken
  int window_ = 256;
};

// The calling thread's poll while an assembly runs: at most every 20 ms a key press becomes a
// stop request and the progress line shows fraction().
template <class Fraction>
auto NeqPoll(Fraction fraction) {
  return [fraction, lastPoll = platform::NowMs()]() mutable {
    const double now = platform::NowMs();
    if (now - lastPoll < 20) return;
    lastPoll = now;
    if (KeyWasPressed()) bStopRequest = 1;
    ShowNeqProgress(fraction());
  };
}

// work(k) on `threads` workers k = 1..threads, joined while the calling thread polls; threads 0:
// work(1) on the calling thread (which then polls from inside work).
template <class Work, class Poll>
void RunOnNeqWorkers(int threads, Work& work, Poll& poll) {
  if (threads < 1) {
    work(1);
    return;
  }
  auto workers = std::make_unique<MultiContiNEQThread[]>(static_cast<std::size_t>(threads) + 1);
  for (int k = 1; k <= threads; ++k) workers[k].Start(k, work);
  for (int k = 1; k <= threads; ++k) platform::JoinWhilePolling(workers[k].Worker(), poll);
}

// Runs the schedule's items on `threads` workers (threads 0: on this thread between its polls,
// in list order).  The calling GUI thread shows the progress and turns a key press into a stop
// request.  False after a stop.
bool RunSchedule(const Plan& p, Schedule& s, int threads) {
  const TileKernels kernels;
  const int count = static_cast<int>(s.items.size());
  Dispatcher dispatcher(p, s);
  std::atomic<int> done{0};
  std::atomic<bool> stopped{false};
  auto poll = NeqPoll([&] { return count > 0 ? static_cast<double>(done.load()) / count : 1.0; });
  auto work = [&](int) {
    for (;;) {
      const bool stop =
          stopped.load(std::memory_order_relaxed) || bStopRequest.load(std::memory_order_relaxed);
      const int item = dispatcher.Take(stop);
      if (item == Dispatcher::kAllTaken) break;
      if (item == Dispatcher::kNoneReady) {
        std::this_thread::yield();
        continue;
      }
      if (stop || !RunItem(p, s, item, kernels)) stopped = true;
      Finish(s, item);
      done.fetch_add(1, std::memory_order_relaxed);
      if (threads < 1) poll();
    }
  };
  RunOnNeqWorkers(threads, work, poll);
  return !stopped.load() && !bStopRequest.load();
}

// Where there are at least as many scans as workers, each worker takes whole scans: it centres
// the scan's kernels a panel of radii at a time into its own scratch (small enough to stay in its
// own cache) and continues the scan's sums of every tile of A, and of b, from panel to panel in
// that scan's buffer; so every element of a scan's buffer is its sum over the radii in ascending
// order from zero, the bits of the chunked path.  The buffers go into a running total in scan
// order, stripe by stripe, as soon as the scans before them are in (by whichever worker finds a
// stripe free), and a buffer is taken again for a later scan once its scan is in the total: a ring
// of a few buffers per worker, whatever the number of scans.  (Sharing freshly centred slabs
// between cores, as the chunked path does, moves tens of MB of cache lines per assembly.)
constexpr std::size_t kPerScanRingBytes = std::size_t{512} << 20;  // above this, the chunked path
std::atomic<int> forcedPath{0};                                    // 0: by size; 1: scan by scan; 2: chunked

// Radii of a panel of slabs: for the usual sizes a worker's slabs of a panel stay in its L2 cache;
// for large systems longer panels halve how often each tile's sums go to memory and back.
int PerScanPanel(const Plan& p) { return p.n <= 512 ? 64 : 128; }

struct PerScan {
  int blocks = 0;                  // blocks of kTile variables
  int panel = 0;                   // radii of a panel
  std::size_t slabDoubles = 0;     // one centred slab of a panel (panel radii by kTile)
  std::size_t scratchDoubles = 0;  // one worker's slabs of a panel
  std::size_t tiles = 0;           // tiles of the lower triangle, (blocks + 1) blocks / 2
  std::size_t stride = 0;          // one buffer: the tiles (kTile x kTile each) then b
  int ring = 0;                    // buffers
  std::unique_ptr<double[]> storage;
  std::size_t storageDoubles = 0;
  double* base = nullptr;   // workers' scratch, then the ring of buffers, then the total
  double* ring0 = nullptr;  // buffer k: tile t at k * stride + t * kTile * kTile, then b
  double* total = nullptr;  // the scans' buffers added so far, in the layout of one buffer
  std::atomic<int> nextMean{0}, meansDone{0}, nextScan{0}, scansDone{0}, nextStripe{0};
  std::unique_ptr<std::atomic<bool>[]> ready;  // scan q's buffer is complete
  // The total in stripes of whole tiles (the last one b), each added to by one worker at a time,
  // scan after scan in scan order, as soon as the next scan's buffer is ready.
  struct Stripe {
    std::size_t first = 0, count = 0;  // elements of the total
    std::size_t tile0 = 0, tileCount = 0;
    bool rhs = false;  // the stripe of b
    std::atomic<bool> busy{false};
    std::atomic<int> added{0};  // scans added so far (guarded by busy; read by the ring's wait)
  };
  std::unique_ptr<Stripe[]> stripes;
  int stripeCount = 0;
  double* Buffer(int q) const { return ring0 + static_cast<std::size_t>(q % ring) * stride; }
  // Tile (row block R, column block C <= R) at R (R + 1) / 2 + C.
  static std::size_t Tile(int R, int C) { return static_cast<std::size_t>(R) * (R + 1) / 2 + C; }
};

constexpr std::size_t kTileDoubles = static_cast<std::size_t>(kTile) * kTile;

int PerScanRing(const Plan& p, int workers) { return std::min(p.scans(), 2 * workers + 2); }

std::size_t PerScanStride(const Plan& p) {
  const std::size_t blocks = static_cast<std::size_t>((p.n + kTile - 1) / kTile);
  return (blocks * (blocks + 1) / 2 * kTileDoubles + static_cast<std::size_t>(p.n) + 7) / 8 * 8;
}

bool TakesPerScanPath(const Plan& p, int threads) {
  const int forced = forcedPath.load();
  if (forced != 0) return forced == 1;
  const int workers = std::max(1, threads);
  const std::size_t bytes =
      PerScanStride(p) * sizeof(double) * static_cast<std::size_t>(PerScanRing(p, workers));
  return bytes <= kPerScanRingBytes && p.scans() >= threads;
}

// Scan q's tiles and b into its buffer (cleared first), panel by panel.  False when a stop
// request came first.
bool SumOneScan(const Plan& p, PerScan& s, int q, double* slabs, const TileKernels& kernels) {
  if (bStopRequest.load(std::memory_order_relaxed)) return false;
  const int j = p.js[static_cast<std::size_t>(q)];
  double* out = s.Buffer(q);
  double* bOut = out + s.tiles * kTileDoubles;
  std::fill(out, out + s.stride, 0.0);
  const double* y = &p.yc[static_cast<std::size_t>(q) * p.M];
  for (int p0 = 0; p0 < p.M; p0 += s.panel) {
    if (bStopRequest.load(std::memory_order_relaxed)) return false;
    const int radii = std::min(s.panel, p.M - p0);
    for (int block = 0; block < s.blocks; ++block) {
      const int v0 = block * kTile, rows = std::min(kTile, p.n - v0);
      double* slab = slabs + static_cast<std::size_t>(block) * s.slabDoubles;
      CentreSlabForTiles(p, v0 + 1, rows, j, slab, p.f0 + p0, p.f0 + p0 + radii - 1);
      if (rows < kTile)  // the columns past the last variable enter sums that are never stored
        for (int r = 0; r < radii; ++r) std::fill(slab + r * kTile + rows, slab + (r + 1) * kTile, 0.0);
    }
    for (int rowBlock = 0; rowBlock < s.blocks; ++rowBlock) {
      const int i0 = rowBlock * kTile, rows = std::min(kTile, p.n - i0);
      const double* a = slabs + static_cast<std::size_t>(rowBlock) * s.slabDoubles;
      for (int colBlock = 0; colBlock <= rowBlock; ++colBlock) {
        const bool diagonal = colBlock == rowBlock;
        const int l0 = colBlock * kTile, cols = diagonal ? rows : std::min(kTile, p.n - l0);
        const double* c = slabs + static_cast<std::size_t>(colBlock) * s.slabDoubles;
        neqtiles::SumTilePanel(kernels, a, c, radii, out + PerScan::Tile(rowBlock, colBlock) * kTileDoubles,
                               rows, diagonal, 0, cols);
      }
      // The rows' sums with the data side by side, each continuing over the radii in order.
      double sum[kTile];
      std::copy(bOut + i0, bOut + i0 + rows, sum);
      const double* yp = y + p0;
      for (int r = 0; r < radii; ++r) {
        const double* ar = a + static_cast<std::size_t>(r) * kTile;
        for (int i = 0; i < rows; ++i) sum[i] += ar[i] * yp[r];
      }
      std::copy(sum, sum + rows, bOut + i0);
    }
  }
  return true;
}

// Splits the total into stripes of whole tiles of about equal size, and b.
void MakeStripes(const Plan& p, PerScan& s, int threads) {
  const int count =
      static_cast<int>(std::clamp<std::size_t>(2 * static_cast<std::size_t>(threads), 1, s.tiles));
  s.stripes = std::make_unique<PerScan::Stripe[]>(static_cast<std::size_t>(count) + 1);
  std::size_t tile = 0;
  for (int t = 0; t < count; ++t) {
    const std::size_t last = s.tiles * static_cast<std::size_t>(t + 1) / static_cast<std::size_t>(count);
    PerScan::Stripe& stripe = s.stripes[static_cast<std::size_t>(t)];
    stripe.tile0 = tile;
    stripe.tileCount = last - tile;
    stripe.first = tile * kTileDoubles;
    stripe.count = stripe.tileCount * kTileDoubles;
    tile = last;
  }
  PerScan::Stripe& rhs = s.stripes[static_cast<std::size_t>(count)];
  rhs.first = s.tiles * kTileDoubles;
  rhs.count = static_cast<std::size_t>(p.n);
  rhs.rhs = true;
  s.stripeCount = count + 1;
}

// Adds to the stripe, in scan order, every scan whose buffer is ready and follows those added
// before; the caller holds the stripe.  Each element of the total is thus 0 plus the scans' values
// in scan order: the bits of the scan-by-scan sums.
void AddReadyScans(const Plan& p, PerScan& s, PerScan::Stripe& stripe) {
  int q = stripe.added.load(std::memory_order_relaxed);
  double* out = s.total + stripe.first;
  for (; q < p.scans() && s.ready[static_cast<std::size_t>(q)].load(std::memory_order_acquire); ++q) {
    const double* in = s.Buffer(q) + stripe.first;
    for (std::size_t e = 0; e < stripe.count; ++e) out[e] += in[e];
    stripe.added.store(q + 1, std::memory_order_release);
  }
}

// Adds what is ready to every stripe that no other worker holds, from stripe `from` on.
void AddWhereFree(const Plan& p, PerScan& s, int from) {
  for (int k = 0; k < s.stripeCount; ++k) {
    PerScan::Stripe& stripe = s.stripes[static_cast<std::size_t>((from + k) % s.stripeCount)];
    if (stripe.busy.exchange(true, std::memory_order_acquire)) continue;
    AddReadyScans(p, s, stripe);
    stripe.busy.store(false, std::memory_order_release);
  }
}

// Whether scan q's buffer is free: the scan that used it last is in every stripe of the total.
bool BufferFree(const PerScan& s, int q) {
  const int previous = q - s.ring;
  if (previous < 0) return true;
  for (int k = 0; k < s.stripeCount; ++k)
    if (s.stripes[static_cast<std::size_t>(k)].added.load(std::memory_order_acquire) <= previous)
      return false;
  return true;
}

// Ends the stripe once every scan is ready: adds the rest and copies it into A (both halves) or b.
template <class Wait>
void FinishStripe(const Plan& p, PerScan& s, PerScan::Stripe& stripe, Wait wait) {
  while (stripe.busy.exchange(true, std::memory_order_acquire)) wait();
  AddReadyScans(p, s, stripe);
  if (stripe.rhs) {
    const double* in = s.total + stripe.first;
    std::copy(in, in + p.n, pNeqRhs + 1);
  } else {
    for (std::size_t t = stripe.tile0; t < stripe.tile0 + stripe.tileCount; ++t) {
      int R = 0;
      while (PerScan::Tile(R + 1, 0) <= t) ++R;
      const int C = static_cast<int>(t - PerScan::Tile(R, 0));
      const int i0 = R * kTile, l0 = C * kTile, rows = std::min(kTile, p.n - i0);
      const int cols = std::min(kTile, p.n - l0);
      const double* tile = s.total + t * kTileDoubles;
      for (int i = 0; i < rows; ++i) {
        const int limit = R == C ? i + 1 : cols;
        double* A = ppNeqMatrix[i0 + i + 1] + l0 + 1;
        for (int l = 0; l < limit; ++l) {
          A[l] = tile[i * kTile + l];
          ppNeqMatrix[l0 + l + 1][i0 + i + 1] = tile[i * kTile + l];
        }
      }
    }
  }
  stripe.busy.store(false, std::memory_order_release);
}

// The scan-by-scan assembly on `threads` workers (0: on this thread between its polls).  False
// after a stop.
bool RunPerScan(const Plan& p, int threads) {
  const TileKernels kernels;
  PerScan s;
  const int workers = std::max(1, threads);
  s.blocks = (p.n + kTile - 1) / kTile;
  s.panel = PerScanPanel(p);
  s.slabDoubles = static_cast<std::size_t>(s.panel) * kTile;
  s.scratchDoubles = s.slabDoubles * static_cast<std::size_t>(s.blocks);
  s.tiles = static_cast<std::size_t>(s.blocks) * (s.blocks + 1) / 2;
  s.stride = PerScanStride(p);
  s.ring = PerScanRing(p, workers);
  s.storageDoubles = s.scratchDoubles * static_cast<std::size_t>(workers) +
                     s.stride * (static_cast<std::size_t>(s.ring) + 1) + 8;
  // Not cleared: every slab element that is read is written first, and each buffer is cleared
  // when its scan starts.
  s.storage = TakeSlabStorage(s.storageDoubles);
  const auto address = reinterpret_cast<std::uintptr_t>(s.storage.get());
  s.base = s.storage.get() + (64 - address % 64) % 64 / sizeof(double);
  s.ring0 = s.base + s.scratchDoubles * static_cast<std::size_t>(workers);
  s.total = s.ring0 + s.stride * static_cast<std::size_t>(s.ring);
  std::fill(s.total, s.total + s.stride, 0.0);
  s.ready = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(p.scans()));
  for (int q = 0; q < p.scans(); ++q) s.ready[static_cast<std::size_t>(q)].store(false);
  MakeStripes(p, s, workers);
  const int S = p.scans(), count = p.n + S + s.stripeCount;
  std::atomic<int> done{0};
  std::atomic<bool> stopped{false};
  auto poll = NeqPoll([&] { return static_cast<double>(done.load()) / count; });
  auto stopNow = [&]() {
    return stopped.load(std::memory_order_relaxed) || bStopRequest.load(std::memory_order_relaxed);
  };
  // Waits (without work to hold) until `counter` reaches `target`; the work before it always ends.
  auto await = [&](std::atomic<int>& counter, int target) {
    while (counter.load(std::memory_order_acquire) < target) {
      if (threads < 1) poll();
      std::this_thread::yield();
    }
  };
  auto work = [&](int k) {
    double* slabs = s.base + s.scratchDoubles * static_cast<std::size_t>(k - 1);
    for (int m; (m = s.nextMean.fetch_add(1)) < p.n;) {
      if (!stopNow() && !p.MeansDone(m + 1)) KernelMeans(p, m + 1 + p.offset);
      s.meansDone.fetch_add(1, std::memory_order_acq_rel);
      done.fetch_add(1, std::memory_order_relaxed);
      if (threads < 1) poll();
    }
    await(s.meansDone, p.n);
    // Each scan's buffer goes into the total as soon as the scans before it are in, while it is
    // still in a cache; a worker whose next buffer is still in use adds what is ready meanwhile.
    for (int q; (q = s.nextScan.fetch_add(1)) < S;) {
      while (!stopNow() && !BufferFree(s, q)) {
        AddWhereFree(p, s, k - 1);
        if (threads < 1) poll();
        if (!BufferFree(s, q)) std::this_thread::yield();
      }
      if (stopNow() || !SumOneScan(p, s, q, slabs, kernels)) {
        stopped = true;
      } else {
        s.ready[static_cast<std::size_t>(q)].store(true, std::memory_order_release);
        AddWhereFree(p, s, k - 1);
      }
      s.scansDone.fetch_add(1, std::memory_order_acq_rel);
      done.fetch_add(1, std::memory_order_relaxed);
      if (threads < 1) poll();
    }
    await(s.scansDone, S);
    for (int t; (t = s.nextStripe.fetch_add(1)) < s.stripeCount;) {
      if (stopNow())
        stopped = true;
      else
        FinishStripe(p, s, s.stripes[static_cast<std::size_t>(t)], [] { std::this_thread::yield(); });
      done.fetch_add(1, std::memory_order_relaxed);
      if (threads < 1) poll();
    }
  };
  RunOnNeqWorkers(threads, work, poll);
  KeepSlabStorage(std::move(s.storage), s.storageDoubles);
  return !stopped.load() && !bStopRequest.load();
}

bool MakePlan(NoiseModel model, Plan& p, float* const* data, const std::vector<int>& scans) {
  const int kernels = ContiKernelCount();
  p.model = model;
  p.offset = model == NoiseModel::TIRIFixedFirst ? 1 : 0;
  p.n = kernels - p.offset;
  int j0 = 1, j1 = nScans;
  if (model == NoiseModel::BaselineScanRange) {
    j0 = std::max(1, nContiFirstScan);
    j1 = std::min(nScans, nContiLastScan);
  }
  p.js.clear();
  if (scans.empty()) {
    for (int j = j0; j <= j1; ++j) p.js.push_back(j);
  } else {
    for (int j : scans)
      if (j < 1 || j > nScans) return false;
    p.js = scans;
  }
  p.f0 = std::max(1, nGridFitFirst);
  p.f1 = std::min(nGridPoints, nGridFitLast);
  p.M = p.f1 - p.f0 + 1;
  if (p.n < 1 || p.M < 1 || p.js.empty() || !ppMCDKernel || !hNeqBlock || kernels > nKernelBlockRows ||
      kernels > nNeqBlockRows || nScans > nKernelBlockScans || nGridPoints > nKernelBlockRadii || !data)
    return false;
  p.data = data;
  p.ti = model == NoiseModel::TI || model == NoiseModel::TIRI || model == NoiseModel::TIRIFixedFirst;
  p.ri = model == NoiseModel::RI || model == NoiseModel::TIRI || model == NoiseModel::TIRIFixedFirst;
  p.grandSign = 0;
  if (model == NoiseModel::Baseline || model == NoiseModel::BaselineScanRange) p.grandSign = -1;
  if (p.ti && p.ri) p.grandSign = 1;
  p.minusFirst = model == NoiseModel::TIRIFixedFirst;
  return true;
}

// The kernel means taken ahead by the kernel stage: the plan they follow and which kernels are
// done.  Armed and disarmed on the GUI thread; between the two only the kernel stage's workers
// write the means of their own kernels and their marks.
struct MeansAhead {
  Plan plan;
  std::unique_ptr<std::atomic<bool>[]> done;  // [kernel], 1-based; none while not armed
  bool Armed() const { return done != nullptr; }
  int Kernels() const { return plan.n + plan.offset; }
  // The data's means, taken on a worker of their own while the kernels are made.
  std::unique_ptr<platform::WorkerThread> dataWorker;
  DataMeansResult data;
};

MeansAhead& Ahead() {
  static MeansAhead ahead;
  return ahead;
}

// The model fixes the rest of a plan (the centring, the fixed first variable).
bool SamePlan(const Plan& a, const Plan& b) {
  return a.model == b.model && a.data == b.data && a.n == b.n && a.js == b.js && a.f0 == b.f0 && a.f1 == b.f1;
}

void ClearSystem() {
  for (int i = 1; i <= nNeqBlockRows; ++i) {
    pNeqRhs[i] = 0;
    std::fill(ppNeqMatrix[i], ppNeqMatrix[i] + nNeqBlockRows + 1, 0.0);
  }
  xSumSqData = 0;
}

// b_v of variable v: per scan the products of its centred kernel with the centred data, as the
// diagonal tiles form them, the scans' sums added in scan order.  slab holds M kTile doubles.
double RhsElement(const Plan& p, int v, double* slab) {
  double b = 0;
  for (int q = 0; q < p.scans(); ++q) {
    CentreSlab(p, v, 1, p.js[static_cast<std::size_t>(q)], slab, p.f0, p.f1);
    const double* y = &p.yc[static_cast<std::size_t>(q) * p.M];
    double s = 0;
    for (int r = 0; r < p.M; ++r) s += slab[static_cast<std::size_t>(r) * kTile] * y[r];
    b += s;
  }
  return b;
}

// The variables v with v mod stride + 1 == index.
void RhsShare(const Plan& p, int index, int stride) {
  std::vector<double> slab(static_cast<std::size_t>(p.M) * kTile);
  for (int v = 1; v <= p.n; ++v)
    if (v % stride + 1 == index) pNeqRhs[v] = RhsElement(p, v, slab.data());
}

}  // namespace

bool AssembleNormalEquations(const NeqAssemblyRequest& request) {
  Plan p;
  const bool planned = MakePlan(request.model, p, ppGridSignal, request.scans);
  // Means taken ahead serve this assembly if they follow its plan; any assembly ends them.
  MeansAhead& ahead = Ahead();
  const bool taken = planned && ahead.Armed() && SamePlan(ahead.plan, p);
  if (taken) {
    p.meansDone.assign(static_cast<std::size_t>(p.n) + 1, 0);
    for (int v = 1; v <= p.n; ++v)
      p.meansDone[static_cast<std::size_t>(v)] =
          ahead.done[static_cast<std::size_t>(v + p.offset)].load(std::memory_order_acquire) ? 1 : 0;
    ahead.dataWorker->Join();
  }
  DataMeansResult dataAhead = taken ? std::move(ahead.data) : DataMeansResult{};
  DisarmKernelMeansAhead();
  if (!planned) return false;
  ClearSystem();
  if (bStopRequest.load()) return false;
  const int threads = std::max(0, request.threads);
  if (taken)
    ApplyDataMeans(p, std::move(dataAhead));
  else
    DataMeans(p);
  bool complete = false;
  if (TakesPerScanPath(p, threads)) {
    complete = RunPerScan(p, threads);
  } else {
    Schedule schedule;
    MakeSchedule(p, threads, schedule);
    complete = RunSchedule(p, schedule, threads);
    KeepSlabStorage(std::move(schedule.storage), schedule.storageDoubles);
  }
  ShowNeqProgress(1.0);
  return complete;
}

bool AssembleRightHandSide(const NeqAssemblyRequest& request, float* const* y) {
  Plan p;
  if (!MakePlan(request.model, p, y, request.scans)) return false;
  DataMeans(p);
  const int threads = std::min(std::max(0, request.threads), p.n);
  if (threads < 2) {
    RhsShare(p, 1, 1);
    return true;
  }
  auto workers = std::make_unique<MCMultiContiNEQThread[]>(static_cast<std::size_t>(threads) + 1);
  for (int t = 1; t <= threads; ++t)
    workers[t].Start(t, [&p, threads](int index) { RhsShare(p, index, threads); });
  for (int t = 1; t <= threads; ++t) workers[t].Worker().Join();
  return true;
}

bool NeqAssemblyFusesProducts() { return neqtiles::FusesProducts(); }

void SetNeqAssemblyNarrowTiles(bool narrow) { narrowTilesForced = narrow; }

void SetNeqAssemblyEightRowTiles(bool allowed) { eightRowTilesOff = !allowed; }

void SetNeqAssemblySixteenColumnTiles(bool allowed) { sixteenColumnTilesOff = !allowed; }

void SetNeqAssemblyChunkScans(int scans) { forcedChunkScans = std::max(0, scans); }

void SetNeqAssemblyPath(NeqAssemblyPath path) { forcedPath = static_cast<int>(path); }

void ReleaseNeqAssemblyStorage() {
  SlabStorageCache& cache = SlabCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.storage.reset();
  cache.doubles = 0;
}

bool ArmKernelMeansAhead(NoiseModel model) {
  DisarmKernelMeansAhead();
  MeansAhead& ahead = Ahead();
  ahead.plan = Plan{};
  if (!MakePlan(model, ahead.plan, ppGridSignal, {})) return false;
  ahead.done = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(ahead.Kernels()) + 1);
  for (int k = 0; k <= ahead.Kernels(); ++k) ahead.done[static_cast<std::size_t>(k)].store(false);
  ahead.dataWorker = std::make_unique<platform::WorkerThread>();
  ahead.dataWorker->Start([&ahead] { ComputeDataMeans(ahead.plan, ahead.data); });
  return true;
}

void KernelMeansAhead(int k) {
  const MeansAhead& ahead = Ahead();
  if (!ahead.Armed() || k <= ahead.plan.offset || k > ahead.Kernels()) return;
  KernelMeans(ahead.plan, k);
  ahead.done[static_cast<std::size_t>(k)].store(true, std::memory_order_release);
}

void DisarmKernelMeansAhead() {
  MeansAhead& ahead = Ahead();
  if (ahead.dataWorker) ahead.dataWorker->Join();
  ahead.dataWorker.reset();
  ahead.data = DataMeansResult{};
  ahead.done.reset();
}
