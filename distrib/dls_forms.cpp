/*
 * Converts the loaded sets between the two correlation forms in place, values and header together,
 * and lets grid, panes and the caller's run follow from that one conversion.
 */
#include "distrib/dls_forms.h"

#include "platform/core/dialog_host.h"
#include "scandata/dlsdat_format.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set_view.h"

int ConvertLoadedDlsSets(bool toField) {
  if (!bDLSData || !pDLSHeaders || nScans < 1) return 0;
  int converted = 0;
  for (int i = 1; i <= nScans; ++i) {
    const bool done = toField
                          ? ConvertToFieldAutocorrelation(LoadedScans().Points(i),
                                                          EditLoadedScans().Signal(i), &pDLSHeaders[i]) != 0
                          : ConvertToIntensityAutocorrelation(LoadedScans().Points(i),
                                                              EditLoadedScans().Signal(i), &pDLSHeaders[i]);
    if (done) ++converted;
  }
  // One refresh after the loop is enough; without it the grid rows would keep the old form while
  // the sets hold the new one.
  if (converted > 0) RefreshGridSignals();
  return converted;
}

bool FieldAutocorrelationReady() {
  if (!bDLSData || !pDLSHeaders || nScans < 1 || pDLSHeaders[1].bFieldACF) return true;
  if (platform::MessageBox("ERROR", "DLS data for this model must be field autocorrelation g(1) - transform?",
                           platform::Icon::None, platform::Buttons::YesNo, true) != platform::IDYES)
    return false;
  // This also refreshes the grid, so the panes remade below already draw g(1).
  ConvertLoadedDlsSets(true);
  const ScanLoadHooks& hooks = GetScanLoadHooks();
  if (hooks.makeDataPlots) hooks.makeDataPlots();
  if (hooks.requestRepaint) hooks.requestRepaint();
  return true;
}
