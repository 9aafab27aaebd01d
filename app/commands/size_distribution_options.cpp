// Options > Size-Distribution Options: 294 "Regularization by 2nd derivative", 295 "Regularization
// by Max Ent", 642 "Show both regularizations", 648 "compute with multiple threads", 829 "suppress
// baseline correlation in Max Ent".  Each stores its setting as a default on request.  533
// "transform g(s*) (as ASCII) to direct boundary model" once the boundary model is built.

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "distrib/engine_entries.h"
#include "fit/engine_entries.h"
#include "lamm/globals.h"
#include "numerics/matrix_file.h"
#include "numerics/nrutil.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace {

// A thread count typed into a prompt: its whole part, at least 1 and at most kMaxThreadCount.
int ThreadCount(float typed) { return ThreadCountFromNumber(typed, 1); }

// 1 maximum entropy, 2 second derivative, 3 both.
void ChooseRegularization(CommandWindow& w, int kind) {
  const bool already =
      (kind == 1 && bRegMaxEnt) || (kind == 2 && bRegTikhonov) || (kind == 3 && bRegShowBoth);
  if (already) return;
  bRegMaxEnt = kind == 1;
  bRegTikhonov = kind == 2;
  bRegShowBoth = kind == 3;
  w.CheckMenuItem(CM_REGULARIZATION_MAX_ENT, bRegMaxEnt != 0);
  w.CheckMenuItem(CM_REGULARIZATION_2ND_DERIVATIVE, bRegTikhonov != 0);
  w.CheckMenuItem(CM_SHOW_BOTH_REGULARIZATIONS, bRegShowBoth != 0);
  CommandWindow::PromptScope prompts(w);
  if (AskYes("SET PREFERENCE", "save new regularization as default setting?"))
    SaveOneParameterPreference(9, kind);
}

void CmShowBothRegularizations(CommandWindow& w) { ChooseRegularization(w, 3); }

void CmRegularization2ndDerivative(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  ChooseRegularization(w, 2);
}

void CmRegularizationMaxEnt(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  ChooseRegularization(w, 1);
}

void CmMultipleThreads(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  if (AskYes("SET PREFERENCE", "Use Multiple Threads?")) {
    bMultiThreading = 1;
    float typed = static_cast<float>(nThreads);
    if (InputFloat(&typed, static_cast<float>(nThreads), true, "number of threads", nullptr))
      nThreads = ThreadCount(typed);
    else
      bMultiThreading = 0;
    typed = static_cast<float>(nLammThreads);
    nLammThreads = InputFloat(&typed, static_cast<float>(nLammThreads), true,
                              "number of threads for Lamm equations", nullptr)
                       ? ThreadCount(typed)
                       : 1;
  } else {
    bMultiThreading = 0;
    nThreads = 1;
    nLammThreads = 1;
  }
  w.CheckMenuItem(CM_MULTIPLE_THREADS, bMultiThreading != 0);
  if (AskSaveAsDefault()) {
    SaveOneParameterPreference(11, bMultiThreading ? nThreads : 0);
    SaveOneParameterPreference(14, nLammThreads);
  }
  PlayOkSound();
}

void CmSuppressBaselineCorrelation(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  bMaxEntSuppressBaseline = AskYes("SET PREFERENCE", "Suppress Baseline Correlation in Max Ent?");
  w.CheckMenuItem(CM_SUPPRESS_BASELINE_CORRELATION, bMaxEntSuppressBaseline != 0);
  if (AskSaveAsDefault()) SaveOneParameterPreference(13, bMaxEntSuppressBaseline);
  PlayOkSound();
}

// 533: the boundary model from a g(s*) table that the dcdt analysis wrote (six columns: s*, g(s*)
// and its error estimates).
void CmGsToDirectBoundaryModel(CommandWindow& w) {
  if (nScans <= 0) return;
  std::string path;
  {
    CommandWindow::PromptScope prompts(w);
    platform::MessageBox(
        "Make direct boundary model from g(s*)",
        "1) calculate g(s*) by dcdt (uncorrected s)\n2) write graph data to disk as ASCII (with "
        "error estimates)",
        platform::Icon::None, platform::Buttons::OK, true);
    platform::FileDialogRequest& ofn = w.ofnOpen;
    ofn.title = "select g*(s) ASCII file from dcdt analysis";
    ofn.initialName.clear();
    ofn.multiSelect = false;
    const platform::FileDialogResult picked = platform::dialogs().fileDialog(ofn);
    CommandWindow::SetLoadSettings(w.ofnOpen);
    if (!picked.ok || picked.names.empty()) return;
    path = picked.path();
  }
  int lines = 0;
  float** table = ReadMatrixColumns(path.c_str(), 6, &lines);
  if (!table) return;
  const int status = pfnMakeBoundaryModelFromGsStar(table, 6, lines);
  free_matrix(table, 1, 6, 1, lines);
  if (status != 0) return;  // refused with its message: the fit is as it was
  bFitAvailable = 1;
  CmDataRange(w);
  if (pfnShowFitInfo) pfnShowFitInfo();
}

}  // namespace

void BindSizeDistributionOptions(CommandWindow& w) {
  w.BindHandler(CM_REGULARIZATION_2ND_DERIVATIVE, CmRegularization2ndDerivative);
  w.BindHandler(CM_REGULARIZATION_MAX_ENT, CmRegularizationMaxEnt);
  w.BindHandler(CM_SHOW_BOTH_REGULARIZATIONS, CmShowBothRegularizations);
  w.BindHandler(CM_MULTIPLE_THREADS, CmMultipleThreads);
  w.BindHandler(CM_SUPPRESS_BASELINE_CORRELATION, CmSuppressBaselineCorrelation);
  if (pfnMakeBoundaryModelFromGsStar)
    w.BindHandler(CM_GS_TO_DIRECT_BOUNDARY_MODEL, CmGsToDirectBoundaryModel);
}
