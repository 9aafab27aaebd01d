// The Copy menu: 507 "Copy Residuals Bitmap".

#include "app/commands/command_modules.h"
#include "app/txla_window.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"

namespace {

void CmCopyResidualsBitmap(TXLAWindow& w) {
  if (w.HelpModeTest()) return;
  w.CopyResidualBitmap();
  PlayOkSound();
}

}  // namespace

void BindCopyMenu(TXLAWindow& w) { w.BindHandler(CM_COPY_RESIDUALS_BITMAP, CmCopyResidualsBitmap); }
