// Options > Bitmaps + Colors: 505 "black and white", 506 "continuous shading" (the residual
// bitmap's colours, kept for the program's run) and 609 "scan color temperature from time".

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "resources/command_ids.h"

namespace {

// Switching off returns at once and leaves bBitmapHighlight as it was; only switching on asks
// about the highlight, and a No there still keeps black and white on.
void CmBitmapBlackAndWhite(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (bBitmapGrey) {
    bBitmapGrey = 0;
    w.CheckMenuItem(CM_BITMAP_BLACK_AND_WHITE, false);
    return;
  }
  bBitmapGrey = 1;
  w.CheckMenuItem(CM_BITMAP_BLACK_AND_WHITE, true);
  CommandWindow::PromptScope prompts(w);
  bBitmapHighlight = AskYes("SET PREFERENCE", "with red/magenta highlight of extremes?") ? 1 : 0;
}

void CmBitmapContinuousShading(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  // Any nonzero value becomes 0, so the flag stays 0 or 1.
  bBitmapShading = bBitmapShading ? 0 : 1;
  w.CheckMenuItem(CM_BITMAP_CONTINUOUS_SHADING, bBitmapShading != 0);
}

void CmScanColorTemperature(CommandWindow& w) {
  {
    // The inner block ends the prompt scope before the redraw below; otherwise bPromptOpen would
    // still hold back painting.
    CommandWindow::PromptScope prompts(w);
    bScanColorFromTime = bScanColorFromTime ? 0 : 1;
    w.CheckMenuItem(CM_SCAN_COLOR_TEMPERATURE, bScanColorFromTime != 0);
    // A No skips just the saving; the new setting is already in force.
    if (AskSaveAsDefault()) SaveOneParameterPreference(7, bScanColorFromTime);
    PlayOkSound();
  }
  // The loaded scans in their new colours.
  if (pDataPlot) {
    MakeDataPlots();
    RedrawDataPlot(true);
  }
  w.Invalidate();
}

}  // namespace

// A menu item without its entry here stays disabled, because SetCommandEnabled also requires
// HasCommand.
void BindBitmapsAndColors(CommandWindow& w) {
  w.BindHandler(CM_BITMAP_BLACK_AND_WHITE, CmBitmapBlackAndWhite);
  w.BindHandler(CM_BITMAP_CONTINUOUS_SHADING, CmBitmapContinuousShading);
  w.BindHandler(CM_SCAN_COLOR_TEMPERATURE, CmScanColorTemperature);
}
