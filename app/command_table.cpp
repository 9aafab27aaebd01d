// The window's response table: which command id runs which handler.  A command whose handler is
// not built yet has no entry here and stays disabled in the menus; whoever builds a handler adds
// its line to BindCommands, and the menus follow (EnableBoundCommands).

#include "app/txla_window.h"
#include "resources/command_ids.h"

void TXLAWindow::BindCommands() {
  auto bind = [this](int id, void (TXLAWindow::*handler)()) {
    BindCommand(id, [this, handler] { (this->*handler)(); });
  };
  // Sound cues and diagnostics.
  bind(CM_SOUND, &TXLAWindow::CmSound);
  bind(CM_PLAY_BEER_SOUND, &TXLAWindow::CmPlayBeerSound);
  bind(CM_DIAGNOSTICS_OUTPUT_TO_FILES, &TXLAWindow::CmDiagnosticsOutputToFiles);
  bind(CM_TOGGLE_EXPORT_MATRICES, &TXLAWindow::CmToggleExportMatrices);
}
