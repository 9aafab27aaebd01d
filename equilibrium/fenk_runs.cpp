/*
 * Plans and runs simulations of the approach to sedimentation equilibrium. PrepareFenkRun comes
 * first: it settles the history, the time limit and the result folder, and stores the species that
 * the later runs read back from the optimizer. SimulateConstantSpeedReference then supplies the
 * time at constant speed, and RunFenkSpeedProfile or OptimizeFenkProfile scores a speed profile
 * through AppEqSimplexSim. The simulation that scoring leaves in pOptimizerSim is copied to
 * pFenkSim, from which saving and later refinement work.
 */
#include "equilibrium/fenk_runs.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/fenk_params.h"
#include "equilibrium/globals.h"
#include "equilibrium/speed_law.h"
#include "equilibrium/time_to_eq_optimizer.h"
#include "fit/globals.h"
#include "lamm/lamm_live_view.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "numerics/text_format.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/prompts.h"
#include "speedprofile/rotor_speed_profile.h"

namespace {

constexpr const char* kCaption = "CALCULATE MINIMUM TIME TO EQ";

void Tell(const std::string& text) {
  platform::MessageBox(kCaption, text, platform::Icon::None, platform::Buttons::OK, true);
}

// pSpeedParams remade with n entries (the old values dropped).
void ResizeSpeedParams(int n) {
  // The old array must be freed with its old length, so this comes before nSpeedParams changes.
  if (pSpeedParams) free_vector(pSpeedParams, 1, nSpeedParams);
  nSpeedParams = n;
  pSpeedParams = vector(1, n);
}

// The two passes of the optimizer from the stored vector.
void RefinePasses(const std::vector<float>& start) {
  // The passes leave their result in pSpeedParams, so the start is put back here; otherwise a
  // second repeat would continue from the first one's result.
  for (int j = 1; j <= nSpeedParams; ++j) pSpeedParams[j] = start[j];
  RunOptimizerPassesFromSpeedParams();
}

}  // namespace

PlannedSpecies PlanSpecies() {
  PlannedSpecies sp;
  // The flag alone is not enough: one value at 0 leaves a single species with loading 1. With
  // xFraction2 = 0.3 the loadings are 0.7 and 0.3, so they sum to 1.
  if (bSecondSpecies && xFraction2 > 0 && xM2 > 0 && xVbar2 > 0 && xFf02 > 0) {
    sp.n = 2;
    sp.c0[1] = 1 - xFraction2;
    sp.c0[2] = xFraction2;
    sp.s[2] = xS2;
    sp.d[2] = xD2;
  }
  sp.s[1] = xS1;
  sp.d[1] = xD1;
  return sp;
}

float PlannedDensity() { return xDensity > 0 ? xDensity : fBufferDensity; }
float PlannedVbar(float vbar) { return vbar > 0 ? vbar : VBAR; }

ApproachToEqRun PlannedRun(float durationH, int n, const float* c0, const float* s, const float* D,
                           float vbar) {
  ApproachToEqRun run;
  run.durationH = durationH;
  run.bottom = xBottom;
  run.meniscus = xMeniscus;
  run.rightLimit = xRightLimit;
  run.leftLimit = xLeftLimit;
  run.nSpecies = n;
  run.c0 = c0;
  run.s = s;
  run.D = D;
  run.vbar = vbar;
  run.temperature = xSimTemperature;
  run.rpm = xFinalRpm;
  return run;
}

bool PlannedSpeciesHaveD(const PlannedSpecies& species) {
  // The negated comparison also rejects a NaN. The first species that fails ends the check, so one
  // message appears at most.
  for (int k = 1; k <= species.n; ++k)
    if (!(species.d[k] > 0)) {
      Tell(
          StringPrintf("the diffusion coefficient of species %d is not set (D <= 0):\nplease enter the "
                       "species under Parameters (Ctrl+P) first",
                       k));
      return false;
    }
  return true;
}

float PlannedMaxSimTimeH(const PlannedSpecies& species) {
  const double rho = PlannedDensity();
  double t = EstimateEquilibriumTime(xFinalRpm, xSimTemperature, xM1, rho, PlannedVbar(xVbar1), xBottom,
                                     xMeniscus, xD1, xEpsilon);
  // Testing species.n as well keeps a second species that PlanSpecies dropped from lengthening the
  // run.
  if (bSecondSpecies && species.n == 2)
    t = std::max(t, EstimateEquilibriumTime(xFinalRpm, xSimTemperature, xM2, rho, PlannedVbar(xVbar2),
                                            xBottom, xMeniscus, xD2, xEpsilon));
  // Estimates of 20 h and 30 h give a limit of 45 h.
  return static_cast<float>(1.5 * t);
}

bool PrepareFenkRun() {
  if (bContinueHistory) {
    if (!pHistoryProfile || !pHistoryProfile->bValid || xHistoryDuration <= 0) {
      Tell("sorry, no history speed steps are loaded, simulating from rest at 0 rpm");
      // SimulateConstantSpeedReference tests the same flag and speed, so changing both here makes
      // the reference start from rest too.
      bContinueHistory = 0;
      xInitialRpm = 0;
    } else if (pFenkSim) {
      pFenkSim->fHistoryDuration = xHistoryDuration;
      // pFenkSim gets a profile object of its own, and the constant-speed reference takes its
      // history from there, not from pHistoryProfile.
      pFenkSim->pHistory = std::make_unique<CRotorSpeedProfile>();
      pFenkSim->pHistory->CopyFrom(*pHistoryProfile);
    }
  }
  if (bDistributionModel) {
    Tell("...need to implement maximum time calculation... please enter manually (h)");
    // The prompt fills a local, so cancelling leaves xMaxSimTime unchanged.
    float hours = xMaxSimTime;
    if (!InputFloat(&hours, xMaxSimTime, true, "max sim time (h)", kCaption)) return false;
    xMaxSimTime = hours;
    // No species of a distribution can be simulated yet: the run ends here rather than simulating
    // nothing.
    Tell("...distribution needs to be implemented");
    return false;
  }
  const PlannedSpecies species = PlanSpecies();
  // The check must precede the time estimate, which takes the diffusion coefficients as input.
  if (!PlannedSpeciesHaveD(species)) return false;
  xMaxSimTime = PlannedMaxSimTimeH(species);
  // The optimizer takes seconds: 45 h is stored as 162000.
  StoreOptimizerSpecies(xMaxSimTime * 3600, species.n, species.c0, species.s, species.d);
  if (szFenkResultPath.empty()) BackupOptimizedSpeedSteps();
  return true;
}

bool SimulateConstantSpeedReference() {
  EqOptimizerState& opt = EqOptimizer();
  delete pConstSpeedSim;
  pConstSpeedSim = new CApproachToEqSim;
  CApproachToEqSim& sim = *pConstSpeedSim;
  // Species come from the optimizer's stored arrays, so PrepareFenkRun must have succeeded before.
  // The vbar of species 1 is passed for the whole run.
  if (!sim.Setup(GetLammLiveView(), PlannedRun(xMaxSimTime, nSimSpecies, opt.pSimC0.data(), opt.pSimS.data(),
                                               opt.pSimD.data(), PlannedVbar(xVbar1))))
    return false;
  // The first matching start wins: history, then an equilibrium at xInitialRpm, then a step. A
  // step counts only beyond the meniscus: with xMeniscus = 6.75, a step of 6.9 is used, while 0
  // leaves the loading uniform.
  if (bContinueHistory && pFenkSim && pFenkSim->pHistory)
    sim.MakeInitialDistribution(xInitialRpm, pFenkSim->pHistory.get(), pFenkSim->fHistoryDuration, 0);
  else if (xInitialRpm > 0)
    sim.MakeInitialDistribution(xInitialRpm, nullptr, 0, 0);
  else if (xInitialStep > xMeniscus)
    sim.MakeInitialDistribution(xFinalRpm, nullptr, 0, xInitialStep);
  if (!sim.RunSimulation()) return false;
  sim.EvaluateApproach(xEpsilon, xEpsilon);
  sim.WriteDeltaEqFile(szFenkResultPath, "constantspeed_DeltaEQ.txt");
  // fTeqRms is in seconds: 72000 becomes 20 h here, while xSimDuration below keeps the seconds.
  xTeqConst = sim.fTeqRms / 3600;
  opt.xSimDuration = sim.fTeqRms;
  bConstResult = 1;
  return true;
}

bool RunFenkSpeedProfile() {
  bJustRunFile = 1;
  if (!pSpeedParams) ResizeSpeedParams(nSpeedParams);
  const float score = AppEqSimplexSim(pSpeedParams);
  // A NaN score also fails this test. pFenkSim must already exist, as it is not created here.
  if (!(score < kFailedCandidateScore) || !pOptimizerSim || !pFenkSim) return false;
  pFenkSim->CopyFrom(*pOptimizerSim);
  bProfileResult = 1;
  return true;
}

bool FenkProfileRefinable() {
  // The stored parameters are 1-based, so five of them need a vector of at least six entries.
  return bProfileResult && pFenkSim && pFenkSim->bHasSchedule && pFenkSim->nParams > 0 &&
         static_cast<int>(pFenkSim->pParams.size()) > pFenkSim->nParams;
}

bool OptimizeFenkProfile(bool refine) {
  bJustRunFile = 0;
  // A refinement that has nothing to start from quietly becomes a fresh optimization.
  refine = refine && FenkProfileRefinable();
  std::vector<float> start;
  if (refine) {
    const int n = pFenkSim->nParams;
    // Array length and law must match the stored parameters before anything is scored, since the
    // same numbers under the other law would describe another profile.
    if (n != nSpeedParams || !pSpeedParams) ResizeSpeedParams(n);
    bExponentialLaw = pFenkSim->bExponential ? 1 : 0;
    start.assign(pFenkSim->pParams.begin(), pFenkSim->pParams.begin() + n + 1);
  } else {
    if (!pSpeedParams) ResizeSpeedParams(nSpeedParams);
    start.assign(nSpeedParams + 1, 1.0f);
  }
  std::vector<float> best = start;
  // Scoring the start first sets the mark to beat: a repeat replaces it only with a strictly lower
  // value, so when none does, the start itself is kept.
  float bestScore = AppEqSimplexSim(best.data());
  for (int r = 1; r <= nRepeats; ++r) {
    if (refine)
      RefinePasses(start);
    else
      RunOptimizerPasses();
    if (xBestValue < bestScore) {
      best.assign(pSpeedParams, pSpeedParams + nSpeedParams + 1);
      bestScore = xBestValue;
    }
  }
  for (int j = 1; j <= nSpeedParams; ++j) pSpeedParams[j] = best[j];
  // The last candidate simulated need not be the best one. Running the best vector again puts its
  // simulation into pOptimizerSim, which the writes and the copy below use.
  const float score = AppEqSimplexSim(pSpeedParams);
  if (!(score < kFailedCandidateScore) || !pOptimizerSim) return false;
  // From here xBestValue is the time to equilibrium in hours, replacing the score that the repeats
  // compared.
  xBestValue = EqOptimizer().xStartValue = pOptimizerSim->fTeqRms / 3600;
  pOptimizerSim->WriteDeltaEqFile(szFenkResultPath, "optimized_DeltaEQ.txt");
  pOptimizerSim->SaveSpeedSteps(szFenkResultPath, false);
  pOptimizerSim->WriteSimulatedScans(szFenkResultPath);
  if (!pFenkSim) pFenkSim = new CApproachToEqSim;
  pFenkSim->CopyFrom(*pOptimizerSim);
  pFenkSim->bExponential = bExponentialLaw != 0;
  // Storing the law and its parameters, with the unused entry 0, is what lets a later call refine
  // this result.
  pFenkSim->pParams.assign(pSpeedParams, pSpeedParams + nSpeedParams + 1);
  pFenkSim->nParams = nSpeedParams;
  bProfileResult = 1;
  return true;
}

// A failed write does not stop the others. pFenkSim must not be null. bSaveScans is consulted here
// only; OptimizeFenkProfile writes its scans regardless.
int SaveFenkProfileResults(const std::string& path) {
  int failures = 0;
  if (!pFenkSim->SaveSpeedSteps(path, false)) ++failures;
  // pFenkSim is the copy of the optimizer's simulation of this profile; a later run that failed may
  // have left another one in pOptimizerSim.
  CApproachToEqSim& sim = *pFenkSim;
  if (bSaveScans) failures += sim.WriteSimulatedScans(path);
  if (!sim.WriteDeltaEqFile(path, "optimized_DeltaEQ.txt")) ++failures;
  return failures;
}

// An iEqRms of 40 gives 20 h.
float EqOutputTimeH(const CApproachToEqSim& sim) { return static_cast<float>(sim.iEqRms) * 0.5f; }
