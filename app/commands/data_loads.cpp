// Data: the load commands beside Load New Files: 226 "Add More Files ^A", 298 "load DLS Data", 515
// "load sedimentation equilibrium data", 201 "&Edit Data Files", 827 "Update Saved Fit Parameters"
// and 896 "transform equilibrium data and calculate M*", 202 "Set &Initial Data" and 922 "Restore Time
// and w^2t Entries".  The reading is the loaders' (scandata).

#include <algorithm>
#include <cctype>
#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/commands/model_commands.h"
#include "app/globals.h"
#include "app/mstar_screen.h"
#include "app/parameter_file.h"
#include "distrib/dls_loading.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "equilibrium/mode_exits.h"
#include "fit/globals.h"
#include "models/model_catalog.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "platform/core/text_editor.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/file_selection.h"
#include "scandata/globals.h"
#include "scandata/initial_data.h"
#include "scandata/list_files.h"
#include "scandata/path_parts.h"
#include "scandata/scan_loading.h"
#include "scandata/time_stamps.h"
#include "scandata/work_folder.h"

namespace {

void CmAddMoreFiles(CommandWindow& w) {
  if (bMStarScreen || bMStarData) return;
  if (w.HelpModeTest()) return;
  LeaveEqTestMode();
  CommandWindow::SetLoadSettings(w.ofnOpen);
  w.ofnOpen.title = "select files to add to set 1";
  const platform::FileDialogResult picked = platform::dialogs().fileDialog(w.ofnOpen);
  if (picked.ok && !picked.names.empty()) {
    platform::WaitCursor wait;
    AddMoreData(PickedSelection(picked));
  }
  w.UpdateDataMenuItems();
}

// What distinguishes the equilibrium and the light-scattering loads.
struct SetLoad {
  const char* banner;
  bool equilibrium;
};

// The procedure of commands 515 and 298.  False when it ended at once (a list file that cannot be
// opened, a new list file that cannot be written).
bool LoadSet(CommandWindow& w, const SetLoad& kind) {
  ReadLastDataFolder(szLastDataFolder);
  CommandWindow::SetLoadSettings(w.ofnOpen);
  w.ofnOpen.title = "select files in set 1 to fit";
  if (!kind.equilibrium) w.ofnOpen.filters = {{"Ravlen DLS Files (*.dlsdat*)", "*.dlsdat*"}};
  const platform::FileDialogResult picked = platform::dialogs().fileDialog(w.ofnOpen);
  if (!picked.ok || picked.names.empty()) return true;
  if (kind.equilibrium) bEquilibriumData = 1;

  FileSelection selection = PickedSelection(picked);
  std::string name = SplitPath(selection[0]).name;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool fromList = !IsFolderSelection(selection) && name == "list";
  std::string listText;
  if (fromList) {
    std::string text;
    if (ReadListText(selection[0], kSelectedFilesChars, text) != 0) return false;
    const ParsedList list = ParseListText(text);
    nLoadEveryNth = list.everyNth;
    selection = list.entries;
    SaveLastDataFolder(picked.path());
  } else {
    nLoadEveryNth = 1;
    SaveLastDataFolder(FirstSelectedFile(selection));
    listText = ComposedListText(selection);
  }
  if (selection.empty()) return true;

  szStatusTitle = std::string(kind.banner) + FirstSelectedFile(selection) + "...";
  w.SetCaption(szStatusTitle);
  {
    platform::WaitCursor wait;
    if (kind.equilibrium)
      LoadAllData(selection);
    else
      LoadDlsData(selection);
  }
  if (!kind.equilibrium) model_commands::RequireMAndSMode(w, false);

  // The list goes where the set's other work files go: beside the data, or in the temp folder when
  // theirs cannot be written (an instrument share), as Load New Files does.
  if (!fromList) {
    const PathParts first = SplitPath(FirstSelectedFile(selection));
    if (!WriteListText(WorkFolderFor(first.drive + first.dir) + "list" + first.ext, listText)) return false;
  }
  return true;
}

void CmLoadEquilibriumData(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  LeaveEqTestMode();
  // The M* tables are sized by the scans they were made for: the screen goes before the load.
  if (bMStarScreen || bMStarData) LeaveMStarMulti(w);
  bElectrophoresisData = 0;
  if (!LoadSet(w, {"SEDIMENTATION EQUILIBRIUM ANALYSIS -> ", true})) return;
  model_commands::RequireMAndSMode(w, true);
  w.UpdateDataMenuItems();
}

void CmLoadDLSData(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  LeaveEqTestMode();
  const bool finished = LoadSet(w, {"LIGHT SCATTERING ANALYSIS -> ", false});
  CommandWindow::SetLoadSettings(w.ofnOpen);
  if (!finished) return;
  w.UpdateDataMenuItems();
}

// One existing scan file picked in the open dialog of the scan files.
platform::FileDialogResult PickScanFile(const CommandWindow& w, const char* title) {
  platform::FileDialogRequest ofn;
  ofn.title = title;
  ofn.filters = {{"XLA Files (*.R*)", "*.r*"}, {"All Files (*.*)", "*.*"}};
  ofn.fileMustExist = true;
  ofn.pathMustExist = true;
  ofn.initialFolder = w.ofnOpen.initialFolder;
  return platform::dialogs().fileDialog(ofn);
}

// The chosen file opens in the text editor (its program started with the file as its one argument).
void CmEditDataFiles(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  const platform::FileDialogResult picked = PickScanFile(w, "Select File to Edit");
  if (!picked.ok || picked.names.empty()) return;
  platform::OpenInTextEditor(picked.path());
}

void CmUpdateSavedFitParameters(CommandWindow& w) {
  if (ModelKeepsSavedFitParameters()) TmpSaveBestParams(w, false);
}

void CmMStarTransform(CommandWindow& w) {
  if (!bEquilibriumData || nScans < 1) {
    PlayInfoSound();
    platform::MessageBox("ERROR", "equilibrium data set must be loaded for MSTAR", platform::Icon::None,
                         platform::Buttons::OK, true);
    return;
  }
  StartMStarTransformation(w);
}

// A measured scan becomes the initial condition of the simulations.
void CmSetInitialData(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  const platform::FileDialogResult picked = PickScanFile(w, "Select Initial Data");
  if (!picked.ok || picked.names.empty()) return;
  platform::WaitCursor wait;
  if (LoadInitialData(picked.path().c_str()) && pDataPlot) w.RepaintDataPaneAndMarkers();
}

// Every scan's time and omega^2 t from the file times around a reference scan; the data can then
// be saved as a new set (command 263).
void CmRestoreTimeAndW2t(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  if (RestoreTimeAndW2tFromFileTimes()) w.SendCommand(CM_SAVE_RAW_DATA_SET);
}

}  // namespace

bool ModelKeepsSavedFitParameters() {
  const bool model = ModelHas(ModelProperty::KeepsSavedFitParameters);
  const bool excluded = ModelHas(ModelProperty::DropsSavedFitParameters) || bDLSData || bEquilibriumData;
  return model && !excluded;
}

void BindFurtherLoadCommands(CommandWindow& w) {
  w.BindHandler(CM_ADD_MORE_FILES, CmAddMoreFiles);
  w.BindHandler(CM_LOAD_EQUILIBRIUM_DATA, CmLoadEquilibriumData);
  w.BindHandler(CM_LOAD_DLS_DATA, CmLoadDLSData);
  w.BindHandler(CM_EDIT_DATA_FILES, CmEditDataFiles);
  w.BindHandler(CM_UPDATE_SAVED_FIT_PARAMETERS, CmUpdateSavedFitParameters);
  w.BindHandler(CM_M_STAR_TRANSFORM, CmMStarTransform);
  w.BindHandler(CM_SET_INITIAL_DATA, CmSetInitialData);
  w.BindHandler(CM_RESTORE_TIME_AND_W2T, CmRestoreTimeAndW2t);
}
