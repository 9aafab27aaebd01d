// Text-file form of CVector: writing and reading 10^6 numbers, the size of a large parameter or
// distribution file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "numerics/cvector.h"

namespace {

// The fixed name means all three benchmarks share one file, each writing it before use and
// removing it at its end; two processes running at once with the same temp directory would
// overwrite each other's data.
std::string TempPath() {
  return (std::filesystem::temp_directory_path() / "ravlen-bench-cvector.txt").string();
}

void BM_CVectorWrite(benchmark::State& state) {
  CVector v(static_cast<std::uint32_t>(state.range(0)));
  // Values rise in steps of 0.001, from 0 to about 1000 for the registered 1000000 numbers.
  for (std::uint32_t i = 0; i < v.count; ++i) v.data[i] = 0.001f * static_cast<float>(i);
  const std::string path = TempPath();
  for (auto _ : state) benchmark::DoNotOptimize(v.WriteToFile(path.c_str()));
  // Counts numbers, not files, so the reported rate is numbers per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::remove(path.c_str());
}

void BM_CVectorRead(benchmark::State& state) {
  CVector v(static_cast<std::uint32_t>(state.range(0)));
  for (std::uint32_t i = 0; i < v.count; ++i) v.data[i] = 0.001f * static_cast<float>(i);
  const std::string path = TempPath();
  v.WriteToFile(path.c_str());
  // Built once, at the file's length and outside the timed loop, so its construction is not
  // measured.
  CVector r(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    r.ReadFromFile(path.c_str());
    // Needs r.count of at least 1, since the unsigned 0 - 1 would wrap.
    benchmark::DoNotOptimize(r.data[r.count - 1]);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::remove(path.c_str());
}

// Reading into an empty vector: the size comes from the file, every number is appended.
void BM_CVectorReadAppending(benchmark::State& state) {
  CVector v(static_cast<std::uint32_t>(state.range(0)));
  for (std::uint32_t i = 0; i < v.count; ++i) v.data[i] = 0.001f * static_cast<float>(i);
  const std::string path = TempPath();
  v.WriteToFile(path.c_str());
  for (auto _ : state) {
    // A fresh vector per pass keeps each read starting empty; its construction and destruction are
    // therefore timed too.
    CVector r;
    r.ReadFromFile(path.c_str());
    if (r.count != v.count) state.SkipWithError("short read");
    benchmark::DoNotOptimize(r.data);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_CVectorReadAppending)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CVectorWrite)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CVectorRead)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
