#include "equilibrium/equilibrium_scan_files.h"

#include <vector>

#include "platform/core/cursors.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"
#include "scandata/scanfile_format.h"

int SaveLastScanAsEquilibrium(const std::string& path) {
  if (nScans <= 0 || !LoadedScans().HasOrder() || !ppScanFit) return 1;
  const int last = LoadedScans().ByTime(nScans);
  if (!ppScanFit[last]) return 1;
  platform::WaitCursor wait;
  const int n = LoadedScans().Points(last);
  // Copies: the writer's views set tiny values to 0 in the arrays they show.
  std::vector<float> r(LoadedScans().Radius(last), LoadedScans().Radius(last) + n + 1);
  std::vector<float> y(ppScanFit[last], ppScanFit[last] + n + 1);
  return WriteScanFile(path.c_str(), n, r.data(), y.data(), nullptr, "equilibrium",
                       LoadedScans().Header(last).bTimeCorrected, &LoadedScans().Header(last)) == 1
             ? 1
             : 0;
}
