// The mismatched buffer's signal: one evaluation with both sectors solved (a meniscus mismatch of
// 0.02 cm), 40 scans over two hours at 50000 rpm, 6.0-7.2 cm, the default buffer (D 86e-7 cm^2/s,
// s 0.21 S); beside it one ideal solution of a 4 S species on the same scans by the solver object's
// static engine, the cost the buffer should stay within.

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "lamm/lamm_engine_options.h"
#include "lamm/lamm_ideal.h"
#include "lammsystems/buffer_gradient.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "scandata/globals.h"
#include "tests/lamm/lamm_fixture.h"

namespace {

constexpr double kM = 6.0, kB = 7.2;
constexpr int kScans = 40;

std::vector<double> Times() {
  std::vector<double> t;
  for (int j = 1; j <= kScans; ++j) t.push_back(180.0 * j);
  return t;
}

void BM_BufferEvaluationBothSides(benchmark::State& state) {
  std::vector<ScanHeader> headers(kScans + 1);
  std::vector<int> order(kScans + 1);
  std::iota(order.begin(), order.end(), 0);
  const std::vector<double> t = Times();
  for (int j = 1; j <= kScans; ++j) {
    headers[j].dTime = headers[j].dTimeCopy = t[j - 1];
    headers[j].fRpm = 50000;
  }
  nScans = kScans;
  pScanHeaders = headers.data();
  pnScanOrder = order.data();
  Meniscus = static_cast<float>(kM);
  Bottom = static_cast<float>(kB);
  RT = 2.436002e10f;
  bBufMeniscusDiff = 1;
  xBufMeniscusDiff = 0.02;
  int outputs = 0;
  for (auto _ : state) {
    outputs = 0;
    SimulateBufferGradient(
        false,
        [&](int, const double*, const double* c, int, bool) {
          ++outputs;
          benchmark::DoNotOptimize(c[100]);
        },
        StoredLammOutputOptions());
  }
  state.counters["outputs"] = outputs;
  state.counters["steps"] = LastBufferRunStats().steps;
  nScans = 0;
  pScanHeaders = nullptr;
  pnScanOrder = nullptr;
}
BENCHMARK(BM_BufferEvaluationBothSides)->Unit(benchmark::kMillisecond);

void BM_IdealSolutionSameScans(benchmark::State& state) {
  lammtest::Scans scans(Times(), 50000, 0, 300, kM, kB);
  lammtest::Options o;
  o.CLbAutoAlgorithm = false;
  o.CLbMovingHat = false;
  o.CLbClaverie = true;
  for (auto _ : state) {
    CLammIdeal L;
    L.CLbInWorkerThread = true;
    lammtest::Load(L, scans, 4, 6e-7, kM, kB, 1.0, o);
    if (L.Solve() != 0) state.SkipWithError("solution failed");
    benchmark::DoNotOptimize(scans.rows[kScans][150]);
  }
}
BENCHMARK(BM_IdealSolutionSameScans)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
