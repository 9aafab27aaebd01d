/*
 * Drives a global solution step by step and turns the solver's profiles into output for the data
 * scans. RunGlobalSolution calls the step function until a flag in LammRun() ends the loop; after
 * a good step EachIterationOutputGlobal checks whether the output time is reached, composes the
 * scan in pLammConcSaved, routes it as gTargets says and schedules the next scan. The progress of
 * composition and the reasons for ending are kept in file-local state that each run resets.
 * RunGlobalSolution does not set bLammRunning, the first output scan or its time, so the caller
 * must do so beforehand.
 */
#include "lammsystems/global_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lamm/cosolute_gradient.h"
#include "lamm/equilibrium_stop.h"
#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/lamm_live_view.h"
#include "lamm/radial_resolution.h"
#include "lamm/run_guard.h"
#include "lammsystems/globals.h"
#include "lammsystems/inhomogeneous_solvent.h"
#include "lammsystems/reacting_solver.h"
#include "numerics/interpolation.h"
#include "platform/core/computation_state.h"
#include "platform/core/gui_thread.h"
#include "platform/core/interrupt.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "scandata/scan_header.h"
#include "scandata/scan_set_view.h"
#include "scandata/scanfile_format.h"

namespace {

// Radial pieces of equal width into which a scan is cut under time resolution, each taken from a
// later moment of the solution.
constexpr int kScanSegments = 100;

LammGlobalOutputTargets gTargets;

// The scan being composed segment by segment (scan time resolution).
struct ScanComposition {
  int segments = 0;   // segments taken of the current scan
  int lastIndex = 0;  // last grid index taken
  double offset = 0;  // time of the last segment taken after the scan's time
  void Reset() { *this = ScanComposition(); }
};
ScanComposition gScan;

QuietStepRecord gQuietSteps;
// Set by StopGlobalSolutionEarly alone, so that FinalProfileToRemainingScans can tell this ending
// from a key press, an error or a finished schedule.
bool gStoppedEarly = false;
// The engine of the solution under way (null between solutions: the stored engine counts).
const LammEngineOptions* gEngine = nullptr;
bool GridMoves() { return gEngine ? gEngine->movingFrame : bMovingHatAlgorithm != 0; }
// True once the last scan has been routed. With bKeepFinalProfile the run continues after that,
// without further scan output.
bool gAllScansOutput = false;

std::string Format(const char* format, double value) {
  char text[96];
  // A %f of a huge value can need over 300 characters; snprintf cuts it to fit the buffer.
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void DrawStatus(int y, const std::string& text) {
  if (LammRun().pLammOwnerWindow) LammRun().pLammOwnerWindow->DrawStatusText(10, y, text);
}

// The rotor option and data kind of the solution under way (between solutions: the stored ones).
LammOutputOptions OutputOptions() { return gEngine ? gEngine->output : StoredLammOutputOptions(); }
bool TimeResolutionOn() {
  // The speed must be positive because the duration of a segment is found by dividing by it.
  return xScannerSpeed > 0 && OutputOptions().absorbanceOptics && bSimulateTimeResolution;
}
bool RadialResolutionOn() {
  return OutputOptions().absorbanceOptics && !bIntensityData && bSimulateRadialResolution;
}

// The scans of the solution under way: those its targets name, else the set loaded now.
ScanSetView SolutionScans() { return gTargets.scans ? *gTargets.scans : LoadedScans(); }

// The fit row of data scan k drawn over the data plot in the component's colour.
void DrawFitCurve(const ScanSetView& scans, int k) {
  LammLiveView* view = LammRun().pLammOwnerWindow;
  if (!view || !bComputing) return;
  CWINPlot* plot = view->LivePlot();
  const int n = scans.Points(k);
  if (!plot || n < 1) return;
  int red, green, blue;
  LammSpeciesColour(LammRun().nCurrentComponent, &red, &green, &blue);
  // The arrays are 1-based; the ranges from + 1 to + n + 1 copy exactly the n used values.
  view->PlayLiveCurve(plot, std::vector<float>(scans.Radius(k) + 1, scans.Radius(k) + n + 1),
                      std::vector<float>(ppScanFit[k] + 1, ppScanFit[k] + n + 1), red, green, blue);
}

// The reacting system's signal brought up to date and its free A (blue), free B (green) and complex
// (red) drawn over the data plot.
void ShowReactingProfiles() {
  if (!ppReactingSystemSet[kReactA] || !ppReactingSystemSet[kReactAB]) return;
  // Comes before the plot check, so the signal is refreshed even when there is nothing to draw on.
  UpdateReactingSignal();
  LammLiveView* view = LammRun().pLammOwnerWindow;
  CWINPlot* plot = view ? view->LivePlot() : nullptr;
  if (!plot) return;
  const int n = GlobalGrid().points;
  const std::vector<float> r(pLammRadius + 1, pLammRadius + n + 1);
  const int roles[3] = {kReactA, kReactB, kReactAB};
  const int colours[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
  for (int c = 0; c < 3; ++c) {
    const double* p = ppReactingSystemSet[roles[c]];
    view->PlayLiveCurve(plot, r, std::vector<float>(p + 1, p + n + 1), colours[c][0], colours[c][1],
                        colours[c][2]);
  }
}

// pLammScanProfile, complete, to the consumer of data scan k.
void RouteScanProfile(const ScanSetView& scans, int k) {
  const int n = GlobalGrid().points;
  switch (gTargets.route) {
    case LammProfileRoute::kKernel:
      // This consumer gets the profile on the solver's own grid, with neither interpolation nor
      // radial averaging.
      if (gTargets.storeKernel) gTargets.storeKernel(k, pLammRadius, pLammConcSaved, n);
      return;
    case LammProfileRoute::kComponentGridRows: {
      const int c = LammRun().nCurrentComponent;
      // A component outside 1 to 4, or one without a row for this scan, is passed over silently.
      if (c < 1 || c > 4 || !ppComponentGridSignal[c] || !ppComponentGridSignal[c][k]) return;
      float* row = ppComponentGridSignal[c][k];
      InterpolateCurveFD(nGridPoints, pGridRadius, row, n, pLammRadius, pLammConcSaved);
      if (RadialResolutionOn())
        AverageOverRadialResolution(nGridPoints, xRadialConvolutionRange, pGridRadius, row);
      return;
    }
    case LammProfileRoute::kScanRows: {
      if (!ppScanSpeciesSignal || !ppScanSpeciesSignal[k]) return;
      float* species = ppScanSpeciesSignal[k];
      const int points = scans.Points(k);
      InterpolateCurveFD(points, scans.Radius(k), species, n, pLammRadius, pLammConcSaved);
      if (RadialResolutionOn())
        AverageOverRadialResolution(points, xRadialConvolutionRange, scans.Radius(k), species);
      // The fit row accumulates over the species and is not cleared here. Routing the same scan
      // twice for one species would count it twice.
      for (int p = 1; p <= points; ++p) ppScanFit[k][p] += species[p];
      DrawFitCurve(scans, k);
      return;
    }
  }
}

// The co-solute's profile at the time of data scan k: drawn and saved as asked.
void OutputCosoluteProfile(const ScanSetView& scans, int k) {
  const CosoluteGradient* g = GlobalCosoluteGradient();
  if (!g || !bInhomogeneousSolvent || !bSimulateCosolute || !gTargets.cosoluteProfile) return;
  // The co-solute has its own grid of m points, independent of the solver's grid size.
  const int m = g->m;
  std::vector<float> r(static_cast<std::size_t>(m) + 1), c(static_cast<std::size_t>(m) + 1);
  for (int i = 1; i <= m; ++i) {
    r[i] = static_cast<float>(g->r[i]);
    c[i] = static_cast<float>(g->c[i]);
  }
  LammLiveView* view = LammRun().pLammOwnerWindow;
  CWINPlot* plot = view ? view->LivePlot() : nullptr;
  if (bPlotCosoluteData && plot)
    view->PlayLiveCurve(plot, std::vector<float>(r.begin() + 1, r.end()),
                        std::vector<float>(c.begin() + 1, c.end()), 0, 0, 255);
  if (bSaveCosoluteData && ppScanFileName && ppScanFileName[k] && scans.HasHeaders() &&
      !szTempFolder.empty()) {
    // No separator is inserted, so szTempFolder must already end with one for the file to land in
    // that folder.
    const std::string path = szTempFolder + ppScanFileName[k];
    WriteScanFile(path.c_str(), m, r.data(), c.data(), nullptr, "component 2", scans.Header(k).bTimeCorrected,
                  &scans.Header(k));
  }
}

// Composes the current scan's profile; true when it is complete.
bool ComposeScanProfile() {
  const int n = GlobalGrid().points;
  // Without time resolution the whole scan is one snapshot, taken at the first step that reaches
  // the output time.
  if (!TimeResolutionOn()) {
    std::copy(pLammConc + 1, pLammConc + n + 1, pLammConcSaved + 1);
    return true;
  }
  const double speed = xScannerSpeed / 60.0;  // cm/s
  // With Meniscus 6.0, Bottom 7.2 and xScannerSpeed 6 the scanner covers 0.1 cm/s, so each segment
  // is 0.012 cm wide and tau is 0.12 s.
  const double tau = (Bottom - Meniscus) / speed / kScanSegments;
  const int j = gScan.segments;
  // The first segment is taken at once; each later one waits for another tau. The 1e-10 absorbs
  // rounding when the solver lands on the target time. A call takes at most one segment, even if
  // the step was longer than tau.
  if (j > 0 && LammRun().xLammOutputTime + gScan.offset + tau - 1e-10 > LammRun().xLammTime)
    return false;  // not yet
  const bool last = j == kScanSegments - 1;
  const double outer = Meniscus + (j + 1) * tau * speed;
  int i = gScan.lastIndex + 1;
  // The last segment ignores outer and takes all points left, so rounding cannot leave out the
  // points at the bottom.
  for (; i <= n && (last || pLammRadius[i] < outer); ++i) pLammConcSaved[i] = pLammConc[i];
  gScan.lastIndex = i - 1;
  if (j == 0) {
    // Removes what the previous scan left beyond the first segment.
    std::fill(pLammConcSaved + i, pLammConcSaved + n + 1, 0.0);
    // A step may overshoot the scan's time, and the later segments count from the moment actually
    // used. For a scan at 1000 s met at 1000.5 s the offset is 0.5, and with tau = 0.12 the second
    // segment is due at 1000.62 s.
    gScan.offset = LammRun().xLammTime - LammRun().xLammOutputTime;
  } else {
    // Adds the nominal tau rather than the time reached, so overshoots of later steps do not pile
    // up.
    gScan.offset += tau;
  }
  gScan.segments = j + 1;
  return last;
}

// The schedule after a complete scan: the next scan's time, or the end of the output.
void AdvanceSchedule(const ScanSetView& scans) {
  gScan.Reset();
  if (LammRun().iLammOutputScan < scans.Count()) {
    ++LammRun().iLammOutputScan;
    LammRun().xLammOutputTime = ScanOutputTime(scans, LammRun().iLammOutputScan, OutputOptions());
    // The target time asks the solver to land on the next scan's time instead of stepping over it.
    LammRun().xLammTargetTime = LammRun().xLammOutputTime;
    LammRun().bLammTargetTime = 1;
    return;
  }
  gAllScansOutput = true;
  if (bKeepFinalProfile) {
    // Steps that end before this time leave EachIterationOutputGlobal right after the status
    // display.
    LammRun().xLammOutputTime = 1e8;
    LammRun().bLammTargetTime = 0;
  } else {
    LammRun().bLammRunning = 0;
  }
}

// After an early stop: the scans not output yet take the final profile (the scan being composed
// keeps what it took and takes the rest).
void FinalProfileToRemainingScans(const ScanSetView& scans) {
  // After a key press or an error the remaining scans are left as they are; only an early stop
  // justifies using the final profile for them.
  if (!gStoppedEarly || gAllScansOutput || bStopRequest || LammRun().nLammError || LammRun().nLammError2)
    return;
  if (!nLammArraysAllocated || LammRun().iLammOutputScan < 1 || scans.Count() < 1) return;
  // The consumers read pLammRadius, so a moving grid has to be brought up to date before the
  // routing.
  if (GridMoves() && gTargets.updateMovingGridRadii) gTargets.updateMovingGridRadii();
  const int n = GlobalGrid().points;
  // If the scan under way has taken points 1 to 40, only 41 to n are filled from the final
  // profile.
  const int from = TimeResolutionOn() ? gScan.lastIndex + 1 : 1;
  std::copy(pLammConc + from, pLammConc + n + 1, pLammConcSaved + from);
  for (int pos = LammRun().iLammOutputScan; pos <= scans.Count(); ++pos) {
    // The first scan handled may be partly composed and was completed above; each later one takes
    // the full final profile.
    if (pos > LammRun().iLammOutputScan) std::copy(pLammConc + 1, pLammConc + n + 1, pLammConcSaved + 1);
    RouteScanProfile(scans, scans.ByTime(pos));
  }
  LammRun().iLammOutputScan = scans.Count();
  gAllScansOutput = true;
  gScan.Reset();
}

}  // namespace

double StepOmegaGlobal(double t, double dt) {
  // A ramp that ends before 10 s is ignored, and the plateau speed holds from the start.
  if (LammRun().xAccelEndTime < 10 || t >= LammRun().xAccelEndTime) {
    LammRun().bAccelerating = 0;
    return LammRun().xPlateauRpm;
  }
  const double a = LammRun().xAccelRate;
  // The root mean square of the speeds at both ends of the step, since the centrifugal field goes
  // with the square of the speed. With 200 rpm/s, t = 10 and dt = 1 the ends are 2000 and 2200
  // rpm, which gives about 2102.
  const double rpm = std::sqrt(0.5 * ((a * t) * (a * t) + (a * (t + dt)) * (a * (t + dt))));
  // Caps a step that runs across the end of the ramp.
  return std::min(rpm, LammRun().xPlateauRpm);
}

void ShowLammDt() { DrawStatus(70, Format("dt = %f sec  ", LammRun().xLammDt)); }

void ShowLammIterations() {
  char text[48];
  std::snprintf(text, sizeof text, "#it = %d   ", LammRun().nLammIterations);
  DrawStatus(90, text);
}

void ShowLammTime() {
  char text[96];
  if (bTrackTotalAmount)
    std::snprintf(text, sizeof text, "t = %.0f sec (M=%f) ", LammRun().xLammTime, LammRun().xLammTotalAmount);
  else
    std::snprintf(text, sizeof text, "t = %.0f sec  ", LammRun().xLammTime);
  DrawStatus(110, text);
}

void ShowLammChange(float value) { DrawStatus(130, Format("ri=%f  ", value)); }

LammGlobalOutputTargets SetLammGlobalOutputTargets(LammGlobalOutputTargets targets) {
  // After the swap the parameter holds the previous targets, which the caller can use to restore
  // them.
  std::swap(gTargets, targets);
  return targets;
}

const LammGlobalOutputTargets& GetLammGlobalOutputTargets() { return gTargets; }

double ScanOutputTime(int pos) { return ScanOutputTime(SolutionScans(), pos, OutputOptions()); }

double ScanOutputTime(int pos, const LammOutputOptions& output) {
  return ScanOutputTime(LoadedScans(), pos, output);
}

double ScanOutputTime(const ScanSetView& scans, int pos, const LammOutputOptions& output) {
  // pos counts the scans in time order; ByTime turns it into the number of the data scan. A
  // position out of range gives time 0.
  if (pos < 1 || pos > scans.Count()) return 0;
  const ScanHeader& h = scans.Header(scans.ByTime(pos));
  return output.rampOmega && !bDLSData ? h.dRecordedTime : h.dTime;
}

void EachIterationOutputGlobal(double change) {
  if (bComputing) {
    ShowLammIterations();
    ShowLammDt();
    ShowLammTime();
    ShowLammChange(static_cast<float>(change));
  }
  if (LammRun().xLammTime < LammRun().xLammOutputTime) {
    // Segments are taken only at or after the scan's time, so while time runs forward this loses
    // nothing of a scan in progress.
    gScan.Reset();
    return;
  }
  if (!(bABComplex && LammRun().bFluxTableOwnsKeys) && KeyWasPressed()) {
    // This ends the loop of RunGlobalSolution, not this call: a scan that is due now is still
    // output.
    LammRun().bLammRunning = 0;
    bStopRequest = 1;
  }
  const ScanSetView scans = SolutionScans();
  if (gAllScansOutput || LammRun().iLammOutputScan < 1 || LammRun().iLammOutputScan > scans.Count() ||
      !nLammArraysAllocated)
    return;
  const int k = scans.ByTime(LammRun().iLammOutputScan);
  // Must precede the drawing and the interpolation below, which use pLammRadius.
  if (GridMoves() && gTargets.updateMovingGridRadii) gTargets.updateMovingGridRadii();
  if (bABComplex) ShowReactingProfiles();
  if (!ComposeScanProfile()) {
    // The solver lands on the time of the next segment.
    const double tau = (Bottom - Meniscus) / (xScannerSpeed / 60.0) / kScanSegments;
    // The same sum as in the waiting test of ComposeScanProfile. The two must agree, or the solver
    // would land at a time when the segment is not yet due.
    LammRun().xLammTargetTime = LammRun().xLammOutputTime + gScan.offset + tau;
    LammRun().bLammTargetTime = 1;
    return;
  }
  RouteScanProfile(scans, k);
  OutputCosoluteProfile(scans, k);
  AdvanceSchedule(scans);
}

// The loop ends after the current pass, and FinalProfileToRemainingScans then serves the scans
// still open.
void StopGlobalSolutionEarly() {
  LammRun().bLammRunning = 0;
  gStoppedEarly = true;
}

void RunGlobalSolution(const std::function<double(double* dt0)>& step) {
  RunGlobalSolution(step, StoredLammEngineOptions());
}

void RunGlobalSolution(const std::function<double(double* dt0)>& step, const LammEngineOptions& options) {
  // The engine is the solution's for its length, the final profile's routing included.
  struct EngineHold {
    // Saving the previous pointer lets a solution run inside another one give the outer its engine
    // back. gEngine points at the caller's options, so they must live until the run returns.
    explicit EngineHold(const LammEngineOptions* engine) : previous(gEngine) { gEngine = engine; }
    ~EngineHold() { gEngine = previous; }
    const LammEngineOptions* previous;
  } hold(&options);
  const ScanSetView scans = SolutionScans();
  LammRun().nLammError = LammRun().nLammError2 = 0;
  LammRun().xLammChange = 1.0f;
  LammRun().xLammLastStepDt = 0;
  gQuietSteps.Reset();
  gScan.Reset();
  gStoppedEarly = false;
  gAllScansOutput = false;
  LammRun().bLammStepLimitReached = 0;
  // The reacting system's flux table takes the keys itself.
  LammRunGuard guard(platform::IsGuiThread() && !(bABComplex && LammRun().bFluxTableOwnsKeys));
  while (LammRun().bLammRunning && !LammRun().nLammError && !LammRun().nLammError2) {
    // dt0 starts as the current step length, and the step function can replace it through the
    // pointer. It must not come back as 0, because the change is divided by it below.
    double dt0 = LammRun().xLammDt;
    const double change = step(&dt0);
    // Leaves before any output, so the profile of a failed step reaches no scan.
    if (LammRun().nLammError || LammRun().nLammError2) break;
    LammRun().xLammChange = static_cast<float>(change);
    // The guard measures progress against the last scan's time; once all scans are output there is
    // no such end.
    const double end =
        gAllScansOutput ? LammRunGuard::kOpenEnd : ScanOutputTime(scans, scans.Count(), OutputOptions());
    const LammRunGuard::Verdict verdict =
        guard.AfterStep(LammRun().nLammIterations, LammRun().xLammTime, end);
    if (verdict == LammRunGuard::Verdict::kStopRequested) {
      LammRun().bLammRunning = 0;
      break;
    }
    if (verdict == LammRunGuard::Verdict::kTooManySteps) {
      LammRun().bLammRunning = 0;
      LammRun().bLammStepLimitReached = 1;
      // The error value also keeps FinalProfileToRemainingScans from filling the open scans, while
      // bLammStepLimitReached tells this case from a solver's own error.
      LammRun().nLammError2 = 1;
      NoteLammRefusal(LammRefusalText(LammRun().xCurrentS, LammRun().xCurrentD, Meniscus, Bottom,
                                      ScanOutputTime(scans, 1, OutputOptions()), LammRun().xPlateauRpm,
                                      guard.ProjectedSteps()));
      break;
    }
    EachIterationOutputGlobal(change);
    // Turns the change of the step into a change per second, so the threshold does not depend on
    // the step length: 0.02 over 10 s becomes 0.002.
    LammRun().xLammChange = static_cast<float>(LammRun().xLammChange / dt0);
    if (LammRun().bLammRunning &&
        EquilibriumStopReached(gQuietSteps, dt0, LammRun().xLammTime, LammRun().xLammChange,
                               xLammStopThreshold, kEquilibriumStopDistance))
      StopGlobalSolutionEarly();
  }
  // Reached on each way out of the loop, but it acts only after an early stop.
  FinalProfileToRemainingScans(scans);
}
