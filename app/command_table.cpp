// The window's response table: which command id runs which handler.  Every command module enters
// its handlers (app/commands/command_modules.h, BindCommandModules); a menu item without an entry
// stays disabled, and the menus follow the table (EnableBoundCommands).
// Ids that are not in the table do nothing when they arrive.

#include "app/txla_window.h"
#include "platform/core/build_mode.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "scandata/globals.h"

void TXLAWindow::BindHandler(int id, CommandHandler handler) {
  BindCommand(id, [this, handler] { handler(*this); });
}

void TXLAWindow::BindHandler(int id, void (*handler)(TXLAWindow& window)) {
  BindCommand(id, [this, handler] { handler(*this); });
}

void TXLAWindow::SetCommandEnabled(int id, bool enabled) { EnableMenuItem(id, enabled && HasCommand(id)); }

void TXLAWindow::EnableBoundCommands() {
  const platform::MenuTable& loaded = nBuildMode == BuildMode::Fenk    ? MenuFenk()
                                      : nBuildMode == BuildMode::MStar ? MenuMStar()
                                                                       : MenuAnalysis();
  for (const platform::MenuItemDef& item : loaded)
    if (item.id != 0) SetCommandEnabled(item.id, !(item.flags & platform::kMenuGrayed));
}

void TXLAWindow::UpdateDataMenuItems() {
  if (nScans <= 0) return;
  bool changed = false;
  if (bFluorescenceData) {
    if (!bFloToolsInserted && InsertMenuItem(CM_BUFFER_SEDIMENTATION, CM_FLO_TOOLS, "FloTools")) {
      bFloToolsInserted = 1;
      SetCommandEnabled(CM_FLO_TOOLS, true);
      changed = true;
    }
  } else if (bFloToolsInserted) {
    DeleteMenuItem(CM_FLO_TOOLS);
    bFloToolsInserted = 0;
    changed = true;
  }
  if (changed) Invalidate();
  SetCommandEnabled(CM_SAVE_INTENSITY_AS_ABSORBANCE, bIntensityData != 0);
  SetCommandEnabled(CM_ADD_MORE_FILES, true);
}
