// The global static-grid solver: set-up, adaptive Crank-Nicolson steps, truncation of the grid at
// both ends with the analytic plateau, the depletion watch and the amount.

#include "lammsystems/static_grid_solver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lammsystems/band_entries.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "lammsystems/inhomogeneous_solvent.h"
#include "lammsystems/static_grid_integrals.h"
#include "lammsystems/static_grid_matrices.h"
#include "lammsystems/step_length.h"
#include "scandata/globals.h"

namespace {

// Advances a concentration profile on a fixed radial grid through time, using trial steps that
// start from a saved copy and can be repeated with a shorter length. SolveLammClaverie prepares
// the matrices, the active index range and the depletion watch, then gives RunGlobalSolution a
// callback that takes one step and afterwards moves the active range. CrankNicolsonStep computes a
// trial, LammClaverieChange rates it, and AcceptLammClaverieStep moves the clock. They share
// gState, the band state and the LammRun() fields, so the set-up has to run before the steps.
StaticGridSolverState gState;
// The options of the solution under way, or the stored ones for a routine called on its own.
bool FixedSteps() { return gState.options ? gState.options->fixedDt : bFixedDt != 0; }
bool RepairsMeniscus() {
  return gState.options ? gState.options->repairMeniscusConc : LammRun().bRepairMeniscusConc != 0;
}
bool RampOmega() { return gState.options ? gState.options->output.rampOmega : bRampOmega != 0; }
// Set by a step clipped to the next output time: the accepted time is that time exactly.
bool gLandsOnTarget = false;
StaticGridStepObserver gObserver;

bool SpecialGeometry() { return SpecialGeometrySelected(); }

// The full assembly of the current geometry to the active end.
void AssembleAll(int end) {
  if (SpecialGeometry())
    AssembleSpecialGeometryMatrices(RampOmega());
  else
    AssembleClaverieMatrices(end, RampOmega());
}

// The tolerance is relative to b but never below 1e-12 s: at b = 50000 s two times match within
// 5e-8 s, which absorbs the rounding of t + (target - t).
bool SameTime(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b)); }

}  // namespace

StaticGridSolverState& StaticGridSolver() { return gState; }

StaticGridStepObserver SetStaticGridStepObserver(StaticGridStepObserver observer) {
  // After the swap the parameter holds the previous observer, so a caller can put it back later.
  std::swap(gObserver, observer);
  return observer;
}

// ---- Amount ---------------------------------------------------------------------------------------

double LammTotalAmount() {
  const int n = GlobalGrid().points;
  const double* r = pLammRadius;
  const double* c = pLammConc;
  double sum = 0;
  if (!bNonUniformStaticGrid) {
    const double h = (static_cast<double>(Bottom) - Meniscus) / (n - 1);
    // Each weight is the integral of r times the node's hat function. An end node has half a hat,
    // so its weight is about half an interior one: with r[1] = 6 and h = 0.01 it is 0.030017,
    // against about 0.06 for i = 2.
    sum = (h / 6) * (3 * r[1] + h) * c[1] + (h / 6) * (3 * r[n] - h) * c[n];
    for (int i = 2; i < n; ++i) sum += h * r[i] * c[i];
  } else {
    for (int i = 1; i <= n; ++i) sum += MassWeightIntegral(i, n) * c[i];
  }
  // The last factor is 2 degrees in radians.
  return sum * 1.2 * 0.0349065850398866;
}

double LammTotalAmountSpecial() {
  double sum = 0;
  for (int i = 1; i <= GlobalGrid().points; ++i) sum += SpecialMassWeight(i) * pLammConc[i];
  return sum * 1.2;
}

// ---- Depletion watch and meniscus repair ------------------------------------------------------------

void InitDepletionWatch() {
  const int n = GlobalGrid().points;
  const double* r = pLammRadius;
  int& w = gState.watchedIndex;
  gState.first = 1;  // nothing truncated yet (a static solution may have left its first index)
  // For s > 0 the watched point is the first one beyond the right fit limit, or n if there is
  // none; for s < 0 it is the last one up to the left limit. With s = 0, or no point up to the
  // left limit, the earlier index stays.
  if (LammRun().xCurrentS > 0) {
    w = n;
    for (int i = 1; i <= n; ++i)
      if (r[i] > FitRightLim) {
        w = i;
        break;
      }
  } else if (LammRun().xCurrentS < 0 && r[1] <= FitLeftLim) {
    for (int i = 1; i <= n && r[i] <= FitLeftLim; ++i) w = i;
  }
  // The index kept from a previous solution may lie beyond a smaller grid.
  if (w < 1 || w > n) w = 1;
  // The level is a fraction of the starting concentration at the watched point, so this has to run
  // before the first step changes pLammConc.
  gState.watchedLevel = static_cast<float>(xDepletionFraction * pLammConc[w]);
}

bool IsWatchedPointDepleted() {
  if (bInhomogeneousSolvent || bZoneCentrifugation) return false;
  const int w = std::clamp(gState.watchedIndex, 1, GlobalGrid().points);
  // Once the truncation start has passed the watched point, that point is no longer solved and its
  // value says nothing new, so it counts as depleted.
  return pLammConc[w] < gState.watchedLevel || gState.first > w;
}

void FixNegativeMeniscusValue() {
  double* c = pLammConc;
  if (!RepairsMeniscus() || !(c[1] < 0 && c[1] > -gState.innerLevel)) return;
  double w1, w2;
  if (!bNonUniformStaticGrid) {
    const double h = (static_cast<double>(Bottom) - Meniscus) / (GlobalGrid().points - 1);
    w1 = (h / 6) * (3 * pLammRadius[1] + h);
    w2 = h * pLammRadius[2];
  } else {
    w1 = MassWeightIntegral(1, GlobalGrid().points);
    w2 = MassWeightIntegral(2, GlobalGrid().points);
  }
  // Going from -m to +m adds 2 w1 m to the amount, and c[2] has to lose the same. With w1 = 0.03,
  // w2 = 0.06 and m = 0.001, c[2] drops by 0.001.
  const double magnitude = -c[1];
  c[1] = magnitude;
  c[2] -= 2 * w1 * magnitude / w2;
}

// ---- Truncation -----------------------------------------------------------------------------------

int UpdateTruncationStart() {
  StaticGridSolverState& S = gState;
  if (!S.innerTruncation || LammRun().bSuppressTruncation) {
    S.first = 1;
    return 1;
  }
  const double* c = pLammConc;
  // The search resumes at the current start, so the start only moves outwards. A three-point mean
  // keeps a single oscillating value from deciding, and ten rows before the active end stay out of
  // reach.
  for (int i = S.first; i <= S.last - 10; ++i) {
    if ((c[i] + c[i + 1] + c[i + 2]) / 3 > S.innerLevel) break;
    S.first = i;
  }
  S.first = std::min(S.first, S.highestFirst);
  return S.first;
}

int UpdateTruncationEnd(double t) {
  StaticGridSolverState& S = gState;
  const int n = GlobalGrid().points;
  if (!S.outerTruncation || LammRun().bSuppressTruncation) {
    S.last = n;
    return n;
  }
  // Once the active end has reached n it stays there, and the plateau is no longer needed.
  if (S.last == n) return n;
  // During a simulated acceleration the rate varies, so the plateau decays piecewise from its last
  // time; with a constant rate the closed form from time zero avoids accumulated rounding.
  const double rate = StaticGridBandState().omega2s;
  if (RampOmega())
    S.plateau *= std::exp(-2 * rate * (t - S.plateauTime));
  else
    S.plateau = S.loading * std::exp(-2 * rate * t);
  S.plateauTime = t;
  const double threshold = (1 - S.innerLevel) * S.plateau;
  const double* c = pLammConc;
  int next = S.last;
  // Looks for the boundary in the outermost outerStep + 1 active rows. The lower limit of 3 keeps
  // c[i - 2] inside the 1-based array.
  for (int i = S.last; i >= std::max(S.last - S.outerStep, 3); --i)
    if ((c[i] + c[i - 1] + c[i - 2]) / 3 < threshold) {
      next = S.last + S.outerStep;
      break;
    }
  if (next > S.last) {
    // An end within ten rows of the bottom goes straight to n: with n = 200 and a step of 20, 180
    // becomes 200. The newly active rows already hold the plateau that CrankNicolsonStep wrote
    // there, but the bands must be brought to the new end.
    S.last = next > n - 10 ? n : next;
    ReassembleClaverieEnd(S.last, RampOmega());
  }
  return S.last;
}

// ---- Steps ----------------------------------------------------------------------------------------

void CrankNicolsonStep(double dt) {
  StaticGridSolverState& S = gState;
  StaticGridBands& B = StaticGridBandState();
  const int n = GlobalGrid().points, first = S.first, last = S.last;
  double* c = pLammConc;
  if (RampOmega() && LammRun().bAccelerating) {
    // The rotor speed changes within the acceleration phase, so each trial, also a repeated one,
    // gets matrices for its own dt.
    LammRun().xCurrentRpm = StepOmegaGlobal(LammRun().xLammTime, dt);
    AssembleAll(last);
  }
  if (last != B.assembledEnd) ReassembleClaverieEnd(last, RampOmega());
  // The factors kept by tridagVarCoef stay valid only for the same dt and the same bands. Any
  // change to either needs the full path; otherwise tridagReuse saves the factorisation.
  if (dt != LammRun().xLammLastStepDt || LammRun().bLammMatricesChanged || LammRun().bAccelerating ||
      B.changed) {
    LammRun().bLammMatricesChanged = 0;
    LammRun().xLammLastStepDt = dt;
    BuildStepMatrices(dt, last);
    TridiagMultiply(pLammRightSub, pLammRightDiag, pLammRightSuper, pLammConcOld, pLammRhs, last, first);
    tridagVarCoef(pLammLeftSub, pLammLeftDiag, pLammLeftSuper, pLammRhs, c, last, first);
    B.changed = false;
  } else {
    TridiagMultiply(pLammRightSub, pLammRightDiag, pLammRightSuper, pLammConcOld, pLammRhs, last, first);
    tridagReuse(pLammLeftSub, pLammRhs, c, last, first);
  }
  // Checks the five values around the truncation edge, where cutting off rows can start an
  // oscillation. A mean of ten times the inner level or more is treated as a failure.
  if (!LammRun().nLammError && first > 3) {
    double m = 0;
    for (int i = first - 1; i <= first + 3; ++i) m += c[i];
    m /= 5;
    if (m >= 10 * S.innerLevel) {
      LammRun().nLammError = 1;
    } else if ((c[first - 1] - m) * (c[first] - m) < 0 && (c[first] - m) * (c[first + 1] - m) != 0) {
      // Replaces the five values by a rising ramp with the same mean, since 5 + 10 + 20 + 40 + 60
      // = 135 = 5 * 27. For m = 0.27 they become 0.05, 0.1, 0.2, 0.4 and 0.6.
      static constexpr double kRamp[5] = {5, 10, 20, 40, 60};
      for (int k = 0; k < 5; ++k) c[first - 1 + k] = m * kRamp[k] / 27;
    }
  }
  if (LammRun().nLammError) {
    // Restores all n points, so a failed trial leaves the profile of the step's start.
    std::copy(pLammConcOld + 1, pLammConcOld + n + 1, c + 1);
  } else if (last < n) {
    // S.plateau belongs to the last accepted time and is left alone here, so a repeated trial
    // decays it from the same start.
    const double plateau = S.plateau * std::exp(-2 * B.omega2s * dt);
    for (int i = last + 1; i <= n; ++i) c[i] = plateau;
  }
}

void HandOnTinyZoneValues() {
  const double* r = pLammRadius;
  double* c = pLammConc;
  // Negative interior values also pass this test and are handed on. The two end points receive
  // shares but are never cleared.
  for (int i = 2; i < GlobalGrid().points; ++i)
    if (c[i] < 1e-10) {
      c[i - 1] += c[i] * r[i] / (2 * r[i - 1]);
      c[i + 1] += c[i] * r[i] / (2 * r[i + 1]);
      c[i] = 0;
    }
}

double LammClaverieChange() {
  const StaticGridSolverState& S = gState;
  const double* c = pLammConc;
  const double* old = pLammConcOld;
  double top = S.loading;
  for (int i = S.first; i <= S.last; ++i) top = std::max(top, c[i]);
  // Points at or below a ten-thousandth of the highest concentration are not rated by their own
  // relative change, which would be huge for negligible values.
  const double level = 1e-4 * top;
  double change = 0;
  if (c[S.last] > level && old[S.last] >= level) change = std::fabs(c[S.last] - old[S.last]) / old[S.last];
  for (int i = S.last - 1; i >= S.first; --i) {
    // An undershoot below the negative inner level early in the run returns twice the allowed
    // change, which makes StepLammClaverie reject the trial. Each one also counts towards its
    // floorHits limit.
    if (c[i] < -S.innerLevel && !bZoneCentrifugation && LammRun().xLammTime < 10) {
      ++gState.floorHits;
      return 2 * xDtMaxRelIncrease;
    }
    const double d = c[i] - old[i];
    double candidate = 0;
    // A point that was above the level is rated against its own old value: 0.5 to 0.45 gives 0.1.
    // One rising from below it is rated against the right neighbour, else the left, and is ignored
    // if neither was above the level.
    if (old[i] > level)
      candidate = std::fabs(d / old[i]);
    else if (d > level) {
      if (old[i + 1] > level)
        candidate = std::fabs(d / old[i + 1]);
      else if (i >= 2 && old[i - 1] > level)
        candidate = std::fabs(d / old[i - 1]);
    }
    change = std::max(change, candidate);
  }
  return change;
}

void AcceptLammClaverieStep() {
  ++LammRun().nLammIterations;
  LammRun().xLammTime += LammRun().xLammDt;
  // Removes the rounding of the sum, so that later comparisons with the target time are exact.
  if (gLandsOnTarget && SameTime(LammRun().xLammTime, LammRun().xLammTargetTime))
    LammRun().xLammTime = LammRun().xLammTargetTime;
  if (LammRun().xLammTime >= LammRun().xAccelEndTime) {
    if (LammRun().bAccelerating) {
      // The last bands were built for a speed during the ramp, so they are assembled once more at
      // the end of the acceleration before the flag is cleared.
      LammRun().xCurrentRpm = StepOmegaGlobal(LammRun().xLammTime, LammRun().xLammDt);
      if (SpecialGeometry()) {
        AssembleSpecialGeometryMatrices(RampOmega());
      } else {
        AssembleClaverieMatrices(bApparentVbar ? gState.last : GlobalGrid().points, RampOmega());
        ReassembleClaverieEnd(gState.last, RampOmega());
      }
    }
    LammRun().bAccelerating = 0;
  }
  if (pLammConc[1] < 0 && pLammConc[1] > -gState.innerLevel) FixNegativeMeniscusValue();
  if (bTrackTotalAmount)
    LammRun().xLammTotalAmount = SpecialGeometry() ? LammTotalAmountSpecial() : LammTotalAmount();
}

float StepLammClaverie() {
  StaticGridSolverState& S = gState;
  const int n = GlobalGrid().points;
  double& dt = LammRun().xLammDt;
  const double t = LammRun().xLammTime;
  double* c = pLammConc;
  const bool fixedDt = FixedSteps();
  // With fixed steps xDtMaxRelIncrease holds the step length itself, not a limit on the change.
  if (fixedDt) dt = xDtMaxRelIncrease;
  std::copy(c + 1, c + n + 1, pLammConcOld + 1);
  bool clippedToAccelEnd = false;
  // Keeps a step within xAccelDt while the rotor accelerates and makes it end at the end of the
  // acceleration instead of crossing it.
  auto accelerationClip = [&] {
    if (!(RampOmega() && LammRun().bAccelerating)) return;
    dt = std::min(dt, LammRun().xAccelDt);
    if (!clippedToAccelEnd && t + dt > LammRun().xAccelEndTime) {
      dt = LammRun().xAccelEndTime - t;
      clippedToAccelEnd = true;
    }
  };
  accelerationClip();
  gLandsOnTarget = false;
  if (LammRun().bLammTargetTime && t + dt > LammRun().xLammTargetTime) {
    LammRun().bLammTargetTime = 0;
    dt = LammRun().xLammTargetTime - t;
    gLandsOnTarget = true;
  }
  // No time is left to step over, so nothing is solved or accepted; dt is reset to give the next
  // call a usable length.
  if (dt == 0) {
    dt = 1.0;
    return 1.0f;
  }
  CrankNicolsonStep(dt);
  // The negated range test also catches NaN, for which both comparisons are false.
  for (int i = 1; i <= n; ++i)
    if (!(c[i] <= 1e100 && c[i] >= -1e100)) {
      LammRun().nLammError2 = 1;
      return 0.0f;
    }
  if (bZoneCentrifugation && t < 10) HandOnTinyZoneValues();
  // A step proposed earlier to end on the target may miss the clip above by rounding, hence the
  // second test. Such a step is accepted without rating its change, except on the first iteration.
  const bool onTarget = gLandsOnTarget || SameTime(t + dt, LammRun().xLammTargetTime);
  if (onTarget && LammRun().nLammIterations != 0) {
    AcceptLammClaverieStep();
    return 1.0f;
  }
  // The first step is accepted unrated when the meniscus value is positive, and its length is
  // returned in place of a change.
  if (LammRun().nLammIterations == 0 && c[1] > 0) {
    const double accepted = dt;
    AcceptLammClaverieStep();
    return static_cast<float>(accepted);
  }
  if (fixedDt) {
    AcceptLammClaverieStep();
    return 1.0f;
  }
  const StepLengthRule rule = GlobalStepLengthRule();
  double change = LammClaverieChange();
  // Every pass starts again from pLammConcOld with a new dt, so rejected trials leave no trace in
  // the profile.
  while (change > xDtMaxRelIncrease) {
    if (S.floorHits > 5) {
      LammRun().nLammError2 = 1;
      break;
    }
    if (LammRun().nLammError) break;
    const double old = dt;
    bool atFloor = false;
    dt = ShrunkStepLength(dt, change, rule, &atFloor);
    if (atFloor) ++S.floorHits;
    accelerationClip();
    // A shortened step no longer reaches the target, so the request for it is set again for a
    // later step.
    if (gLandsOnTarget && dt < old) gLandsOnTarget = false, LammRun().bLammTargetTime = 1;
    CrankNicolsonStep(dt);
    change = LammClaverieChange();
  }
  S.floorHits = 1;
  AcceptLammClaverieStep();
  // For a change of 0 GrownStepLength has a proportional proposal of 0 and may fall to a tenth of
  // its input. Multiplying by ten first keeps the step from ending below its old length: 2 s goes
  // in as 20 s and comes out as at least 2 s.
  if (change == 0) dt *= 10;
  if (change < xDtMinRelIncrease) dt = GrownStepLength(dt, change, rule);
  if (LammRun().bLammTargetTime && LammRun().xLammTime + dt > LammRun().xLammTargetTime)
    dt = LammRun().xLammTargetTime - LammRun().xLammTime;
  clippedToAccelEnd = false;
  accelerationClip();
  return static_cast<float>(change);
}

// ---- The solution ---------------------------------------------------------------------------------

void SolveLammClaverie() { SolveLammClaverie(StoredGlobalSolverOptions()); }

void SolveLammClaverie(const GlobalSolverOptions& options) {
  if (bVariableSpeed || !nLammArraysAllocated || !pLammConc) return;
  StaticGridSolverState& S = gState;
  // FixedSteps, RepairsMeniscus and RampOmega read the options through S.options, so this must
  // precede any call that uses them.
  const SolverOptionsHold hold(S.options, options);
  const int n = GlobalGrid().points;
  double* c = pLammConc;
  LammRun().xLammChange = 1.0f;
  // No nonzero step length equals 0, so the first step is sure to build and factorise its
  // matrices.
  LammRun().xLammLastStepDt = 0;
  LammRun().nLammError = LammRun().nLammError2 = 0;
  S.floorHits = 0;
  // Without any positive concentration there is nothing to transport: time just advances in 10 s
  // steps so that the output still runs.
  if (std::none_of(c + 1, c + n + 1, [](double v) { return v > 0; })) {
    LammRun().xLammDt = 10;
    RunGlobalSolution(
        [](double* dt0) {
          *dt0 = 10;
          LammRun().xLammTime += 10;
          return 1.0;
        },
        options);
    LammRun().bSuppressTruncation = 0;
    return;
  }
  S.loading = c[1];
  // The local factors and the co-solute gradient come before AssembleAll because the element
  // integrals use the local factors.
  if (bInhomogeneousSolvent) InitLocalSolventFactors(pLammRadius);
  if (bSimulateCosolute && !InitCosoluteGradient()) {
    LammRun().bSuppressTruncation = 0;
    return;
  }
  AssembleAll(n);
  S.highestFirst = static_cast<int>(std::floor(0.95 * n));
  S.innerLevel = xTruncateThreshold * c[1];
  S.first = 1;
  S.last = n;
  S.plateau = S.loading;
  S.plateauTime = 0;
  S.outerStep = std::max(1, static_cast<int>(std::floor(0.1 * n)));
  StaticGridBandState().omega2s = SedimentationRate(LammRun().xCurrentRpm, LammRun().xCurrentS);
  S.innerTruncation = options.truncateGrid && LammRun().xCurrentS > 0 && !bZoneCentrifugation;
  // The rows beyond the active end are filled with one uniform, decaying value, which is why this
  // truncation is limited to a homogeneous solvent in sector geometry without back-diffusion.
  S.outerTruncation = S.innerTruncation && bBackDiffusionNegligible && !bInhomogeneousSolvent &&
                      !SpecialGeometry() && !LammRun().bSuppressTruncation;
  if (S.outerTruncation) {
    // The active range starts as the inner tenth of the grid, at least three rows, and
    // UpdateTruncationEnd extends it as the boundary moves out.
    S.last = std::max(3, static_cast<int>(std::floor(0.1 * n)));
    ReassembleClaverieEnd(S.last, RampOmega());
  }
  LammRun().xMaxLammDt = LammRun().xCurrentS == 0 ? 1000
                                                  : 0.5 * LammRun().xCurrentRpm * LammRun().xCurrentRpm *
                                                        LammRun().xCurrentD / LammRun().xCurrentS;
  // The clamp also settles negative s: the quotient is then negative and the limit becomes 10 s.
  // The case s = 0 is split off above to avoid the division.
  LammRun().xMaxLammDt = std::clamp(LammRun().xMaxLammDt, 10.0, 1000.0);
  InitDepletionWatch();
  if (bZoneCentrifugation) LammRun().xLammDt = 0.1;
  const bool movingSolvent = bInhomogeneousSolvent && bApparentVbar;
  RunGlobalSolution(
      [&](double* dt0) {
        *dt0 = LammRun().xLammDt == 0 ? 1.0 : LammRun().xLammDt;
        if (bSimulateCosolute) CosoluteRun().xCosoluteTime = LammRun().xLammTime;
        const double start = LammRun().xLammTime;
        const float change = StepLammClaverie();
        if (gObserver) gObserver(LammRun().xLammTime, LammRun().xLammTime - start, change);
        // After a failure the profile is not a new solution, so truncation, co-solute and
        // depletion watch are skipped.
        if (LammRun().nLammError || LammRun().nLammError2) return static_cast<double>(change);
        if (S.innerTruncation) {
          UpdateTruncationStart();
          UpdateTruncationEnd(LammRun().xLammTime);
        }
        if (bSimulateCosolute) StepCosoluteGradient(RampOmega());
        // The solvent factors change with every step, so the bands are rebuilt for the active
        // rows. The flag forces a new factorisation even if the next dt is the same.
        if (movingSolvent) {
          UpdateLocalSolventFactors(pLammRadius);
          AssembleClaverieMatrices(S.last, RampOmega());
          LammRun().bLammMatricesChanged = 1;
        }
        if (IsWatchedPointDepleted()) StopGlobalSolutionEarly();
        return static_cast<double>(change);
      },
      options);
  LammRun().bSuppressTruncation = 0;
}
