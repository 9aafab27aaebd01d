#include "distrib/grid_settings_check.h"

#include "distrib/globals.h"
#include "fit/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"

namespace {

// The logarithmic spacing is kept in the fit flag of vector entry 4 (the flag of component 4's M
// or D), from which the model mapping takes it: switching it off clears that flag too, or the
// next unpacking and the reopened dialog would bring it back.
void SwitchOffLogGrid() {
  bMCDLogGrid = 0;
  if (pbFitParams) pbFitParams[4] = 0;
  if (pbFitMorD) pbFitMorD[4] = 0;
}

}  // namespace

bool bCofSff0() {
  bool usable = true;
  auto warn = [](const char* text) { platform::MessageBox("", text, platform::Icon::Warning); };
  if (bContinuousModel && bMCDLogGrid && MCDsmin == 0) {
    warn("smin = 0 is incompatible with log spacing of grid\n - switching off - please cconfirm");
    SwitchOffLogGrid();
    usable = false;
  }
  if (bContinuousModel && bMCDLogGrid && (MCDsmin < 0 || MCDsmax < 0)) {
    warn(
        "smin < 0 and smax < 0 is incompatible with log spacing of grid\n - switching off - please cconfirm");
    SwitchOffLogGrid();
    usable = false;
  }
  if (bCsff0 || bCsff0PlusDiscrete) {
    if (!(ff0max > ff0min)) {
      ErrorBox("Error in bCofSff0: ff0max must be larger than ff0min", 0);
      usable = false;
    }
    if (!(ff0resolution > 1)) {
      ErrorBox("Error in bCofSff0: ff0resolution must be integer > 1", 0);
      usable = false;
    }
  }
  return usable;
}
