// Data: 577 "Export Data to Dravnik": the experiment (xp) file of the loaded set, and with a
// continuous model the Dravnik model files, optionally with the peaks of the c(s) distribution as
// discrete species; then Dravnik is started on them.

#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/experiment_files.h"
#include "app/globals.h"
#include "distrib/distribution_peaks.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "numerics/ccurve.h"
#include "numerics/nrutil.h"
#include "platform/core/dialog_host.h"
#include "platform/core/program_paths.h"
#include "platform/core/services.h"
#include "plot/analysis_plots.h"
#include "resources/command_ids.h"
#include "scandata/dravnik_files.h"
#include "scandata/globals.h"
#include "scandata/work_folder.h"

namespace {

constexpr int kMaxPeakSpecies = 10;

bool PeakConversionOffered() {
  if (bDiscreteSpecies || !DistPlotCurves().pDistCurve) return false;
  return ModelHas(ModelProperty::SType) || bBufferSedCorrection;
}

void FreePeakSpecies() {
  if (nPeakSpecies > 0) {
    free_vector(pPeakS, 1, nPeakSpecies);
    free_vector(pPeakM, 1, nPeakSpecies);
  }
  pPeakS = pPeakM = nullptr;
  nPeakSpecies = 0;
}

// The peaks of the distribution (highest first) with their weight-average s and molar mass.
void ConvertPeaksToSpecies() {
  bPeaksAsSpecies = 1;
  float x[kMaxPeakSpecies + 1] = {}, y[kMaxPeakSpecies + 1] = {};
  int index[kMaxPeakSpecies + 1] = {};
  const int n = DistPlotCurves().pDistCurve->FindPeaks(x, y, index, kMaxPeakSpecies, 2);
  if (n <= 0) {
    bPeaksAsSpecies = 0;
    nPeakSpecies = 0;
    return;
  }
  nPeakSpecies = n;
  pPeakS = vector(1, n);
  pPeakM = vector(1, n);
  for (int i = 1; i <= n; ++i) {
    const float s = FindPeakBounds(index[i], 0.9f).sw;
    pPeakS[i] = s;
    pPeakM[i] = static_cast<float>(PeakMolarMass(s));
  }
}

std::string AskXpPath(CommandWindow& w) {
  platform::FileDialogRequest& ofn = w.ofnOpen;
  ofn.save = true;
  ofn.title = "export data as Dravnik xp file";
  ofn.initialName = "data.xp";
  ofn.filters = {{"Dravnik xp Files (*.xp)", "*.xp"}, {"All Files (*.*)", "*.*"}};
  ofn.filterIndex = 1;
  ofn.multiSelect = false;
  ofn.defaultExt = "xp";
  ofn.overwritePrompt = true;
  ofn.pathMustExist = true;
  ofn.fileMustExist = false;  // a new file is the usual choice
  ofn.bufferChars = kPathChars;
  // The open dialogs after it keep proposing the data folder.
  platform::FileDialogRequest request = ofn;
  request.initialFolder = SaveFolderFor(ofn.initialFolder);
  const platform::FileDialogResult result = platform::dialogs().fileDialog(request);
  if (!result.ok || result.names.empty()) return {};
  return result.path();
}

void ExportToDravnik(CommandWindow& w) {
  const std::string xp = AskXpPath(w);
  if (xp.empty() || !WriteXpFile(&w, xp)) return;
  if (!AskYes("", "launch Dravnik with data?")) return;
  if (PeakConversionOffered() && AskYes("", "convert all c(s) peaks to discrete species?"))
    ConvertPeaksToSpecies();
  const std::string analysis = DravnikAnalysisPath(xp);
  const bool modelFiles = bContinuousModel && WriteDravnikParFile(w, analysis, xp);
  platform::LaunchRequest request;
  request.program = szDravnikExe;
  request.args = {modelFiles ? analysis : xp};
  platform::LaunchOrReport(request);
}

void CmExportDataToDravnik(CommandWindow& w) {
  if (bFMScalingLaw) return;
  bPeaksAsSpecies = 0;
  ExportToDravnik(w);
  FreePeakSpecies();
  // Left set, a later model file (a serialized fit's) would lose the distribution's resolution.
  bPeaksAsSpecies = 0;
  CommandWindow::SetLoadSettings(w.ofnOpen);
}

}  // namespace

void BindDravnikExport(CommandWindow& w) { w.BindHandler(CM_EXPORT_DATA_TO_DRAVNIK, CmExportDataToDravnik); }
