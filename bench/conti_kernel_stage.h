#pragma once
// Set-up shared by the benchmarks that time the c(s) kernel stage: SetUpContiKernelSpecies lays
// out the grid for the loaded scans and gives each grid point its species through
// DeriveKernelSpecies, ContiKernelSpecies::Solve computes the kernel block from them, and
// KernelBlockChecksum hashes that block's bits so that runs on different numbers of threads can be
// compared through a counter.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "distrib/conti_grid.h"
#include "distrib/globals.h"
#include "distrib/kernel_relation.h"
#include "distrib/kernels.h"
#include "scandata/globals.h"

namespace benchsupport {

struct ContiKernelSpecies {
  int n = 0;                       // grid points (nMCDGridPoints)
  std::vector<double> s, D, vbar;  // S, cm^2/s, ml/g; indices 1..n

  // RunSVContiSedList on these species; meansAhead as the Run (the kernel means of the assembly
  // that follows taken as each kernel is made).
  int Solve(bool meansAhead = false) {
    return RunSVContiSedList(n, s.data(), D.data(), vbar.data(), meansAhead);
  }
};

// A 32-bit FNV-1a hash of the bits of every kernel value of the grid (rows 1..n, every scan, radii
// 1..nGridPoints): equal hashes across thread counts show the same kernel block.  32 bits, so that
// a benchmark counter (a double) holds it exactly.
inline double KernelBlockChecksum(int n) {
  std::uint32_t h = 2166136261u;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= nScans; ++j) {
      const float* row = ppMCDKernel[i][j];
      for (int r = 1; r <= nGridPoints; ++r) {
        std::uint32_t bits;
        std::memcpy(&bits, &row[r], sizeof bits);
        for (int b = 0; b < 4; ++b) {
          h ^= (bits >> (8 * b)) & 0xffu;
          h *= 16777619u;
        }
      }
    }
  return static_cast<double>(h);
}

// Fills *k; false (k left empty, the benchmark marked skipped) when SetupContiGrid refuses.
inline bool SetUpContiKernelSpecies(benchmark::State& state, ContiKernelSpecies* k) {
  *k = ContiKernelSpecies{};
  if (!SetupContiGrid()) {
    state.SkipWithError("no grid");
    return false;
  }
  k->n = nMCDGridPoints;
  k->s.assign(k->n + 1, 0.0);
  k->D.assign(k->n + 1, 0.0);
  k->vbar.assign(k->n + 1, 0.0);
  const float T = ContiRelationTemperature();
  for (int i = 1; i <= k->n; ++i) DeriveKernelSpecies(i, T, &k->s[i], &k->D[i], &k->vbar[i]);
  return true;
}

}  // namespace benchsupport
