#include "distrib/conti_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "distrib/conti_grid.h"
#include "distrib/conti_results.h"
#include "distrib/distribution_display.h"
#include "distrib/dls_forms.h"
#include "distrib/dls_kernels.h"
#include "distrib/fitted_curves.h"
#include "distrib/globals.h"
#include "distrib/iso_concentration_table.h"
#include "distrib/kernel_relation.h"
#include "distrib/kernel_storage.h"
#include "distrib/kernels.h"
#include "distrib/maxent.h"
#include "distrib/model_families.h"
#include "distrib/neq_assembly.h"
#include "distrib/nnls_normal.h"
#include "distrib/nonideal_cs_kernels.h"
#include "distrib/normal_equations.h"
#include "distrib/priors.h"
#include "distrib/tikhonov.h"
#include "fit/evaluation_hooks.h"
#include "fit/global_solver_entries.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "fit/nonlinear_detection.h"
#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/computation_state.h"
#include "platform/core/debug_log.h"
#include "platform/core/dialog_host.h"
#include "platform/core/gui_thread.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "platform/core/status_text.h"
#include "platform/core/worker_thread.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"

namespace {

// The run's boxes: owned by the main window unless said; none during a batch fit.
void Tell(const char* caption, const std::string& text, bool owned = true) {
  if (SerialFitRun().bSerialFitRunning) return;
  platform::MessageBox(caption, text, platform::Icon::None, platform::Buttons::OK, owned);
}

void Status(int y, const char* text) {
  if (!FitRun().bFitInProgress) platform::ShowStatusText(10, y, text);
}

// A run that ends early releases the blocks, so that the next Run sets them up again; an
// evaluation of a continuous fit keeps them for the fit's next evaluation.
void ReleaseBlocks(const ContiRunSettings& settings) {
  if (settings.FitEvaluation()) return;
  FreeKernelMatrix(nKernelBlockRows);
  FreeNormalEquations(nNeqBlockRows);
}

// What every exit of a run that has begun does: the species lists go, and the nonlinear detection
// shows what the user chose.
class RunScope {
 public:
  RunScope() { RefreshNonlinearDetection(xNonlinearPower, xNonlinearBaseline, true); }
  ~RunScope() {
    DisarmKernelMeansAhead();  // means taken ahead serve this Run's assembly alone
    FreeSpeciesLists();
    RefreshNonlinearDetection(xNonlinearPower, xNonlinearBaseline, bShowTransformed != 0);
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

  void AllocSpeciesLists(int n) {
    FreeSpeciesLists();
    pKernelS = dvector(1, n);
    pKernelD = dvector(1, n);
    pKernelVbar = dvector(1, n);
    count_ = n;
  }
  void FreeSpeciesLists() {
    if (count_ == 0) return;
    free_dvector(pKernelS, 1, count_);
    free_dvector(pKernelD, 1, count_);
    free_dvector(pKernelVbar, 1, count_);
    pKernelS = pKernelD = pKernelVbar = nullptr;
    count_ = 0;
  }

 private:
  int count_ = 0;
};

// The refusals before anything changes; true when the run must end.
bool Refused(float meniscus, float bottom) {
  if (bElectrophoresisData && !bElectrophoresisCv && !bElectrophoresisLsG) {
    Tell("", "not implemented for electrophoresis data");
    return true;
  }
  if (bElectrophoresisCv) {
    Tell("ERROR",
         "the c(v) distribution is not available in this version: its kernels of electrophoretic "
         "migration are not built yet");
    return true;
  }
  // Equilibrium profiles need a diffusing species: the non-diffusing models have none.
  if (bEquilibriumData && (IsNonDiffusingModel() || bDLSData)) {
    Tell("", "this distribution is not available for equilibrium data");
    return true;
  }
  // Light-scattering data hold log10 of their lags there: 0 is a lag of 1 s, not an unset value.
  if (!bDLSData && (meniscus == 0 || bottom == 0)) {
    Tell("", "set Meniscus and Bottom first");
    return true;
  }
  return false;
}

// Step of the grid: false when the run must end.
bool GridReady(const ContiRunSettings& settings) {
  if (settings.FitEvaluation()) {
    bMCDKernelRecalc = 1;
    return true;
  }
  if (settings.synthetic) return true;
  if (IsTwoDimensionalModel() && !NeedKernelRecalculation(settings.grid)) {
    ReadMaxEntPriorFile();
    return true;
  }
  return SetupContiGrid(settings.grid);
}

// The work arrays of the global solvers at the working grid size.  A fit's evaluations keep the
// arrays and their grid, which the fit rebuilds when the meniscus or bottom move.
bool LammArraysReady(const ContiRunSettings& settings) {
  if (bDLSData || bEquilibriumData) return true;  // their kernels need no Lamm solutions
  if (settings.FitEvaluation() && nLammArraysAllocated && nLammArraysSize >= GlobalGrid().points) return true;
  if (!nLammArraysAllocated) AllocLammArrays();
  ResizeLammArrays(GlobalGrid().points);
  return nLammArraysAllocated != 0;
}

// The species of every grid point into the lists; false (after its message) when the run must end.
bool DeriveSpecies(int N, const ContiRunSettings& settings) {
  const float T = ContiRelationTemperature();
  const bool twoD = IsTwoDimensionalModel();
  const bool checkObservable = !IsNonDiffusingModel() && !bDLSData && !bEquilibriumData &&
                               !settings.FitEvaluation() && !settings.synthetic;
  char text[400];
  for (int i = 1; i <= N; ++i) {
    nCurrentKernel = i;
    double s = 0, D = 0, vbar = VBAR;
    DeriveKernelSpecies(i, T, &s, &D, &vbar);
    if (twoD && D == 0) {
      std::snprintf(text, sizeof text, "error: D = 0 encountered species #%d", i);
      Tell("", text);
      return false;
    }
    if (checkObservable && s > xMaxObservableS) {
      std::snprintf(text, sizeof text,
                    "sedimentation coefficient #%d (%.3fS) is exceeding maximum observable s-values "
                    "(%.3fS)\nfor given rotor speed, time of first scan, and outer data limit\nload earlier "
                    "scans or reduce maximal size of species",
                    i, s, xMaxObservableS);
      Tell("", text);
      return false;
    }
    pKernelS[i] = s;
    pKernelD[i] = D;
    pKernelVbar[i] = vbar;
  }
  return true;
}

// The equilibrium profiles of the grid species, one grid point at a time, of buoyant molar mass
// s RT / D (the grid's M (1 - vbar rho)) and unit loading.  False when the run must end: the
// profiles are missing from this program, the meniscus is not below the bottom, a species has
// D = 0 (after their messages), or a key was pressed (bStopRequest left set).
bool EquilibriumKernels(int N, const ContiRunSettings& settings) {
  const auto& profiles = GetGlobalSolverEntries().calculateSedEqProfiles;
  if (!profiles) {
    Tell("ERROR", "the equilibrium profiles are not available in this version");
    return false;
  }
  if (!(settings.meniscus < settings.bottom)) {
    Tell("", "Meniscus must lie below Bottom");
    return false;
  }
  const double RTemp = RGAS * (ContiRelationTemperature() + 273.15);
  const bool sModel = IsSTypeModel();
  char text[200];
  for (int i = 1; i <= N; ++i) {
    if (!(pKernelD[i] > 0)) {
      std::snprintf(text, sizeof text, "error: D = 0 encountered species #%d", i);
      Tell("", text);
      return false;
    }
    nCurrentKernel = i;
    const double buoyantMass = pKernelS[i] * 1e-13 * RTemp / pKernelD[i];
    // The status names the species by its own coordinate: s for the c(s) models, M for the others.
    const double buoyancy = 1 - static_cast<double>(VBAR) * fBufferDensity;
    const double M = buoyancy != 0 ? buoyantMass / buoyancy : 0;
    if (sModel)
      std::snprintf(text, sizeof text,
                    "solving Lamm equation for s = %.3f S (D=%1.3e cm^2/sec, M=%.0f), n=%d    ", pKernelS[i],
                    pKernelD[i], M, GlobalGrid().points);
    else
      std::snprintf(text, sizeof text,
                    "solving Lamm equation for M = %.0f Da (D=%1.3e cm^2/sec, s=%.3fS), n=%d    ", M,
                    pKernelD[i], pKernelS[i], GlobalGrid().points);
    Status(30, text);
    profiles(buoyantMass, 1.0, settings.output);
    if (bStopRequest) return false;
  }
  return true;
}

// The light-scattering kernels, one grid point at a time (the species lists hold each point's D).
// False when the run must end: a set held as g(2)-1 (after its box) or a stop request.  A Run's
// stop is cleared; a fit's evaluation leaves it raised, as the other kernel lists do, so that the
// search ends here instead of going on with the next evaluation.
bool DlsKernels(int N, const ContiRunSettings& settings) {
  char text[200];
  for (int i = 1; i <= N; ++i) {
    nCurrentKernel = i;
    std::snprintf(text, sizeof text, "simulating for D = %.3e cm^2/sec (log10(rh/cm) = %1.3e)    ",
                  pKernelD[i], static_cast<double>(pMCDGrid[i]));
    Status(30, text);
    DiscreteEval().xDlsAmplitude = 1.0;
    LammRun().xCurrentD = pKernelD[i];
    const int refused = bDLSIRhTimeCourse ? CalculateDlsTimeWindowKernel() : CalculateDlsKernel();
    if (refused != 0) return false;
    if (bStopRequest) {
      bUserInterrupted = 1;
      if (!settings.FitEvaluation()) {
        bFitAvailable = 1;
        if (bComputing) RequestEvaluationRepaint();
        bStopRequest = 0;
      }
      return false;
    }
  }
  return true;
}

// The kernels of the c(s) model with a non-ideal discrete component, one grid point at a time.
// False when the run must end: after the refusal's message (blocks released), or at a stop request
// (the block is released and the previous distribution shown again).  A Run's stop is cleared; a
// fit's evaluation leaves it raised, as a stop of the other kernel lists does, so that the search
// ends here instead of going on with the next evaluation.
bool NonidealKernels(int N, const ContiRunSettings& settings) {
  const int status = NonidealCsKernels(N, pKernelS, pKernelD, settings.output);
  if (status == kNonidealKernelsDone) return true;
  if (status == kNonidealKernelsStopped) {
    bUserInterrupted = 1;
    if (!settings.FitEvaluation()) {
      bFitAvailable = 1;
      if (bComputing) RequestEvaluationRepaint();
      bStopRequest = 0;
    }
  }
  ReleaseBlocks(settings);
  return false;
}

// A stop (or a failed species, which stops the list too) during the kernels: the block is of no
// use, and the next Run sets up again.
void EndAfterKernelStop(const ContiRunSettings& settings) {
  bUserInterrupted = 1;
  if (bComputing) RequestEvaluationRepaint();
  ReleaseBlocks(settings);
}

void ProgressTrampoline(double fraction) {
  if (const auto& progress = GetDistributionDisplay().progress) progress(fraction);
}

// The normal equations with their status, log lines and progress line.  False when none were built.
bool NormalEquations(const NeqSettings& noise) {
  WriteDebugLog("\n RunContiSed normal equations output start");
  Status(50, "calculating normal equations (hit any key to interrupt)...");
  WriteDebugLog("-end.");
  WriteDebugLog("\n RunContiSed starting normal equations");
  bStopRequest = 0;
  const DistributionDisplay& display = GetDistributionDisplay();
  const bool line = !FitRun().bFitInProgress && display.placeProgress && display.progress;
  if (line) {
    display.placeProgress("calculating normal equations");
    SetNeqProgressLine(ProgressTrampoline);
  }
  const bool built = BuildSelectedNormalEquations(noise);
  if (line) {
    SetNeqProgressLine(nullptr);
    if (display.removeProgress) display.removeProgress();
  }
  WriteDebugLog("\n normal equations done");
  return built;
}

// Synthetic data from a loaded distribution: the values are the solution, and each scan's fit is
// the sum of the kernels weighted by them (the kernels lie on the scans' own radii, which all
// scans share); no normal equations, no regularization.  The blocks go, the plot shows the
// distribution as densities.
void SyntheticDistributionFit(const ScanSetView& scans) {
  const int n = nMCDGridPoints;
  for (int j = 1; j <= n; ++j) {
    pMCDSolution[j] = pMCDValues[j];
    pMCDValues2[j] = 0;
    pMCDSolution2[j] = 0;
  }
  for (int k = 1; k <= nScans; ++k) {
    const int scan = scans.HasOrder() ? scans.ByTime(k) : k;
    const int m = std::min(scans.Points(scan), nKernelBlockRadii);
    float* fit = ppScanFit[scan];
    std::fill(fit + 1, fit + scans.Points(scan) + 1, 0.0f);
    for (int p = 1; p <= m; ++p) {
      double sum = 0;
      for (int i = 1; i <= n; ++i) sum += pMCDSolution[i] * ppMCDKernel[i][scan][p];
      fit[p] = static_cast<float>(sum);
    }
  }
  ConvertAmplitudesToDensity();
  FreeKernelMatrix(nKernelBlockRows);
  FreeNormalEquations(nNeqBlockRows);
  RedrawDistributionDisplay();
  TransformModelNonlinearDetection();
}

}  // namespace

void RegularizeBoth(float nu) { RegularizeBoth(nu, RegularizationAt(xRegConfidenceLevel)); }

void RegularizeBoth(float nu, const RegularizationRequest& request) {
  const int n = nMCDGridPoints;
  TikhonovStart start;
  const bool search = StartTikhonov(nu, request, &start);
  const bool beside = search && bMultiThreading && nThreads >= 2;
  if (!beside) {
    if (search) xContiSSR = SearchTikhonov(start, false);
    for (int i = 1; i <= n; ++i) pMCDSolution2[i] = pMCDSolution[i];
    RegularizeMaxEnt(nu, request);
    return;
  }
  // The search's arrays are as many as the storage's, so that its NNLS clears the same elements;
  // they are made on the worker, which thus also takes their first touches.
  std::vector<double> tikhonov;
  const int rows = nNeqBlockRows;
  platform::WorkerThread worker;
  worker.Start([&start, &tikhonov, rows, n] {
    const OwnedNnlsArrays arrays(rows);
    const NnlsArraysScope scope(arrays.Arrays());
    SearchTikhonov(start, true);
    tikhonov.assign(arrays.Arrays().x, arrays.Arrays().x + n + 1);
  });
  // The maximum entropy starts from the same x0, which the start of Tikhonov's left in place.
  RegularizeMaxEntFromUnregularized(nu, request, start.chi2);
  worker.Join();
  platform::DrainPosted();
  for (int i = 1; i <= n; ++i) pMCDSolution2[i] = tikhonov[static_cast<std::size_t>(i)];
}

void RegularizeContiSolution() { RegularizeContiSolution(RegularizationAt(xRegConfidenceLevel)); }

void RegularizeContiSolution(const RegularizationRequest& request) {
  const int n = nMCDGridPoints;
  nMCDRegPoints = n;
  if (IsTwoDimensionalModel()) {
    RegularizeTikhonov(ContiDegreesOfFreedom(), request);
    return;
  }
  double firstPrior = 0;
  if (bMCDFirstFixed) {
    firstPrior = pMCDPrior[1];
    for (int i = 1; i <= n - 1; ++i) pMCDPrior[i] = pMCDPrior[i + 1];
    nMCDRegPoints = n - 1;
  }
  const bool logged = !request.fitEvaluation || bContiFitFinalRun || bMonteCarloRunning;
  if (logged) WriteDebugLog("\nStarting Regularization");
  const float nu = ContiDegreesOfFreedom();
  if (bRegShowBoth) {
    RegularizeBoth(nu, request);
  } else if (bRegMaxEnt) {
    RegularizeMaxEnt(nu, request);
  } else {
    RegularizeTikhonov(nu, request);
  }
  if (logged) WriteDebugLog(" --> DONE");
  if (bMCDFirstFixed) {
    // The fixed first component goes back in front of the regularized grid points.
    for (double* x : {pMCDSolution, bRegShowBoth ? pMCDSolution2 : nullptr}) {
      if (!x) continue;
      for (int i = n - 1; i >= 1; --i) x[i + 1] = x[i];
      x[1] = xMCDFirstFixedValue;
    }
    for (int i = n - 1; i >= 1; --i) pMCDPrior[i + 1] = pMCDPrior[i];
    pMCDPrior[1] = firstPrior;
  }
}

double MaxObservableS() { return MaxObservableS(Meniscus, LoadedScans()); }

double MaxObservableS(float meniscus, const ScanSetView& scans) {
  const double none = std::numeric_limits<double>::infinity();
  if (nScans < 1 || !scans.HasHeaders() || !scans.HasOrder() || !pGridRadius || nGridFitLast < 1 ||
      !(meniscus > 0))
    return none;
  const double w2t = scans.W2t(scans.ByTime(1));
  if (!(w2t > 0)) return none;
  return std::log(pGridRadius[nGridFitLast] / static_cast<double>(meniscus)) * 1e13 / w2t;
}

bool ContiRunRefused() { return nScans >= 1 && Refused(Meniscus, Bottom); }

ContiRunSettings ContiRunSettingsFromGlobals() {
  ContiRunSettings settings;
  settings.regularization = RegularizationRequest{xRegConfidenceLevel, bInContiSimplex != 0};
  settings.meniscus = Meniscus;
  settings.bottom = Bottom;
  settings.grid = ContiGridSettingsFromGlobals();
  settings.noise = NeqSettingsFromGlobals();
  settings.lammThreads = nLammThreads;
  settings.output = StoredLammOutputOptions();
  return settings;
}

namespace {

// The Run on its settings; without them (the command's form) the stored state, once the fit
// vector is unpacked into it, gives them, in the synthetic mode (with the scans' rotor option and
// data kind) when asked.
void RunContiSedOn(const ContiRunSettings* given, const LammOutputOptions* synthetic = nullptr) {
  WriteDebugLog("\nEntering RunContiSed");
  bContiSystemSolved = 0;
  bMsTableRun = bCsWithMsTable ? 1 : 0;
  if (bMsTableRun && bDistPlotShowsM) {
    ShowDistributionOverS();
    bDistPlotShowsM = 0;
  }
  if (!bMovingHatAlgorithm) {
    bMovingHatAlgorithm = 1;
    bClaverieAlgorithm = 0;
  }
  if (bDLSData) {
    bStopRequest = 0;
    if (!FieldAutocorrelationReady()) return;
  }
  if (nScans < 1) return;
  if (given ? Refused(given->meniscus, given->bottom) : Refused(Meniscus, Bottom)) return;

  RunScope run;
  FitLimitsDefaultToCell();
  if (!given && !bInContiSimplex) CopyFitVectorToParams();
  ContiRunSettings settings = given ? *given : ContiRunSettingsFromGlobals();
  if (!given && synthetic) {
    settings.synthetic = true;
    settings.output = *synthetic;
  }
  Status(30, "allocating memory space...    ");
  if (!settings.synthetic && !bDLSData && !bEquilibriumData)
    xMaxObservableS = MaxObservableS(settings.meniscus, settings.grid.scans);
  if (!GridReady(settings)) return;
  if (!LammArraysReady(settings)) return ReleaseBlocks(settings);

  const bool twoD = IsTwoDimensionalModel();
  const int N = ContiKernelCount();
  if (N < 1 || !pMCDGrid) return;  // a silent evaluation without a grid set up
  run.AllocSpeciesLists(N);
  bMCDGridInRh = 0;
  bMCDTransformed = 0;
  const bool solveSystem = !twoD || bMCDKernelRecalc;
  if (solveSystem) {
    if (!DeriveSpecies(N, settings)) return ReleaseBlocks(settings);
    if (bDLSData) {
      if (!DlsKernels(N, settings)) return ReleaseBlocks(settings);
    }
    if (bCsPlusNonidealDiscrete) {
      if (!NonidealKernels(N, settings)) return;
    } else {
      bStopRequest = 0;
      if (bEquilibriumData && !EquilibriumKernels(N, settings)) {
        if (bStopRequest) return EndAfterKernelStop(settings);
        return ReleaseBlocks(settings);
      }
      KernelListOptions list;
      list.meansAhead = true;
      list.fitEvaluation = settings.FitEvaluation();
      list.lammThreads = settings.lammThreads;
      list.output = settings.output;
      const int code =
          bDLSData || bEquilibriumData ? 0 : RunSVContiSedList(N, pKernelS, pKernelD, pKernelVbar, list);
      if (code > 0 && settings.FitEvaluation()) {
        // A species the solver failed on stops the list with a stop request of its own: inside a
        // fit that is a refused evaluation, not the user's stop.
        bStopRequest = 0;
        return;
      }
      if (bStopRequest) return EndAfterKernelStop(settings);
      if (code != 0) return ReleaseBlocks(settings);  // no block for this grid
    }
  }
  WriteDebugLog("\n RunContiSed loop and sims done");
  run.FreeSpeciesLists();
  WriteDebugLog("\n RunContiSed loop and sims done");

  if (settings.synthetic && !twoD) return SyntheticDistributionFit(settings.grid.scans);
  if (solveSystem && !NormalEquations(settings.noise)) return ReleaseBlocks(settings);
  Status(70, "calculating distribution, adjusting variance ratio  ");
  if (bStopRequest) {
    bUserInterrupted = 1;
    PlayOkSound();
    Tell("ERROR", "user interrupt", false);
    return ReleaseBlocks(settings);
  }
  RegularizeContiSolution(settings.regularization);
  bContiSystemSolved = 1;
  if (bBufferSedCorrection) xBufSignal = pMCDSolution[1];
  WriteDebugLog("\n RunContiSed cleanup start");
  if (!settings.FitEvaluation()) FinishContiRun(settings.noise, settings.grid.scans);
  bClaverieAlgorithm = 1;
  bFixedDt = 0;
  bMovingHatAlgorithm = 0;
  bAutoFEAlgorithm = 1;
  // The estimate of the total concentration follows the new fit and noise.
  if (bCsPlusNonidealDiscrete &&
      (settings.noise.timeInvariantNoise || settings.noise.radialInvariantNoise || bCtotFromData))
    BuildIsoConcentrationTable();
  WriteDebugLog(" --> cleanup done.");
}

}  // namespace

void RunContiSed() { RunContiSedOn(nullptr); }

void RunContiSedForSyntheticData(const LammOutputOptions& output) { RunContiSedOn(nullptr, &output); }

void RunContiSed(const ContiRunSettings& settings) { RunContiSedOn(&settings); }

bool ReRunContiSed() {
  if (FitRun().bAbortFit) return false;
  ContiRunSettings settings = ContiRunSettingsFromGlobals();
  settings.regularization.fitEvaluation = true;
  RunContiSed(settings);
  if (!hNeqBlock || !pMCDSolution || !pMCDValues) return false;
  CalculateScanRangeFit();
  for (int j = 1; j <= nMCDGridPoints; ++j) pMCDValues[j] = static_cast<float>(pMCDSolution[j]);
  ConvertAmplitudesToDensity();
  bFitAvailable = 1;
  return !FitRun().bAbortFit;
}
