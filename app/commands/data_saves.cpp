// Data: 203 "&Save Fit Data ^S", 252 "save Noise in file", 263 "Save Raw Data Set" and 225 (on no
// menu: the final profile of a simulation run to equilibrium).  The writers are in
// scandata/scan_saves.h and equilibrium/equilibrium_scan_files.h; the commands choose the paths.

#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/parameter_file.h"
#include "equilibrium/equilibrium_scan_files.h"
#include "fit/fit_report.h"
#include "fit/globals.h"
#include "platform/core/dialog_host.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_saves.h"

namespace {

// A save dialog of these commands: the default name of the file-name convention in force.
std::string AskSave(CommandWindow& w, const char* title, const char* name, const char* oldName,
                    bool overwritePrompt) {
  // Both conventions share one limit, kPathChars. An empty result means there is no path to write
  // to, and the callers here test for that before they call a writer.
  return AskSavePath(w, title, bOldFilenameConvention ? oldName : name, kPathChars, overwritePrompt);
}

// The files are offered one after another, and an empty path skips only the file it was asked for:
// without fitted data the residuals and the report are still offered.
void CmSaveFitData(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (ModelKeepsSavedFitParameters()) TmpSaveBestParams(w, false);

  std::string fitted = AskSave(w, "save fitted data as", "f0000x.rxx", "fit.rxx", false);
  if (!fitted.empty()) {
    // The question comes up for intensity data only; otherwise the && leaves convert false.
    const bool convert = bIntensityData && AskYes("SAVE FITS", "convert intensities to absorbance data?");
    SaveFittedScans(fitted, convert);
  }
  // For light-scattering data the command ends here, with neither residuals nor a report offered.
  if (bDLSData) return;
  // The report's proposed name derives from the fitted file, so a default name stands in when that
  // file was skipped. Choosing "run7.ra1" proposes "fitparams.ra1", or "run7.par" under the old
  // convention; after a skip the proposals are "fitparams.rxx" and "fit.par".
  const PathParts fittedName =
      SplitPath(fitted.empty() ? (bOldFilenameConvention ? "fit.rxx" : "f0000x.rxx") : fitted);
  const std::string residuals = AskSave(w, "save residuals as", "r0000x.rxx", "res.rxx", false);
  if (!residuals.empty()) SaveResiduals(residuals);
  const std::string reportName = "fitparams" + fittedName.ext;
  const std::string oldReportName = fittedName.name + ".par";
  std::string report =
      AskSave(w, "save some fit parameters as", reportName.c_str(), oldReportName.c_str(), false);
  if (!report.empty()) WriteFitReport(report);
}

// Each noise component is offered only if its own fit flag is set, so one call can open two
// dialogs, one or none.
void CmSaveNoiseInFile(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (blocalFitTimeIndepNoise) {
    const std::string path =
        AskSave(w, "save time independent noise component as", "TIN.rxx", "xxx.TIN", true);
    if (!path.empty()) SaveTINoise(path);
  }
  if (blocalFitRINoise) {
    const std::string path =
        AskSave(w, "save radial independent noise component as", "RIN.rxx", "xxx.RIN", false);
    if (!path.empty()) SaveRINoise(path);
  }
}

// Also sent by CmRestoreTimeAndW2t once the times are restored. Light-scattering data skip the
// question and go straight to the plain writer.
void CmSaveRawDataSet(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (nScans <= 0) return;
  if (!bDLSData &&
      AskYes("", "save data with wavelenth/speed information in filename (e.g. '20k280_001.ra1')?")) {
    const std::string path = AskSave(w, "select directory ", "20k280_001.ra1", "data.rxx", true);
    if (!path.empty()) SaveRawDataWithSpeedNames(path);
    // Returns even when no path was chosen, so that the dialog of the plain writer does not follow
    // a cancelled one.
    return;
  }
  const std::string path = AskSave(w, "save raw data in new directory", "x.rxx", "data.rxx", true);
  if (!path.empty()) SaveRawData(path);
}

void CmSaveEquilibriumData(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  // Without the flag that keeps the final profile, the command ends silently before any dialog.
  if (!bKeepFinalProfile) return;
  const std::string path = AskSave(w, "save equilibrium data as", "eq.rxx", "eq.rxx", true);
  if (!path.empty()) SaveLastScanAsEquilibrium(path);
}

}  // namespace

void BindDataSaves(CommandWindow& w) {
  w.BindHandler(CM_SAVE_FIT_DATA, CmSaveFitData);
  w.BindHandler(CM_SAVE_NOISE_IN_FILE, CmSaveNoiseInFile);
  w.BindHandler(CM_SAVE_RAW_DATA_SET, CmSaveRawDataSet);
  w.BindHandler(CM_SAVE_EQUILIBRIUM_DATA, CmSaveEquilibriumData);
}
