// A species list as a c(s) distribution solves it: 200 species from 0.5 to 15 S (D for f/f0
// near 1.3), 50 scans over three hours at 50000 rpm, the program's start values of the Lamm
// options, fit limits 0.02 cm inside the meniscus and 0.05 cm inside the bottom, on 1, 2, 4 and 8
// worker threads.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_threads.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"

namespace {

void BM_SpeciesList(benchmark::State& state) {
  const int n = 200;
  std::vector<double> times;
  for (int j = 1; j <= 50; ++j) times.push_back(216.0 * j);
  lammtest::Scans scans(times, 50000, 0, 300, 6.0, 7.2);
  CLammIdeal tmpl;
  lammtest::Options o;
  o.CLbRampOmega = false;
  lammtest::Load(tmpl, scans, 1, 6e-7, 6.0, 7.2, 1.0, o);
  tmpl.LoadSpeciesAndGeometry(1, 6e-7, 6.0, 7.2, 1.0, 6.02f, 7.15f);
  std::vector<double> s(n + 1), D(n + 1);
  std::vector<std::vector<float>> rows(static_cast<std::size_t>(n + 1) * (scans.n + 1));
  std::vector<std::vector<float*>> rowPtrs(n + 1, std::vector<float*>(scans.n + 1, nullptr));
  std::vector<float**> outputs(n + 1, nullptr);
  for (int i = 1; i <= n; ++i) {
    s[i] = 0.5 + 14.5 * (i - 1) / (n - 1);
    D[i] = 6e-7 * std::sqrt(4.0 / s[i]);  // s ~ M^(2/3), D ~ M^(-1/3) at constant shape
    for (int j = 1; j <= scans.n; ++j) {
      auto& row = rows[static_cast<std::size_t>(i) * (scans.n + 1) + j];
      row.assign(scans.points + 1, 0.0f);
      rowPtrs[i][j] = row.data();
    }
    outputs[i] = rowPtrs[i].data();
  }
  const int saved = nLammThreads;
  nLammThreads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    bStopRequest = 0;
    benchmark::DoNotOptimize(CLRunMTList(&tmpl, n, s.data(), D.data(), nullptr, outputs.data(),
                                         scans.radius.data(), scans.points, nullptr, nullptr));
  }
  nLammThreads = saved;
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_SpeciesList)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
