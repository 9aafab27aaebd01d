// Options > DLS Tools: 894 "always load intensity autocorrelation g(2)-1".

#include "app/commands/command_modules.h"
#include "app/txla_window.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"

namespace {

void CmAlwaysLoadG2(TXLAWindow& w) {
  TXLAWindow::PromptScope prompts(w);
  bAlwaysLoadG2 =
      AskYes("SET PREFERENCE", "calculate with DLS data as g(2)-1 intensity autocorrelation function?");
  w.CheckMenuItem(CM_ALWAYS_LOAD_G2, bAlwaysLoadG2 != 0);
  if (AskSaveAsDefault()) SaveOneParameterPreference(16, bAlwaysLoadG2);
  PlayOkSound();
}

}  // namespace

void BindDlsTools(TXLAWindow& w) { w.BindHandler(CM_ALWAYS_LOAD_G2, CmAlwaysLoadG2); }
