#pragma once
// The data the discrete fits' benchmarks fit: the seeded single species of the tests
// (synthetic::SingleSpeciesSettings), one component in the D-and-s description, the meniscus bounded
// to 5.95 .. 6.05 cm, no noise terms, no parameter file written.  Benchmark support, not part of the
// program.

#include <benchmark/benchmark.h>

#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "scandata/globals.h"
#include "tests/synthetic/synthetic_scans.h"

namespace benchsupport {

inline bool IncludedSingleComponent(int c) { return pbComponentIncluded[c] != 0; }

// Installs the scans; the loading is solved with each evaluation when amplitudesByNNLS is set,
// else it is a fitted parameter.  False after telling the benchmark when no scan set could be made.
inline bool InstallSingleSpecies(benchmark::State& state, bool amplitudesByNNLS) {
  InitModelParameters();
  pfnComponentIncluded = IncludedSingleComponent;
  const synthetic::Settings st = synthetic::SingleSpeciesSettings();
  if (synthetic::InstallScans(synthetic::MakeScans(st), st) != 0) {
    state.SkipWithError("no scan set");
    return false;
  }
  MINMENISCUS = 5.95f, MAXMENISCUS = 6.05f;
  bFitMAndS = 0;
  bConcentrationsByNNLS = amplitudesByNNLS;
  blocalAutoVaryBaseline = blocalFitTimeIndepNoise = blocalFitRINoise = 0;
  bSaveBestParamsDuringFit = 0;
  return true;
}

}  // namespace benchsupport
