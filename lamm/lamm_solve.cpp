// CLammIdeal::Solve: the checks of what the loaders recorded, the rotor and grid set-up, the
// choice between the moving-hat and the static-grid engine, the initial condition, the engine run
// with its retries, and the analytic solutions without diffusion.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/moving_hat_grid.h"
#include "numerics/globals.h"
#include "numerics/interpolation.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "scandata/scan_header.h"

namespace {

// Shared by all CLammIdeal objects, and null until SetConcDepEngine is called.
CLammIdeal::ConcDepEngine gConcDepEngine = nullptr;

// The limits are applied while the value is still a double, because converting a huge or infinite
// one to int would be undefined. A NaN ends at hi.
int ClampGrid(double n, int lo, int hi) {
  double v = std::floor(n);
  if (!(v <= hi)) v = hi;  // also catches NaN
  if (v < lo) v = lo;
  return static_cast<int>(v);
}

}  // namespace

void CLammIdeal::SetConcDepEngine(ConcDepEngine engine) { gConcDepEngine = engine; }
bool CLammIdeal::HasConcDepEngine() { return gConcDepEngine != nullptr; }

// When no engine is registered, the grid error flag makes Solve treat the run as failed.
void CLammIdeal::SolveConcDep() {
  if (gConcDepEngine) {
    gConcDepEngine(*this);
    return;
  }
  ErrorBox("concentration dependent sedimentation is not available in CLammIdeal", 0);
  CLnGridError = 1;
}

// The keyboard is not polled from a worker thread.
bool CLammIdeal::KeyPressed() { return !CLbInWorkerThread && KeyWasPressed(); }

// Takes a position in time order, counted from 1, and not a scan number. With a ramp or a schedule
// the recorded time is used instead of dTime, since the speed history is followed explicitly.
double CLammIdeal::ScanOutputTime(int position) const {
  const ScanHeader& h = CLpScanHeaders[CLpScanOrder[position]];
  return CLxTimeOffset + ((CLbRampOmega || CLbSpeedSchedule) ? h.dRecordedTime : h.dTime);
}

// With common radii the row is the output itself. With per-scan radii it is the result of this
// species alone, which the caller adds to CLppOutput afterwards, and it may be null.
float* CLammIdeal::ScanRow(int scan, const float** radii, int* n) {
  if (CLbPerScanRadii) {
    *radii = CLppScanRadius[scan];
    *n = CLpnScanPoints[scan];
    return CLppSpeciesResult ? CLppSpeciesResult[scan] : nullptr;
  }
  *radii = CLpCommonRadius;
  *n = CLnCommonRadius;
  return CLppOutput[scan];
}

// Returns 0 on success, 1 without arrays, 2 for a grid error, 3 for a singular system, 4 for
// invalid set-up, 5 for too slow acceleration, 6 for bad non-ideality parameters and 7 for a
// refused step count. The set-up checks come before anything is computed.
int CLammIdeal::Solve() {
  if (CLbDebug) DebugLog(nullptr);
  if (SpecialGeometrySelected()) {
    ErrorBox("can't do special geometries in CLammIdeal", 0);
    return 4;
  }
  if (!CLbGeometryValid) {
    ErrorBox(GeometryErrorText().c_str(), 0);
    return 4;
  }
  if (!CLbOutputLoaded) {
    ErrorBox("invalid output parameters loaded in CLammIdeal", 0);
    return 4;
  }
  if (!CLbModelSet) {
    ErrorBox("model not set properly in CLammIdeal", 0);
    return 4;
  }
  if (!CLbDiscretizationLoaded) {
    ErrorBox("Lamm discretization parameters not loaded in CLammIdeal", 0);
    return 4;
  }
  if (!CLbNonIdealityOK) {
    ErrorBox("non-ideality parameters not loaded properly in CLammIdeal", 0);
    return 6;
  }
  if (CLbRampOmega && CLbCheckAcceleration) {
    const double rate = CLpScanHeaders[CLpScanOrder[1]].dAccelRate;
    if (rate > 1e-4 && rate < 150) {
      ErrorBox("too slow rotor acceleration", 0);
      bStopRequest = 1;
      return 5;
    }
  }

  // The order matters: LimitAccelStep lowers the step limit that SetupAcceleration has just set
  // and depends on the engine picked by ChooseEngine, while SetupGrid needs the ramp, omega^2 s
  // and the engine.
  SetupAcceleration();
  ChooseEngine();
  LimitAccelStep();
  SetupGrid();
  if (!CLbArraysAllocated) return 1;
  SetInitialCondition();

  // Without diffusion no engine runs. With s = 0 as well the initial profile simply stays,
  // otherwise the boundary is computed in closed form.
  if (CLxD == 0) {
    if (CLbConcDepModel) {
      ErrorBox(
          "D = 0 or s = 0 models are not implemented yet for concentration dependent sedimentation models",
          0);
    } else if (CLxS == 0) {
      CLbStaticProfile = true;
      OutputStaticProfile();
    } else {
      CLbStaticProfile = false;
      if (CLbInhomogeneousSolvent && !CLbCompressibleSolvent)
        ErrorBox("D = 0 or s = 0 models are not implemented yet for inhomogeneous solvent", 0);
      else
        SolveNoDiffusion();
    }
    return CLnGridError ? 2 : CLnSingular ? 3 : 0;
  }

  CLbStaticProfile = false;
  RunEngine();
  // A refused run is not retried: a retry would spend the same steps again.
  if (CLbStepLimitReached) return RefuseStepCount();
  auto failed = [this] { return CLnGridError || CLnSingular; };
  // Each retry starts the solution afresh from the start time.
  auto rerun = [this] {
    // A new grid may have failed to allocate, and a run that hit the step limit must not be
    // repeated.
    if (!CLbArraysAllocated || CLbStepLimitReached) return;
    SetInitialCondition();
    RunEngine();
  };
  if (failed()) {
    // Concentration dependent models have one fallback, a single rerun on the static grid at the
    // retry size.
    if (CLbConcDepModel) {
      CLbRetryMode = true;
      SetupAcceleration();
      LimitAccelStep();
      SetGridSize(ClampGrid(CLxRetryGridStatic, CLnMinGrid, CLnMaxGrid));
      rerun();
      CLbRetryMode = false;
    } else {
      // The first retry keeps engine and grid size and only turns truncation off. The caller's
      // setting is kept and put back after the last retry.
      const bool truncate = CLbTruncateGrid;
      CLbTruncateGrid = false;
      SetupAcceleration();
      LimitAccelStep();
      rerun();
      // The second retry swaps the static grid for the moving hat. The arrays must get the size
      // meant for that engine before the rerun, and the engine flags are restored afterwards.
      if (failed() && CLbClaverie) {
        CLbClaverie = false;
        CLbMovingHat = true;
        SetupAcceleration();
        LimitAccelStep();
        SetGridSize(ClampGrid(CLxRetryGridMovingHat, CLnMinGrid, CLnMaxGrid));
        rerun();
        CLbClaverie = true;
        CLbMovingHat = false;
        CLbFixedDt = false;
      }
      // The last retry returns to the static grid in retry mode. Its count comes from
      // CLxRetryGridStatic, which SetupGrid updates when it sizes the grid automatically.
      if (failed()) {
        CLbRetryMode = true;
        CLbClaverie = true;
        CLbMovingHat = false;
        CLbFixedDt = false;
        SetupAcceleration();
        LimitAccelStep();
        if (CLbOptimizeGridSpacing && BackDiffusionNegligible(CLxS, CLxD) && !CLbBandLoading) {
          // A grid below the smallest allowed size cannot be adapted; it is retried at that size.
          if (CLbArraysAllocated) FreeArrays();
          // The upper bound here is 1048576 rather than CLnMaxGrid, because this count is only the
          // starting value for AdaptStaticGrid.
          CLnGrid = ClampGrid(CLxRetryGridStatic, CLnMinGrid, 1 << 20);
          AdaptStaticGrid(CLxRefineRadius);
        } else {
          SetGridSize(ClampGrid(CLxRetryGridStatic, CLnMinGrid, CLnMaxGrid));
        }
        rerun();
        CLbRetryMode = false;
      }
      CLbTruncateGrid = truncate;
    }
  }
  if (CLbStepLimitReached) return RefuseStepCount();

  // Only now, after the last attempt, is the species added to the total, so that a repeated run
  // does not count twice. With common radii nothing is left to add, because the rows were written
  // to the output directly.
  if (CLbPerScanRadii && CLppSpeciesResult) {
    for (int j = 1; j <= CLnScans; ++j) {
      float* out = CLppOutput[j];
      const float* mine = CLppSpeciesResult[j];
      for (int k = 1; k <= CLpnScanPoints[j]; ++k) out[k] += mine[k];
    }
  }
  return CLnGridError ? 2 : CLnSingular ? 3 : 0;
}

// Picks the moving hat for fast species and the static grid for slow ones. With CLbAutoAlgorithm
// off the caller's choice stands, except that concentration dependent models are put on the static
// grid with the automatic sizing disabled.
void CLammIdeal::ChooseEngine() {
  if (CLbConcDepModel) {
    CLbClaverie = true;
    CLbFixedDt = false;
    CLbMovingHat = false;
    CLbOptimizeGridSpacing = false;
    CLbAutoGridSize = false;
    return;
  }
  if (!CLbAutoAlgorithm) return;
  double threshold = CLxAlgorithmThreshold;
  if (CLbOptimizeGridSpacing && CLbAutoGridSize && !CLbBandLoading) threshold = CLxOptimizedThreshold;
  // Floating species that hardly diffuse change to the moving hat at a tenth of the usual
  // threshold.
  if (CLxS < 0 && CLxD < 1e-8) threshold *= 0.1;
  const float rpm = CLpScanHeaders[CLpScanOrder[CLnScans]].fRpm;
  const float ratio = static_cast<float>(rpm * 3.3333333333333335e-05);
  // The threshold refers to 30000 rpm and scales with the inverse square of the speed, so what is
  // really compared is s omega^2. At 60000 rpm the ratio is 2 and a quarter of the threshold is
  // enough.
  threshold /= static_cast<float>(ratio * ratio);
  // A speed schedule rules out the moving hat however large s is.
  if (!CLbSpeedSchedule && std::fabs(CLxS) >= threshold) {
    if (!CLbMovingHat) {
      CLbClaverie = false;
      CLbMovingHat = true;
      CLbAutoSGrid = true;
    }
  } else if (!CLbClaverie) {
    CLbClaverie = true;
    CLbFixedDt = false;
    CLbMovingHat = false;
  }
}

// Applies when the static grid was chosen by hand for a run with a ramp. A species above the
// speed-scaled threshold then gets time steps of at most 1 s during acceleration instead of 10 s.
// It must follow SetupAcceleration, which resets the limit.
void CLammIdeal::LimitAccelStep() {
  if (!CLbRampOmega || !CLbClaverie || CLbAutoAlgorithm) return;
  double threshold = CLxAlgorithmThreshold;
  if (CLbOptimizeGridSpacing && CLbAutoGridSize) threshold = CLxOptimizedThreshold;
  const float rpm = CLpScanHeaders[CLpScanOrder[CLnScans]].fRpm;
  const float ratio = static_cast<float>(rpm * 3.3333333333333335e-05);
  threshold /= static_cast<float>(ratio * ratio);
  if (std::fabs(CLxS) > threshold) CLxMaxDtAccel = 1.0;
}

// Decides the number of grid points and whether back-diffusion may be ignored, then allocates the
// arrays. Failure shows up as CLbArraysAllocated being false, which Solve tests next.
void CLammIdeal::SetupGrid() {
  const double m = CLxMeniscus, b = CLxBottom, s = CLxS, D = CLxD;
  double rl = CLxLeftFitLimit;
  // Keeping at least 0.001 cm between meniscus and fit limit prevents a zero distance, and with it
  // a zero travel time, in the estimate below.
  if (rl < m + 0.001) rl = m + 0.001;
  CLbAdaptedGridWanted = false;
  CLbAdaptedGrid = false;

  if (CLbConcDepModel) {
    CLbNoMeniscusTruncation = true;
    if (CLbArraysAllocated) FreeArrays();
    CLnGrid = CLnRequestedGrid;
    AllocArrays();
    CLbShutOffBackDiffusion = BackDiffusionNegligible(CLxConcDepS, CLxConcDepD);
    if (CLbConcDepAutoGrid && !CLbBandLoading && !CLbInitialProfile && CLbArraysAllocated)
      ResolveConcDepGrid();
    return;
  }

  int n = CLnRequestedGrid;
  // With a schedule the requested grid count is used as it is and back-diffusion stays in the
  // solution.
  if (CLbSpeedSchedule) {
    CLbNoBottomTruncation = true;
    CLbShutOffBackDiffusion = false;
  } else if (CLbAutoGridSize && !CLbBandLoading && D > 0) {
    if (CLxFrictionalRatio < 0.5f) {
      CLbShutOffBackDiffusion = false;
      CLbNoMeniscusTruncation = true;
    } else {
      CLbNoMeniscusTruncation = false;
      CLbShutOffBackDiffusion = BackDiffusionNegligible(s, D);
      // The time the boundary takes to reach the fit range: from the meniscus to the left fit
      // limit, or in flotation from the bottom to the right one.
      const double alpha = CLxAccelRate * 2 * PI / 60.0;
      const double ta = CLxAccelDuration;
      double tb;
      if (s >= 0) {
        // Distance covered during a linear ramp, the integral of s omega^2 m over time, which
        // gives the third power of the duration and the factor 1/3. With s = 4, m = 6, 280 rpm/s
        // and 178.6 s it is about 0.0039 cm.
        const double delta = std::fabs(s) * (1.0 / 3.0) * 1e-13 * alpha * alpha * m * ta * ta * ta;
        const double rate = std::fabs(CLxOmega2S) * rl;
        tb = rl - m > delta ? ta + (rl - delta - m) / rate : (rl - m) / rate;
      } else {
        const double rr = std::min<double>(CLxRightFitLimit, b - 0.001);
        const double delta = std::fabs(s) * (1.0 / 3.0) * 1e-13 * alpha * alpha * b * ta * ta * ta;
        const double rate = std::fabs(CLxOmega2S) * rr;
        tb = b - rr > delta ? ta + (b - rr - delta) / rate : (b - rr) / rate;
      }
      // The diffusional width of the boundary when it enters the fit range. With D = 6e-7 and tb =
      // 1615 s it is about 0.031 cm. The negated comparison also replaces a NaN by the lower
      // bound.
      double sigma = std::sqrt(D * tb);
      if (!(sigma >= 0.001)) sigma = 0.001;
      const double h = sigma / CLxMaxDcPerC;
      // Enough points to put CLxMaxDcPerC of them across one width. A 1.2 cm column with a width
      // of 0.031 and 10 points per width needs 387.
      double points = std::floor((b - m) * CLxMaxDcPerC / sigma);
      if (!(points < 1e7)) points = 1e7;
      CLxRetryGridMovingHat = CLxRetryGridStatic = static_cast<float>(points);
      CLxRefineRadius = static_cast<float>(rl);
      const double q = b / m;
      // The moving-hat grid is spaced geometrically and is finest at the meniscus, so it can do
      // with fewer points. The count drops until the spacing there exceeds h, then goes back by
      // one. For m = 6, b = 7.2 and h = 0.003 it goes from 400 down to 366, if the minimum is
      // lower.
      while (CLnMinGrid < CLxRetryGridMovingHat) {
        const double N = CLxRetryGridMovingHat;
        const double spacing = m * (std::pow(q, 1.5 / (N - 1)) - std::pow(q, 0.5 / (N - 1)));
        if (spacing > h) {
          CLxRetryGridMovingHat += 1;
          break;
        }
        CLxRetryGridMovingHat -= 1;
      }
      // Must follow the decision on back-diffusion, because the scales record whether the pile-up
      // at the far end has to be resolved. MovingHatGridSize on the next line reads them.
      FillGridScales();
      n = ClampGrid(CLbMovingHat ? MovingHatGridSize() : CLxRetryGridStatic, CLnMinGrid, CLnMaxGrid);
      // Sedimentation and flotation on the static grid get the resolved grid (radial_grids.h);
      // where back-diffusion matters it resolves the pile-up too.
      CLbAdaptedGridWanted = CLbClaverie && CLbOptimizeGridSpacing && !CLbBandLoading && s != 0;
    }
  }

  if (CLbArraysAllocated) FreeArrays();
  CLnGrid = n;
  // The resolved grid allocates its own arrays at its own size: none are made for the count above.
  if (!CLbAdaptedGridWanted && !AllocArrays()) return;

  // Leaves before the division by D below.
  if (D == 0) {
    CLbShutOffBackDiffusion = false;
    return;
  }
  const double mb = s * 1e-13 * (CLxTemperature + 273.15) * RGAS / D;
  // Very strong flotation with almost no diffusion switches back-diffusion off even when the test
  // above did not, since that test accepts only positive s.
  if (mb < -1e7 && D < 1e-8 && s < -10) CLbShutOffBackDiffusion = true;
  if (CLbAdaptedGridWanted) ResolveStaticGrid();
}

void CLammIdeal::FillGridScales() {
  SpeciesGridSettings p;
  p.m = CLxMeniscus;
  p.b = CLxBottom;
  p.s = CLxS;
  p.D = CLxD;
  p.w2s = CLxOmega2S;
  // A linear ramp delivers a third of the omega^2 t that full speed would over the same time, so
  // the boundary lags by two thirds of the ramp. A ramp of 180 s counts as 60 s at full speed and
  // shifts the clock by 120 s.
  p.tShift = CLbAccelerating ? 2.0 / 3.0 * CLxAccelDuration : 0.0;
  // The first scan is placed at least 1 s after the start and the last one not before the first,
  // so the time span handed on is positive and ordered.
  p.tFirst = std::max(1.0, ScanOutputTime(1) - CLxStartTime);
  p.tLast = std::max(p.tFirst, ScanOutputTime(CLnScans) - CLxStartTime);
  p.pointsPerWidth = CLxMaxDcPerC;
  p.pileUp = !CLbShutOffBackDiffusion;
  p.leftFit = CLxLeftFitLimit;
  p.rightFit = CLxRightFitLimit;
  CLxGridScales = ResolvedGridScalesOf(p);
  NarrowGridScalesForTheGradient(CLxGridScales);
}

// The fit limit that the species reaches last is passed on: the right one in sedimentation, the
// left one in flotation. Without a usable count the requested size is taken.
double CLammIdeal::MovingHatGridSize() const {
  const double n = MovingHatGridPoints(CLxGridScales, CLxS < 0 ? CLxLeftFitLimit : CLxRightFitLimit);
  return n > 0 ? n : CLnRequestedGrid;
}

// Fills CLpC on the current grid, so it has to follow each change of the grid as well as precede
// each run. A loaded profile is used only for a single component without band loading.
void CLammIdeal::SetInitialCondition() {
  const int n = CLnGrid;
  double* c = CLpC;
  const double* r = CLpR;
  if (!c || !r) return;
  // The shape of the loading, 1 where solute is loaded.
  auto shape = [this, r](int i) -> double {
    // The band is measured from the first grid point. With r[1] = 6.0 and a width of 0.1 solute
    // lies up to 6.1 cm, or for the complement from 6.1 cm outward.
    if (!CLbBandLoading) return 1.0;
    if (CLbBandComplement) return r[i] < r[1] + CLxBandWidth ? 0.0 : 1.0;
    return r[i] <= r[1] + CLxBandWidth ? 1.0 : 0.0;
  };
  if (!CLbBandLoading && CLbInitialProfile && !CLbMultiComponent) {
    InterpolateCurveDD(n, r, c, CLnInitialProfile, CLpInitialProfileR.data(), CLpInitialProfileC.data());
    return;
  }
  if (CLbMultiComponent && CLnComponents > 0) {
    // The component profiles are rebuilt when the grid size or the number of components has
    // changed, as happens when a retry uses another grid.
    if (!CLppComponentProfile || CLnComponentProfileGrid != n || CLnComponentProfiles != CLnComponents) {
      FreeComponentProfiles();
      CLppComponentProfile = new double*[CLnComponents + 1]();
      for (int k = 1; k <= CLnComponents; ++k) CLppComponentProfile[k] = new double[n + 1]();
      CLnComponentProfiles = CLnComponents;
      CLnComponentProfileGrid = n;
    }
    for (int i = 1; i <= n; ++i) {
      double sum = 0;
      for (int k = 1; k <= CLnComponents; ++k) {
        const double v = CLpComponentWeight[k] * CLpComponentC0[k] * shape(i);
        CLppComponentProfile[k][i] = v;
        sum += v;
      }
      c[i] = sum;
    }
    return;
  }
  for (int i = 1; i <= n; ++i) c[i] = CLxC0 * shape(i);
}

// Resets clock, counters, flags and step control, runs one engine, then completes and corrects the
// scans. Because the whole run state is set here, Solve can call it repeatedly; the concentrations
// themselves come from SetInitialCondition.
void CLammIdeal::RunEngine() {
  CLbRunning = true;
  CLnSteps = 0;
  CLxT = CLxStartTime;
  CLnNextOutput = 1;
  CLxNextOutputTime = ScanOutputTime(1);
  CLbInterrupted = false;
  CLRunGuard = LammRunGuard(!CLbInWorkerThread);
  CLbStepLimitReached = false;
  CLbStoppedEarly = false;
  CLbStoppedAtEquilibrium = false;
  CLbOutputDue = true;
  CLxNextCheckTime = CLxNextOutputTime;
  CLbCompositeInProgress = false;
  CLnCompositeStep = CLnCompositeDone = CLnCompositeBand = 0;
  CLxCompositeTime = 0;
  CLxDt = CLxInitialDt;
  CLxDtMaxIncrease = CLxFixedDt;
  CLxDtWindowLow = 0.05 * CLxDtMaxIncrease;
  CLxDtWindowHigh = 0.2 * CLxDtMaxIncrease;

  if (CLbConcDepEngine)
    SolveConcDep();
  else if (CLbClaverie)
    SolveClaverie();
  else if (CLbMovingHat) {
    SolveMovingHat();
    UpdateGridRadii();
  }

  if (CLbInterrupted) {
    bStopRequest = 1;
    // The scans the interrupted run never reached get what an early stop gives them.
    CLbStoppedEarly = true;
  } else if (CLbStepLimitReached) {
    CLbStoppedEarly = true;
  } else if (CLbStoppedEarly) {
    // This runs before the corrections, so that rows filled from the final profile are corrected
    // like the computed ones.
    FillUnreachedWithFinalProfile();
  }
  if (AnyScanCorrection()) {
    for (int j = 1; j <= CLnScans; ++j) {
      const float* radii;
      int n;
      float* row = ScanRow(j, &radii, &n);
      CorrectScan(j, row, radii, n);
    }
  }
  // This runs after the corrections: it copies the last scan reached, which is already corrected,
  // and would otherwise have its copies corrected a second time.
  if (CLbInterrupted || CLbStepLimitReached) FillUnreachedScans();
}

std::string CLammIdeal::GeometryErrorText() const {
  // The cell itself first: a fit limit can only be judged against a sound cell.
  if (CLnGeometryError == 1) return "meniscus or bottom <= 0 loaded in CLammIdeal";
  // Without this test a reversed cell would be reported as a misplaced fit limit.
  if (CLxMeniscus > CLxBottom) {
    char text[160];
    std::snprintf(text, sizeof text, "meniscus (%.4f cm) beyond bottom (%.4f cm) loaded in CLammIdeal",
                  CLxMeniscus, CLxBottom);
    return text;
  }
  if (!CLbLeftLimitInCell || !CLbRightLimitInCell) {
    const bool left = !CLbLeftLimitInCell;
    const double limit = left ? CLxLeftFitLimit : CLxRightFitLimit;
    // Compared in single precision, so that a difference lost in rounding to float does not decide
    // the wording. A limit not left of the meniscus is reported as lying beyond the bottom.
    const bool belowMeniscus = static_cast<float>(limit) < static_cast<float>(CLxMeniscus);
    char text[240];
    std::snprintf(text, sizeof text,
                  "%s fitting limit (%.4f cm) lies %s (%.4f cm): meniscus or bottom parameters in "
                  "conflict with fitting limits in CLammIdeal",
                  left ? "left" : "right", limit,
                  belowMeniscus ? "left of the meniscus" : "right of the bottom",
                  belowMeniscus ? CLxMeniscus : CLxBottom);
    return text;
  }
  if (CLnGeometryError == 2) return "c0 < 0 loaded in CLammIdeal";
  if (CLnGeometryError == 3) return "diffcoeff < 0 loaded in CLammIdeal";
  return "invalid geometry or s, D parameters loaded in CLammIdeal";
}

// Tells the engine after a step whether to go on. On false it has cleared CLbRunning and set the
// flag for the reason, which RunEngine reads afterwards to choose how the remaining scans are
// filled.
bool CLammIdeal::GuardRun() {
  // After the last scan a run toward equilibrium has no end time: only the total cap holds there.
  const double end = CLnNextOutput > CLnScans ? LammRunGuard::kOpenEnd : ScanOutputTime(CLnScans);
  switch (CLRunGuard.AfterStep(CLnSteps, CLxT, end)) {
    case LammRunGuard::Verdict::kGo:
      return true;
    case LammRunGuard::Verdict::kStopRequested:
      CLbRunning = false;
      CLbInterrupted = true;
      return false;
    case LammRunGuard::Verdict::kTooManySteps:
      CLbRunning = false;
      CLbStepLimitReached = true;
      return false;
  }
  return true;
}

// The number quoted is the projected one, but never less than the cap. The text is noted in each
// case, while the message box is left out during fits, where it would interrupt the iterations.
int CLammIdeal::RefuseStepCount() {
  const double steps = std::max(CLRunGuard.ProjectedSteps(), static_cast<double>(LammRunGuard::kStepCap));
  const std::string text = LammRefusalText(CLxS, CLxD, CLxMeniscus, CLxBottom,
                                           ScanOutputTime(1) - CLxStartTime, CLxPlateauRpm, steps);
  NoteLammRefusal(text);
  if (!CLbInFit && !CLbInDistributionSimplex) ErrorBox(text.c_str(), 0);
  return 7;
}

// Gives scans after an early stop the profile the solution had at that point. It works on a copy,
// so smoothing leaves CLpC untouched. With per-scan radii the profile is used only if equilibrium
// was reached; otherwise the species contributes zero.
void CLammIdeal::FillUnreachedWithFinalProfile() {
  const int n = CLnGrid;
  std::copy(CLpC + 1, CLpC + n + 1, CLpOutputProfile + 1);
  if (CLbSimRadialResolution) SmoothOutputProfile(n, CLxRadialResolution, CLpR, CLpOutputProfile);
  for (int pos = CLnNextOutput; pos <= CLnScans; ++pos) {
    const int scan = CLpScanOrder[pos];
    const float* radii;
    int points;
    float* row = ScanRow(scan, &radii, &points);
    if (!row || !radii) continue;
    if (CLbPerScanRadii && !CLbStoppedAtEquilibrium)
      std::fill(row + 1, row + points + 1, 0.0f);
    else
      InterpolateMonotoneCubicFD(points, radii, row, n, CLpR, CLpOutputProfile);
  }
}

// CLnNextOutput is the first position not yet written. If it is 4 of 10, positions 4 to 10 repeat
// position 3; if it is 1 there is nothing to repeat and they become zero. With per-scan radii
// zeros are used, so the species adds nothing to the total.
void CLammIdeal::FillUnreachedScans() {
  for (int pos = CLnNextOutput; pos <= CLnScans; ++pos) {
    const int scan = CLpScanOrder[pos];
    if (CLbPerScanRadii) {
      if (!CLppSpeciesResult) continue;
      std::fill(CLppSpeciesResult[scan] + 1, CLppSpeciesResult[scan] + CLpnScanPoints[scan] + 1, 0.0f);
    } else {
      float* row = CLppOutput[scan];
      if (CLnNextOutput > 1) {
        const float* reached = CLppOutput[CLpScanOrder[CLnNextOutput - 1]];
        std::copy(reached + 1, reached + CLnCommonRadius + 1, row + 1);
      } else {
        std::fill(row + 1, row + CLnCommonRadius + 1, 0.0f);
      }
    }
  }
}

// Adds to the output here, because Solve returns from this branch before its own summation. The
// loop runs over scan numbers, since each scan is computed independently and the time order does
// not matter.
void CLammIdeal::SolveNoDiffusion() {
  for (int j = 1; j <= CLnScans; ++j) {
    const ScanHeader& h = CLpScanHeaders[j];
    const float* radii;
    int n;
    float* row = ScanRow(j, &radii, &n);
    if (!row || !radii) continue;
    NoDiffusionBoundary(static_cast<float>(CLxC0), h.dTime + CLxTimeOffset, h.fRpm, h.dW2t, radii, row, n);
    CorrectScan(j, row, radii, n);
    if (CLbPerScanRadii)
      for (int k = 1; k <= n; ++k) CLppOutput[j][k] += row[k];
  }
}

// Writes the sharp boundary of a species that does not diffuse: it moves as exp(kt) from its
// starting edge, while the concentration behind it is diluted by exp(-2kt).
void CLammIdeal::NoDiffusionBoundary(float c0, double time, double rpm, double w2t, const float* radii,
                                     float* row, int n) {
  const float omega = static_cast<float>(rpm * 2 * PI / 60.0);
  const double w2 = static_cast<double>(omega) * omega;
  double k, t;
  if (CLbRampOmega || CLbSpeedSchedule) {
    k = w2 * CLxS * 1e-13;
    // The effective time at the scan's speed that gives the same integral of omega^2, so that k
    // times t is right for a changing speed. An integral of 1e11 with omega^2 = 2.5e7 counts as
    // 4000 s. A rotor at rest gives 0.
    t = w2 > 0 ? w2t / w2 : 0.0;
  } else {
    k = CLxOmega2S;
    t = time;
  }
  const double m = CLxMeniscus, b = CLxBottom;
  const bool timeResolution = CLbSimTimeResolution && CLxScannerSpeed > 0;
  const double v = CLxScannerSpeed / 60.0;

  if (CLbInhomogeneousSolvent && CLbCompressibleSolvent) {
    // The delay until the scanner, starting at the meniscus, arrives at the boundary.
    const double tau = timeResolution ? (std::exp(k * t) * m - m) / v : 0.0;
    const double tp = t + tau;
    const double rhoRef = CLxDensity1Atm, fRef = CLxRelViscosity1Atm, beta = CLxCompressibility;
    const double vbar = CLxVbar;
    const double x = 0.01 * m, rho = 1000.0 * rhoRef, vb = 0.001 * vbar;
    const double N = 1.0 - vb * rho;
    const double L = 0.5 * vb * rho * rho * w2 * (1e-6 * beta);
    const double A = x * x * L + N;
    const double P =
        w2 * ((1.0 - vbar * rhoRef) * (CLxS * 1e-13 / fRef)) / (1.0 - vbar * STANDARDDENSITY) / N;
    const double E = std::exp(2.0 * P * tp * A);
    const double rb = 100.0 * x * std::sqrt(A) / std::sqrt((1.0 / E) * (N + x * x * L * E));
    std::vector<float> curveR(static_cast<std::size_t>(n) + 1), curveC(static_cast<std::size_t>(n) + 1);
    int count = 0;
    for (int j = 1; j <= n; ++j) {
      // Each output radius serves as a starting position: reach is where solute from there has
      // moved to, and cj its diluted concentration. The pairs form a curve that is interpolated
      // back onto the output radii below.
      const double W = 0.01 * radii[j], X = W * W * L;
      const double reach = 100.0 * W * std::sqrt(A) / std::sqrt((1.0 / E) * (A + X * (E - 1.0)));
      const double cj = (1.0 / E) * c0 * (A + X * (E - 1.0)) * (A + X * (E - 1.0)) / (A * A);
      ++count;
      curveR[count] = static_cast<float>(reach);
      curveC[count] = static_cast<float>(cj);
      // Once the curve has passed the last output radius, further points are not needed.
      if (reach > radii[n] + 0.001) break;
    }
    std::fill(row + 1, row + n + 1, 0.0f);
    std::vector<float> interp(static_cast<std::size_t>(n) + 1, 0.0f);
    InterpolateCurve(n, radii, interp.data(), count, curveR.data(), curveC.data());
    for (int j = 1; j <= n; ++j) row[j] = radii[j] < rb ? 0.0f : interp[j];
  } else {
    // Sedimentation clears the cell from the meniscus, flotation from the bottom, and so the
    // boundary starts there.
    const double ref = k <= 0 ? b : m;
    const double F = k * t;
    const bool sediments = k > 0;
    auto inside = [&](double r, double rb) { return sediments ? r >= rb : r <= rb; };
    if (!timeResolution) {
      const double rb = std::exp(F) * ref;
      // With k t = 0.1 and a meniscus at 6 cm, the boundary stands at 6.63 cm and the
      // concentration is 0.819 of c0.
      const float c = static_cast<float>(c0 * std::exp(-2.0 * F));
      // The outer edge of a loaded band moves by the same factor as the inner one, so the band
      // widens as it travels.
      const double rt = std::exp(F) * (m + CLxBandWidth);
      for (int j = 1; j <= n; ++j) {
        const double r = radii[j];
        bool loaded = inside(r, rb);
        if (CLbBandLoading) loaded = CLbBandComplement ? (r >= rb && r >= rt) : (r >= rb && r < rt);
        row[j] = loaded ? c : 0.0f;
      }
    } else {
      const double tp = t + (std::exp(F) * ref - m) / v;
      const double rb = std::exp(k * tp) * ref;
      const double c = c0 * std::exp(-2.0 * k * tp);
      const double rt = std::exp(k * tp) * (m + CLxBandWidth);
      for (int j = 1; j <= n; ++j) {
        const double r = radii[j];
        bool loaded = inside(r, rb);
        if (CLbBandLoading) loaded = CLbBandComplement ? (r >= rb && r >= rt) : (r >= rb && r < rt);
        row[j] = loaded ? static_cast<float>(c * std::exp(-2.0 * k * (r - m) / v)) : 0.0f;
      }
    }
  }
  if (CLbSimRadialResolution) SmoothScanRow(n, CLxRadialResolution, radii, row);
}

// With neither sedimentation nor diffusion the initial profile on the grid holds for each scan.
// Scans can still differ, because CorrectScan applies drift according to their times.
void CLammIdeal::OutputStaticProfile() {
  for (int j = 1; j <= CLnScans; ++j) {
    const float* radii;
    int n;
    float* row = ScanRow(j, &radii, &n);
    if (!row || !radii) continue;
    InterpolateCurveFD(n, radii, row, CLnGrid, CLpR, CLpC);
    CorrectScan(j, row, radii, n);
    if (CLbPerScanRadii)
      for (int k = 1; k <= n; ++k) CLppOutput[j][k] += row[k];
  }
}
