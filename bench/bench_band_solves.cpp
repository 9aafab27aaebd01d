// The band solves of the Lamm solvers' steps: a fresh Thomas solve, a solve that keeps its
// factors, and the re-solve with kept factors that a step of unchanged length costs, beside the
// band product that forms each step's right-hand side.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "lamm/band_solves.h"

namespace {

struct System {
  explicit System(int n)
      : n(n), lower(n + 1), diag(n + 1), upper(n + 1), rhs(n + 1), x(n + 1), gamma(n + 1), pivot(n + 1) {
    for (int i = 1; i <= n; ++i) {
      lower[i] = i > 1 ? -0.45 : 0;
      upper[i] = i < n ? -0.5 : 0;
      diag[i] = 1.2 + 0.01 * std::sin(i);
      rhs[i] = std::cos(0.01 * i);
    }
  }
  int n;
  std::vector<double> lower, diag, upper, rhs, x, gamma, pivot;
};

void BM_TridiagSolve(benchmark::State& state) {
  System s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TridiagSolve(s.lower.data(), s.diag.data(), s.upper.data(), s.rhs.data(), s.x.data(), s.gamma.data(),
                 s.n);
    benchmark::DoNotOptimize(s.x.data());
  }
}

void BM_TridiagFactorSolve(benchmark::State& state) {
  System s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TridiagFactorSolve(s.lower.data(), s.diag.data(), s.upper.data(), s.rhs.data(), s.x.data(),
                       s.gamma.data(), s.pivot.data(), s.n);
    benchmark::DoNotOptimize(s.x.data());
  }
}

void BM_TridiagResolve(benchmark::State& state) {
  System s(static_cast<int>(state.range(0)));
  TridiagFactorSolve(s.lower.data(), s.diag.data(), s.upper.data(), s.rhs.data(), s.x.data(), s.gamma.data(),
                     s.pivot.data(), s.n);
  for (auto _ : state) {
    TridiagResolve(s.lower.data(), s.gamma.data(), s.pivot.data(), s.rhs.data(), s.x.data(), s.n);
    benchmark::DoNotOptimize(s.x.data());
  }
}

void BM_TridiagProduct(benchmark::State& state) {
  System s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TridiagProduct(s.lower.data(), s.diag.data(), s.upper.data(), s.rhs.data(), s.x.data(), s.n);
    benchmark::DoNotOptimize(s.x.data());
  }
}

}  // namespace

BENCHMARK(BM_TridiagSolve)->Arg(500)->Arg(1000)->Arg(8000);
BENCHMARK(BM_TridiagFactorSolve)->Arg(500)->Arg(1000)->Arg(8000);
BENCHMARK(BM_TridiagResolve)->Arg(500)->Arg(1000)->Arg(8000);
BENCHMARK(BM_TridiagProduct)->Arg(500)->Arg(1000)->Arg(8000);
BENCHMARK_MAIN();
