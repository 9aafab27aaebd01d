// Options > DLS Tools: 500 "save mean DLS Data in ravlen format", 894 "always load intensity
// autocorrelation g(2)-1" and 898 "toggle intensity <-> field autocorrelation fct".

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "distrib/dls_forms.h"
#include "distrib/dls_loading.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_loading.h"
#include "scandata/work_folder.h"

namespace {

void CmAlwaysLoadG2(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  bAlwaysLoadG2 =
      AskYes("SET PREFERENCE", "calculate with DLS data as g(2)-1 intensity autocorrelation function?");
  w.CheckMenuItem(CM_ALWAYS_LOAD_G2, bAlwaysLoadG2 != 0);
  if (AskSaveAsDefault()) SaveOneParameterPreference(16, bAlwaysLoadG2);
  PlayOkSound();
}

// The mean of the loaded sets as a new ".dlsdat" file; without light-scattering data the command
// says so and asks nothing.
void CmSaveMeanDlsData(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  CommandWindow::PromptScope prompts(w);
  if (!bDLSData || !pDLSHeaders || nScans < 1) {
    platform::MessageBox("ERROR", "no DLS data loaded", platform::Icon::None, platform::Buttons::OK, true);
    return;
  }
  platform::FileDialogRequest request;
  request.save = true;
  request.title = "select filename for new average DLS data set";
  request.initialName = "mean.dlsdat";
  request.initialFolder = SaveFolderFor(DataFolder());
  request.defaultExt = "dlsdat";
  request.bufferChars = 260;
  const platform::FileDialogResult picked = platform::dialogs().fileDialog(request);
  if (!picked.ok || picked.names.empty()) return;
  SaveMeanDlsData(picked.path().c_str());
}

void SetAutocorrelationTitles(const char* title) {
  for (CWINPlot* plot : {pDataPlot, pResidualPlot})
    if (plot) plot->SetYLabel(title);
}

// Every set to the other form, the one data set 1 is not held in; a set already in that form stays.
void CmToggleFieldAutocorrelation(CommandWindow& w) {
  if (nScans < 1 || !bDLSData || !pDLSHeaders) return;
  if (pDLSHeaders[1].bFieldACF) {
    ConvertLoadedDlsSets(false);
    SetAutocorrelationTitles("g(2)-1 intensity autocorrelation ");
  } else {
    ConvertLoadedDlsSets(true);
    SetAutocorrelationTitles("g(1) field autocorrelation ");
  }
  RedrawDataPlot(true);
  UpdateResidualPlot(true);
  w.RequestRepaint();
}

}  // namespace

void BindDlsTools(CommandWindow& w) {
  w.BindHandler(CM_ALWAYS_LOAD_G2, CmAlwaysLoadG2);
  w.BindHandler(CM_SAVE_MEAN_DLS_DATA, CmSaveMeanDlsData);
  w.BindHandler(CM_TOGGLE_FIELD_AUTOCORRELATION, CmToggleFieldAutocorrelation);
}
