// The Run of the c(s) model with a non-ideal discrete component beside the Run of c(s) with one
// ideal discrete species on the same data: the two-species data of the distribution benchmarks cut
// to 40 scans every 300 s at 50000 rpm on 400 radii, with TI and RI noise; n = 100 over 0.5-15 S,
// the discrete species 4.3 S, P = 0.68, maximum entropy, 2 threads; the non-ideal model with
// log10 ks = log10 kd = -2 and the total concentration from the data.
//
// Arg 0: c(s) with one ideal discrete species (its kernels from the parallel list solver); 1: the
// non-ideal model (every kernel from the concentration-dependent solvers, one at a time, and the
// level table built twice per Run).  The aim: the second at most 1.5 times the first.

#include <benchmark/benchmark.h>

#include "distrib/conti_run.h"
#include "distrib/continuous_model_mapping.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/ctot_table.h"
#include "numerics/globals.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "tests/synthetic/synthetic_scans.h"

namespace {

bool Prepare(bool nonideal) {
  InitModelParameters();
  SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
  const auto settings = synthetic::TwoSpeciesSettings(7, 40, 400);
  if (synthetic::InstallScans(synthetic::MakeScans(settings), settings) != 0) return false;
  szTempFolder = "/tmp/";
  bContinuousModel = 1;
  bMCDinS = 0;
  bCsPlusDiscrete = nonideal ? 0 : 1;
  bCsPlusNonidealDiscrete = nonideal ? 1 : 0;
  bCtotFromData = 1;
  pFitParams[13] = Meniscus;
  pFitParams[14] = Bottom;
  pFitParams[1] = 0.5f;
  pFitParams[5] = 15;
  pFitParams[9] = 100;
  pFitParams[2] = 0.68f;
  pFitParams[11] = 1.2f;
  pFitParams[3] = 0.73f;      // vbar
  pFitParams[4] = 0;          // hydration
  pFitParams[7] = 1.0f;       // density
  pFitParams[12] = 0.01002f;  // viscosity (poise)
  pFitParams[6] = 4.3f;       // discrete s
  pFitParams[10] = 60000;     // discrete M
  pFitParams[20] = -2;        // log10 ks
  pFitParams[21] = -2;        // log10 kd
  CopyFitVectorToParams();
  blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  bMultiThreading = 1;
  nThreads = nLammThreads = 2;
  bRegMaxEnt = 1;
  bRegShowBoth = 0;
  bInfoWizardMessages = 0;
  nLammGrid = nContiLammGrid;
  return true;
}

void BM_RunCsWithDiscreteSpecies(benchmark::State& state) {
  const bool nonideal = state.range(0) != 0;
  if (!Prepare(nonideal)) {
    state.SkipWithError("no scan set");
    return;
  }
  for (auto _ : state) {
    bStopRequest = 0;
    RunContiSed();
  }
  if (!bContiSystemSolved) state.SkipWithError("the Run did not finish");
  FreeIsoConcentrationTable();
}
BENCHMARK(BM_RunCsWithDiscreteSpecies)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("nonideal")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
