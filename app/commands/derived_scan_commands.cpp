// The raw-data tools that write new scan files: 231 "Save &Intensity Data as Absorbance Data", 289
// "Save Intensity as 2 Pseudo Absorbance data sets", 927 "Shift Scans to Undo Rotor Stretch"
// (Options > Loading Options and Tools); 524 "Save 6-channel Raw Data in 3 Subsets", 917 "Average
// Scans", 579 "Sort Eq Data to Disk" (Options > Equilibrium Tools).  The writers are
// scandata/scan_derivations.h and speedprofile/rotor_stretch.h; the commands ask the questions.

#include <filesystem>
#include <string>
#include <system_error>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/commands/equilibrium_series.h"
#include "equilibrium/eq_sorting.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "plot/data_panes.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/list_files.h"
#include "scandata/path_parts.h"
#include "scandata/scan_derivations.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"
#include "scandata/scan_set_view.h"
#include "scandata/work_folder.h"
#include "speedprofile/rotor_stretch.h"

namespace {

void Say(const char* caption, const char* text) {
  platform::MessageBox(caption, text, platform::Icon::Information, platform::Buttons::OK, true);
}

// The help test comes first, so a true result ends the command before anything is asked or
// written. The prompt scope then lasts until the function returns and spans the writer's whole
// call.
void CmSaveIntensityAsAbsorbance(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  CommandWindow::PromptScope prompts(w);
  SaveIntensityAsAbsorbance();
}

void CmSaveIntensityAsPseudoAbsorbance(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  CommandWindow::PromptScope prompts(w);
  SaveIntensityAsPseudoAbsorbance();
}

void CmSaveSixChannelSubsets(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (nScans <= 0) return;
  CommandWindow::PromptScope prompts(w);
  const char* caption = "cut 6-channel data files";
  // Two cuts make the three subsets: with the defaults, the inner channel lies below 6.2, the
  // middle one between 6.2 and 6.75, and the outer one above 6.75.
  float r1 = 6.2f, r2 = 6.75f;
  // Cancel keeps the default.
  if (!InputFloatInWindow(&w, &r1, r1, true, "radius to cut between inner and middle channel", caption))
    r1 = 6.2f;
  if (!InputFloatInWindow(&w, &r2, r2, true, "radius to cut between middle and outer channel", caption))
    r2 = 6.75f;
  CutSixChannelScans(r1, r2);
  // Interference scans were aligned on the way.
  RedrawDataPlot(true);
  w.RequestRepaint();
}

// The folder "unstretch" beside the first listed scan, when it can be made there.
std::string UnstretchDestination() {
  // Refills the shared file list from the loaded scans. Its entries count from 1, so
  // ppTmpFileName[1] is the first scan. The empty string returned for an empty list reaches
  // CmUndoRotorStretch as an empty destination.
  BuildFileListFromScans(0);
  if (nTmpFileNames < 1 || !ppTmpFileName || !ppTmpFileName[1]) return {};
  const std::string first = ppTmpFileName[1];
  const PathParts parts = SplitPath(first);
  const std::string folder = parts.drive + parts.dir + "unstretch";
  // With the error_code overload, a folder that cannot be created raises no exception; the first
  // scan's own path is then the proposal.
  std::error_code error;
  if (std::filesystem::create_directory(folder, error) && !error) return folder + "/newscandata";
  return first;
}

// The questions run in a fixed order: rotor, whether to save, destination, field, module.
// Cancelling the rotor or the module prompt, or answering No to saving, ends the command before
// SaveUnstretchedScans is reached.
void CmUndoRotorStretch(CommandWindow& w) {
  if (nScans <= 0) return;
  CommandWindow::PromptScope prompts(w);
  const char* caption = "Undo Rotor Stretch";
  float rotor = 8;
  if (!InputFloatInWindow(&w, &rotor, rotor, true, "rotor (4 or 8)", caption)) return;
  const double defaultModule = RotorStretchModule(rotor);
  // A zero module brings the message but does not end the command: zero becomes the proposal of
  // the module prompt below, where another value can be entered.
  if (defaultModule == 0) Say(caption, "invalid rotor");
  // No writes nothing: the copies would land wherever the process happens to be.
  if (!AskYes(caption, "save new data?")) return;
  char destination[kPathChars] = {};
  CopyToBuffer(destination, kPathChars, UnstretchDestination());
  // The save dialog works on the destination buffer itself, so the proposal is copied first. When
  // the dialog returns false the copy is put back, and the command goes on with the proposed path.
  const std::string proposed = destination;
  if (!w.ChooseSaveFileName(destination, kPathChars, "save unstretched scans in folder", nullptr))
    CopyToBuffer(destination, kPathChars, proposed);
  const bool maintainField = AskYes(caption, "maintain field?");
  float module = static_cast<float>(defaultModule);
  if (!InputFloatInWindow(&w, &module, module, true, "stretch module", caption)) return;
  // The destination is still empty when no scan path was listed and none was chosen; there is then
  // nowhere to write.
  if (destination[0] == 0) return;
  SaveUnstretchedScans(module, destination, maintainField);
}

void CmAverageScans(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  if (nScans <= 0) {
    Say("AVERAGE SCANS", "please load scans first");
    return;
  }
  BuildFileListFromScans(0);
  // The count is tested before entry 1 is read. A first scan "a.ra1" gives the proposal
  // "average.ra1"; an empty list gives plain "average", with no folder taken from a scan.
  const PathParts first = SplitPath(nTmpFileNames >= 1 && ppTmpFileName[1] ? ppTmpFileName[1] : "");
  platform::FileDialogRequest request;
  request.save = true;
  request.title = "select filename for averaged scan";
  request.initialFolder = SaveFolderFor(first.drive + first.dir);
  request.initialName = "average" + first.ext;
  request.filters = {{"All Files (*.*)", "*.*"}};
  request.bufferChars = kPathChars;
  const platform::FileDialogResult chosen = platform::dialogs().fileDialog(request);
  if (!chosen.ok || chosen.names.empty()) return;
  const std::string path = chosen.path();
  // Both calls return 0 on success, and their order matters: the load list is replaced only once
  // the averaged file has been written. After a failure of the writer the old list is still in
  // place.
  if (WriteAveragedScan(path) != 0 || SetLoadList({path}) != 0) return;
  PlayOkSound();
  // The list now holds just the averaged file, so this reload puts that single scan in the place
  // of the scans it was made from.
  ReloadAllDataAndRun();
  w.RequestRepaint();
}

// Writes the latest scan of every confirmed series of the equilibrium run under a systematic name,
// with an xp file per cell and wavelength on request (equilibrium/eq_sorting.h).
void CmSortEqDataToDisk(CommandWindow& w) {
  if (nScans <= 0) {
    CommandWindow::PromptScope prompts(w);
    Say("Sort SE data", "please load data first");
    return;
  }
  if (xRadialResolution > 0.001f) {
    CommandWindow::PromptScope prompts(w);
    PlayInfoSound();
    if (!AskYes("sort EQ data", "resolution is limiting data points - continue?") &&
        AskYes("sort EQ data", "change resolution?"))
      w.SendCommand(CM_SET_RADIAL_RESOLUTION);
    return;
  }
  EqSortRequest request;
  request.tolerance = 5;
  {
    // The inner block ends this prompt scope before the sorting starts, so the scope covers the
    // questions up to the xp values but not the confirmations asked during the sorting.
    CommandWindow::PromptScope prompts(w);
    request.destination = AskSavePath(w, "select filename for sorted eq data", "eq.ra1", kPathChars, true);
    // Without a destination the command ends here, before the other questions and before anything
    // is written.
    if (request.destination.empty()) {
      PlayOkSound();
      return;
    }
    // The blank is optional and offered for interference data only. Cancelling its file dialog
    // leaves request.blank unset, and the sorting goes ahead all the same.
    if (bInterferenceData && AskYes("", "subtract blank file?")) {
      platform::FileDialogRequest blank;
      blank.title = "select blank scan";
      blank.initialFolder = szLoadPath;
      blank.filters = {{"All Files (*.*)", "*.*"}};
      blank.fileMustExist = true;
      const platform::FileDialogResult chosen = platform::dialogs().fileDialog(blank);
      if (chosen.ok && !chosen.names.empty()) request.blank = chosen.path();
    }
    // These values stand when no xp files are wanted, so the request is filled in either case. The
    // prompts below do not propose them all: density and partial-specific volume start from
    // fBufferDensity and VBAR instead.
    request.density = 1;
    request.vbar = 0.73f;
    request.coefficientA = request.coefficientB = 1;
    request.coefficientC = 0;
    if (AskYes("", "make xp files?")) {
      request.makeXp = true;
      const char* caption = "make Dravnik xp file";
      float density = fBufferDensity, vbar = VBAR, a = 1, b = 1, c = 0;
      // The results of these five prompts are not tested, so cancelling one does not stop the
      // sequence; the next prompt follows, and the request takes whatever the variables then hold.
      InputFloatInWindow(&w, &density, density, true, "buffer density (g/ml)", caption);
      InputFloatInWindow(&w, &vbar, vbar, true, "partial-specific volume (ml/g)", caption);
      InputFloatInWindow(&w, &a, a, true, "molar extinction coefficient A", caption);
      InputFloatInWindow(&w, &b, b, true, "molar extinction coefficient B", caption);
      InputFloatInWindow(&w, &c, c, true, "molar extinction coefficient C", caption);
      request.density = density;
      request.vbar = vbar;
      request.coefficientA = a;
      request.coefficientB = b;
      request.coefficientC = c;
    }
  }
  // The sorting is given no window of its own. For a series it calls back with the member scans
  // and the latest of them; ConfirmEquilibriumScan puts these to the user in this window, and its
  // answer goes back to the sorting.
  SortEqDataToDisk(LoadedScans(), request, [&w](const std::vector<int>& members, int latest) {
    return ConfirmEquilibriumScan(w, members, latest);
  });
  w.RequestRepaint();
}

}  // namespace

// The handlers are bound directly, without a wrapper that opens the prompts, because each opens
// its own PromptScope; CmSortEqDataToDisk depends on this to close its scope midway. A handler
// added here that asks questions has to do the same.
void BindDerivedScanCommands(CommandWindow& w) {
  w.BindHandler(CM_SAVE_INTENSITY_AS_ABSORBANCE, CmSaveIntensityAsAbsorbance);
  w.BindHandler(CM_SAVE_INTENSITY_AS_PSEUDO_ABSORBANCE, CmSaveIntensityAsPseudoAbsorbance);
  w.BindHandler(CM_SAVE_SIX_CHANNEL_SUBSETS, CmSaveSixChannelSubsets);
  w.BindHandler(CM_UNDO_ROTOR_STRETCH, CmUndoRotorStretch);
  w.BindHandler(CM_AVERAGE_SCANS, CmAverageScans);
  w.BindHandler(CM_SORT_EQ_DATA_TO_DISK, CmSortEqDataToDisk);
}
