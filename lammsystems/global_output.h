#pragma once
// The frame every global-state Lamm solver runs in (the moving-frame, static-grid,
// concentration-dependent and reacting-system solvers): the effective rotor speed of a step while
// the rotor accelerates, the status texts, the per-step output that takes each scan's profile at
// its time and hands it to the evaluation's rows, and the shared early stop.
//
// Contract of a solution: the caller (an evaluation) fills the running-solution state of
// lammsystems/globals.h (bLammRunning 1, the rotor, the output schedule iLammOutputScan,
// xLammOutputTime, xLammTargetTime with bLammTargetTime, the step controls), installs where the
// profiles go (SetLammGlobalOutputTargets), puts the loading profile into pLammConc on the grid
// pLammRadius (lamm/globals.h), clears bStopRequest and calls a solver.  The solver runs
// RunGlobalSolution with its step: after every step the per-step output takes the profile when
// xLammTime has reached xLammOutputTime, arms xLammTargetTime for the next scan (a step must land
// on it while bLammTargetTime is set) and clears bLammRunning after the last scan; a key press
// seen at an output ends the solution with bStopRequest set.  Afterwards the caller reads
// nLammError and nLammError2.
//
// Times in s, rotor speeds in rpm, radii in cm; arrays 1-based.  Scans are addressed by their
// time-order position (pnScanOrder, scandata/globals.h) or, where named so, by file index.
//
// Thread: GUI thread only; the status texts and live curves go to pLammOwnerWindow directly.

#include <functional>
#include <optional>

#include "lamm/lamm_engine_options.h"
#include "scandata/scan_set_view.h"

// ---- Rotor speed ----------------------------------------------------------------------------------
// The effective speed (rpm) of a step from t to t + dt: with xAccelEndTime below 10 s, or from
// xAccelEndTime on, xPlateauRpm (bAccelerating cleared); otherwise the root mean square of the
// ramp's speeds a t and a (t + dt), a = xAccelRate (rpm/s), at most xPlateauRpm.
double StepOmegaGlobal(double t, double dt);

// ---- Status texts ---------------------------------------------------------------------------------
// Drawn at x = 10 into pLammOwnerWindow (its status service), nothing without one: "dt = %f sec  "
// (y 70), "#it = %d   " (90), "t = %.0f sec  " or with bTrackTotalAmount "t = %.0f sec (M=%f) "
// with xLammTotalAmount (110), "ri=%f  " with value (130).
void ShowLammDt();
void ShowLammIterations();
void ShowLammTime();
void ShowLammChange(float value);

// ---- Where the profiles go ------------------------------------------------------------------------
enum class LammProfileRoute {
  // Interpolated onto the scan's own radii into ppScanSpeciesSignal and added to ppScanFit; the
  // scan's fit curve is drawn at once in the component's colour (LammSpeciesColour).
  kScanRows,
  // Interpolated onto the common grid (pGridRadius) into ppComponentGridSignal[nCurrentComponent]
  // (a linear parameter is solved).
  kComponentGridRows,
  // Handed to storeKernel (the continuous models: the kernel of the current grid point).
  kKernel,
};
struct LammGlobalOutputTargets {
  LammProfileRoute route = LammProfileRoute::kScanRows;
  // kKernel: data scan `scan` (file index) takes profile[1..n] on radius[1..n].
  std::function<void(int scan, const double* radius, const double* profile, int n)> storeKernel;
  // With the moving frame (the solution's engine, RunGlobalSolution): brings pLammRadius to
  // xLammTime.
  std::function<void()> updateMovingGridRadii;
  // The co-solute profile of an inhomogeneous solvent may be shown and saved with each scan: no
  // fit runs and, for a distribution, this is its first kernel (the evaluation decides).
  bool cosoluteProfile = false;
  // The scans the profiles go to (their radii, point counts, times and time order), which the
  // evaluation that installs the targets runs on; it takes the view out again before it returns,
  // as a view must not outlive a load.  Without one, the set loaded now.
  std::optional<ScanSetView> scans;
};
// Installs the targets of the next solutions and returns the previous ones.
LammGlobalOutputTargets SetLammGlobalOutputTargets(LammGlobalOutputTargets targets);
const LammGlobalOutputTargets& GetLammGlobalOutputTargets();

// The time at which the scan at time-order position pos is output: its recorded time with a ramped
// rotor (output.rampOmega) and no light-scattering data, else its analysis time; 0 outside
// 1..Count().  Without a view but with options: the set loaded now.  Without either: the scans and
// options of the solution under way (between solutions the targets' scans, else the loaded set,
// and the stored options).
double ScanOutputTime(const ScanSetView& scans, int pos, const LammOutputOptions& output);
double ScanOutputTime(int pos, const LammOutputOptions& output);
double ScanOutputTime(int pos);

// ---- The solution ---------------------------------------------------------------------------------
// The per-step output, called after every step with the change the step returned.  In order:
// status texts (while bComputing); nothing more before xLammOutputTime; a key poll (unless
// bABComplex and bFluxTableOwnsKeys); the moving grid brought up to date; with bABComplex the
// reacting system's signal recomputed from its free profiles (UpdateReactingSignal) and free A
// (blue), free B (green) and the complex (red) drawn over the live plot; the profile of the scan
// taken whole, or, with the scan time resolution of absorbance data (bSimulateTimeResolution,
// xScannerSpeed > 0), composed over 100 segments of tau = T / 100, T = (Bottom - Meniscus) /
// (xScannerSpeed / 60): segment j holds the grid points below Meniscus + (j + 1) tau xScannerSpeed
// / 60 not taken before, at time xLammOutputTime + j tau, segment 99 the rest; a complete profile
// is averaged over the radial resolution (absorbance, not intensity, data with
// bSimulateRadialResolution) on its target's radii and routed; with a co-solute running
// (bInhomogeneousSolvent, bSimulateCosolute, the targets' cosoluteProfile) its profile is drawn in
// blue over the live plot (bPlotCosoluteData) and written (bSaveCosoluteData) as a scan file in the
// temp folder under the file name of the data scan, with the comment "component 2" and the scan's
// header; then the schedule moves on.
void EachIterationOutputGlobal(double change);

// One global solution: the error codes cleared, xLammChange 1, xLammLastStepDt 0 and the shared
// stop's record emptied; then, while bLammRunning is set and no error code, step() takes one step
// (accepting it, advancing xLammTime and nLammIterations, setting xLammTotalAmount) and returns its
// change, with dt0 the length the step started with.  After each step: xLammChange = change, the
// per-step output, xLammChange /= dt0, and the shared early stop (lamm/equilibrium_stop.h with
// xLammStopThreshold).  When a stop rule or the depletion watch (StopGlobalSolutionEarly) ends the
// solution before the last scan, and no key and no error ended it, the scans not output yet (the
// rest of a scan being composed too) take the final profile through the same routing.
// The engine of the options tells the per-step output whether the grid moves (the moving frame:
// pLammRadius is brought to each output's time), and their output options the scans' times and
// whether the profiles are absorbance data (the optics' corrections); without options, the stored
// engine, rotor option and data kind count.
void RunGlobalSolution(const std::function<double(double* dt0)>& step, const LammEngineOptions& options);
void RunGlobalSolution(const std::function<double(double* dt0)>& step);
// A solver's own stop rule or depletion watch ends the solution here (bLammRunning cleared).
void StopGlobalSolutionEarly();
