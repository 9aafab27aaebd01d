// Commands that no menu offers (they arrive from accelerators, dialogs or other code): 597 plays
// the beer sound, 877 toggles the export of matrices.

#include "app/commands/command_modules.h"
#include "app/txla_window.h"
#include "platform/core/debug_log.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"

namespace {

void CmPlayBeerSound(TXLAWindow&) { PlayBeerSound(); }

void CmToggleExportMatrices(TXLAWindow&) {
  bExportMatrices = bExportMatrices ? 0 : 1;
  platform::MessageBox("ERROR", bExportMatrices ? "Export Matrices is ON" : "Export Matrices is OFF",
                       platform::Icon::None, platform::Buttons::OK, true);
}

}  // namespace

void BindUnlistedCommands(TXLAWindow& w) {
  w.BindHandler(CM_PLAY_BEER_SOUND, CmPlayBeerSound);
  w.BindHandler(CM_TOGGLE_EXPORT_MATRICES, CmToggleExportMatrices);
}
