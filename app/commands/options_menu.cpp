// The Options menu's own items: 594 "Sound".  (The Options popups have modules of their own.)

#include "app/commands/command_modules.h"
#include "app/txla_window.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"

namespace {

void CmSound(TXLAWindow& w) {
  TXLAWindow::PromptScope prompts(w);
  bSoundOn = AskYes("SET PREFERENCE", "Play Sounds?") ? 1 : 0;
  w.CheckMenuItem(CM_SOUND, bSoundOn != 0);
  if (AskSaveAsDefault()) SaveOneParameterPreference(6, bSoundOn ? 1 : 0);
  PlayOkSound();
}

}  // namespace

bool AskYes(const char* caption, const char* question) {
  return platform::MessageBox(caption, question, platform::Icon::Question, platform::Buttons::YesNo, true) ==
         platform::IDYES;
}

bool AskSaveAsDefault() { return AskYes("SET PREFERENCE", "save as default setting?"); }

void BindOptionsMenu(TXLAWindow& w) { w.BindHandler(CM_SOUND, CmSound); }
