// Commands that no menu offers (they arrive from accelerators, dialogs or other code): 597 plays
// the beer sound, 877 toggles the export of matrices, 223 toggles keeping the final profile of the
// last scan, 216 opens the data set's notes file in the text editor, 224 sets the early stop of the
// Lamm solutions and the spread of the starting simplex, 837 switches mouse sliding (mouse_sliding.h).  (The
// error surfaces, also on no menu, are in error_surfaces.cpp.)

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/mouse_sliding.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "platform/core/debug_log.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "platform/core/text_editor.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace {

void CmPlayBeerSound(CommandWindow&) { PlayBeerSound(); }

void CmToggleExportMatrices(CommandWindow&) {
  bExportMatrices = bExportMatrices ? 0 : 1;
  platform::MessageBox("ERROR", bExportMatrices ? "Export Matrices is ON" : "Export Matrices is OFF",
                       platform::Icon::None, platform::Buttons::OK, true);
}

void CmToggleEquilibriumProfile(CommandWindow& w) {
  bKeepFinalProfile = bKeepFinalProfile ? 0 : 1;
  w.CheckMenuItem(CM_TOGGLE_EQUILIBRIUM_PROFILE, bKeepFinalProfile != 0);
}

// The notes file goes to the editor as one argument, whatever blanks or characters its path holds.
void CmEditNotes(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  const platform::LaunchResult r = platform::OpenInTextEditor(szNotesFile);
  if (r.started) return;
  CommandWindow::PromptScope prompts(w);
  platform::MessageBox("ERROR",
                       std::string("could not open ") + szNotesFile + " in a text editor: " + r.error,
                       platform::Icon::None, platform::Buttons::OK, true);
}

// A cancelled prompt keeps its setting.
void CmSimplexSettings(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  float threshold = static_cast<float>(xLammStopThreshold);
  if (InputFloatInWindow(&w, &threshold, threshold, true, "maximum relativ change < ", nullptr))
    xLammStopThreshold = threshold;
  InputFloatInWindow(&w, &xSimplexRandomization, xSimplexRandomization, true,
                     "%initial randomization in simplex", nullptr);
}

}  // namespace

void BindUnlistedCommands(CommandWindow& w) {
  w.BindHandler(CM_PLAY_BEER_SOUND, CmPlayBeerSound);
  w.BindHandler(CM_TOGGLE_EXPORT_MATRICES, CmToggleExportMatrices);
  w.BindHandler(CM_TOGGLE_EQUILIBRIUM_PROFILE, CmToggleEquilibriumProfile);
  w.BindHandler(CM_EDIT_NOTES, CmEditNotes);
  w.BindHandler(CM_SIMPLEX_SETTINGS, CmSimplexSettings);
  w.BindHandler(CM_MOUSE_SLIDING, CmMouseSliding);
}
