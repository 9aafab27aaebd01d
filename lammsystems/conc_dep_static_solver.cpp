// The global concentration-dependent static-grid solver: set-up, predictor-corrector steps with
// adaptive length, acceptance and the solution loop.

#include "lammsystems/conc_dep_static_solver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/sector_integrals.h"
#include "lammsystems/band_entries.h"
#include "lammsystems/conc_dep_matrices.h"
#include "lammsystems/conc_dep_rules.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "lammsystems/static_grid_integrals.h"
#include "lammsystems/static_grid_solver.h"
#include "lammsystems/step_length.h"

// Advances one concentration profile on a fixed radial grid, step by step under RunGlobalSolution.
// A step copies pLammConc to pLammConcOld, predicts into pLammConcPred, measures the relative
// change, repeats the prediction with a shorter step while that change is too large, then corrects
// into pLammConc and advances the clock. A prediction can be repeated because both solves start
// from pLammConcOld and the predictor leaves pLammConc alone. gW2 and xPredictorDt carry the
// predictor's speed and step length to the corrector, so a correction must follow its own
// prediction.
int nNegativeConcRetries = 0;

namespace {

constexpr double kNegativeLimit = 1e-8;

ConcDepTriples gTriples;
ConcDepStepObserver gObserver;
// omega^2 1e-13 of the speed the stiffness of the current step is formed at.
double gW2 = 0;

// The factor 1e-13 lets s stay in Svedberg units: 60000 rpm is 6283 rad/s and gives about 3.95e-6.
double W2(double rpm) {
  const double omega = rpm * M_PI / 30;
  return omega * omega * 1e-13;
}

BandTriple Mass() { return {pLammMassSub, pLammMassDiag, pLammMassSuper}; }
BandTriple Stiffness() { return {pLammTransportSub, pLammTransportDiag, pLammTransportSuper}; }
BandTriple Left() { return {pLammLeftSub, pLammLeftDiag, pLammLeftSuper}; }
BandTriple Right() { return {pLammRightSub, pLammRightDiag, pLammRightSuper}; }

void AssembleConcDepIntegrals() {
  const int n = GlobalGrid().points;
  for (int i = 1; i <= n; ++i) {
    // The end rows have no neighbour outside the grid, so their outer band entries are zero.
    pLammMassSub[i] = i > 1 ? MassIntegral(i, i - 1, n) : 0.0;
    pLammMassDiag[i] = MassIntegral(i, i, n);
    pLammMassSuper[i] = i < n ? MassIntegral(i, i + 1, n) : 0.0;
  }
  // These integrals depend on the radii alone, so one assembly serves the whole solution; each
  // step merely weights them with the new s and D.
  gTriples.Resize(n);
  gTriples.Fill(pLammRadius);
  gW2 = W2(LammRun().xCurrentRpm);
}

// Stiffness from the node arrays, the Crank-Nicolson bands and the solve from pLammConcOld into out.
void SolveStep(double dt, double* out) {
  const int n = GlobalGrid().points;
  AssembleNodalStiffness(gTriples, ConcDep().pNodeS, ConcDep().pNodeD, gW2, 1.0, Stiffness(), n);
  LammRun().bLammMatricesChanged = 0;
  LammRun().xLammLastStepDt = dt;
  const BandTriple M = Mass(), K = Stiffness();
  CrankNicolsonBands({M.lower, M.diag, M.upper}, {K.lower, K.diag, K.upper}, dt, Left(), Right(), n);
  TridiagMultiplyGlobal(pLammRightSub, pLammRightDiag, pLammRightSuper, pLammConcOld, pLammRhs, n);
  tridagConcDep(pLammLeftSub, pLammLeftDiag, pLammLeftSuper, pLammRhs, out, n);
  // After a failed solve the output becomes the old profile, so later code does not read
  // half-solved values.
  if (LammRun().nLammError) std::copy(pLammConcOld + 1, pLammConcOld + n + 1, out + 1);
}

// The negated comparison counts NaN as an overflow too.
bool PredictionOverflows() {
  for (int i = 1; i <= GlobalGrid().points; ++i)
    if (!(std::fabs(ConcDep().pLammConcPred[i]) <= 1e100)) return true;
  return false;
}

// With fixed steps the measure only reports: the step length must not change.
double MeasureChange(bool adaptive) {
  bool negative = false;
  const double change = ConcDepRelativeChange(ConcDep().pLammConcPred, pLammConcOld, GlobalGrid().points,
                                              kNegativeLimit, &negative);
  if (!negative) return change;
  if (!adaptive) return 0;
  // The returned value is twice the halved limit and so exceeds it, which forces the caller's loop
  // to repeat the step: a limit of 0.1 becomes 0.05 and 0.1 is reported.
  xDtMaxRelIncrease *= 0.5;
  xDtMinRelIncrease *= 0.5;
  xDtTargetRelIncrease *= 0.5;
  ++nNegativeConcRetries;
  return 2 * xDtMaxRelIncrease;
}

}  // namespace

ConcDepStepObserver SetConcDepStepObserver(ConcDepStepObserver observer) {
  // The swap leaves the former observer in the parameter, so the caller can restore it later. An
  // empty observer turns reporting off.
  std::swap(gObserver, observer);
  return observer;
}

void ObserveConcDepStep(double t, double dt, double change) {
  if (gObserver) gObserver(t, dt, change);
}

void PredictConcDepClaverie(double dt) {
  // Set before the rules run, because the c(s) variant reads it to find the middle of the step.
  ConcDep().xPredictorDt = dt;
  ConcDepCoefficientsPredict();
  // During the ramp the speed is renewed before the solve. The corrector does not renew it, so
  // both solves of a step use one gW2.
  if (ConcDepRampOmega() && LammRun().bAccelerating) {
    LammRun().xCurrentRpm = StepOmegaGlobal(LammRun().xLammTime, dt);
    gW2 = W2(LammRun().xCurrentRpm);
  }
  SolveStep(dt, ConcDep().pLammConcPred);
}

void CorrectConcDepClaverie() {
  ConcDepCoefficientsCorrect();
  SolveStep(ConcDep().xPredictorDt, pLammConc);
}

double ConcDepClaverieChange() { return MeasureChange(true); }

double ConcDepClaverieTotalAmount() {
  double sum = 0;
  for (int i = 1; i <= GlobalGrid().points; ++i)
    sum += SectorNodeWeight(pLammRadius, GlobalGrid().points, i) * pLammConc[i];
  return 1.2 * M_PI / 90 * sum;
}

void AcceptConcDepClaverieStep() {
  ++LammRun().nLammIterations;
  LammRun().xLammTime += LammRun().xLammDt;
  if (LammRun().xLammTime >= LammRun().xAccelEndTime) {
    // The final speed is taken while the ramp still counts as active; the flag is cleared
    // afterwards and later steps keep that speed.
    if (LammRun().bAccelerating) {
      LammRun().xCurrentRpm = StepOmegaGlobal(LammRun().xLammTime, LammRun().xLammDt);
      gW2 = W2(LammRun().xCurrentRpm);
    }
    LammRun().bAccelerating = 0;
  }
  if (bTrackTotalAmount) LammRun().xLammTotalAmount = ConcDepClaverieTotalAmount();
}

double StepLammConcDepClaverie() {
  const int n = GlobalGrid().points;
  // A reference to the run's step length, so every change below is also what
  // AcceptConcDepClaverieStep adds to the clock.
  double& dt = LammRun().xLammDt;
  const double t = LammRun().xLammTime;
  std::copy(pLammConc + 1, pLammConc + n + 1, pLammConcOld + 1);
  const bool fixedDt = ConcDepFixedSteps();
  if (fixedDt) dt = xDtMaxRelIncrease;
  bool clippedToAccelEnd = false;
  auto accelerationClip = [&] {
    if (!(ConcDepRampOmega() && LammRun().bAccelerating)) return;
    dt = std::min(dt, LammRun().xAccelDt);
    // Shortens the step to end on the ramp's end: from 295 s with the end at 300 s, a step of 10 s
    // becomes 5 s.
    if (!clippedToAccelEnd && t + dt > LammRun().xAccelEndTime && LammRun().xAccelDt > 0) {
      dt = LammRun().xAccelEndTime - t;
      clippedToAccelEnd = true;
    }
  };
  accelerationClip();
  bool landsOnTarget = false;
  // The request is cleared once the step is cut to reach it, and must be set again if the step is
  // later shortened.
  if (LammRun().bLammTargetTime && t + dt > LammRun().xLammTargetTime) {
    LammRun().bLammTargetTime = 0;
    dt = LammRun().xLammTargetTime - t;
    landsOnTarget = true;
  }
  // Already at the target or the ramp's end: no solve is made and the clock stands still, but a
  // usable length is left for the next call.
  if (dt == 0) {
    dt = 1.0;
    return 1.0;
  }
  auto finish = [&](double result) {
    CorrectConcDepClaverie();
    AcceptConcDepClaverieStep();
    // Adding dt can miss the target by round-off, so a time this close is set to the target
    // exactly.
    if (landsOnTarget && std::fabs(LammRun().xLammTime - LammRun().xLammTargetTime) <=
                             1e-12 * std::max(1.0, LammRun().xLammTargetTime))
      LammRun().xLammTime = LammRun().xLammTargetTime;
    return result;
  };
  PredictConcDepClaverie(dt);
  if (PredictionOverflows()) {
    LammRun().nLammError2 = 1;
    return 0;
  }
  // A step cut to the output time is taken without the change test, as is the first step on the
  // next line, which returns its length instead.
  if (landsOnTarget && LammRun().nLammIterations != 0) return finish(1.0);
  if (LammRun().nLammIterations == 0) return finish(dt);
  if (fixedDt) return finish(MeasureChange(false));
  double change = ConcDepClaverieChange();
  const double s1 = ConcDepS1(), s2 = xNonidealS2;
  // When both s values have one sign, the concentration at the bottom should rise for
  // sedimentation and fall for flotation. The opposite sign of change marks the step as too long,
  // and it is halved once.
  const bool wrongBottom = (s1 > 0 && s2 > 0 && ConcDep().pLammConcPred[n] < pLammConcOld[n]) ||
                           (s1 < 0 && s2 < 0 && ConcDep().pLammConcPred[n] > pLammConcOld[n]);
  if (wrongBottom && dt > 1) {
    dt *= 0.5;
    if (landsOnTarget) landsOnTarget = false, LammRun().bLammTargetTime = 1;
    PredictConcDepClaverie(dt);
    change = ConcDepClaverieChange();
  }
  const StepLengthRule rule = GlobalStepLengthRule();
  while (change > xDtMaxRelIncrease) {
    // The count runs over the whole solution. The eleventh negative prediction ends it, by when
    // the limits have been halved to 1/2048.
    if (nNegativeConcRetries > 10) {
      LammRun().nLammError2 = 1;
      break;
    }
    if (LammRun().nLammError || LammRun().nLammError2) break;
    const double old = dt;
    dt = ShrunkStepLength(dt, change, rule);
    accelerationClip();
    // The shorter step no longer reaches the output time, so the request is restored for a later
    // step.
    if (landsOnTarget && dt < old) landsOnTarget = false, LammRun().bLammTargetTime = 1;
    PredictConcDepClaverie(dt);
    if (PredictionOverflows()) {
      LammRun().nLammError2 = 1;
      return 0;
    }
    change = ConcDepClaverieChange();
  }
  // Leaves before the correction, so pLammConc and the clock stay at the last accepted step.
  if (LammRun().nLammError2) return change;
  finish(change);
  if (change == 0) dt *= 10;
  if (change < xDtMinRelIncrease) dt = GrownStepLength(dt, change, rule);
  if (LammRun().bLammTargetTime && LammRun().xLammTime + dt > LammRun().xLammTargetTime)
    dt = LammRun().xLammTargetTime - LammRun().xLammTime;
  clippedToAccelEnd = false;
  accelerationClip();
  return change;
}

void SolveLammConcDepClaverie() { SolveLammConcDepClaverie(StoredGlobalSolverOptions()); }

void SolveLammConcDepClaverie(const GlobalSolverOptions& options) {
  if (!nLammArraysAllocated || !pLammConc || !pLammRadius || GlobalGrid().points < 3 ||
      GlobalGrid().points > nLammArraysSize)
    return;
  // Makes the passed options the ones that ConcDepS1, ConcDepFixedSteps and the like read during
  // this call.
  const SolverOptionsHold hold(ConcDep().options, options);
  const int n = GlobalGrid().points;
  LammRun().nLammError = LammRun().nLammError2 = 0;
  nNegativeConcRetries = 0;
  // Sized before the first prediction, which writes through these pointers.
  EnsureConcDepNodeArrays(n);
  if (!PrepareConcDepConstants(true)) {
    FreeAssociationTable();
    return;
  }
  std::copy(pLammConc + 1, pLammConc + n + 1, pLammConcOld + 1);
  AssembleConcDepIntegrals();
  if (options.fixedDt) LammRun().xLammDt = xDtMaxRelIncrease;
  LammRun().xMaxLammDt = 1000;
  RunGlobalSolution(
      [](double* dt0) {
        *dt0 = LammRun().xLammDt == 0 ? 1.0 : LammRun().xLammDt;
        // The observer gets the time actually advanced, since the step may have been shortened
        // inside and xLammDt already holds the next length.
        const double start = LammRun().xLammTime;
        const double change = StepLammConcDepClaverie();
        ObserveConcDepStep(LammRun().xLammTime, LammRun().xLammTime - start, change);
        return change;
      },
      options);
  FreeAssociationTable();
}
