// Options > Bitmaps + Colors: 609 "scan color temperature from time".

#include "app/commands/command_modules.h"
#include "app/txla_window.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"

namespace {

void CmScanColorTemperature(TXLAWindow& w) {
  TXLAWindow::PromptScope prompts(w);
  bScanColorFromTime = bScanColorFromTime ? 0 : 1;
  w.CheckMenuItem(CM_SCAN_COLOR_TEMPERATURE, bScanColorFromTime != 0);
  if (AskSaveAsDefault()) SaveOneParameterPreference(7, bScanColorFromTime);
  PlayOkSound();
  // Recolouring the loaded scans (MakeDataPlots) joins here with the data panes.
  w.Invalidate();
}

}  // namespace

void BindBitmapsAndColors(TXLAWindow& w) { w.BindHandler(CM_SCAN_COLOR_TEMPERATURE, CmScanColorTemperature); }
