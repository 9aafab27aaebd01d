// Simulated annealing at its defaults (start temperature 2, 10 temperatures, 500 iterations each,
// Marquardt-Levenberg after it) on two species of known truth: 4.3 S (0.6 OD) and 6.5 S (0.3 OD)
// with the D of f/f0 1.3, absorbance at 50000 rpm reached by a 250 s ramp, 100 radii, noise
// 0.005 OD, made by the synthetic-data generator on a fine static grid.  s, D and both loadings
// float, started 3 % off, and the meniscus floats from 0.01 cm above the truth; one fixed seed.
// Argument: the number of scans (10 every 400 s, or 40 every 100 s from 600 s).  Counters, side
// by side: evaluations, the rmsd it ends at and the least rmsd (Marquardt-Levenberg started at the
// truth), their ratio, and the relative errors of s and of the loadings against the truth.  Run it
// on one core (taskset -c 7): one Lamm thread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "fit/fit_driver.h"
#include "fit/globals.h"
#include "fit/meniscus_bottom_bounds.h"
#include "fit/ml_optimize.h"
#include "fit/model_parameters.h"
#include "fit/rmsd.h"
#include "lamm/globals.h"
#include "lamm/lamm_numerical_options.h"
#include "lamm/lamm_options.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "tests/synthetic/synthetic_scans.h"

namespace {

constexpr double kS1 = 4.3, kS2 = 6.5, kC1 = 0.6, kC2 = 0.3;

bool Included(int c) { return pbComponentIncluded[c] != 0; }
double D7(double s) { return 1e7 * synthetic::DiffusionOfFrictionalRatio(s, 1.3); }

bool InstallTwoSpecies(int scans) {
  InitModelParameters();
  SetLammOptions(LammOptionValues{});
  pfnComponentIncluded = Included;
  synthetic::Settings st;
  st.rpm = 50000;
  st.meniscus = 6.0;
  st.bottom = 7.2;
  st.radii = synthetic::EvenRadii(6.05f, 7.15f, 100);
  st.optics = 'R';
  st.accelTime = 250;
  st.times = synthetic::EvenTimes(600, 4000.0 / scans, scans);
  st.species = {{kS1, D7(kS1) * 1e-7, kC1}, {kS2, D7(kS2) * 1e-7, kC2}};
  LammNumericalOptions o = LammNumericalOptionsFrom(LammOptionValues{}, 0);
  o.CLbAutoAlgorithm = false;
  o.CLbClaverie = true;
  o.CLbMovingHat = false;
  o.CLbAutoGridSize = false;
  o.CLnRequestedGrid = 2000;
  o.CLbRampOmega = true;
  st.options = o;
  st.sigma = 0.005;
  st.seed = 42;
  if (synthetic::InstallScans(synthetic::MakeScans(st), st) != 0) return false;
  pfnComponentIncluded = Included;
  bRampOmega = 1;
  bFitMAndS = 0;
  bSaveBestParamsDuringFit = 0;
  xFitTolerance = 0.01f;
  blocalAutoVaryBaseline = blocalFitTimeIndepNoise = blocalFitRINoise = 0;
  return true;
}

void Start(float meniscus, float relativeOffset) {
  const float f = 1 + relativeOffset;
  const float s[] = {0, static_cast<float>(kS1) * f, static_cast<float>(kS2) / f};
  const float d[] = {0, static_cast<float>(D7(kS1)) / f, static_cast<float>(D7(kS2)) * f};
  // The first loading is the total, the second the fraction of species 2.
  const float c[] = {0, static_cast<float>(kC1 + kC2) * f, static_cast<float>(kC2 / (kC1 + kC2)) / f};
  for (int k = 1; k <= 4; ++k) pbComponentIncluded[k] = k <= 2;
  for (int k = 1; k <= 2; ++k) {
    pS[k] = s[k];
    pMorD[k] = d[k];
    pConc[k] = c[k];
    pbFitS[k] = pbFitMorD[k] = pbFitConc[k] = 1;
  }
  bConcentrationsByNNLS = 0;
  Meniscus = meniscus;
  blocalVaryMeniscus = 1;
  blocalVaryBottom = 0;
  SetAutoMeniscusBottomLimits();
  CopyParamsToFitVector();
  bStopRequest = 0;
}

void BM_AnnealTwoSpecies(benchmark::State& state) {
  if (!InstallTwoSpecies(static_cast<int>(state.range(0)))) {
    state.SkipWithError("no scan set");
    return;
  }
  nLammThreads = 1;
  Start(6.0f, 0);
  bSimulatedAnnealing = 0;
  bMarquardtLevenberg = 1;
  FitDiscreteModel();
  bMarquardtLevenberg = 0;
  const double least = CalculateRmsd();
  // The evaluations and the rmsd of the annealing itself, before its final Marquardt-Levenberg
  // search (which starts its own count).
  double annealEvaluations = 0, annealRmsd = 0;
  pfnMLOptimize = [&] {
    annealEvaluations += FitRun().nSimCount;
    annealRmsd += CalculateRmsd();
    return MLOptimize();
  };
  double evaluations = 0, rmsd = 0, ds = 0, dc = 0;
  for (auto _ : state) {
    Start(6.01f, 0.03f);
    nFitSeedRequested = 1;
    bSimulatedAnnealing = 1;
    FitDiscreteModel();
    bSimulatedAnnealing = 0;
    evaluations += FitRun().nSimCount;
    rmsd += CalculateRmsd();
    ds = std::max({ds, std::fabs(pS[1] / kS1 - 1), std::fabs(pS[2] / kS2 - 1)});
    dc = std::max(
        {dc, std::fabs(pConc[1] * (1 - pConc[2]) / kC1 - 1), std::fabs(pConc[1] * pConc[2] / kC2 - 1)});
  }
  nFitSeedRequested = 0;
  pfnMLOptimize = MLOptimize;
  const double n = static_cast<double>(state.iterations());
  state.counters["anneal_evaluations"] = annealEvaluations / n;
  state.counters["anneal_rmsd"] = annealRmsd / n;
  state.counters["final_ml_evaluations"] = evaluations / n;
  state.counters["rmsd"] = rmsd / n;
  state.counters["least_rmsd"] = least;
  state.counters["rmsd_ratio"] = rmsd / n / least;
  state.counters["s_rel_err"] = ds;
  state.counters["loading_rel_err"] = dc;
}

}  // namespace

BENCHMARK(BM_AnnealTwoSpecies)->Arg(10)->Arg(40)->ArgName("scans")->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
