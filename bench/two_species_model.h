#pragma once
// The model the evaluation benchmarks time: two species (4 S and 8 S, D 6 and 4.5 in 1e-7 cm^2/s,
// loadings 1.0 and 0.6) on 40 scans of 400 radii of the seeded synthetic data at 50000 rpm, with
// amplitudes, TI and RI noise solved linearly.  Benchmark support, not part of the program.

#include <benchmark/benchmark.h>

#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "tests/synthetic/synthetic_scans.h"

namespace benchsupport {

inline bool IncludedComponent(int c) { return pbComponentIncluded[c] != 0; }

// Installs the scans (absorbance when the benchmark's argument is set, else interference) and the
// model; false after telling the benchmark when no scan set could be made.
inline bool InstallTwoSpeciesModel(benchmark::State& state) {
  InitModelParameters();
  pfnComponentIncluded = IncludedComponent;
  synthetic::Settings settings = synthetic::TwoSpeciesSettings(7, 40, 400);
  settings.optics = state.range(0) ? 'R' : 'P';
  if (synthetic::InstallScans(synthetic::MakeScans(settings), settings) != 0) {
    state.SkipWithError("no scan set");
    return false;
  }
  bFitMAndS = 0;
  const float s[] = {0, 4, 8}, D[] = {0, 6, 4.5f}, c[] = {0, 1.0f, 0.6f};
  for (int k = 1; k <= 2; ++k) {
    pbComponentIncluded[k] = 1;
    pS[k] = s[k];
    pMorD[k] = D[k];
    pConc[k] = c[k];
  }
  CopyParamsToFitVector();
  bConcentrationsByNNLS = blocalAutoVaryBaseline = blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  bStopRequest = 0;
  return true;
}

}  // namespace benchsupport
