/*
 * Prepares the file request of the load dialogs: LoadFilters lists the AUC patterns, from the
 * combined one to all files, and SetLoadSettings puts them into a freshly reset request.
 */
#include "app/command_window.h"

#include "platform/core/preference_files.h"

std::vector<platform::FileFilter> CommandWindow::LoadFilters() {
  std::vector<platform::FileFilter> filters = {
      {"All AUC Files (*.IP*;*.RA*;*.RI*;*.R0*;*.FI*;*.xp;*list*.*)",
       "*.IP*;*.RA*;*.RI*;*.R0*;*.FI*;*.xp;*list*.*"},
      {"Previously Loaded Lists (list*.*)", "list*.*"},
      {"DRAVNIK Experiments (*.xp)", "*.xp"},
  };
  for (int cell = 1; cell <= 8; ++cell) {
    const std::string n = std::to_string(cell);
    // Matches extensions by their last digit: cell 3 gives "cell 3 (*.*3)" with the pattern
    // "*.*3".
    filters.push_back({"cell " + n + " (*.*" + n + ")", "*.*" + n});
  }
  filters.push_back({"Interference Files (*.IP*)", "*.IP*"});
  filters.push_back({"Absorbance Files (*.RA*)", "*.RA*"});
  filters.push_back({"Intensity Files (*.RI*)", "*.RI*"});
  filters.push_back({"Fluorescence Files (*.FI*)", "*.FI*"});
  filters.push_back({"All Files (*.*)", "*.*"});
  return filters;
}

void CommandWindow::SetLoadSettings(platform::FileDialogRequest& ofn) {
  // Starts from a default request, so nothing a single-file dialog set in it survives.
  ofn = platform::FileDialogRequest{};
  ofn.title = "select files";
  ofn.filters = LoadFilters();
  ofn.filterIndex = 1;
  ofn.multiSelect = true;
  ofn.fileMustExist = true;
  ofn.pathMustExist = true;
  ofn.defaultExt = "*";
  ofn.initialFolder = szLastDataFolder;
  ofn.bufferChars = kSelectedFilesChars;
}
