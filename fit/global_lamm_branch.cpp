// A Lamm solution of the global solvers for one discrete species: its set-up, the solution by the
// selected engine, the retries of a failed ideal species with other numerical settings, and the
// messages of a solution that still fails.

#include <cmath>
#include <utility>

#include "fit/back_diffusion.h"
#include "fit/discrete_evaluation.h"
#include "fit/evaluation_steps.h"
#include "fit/global_path.h"
#include "fit/global_solver_entries.h"
#include "fit/globals.h"
#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/lamm_live_view.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "lammsystems/model_grid.h"
#include "numerics/globals.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"

namespace {

// The start time of the species' first attempt, which its retries start from again.
double gStartTime = 0;

// The solution of an ideal species by the engine of the options, the moving grid brought to its
// time when asked; with a speed profile of several speeds only the message.  True when a solver
// ran.
bool SolveIdealSpecies(const GlobalSolverOptions& options, bool updateMovingGrid) {
  if (bVariableSpeed) {
    EvaluationMessage("ERROR in simulation", "Cannot account for variable rotor speed in this model!");
    return false;
  }
  const GlobalSolverEntries& e = GetGlobalSolverEntries();
  if (!options.movingFrame) return RunEntry(e.solveLammClaverie, options, "SolveLammClaverie");
  if (!RunEntry(e.solveLammMovingHat, options, "SolveLammMovingHat")) return false;
  if (updateMovingGrid) RunEntry(e.updateMovingGridRadii, "UpdateMovingGridRadii");
  return true;
}

// Component 1 sedimenting non-ideally: the concentration-dependent solver of the engine of the
// options with the species as the non-ideal model's single species, the arrays then made for the
// ideal model again.
bool SolveNonidealComponent(const GlobalSolverOptions& options, double s, double D) {
  // The component's s and D are what the non-ideal model's s1 and D1 hold afterwards.
  xNonidealS1 = static_cast<float>(s);
  xNonidealD1 = static_cast<float>(D);
  GlobalSolverOptions nonideal = options;
  nonideal.species.single = true;
  nonideal.species.s1 = static_cast<float>(s);
  nonideal.species.D1 = static_cast<float>(D);
  const GlobalSolverEntries& e = GetGlobalSolverEntries();
  const int setSize = GlobalGrid().points;
  SizeConcDepGrid(nonideal);
  const bool ran = options.movingFrame
                       ? RunEntry(e.solveLammConcDepMovingHat, nonideal, "SolveLammConcDepMovingHat")
                       : RunEntry(e.solveLammConcDepClaverie, nonideal, "SolveLammConcDepClaverie");
  ReleaseModelGrid(setSize);
  ResizeLammArrays(setSize, options);
  return ran;
}

// Everything a repeated attempt starts from: the loading profile, the rotor at rest, the first
// scan, the first step, and nothing of the failed attempt in the rows.
void StartRetry(const ScanSetView& scans, int c) {
  BuildLoadingProfile(DiscreteEval().pComponentAmplitude[c], DiscreteEval().xCurrentFraction);
  if (DiscreteEval().output.rampOmega) {
    LammRun().bAccelerating = 1;
    if (LammRun().xAccelEndTime < 10) {
      LammRun().bAccelerating = 0;
      LammRun().xAccelEndTime = 0;
    }
  }
  LammRun().nLammIterations = 0;
  LammRun().xLammTime = gStartTime;
  LammRun().iLammOutputScan = 1;
  LammRun().xLammOutputTime = ScanOutputTime(scans, 1, DiscreteEval().output);
  LammRun().xLammTargetTime = LammRun().xLammOutputTime;
  LammRun().bLammTargetTime = 1;
  bStopRequest = 0;
  LammRun().xLammDt = LammRun().xInitialDt;
  LammRun().bLammRunning = 1;
  LammRun().nLammError = LammRun().nLammError2 = 0;
  DiscardSolution(scans, c);
}

// Attempts 2, 3 and the last of a failed ideal species, all without grid truncation.
void RetryFailedSolution(const ScanSetView& scans, const GlobalSolverOptions& options, int c, double s,
                         double D) {
  GlobalSolverOptions retry = options;
  retry.truncateGrid = false;
  StartRetry(scans, c);
  SolveIdealSpecies(retry, true);
  if (SolutionFailed() && !options.movingFrame) {
    // The moving frame, at the size the automatic grid found for it ...
    GlobalSolverOptions frame = retry;
    frame.movingFrame = true;
    frame.staticGrid = false;
    nLammGrid = ClampGridSize(DiscreteEval().xMovingGridPoints, nGridUpperLimit);
    ResizeLammArrays(GlobalGrid().points, frame);
    StartRetry(scans, c);
    SolveIdealSpecies(frame, true);
    // ... and back to the static grid at its own size, with adaptive steps from now on, as a
    // change of engine leaves the static grid.
    bFixedDt = 0;
    retry.staticGrid = true;
    retry.fixedDt = false;
    if (bOptimizeGridSpacing && CanShutOffBackDiffusion(scans, s, D) && !bZoneCentrifugation) {
      // Below the smallest allowed size a grid cannot be adapted: it is adapted from that size.
      nLammGrid = ClampGridSize(DiscreteEval().xStaticGridPoints, 1 << 20);
      AdaptStaticGridSize(DiscreteEval().xFirstFitRadius, retry);
    } else {
      nLammGrid = ClampGridSize(DiscreteEval().xStaticGridPoints, nGridUpperLimit);
      ResizeLammArrays(GlobalGrid().points, retry);
    }
  }
  if (SolutionFailed()) {
    StartRetry(scans, c);
    GlobalSolverOptions repair = retry;
    repair.repairMeniscusConc = true;
    SolveIdealSpecies(repair, true);
  }
}

}  // namespace

void PrepareSolution(const ScanSetView& scans, bool startOffset, bool resetAcceleration) {
  LammRun().xCurrentRpm = LastScanHeader(scans).fRpm;
  LammRun().bLammRunning = 1;
  LammRun().nLammIterations = 0;
  LammRun().xLammTime = bExperimentalInitialDistribution ? InitScanHeader.dTime : 0;
  if (startOffset && bSedTimeOffset) LammRun().xLammTime = xSimStartTime;
  gStartTime = LammRun().xLammTime;
  LammRun().iLammOutputScan = DiscreteEval().nFirstSimulatedScan;
  LammRun().xLammOutputTime = ScanOutputTime(scans, LammRun().iLammOutputScan, DiscreteEval().output);
  bStopRequest = 0;
  LammRun().xLammTargetTime = LammRun().xLammOutputTime;
  LammRun().bLammTargetTime = 1;
  LammRun().xLammDt = LammRun().xInitialDt;
  LammRun().pLammOwnerWindow = GetLammLiveView();
  if (resetAcceleration && DiscreteEval().output.rampOmega)
    LammRun().bAccelerating = LammRun().xAccelEndTime < 10 ? 0 : 1;
  xDtMaxRelIncrease = xFixedDt;
  xDtMinRelIncrease = 0.05 * xFixedDt;
  xDtTargetRelIncrease = 0.2 * xFixedDt;
  LammRun().xMaxLammDt = 500;
  LammRun().nLammError = LammRun().nLammError2 = 0;
  // The per-step output routes each scan's profile where the linear step or the fit rows want it.
  LammGlobalOutputTargets targets;
  targets.route = ComponentGridRows() ? LammProfileRoute::kComponentGridRows : LammProfileRoute::kScanRows;
  targets.updateMovingGridRadii = GetGlobalSolverEntries().updateMovingGridRadii;
  targets.cosoluteProfile = !FitRun().bFitInProgress;
  targets.scans = scans;
  SetLammGlobalOutputTargets(std::move(targets));
}

GlobalSolverOptions EvaluationSolverOptions() {
  GlobalSolverOptions options = StoredGlobalSolverOptions();
  options.output = DiscreteEval().output;
  return options;
}

bool SolutionFailed() { return LammRun().nLammError || LammRun().nLammError2; }

void ReportSolutionErrors(bool discretizationEveryTime) {
  if (LammRun().nLammError) ReportSimulationError(3);
  if (LammRun().nLammError2) ShowDiscretizationWarning(discretizationEveryTime);
}

void SimulateLammSpecies(const ScanSetView& scans, int c, double s, double D) {
  bBackDiffusionNegligible = CanShutOffBackDiffusion(scans, s, D);
  if (!bBackDiffusionNegligible && !bExperimentalInitialDistribution && !bZoneCentrifugation && s > 0) {
    // The equilibrium profile exp(sigma r^2) the species approaches: the grid resolves it at the
    // bottom.
    const double T = LastScanHeader(scans).fTemperature + 273.15;
    const double omega = LastScanOmega(scans);
    const double buoyantMass = s * 1e-13 * T * RGAS / D;
    RefineStaticGridTowardBottom(buoyantMass * omega * omega / ((2 * RGAS_EQUILIBRIUM) * T));
  }
  PrepareSolution(scans, true, true);
  PrepareSolutionRows(scans, c);

  // The options of this species' solution, from the engine and options the evaluation chose.
  const GlobalSolverOptions options = EvaluationSolverOptions();
  const bool nonideal = c == 1 && bNonidealComponent1;
  const bool ran = nonideal ? SolveNonidealComponent(options, s, D) : SolveIdealSpecies(options, false);
  // A non-ideal component 1 is not retried: the ideal solvers would change its model.
  if (ran && !nonideal && !bExperimentalInitialDistribution && !bDLSData && !bEquilibriumData &&
      SolutionFailed())
    RetryFailedSolution(scans, options, c, s, D);
  if (ran && options.movingFrame)
    RunEntry(GetGlobalSolverEntries().updateMovingGridRadii, "UpdateMovingGridRadii");
  if (SolutionFailed()) DiscardSolution(scans, c);
  ReportSolutionErrors(false);
  LammRun().pLammOwnerWindow = nullptr;
}
