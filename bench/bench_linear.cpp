// Linear solvers of the fits: non-negative least squares of the discrete-model amplitudes (float)
// and the Cholesky solves of the distributions and fit steps (double), on the normal equations
// AᵀA x = Aᵀy of random 2n × n designs, with about half of the constraints active for NNLS.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "numerics/cholesky.h"
#include "numerics/nnls.h"
#include "numerics/nrutil.h"

namespace {

// Builds one dense least-squares problem per size and times three solvers on it. Each benchmark
// constructs its own system before the timed loop. The generator is seeded with n, so equal sizes
// give the two double solvers identical input and the float solver a rounded copy. Matrices and
// vectors passed to the solvers are 1-based, while the design behind them is flat and 0-based.
struct NormalEquations {
  explicit NormalEquations(int n) : n(n), a(dmatrix(1, n, 1, n)), b(dvector(1, n)) {
    const int rows = 2 * n;
    std::mt19937 rng(static_cast<unsigned>(n));
    std::normal_distribution<double> g;
    std::vector<double> design(static_cast<size_t>(rows) * n), y(rows);
    for (double& v : design) v = g(rng);
    for (int r = 0; r < rows; ++r) {
      y[r] = 0.1 * g(rng);
      // The underlying coefficients alternate: column 0 gets +1, column 1 gets -1. The negative
      // half is what pushes against the non-negativity bound.
      for (int j = 0; j < n; ++j) y[r] += design[r * n + j] * (j % 2 ? -1.0 : 1.0);
    }
    // Indices shift by one here, so a[1][1] comes from design column 0. For n = 200 this takes 200
    // * 200 * 400 = 16 million products, kept outside the timing.
    for (int i = 1; i <= n; ++i) {
      b[i] = 0;
      for (int r = 0; r < rows; ++r) b[i] += design[r * n + i - 1] * y[r];
      for (int j = 1; j <= n; ++j) {
        double s = 0;
        for (int r = 0; r < rows; ++r) s += design[r * n + i - 1] * design[r * n + j - 1];
        a[i][j] = s;
      }
    }
  }
  ~NormalEquations() {
    free_dvector(b, 1, n);
    free_dmatrix(a, 1, n, 1, n);
  }
  int n;
  double** a;
  double* b;
};

void BM_SolveNNLS(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  NormalEquations eq(n);
  float** a = matrix(1, n, 1, n);
  float* b = vector(1, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a[i][j] = static_cast<float>(eq.a[i][j]);
  for (auto _ : state) {
    // Refilled on every pass, so each solve starts from the same right-hand side whatever the
    // previous one left in b; this copy is timed too.
    for (int i = 1; i <= n; ++i) b[i] = static_cast<float>(eq.b[i]);
    benchmark::DoNotOptimize(SolveNNLS(a, b, n, true));
  }
  free_vector(b, 1, n);
  free_matrix(a, 1, n, 1, n);
}

void BM_dCholSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  NormalEquations eq(n);
  double* x = dvector(1, n);
  double* p = dvector(1, n);
  // The system is not rebuilt between passes, so equal work per iteration depends on the solver
  // leaving eq.a and eq.b reusable.
  for (auto _ : state) benchmark::DoNotOptimize(dCholSolve(eq.a, eq.b, n, x, p));
  free_dvector(p, 1, n);
  free_dvector(x, 1, n);
}

void BM_dCholSolveReduced(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  NormalEquations eq(n);
  double* x = dvector(1, n);
  double* p = dvector(1, n);
  for (auto _ : state) benchmark::DoNotOptimize(dCholSolveReduced(eq.a, eq.b, n, x, p));
  free_dvector(p, 1, n);
  free_dvector(x, 1, n);
}

}  // namespace

BENCHMARK(BM_SolveNNLS)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dCholSolve)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dCholSolveReduced)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
