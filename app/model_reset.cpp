/*
 * Ends the modes that a former model choice left on before it clears the model selection, and then
 * releases screens for the new choice.
 */
#include "app/model_reset.h"

#include "app/command_window.h"
#include "app/screen_state.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "equilibrium/mode_exits.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "platform/core/dialog_host.h"
#include "scandata/globals.h"

void ResetModelFlags(CommandWindow& w) {
  if (bW2tTimesByLsgs) {
    w.UseRecordedScanTimes();
    bW2tTimesByLsgs = 0;
    platform::MessageBox("", "switching off times from w^2t option", platform::Icon::None,
                         platform::Buttons::OK, true);
  }
  bChangedSinceRun = 1;
  bAutoFEAlgorithm = 1;
  // The flag guards the copy, so nLammGrid keeps its value unless the continuous grid was active.
  if (bContiGridActive) {
    nLammGrid = nGridSize;
    bContiGridActive = 0;
  }
  if (bApproachToEqTest) LeaveEqTestMode();
  SelectModel(nullptr, [&w](int item, bool checked) { w.CheckMenuItem(item, checked); });
  ReleaseScreens(w, ScreenChange::ModelChosen);
}
