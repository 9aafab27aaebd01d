// The tools of the computed distribution, from three menus: "Save Continuous Distribution" (271,
// File), "Rescale Distribution Plot" (457), "Fullscale Distribution Plot" (458) and "Show Peak Mw
// in c(s)" (608, Ctrl+M) of the Display menu, and of Options > Size-Distribution Options the
// transforms 836 (s to s20,w), 525 (s to the Stokes radius, with the correction for a size-dependent
// signal), 589 (c(s) to c(M)) and 460 (the integral distribution), "integrate distribution" (456,
// Ctrl+I) and "use c(s) integration ranges from file" (644).  The window side of the tools is in
// app/distribution_tools.h, the numbers in distrib/.
//
// A transform of the abscissa is allowed once per computed distribution: bMCDTransformed, set at
// the start of 836 and 525 even when a later question is cancelled, is cleared by the next Run.

#include "app/distribution_tools.h"

#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/globals.h"
#include "app/select_range_button.h"
#include "distrib/distribution_files.h"
#include "distrib/distribution_ranges.h"
#include "distrib/distribution_transforms.h"
#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "models/model_catalog.h"
#include "numerics/ccurve.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "plot/analysis_plots.h"
#include "plot/distribution_plot.h"
#include "plot/screen_button.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_loading.h"
#include "scandata/work_folder.h"

namespace {

void ErrorMessage(const char* text) {
  PlayErrorSound();
  platform::MessageBox("ERROR", text, platform::Icon::Error, platform::Buttons::OK, true);
}

// ---- Abscissa transforms ------------------------------------------------------------------------

// The s20,w transform with its questions (836, and the first steps of 525).  True when the
// distribution is over s20,w now; *vbar20 the partial specific volume at 20 C entered.
bool AskAndTransformToS20w(CommandWindow& w, float* vbar20) {
  *vbar20 = VBAR20;
  float vbar = VBAR, density = 1, viscosity = 0.01002f * RELVISCOSITY;
  if (bMCDTransformed) {
    ErrorMessage("distribution is already transformed - need to recalculate first");
    return false;
  }
  bMCDTransformed = 1;
  DestroySelectRangeButton();
  if (!AskYes("", "transform s to s20?")) return false;
  const char* caption = "Transform s to Rh Distribution";
  if (!InputFloat(vbar20, *vbar20, true, "enter partial specific volume [ml/g] at 20C", caption))
    return false;
  if (!InputFloat(&vbar, vbar, true, "enter partial specific volume [ml/g] in experiment", caption))
    return false;
  if (!InputFloat(&density, density, true, "enter buffer density [g/ml] in experiment", caption))
    return false;
  if (!InputFloat(&viscosity, viscosity, true, "enter absolute viscosity (Poise) in experiment",
                  "CALCULATE FRICTIONAL AND AXIAL RATIOS"))
    return false;
  viscosity *= 0.1f;  // poise to Pa s
  VBAR20 = *vbar20;
  if (!TransformDistributionToS20w(vbar, *vbar20, viscosity, density)) {
    ErrorMessage("could not calculate s20 from sapp in distribution");
    return false;
  }
  w.RequestRepaint();
  return true;
}

// The coefficient file of the size-dependent signal: an existing file, chosen with an open dialog
// (the name proposed, nothing else to choose).  "" on Cancel.
std::string AskCoefficientFile() {
  platform::FileDialogRequest request;
  request.title = "open power series for a(R)";
  request.initialFolder = DataFolder();
  request.initialName = "MieScatCoeffs.dat";
  request.defaultExt = "dat";
  request.filters = {{"All Files (*.*)", "*.*"}};
  request.fileMustExist = true;
  request.pathMustExist = true;
  request.bufferChars = 260;
  const platform::FileDialogResult result = platform::dialogs().fileDialog(request);
  if (!result.ok || result.names.empty()) return std::string();
  return result.path();
}

void CmTransformSToRh(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  CommandWindow::PromptScope prompts(w);
  float vbar20 = 0;
  if (!AskAndTransformToS20w(w, &vbar20)) return;
  if (!AskYes("", "transform s20 to Stokes-Radius?")) return;
  if (!TransformDistributionToRh(vbar20)) {
    ErrorMessage("could not calculate Rh from s20 in distribution");
    return;
  }
  w.RequestRepaint();
  if (!AskYes("", "correct distribution c(R) for a size-dependent signal a(R)?")) return;
  const std::string path = AskCoefficientFile();
  if (path.empty()) return;
  if (!CorrectForSizeDependentSignal(path)) {
    ErrorMessage("could not calculate Rh from s20 in distribution");
    return;
  }
  w.RequestRepaint();
}

void CmTransformCsToCM(CommandWindow& w) {
  if (!pDistributionPlot) return;
  PlotCsAsCM();
  w.Invalidate(true);
}

void CmDifferentialToIntegral(CommandWindow& w) {
  if (!pDistributionPlot || bDLSData || bBoundaryAnalysis) return;
  TransformToIntegralDistribution();
  w.Invalidate(true);
}

// ---- Peaks, integration and zoom ----------------------------------------------------------------

// The c(s) models whose peaks stand for a molar mass or an sw of their own.
bool PeakModel() { return ModelHas(ModelProperty::PeakLabels); }

void CmShowPeakMw(CommandWindow& w) {
  if (DistPlotCurves().pDistCurve && !IsTwoDimensionalModel() && PeakModel()) ShowPeakLabels(w);
}

void CmIntegrateDistribution(CommandWindow& w) {
  if (!pDistributionPlot || bDLSData || bBoundaryAnalysis || bMCDGridInRh || bMCDTransformed) return;
  if (pSelectRangeButton) {
    pSelectRangeButton->Toggle();
    pSelectRangeButton->Show(w);
  }
  OnSelectRangeButton(w);
}

void CmRescaleDistributionPlot(CommandWindow& w) {
  if (!pDistributionPlot) return;
  bRangeZoom = 1;
  StartRangeSelection(w);
}

void CmFullscaleDistributionPlot(CommandWindow& w) { FullscaleDistributionPlot(w); }

void CmUseIntegrationRangesFile(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  if (bIntegrationRangesFromFile) {
    bIntegrationRangesFromFile = 0;
    w.CheckMenuItem(CM_USE_INTEGRATION_RANGES_FILE, false);
    if (AskYes("SET PREFERENCE", "switching off integration range from file - \nsave as default setting?"))
      SaveOneParameterPreference(10, 0);
    PlayOkSound();
    return;
  }
  if (!ChooseIntegrationRangeFile()) {
    platform::MessageBox("SET DISTRIBUTION RANGE", "could not load distribution ranges from file",
                         platform::Icon::None, platform::Buttons::OK, true);
    PlayErrorSound();
    return;
  }
  bIntegrationRangesFromFile = 1;
  w.CheckMenuItem(CM_USE_INTEGRATION_RANGES_FILE, true);
  const std::string question = std::string("switching on integration range from file \n") +
                               szIntegrationRangeDataFile + " \n - save as default setting?";
  if (AskYes("SET PREFERENCE", question.c_str())) SaveOneParameterPreference(10, 1);
  PlayOkSound();
}

// ---- Saving -------------------------------------------------------------------------------------

// The plotted curve, one line "%e %e" per point (its abscissa as shown: s, M, or a transformed
// one), or for the 2-D models on request the six columns of every 2-D point.  The name is chosen
// freely: the save dialog asks before replacing a file.
void CmSaveContinuousDistribution(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (!(bContinuousModel || bBoundaryAnalysis) || !DistPlotCurves().pDistCurve) return;
  CommandWindow::PromptScope prompts(w);
  platform::FileDialogRequest request;
  request.save = true;
  request.title = "save mass distribution as";
  request.initialFolder = SaveFolderFor(DataFolder());
  request.initialName = "newdat.dat";
  request.defaultExt = "dat";
  request.overwritePrompt = true;
  request.bufferChars = 260;
  const platform::FileDialogResult result = platform::dialogs().fileDialog(request);
  if (!result.ok || result.names.empty()) return;
  const std::string path = result.path();
  if (IsTwoDimensionalModel() && AskYes("", "2d distributions?")) {
    Write2DDistributionFile(path);
    return;
  }
  DistPlotCurves().pDistCurve->WriteToFile(path.c_str());
}

}  // namespace

void CmTransformSToS20w(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  float vbar20 = 0;
  AskAndTransformToS20w(w, &vbar20);
}

void BindDistributionTools(CommandWindow& w) {
  w.BindHandler(CM_SAVE_CONTINUOUS_DISTRIBUTION, CmSaveContinuousDistribution);
  w.BindHandler(CM_RESCALE_DISTRIBUTION_PLOT, CmRescaleDistributionPlot);
  w.BindHandler(CM_FULLSCALE_DISTRIBUTION_PLOT, CmFullscaleDistributionPlot);
  w.BindHandler(CM_SHOW_PEAK_MW, CmShowPeakMw);
  w.BindHandler(CM_TRANSFORM_S_TO_S20W, CmTransformSToS20w);
  w.BindHandler(CM_TRANSFORM_S_TO_RH, CmTransformSToRh);
  w.BindHandler(CM_TRANSFORM_CS_TO_CM, CmTransformCsToCM);
  w.BindHandler(CM_DIFFERENTIAL_TO_INTEGRAL, CmDifferentialToIntegral);
  w.BindHandler(CM_INTEGRATE_DISTRIBUTION, CmIntegrateDistribution);
  w.BindHandler(CM_USE_INTEGRATION_RANGES_FILE, CmUseIntegrationRangesFile);
}
