/*
 * Runs one evaluation of the sedimentation or light-scattering model against a set of scans.
 * RunDiscreteSedGlobal prepares the solver arrays and fit rows, simulates the species one after
 * another, solves the linear parameters and returns the data to the chosen display. A species ends
 * either in its component grid rows, when a linear parameter is solved, or in a species row that
 * is added to ppScanFit. DiscreteEval() and LammRun() carry the current component, speed and
 * amplitudes to the solver routines, so they are set before the calls. Arrays are 1-based, and
 * ByTime turns a position in time into a scan index.
 */
#include "fit/global_evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <utility>

#include "fit/evaluation_hooks.h"
#include "fit/evaluation_steps.h"
#include "fit/faxen_boundary.h"
#include "fit/global_path.h"
#include "fit/global_solver_entries.h"
#include "fit/globals.h"
#include "fit/linear_amplitudes.h"
#include "fit/model_parameters.h"
#include "fit/nonlinear_detection.h"
#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "platform/core/computation_state.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"

// ---- Scans and rows ---------------------------------------------------------------------------------

const ScanHeader& FirstScanHeader(const ScanSetView& scans) { return scans.Header(scans.ByTime(1)); }
const ScanHeader& LastScanHeader(const ScanSetView& scans) {
  return scans.Header(scans.ByTime(scans.Count()));
}
// 50000 rpm gives about 5236 rad/s. The closed-form boundaries use this one speed for the entire
// run.
double LastScanOmega(const ScanSetView& scans) { return LastScanHeader(scans).fRpm * 2 * PI / 60; }

const ScanHeader& FirstScanHeader() { return FirstScanHeader(LoadedScans()); }
const ScanHeader& LastScanHeader() { return LastScanHeader(LoadedScans()); }
double LastScanOmega() { return LastScanHeader().fRpm * 2 * PI / 60; }

// Fills pLammConc on the solver grid, which must already have its final size. A measured initial
// scan ignores amplitude and is scaled by fraction; the uniform or zone loading uses amplitude and
// ignores fraction.
void BuildLoadingProfile(float amplitude, float fraction) {
  if (!nLammArraysAllocated || !pLammConc || !pLammRadius) return;
  const int n = GlobalGrid().points;
  if (bExperimentalInitialDistribution && nInitScanPoints > 0) {
    InterpolateCurveDF(n, pLammRadius, pLammConc, nInitScanPoints, pInitScanRadius, pInitScanSignal);
    for (int i = 1; i <= n; ++i) {
      // A signal of 0.52 with xBaseline 0.02 and fraction 0.5 gives 0.25; values under the
      // baseline count as empty solution rather than negative concentration.
      double c = pLammConc[i] - xBaseline;
      if (c < 0) c = 0;
      pLammConc[i] = c * fraction;
    }
    return;
  }
  // From a first radius of 6.0 with xZoneParam 0.1 the zone loads up to 6.1, its complement from
  // 6.1 outwards; without zones everything is loaded.
  const double edge = pLammRadius[1] + xZoneParam;
  for (int i = 1; i <= n; ++i) {
    const double r = pLammRadius[i];
    bool loaded = true;
    if (bZoneCentrifugation) loaded = bZoneComplement ? r >= edge : r <= edge;
    pLammConc[i] = loaded ? amplitude : 0;
  }
}

// Clears just the target the coming solution writes to. On the scan path ppScanFit stays as it is,
// because it already holds the sum of the earlier components.
void PrepareSolutionRows(const ScanSetView& scans, int c) {
  if (ComponentGridRows()) {
    ZeroGridRows(c);
    return;
  }
  if (!ppScanSpeciesSignal) return;
  for (int s = 1; s <= scans.Count(); ++s)
    if (ppScanSpeciesSignal[s])
      for (int p = 1; p <= scans.Points(s); ++p) ppScanSpeciesSignal[s][p] = 0;
}

// Takes component c back out of the model. On the scan path the species row records what was added
// to ppScanFit, so it is subtracted first and zeroed afterwards; a second call then subtracts
// nothing.
void DiscardSolution(const ScanSetView& scans, int c) {
  if (ComponentGridRows()) {
    ZeroGridRows(c);
    return;
  }
  if (!ppScanSpeciesSignal) return;
  for (int s = 1; s <= scans.Count(); ++s) {
    float* species = ppScanSpeciesSignal[s];
    if (!species) continue;
    for (int p = 1; p <= scans.Points(s); ++p) {
      ppScanFit[s][p] -= species[p];
      species[p] = 0;
    }
  }
}

// Every simulated scan gets the same profile from pLammConc. Scans before nFirstSimulatedScan are
// left out, since a measured initial scan is not simulated.
void LoadingProfileToGridRows(const ScanSetView& scans, int c) {
  if (c < 1 || c > 4 || !ppComponentGridSignal[c] || !nLammArraysAllocated) return;
  for (int pos = DiscreteEval().nFirstSimulatedScan; pos <= scans.Count(); ++pos)
    InterpolateCurveFD(nGridPoints, pGridRadius, ppComponentGridSignal[c][scans.ByTime(pos)],
                       GlobalGrid().points, pLammRadius, pLammConc);
}

void FinalProfileToLastScan(const ScanSetView& scans) {
  if (!nLammArraysAllocated) return;
  const int s = scans.ByTime(scans.Count());
  InterpolateCurveFD(scans.Points(s), scans.Radius(s), ppScanFit[s], GlobalGrid().points, pLammRadius,
                     pLammConc);
}

namespace {

constexpr const char* kNotImplementedWarning =
    "D = 0 or s = 0 models are not implemented yet for inhomogeneous solvent";

// Undoes the switch to transformed data made at the start of RunDiscreteSedGlobal, so each exit
// after that switch has to pass through here.
void TransformBack(const ScanSetView& scans) {
  TransformModelNonlinearDetection(scans);
  RefreshNonlinearDetection(scans, xNonlinearPower, xNonlinearBaseline, bShowTransformed != 0);
}

// The first header decides for the entire data set; without headers the data count as intensity
// autocorrelations.
bool FieldAutocorrelation() { return pDLSHeaders && pDLSHeaders[1].bFieldACF; }

// ---- Preparation ------------------------------------------------------------------------------------

// The arrays of the global solvers for GlobalGrid().points, the selected engine and the meniscus.
bool PrepareGlobalSolverArrays() {
  if (!nLammArraysAllocated) {
    AllocLammArrays();
  } else {
    // The grid size may have changed since the last evaluation. The moving hat engine also needs
    // pLammFEWork, which can be absent at an unchanged size, hence the second resize.
    if (GlobalGrid().points != nLammArraysSize) ResizeLammArrays(GlobalGrid().points);
    if (bMovingHatAlgorithm && !pLammFEWork) ResizeLammArrays(GlobalGrid().points);
    // A changed meniscus makes the old radii wrong: one moved from 6.000 to 6.001 exceeds 1e-5 and
    // rebuilds the grid.
    if (nLammArraysAllocated && std::fabs(pLammRadius[1] - Meniscus) > 1e-5) BuildLammGrid();
  }
  return nLammArraysAllocated != 0;
}

// The first scan in time order becomes the initial scan, unless one is loaded; its comment and run
// conditions become the initial scan's header.
void TakeInitialScanFromData(const ScanSetView& scans) {
  if (!bExperimentalInitialDistribution) {
    bInitialScanLoaded = 0;
    return;
  }
  // A scan already taken or loaded is kept, so later evaluations go on using the same starting
  // profile.
  if (nInitScanPoints != 0) return;
  const int s = scans.ByTime(1);
  const int n = scans.Points(s);
  if (n < 1) return;
  float* radius = vector(1, n);
  float* signal = vector(1, n);
  if (!radius || !signal) {
    free_vector(radius, 1, n);
    free_vector(signal, 1, n);
    return;
  }
  for (int p = 1; p <= n; ++p) {
    radius[p] = scans.Radius(s)[p];
    signal[p] = scans.Signal(s)[p];
    ppScanFit[s][p] = scans.Signal(s)[p];
  }
  // The globals own both arrays from here on, so they must not be freed in this function any more.
  pInitScanRadius = radius;
  pInitScanSignal = signal;
  nInitScanPoints = n;
  bInitialScanLoaded = 1;
  const ScanHeader& h = scans.Header(s);
  std::copy(std::begin(h.szComment), std::end(h.szComment), std::begin(InitScanHeader.szComment));
  InitScanHeader.nCell = h.nCell;
  InitScanHeader.fTemperature = h.fTemperature;
  InitScanHeader.fRpm = h.fRpm;
  InitScanHeader.dTime = h.dTime;
  InitScanHeader.dW2t = h.dW2t;
  InitScanHeader.fWavelength = h.fWavelength;
  InitScanHeader.nCount = h.nCount;
  InitScanHeader.fMeniscus = h.fMeniscus;
  InitScanHeader.nPoints = h.nPoints;
}

void StartFitRows(const ScanSetView& scans) {
  // Depends on TakeInitialScanFromData having run. With an initial scan the first scan in time is
  // the starting condition, so its fit row repeats the data and simulation begins at position 2;
  // the other rows start at 0 because components are added to them.
  DiscreteEval().nFirstSimulatedScan = 1;
  if (bInitialScanLoaded && bExperimentalInitialDistribution) {
    DiscreteEval().nFirstSimulatedScan = 2;
    const int s = scans.ByTime(1);
    for (int p = 1; p <= scans.Points(s); ++p) ppScanFit[s][p] = scans.Signal(s)[p];
  }
  for (int pos = DiscreteEval().nFirstSimulatedScan; pos <= scans.Count(); ++pos) {
    const int s = scans.ByTime(pos);
    for (int p = 1; p <= scans.Points(s); ++p) ppScanFit[s][p] = 0;
  }
  if (bComputing) RequestEvaluationRepaint();
}

void SetUpRotorAcceleration(const ScanSetView& scans) {
  if (!DiscreteEval().output.rampOmega || bDLSData) return;
  LammRun().bAccelerating = 1;
  LammRun().xAccelEndTime = FirstScanHeader(scans).dAccelTime;
  LammRun().xAccelRate = FirstScanHeader(scans).dAccelRate;
  LammRun().xPlateauRpm = LastScanHeader(scans).fRpm;
  LammRun().xAccelDt = 10;
  // A ramp shorter than 10 s is ignored: with an end time of 8 the run starts at plateau speed.
  if (LammRun().xAccelEndTime < 10) {
    LammRun().xAccelEndTime = 0;
    LammRun().bAccelerating = 0;
    LammRun().xCurrentRpm = LammRun().xPlateauRpm;
  }
}

// ---- Species of closed form ------------------------------------------------------------------------

using Profile = std::function<void(double t, const float* r, float* out, int n)>;

// A closed-form profile of component c for every simulated scan at its elapsed time: on the common
// grid into the component's grid rows when a linear parameter is solved, else on the scan's radii
// into its species row, which is added to the fit row.
void DepositClosedForm(const ScanSetView& scans, int c, const Profile& profile) {
  // On the grid path ppScanFit is left alone, since the amplitudes are not known until
  // SolveLinearParameters.
  const bool grid = ComponentGridRows();
  for (int pos = DiscreteEval().nFirstSimulatedScan; pos <= scans.Count(); ++pos) {
    const int s = scans.ByTime(pos);
    const double t = scans.Time(s);
    if (grid) {
      profile(t, pGridRadius, ppComponentGridSignal[c][s], nGridPoints);
      continue;
    }
    float* species = ppScanSpeciesSignal ? ppScanSpeciesSignal[s] : nullptr;
    if (!species) continue;
    profile(t, scans.Radius(s), species, scans.Points(s));
    for (int p = 1; p <= scans.Points(s); ++p) ppScanFit[s][p] += species[p];
  }
}

// s = 0 and M-or-D = 0: the loading itself in every scan.
void SimulateConstantSpecies(const ScanSetView& scans, int c, float amplitude) {
  DiscreteEval().bConstantSpecies = 1;
  const bool grid = ComponentGridRows();
  for (int pos = DiscreteEval().nFirstSimulatedScan; pos <= scans.Count(); ++pos) {
    const int s = scans.ByTime(pos);
    float* species = ppScanSpeciesSignal ? ppScanSpeciesSignal[s] : nullptr;
    for (int p = 1; p <= scans.Points(s); ++p) {
      if (species) species[p] = amplitude;
      ppScanFit[s][p] += amplitude;
    }
  }
  // pLammConc was filled by SimulateComponents for this component, so a zone or measured initial
  // scan keeps its shape here.
  if (grid) LoadingProfileToGridRows(scans, c);
}

// M-or-D = 0 with s != 0: the non-diffusing step boundary.
void SimulateStepBoundary(const ScanSetView& scans, int c, double s, float amplitude) {
  DiscreteEval().bConstantSpecies = 0;
  if (bInhomogeneousSolvent && !bCompressibleSolvent)
    EvaluationMessage("", kNotImplementedWarning, platform::Icon::Warning);
  LammRun().xCurrentRpm = LastScanHeader(scans).fRpm;
  // s is in units of 1e-13 s. At s = 4 and 50000 rpm this gives 4e-13 * 5236^2, about 1.1e-5 per
  // second.
  DiscreteEval().xSOmega2 = s * 1e-13 * LastScanOmega(scans) * LastScanOmega(scans);
  if (bCompressibleSolvent) LammRun().xCurrentS = s;
  const auto& boundary = GetGlobalSolverEntries().calculateStepBoundary;
  if (!boundary) {
    ReportMissingRoutine("CalculateStepBoundary");
    return;
  }
  DepositClosedForm(scans, c, [&](double t, const float* r, float* out, int n) {
    boundary(amplitude, t, r, out, n, DiscreteEval().output.absorbanceOptics);
  });
}

void SimulateFaxenBoundary(const ScanSetView& scans, int c, double D, float amplitude) {
  LammRun().xCurrentRpm = LastScanHeader(scans).fRpm;
  DiscreteEval().xSOmega2 = LammRun().xCurrentS * 1e-13 * LastScanOmega(scans) * LastScanOmega(scans);
  const float sOmega2 = static_cast<float>(DiscreteEval().xSOmega2);
  DepositClosedForm(scans, c, [&](double t, const float* r, float* out, int n) {
    SimulateFaxen(amplitude, t, r, out, n, sOmega2, static_cast<float>(D), Meniscus,
                  DiscreteEval().output.absorbanceOptics);
  });
}

// The light-scattering kernel of component c (D in cm^2/s as computed for the species).
void SimulateDlsComponent(int c, double D) {
  if (bDlsStokesRadii) {
    // The entry is the hydrodynamic radius in nm: D = 1e-7 entry, and 1e-7 D_SE(1e-9 D) = D_SE(entry nm).
    D = 1e-7 * DFromStokesRadius(static_cast<float>(1e-9 * D), xTemperatureK - 273.15f);
    LammRun().xCurrentD = D;
  }
  // Entries 2 and 3 of pMorD serve as second and third cumulants here. D entries count in 1e-7, so
  // the squares scale by 1e-14 and the cubes by 1e-21.
  if (bCumulantAnalysis) {
    DiscreteEval().xCumulantMeanD = D;
    DiscreteEval().xCumulantMu2 = 1e-14 * pMorD[2];
    DiscreteEval().xCumulantMu3 = 1e-21 * pMorD[3];
  }
  if (bConcentrationsByNNLS) {
    DiscreteEval().xDlsAmplitude = 1;
    DiscreteEval().pComponentAmplitude[c] = 1;
  }
  RunEntry(GetGlobalSolverEntries().calculateDlsKernel, "CalculateDlsKernel");
}

void SimulateEquilibriumComponent(int c, double s, float amplitude) {
  // A component given by D and s has no buoyant mass at D = 0: it is refused rather than given an
  // infinite one, and contributes nothing.
  if (!bFitMAndS && pMorD[c] == 0) {
    char text[120];
    std::snprintf(text, sizeof text, "D of component %d is 0: no equilibrium profile", c);
    ErrorBox(text, 0);
    ZeroGridRows(c);
    return;
  }
  // With M = 100000 and VBARRHO = 0.73 the buoyant mass is 27000. From s and D the units 1e-13 and
  // 1e-7 leave the factor 1e-6, and the magnitude of s keeps a floating species from getting a
  // negative mass.
  const double buoyantMass = bFitMAndS ? (1 - VBARRHO) * pMorD[c] : std::fabs(s) * 1e-6 * RT / pMorD[c];
  const auto& profiles = GetGlobalSolverEntries().calculateSedEqProfiles;
  if (!profiles) {
    ReportMissingRoutine("CalculateSedEqProfiles");
    return;
  }
  profiles(buoyantMass, amplitude, DiscreteEval().output);
}

// ---- The component loop ---------------------------------------------------------------------------

void SimulateBufferComponent(int c) {
  float amplitude;
  // With linear amplitudes the buffer is simulated at unit signal and scaled by the solution
  // afterwards.
  if (bConcentrationsByNNLS) {
    xBufSignal = 1;
    amplitude = 1;
  } else {
    amplitude = static_cast<float>(xBufSignal);
  }
  DiscreteEval().pComponentAmplitude[c] = amplitude;
  if (!PrepareGridRows(c)) return;
  RunEntry(GetGlobalSolverEntries().simulateBufferGradient, DiscreteEval().output, "SimulateBufferGradient");
}

// The kind of species decides how an included component is simulated.
void SimulateComponentByKind(const ScanSetView& scans, int c, double s, float amplitude) {
  // s and entry both 0 give the loading itself. Entry 0 with s = 4 gives a step boundary, unless a
  // measured initial scan is used, because the step form takes only an amplitude and no starting
  // profile.
  const float entry = pMorD[c];
  if (!bDLSData && s == 0 && entry == 0) {
    SimulateConstantSpecies(scans, c, amplitude);
    return;
  }
  if (!bDLSData && !bEquilibriumData && entry == 0 && s != 0 && !bExperimentalInitialDistribution) {
    SimulateStepBoundary(scans, c, s, amplitude);
    return;
  }
  DiscreteEval().bConstantSpecies = 0;
  const double D = ComponentD(c);
  // The routines below read these from LammRun(), so they are set before the choice.
  LammRun().xCurrentD = D;
  LammRun().xCurrentS = s;
  if (bFaxenMode)
    SimulateFaxenBoundary(scans, c, D, amplitude);
  else if (bDLSData)
    SimulateDlsComponent(c, D);
  else if (bEquilibriumData)
    SimulateEquilibriumComponent(c, s, amplitude);
  else
    SimulateLammSpecies(scans, c, s, D);
}

void SimulateComponents(const ScanSetView& scans) {
  // With the buffer correction the last component is the buffer, always part of the model.
  if (bBufferSedCorrection && pbComponentIncluded) pbComponentIncluded[nComponents] = 1;
  const int first = FirstIncludedComponent();
  int included = 0;
  for (int c = 1; c <= nComponents; ++c)
    if (IsComponentIncluded(c) && !(bBufferSedCorrection && c == nComponents)) ++included;
  DiscreteEval().xCurrentFraction = 1;
  bStopRequest = 0;
  // Squared later, intensity autocorrelations leave no room for amplitudes solved linearly.
  if (bDLSData && !FieldAutocorrelation() && included > 1) bConcentrationsByNNLS = 0;
  if (ComponentGridRows()) EnsureComponentGridRows();

  for (int c = 1; c <= nComponents; ++c) {
    // Skips with continue instead of break, so the rows of all later components are cleared too.
    if (bStopRequest) {
      // Nothing of a component after a stop enters the fit, nor what an earlier evaluation left.
      DiscreteEval().pComponentAmplitude[c] = 0;
      ZeroGridRows(c);
      continue;
    }
    LammRun().nCurrentComponent = c;
    if (bBufferSedCorrection && c == nComponents) {
      SimulateBufferComponent(c);
      continue;
    }
    const bool isIncluded = IsComponentIncluded(c);
    const double s = pS[c];
    if (!bDLSData && bAutoFEAlgorithm && !bEquilibriumData) ChooseEngineAutomatically(scans, s);
    // Has to come before BuildLoadingProfile, which fills as many points as the grid has at that
    // moment.
    if (isIncluded) SizeGridForComponent(scans, c, s, ComponentD(c));
    if (DiscreteEval().output.rampOmega && !bDLSData && !bAutoFEAlgorithm && !bEquilibriumData &&
        !MovingFrameSelected())
      LimitAccelerationStep(scans, s);
    // Old grid rows would otherwise enter the linear solution as if the component were still
    // included.
    if (!isIncluded) {
      DiscreteEval().pComponentAmplitude[c] = 0;
      ZeroGridRows(c);
      continue;
    }
    const float amplitude = ComponentAmplitude(c, first);
    DiscreteEval().pComponentAmplitude[c] = amplitude;
    if (c == 1 && bNonidealComponent1) {
      // The arrays of the concentration-dependent solvers, which the non-ideal component needs.
      ResizeLammArrays(GlobalGrid().points, LammArrayBlocks::WithConcentrationDependence);
    }
    if (bDLSData)
      DiscreteEval().xDlsAmplitude = amplitude;
    else
      BuildLoadingProfile(amplitude, DiscreteEval().xCurrentFraction);
    if (!PrepareGridRows(c)) continue;  // no rows to write
    SimulateComponentByKind(scans, c, s, amplitude);
  }
}

// ---- Afterwards -------------------------------------------------------------------------------------

// Intensity autocorrelation data are the square of the field autocorrelation that was simulated.
void SquareIntensityAutocorrelations(const ScanSetView& scans) {
  // Runs on the finished sum, since squaring each component would lose the cross terms: 0.3 + 0.2
  // gives 0.25, not 0.13. On the linear path one component is enough, because SimulateComponents
  // clears bConcentrationsByNNLS when more are included.
  if (!bDLSData || FieldAutocorrelation()) return;
  if (bConcentrationsByNNLS) {
    const int c = FirstIncludedComponent();
    if (c < 1 || c > 4 || !ppComponentGridSignal[c]) return;
    for (int s = 1; s <= nNoiseWorkScans; ++s)
      for (int k = 1; k <= nNoiseWorkPoints; ++k)
        ppComponentGridSignal[c][s][k] *= ppComponentGridSignal[c][s][k];
    return;
  }
  for (int s = 1; s <= scans.Count(); ++s)
    for (int p = 1; p <= scans.Points(s); ++p) ppScanFit[s][p] *= ppScanFit[s][p];
}

}  // namespace

void RunDiscreteSedGlobal(const ScanSetView& scans, const LammOutputOptions& output) {
  // The solutions' output targets name this evaluation's scans (PrepareSolution) while it runs, and
  // no longer once it has returned: a view must not outlive a load.
  struct TargetScansScope {
    ~TargetScansScope() {
      LammGlobalOutputTargets targets = GetLammGlobalOutputTargets();
      if (!targets.scans) return;
      targets.scans.reset();
      SetLammGlobalOutputTargets(std::move(targets));
    }
  } targetScans;
  DiscreteEval().output = output;
  if (nScans < 1) return;
  // The model is compared with transformed data during the evaluation, whatever the display shows.
  RefreshNonlinearDetection(scans, xNonlinearPower, xNonlinearBaseline, true);
  if (!bDLSData && (Meniscus == 0 || Bottom == 0)) {
    EvaluationMessage("", "set Meniscus and Bottom first");
    TransformBack(scans);
    return;
  }
  if (ReactingSystemRefusesData() || InteractingModelRefusesDlsData()) {
    TransformBack(scans);
    return;
  }
  if (!bDLSData) {
    if (!PrepareGlobalSolverArrays()) {
      TransformBack(scans);
      return;
    }
    FitLimitsDefaultToCell();
  }
  CopyFitVectorToParams();
  TakeInitialScanFromData(scans);
  StartFitRows(scans);
  SetUpRotorAcceleration(scans);
  bBackDiffusionNegligible = 0;
  // The model kinds are tried in this order and the first that applies runs alone. If none does,
  // the rows set by StartFitRows go on to the linear solution.
  if (bDiscreteSpecies)
    SimulateComponents(scans);
  else if (AssociationModel())
    SimulateAssociationSystem(scans);
  else if (bABComplex)
    SimulateReactingSystem(scans);

  // The linear solution needs the simulated signal in the same form as the data, so the squaring
  // comes first.
  SquareIntensityAutocorrelations(scans);
  SolveLinearParameters(scans);
  TransformBack(scans);
  ConvertToIntensity();
  // Set at the end only, so an early return leaves the flag as it was.
  bFitAvailable = 1;
  if (bComputing) RequestEvaluationRepaint();
}
