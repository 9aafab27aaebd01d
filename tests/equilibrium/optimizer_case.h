#pragma once
// The planning case of the optimizer's tests and benchmark: a 65 kDa protein (4.31 S, D 5.957e-7
// cm^2/s, vbar 0.73) in a buffer of density 0.99823 g/ml at 20 C, a 6.75 to 7.2 cm column whose
// difference to equilibrium counts from 6.77 to 7.15 cm, target 0.001, over-concentration at most
// 1.5, five parameters of the exponential law over 30000 s, steps on a 900 s grid at 280 rpm/s.
// SetPlan puts these into the Fenk parameters (the caller keeps and restores the globals);
// RunPasses runs what the planning commands run: the constant-speed reference, whose time to
// equilibrium becomes the candidates' duration, then the optimizer's two passes.

#include <cstddef>
#include <vector>

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/globals.h"
#include "equilibrium/speed_law.h"
#include "equilibrium/time_to_eq_optimizer.h"
#include "fit/globals.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"

namespace optimizercase {

constexpr float kS = 4.31f;      // S
constexpr float kD = 5.957e-7f;  // cm^2/s
constexpr double kM = 65000;     // g/mol
constexpr double kDensity = 0.99823;
constexpr unsigned kGasdevSeed = 20261215;

// The Fenk parameters of the case at a final speed (from rest, or from equilibrium at initialRpm).
inline void SetPlan(float finalRpm = 15000, float initialRpm = 0) {
  xFinalRpm = finalRpm;
  xInitialRpm = initialRpm;
  xAccelUp = xAccelDown = 280;
  xStepInterval = 900;
  xOverspeedTime = 30000;
  xBottom = 7.2f;
  xMeniscus = 6.75f;
  xRightLimit = 7.15f;
  xLeftLimit = 6.77f;
  xVbar1 = 0.73f;
  xDensity = static_cast<float>(kDensity);
  xSimTemperature = 20;
  xEpsilon = 0.001f;
  xMaxOverConc = 1.5f;
  bExponentialLaw = 1;
  bContinueHistory = 0;
  xInitialStep = 0;
  xRoundRpm = 1;
  bJustRunFile = 0;
  EqOptimizer().bSimplexPenalties = 0;
  bSimulatedAnnealing = 0;
  FitRun().xBestRmsd = 1e30f;
  if (pSpeedParams) free_vector(pSpeedParams, 1, nSpeedParams);
  pSpeedParams = nullptr;
  nSpeedParams = 5;
}

// The estimate of the time to equilibrium of the case at its final speed, h.
inline double EstimatedHours() {
  return EstimateEquilibriumTime(xFinalRpm, 20, kM, kDensity, 0.73, 7.2, 6.75, 5.957e-7, 0.001);
}

// The species for candidate simulations of the given duration (s).
inline void StoreSpecies(float durationS, float s = kS, float d = kD) {
  const float c0[] = {0, 1}, sv[] = {0, s}, dv[] = {0, d};
  StoreOptimizerSpecies(durationS, 1, c0, sv, dv);
}

struct Outcome {
  float constant;             // h, the constant-speed reference's time to equilibrium
  float best;                 // h, xBestValue after the passes
  std::vector<float> params;  // pSpeedParams[1..nSpeedParams] after the passes
};

// The reference (the step law at 1.0 everywhere is the constant final speed) over the species
// stored last, then the two passes from the start vector.
inline Outcome RunPasses() {
  EqOptimizer().bSimplexPenalties = 0;
  xRoundRpm = 1;
  const bool exponential = bExponentialLaw;
  bExponentialLaw = 0;
  std::vector<float> ones(static_cast<std::size_t>(nSpeedParams) + 1, 1.0f);
  const float constant = AppEqSimplexSim(ones.data());
  bExponentialLaw = exponential;
  StoreSpecies(constant * 3600, EqOptimizer().pSimS[1], EqOptimizer().pSimD[1]);
  SeedGasdev(kGasdevSeed);
  RunOptimizerPasses();
  return {constant, xBestValue, std::vector<float>(pSpeedParams + 1, pSpeedParams + nSpeedParams + 1)};
}

}  // namespace optimizercase
