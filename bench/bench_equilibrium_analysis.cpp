// The equilibrium analysis and the closed-form equilibrium profile.
// BM_EquilibriumRun: one Run of the analysis (kernels, normal equations with TI and RI noise
// eliminated, NNLS, rmsd) on 44 interference scans of 400 radii at three speeds, as each evaluation
// of its Fit does (blocks kept); BM_EquilibriumRunWithCurves: the Run of the command, with the
// blocks made and released and the fitted curves computed.  BM_SedEqProfiles: the profile of one
// species into the 44 scans' fit rows.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "equilibrium/equilibrium_analysis.h"
#include "equilibrium/sed_eq_profiles.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/lamm_engine_options.h"
#include "numerics/globals.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "tests/synthetic/synthetic_scans.h"

namespace {

// 44 scans (rpm 10 000, 14 000, 20 000 in turn) of Mb 10 000 g/mol, amplitudes 0.3 .. 0.7, on
// 400 radii 6.8 .. 7.2 cm; component 1 set to that mass.
bool InstallEquilibriumScans() {
  const int nScansWanted = 44, points = 400;
  const double mb = 10000, rm = 7.0, R = 8.314472e7;
  synthetic::Settings st;
  st.optics = 'P';
  st.meniscus = 6.75, st.bottom = 7.25;
  st.radii = synthetic::EvenRadii(6.8f, 7.2f, points);
  std::vector<synthetic::Scan> scans;
  for (int j = 0; j < nScansWanted; ++j) {
    synthetic::Scan s;
    s.header.cType = 'P';
    s.header.fRpm = j % 3 == 0 ? 10000.0f : j % 3 == 1 ? 14000.0f : 20000.0f;
    s.header.fTemperature = 20;
    s.header.dTime = 3600.0 * (j + 1);
    s.r = st.radii;
    const double w = s.header.fRpm * 2 * 3.14159265358979 / 60, amplitude = 0.3 + 0.4 * j / nScansWanted;
    for (float r : s.r)
      s.y.push_back(static_cast<float>(
          amplitude * std::exp(mb * w * w * (r * r - rm * rm) / (2 * R * 293.15)) + 0.01 * std::sin(17 * r)));
    scans.push_back(s);
  }
  if (synthetic::InstallScans(scans, st) != 0) return false;
  ApplyLeftFitLimit();
  ApplyRightFitLimit();
  if (!pFitParams) InitModelParameters();
  VBAR = 0.73f, fBufferDensity = 1.0f, VBARRHO = 0.73f;
  bFitMAndS = 1;
  pMorD[1] = static_cast<float>(mb / 0.27);
  pS[1] = 2;
  CopyParamsToFitVector();
  return true;
}

void BM_EquilibriumRun(benchmark::State& state) {
  if (!InstallEquilibriumScans() || !AllocEquilibriumAnalysis()) {
    state.SkipWithError("no scans");
    return;
  }
  for (auto _ : state) {
    RunEquilibriumAnalysisInPlace();
    benchmark::DoNotOptimize(xRmsd);
  }
  state.counters["scans"] = nScans;
  state.counters["grid"] = nGridPoints;
  FreeEquilibriumAnalysis();
  FreeScanSet();
}

void BM_EquilibriumRunWithCurves(benchmark::State& state) {
  if (!InstallEquilibriumScans()) {
    state.SkipWithError("no scans");
    return;
  }
  for (auto _ : state) {
    RunEquilibriumAnalysis();
    benchmark::DoNotOptimize(ppScanFit[1][1]);
  }
  FreeScanSet();
}

void BM_SedEqProfiles(benchmark::State& state) {
  if (!InstallEquilibriumScans()) {
    state.SkipWithError("no scans");
    return;
  }
  // Into the fit rows (the analysis leaves the time-invariant noise on).
  bConcentrationsByNNLS = blocalFitTimeIndepNoise = 0;
  for (auto _ : state) {
    CalculateSedEqProfiles(10000, 0.5, StoredLammOutputOptions());
    benchmark::DoNotOptimize(ppScanFit[1][1]);
  }
  FreeScanSet();
}

}  // namespace

BENCHMARK(BM_EquilibriumRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EquilibriumRunWithCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SedEqProfiles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
