/*
 * Computes the signal of the discrete species over a set of scans, sending the model either to the
 * per-component path here or to the global path. In the per-component path one solver object after
 * another writes into shared rows, and the linear step then makes the final model from them. The
 * helpers pass their state through DiscreteEval(), LammRun() and FitRun() rather than as
 * arguments, so the output options have to be stored before a solver is loaded. Each solver's
 * result code ends in ReportSimulationError, which informs the user but does not end the
 * evaluation.
 */
#include "fit/discrete_evaluation.h"

#include <cmath>
#include <cstdio>

#include "fit/evaluation_hooks.h"
#include "fit/evaluation_steps.h"
#include "fit/global_evaluation.h"
#include "fit/globals.h"
#include "fit/linear_amplitudes.h"
#include "fit/model_mapping.h"
#include "fit/model_parameters.h"
#include "fit/nonlinear_detection.h"
#include "fit/solver_object_setup.h"
#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_numerical_options.h"
#include "lamm/run_guard.h"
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
#include "scandata/scan_set_view.h"
#include "speedprofile/rotor_speed_profile.h"

namespace {

constexpr const char* kSimulationError = "ERROR in simulation";

// The steps of the calling order of the solver object up to its output rows and options, shared
// by the ideal species and the non-ideal system.
void LoadCommon(const ScanSetView& scans, CLammIdeal& L, int c, double s, double D, double amplitude) {
  L.LoadSpeciesAndGeometry(s, D, Meniscus, Bottom, amplitude, FitLeftLim, FitRightLim);
  if (!bCheckRotorAcceleration) L.SkipAccelerationCheck();
  LoadSignalCorrections(L);

  LammOutputTargets targets = LammOutputTargetsFromGlobals();
  // Taken from this evaluation's options, not from the globals just read, so that a caller can ask
  // for another data kind without changing the stored one; rampOmega below is handled the same
  // way.
  targets.CLbAbsorbanceOptics = DiscreteEval().output.absorbanceOptics;
  // On the common grid each component has rows of its own, which the linear step can scale
  // separately. Otherwise all components share the fit rows, which is why these are zeroed before
  // the first solver runs.
  if (ComponentGridRows()) {
    targets.CLppOutput = ppComponentGridSignal[c];
    targets.CLpCommonRadius = pGridRadius;
    targets.CLnCommonRadius = nGridPoints;
  } else {
    targets.CLppOutput = ppScanFit;
    targets.CLppScanRadius = scans.RadiusRows();
    targets.CLpnScanPoints = scans.PointCounts();
  }
  targets.CLnSpecies = c;
  targets.CLbInFit = FitRun().bFitInProgress != 0;
  // The discrete evaluation never runs inside the continuous models' fit.
  targets.CLbInDistributionSimplex = false;
  L.LoadOutput(targets);

  LammNumericalOptions options = LammNumericalOptionsFromGlobals();
  options.CLbRunToEquilibrium = bKeepFinalProfile != 0;
  options.CLbRampOmega = DiscreteEval().output.rampOmega;
  L.LoadDiscretization(options);
  if (bSedTimeOffset) L.LoadStartTime(xSimStartTime);
  // The option alone is not enough: with no profile in memory the pointer is null and must not be
  // dereferenced.
  if (bVariableSpeed && pRotorSpeedProfile) L.LoadRotorSpeedProfile(*pRotorSpeedProfile);
}

void SolveAndReport(const ScanSetView& scans, CLammIdeal& L) {
  // Comes after LoadCommon in both callers, so the start radius is set on a solver that already
  // has its species, output rows and options.
  LoadScanStartRadius(scans, L, DiscreteEval().output);
  ReportSimulationError(L.Solve());
}

void SimulateSpecies(const ScanSetView& scans, int c, double s, double D, double amplitude) {
  // Both flags start at zero for each simulation, so they do not carry over an error from the
  // component before.
  LammRun().nLammError = LammRun().nLammError2 = 0;
  if (!PrepareGridRows(c)) return;
  CLammIdeal L;
  L.SetModelIdeal();
  LoadCommon(scans, L, c, s, D, amplitude);
  if (bZoneCentrifugation) L.LoadBandLoading(true, xZoneParam, bZoneComplement != 0);
  LoadModelSolvent(L);
  SolveAndReport(scans, L);
}

// The non-ideal system of component 1 (amplitude 1): one species, or three when species 2 or 3
// has a loading concentration.  The concentration-dependent engine is asked for, which alone
// solves such a system.
void SimulateNonidealSystem(const ScanSetView& scans) {
  LammRun().nLammError = LammRun().nLammError2 = 0;
  if (!PrepareGridRows(1)) return;
  if (!CLammIdeal::HasConcDepEngine()) {
    ReportMissingRoutine("CLammIdeal::SolveConcDep");
    return;
  }
  CLammIdeal L;
  LoadCommon(scans, L, 1, LammRun().xCurrentS, LammRun().xCurrentD, 1.0);
  // Diffusion coefficients are entered in units of 1e-7 cm^2/s: an entry of 6 becomes 6e-7 here,
  // and species 2 and 3 get the same factor below.
  const double D1 = 1e-7 * xNonidealD1;
  NonIdealitySettings model;
  model.associationModel = true;
  model.concDepEngine = true;
  model.log10Ks = xLog10Ks;
  model.log10Kd = xLog10Kd;
  model.ksNegative = bNonidealCoeffSign != 0;
  model.kdNegative = bNonidealKdSign != 0;
  model.scale = xSignalPerMgMl;
  model.sModel = xNonidealS1;
  model.dModel = D1;
  model.c0Model = pConc[1];
  // Entry 0 is padding, since species count from 1. The settings receive the addresses of these
  // local arrays, not copies, so the arrays have to stay alive at least until the settings are
  // loaded.
  const double c0[4] = {0, pConc[1], ExtraParams[27].x, ExtraParams[31].x};
  const double s[4] = {0, xNonidealS1, ExtraParams[28].x, ExtraParams[32].x};
  const double D[4] = {0, D1, 1e-7 * ExtraParams[29].x, 1e-7 * ExtraParams[33].x};
  const double w[4] = {0, xMultiSpeciesExtinction[1], xMultiSpeciesExtinction[2], xMultiSpeciesExtinction[3]};
  // A negative or NaN loading counts as absent. One positive loading is enough for the
  // three-species form: with 0.5 for species 2 and 0 for species 3, n is still 3 and the third
  // species enters with concentration 0.
  if (!(ExtraParams[27].x > 0) && !(ExtraParams[31].x > 0)) {
    model.nonIdealModel = true;
  } else {
    model.multiComponent = true;
    model.n = 3;
    model.c0 = c0;
    model.s = s;
    model.D = D;
    model.weight = w;
  }
  L.LoadNonIdeality(model);
  SolveAndReport(scans, L);
}

// Code 5: a solution found the acceleration recorded in the scans too slow.
void ReportSlowAcceleration() {
  // Looks at the set loaded now, because the result code that leads here brings no scan view with
  // it.
  const ScanSetView scans = LoadedScans();
  PlayErrorSound();
  // No to this question changes nothing. No to either later yes/no question gives the advice on
  // w^2t times and opens the Lamm options; Yes to all three makes the two-step profile.
  if (EvaluationBox("ERROR", "possible error: initial low-speed phase before full acceleration?",
                    platform::Icon::None, platform::Buttons::YesNo) != platform::IDYES)
    return;
  const std::string useW2t =
      "--> please switch to \"times from wwt\" in Lamm equation parameters (Options menu)\n(this is "
      "suboptimal "
      "and prohibits simulating of the rotor acceleration phase, but is a fix to analyze this data)";
  if (EvaluationBox("ERROR", "was the low-speed phase already temperature equilibrated?",
                    platform::Icon::None, platform::Buttons::YesNo) != platform::IDYES) {
    EvaluationMessage(
        kSimulationError,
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
  if (nScans < 1 || !scans.HasHeaders()) return;
  // The earliest scan in time order, or simply scan 1 when no order exists. The duration is worked
  // out from this header alone, so headers are required above.
  const ScanHeader* first = &scans.Header(scans.HasOrder() ? scans.ByTime(1) : 1);
  const float duration = TwoStepProfileTimeOffset(speed, acceleration, first);
  char text[400];
  std::snprintf(
      text, sizeof text,
      "found low speed %.0f rpm phase had to be %.0f sec, to account for t and w^2t entries of file "
      "headers\n\n --> want to account for it by creating and loading speedsteps.txt file "
      "(recommended)?",
      static_cast<double>(speed), static_cast<double>(duration));
  if (EvaluationBox("ERROR", text, platform::Icon::None, platform::Buttons::YesNo) == platform::IDYES) {
    MakeTwoStepSpeedProfile(duration, speed, first, acceleration);
  } else {
    EvaluationMessage("ERROR in data", useW2t, platform::Icon::Warning);
    OpenLammOptions();
  }
}

}  // namespace

// The order of the tests matters. Equilibrium data are refused even for the non-ideal system of
// several species, but that system is accepted before the long list of flags, so none of those can
// send it to the global path.
bool UsesComponentSolvers() {
  if (bBufferSedCorrection || bDLSData || bEquilibriumData) return false;
  // The co-solute's own settings reach only the global solvers.
  if (bInhomogeneousSolvent && !bCompressibleSolvent) return false;
  // The non-ideal system of up to three species is solved by the solver object's
  // concentration-dependent engine, and only there.
  if (bNonidealMultiSpecies) return true;
  // A new model flag has to join this list; otherwise, with bDiscreteSpecies set, its model would
  // be simulated as independent ideal species.
  return !bExperimentalInitialDistribution && bDiscreteSpecies && !bNonidealComponent1 &&
         !bLinearLammEquation && !bExternalLoadingCell && !bSpecialGeometry282 && !bElectrophoresis &&
         !bMonomerDimer && !bMonomerTrimer && !bMonomer148 && !bMonomer124 && !bNonidealSingle &&
         !bABComplex && !ContinuousModelSelected();
}

void RunDiscreteSedOn(const ScanSetView& scans, const LammOutputOptions& output) {
  DiscreteEval().nOutputMode = 1;
  if (scans.Count() < 1) return;
  // Belongs here, once and ahead of both paths: without it a second evaluation would not name a
  // missing routine again.
  ForgetReportedRoutines();
  if (UsesComponentSolvers())
    RunDiscreteSedLammIdeal(scans, output);
  else
    RunDiscreteSedGlobal(scans, output);
}

// The entries the fit loops, the catalog and the synthetic data call with no scans: one evaluation
// of the set loaded now, with the stored rotor option and data kind or with those given.
void RunDiscreteSed() { RunDiscreteSedWith(StoredLammOutputOptions()); }
void RunDiscreteSedWith(const LammOutputOptions& output) { RunDiscreteSedOn(LoadedScans(), output); }

bool RunDiscreteSedLammIdeal(const ScanSetView& scans, const LammOutputOptions& output) {
  // Stored first because LoadCommon and SolveAndReport read the options from DiscreteEval().
  DiscreteEval().output = output;
  if (scans.Count() < 1) return false;
  // Zero stands for not set. The test precedes every step that touches the scans or the
  // parameters, so a refusal leaves both as they were.
  if (Meniscus == 0 || Bottom == 0) {
    EvaluationMessage("", "set Meniscus and Bottom first");
    return false;
  }
  // The last argument forces transformed units for the whole computation; the second call near the
  // end restores the user's choice. A return placed between the two would leave the scans in the
  // wrong display.
  RefreshNonlinearDetection(scans, xNonlinearPower, xNonlinearBaseline, true);
  FitLimitsDefaultToCell();
  CopyFitVectorToParams();
  DiscreteEval().nFirstSimulatedScan = 1;
  for (int s = 1; s <= scans.Count(); ++s)
    for (int p = 1; p <= scans.Points(s); ++p) ppScanFit[s][p] = 0;
  if (bComputing) RequestEvaluationRepaint();
  // Needed before the loop, since the solvers and the zeroing of skipped components both write
  // into these rows.
  if (ComponentGridRows()) EnsureComponentGridRows();

  const int first = FirstIncludedComponent();
  DiscreteEval().xCurrentFraction = 1;
  // A key pressed during an earlier evaluation must not skip the components of this one.
  bStopRequest = 0;
  for (int c = 1; c <= nComponents; ++c) {
    // Component 1 stands for the whole non-ideal system, so it is simulated even when it is not
    // included itself. Later components that are included still go through the ideal solver.
    const bool nonidealSystem = bNonidealMultiSpecies && c == 1;
    // With three components and a key pressed during the second, the third gets amplitude 0 and
    // zeroed rows, and the loop ends normally so that the steps after it still run.
    if (bStopRequest || (!IsComponentIncluded(c) && !nonidealSystem)) {
      // Nothing of this component enters the fit, nor what an earlier evaluation left in its rows.
      DiscreteEval().pComponentAmplitude[c] = 0;
      ZeroGridRows(c);
      continue;
    }
    LammRun().nCurrentComponent = c;
    if (nonidealSystem) {
      // The loading concentrations are already in the model settings and the solver is loaded with
      // amplitude 1, so the recorded amplitude has to be 1 as well.
      DiscreteEval().pComponentAmplitude[1] = 1;
      SimulateNonidealSystem(scans);
      continue;
    }
    const float amplitude = ComponentAmplitude(c, first);
    DiscreteEval().pComponentAmplitude[c] = amplitude;
    const double s = pS[c], D = ComponentD(c);
    LammRun().xCurrentS = s;
    LammRun().xCurrentD = D;
    // With s and D both exactly zero nothing sediments or diffuses. Assigned for each ideal
    // species, or the value of the one before would carry over.
    DiscreteEval().bConstantSpecies = s == 0 && D == 0;
    SimulateSpecies(scans, c, s, D, amplitude);
  }

  // The order counts: the amplitudes, baseline and noise must be in the model before the detector
  // transform, because a nonlinear function of a sum is not the sum of the functions of its parts.
  // The conversion to intensity comes last.
  SolveLinearParameters(scans);
  TransformModelNonlinearDetection(scans);
  RefreshNonlinearDetection(scans, xNonlinearPower, xNonlinearBaseline, bShowTransformed != 0);
  ConvertToIntensity();
  // Set even after a stop or a failed solver; the rows then hold whatever was simulated.
  bFitAvailable = 1;
  if (bComputing) RequestEvaluationRepaint();
  return true;
}

// Runs after each solver, so one evaluation can report several components. No code breaks the loop
// over the components, which looks only at bStopRequest.
void ReportSimulationError(int code) {
  switch (code) {
    case 1:
      PlayErrorSound();
      EvaluationMessage(kSimulationError, "could not allocate Lamm simulation arrays");
      PlaySoundStub();
      break;
    case 2:
      ShowDiscretizationWarning(false);
      break;
    case 3:
      LammRun().nLammError = 1;
      PlayErrorSound();
      EvaluationMessage(kSimulationError, "singular tridiagonal matrix!");
      PlaySoundStub();
      break;
    case 5:
      ReportSlowAcceleration();
      break;
    case 7:
      // Outside a fit the solver has shown its refusal; a fit reports the first one only.
      if (FitRun().bFitInProgress && !FitRun().bSimErrorReported) {
        // A fit evaluates at each trial point, so without this mark the same box would interrupt
        // it again and again. Nothing here clears the mark.
        FitRun().bSimErrorReported = 1;
        PlayErrorSound();
        EvaluationMessage(kSimulationError, LastLammRefusal(), platform::Icon::Warning);
      }
      break;
    case 6:
      PlayErrorSound();
      EvaluationMessage(kSimulationError, "possible error in setupof Lamm eq. solution, nonideal parameters",
                        platform::Icon::Warning);
      break;
    default:  // success (0), parameter errors the loaders reported already (4), unknown codes
      break;
  }
}
