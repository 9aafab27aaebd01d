#include "app/engine_hooks.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/application_name.h"
#include "app/buffer_mismatch.h"
#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/commands/equilibrium_series.h"
#include "app/continuous_fit_info.h"
#include "app/experiment_files.h"
#include "app/globals.h"
#include "app/parameter_file.h"
#include "app/screen_state.h"
#include "app/select_range_button.h"
#include "app/status_texts.h"
#include "distrib/continuous_model_mapping.h"
#include "distrib/distribution_arrays.h"
#include "distrib/distribution_display.h"
#include "distrib/dls_kernels.h"
#include "distrib/globals.h"
#include "distrib/step_boundary.h"
#include "distrib/time_dependent_sm.h"
#include "equilibrium/globals.h"
#include "equilibrium/mode_exits.h"
#include "equilibrium/sed_eq_profiles.h"
#include "equilibrium/time_to_eq_optimizer.h"
#include "fit/engine_entries.h"
#include "fit/evaluation_hooks.h"
#include "fit/fit_info.h"
#include "fit/global_solver_entries.h"
#include "fit/globals.h"
#include "fit/meniscus_bottom_bounds.h"
#include "fit/model_parameters.h"
#include "fit/nonlinear_detection.h"
#include "fit/rmsd.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_live_view.h"
#include "lamm/lamm_options.h"
#include "lamm/solver_arrays.h"
#include "lamm/speed_steps_at_load.h"
#include "lammsystems/conc_dep_engine.h"
#include "lammsystems/conc_dep_rules.h"
#include "lammsystems/ctot_table.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "numerics/globals.h"
#include "platform/core/computation_state.h"
#include "platform/core/dialog_host.h"
#include "platform/core/status_text.h"
#include "plot/analysis_plots.h"
#include "plot/boundary_analysis_plot.h"
#include "plot/clipboard_export.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/distribution_plot.h"
#include "plot/globals.h"
#include "plot/optimizer_progress_plot.h"
#include "plot/progress_line.h"
#include "plot/residual_histogram.h"
#include "plot/time_dep_plot.h"
#include "resources/command_ids.h"
#include "scandata/engine_entries.h"
#include "scandata/globals.h"
#include "scandata/initial_data.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"
#include "scandata/scan_set_view.h"
#include "scandata/set_replacement.h"
#include "scandata/time_stamps.h"

namespace {

// ---- The global solvers' arrays: which model blocks the model uses -----------------------------

LammArrayModel ProgramArrayModel() {
  LammArrayModel model;
  model.reactingSystem = [] { return bABComplex != 0; };
  model.concentrationDependent = [] { return ModelHas(ModelProperty::ConcentrationDependent); };
  model.cosoluteGrid = [] { return nCosoluteGrid; };
  model.cosoluteNonideal = [] { return bCosoluteNonideal != 0; };
  return model;
}

// ---- The scan set ---------------------------------------------------------------------------------

// The grid's call: re-apply the transform without rebuilding the grid it is building.
void ReapplyNonlinearDetectionForGrid(int rebuild) { ReapplyNonlinearDetection(LoadedScans(), rebuild != 0); }
bool SerialFitRunning() { return SerialFitRun().bSerialFitRunning != 0; }
bool ComponentIncluded(int c) {
  return pbComponentIncluded && c >= 1 && c <= nComponents && pbComponentIncluded[c];
}
// The initial-data scan is extended beyond the fit limits only while the simulations start from it.
void ExtendInitialDataLeft() {
  if (bExperimentalInitialDistribution) ExtrapolateInitialDataLeft(xBaseline);
}
void ExtendInitialDataRight() {
  if (bExperimentalInitialDistribution) ExtrapolateInitialDataRight(xBaseline);
}

// ---- The loaders ----------------------------------------------------------------------------------

void NewDataBounds(bool meniscusDefaulted, bool bottomDefaulted) {
  if (pFitParams) {
    if (meniscusDefaulted) pFitParams[13] = Meniscus;
    if (bottomDefaulted) pFitParams[14] = Bottom;
  }
  bUserMeniscusBottomLimits = 0;
  SetAutoMeniscusBottomLimits();
}

// Interference data and equilibrium analyses carry systematic noise; electrophoresis data run at
// constant force with their recorded times.
void DataOptions() {
  if (bInterferenceData || bEquilibriumAnalysis) {
    blocalFitTimeIndepNoise = 1;
    blocalFitRINoise = 1;
  }
  bFitBaseline = 1;
  if (bElectrophoresisData) {
    if (bRampOmega) ClearRotorRampOption();
    if (bTimesFromW2t) RestoreRecordedScanTimes();
  }
}

void LoadFinished() {
  if (bSimulateTimeResolution && bFluorescenceData) {
    bSimulateTimeResolution = 0;
    platform::MessageBox(kApplicationName,
                         "scan time correction for fluorescence data not yet implemented, switching off",
                         platform::Icon::None, platform::Buttons::OK, true);
  }
}

// A restored analysis is shown with its fit: the panes, the noise arrays, one evaluation of the
// discrete models and its rmsd beside the data.  A continuous model or boundary analysis is not a
// discrete evaluation's to show: its distribution comes from the next Run.
bool RestoreAndShowPreviousAnalysis(CommandWindow& w) {
  if (!RestorePreviousAnalysis(w)) return false;
  MakeDataPlots();
  bComputing = 0;
  AllocSystematicNoiseArrays();
  if (pfnRunDiscreteSed && !bContinuousModel && !bBoundaryAnalysis) pfnRunDiscreteSed();
  char text[64];
  std::snprintf(text, sizeof text, "mean dev = %f  ", static_cast<double>(CalculateRmsd()));
  RedrawDataPlot(true);
  w.RequestRepaint();
  w.Draw([&](platform::DC& dc) { dc.TextOut(10, 50, text); });
  return true;
}

// A new set replaces the loaded one: the distribution and the ls-g*(s) extrapolation found for the
// old set go, and its fit is no longer shown; the panes are laid out once, for the new set, by its
// load (the old scans are gone already).
void ForgetResultsOfTheReplacedSet() {
  FreeContiModelArrays(PaneRedraw::Later);
  FreeLsgExtrapolation();
  SetModelOption(bShowAnalysisPlot, false);
  bFitAvailable = 0;
}

ScanLoadHooks ProgramScanLoadHooks(CommandWindow& w) {
  ScanLoadHooks hooks;
  hooks.timesFromW2t = [] { return bTimesFromW2t != 0; };
  hooks.intensityScanRead = [] {
    bExperimentalInitialDistribution = 0;
    bConstantInitialDistribution = 1;
  };
  hooks.newDataBounds = NewDataBounds;
  hooks.equilibriumAnalysis = [] { return bEquilibriumAnalysis != 0; };
  // The load's repaint shows the noise buttons.
  hooks.dataOptions = [&w] {
    DataOptions();
    if (blocalFitTimeIndepNoise || blocalFitRINoise)
      w.CreateNoiseButtons(false);
    else
      w.DestroyNoiseButtons(false);
  };
  hooks.makeResidualHistogramCurves = MakeResidualHistogramCurves;
  hooks.makeDataPlots = MakeDataPlots;
  hooks.redrawDataPlot = [] { RedrawDataPlot(true); };
  hooks.requestRepaint = [&w] { w.RequestRepaint(); };
  hooks.checkTemperatureFluctuations = [&w](float limit) {
    if (!CheckTemperatureFluctuations(limit)) w.RequestRepaint();
  };
  hooks.loadFinished = LoadFinished;
  hooks.realtimeUpdate = [] { return bRealtimeUpdate != 0; };
  hooks.approachToEqTest = [] { return bApproachToEqTest != 0; };
  hooks.setCaption = [&w](const std::string& caption) {
    szStatusTitle = caption;
    w.SetCaption(caption);
  };
  // The current model runs again through the Run command.
  hooks.rerun = [&w] { w.SendCommand(CM_RUN); };
  hooks.restorePreviousAnalysis = [&w] { return RestoreAndShowPreviousAnalysis(w); };
  hooks.checkSpeedSteps = CheckSpeedStepsAtLoad;
  hooks.checkTimeStamps = [] { return CheckTimeStamps(); };
  return hooks;
}

// ---- The model evaluations ------------------------------------------------------------------------

EvaluationHooks ProgramEvaluationHooks(CommandWindow& w) {
  EvaluationHooks hooks;
  hooks.requestRepaint = [&w] { w.Invalidate(); };
  // The panes keep their plots (and what the user set on them); only their contents follow.
  hooks.redrawPanes = [] {
    RedrawDataPlot(true);
    UpdateResidualPlot(true);
    UpdateResidualHistogram(true);
  };
  hooks.lammOptions = [&w] { CmLammEquationParameters(w); };
  hooks.saveBestParams = [&w](bool intermediate) { TmpSaveBestParams(w, intermediate); };
  hooks.dataPlotExists = [] { return pDataPlot != nullptr; };
  hooks.updateDisplaysDuringFit = [&w] { w.UpdateDisplaysDuringFit(); };
  hooks.redrawFitOverlay = [&w] { w.DrawFitOverlay(); };
  hooks.residualHistogramDeviation = [] {
    float deviation = 0;
    if (ComputeResidualHistogram(nullptr, nullptr, nullptr, nullptr, nullptr, &deviation) <= 0) return 0.0f;
    return deviation;
  };
  return hooks;
}

// ---- The global path of the discrete evaluation: the kernels of the libraries above it ---------

GlobalSolverEntries ProgramGlobalSolverEntries(CommandWindow& w) {
  GlobalSolverEntries entries = LowerLibraryGlobalSolverEntries();
  // The buffer's signal, for a model that still allows the correction.
  entries.simulateBufferGradient = [&w](const LammOutputOptions& output) { RunBufferGradient(w, output); };
  entries.calculateStepBoundary = [](float c0, double t, const float* r, float* out, int n,
                                     bool absorbanceOptics) {
    xStepBoundaryRate = DiscreteEval().xSOmega2;
    CalculateStepBoundary(c0, t, r, out, n, absorbanceOptics);
  };
  entries.calculateDlsKernel = [] { CalculateDlsKernel(); };
  entries.calculateSedEqProfiles = [](double buoyantMass, double amplitude, const LammOutputOptions& output) {
    CalculateSedEqProfiles(buoyantMass, amplitude, output);
  };
  return entries;
}

// ---- The fit vector: the continuous distributions' part of its model mapping -----------------

ContinuousModelMapping ProgramContinuousModelMapping() {
  ContinuousModelMapping mapping;
  mapping.selected = ContinuousModelActive;
  mapping.map = MapContinuousModel;
  return mapping;
}

// ---- The distributions: their plot and the progress line of their normal equations -----------

DistributionDisplay ProgramDistributionDisplay(CommandWindow& w) {
  DistributionDisplay display;
  // The select-range button lives with the plot.
  display.release = [] {
    FreeDistributionPlot();
    DestroySelectRangeButton();
  };
  display.releaseKeepingPanes = [] {
    FreeDistributionPlotKeepingPanes();
    DestroySelectRangeButton();
  };
  display.exists = [] { return pDistributionPlot != nullptr; };
  display.make = [] {
    MakeDistributionPlot();
    if (pDataPlot || pResidualPlot) CreateSelectRangeButton();
  };
  display.redraw = [] { RedrawDistributionPlot(); };
  display.redrawDuringFit = [] { RedrawDistributionPlotDuringFit(); };
  display.abscissaTitle = [](const char* title) {
    if (pDistributionPlot) pDistributionPlot->SetXLabel(title);
  };
  display.showOverS = [] { CreateDistributionPlot(); };
  display.addLimitCurves = AddMCLimitCurvesToPlot;
  display.removeLimitCurves = RemoveMCLimitCurvesFromPlot;
  // Each set distribution of the ls-g*(s) extrapolation is shown as soon as it is computed.
  display.showSetDistribution = [&w](int set) {
    AddSetDistributionCurve(set);
    if (pDistributionPlot && pDistributionPlot->hMetaFile && !SerialFitRun().bSerialFitRunning)
      w.Draw([&w](platform::DC& dc) { w.PlayPlot(dc, pDistributionPlot, "distribution plot"); });
  };
  display.releaseSetCurves = RemoveSetDistributionCurves;
  display.showResultAsPoints = ShowDistributionAsPoints;
  display.makeAnalysisPlot = [&w] {
    CreateBoundaryAnalysisPlot();
    w.RequestRepaint();
  };
  display.releaseAnalysisPlot = FreeLsgExtrapolation;
  auto line = std::make_shared<std::unique_ptr<CProgressLine>>();
  display.placeProgress = [&w, line](const char* text) {
    platform::ShowStatusText(10, 50, text);
    *line = std::make_unique<CProgressLine>();
    (*line)->SetAltColor();
    const QPoint at = w.ProgressLinePlace(10, 65);
    (*line)->Place(w, at.x(), at.y());
  };
  display.progress = [&w, line](double fraction) {
    if (*line) (*line)->Update(static_cast<float>(fraction), w);
  };
  display.removeProgress = [&w, line] {
    if (!*line) return;
    (*line)->Remove(w);
    line->reset();
  };
  return display;
}

// ---- The numerics ---------------------------------------------------------------------------------

// During a batch fit a failure becomes the fit's error code instead of a box.
bool RecordBatchFailure(int code, const char* message) {
  if (!SerialFitRun().bSerialFitRunning) return false;
  SerialFitRun().nSerialFitError = code;
  return true;
}
bool WormChainModelActive() { return bCsWormlikeChain != 0; }

// The time-to-equilibrium optimizer's best simulation, drawn at once over the data and residual
// panes (it is not kept for the next paint).  It replaces what those panes showed: the band of the
// client area that it, the previous best and the plots of that place draw into is cleared first,
// so that its texts (the same x title as the Fenk plot's, at the same place) and curves are drawn
// once, not over their predecessors.
OptimizerPlotDisplay ProgramOptimizerPlotDisplay(CommandWindow& window) {
  return [&window](const CApproachToEqSim& sim) {
    QRectF band = PlotPictureRect(OptimizerProgressPlot());
    for (const CWINPlot* under : {pApproachEqPlot, pSideInsetPlot, pSidePlot})
      band = band.united(PlotPictureRect(under));
    CWINPlot* plot = MakeOptimizerProgressPlot(sim, EqOptimizer().xSimDuration / 3600);
    plot->MakeMetaFile();
    band = band.united(PlotPictureRect(plot));
    platform::FrameWindow::ClientDC dc(window);
    if (!band.isEmpty() && plot->hMetaFile) {
      const QRectF client = window.ClientRectF();
      const double sy = client.height() / plot->hMetaFile->Extent().height();
      dc.dc().FillRect(QRectF(client.left(), client.top() + std::floor(band.top() * sy), client.width(),
                              std::ceil(band.height() * sy) + 2),
                       QColor(255, 255, 255));
    }
    window.PlayPlot(dc.dc(), plot, "optimizer progress");
  };
}

// What InstallEngineHooks replaced.
struct Installed {
  LammArrayModel arrayModel;
  LammLiveView* view;
  ScanVoidHook freeNonlinear, destroyPlots, showNoiseSubtraction, extrapolateLeft, extrapolateRight,
      setReleasing, panesGoing;
  void (*reapplyNonlinear)(int);
  void (*freeCtotTable)();
  bool (*serialFit)();
  bool (*componentIncluded)(int);
  NumericsBatchFailureHook batchFailure;
  NumericsModelQuery wormChain;
  ContinuousModelMapping continuousMapping;
  ScanLoadHooks scanLoad;
  std::function<void()> forgetResults;
  EvaluationHooks evaluation;
  DistributionDisplay distributionDisplay;
  GlobalSolverEntries globalSolvers;
  ContinuousFitInfoRows continuousFitInfo;
  std::function<void()> plotTimeDep;
  OptimizerPlotDisplay optimizerPlot;
  std::function<void()> eqTest, eqTestExit;
};
std::optional<Installed> gPrevious;

// The window whose screens let go of the scans when the set is released (a plain function hook).
CommandWindow* gScreensWindow = nullptr;
void ReleaseScreensOfTheSet() {
  if (gScreensWindow) ReleaseScreens(*gScreensWindow, ScreenChange::DataReleased);
}
void LeaveScreensStandingInForThePanes() {
  if (gScreensWindow) ReleaseScreens(*gScreensWindow, ScreenChange::DataPanesGoing);
}

}  // namespace

void InstallEngineHooks(CommandWindow& window, LammLiveView* view) {
  Installed previous;
  previous.arrayModel = SetLammArrayModel(ProgramArrayModel());
  previous.view = SetLammLiveView(view);
  previous.freeNonlinear = pfnFreeNonlinearDetectionArrays;
  previous.reapplyNonlinear = pfnReapplyNonlinearDetection;
  previous.destroyPlots = pfnDestroyDataPlots;
  previous.setReleasing = pfnScanSetReleasing;
  previous.panesGoing = pfnDataPanesGoing;
  previous.freeCtotTable = pfnFreeIsoConcentrationTable;
  previous.showNoiseSubtraction = pfnShowNoiseSubtraction;
  previous.serialFit = pfnSerialFitRunning;
  previous.componentIncluded = pfnComponentIncluded;
  previous.extrapolateLeft = pfnExtrapolateInitialDataLeft;
  previous.extrapolateRight = pfnExtrapolateInitialDataRight;
  previous.batchFailure = pfnNumericsBatchFailure;
  previous.wormChain = pfnWormChainModelActive;
  previous.continuousMapping = SetContinuousModelMapping(ProgramContinuousModelMapping());
  previous.scanLoad = SetScanLoadHooks(ProgramScanLoadHooks(window));
  previous.forgetResults = SetPreviousResultsForgetter(ForgetResultsOfTheReplacedSet);
  previous.evaluation = SetEvaluationHooks(ProgramEvaluationHooks(window));
  previous.distributionDisplay = SetDistributionDisplay(ProgramDistributionDisplay(window));
  previous.globalSolvers = SetGlobalSolverEntries(ProgramGlobalSolverEntries(window));
  previous.continuousFitInfo = SetContinuousFitInfoRows(ComposeContinuousFitInfoRows);
  previous.plotTimeDep = pfnPlotTimeDependentSM;
  previous.optimizerPlot = SetOptimizerPlotDisplay(ProgramOptimizerPlotDisplay(window));
  previous.eqTest = pfnEqTestWindowPass;
  previous.eqTestExit = pfnLeaveEqTestDisplay;
  if (!gPrevious) gPrevious = std::move(previous);

  pfnFreeNonlinearDetectionArrays = FreeNonlinearDetectionArrays;
  pfnReapplyNonlinearDetection = ReapplyNonlinearDetectionForGrid;
  pfnDestroyDataPlots = DestroyDataPlots;
  gScreensWindow = &window;
  pfnScanSetReleasing = ReleaseScreensOfTheSet;
  pfnDataPanesGoing = LeaveScreensStandingInForThePanes;
  pfnFreeIsoConcentrationTable = FreeIsoConcentrationTable;
  pfnShowNoiseSubtraction = ShowDataAfterNoiseSubtraction;
  pfnSerialFitRunning = SerialFitRunning;
  pfnComponentIncluded = ComponentIncluded;
  pfnExtrapolateInitialDataLeft = ExtendInitialDataLeft;
  pfnExtrapolateInitialDataRight = ExtendInitialDataRight;
  pfnNumericsBatchFailure = RecordBatchFailure;
  pfnWormChainModelActive = WormChainModelActive;
  CLammIdeal::SetConcDepEngine(SolveConcDepEngine);
  SetCsNonidealDiscreteQuery([] { return bCsPlusNonidealDiscrete != 0; });
  pfnPlotTimeDependentSM = PlotTimeDependentSM;
  // Stateless, so it may outlive the window (tests put recorders in its place and back).
  if (!pfnWriteXpFile) pfnWriteXpFile = [](const std::string& path) { return WriteXpFile(nullptr, path); };
  pfnEqTestWindowPass = [&window] { TestEquilibriumApproach(window); };
  pfnLeaveEqTestDisplay = [&window] { ShowPanesAfterEqTest(window); };
}

void RemoveEngineHooks() {
  if (!gPrevious) return;
  Installed& p = *gPrevious;
  SetLammArrayModel(std::move(p.arrayModel));
  SetLammLiveView(p.view);
  pfnFreeNonlinearDetectionArrays = p.freeNonlinear;
  pfnReapplyNonlinearDetection = p.reapplyNonlinear;
  pfnDestroyDataPlots = p.destroyPlots;
  pfnScanSetReleasing = p.setReleasing;
  pfnDataPanesGoing = p.panesGoing;
  gScreensWindow = nullptr;
  pfnFreeIsoConcentrationTable = p.freeCtotTable;
  pfnShowNoiseSubtraction = p.showNoiseSubtraction;
  pfnSerialFitRunning = p.serialFit;
  pfnComponentIncluded = p.componentIncluded;
  pfnExtrapolateInitialDataLeft = p.extrapolateLeft;
  pfnExtrapolateInitialDataRight = p.extrapolateRight;
  pfnNumericsBatchFailure = p.batchFailure;
  pfnWormChainModelActive = p.wormChain;
  SetContinuousModelMapping(p.continuousMapping);
  SetScanLoadHooks(std::move(p.scanLoad));
  SetPreviousResultsForgetter(std::move(p.forgetResults));
  SetEvaluationHooks(std::move(p.evaluation));
  SetDistributionDisplay(std::move(p.distributionDisplay));
  SetGlobalSolverEntries(std::move(p.globalSolvers));
  SetContinuousFitInfoRows(std::move(p.continuousFitInfo));
  pfnPlotTimeDependentSM = std::move(p.plotTimeDep);
  SetOptimizerPlotDisplay(std::move(p.optimizerPlot));
  FreeOptimizerProgressPlot();
  pfnEqTestWindowPass = std::move(p.eqTest);
  pfnLeaveEqTestDisplay = std::move(p.eqTestExit);
  gPrevious.reset();
}
