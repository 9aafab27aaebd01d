// Options > Loading Options and Tools: the reader's switches (247 "Don't Load Spikes", 265 "Set n
// Columns", 243 "Old Filename Convention"), 590 "set radial resolution", 868 "Flag Too Strong
// Gradients", 902 "check recorded elapsed time against file timestamp", 220 "Eliminate
// Interference Offset" (bound with the alignment of interference scans), 591 "Exclude Worst Scan"
// and 219 "Set Polynom Order for Initial Data".

#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/globals.h"
#include "app/preferences.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/engine_entries.h"
#include "scandata/globals.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"
#include "scandata/time_stamps.h"

namespace {

// The smallest radial resolution: every point of the data.
constexpr float kAllDataResolution = 0.001f;

void CmCheckTimestamps(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  // With more than one scan loaded, the loaded scans are checked now (and reloaded when corrected).
  if (nScans > 1 && CheckTimeStamps()) ReloadAllData();
  if (AskYes("SET PREFERENCE", "Always Check Timestamps Automatically?")) {
    bCheckElapsedTime = 1;
    w.CheckMenuItem(CM_CHECK_TIMESTAMPS, true);
    SaveOneParameterPreference(17, 1);
    float typed = static_cast<float>(xTimeDilationThreshold);
    if (InputFloat(&typed, typed, true, "threshold for correction factor", nullptr)) {
      if (typed >= kMinTimestampThreshold && typed <= kMaxTimeDilationThreshold) {
        xTimeDilationThreshold = typed;
        SaveOneParameterPreference(18, TimestampThresholdEntry(xTimeDilationThreshold));
      } else {
        // The file keeps thresholds from 1 to 2 only; the threshold in force stays.
        platform::MessageBox("SET PREFERENCE", "threshold for correction factor must lie between 1 and 2",
                             platform::Icon::Information, platform::Buttons::OK, true);
      }
    }
  } else {
    bCheckElapsedTime = 0;
    w.CheckMenuItem(CM_CHECK_TIMESTAMPS, false);
    SaveOneParameterPreference(17, 0);
  }
}

// Switching on asks for the spike levels (a cancelled prompt keeps its level); the reader removes
// spikes from the next load on.
void CmDontLoadSpikes(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (bRemoveSpikes) {
    bRemoveSpikes = 0;
  } else {
    CommandWindow::PromptScope prompts(w);
    InputFloat(&xSpikeLevelAbsorbance, xSpikeLevelAbsorbance, true,
               "level considered as spike when occuring isolated:", "EXCLUDE SPIKES");
    InputFloat(&xSpikeLevelFluorescence, xSpikeLevelFluorescence, true,
               "spike threshold for FDS:", "EXCLUDE SPIKES");
    bRemoveSpikes = 1;
  }
  w.CheckMenuItem(CM_DONT_LOAD_SPIKES, bRemoveSpikes != 0);
}

// Switching on asks for the steepest gradient Run and Fit accept (a cancelled prompt keeps it).
void CmFlagTooStrongGradients(CommandWindow& w) {
  if (bGradientCheck) {
    bGradientCheck = 0;
  } else {
    CommandWindow::PromptScope prompts(w);
    InputFloat(&xMaxGradient, xMaxGradient, true,
               "maximum gradient allowed (signal/cm):", "EXCLUDE EXCESS GRADIENTS");
    bGradientCheck = 1;
  }
  w.CheckMenuItem(CM_FLAG_TOO_STRONG_GRADIENTS, bGradientCheck != 0);
}

// Data files with more columns than the optics write: the reader keeps the first two of each line.
void CmSetNColumns(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (bNColumnFormat) {
    bNColumnFormat = 0;
  } else {
    CommandWindow::PromptScope prompts(w);
    float columns = static_cast<float>(nDataFileColumns);
    if (!InputFloat(&columns, columns, true, "enter number of columns in data file (r|A|?...)",
                    "SET N COLUMNS"))
      return;
    nDataFileColumns = WholePart(columns);
    bNColumnFormat = 1;
  }
  w.CheckMenuItem(CM_SET_N_COLUMNS, bNColumnFormat != 0);
}

void CmOldFilenameConvention(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  bOldFilenameConvention = bOldFilenameConvention ? 0 : 1;
  w.CheckMenuItem(CM_OLD_FILENAME_CONVENTION, bOldFilenameConvention != 0);
}

// The questions of the radial resolution; true when the scans are to be read again with it.
bool AskRadialResolution(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  float resolution = xRadialResolution;
  InputFloat(&resolution, resolution, true, "defaut 0.001 (=all data):", "SET RADIAL RESOLUTION");
  if (resolution < kAllDataResolution) {
    resolution = kAllDataResolution;
    platform::MessageBox("SET RADIAL RESOLUTION", "setting to minimum 0.001 (all data)", platform::Icon::None,
                         platform::Buttons::OK, true);
  }
  if (resolution == xRadialResolution) return false;
  xRadialResolution = resolution;
  if (AskYes("SET PREFERENCE", "save as startup default?")) SaveParameterPreferences(w);
  return nScans > 0 &&
         AskYes("SET RADIAL RESOLUTION", "need to reload files for the change to take effect\nreload now?");
}

// The scans are averaged over the resolution as they are read, so a new value needs a reload.
void CmSetRadialResolution(CommandWindow& w) {
  if (!AskRadialResolution(w)) return;
  BuildFileListFromScans(0);
  ReloadAllDataAndRun();
}

// The scan with the largest rms residual (named by the last "ScanRms.dat") leaves the load list;
// the rest is loaded and run again.  Nothing to do before that file has named a scan of this set.
void CmExcludeWorstScan(CommandWindow& w) {
  if (nScans <= 0 || nWorstScan < 1 || nWorstScan > nScans || !ppScanFileName) return;
  const int worst = nWorstScan;
  {
    CommandWindow::PromptScope prompts(w);
    platform::MessageBox("REMOVING SCAN", std::string("removing ") + ppScanFileName[worst],
                         platform::Icon::None, platform::Buttons::OK, true);
  }
  BuildFileListFromScans(worst);
  ReloadAllDataAndRun();
}

void CmSetPolynomOrder(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  CommandWindow::PromptScope prompts(w);
  float order = static_cast<float>(nInitPolyOrder);
  if (!InputFloatInWindow(&w, &order, order, true, "polynom order = ", nullptr)) return;
  nInitPolyOrder = WholePart(order);
  InputFloatInWindow(&w, &xInitExtrapolationFactor, xInitExtrapolationFactor, true,
                     "extrapolation distance factor", nullptr);
}

// Interference scans shifted by whole fringes to agree at one radius, and offered to be saved.
void CmEliminateInterferenceOffset(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (!bInterferenceData) return;
  CommandWindow::PromptScope prompts(w);
  float radius = 7;
  if (!InputFloatInWindow(&w, &radius, radius, true, "sort at radius (cm)", nullptr)) return;
  pfnAlignInterferenceScans(0, radius);
  RedrawDataPlot(true);
  w.RequestRepaint();
  if (!AskYes("SAVE DATA", "save new interference data?")) return;
  const std::string path = AskSavePath(w, "save aligned interference data as",
                                       bOldFilenameConvention ? "newdat.rxx" : "a0000x.rxx", kPathChars);
  if (!path.empty()) pfnSaveAlignedInterferenceData(path);
}

}  // namespace

void BindLoadingOptions(CommandWindow& w) {
  w.BindHandler(CM_CHECK_TIMESTAMPS, CmCheckTimestamps);
  w.BindHandler(CM_DONT_LOAD_SPIKES, CmDontLoadSpikes);
  w.BindHandler(CM_FLAG_TOO_STRONG_GRADIENTS, CmFlagTooStrongGradients);
  w.BindHandler(CM_SET_N_COLUMNS, CmSetNColumns);
  w.BindHandler(CM_OLD_FILENAME_CONVENTION, CmOldFilenameConvention);
  w.BindHandler(CM_SET_RADIAL_RESOLUTION, CmSetRadialResolution);
  w.BindHandler(CM_EXCLUDE_WORST_SCAN, CmExcludeWorstScan);
  w.BindHandler(CM_SET_POLYNOM_ORDER, CmSetPolynomOrder);
  if (pfnAlignInterferenceScans && pfnSaveAlignedInterferenceData)
    w.BindHandler(CM_ELIMINATE_INTERFERENCE_OFFSET, CmEliminateInterferenceOffset);
}
