// Data: 200 "Load New Files" (Ctrl+L), 828 "Change Cell (Same Selection)", 230 "Exit", and the files
// dropped on the main window; 540 "Realtime Update of Files" and 541 "Stop Realtime Update", whose
// mode is app/realtime_update.h.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/experiment_files.h"
#include "app/globals.h"
#include "app/parameter_file.h"
#include "app/realtime_update.h"
#include "equilibrium/globals.h"
#include "equilibrium/mode_exits.h"
#include "lamm/solver_arrays.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "platform/core/replacing_file.h"
#include "platform/core/services.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "scandata/file_selection.h"
#include "scandata/globals.h"
#include "scandata/initial_data.h"
#include "scandata/list_files.h"
#include "scandata/path_parts.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"
#include "scandata/scan_set_view.h"
#include "scandata/work_folder.h"

namespace {

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// "load every n'th file:" (caption "LOAD FILES"): the answer's whole part, at least 1; Cancel
// keeps the default.
int AskEveryNth(int defaultValue) {
  float value = static_cast<float>(defaultValue);
  InputFloat(&value, value, true, "load every n'th file:", "LOAD FILES");
  const double whole = std::floor(static_cast<double>(value));
  if (!(whole >= 1)) return 1;
  return static_cast<int>(std::min(whole, 1e9));
}

// Dropped scan files load only with the extensions of the absorbance and interference optics.
bool IsDropExtension(const std::string& ext) {
  const std::string upper = Upper(ext);
  if (upper == ".R00") return true;
  if (upper.size() != 4 || upper[3] < '1' || upper[3] > '8') return false;
  return upper.compare(0, 3, ".IP") == 0 || upper.compare(0, 3, ".RA") == 0;
}

void CmLoadNewFiles(CommandWindow& w) {
  if (bMStarScreen || bMStarData) return;
  if (w.HelpModeTest()) return;
  bElectrophoresisData = bLoadAsElectrophoresis;
  bEquilibriumData = 0;

  ReadLastDataFolder(szLastDataFolder);
  CommandWindow::SetLoadSettings(w.ofnOpen);
  w.ofnOpen.title = "select files to fit";
  const platform::FileDialogResult picked = platform::dialogs().fileDialog(w.ofnOpen);
  if (!picked.ok || picked.names.empty()) {
    // A selection beyond the dialog's buffer holds far more files than a set may.
    if (picked.bufferTooSmall) {
      PlayErrorSound();
      platform::MessageBox("LOAD ERROR", "too many scans selected", platform::Icon::None,
                           platform::Buttons::OK, true);
    }
    w.UpdateDataMenuItems();
    return;
  }
  // Every load ends the test of approach to equilibrium (an xp file through its loader).
  LeaveEqTestMode();
  FileSelection selection = PickedSelection(picked);
  if (!FitsPathBuffer(selection[0])) {
    ReportPathTooLong(selection[0]);
    return;
  }
  const PathParts pick = SplitPath(selection[0]);
  CopyToBuffer(szSelectionDrive, kPathChars, pick.drive);
  CopyToBuffer(szSelectionDir, kPathChars, pick.dir);

  const bool single = !IsFolderSelection(selection);
  if (single && pick.ext == ".xp" && pick.name.compare(0, 1, "_") != 0) {
    LoadXpFile(w, selection[0]);
    w.UpdateDataMenuItems();
    return;
  }
  const bool fromList = single && IsListFileName(pick.name + pick.ext);
  std::string listText;
  if (fromList) {
    std::string text;
    if (ReadListText(selection[0], kSelectedFilesChars, text) != 0) return;
    const ParsedList list = ParseListText(text);
    nLoadEveryNth = list.everyNth;
    selection = list.entries;
    SaveLastDataFolder(picked.path());
  } else {
    nLoadEveryNth = AskEveryNth(nLoadEveryNth);
    SaveLastDataFolder(FirstSelectedFile(selection));
    listText = ComposedListText(selection);
  }

  const std::string firstFile = FirstSelectedFile(selection);
  const std::string pickFolder = std::string(szSelectionDrive) + szSelectionDir;
  std::string shownPath = firstFile;
  bUseListFileFolder = 0;
  if (fromList && !firstFile.empty() && !FileExists(firstFile.c_str())) {
    const std::string question =
        "could not find files in " + firstFile + " - use file from " + pickFolder + " ?";
    if (platform::MessageBox("LOAD ERROR", question, platform::Icon::None, platform::Buttons::YesNo, true) ==
        platform::IDYES) {
      bUseListFileFolder = 1;
      shownPath = pickFolder;
      SaveLastDataFolder(picked.path());
    }
  }
  szStatusTitle =
      std::string(bElectrophoresisData ? "ELECTROPHORESIS ANALYSIS -> " : "SEDIMENTATION ANALYSIS -> ") +
      shownPath + "...";
  w.SetCaption(szStatusTitle);

  {
    platform::WaitCursor wait;
    LoadAllData(selection);
  }
  bUseListFileFolder = 0;

  // The list goes beside the scans, or where the set's other work files go when their folder
  // cannot be written; it is only a convenience, so failing to write it stops nothing.
  if (!fromList) {
    const PathParts first = SplitPath(firstFile);
    WriteListText(WorkFolderFor(first.drive + first.dir) + "list" + first.ext, listText);
  }
  w.UpdateDataMenuItems();
}

// The same scans of another cell: the load list is rebuilt from the loaded scans with the cell digit
// of their extensions replaced, and loaded.  Without scans the files are picked first.
void CmChangeCell(CommandWindow& w) {
  if (nScans <= 0) CmLoadNewFiles(w);
  if (nScans <= 0) return;
  BuildFileListFromScans(0);
  float cell = static_cast<float>(LoadedScans().Header(LoadedScans().ByTime(1)).nCell);
  {
    CommandWindow::PromptScope prompts(w);
    InputFloat(&cell, cell, true, "cell number:", "LOAD DATA");
  }
  SetCellInFileList(WholePart(cell));
  if (nTmpFileNames > 0) {
    szStatusTitle = std::string("SEDIMENTATION ANALYSIS -> ") + ppTmpFileName[1] + "...";
    w.SetCaption(szStatusTitle);
  }
  {
    platform::WaitCursor wait;
    ReloadAllData();
  }
  w.UpdateDataMenuItems();
}

// The program ends without saving anything: the solver arrays, the initial data and the scan set
// are released, the end of the program is asked for, and the farewell sound plays to its end
// before the message loop ends.
void CmExit(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  FreeLammArrays();
  FreeInitialData();
  FreeScanSet();
  platform::RequestQuit(0);
  PlayByeSound();
}

}  // namespace

FileSelection PickedSelection(const platform::FileDialogResult& result) {
  if (result.names.size() == 1) return {result.path()};
  FileSelection selection{result.folder};
  selection.insert(selection.end(), result.names.begin(), result.names.end());
  return selection;
}

std::string FirstSelectedFile(const FileSelection& selection) {
  if (selection.empty()) return {};
  if (!IsFolderSelection(selection)) return selection[0];
  return JoinFolderAndName(SelectionFolder(selection), selection[1]);
}

std::string ComposedListText(const FileSelection& selection) {
  std::string text = "newformat n=" + std::to_string(nLoadEveryNth) + "\n";
  for (const std::string& entry : selection) text += entry + "\n";
  return text;
}

bool WriteListText(const std::string& path, const std::string& text) {
  platform::ReplacingFile out(path);
  if (!out) return false;
  std::fputs(text.c_str(), out.get());
  return out.Commit();
}

void DropFiles(CommandWindow& w, const std::vector<std::string>& files) {
  if (files.empty()) return;
  if (files.size() == 1) {
    const PathParts p = SplitPath(files[0]);
    if (p.ext == ".xp") {
      LoadXpFile(w, files[0]);
    } else if (p.name.compare(0, 1, "~") == 0) {
      // A data set's parameter file: its analysis, shown in the parameter dialog.
      if (AskYes("DROPPING FILES", ("switch to parameter file " + files[0] + "?").c_str())) {
        LoadTmpParams(w, files[0]);
        CmParameters(w);
      }
    }
    return;
  }
  if (!IsDropExtension(SplitPath(files[0]).ext)) return;
  if (nScans > 0 && !AskYes("DROPPING FILES", "erase currently loaded data?")) return;
  LeaveEqTestMode();
  FreeFileList();
  const int step = AskEveryNth(1);
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < files.size(); i += static_cast<std::size_t>(step)) kept.push_back(files[i]);
  if (SetLoadList(kept) != 0) return;
  {
    platform::WaitCursor wait;
    ReloadAllData();
  }
  w.UpdateDataMenuItems();
}

void BindDataMenu(CommandWindow& w) {
  w.BindHandler(CM_LOAD_NEW_FILES, CmLoadNewFiles);
  w.BindHandler(CM_CHANGE_CELL, CmChangeCell);
  w.BindHandler(CM_REALTIME_UPDATE_OF_FILES, CmRealtimeUpdateOfFiles);
  w.BindHandler(CM_STOP_REALTIME_UPDATE, CmStopRealtimeUpdate);
  w.BindHandler(CM_EXIT, CmExit);
}
