#include "fit/discrete_evaluation.h"

#include <cmath>
#include <cstdio>

#include "fit/evaluation_hooks.h"
#include "fit/globals.h"
#include "fit/linear_amplitudes.h"
#include "fit/model_mapping.h"
#include "fit/model_parameters.h"
#include "fit/nonlinear_detection.h"
#include "fit/solver_object_setup.h"
#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_numerical_options.h"
#include "lamm/two_step_profile.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/computation_state.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "speedprofile/rotor_speed_profile.h"

namespace {

constexpr const char* kSimulationError = "ERROR in simulation";

// Boxes of the evaluation are owned by the main window; a batch fit shows none.
int Ask(const char* caption, const std::string& text, platform::Icon icon, platform::Buttons buttons) {
  if (bSerialFitRunning) return buttons == platform::Buttons::OK ? platform::IDOK : platform::IDNO;
  return platform::MessageBox(caption, text, icon, buttons, true);
}
void Tell(const char* caption, const std::string& text, platform::Icon icon = platform::Icon::None) {
  Ask(caption, text, icon, platform::Buttons::OK);
}

bool LinearParameterSolved() { return bConcentrationsByNNLS || blocalFitTimeIndepNoise || blocalFitRINoise; }

bool Included(int c) { return pbComponentIncluded && pbComponentIncluded[c]; }

// The rows a component's solution goes to: its rows on the common grid, or the fit rows.
bool ComponentGridRows() { return LinearParameterSolved() || ContinuousModelSelected(); }

// The grid rows of every included component, made for the set's current size.
void EnsureComponentGridRows() {
  bool fits = nNoiseWorkScans == nScans && nNoiseWorkPoints == nGridPoints;
  for (int c = 1; c <= nComponents && c <= 4; ++c)
    if (Included(c) && !ppComponentGridSignal[c]) fits = false;
  if (!fits) AllocSystematicNoiseArrays();
}

void ZeroGridRows(int c) {
  if (!ppComponentGridSignal[c]) return;
  for (int s = 1; s <= nNoiseWorkScans; ++s)
    for (int k = 1; k <= nNoiseWorkPoints; ++k) ppComponentGridSignal[c][s][k] = 0;
}

// The loading signal of an included component: the first one carries the total, the others their
// fractions of it.
float ComponentAmplitude(int c, int first) {
  float fraction;
  if (c == first) {
    fraction = 1;
    for (int o = 1; o <= nComponents; ++o)
      if (o != first && Included(o)) fraction -= pConc[o];
  } else {
    fraction = pConc[c];
  }
  if (fraction < 0) fraction = 0;
  xCurrentFraction = fraction;
  float amplitude = fraction * pConc[first];
  // A zero amplitude would give the linear step a signal of nothing to scale.
  if (bConcentrationsByNNLS && amplitude == 0) amplitude = 1;
  return amplitude;
}

// D (cm^2/s) of a component: from M and s by the Svedberg relation in the Fit-M-and-s mode (a mass
// that is not positive taken as 1e-10), else the entry in units of 1e-7 cm^2/s; never negative.
double ComponentD(int c) {
  double D;
  if (bFitMAndS) {
    const double M = pMorD[c] > 0 ? pMorD[c] : 1e-10;
    D = 1e-13 * pS[c] * RT / ((1 - VBARRHO) * M);
  } else {
    D = 1e-7 * pMorD[c];
  }
  return std::fabs(D);
}

// The steps of the calling order of the solver object up to its output rows and options, shared
// by the ideal species and the non-ideal system.
void LoadCommon(CLammIdeal& L, int c, double s, double D, double amplitude) {
  L.LoadSpeciesAndGeometry(s, D, Meniscus, Bottom, amplitude, FitLeftLim, FitRightLim);
  if (!bCheckRotorAcceleration) L.SkipAccelerationCheck();
  LoadSignalCorrections(L);

  LammOutputTargets targets = LammOutputTargetsFromGlobals();
  if (ComponentGridRows()) {
    targets.CLppOutput = ppComponentGridSignal[c];
    targets.CLpCommonRadius = pGridRadius;
    targets.CLnCommonRadius = nGridPoints;
  } else {
    targets.CLppOutput = ppScanFit;
    targets.CLppScanRadius = ppScanRadius;
    targets.CLpnScanPoints = pnScanPoints;
  }
  targets.CLnSpecies = c;
  targets.CLbInFit = bFitInProgress != 0;
  // The discrete evaluation never runs inside the continuous models' fit.
  targets.CLbInDistributionSimplex = false;
  L.LoadOutput(targets);

  LammNumericalOptions options = LammNumericalOptionsFromGlobals();
  options.CLbRunToEquilibrium = bKeepFinalProfile != 0;
  L.LoadDiscretization(options);
  if (bSedTimeOffset) L.LoadStartTime(xSimStartTime);
  if (bVariableSpeed && pRotorSpeedProfile) L.LoadRotorSpeedProfile(*pRotorSpeedProfile);
}

void SolveAndReport(CLammIdeal& L) {
  LoadScanStartRadius(L);
  ReportSimulationError(L.Solve());
}

// A component's grid rows start empty: a solution that fails leaves nothing in them, as it adds
// nothing to the fit rows, rather than what the previous evaluation put there (which a fit would
// take for the model of its new trial point).
bool PrepareGridRows(int c) {
  if (!ComponentGridRows()) return true;
  if (!ppComponentGridSignal[c]) return false;  // no rows to write
  ZeroGridRows(c);
  return true;
}

void SimulateSpecies(int c, double s, double D, double amplitude) {
  nLammError = nLammError2 = 0;
  if (!PrepareGridRows(c)) return;
  CLammIdeal L;
  L.SetModelIdeal();
  LoadCommon(L, c, s, D, amplitude);
  if (bZoneCentrifugation) L.LoadBandLoading(true, xZoneParam, bZoneComplement != 0);
  LoadModelSolvent(L);
  SolveAndReport(L);
}

// The non-ideal system of component 1 (amplitude 1): one species, or three when species 2 or 3
// has a loading concentration.  The concentration-dependent engine is asked for, which alone
// solves such a system.
void SimulateNonidealSystem() {
  nLammError = nLammError2 = 0;
  if (!PrepareGridRows(1)) return;
  CLammIdeal L;
  LoadCommon(L, 1, xCurrentS, xCurrentD, 1.0);
  const double D1 = 1e-7 * xNonidealD1;
  if (!(ExtraParams[27].x > 0) && !(ExtraParams[31].x > 0)) {
    L.LoadNonIdeality(false, true, true, true, false, 0, nullptr, nullptr, nullptr, nullptr, xLog10Ks,
                      xLog10Kd, bNonidealCoeffSign != 0, bNonidealKdSign != 0, xSignalPerMgMl, xNonidealS1,
                      D1, pConc[1]);
  } else {
    const double c0[4] = {0, pConc[1], ExtraParams[27].x, ExtraParams[31].x};
    const double s[4] = {0, xNonidealS1, ExtraParams[28].x, ExtraParams[32].x};
    const double D[4] = {0, D1, 1e-7 * ExtraParams[29].x, 1e-7 * ExtraParams[33].x};
    const double w[4] = {0, xMultiSpeciesExtinction[1], xMultiSpeciesExtinction[2],
                         xMultiSpeciesExtinction[3]};
    L.LoadNonIdeality(false, false, true, true, true, 3, c0, s, D, w, xLog10Ks, xLog10Kd,
                      bNonidealCoeffSign != 0, bNonidealKdSign != 0, xSignalPerMgMl, xNonidealS1, D1,
                      pConc[1]);
  }
  SolveAndReport(L);
}

// Absorbance to intensity: the fit of each simulated scan times its reference intensity (the
// second file column of intensity scans).
void ConvertToIntensity() {
  if (!bIntensityData || !ppScanStdDev) return;
  for (int pos = nFirstSimulatedScan; pos <= nScans; ++pos) {
    const int s = pnScanOrder[pos];
    if (!ppScanStdDev[s]) continue;
    for (int p = 1; p <= pnScanPoints[s]; ++p)
      ppScanFit[s][p] = static_cast<float>(std::exp(-2.30258509 * ppScanFit[s][p]) * ppScanStdDev[s][p]);
  }
}

// Code 5: a solution found the acceleration recorded in the scans too slow.
void ReportSlowAcceleration() {
  PlayErrorSound();
  if (Ask("ERROR", "possible error: initial low-speed phase before full acceleration?", platform::Icon::None,
          platform::Buttons::YesNo) != platform::IDYES)
    return;
  const std::string useW2t =
      "--> please switch to \"times from wwt\" in Lamm equation parameters (Options menu)\n(this is "
      "suboptimal "
      "and prohibits simulating of the rotor acceleration phase, but is a fix to analyze this data)";
  if (Ask("ERROR", "was the low-speed phase already temperature equilibrated?", platform::Icon::None,
          platform::Buttons::YesNo) != platform::IDYES) {
    Tell(kSimulationError,
         std::string(
             "possible error in setup: SV requires temperature equilibration at 0 rpm in RUN mode (please "
             "refer to experimental protocol)\n ") +
             useW2t,
         platform::Icon::Warning);
    OpenLammOptions();
    return;
  }
  float speed = 3000, acceleration = 280;
  InputFloat(&speed, 3000, true, "rotor speed of low-speed phase (rpm)", "timing correction");
  InputFloat(&acceleration, 280, true, "acceleration (rpm/sec) (usually 280)", "timing correction");
  if (nScans < 1 || !pScanHeaders) return;
  const ScanHeader* first = &pScanHeaders[pnScanOrder ? pnScanOrder[1] : 1];
  const float duration = TwoStepProfileTimeOffset(speed, acceleration, first);
  char text[400];
  std::snprintf(
      text, sizeof text,
      "found low speed %.0f rpm phase had to be %.0f sec, to account for t and w^2t entries of file "
      "headers\n\n --> want to account for it by creating and loading speedsteps.txt file "
      "(recommended)?",
      static_cast<double>(speed), static_cast<double>(duration));
  if (Ask("ERROR", text, platform::Icon::None, platform::Buttons::YesNo) == platform::IDYES) {
    MakeTwoStepSpeedProfile(duration, speed, first, acceleration);
  } else {
    Tell("ERROR in data", useW2t, platform::Icon::Warning);
    OpenLammOptions();
  }
}

void NotAvailable() {
  Tell(kSimulationError, "this model is not available yet: it needs the global Lamm equation solvers",
       platform::Icon::Warning);
}

}  // namespace

bool UsesComponentSolvers() {
  if (bBufferSedCorrection || bDLSData || bEquilibriumData) return false;
  // The co-solute's own settings reach only the global solvers.
  if (bInhomogeneousSolvent && !bCompressibleSolvent) return false;
  if (bNonidealMultiSpecies) return CLammIdeal::HasConcDepEngine();
  return !bExperimentalInitialDistribution && bDiscreteSpecies && !bNonidealComponent1 &&
         !bLinearLammEquation && !bExternalLoadingCell && !bSpecialGeometry282 && !bElectrophoresis &&
         !bMonomerDimer && !bMonomerTrimer && !bMonomer148 && !bMonomer124 && !bNonidealSingle &&
         !bABComplex && !ContinuousModelSelected();
}

void RunDiscreteSed() {
  nOutputMode = 1;
  if (nScans < 1) return;
  if (!UsesComponentSolvers()) {
    NotAvailable();
    return;
  }
  RunDiscreteSedLammIdeal();
}

bool RunDiscreteSedLammIdeal() {
  if (nScans < 1) return false;
  if (Meniscus == 0 || Bottom == 0) {
    Tell("", "set Meniscus and Bottom first");
    return false;
  }
  RefreshNonlinearDetection(xNonlinearPower, xNonlinearBaseline, true);
  FitLimitsDefaultToCell();
  CopyFitVectorToParams();
  nFirstSimulatedScan = 1;
  for (int s = 1; s <= nScans; ++s)
    for (int p = 1; p <= pnScanPoints[s]; ++p) ppScanFit[s][p] = 0;
  if (bComputing) RequestEvaluationRepaint();
  if (ComponentGridRows()) EnsureComponentGridRows();

  int first = 0;
  for (int c = 1; c <= nComponents && first == 0; ++c)
    if (Included(c)) first = c;
  xCurrentFraction = 1;
  bStopRequest = 0;
  for (int c = 1; c <= nComponents; ++c) {
    const bool nonidealSystem = bNonidealMultiSpecies && c == 1;
    if (bStopRequest || (!Included(c) && !nonidealSystem)) {
      // Nothing of this component enters the fit, nor what an earlier evaluation left in its rows.
      pComponentAmplitude[c] = 0;
      ZeroGridRows(c);
      continue;
    }
    nCurrentComponent = c;
    if (nonidealSystem) {
      pComponentAmplitude[1] = 1;
      SimulateNonidealSystem();
      continue;
    }
    const float amplitude = ComponentAmplitude(c, first);
    pComponentAmplitude[c] = amplitude;
    const double s = pS[c], D = ComponentD(c);
    xCurrentS = s;
    xCurrentD = D;
    bConstantSpecies = s == 0 && D == 0;
    SimulateSpecies(c, s, D, amplitude);
  }

  SolveLinearParameters();
  TransformModelNonlinearDetection();
  RefreshNonlinearDetection(xNonlinearPower, xNonlinearBaseline, bShowTransformed != 0);
  ConvertToIntensity();
  bFitAvailable = 1;
  if (bComputing) RequestEvaluationRepaint();
  return true;
}

void ReportSimulationError(int code) {
  switch (code) {
    case 1:
      PlayErrorSound();
      Tell(kSimulationError, "could not allocate Lamm simulation arrays");
      PlaySoundStub();
      break;
    case 2:
      nLammError2 = 1;
      if (bFitInProgress && bDiscretizationWarned) break;
      bDiscretizationWarned = 1;
      PlayInfoSound();
      Tell("DISCRETIZATION ERROR", "change grid size and readjust max dc/c", platform::Icon::Warning);
      break;
    case 3:
      nLammError = 1;
      PlayErrorSound();
      Tell(kSimulationError, "singular tridiagonal matrix!");
      PlaySoundStub();
      break;
    case 5:
      ReportSlowAcceleration();
      break;
    case 6:
      PlayErrorSound();
      Tell(kSimulationError, "possible error in setupof Lamm eq. solution, nonideal parameters",
           platform::Icon::Warning);
      break;
    default:  // success (0), parameter errors the loaders reported already (4), unknown codes
      break;
  }
}
