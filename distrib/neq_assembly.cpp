#include "distrib/neq_assembly.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "fit/globals.h"
#include "platform/core/interrupt.h"
#include "platform/core/worker_thread.h"
#include "scandata/globals.h"

namespace {

constexpr int kTile = 32;  // rows and columns of a tile of A; a multiple of 4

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
  std::vector<std::pair<int, int>> tiles;
  int scans() const { return static_cast<int>(js.size()); }
};

// The data value of scan j at radius r before centring.
double DataValue(const Plan& p, int j, int r) {
  double y = p.data[j][r];
  if (p.minusFirst) y -= ppMCDKernel[1][j][r];
  if (p.model == NoiseModel::None) y -= xBaseline;
  return y;
}

// The means of the data (main thread) and the centred data of every scan of the range.
void DataMeans(Plan& p) {
  const int S = p.scans();
  double sumRaw = 0;
  for (int j : p.js)
    for (int r = p.f0; r <= p.f1; ++r) sumRaw += p.data[j][r];
  xSumData = sumRaw;
  xNDataValues = static_cast<double>(S) * p.M;
  if (p.ti)
    for (int r = 1; r <= nGridPoints; ++r) {
      double s = 0;
      for (int j : p.js) s += DataValue(p, j, r);
      pTIDataMean[r] = s / S;
    }
  double grand = 0;
  for (int j : p.js) {
    double s = 0;
    for (int r = p.f0; r <= p.f1; ++r) s += DataValue(p, j, r);
    if (p.ri) pRIDataMean[j] = s / p.M;
    grand += s;
  }
  grand /= xNDataValues;
  // The grand mean of the data as the centring sees them (the reduced data of the fixed form);
  // without noise model the mean of the data themselves.
  xDataMean = p.model == NoiseModel::None ? sumRaw / xNDataValues : grand;
  p.yc.assign(static_cast<std::size_t>(S) * p.M, 0.0);
  double yy = 0;
  for (int q = 0; q < S; ++q) {
    const int j = p.js[static_cast<std::size_t>(q)];
    const double c = (p.ri ? pRIDataMean[j] : 0.0) - p.grandSign * grand;
    double* out = &p.yc[static_cast<std::size_t>(q) * p.M];
    double scanSum = 0;
    for (int r = p.f0; r <= p.f1; ++r) {
      const double v = DataValue(p, j, r) - (p.ti ? pTIDataMean[r] : 0.0) - c;
      out[r - p.f0] = v;
      scanSum += v * v;
    }
    yy += scanSum;
  }
  xSumSqData = yy;
}

// The means of kernel k (one work item).
void KernelMeans(const Plan& p, int k) {
  const int S = p.scans();
  float** K = ppMCDKernel[k];
  if (p.ti) {
    double* t = ppTIKernelMean[k];
    for (int r = 1; r <= nGridPoints; ++r) {
      double s = 0;
      for (int j : p.js) s += K[j][r];
      t[r] = s / S;
    }
  }
  double grand = 0;
  for (int j : p.js) {
    double s = 0;
    for (int r = p.f0; r <= p.f1; ++r) s += K[j][r];
    if (p.ri) ppRIKernelMean[k][j] = s / p.M;
    grand += s;
  }
  pBaselineKernelMean[k] = grand / (static_cast<double>(S) * p.M);
}

// Centres the kernels of variables v0..v0+rows-1 in scan j into slab[(r - f0) * kTile + i].
// Four variables at a time, so that each radius fills four neighbouring doubles of the slab's
// row instead of touching a row of the slab per variable and radius.
void CentreSlab(const Plan& p, int v0, int rows, int j, double* slab) {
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
      for (int r = p.f0; r <= p.f1; ++r) {
        double* o = out + (r - p.f0) * kTile;
        o[0] = K[0][r] - t[0][r] - c[0];
        o[1] = K[1][r] - t[1][r] - c[1];
        o[2] = K[2][r] - t[2][r] - c[2];
        o[3] = K[3][r] - t[3][r] - c[3];
      }
      continue;
    }
    if (width == kWidth) {
      for (int r = p.f0; r <= p.f1; ++r) {
        double* o = out + (r - p.f0) * kTile;
        o[0] = K[0][r] - c[0];
        o[1] = K[1][r] - c[1];
        o[2] = K[2][r] - c[2];
        o[3] = K[3][r] - c[3];
      }
      continue;
    }
    for (int w = 0; w < width; ++w)
      for (int r = p.f0; r <= p.f1; ++r)
        out[(r - p.f0) * kTile + w] = p.ti ? K[w][r] - t[w][r] - c[w] : K[w][r] - c[w];
  }
}

typedef double v2d __attribute__((vector_size(16)));

inline v2d Load2(const double* p) {
  v2d v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// acc[ii][ll] += sum over the M radii of a[r][ii] c[r][ll], ii, ll = 0..3, radius by radius.
void Micro4x4(const double* a, const double* c, int M, double* acc, int ld) {
  v2d s00{0, 0}, s01{0, 0}, s10{0, 0}, s11{0, 0}, s20{0, 0}, s21{0, 0}, s30{0, 0}, s31{0, 0};
  for (int r = 0; r < M; ++r) {
    const double* ar = a + static_cast<std::size_t>(r) * kTile;
    const double* cr = c + static_cast<std::size_t>(r) * kTile;
    const v2d c0 = Load2(cr), c1 = Load2(cr + 2);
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
  const v2d rows[4][2] = {{s00, s01}, {s10, s11}, {s20, s21}, {s30, s31}};
  for (int ii = 0; ii < 4; ++ii) {
    double* out = acc + ii * ld;
    out[0] += rows[ii][0][0];
    out[1] += rows[ii][0][1];
    out[2] += rows[ii][1][0];
    out[3] += rows[ii][1][1];
  }
}

// The same sums four columns to a register where the processor has 256-bit vectors: each element
// of acc still gets its own products added radius by radius in ascending order, with no fused
// multiply-add, so the two give the same bits.
#if defined(__x86_64__)
#define RAVLEN_WIDE_TILES 1
typedef double v4d __attribute__((vector_size(32)));

__attribute__((target("avx2"))) void Micro4x4Wide(const double* a, const double* c, int M, double* acc,
                                                  int ld) {
  v4d s0{0, 0, 0, 0}, s1{0, 0, 0, 0}, s2{0, 0, 0, 0}, s3{0, 0, 0, 0};
  for (int r = 0; r < M; ++r) {
    const double* ar = a + static_cast<std::size_t>(r) * kTile;
    v4d cr;
    std::memcpy(&cr, c + static_cast<std::size_t>(r) * kTile, sizeof cr);
    const v4d a0{ar[0], ar[0], ar[0], ar[0]}, a1{ar[1], ar[1], ar[1], ar[1]};
    const v4d a2{ar[2], ar[2], ar[2], ar[2]}, a3{ar[3], ar[3], ar[3], ar[3]};
    s0 += a0 * cr;
    s1 += a1 * cr;
    s2 += a2 * cr;
    s3 += a3 * cr;
  }
  const v4d rows[4] = {s0, s1, s2, s3};
  for (int ii = 0; ii < 4; ++ii) {
    double* out = acc + ii * ld;
    for (int ll = 0; ll < 4; ++ll) out[ll] += rows[ii][ll];
  }
}
#endif

using MicroKernel = void (*)(const double*, const double*, int, double*, int);
std::atomic<bool> narrowTilesForced{false};

// Chosen once per assembly on the GUI thread, read by its workers.
MicroKernel ChooseMicroKernel() {
#ifdef RAVLEN_WIDE_TILES
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide && !narrowTilesForced.load()) return Micro4x4Wide;
#endif
  return Micro4x4;
}

// Work space of one worker.
struct TileScratch {
  explicit TileScratch(int M)
      : a(static_cast<std::size_t>(M) * kTile, 0.0),
        c(static_cast<std::size_t>(M) * kTile, 0.0),
        acc(static_cast<std::size_t>(kTile) * kTile),
        b(kTile) {}
  std::vector<double> a, c, acc, b;
};

// One tile of A (and of b on the diagonal).  False when a stop request interrupted it.
bool Tile(const Plan& p, int ti, int li, TileScratch& w, MicroKernel micro) {
  const int i0 = ti * kTile, l0 = li * kTile;  // 0-based first variables
  const int rowsI = std::min(kTile, p.n - i0), rowsL = std::min(kTile, p.n - l0);
  const bool diagonal = ti == li;
  std::fill(w.acc.begin(), w.acc.end(), 0.0);
  std::fill(w.b.begin(), w.b.end(), 0.0);
  for (int q = 0; q < p.scans(); ++q) {
    const int j = p.js[static_cast<std::size_t>(q)];
    if (bStopRequest.load(std::memory_order_relaxed)) return false;
    CentreSlab(p, i0 + 1, rowsI, j, w.a.data());
    const double* c = w.a.data();
    if (!diagonal) {
      CentreSlab(p, l0 + 1, rowsL, j, w.c.data());
      c = w.c.data();
    }
    // Each 4 x 4 block sums this scan's products over the radii, then adds the sum to the tile.
    for (int i4 = 0; i4 < rowsI; i4 += 4)
      for (int l4 = 0; l4 < (diagonal ? i4 + 4 : rowsL); l4 += 4)
        micro(w.a.data() + i4, c + l4, p.M, w.acc.data() + i4 * kTile + l4, kTile);
    if (diagonal) {
      const double* y = &p.yc[static_cast<std::size_t>(q) * p.M];
      for (int i = 0; i < rowsI; ++i) {
        double s = 0;
        for (int r = 0; r < p.M; ++r) s += w.a[static_cast<std::size_t>(r) * kTile + i] * y[r];
        w.b[i] += s;
      }
    }
  }
  for (int i = 0; i < rowsI; ++i)
    for (int l = 0; l < (diagonal ? i + 1 : rowsL); ++l) {
      const double v = w.acc[static_cast<std::size_t>(i) * kTile + l];
      ppNeqMatrix[i0 + i + 1][l0 + l + 1] = v;
      ppNeqMatrix[l0 + l + 1][i0 + i + 1] = v;
    }
  if (diagonal)
    for (int i = 0; i < rowsI; ++i) pNeqRhs[i0 + i + 1] = w.b[i];
  return true;
}

// Runs work(worker, item) for items 0..count-1 on `threads` workers taking items from a shared
// counter (threads 0: on this thread between its polls).  The calling GUI thread shows the
// progress of the items done and turns a key press into a stop request.  False after a stop.
bool RunItems(int count, int threads, const std::function<bool(int worker, int item)>& work) {
  std::atomic<int> next{0}, done{0};
  std::atomic<bool> stopped{false};
  double lastPoll = platform::NowMs();
  auto poll = [&]() {
    const double now = platform::NowMs();
    if (now - lastPoll < 20) return;
    lastPoll = now;
    if (KeyWasPressed()) bStopRequest = 1;
    ShowNeqProgress(count > 0 ? static_cast<double>(done.load()) / count : 1.0);
  };
  if (threads < 1) {
    for (int item = 0; item < count; ++item) {
      if (bStopRequest.load() || !work(1, item)) return false;
      done.fetch_add(1);
      poll();
    }
    return !bStopRequest.load();
  }
  auto workers = std::make_unique<MultiContiNEQThread[]>(static_cast<std::size_t>(threads) + 1);
  for (int k = 1; k <= threads; ++k)
    workers[k].Start(k, [&](int worker) {
      for (int item = next.fetch_add(1); item < count; item = next.fetch_add(1)) {
        if (bStopRequest.load(std::memory_order_relaxed) || !work(worker, item)) {
          stopped = true;
          break;
        }
        done.fetch_add(1);
      }
    });
  for (int k = 1; k <= threads; ++k) platform::JoinWhilePolling(workers[k].Worker(), poll);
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
  if (model == NoiseModel::Baseline || model == NoiseModel::BaselineScanRange) p.grandSign = -1;
  if (p.ti && p.ri) p.grandSign = 1;
  p.minusFirst = model == NoiseModel::TIRIFixedFirst;
  const int blocks = (p.n + kTile - 1) / kTile;
  for (int t = 0; t < blocks; ++t)
    for (int l = 0; l <= t; ++l) p.tiles.emplace_back(t, l);
  return true;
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
    CentreSlab(p, v, 1, p.js[static_cast<std::size_t>(q)], slab);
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
  if (!MakePlan(request.model, p, ppGridSignal, request.scans)) return false;
  ClearSystem();
  if (bStopRequest.load()) return false;
  const int threads = std::max(0, request.threads);
  DataMeans(p);
  if (!RunItems(p.n, threads, [&p](int, int item) {
        KernelMeans(p, item + 1 + p.offset);
        return true;
      }))
    return false;
  std::vector<std::unique_ptr<TileScratch>> scratch(static_cast<std::size_t>(std::max(threads, 1)) + 1);
  // Each worker clears its own scratch on its first tile: in parallel, and not at all for a worker
  // that gets none, instead of the GUI thread clearing (and faulting in) all of them up front.
  const MicroKernel micro = ChooseMicroKernel();
  const bool complete = RunItems(static_cast<int>(p.tiles.size()), threads, [&](int worker, int item) {
    std::unique_ptr<TileScratch>& mine = scratch[static_cast<std::size_t>(worker)];
    if (!mine) mine = std::make_unique<TileScratch>(p.M);
    return Tile(p, p.tiles[item].first, p.tiles[item].second, *mine, micro);
  });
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

void SetNeqAssemblyNarrowTiles(bool narrow) { narrowTilesForced = narrow; }
