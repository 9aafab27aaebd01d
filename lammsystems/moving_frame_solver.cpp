// The global moving-frame solver: set-up, the choice of the step (fixed fraction of the period,
// or whole periods with the propagator), Crank-Nicolson steps with the end rows that follow the
// fixed cell ends, re-establishment of the frame, and the amount.

#include "lammsystems/moving_frame_solver.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "lamm/frame_reestablishment.h"
#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/radial_grids.h"
#include "lammsystems/band_entries.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "lammsystems/inhomogeneous_solvent.h"
#include "lammsystems/moving_frame_matrices.h"
#include "lammsystems/static_grid_solver.h"
#include "platform/core/error_box.h"
#include "scandata/globals.h"

namespace {

constexpr double kSectorArea = 0.034906585;  // 2 degrees in radians
constexpr double kPath = 1.2;                // cm
// The first steps of a solution are damped (see CrankNicolsonMovingHat).
constexpr int kDampedStartSteps = 2;

// The step choice of whole-period mode.
struct PeriodSteps {
  bool firstPending = false;
  bool secondPending = false;
  bool toFrameEndPending = false;
  bool wholeNext = false;
  bool wholeInUse = false;
  bool propagatorReady = false;
};
PeriodSteps gPeriod;
// The step was clipped to the next output time: its end is that time exactly.
bool gLandsOnTarget = false;
// The options of the solution under way (null between solutions: a routine called on its own reads
// the stored rotor option).
const GlobalSolverOptions* gOptions = nullptr;
bool RampOmega() { return gOptions ? gOptions->output.rampOmega : bRampOmega != 0; }
MovingFrameStepObserver gObserver;
// The radii of the frame's bottom zone (SetFrameBottomZone).
std::vector<double> gBottomZone;
MovingFrameSystemHook gSystemHook;

// The frame of the solution under way: its s_grid and whether it moves with the species.
struct FrameSolution {
  bool active = false;
  double sGrid = 0;
  bool autoSGrid = false;
};
FrameSolution gSolution;

// Holds the frame of one solution for its length.
class FrameSolutionHold {
 public:
  FrameSolutionHold(double sGrid, bool autoSGrid) : previous_(gSolution) {
    gSolution.active = true;
    gSolution.sGrid = sGrid;
    gSolution.autoSGrid = autoSGrid;
  }
  ~FrameSolutionHold() { gSolution = previous_; }
  FrameSolutionHold(const FrameSolutionHold&) = delete;
  FrameSolutionHold& operator=(const FrameSolutionHold&) = delete;

 private:
  FrameSolution previous_;
};

bool FrameArraysPresent() {
  return nLammArraysAllocated && pLammConc && pLammFEWork && ppMovingFrameSet[18] &&
         GlobalGrid().points >= 4 && GlobalGrid().points <= nLammArraysSize;
}

double& At(BandTriple band, int i, int j) {
  return j == i ? band.diag[i] : (j < i ? band.lower[i] : band.upper[i]);
}

// The rotor's ramp limits a step: at most xAccelDt, ending on xAccelEndTime.
double AccelerationLimit(double t, double dt) {
  if (!(RampOmega() && LammRun().bAccelerating)) return dt;
  dt = std::min(dt, LammRun().xAccelDt);
  if (LammRun().xAccelEndTime > t && t + dt > LammRun().xAccelEndTime) dt = LammRun().xAccelEndTime - t;
  return dt;
}

// Clips dt to the armed output time; true when it was clipped (the flag is then cleared).
bool ClipToTarget(double t, double& dt) {
  if (!(LammRun().bLammTargetTime && t + dt > LammRun().xLammTargetTime)) return false;
  dt = LammRun().xLammTargetTime - t;
  LammRun().bLammTargetTime = 0;
  gLandsOnTarget = true;
  return true;
}

bool AtFrameEnd(double t) {
  return std::fabs(t - (LammFrame().xFrameStartTime + LammFrame().xFramePeriod)) < 1e-10;
}

// Between steps the frame's end nodes are the cell's ends.

void SaveProfile() { std::copy(pLammConc + 1, pLammConc + GlobalGrid().points + 1, pLammConcOld + 1); }

// Whole-period mode: a step that becomes shorter than planned goes to the frame's end next.
void ToFrameEndNext() {
  gPeriod.firstPending = gPeriod.secondPending = gPeriod.wholeNext = gPeriod.wholeInUse = false;
  gPeriod.toFrameEndPending = true;
}

double ChooseWholePeriodStep(double t) {
  const double P = LammFrame().xFramePeriod, frameEnd = LammFrame().xFrameStartTime + P;
  PeriodSteps& S = gPeriod;
  double dt;
  if (LammRun().bLammTargetTime && t + LammRun().xLammDt > LammRun().xLammTargetTime &&
      LammRun().xLammTargetTime <= frameEnd) {
    // An output inside the period splits it there (and at its end).
    dt = LammRun().xLammTargetTime - t;
    if (LammRun().nLammIterations <= 1) dt = std::min(dt, 1.0);
    dt = AccelerationLimit(t, dt);
    if (dt == LammRun().xLammTargetTime - t) {
      LammRun().bLammTargetTime = 0;
      gLandsOnTarget = true;
    }
    ToFrameEndNext();
    return dt;
  }
  if (S.firstPending || S.secondPending) {
    dt = S.firstPending ? std::min(1.0, P) : 0.1 * P;
    S.secondPending = S.firstPending;
    S.firstPending = false;
    S.toFrameEndPending = !S.secondPending;
    dt = AccelerationLimit(t, dt);
    // An output before the end of this start step is landed on as well.
    if (ClipToTarget(t, dt)) ToFrameEndNext();
    return dt;
  }
  if (S.toFrameEndPending) {
    const double wanted = frameEnd - t;
    dt = AccelerationLimit(t, wanted);
    S.toFrameEndPending = false;
    S.wholeNext = true;
    if (ClipToTarget(t, dt) || dt != wanted) ToFrameEndNext();
    return dt;
  }
  if (S.wholeNext) {
    S.wholeNext = false;
    S.wholeInUse = true;
    dt = AccelerationLimit(t, P);
    if (ClipToTarget(t, dt) || dt != P) ToFrameEndNext();
    return dt;
  }
  return P;
}

// A negative value at the end the frame leaves: the step is halved and retaken; from 0.1 s on the
// end node's amount goes to its neighbour instead.  Returns the length of the step taken.
double RepairLeavingEnd(double t, double dt) {
  const int n = GlobalGrid().points;
  const int end = LammFrame().xFrameRate >= 0 ? 1 : n, neighbour = LammFrame().xFrameRate >= 0 ? 2 : n - 1;
  double* c = pLammConc;
  bool repaired = false;
  while (!LammRun().nLammError && c[end] < -0.001) {
    repaired = true;
    const double half = 0.5 * dt;
    if (half <= 0.1) {
      // The profile is that of the step of length dt; its end node's amount moves inward.
      SetFrameEnds(t - LammFrame().xFrameStartTime);
      c[neighbour] += NodeWeight(end) * c[end] / NodeWeight(neighbour);
      RestoreFrameEnds();
      c[end] = pLammConcOld[end] = 0;
      pLammConcOld[neighbour] = c[neighbour];
      break;
    }
    dt = half;
    if (gLandsOnTarget) {
      gLandsOnTarget = false;
      LammRun().bLammTargetTime = 1;
    }
    CrankNicolsonMovingHat(dt);
  }
  if (repaired) ToFrameEndNext();
  return dt;
}

}  // namespace

MovingFrameStepObserver SetMovingFrameStepObserver(MovingFrameStepObserver observer) {
  std::swap(gObserver, observer);
  return observer;
}

MovingFrameSystemHook SetMovingFrameSystemHook(MovingFrameSystemHook hook) {
  std::swap(gSystemHook, hook);
  return hook;
}

// ---- Frame ----------------------------------------------------------------------------------------

double FrameSGrid() { return gSolution.active ? gSolution.sGrid : xAutoSGridValue; }
bool FrameMovesWithSpecies() { return gSolution.active ? gSolution.autoSGrid : bAutoSGrid != 0; }

void BuildMovingFrameGrid() {
  gBottomZone.clear();
  const double sGrid = FrameSGrid();
  const int n = GlobalGrid().points;
  const double m = Meniscus, b = Bottom;
  const double omega = LammRun().xCurrentRpm * M_PI / 30;
  LammFrame().nFrameShifts = 0;
  LammFrame().xSedRate = omega * omega * LammRun().xCurrentS * 1e-13;
  LammFrame().xFrameRate = omega * omega * sGrid * 1e-13;
  LammFrame().xFrameStartTime = LammRun().xLammTime;
  LammFrame().xFramePeriod =
      sGrid != 0 ? std::log(b / m) / ((n - 1) * std::fabs(LammFrame().xFrameRate)) : 1e10;
  ::BuildMovingFrameGrid(m, b, n, sGrid < 0, pLammFEWork);
  std::copy(pLammFEWork + 1, pLammFEWork + n + 1, pLammRadius + 1);
}

void SetFrameEnds(double tau) {
  const double E = std::exp(LammFrame().xFrameRate * tau);
  const int n = GlobalGrid().points, q = FrameFirstStaticNode();
  pLammFEWork[1] = Meniscus / E;
  if (q == n) {
    pLammFEWork[n] = Bottom / E;
    return;
  }
  for (int j = q; j <= n; ++j) pLammFEWork[j] = gBottomZone[j - q] / E;
}

void RestoreFrameEnds() {
  const int n = GlobalGrid().points, q = FrameFirstStaticNode();
  pLammFEWork[1] = Meniscus;
  if (q == n) {
    pLammFEWork[n] = Bottom;
    return;
  }
  for (int j = q; j <= n; ++j) pLammFEWork[j] = gBottomZone[j - q];
}

void SetFrameBottomZone(std::vector<double> radii) { gBottomZone = std::move(radii); }
const std::vector<double>& FrameBottomZone() { return gBottomZone; }
int FrameFirstStaticNode() {
  const int n = GlobalGrid().points, size = static_cast<int>(gBottomZone.size());
  return size >= 2 && size <= n - 3 ? n - size + 1 : n;
}

void UpdateMovingGridRadii() {
  if (!nLammArraysAllocated || !pLammFEWork || !pLammRadius) return;
  const double E = std::exp(LammFrame().xFrameRate * (LammRun().xLammTime - LammFrame().xFrameStartTime));
  for (int i = 2; i <= FrameFirstStaticNode() - 1; ++i) pLammRadius[i] = pLammFEWork[i] * E;
}

double MovingHatTotalAmount() {
  const double tau = LammRun().xLammTime - LammFrame().xFrameStartTime;
  SetFrameEnds(tau);
  const double E = std::exp(LammFrame().xFrameRate * tau);
  double sum = 0;
  for (int i = 1; i <= GlobalGrid().points; ++i) sum += NodeWeight(i) * pLammConc[i];
  RestoreFrameEnds();
  return kSectorArea * kPath * E * E * sum;
}

void DampOverflowAtEnds() {
  if (LammRun().xCurrentD > 2e-8) return;
  const int n = GlobalGrid().points;
  double* c = pLammConc;
  if (LammRun().xCurrentS > 0 && std::fabs(c[n]) >= 1e30) {
    for (int i = n; i >= std::max(1, n - 20); --i)
      if (std::fabs(c[i]) > 1e35) c[i] *= 0.1;
  } else if (LammRun().xCurrentS < 0 && std::fabs(c[1]) >= 1e15) {
    for (int i = 1; i <= std::min(20, n); ++i)
      if (std::fabs(c[i]) > 1e15) c[i] *= 0.1;
  }
}

// ---- Products and the propagator ------------------------------------------------------------------

void TridiagMatVecBlend(ConstBandTriple m, double alpha, ConstBandTriple l, double beta, const double* v,
                        double* out, int n) {
  auto entry = [&](const double* mm, const double* ll, int i) { return alpha * mm[i] + beta * ll[i]; };
  out[1] = entry(m.diag, l.diag, 1) * v[1] + entry(m.upper, l.upper, 1) * v[2];
  for (int i = 2; i < n; ++i)
    out[i] = entry(m.lower, l.lower, i) * v[i - 1] + entry(m.diag, l.diag, i) * v[i] +
             entry(m.upper, l.upper, i) * v[i + 1];
  out[n] = entry(m.lower, l.lower, n) * v[n - 1] + entry(m.diag, l.diag, n) * v[n];
}

// The step from tau to tau + dt in the frame's conservative form.  With E^2 M c the amount (the
// sector's E^2 scaling included) and N = 2k M + dM/dt - (D/E^2) K - C, whose columns sum to 0,
// d(E^2 M c)/dt = E^2 N c; Crank-Nicolson on that,
//     e (M1 - dt/2 N1) c1 = (M0 + dt/2 N0) c0,   e = (E1/E0)^2,
// keeps E^2 sum w_i c_i to round-off (without the bottom's outflow).  Inside, M is fixed and
// N = 2k M - (D/E^2) K - C; only the eight end entries carry the two geometries.
// right = M0 + dt/2 N0 (start geometry, bands and FrameStartOfStepEntries()), left = e (M1 -
// dt/2 N1) (end entries from FrameEndOfStepEntries()).
void FormStepBands(double tau, double dt, BandTriple right, BandTriple left, double theta = 0.5) {
  const int n = GlobalGrid().points;
  const double k = LammFrame().xFrameRate, D = LammRun().xCurrentD;
  const double E0 = std::exp(k * tau), E1 = std::exp(k * (tau + dt));
  const double D0 = D / (E0 * E0), D1 = D / (E1 * E1), e = std::exp(2 * k * dt);
  SetFrameEnds(tau);
  EndElementMatricesNow();
  EndElementMatricesAt(tau + dt);
  const BandTriple M = MovingFrameMass(), K = MovingFrameStiffness(), C = MovingFrameConvection();
  const double h = theta * dt, hr = (1 - theta) * dt;
  auto formRow = [&](const double* m, const double* kk, const double* cc, int i) {
    return std::pair{m[i] + hr * (2 * k * m[i] - D0 * kk[i] - cc[i]),
                     e * (m[i] - h * (2 * k * m[i] - D1 * kk[i] - cc[i]))};
  };
  for (int i = 1; i <= n; ++i) {
    std::tie(right.lower[i], left.lower[i]) = formRow(M.lower, K.lower, C.lower, i);
    std::tie(right.diag[i], left.diag[i]) = formRow(M.diag, K.diag, C.diag, i);
    std::tie(right.upper[i], left.upper[i]) = formRow(M.upper, K.upper, C.upper, i);
  }
  right.lower[1] = left.lower[1] = right.upper[n] = left.upper[n] = 0;
  const FrameEndEntries& start = FrameStartOfStepEntries();
  const FrameEndEntries& end = FrameEndOfStepEntries();
  for (int q = 0; q < 8; ++q) {
    int i, j;
    FrameEndEntry(q, n, &i, &j);
    At(right, i, j) += hr * start.massRate[q];
    At(left, i, j) = e * (end.mass[q] - h * (2 * k * end.mass[q] + end.massRate[q] - D1 * end.stiffness[q] -
                                             end.convection[q]));
  }
  RestoreFrameEnds();
}

bool PrecomputeFramePropagator() {
  const int n = GlobalGrid().points;
  const BandTriple left = MovingFramePeriodImplicit();
  FormStepBands(0, LammFrame().xFramePeriod, {pLammRightSub, pLammRightDiag, pLammRightSuper}, left);
  // Factored once: a zero right-hand side solved keeps the factors.
  std::fill(pLammRhs + 1, pLammRhs + n + 1, 0.0);
  const int status = TridiagFactorSolve(left.lower, left.diag, left.upper, pLammRhs, pLammRhs,
                                        MovingFramePeriodGamma(), MovingFramePeriodPivot(), n);
  if (status == kBandSolved) return true;
  ErrorBox(status == kBandFirstPivot ? "Error 1 in tridag" : "Error 2 in tridag", 0);
  LammRun().nLammError = 1;
  return false;
}

void SolveWithFramePropagator(const double* rhs, double* result) {
  TridiagResolve(MovingFramePeriodImplicit().lower, MovingFramePeriodGamma(), MovingFramePeriodPivot(), rhs,
                 result, GlobalGrid().points);
}

// ---- Steps ----------------------------------------------------------------------------------------

void CrankNicolsonMovingHat(double dt, bool wholePeriod) {
  const int n = GlobalGrid().points;
  const double t = LammRun().xLammTime, tau = t - LammFrame().xFrameStartTime;
  double* c = pLammConc;
  const double* old = pLammConcOld;
  if (RampOmega() && LammRun().bAccelerating) {
    LammRun().xCurrentRpm = StepOmegaGlobal(t, dt);
    RebuildSpeedMatrices();
  }
  const bool propagator = (wholePeriod || (dt == LammFrame().xFramePeriod && tau == 0)) &&
                          LammFrame().bFrameStepMode && gPeriod.propagatorReady && !LammRun().bAccelerating &&
                          !bApparentVbar;
  if (propagator) {
    TridiagMatVec(pLammRightSub, pLammRightDiag, pLammRightSuper, old, pLammRhs, n);
    SolveWithFramePropagator(pLammRhs, c);
    DampOverflowAtEnds();
    return;
  }
  const BandTriple left{pLammLeftSub, pLammLeftDiag, pLammLeftSuper};
  const BandTriple right{pLammTransportSub, pLammTransportDiag, pLammTransportSuper};
  // A step from `from` into c over [tau, tau + dt] with implicit weight theta.
  auto step = [&](double start, double length, double theta, const double* from) {
    FormStepBands(start, length, right, left, theta);
    TridiagMatVec(right.lower, right.diag, right.upper, from, pLammRhs, n);
    if (gSystemHook) gSystemHook(left);
    tridag(left.lower, left.diag, left.upper, pLammRhs, c, n);
  };
  if (LammRun().nLammIterations < kDampedStartSteps) {
    // Two fully implicit half steps: Crank-Nicolson would carry the sharp start at the meniscus
    // (the bottom for flotation) on, undamped, into the long steps that follow.
    step(tau, 0.5 * dt, 1.0, old);
    if (!LammRun().nLammError) step(tau + 0.5 * dt, 0.5 * dt, 1.0, c);
  } else {
    step(tau, dt, 0.5, old);
  }
  if (LammRun().nLammError) {
    std::copy(old + 1, old + n + 1, c + 1);
    return;
  }
  DampOverflowAtEnds();
}

void AcceptMovingHatStep() {
  ++LammRun().nLammIterations;
  LammRun().xLammTime += LammRun().xLammDt;
  if (gLandsOnTarget) LammRun().xLammTime = LammRun().xLammTargetTime;
  gLandsOnTarget = false;
  if (LammRun().bAccelerating && LammRun().xLammTime >= LammRun().xAccelEndTime) {
    LammRun().xCurrentRpm = StepOmegaGlobal(LammRun().xLammTime, LammRun().xLammDt);
    RebuildSpeedMatrices();
    LammRun().bAccelerating = 0;
  }
  if (bTrackTotalAmount) LammRun().xLammTotalAmount = MovingHatTotalAmount();
}

void ReestablishMovingFrame() {
  const int n = GlobalGrid().points;
  const double tau = LammRun().xLammTime - LammFrame().xFrameStartTime;
  SetFrameEnds(tau);
  ReestablishFrameProfile(pLammConc, pLammFEWork, n, std::exp(LammFrame().xFrameRate * tau), Meniscus, Bottom,
                          LammFrame().xFrameRate >= 0, LammRun().xCurrentS, LammRun().xCurrentD,
                          MovingFrameEndWeights());
  std::copy(pLammConc + 1, pLammConc + n + 1, pLammConcOld + 1);
  RestoreFrameEnds();
  LammFrame().xFrameStartTime = LammRun().xLammTime;
  ++LammFrame().nFrameShifts;
}

double StepLammMovingHat() {
  const double t = LammRun().xLammTime;
  const bool first = LammRun().nLammIterations == 0;
  gLandsOnTarget = false;
  double dt;
  if (!LammFrame().bFrameStepMode) {
    if (AtFrameEnd(t)) ReestablishMovingFrame();
    dt = LammFrame().xFrameDt;
    if (t + dt > LammFrame().xFrameStartTime + LammFrame().xFramePeriod)
      dt = LammFrame().xFrameStartTime + LammFrame().xFramePeriod - t;
    dt = AccelerationLimit(t, dt);
    SaveProfile();
    ClipToTarget(t, dt);
    if (dt == 0) {
      LammRun().xLammDt = 1;
      return 1;
    }
    CrankNicolsonMovingHat(dt);
    if (LammRun().nLammError) return 1;
    LammRun().xLammDt = dt;
    AcceptMovingHatStep();
    return first ? dt : 1;
  }
  dt = ChooseWholePeriodStep(t);
  SaveProfile();
  if (dt == 0) {
    LammRun().xLammDt = 1;
    gLandsOnTarget = false;
    return 1;
  }
  const bool whole = gPeriod.wholeInUse && dt == LammFrame().xFramePeriod;
  CrankNicolsonMovingHat(dt, whole);
  if (LammRun().nLammError) return 1;
  dt = RepairLeavingEnd(t, dt);
  if (LammRun().nLammError) return 1;
  LammRun().xLammDt = dt;
  AcceptMovingHatStep();
  if ((whole && gPeriod.wholeInUse) || AtFrameEnd(LammRun().xLammTime)) ReestablishMovingFrame();
  return 1;
}

// ---- The solution ---------------------------------------------------------------------------------

void SolveLammMovingHat() { SolveLammMovingHat(StoredGlobalSolverOptions()); }

void SolveLammMovingHat(const GlobalSolverOptions& options) {
  if (bVariableSpeed || !FrameArraysPresent()) return;
  const SolverOptionsHold hold(gOptions, options);
  // The frame's steps are fixed fractions of its period: the step option plays no part.
  const double sGrid = !options.autoSGrid      ? options.sGridValue
                       : bInhomogeneousSolvent ? ScaleByMeanSolventFactors(LammRun().xCurrentS)
                                               : LammRun().xCurrentS;
  if (options.autoSGrid) xAutoSGridValue = sGrid;  // the frame the solution used
  const FrameSolutionHold frame(sGrid, options.autoSGrid);
  double fraction = xDtMaxRelIncrease;
  if (std::fabs(sGrid) < 1 && fraction >= 1) fraction = 0.1;
  LammRun().xLammChange = 1.0f;
  LammRun().xLammLastStepDt = 0;
  LammRun().nLammError = LammRun().nLammError2 = 0;
  if (bInhomogeneousSolvent) {
    BuildMovingFrameGrid();
    InitLocalSolventFactors(pLammFEWork);
  }
  BuildMovingFrameMatrices();
  LammRun().xLammDt = 1;
  gPeriod = PeriodSteps{};
  if (bSimulateCosolute && !InitCosoluteGradient()) return;
  const double P = LammFrame().xFramePeriod;
  LammFrame().xFrameDt = sGrid != 0 ? fraction * P : fraction;
  LammFrame().bFrameStepMode = 0;
  if (LammFrame().xFrameDt >= P) {
    LammFrame().xFrameDt = P;
    LammFrame().bFrameStepMode = 1;
    gPeriod.firstPending = true;
    gPeriod.propagatorReady = PrecomputeFramePropagator();
    if (!gPeriod.propagatorReady) return;
  }
  InitDepletionWatch();
  const bool movingSolvent = bInhomogeneousSolvent && bApparentVbar;
  RunGlobalSolution(
      [&](double* dt0) {
        *dt0 = LammRun().xLammDt;
        if (bSimulateCosolute) CosoluteRun().xCosoluteTime = LammRun().xLammTime;
        const int iterations = LammRun().nLammIterations;
        const double start = LammRun().xLammTime;
        const double change = StepLammMovingHat();
        if (LammRun().nLammError || LammRun().nLammError2) return change;
        if (gObserver && LammRun().nLammIterations != iterations)
          gObserver(LammRun().xLammTime, LammRun().xLammTime - start, LammFrame().nFrameShifts);
        if (bSimulateCosolute) StepCosoluteGradient(RampOmega());
        if (movingSolvent) {
          UpdateLocalSolventFactors(pLammFEWork);
          RebuildSpeedMatrices();
        }
        if (IsWatchedPointDepleted()) StopGlobalSolutionEarly();
        return change;
      },
      options);
}
