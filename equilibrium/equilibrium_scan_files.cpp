/*
 * Exports the fitted curve of the scan ranked last in time through the scan-file writer, after
 * checking that scans, their time order and that curve exist.
 */
#include "equilibrium/equilibrium_scan_files.h"

#include <vector>

#include "platform/core/cursors.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"
#include "scandata/scanfile_format.h"

int SaveLastScanAsEquilibrium(const std::string& path) {
  const ScanSetView scans = LoadedScans();
  if (nScans <= 0 || !scans.HasOrder() || !ppScanFit) return 1;
  const int last = scans.ByTime(nScans);
  if (!ppScanFit[last]) return 1;
  platform::WaitCursor wait;
  const int n = scans.Points(last);
  // Copies: the writer's views set tiny values to 0 in the arrays they show.
  std::vector<float> r(scans.Radius(last), scans.Radius(last) + n + 1);
  // Points are numbered 1 to n, so n + 1 elements are copied to keep index 0 in place.
  std::vector<float> y(ppScanFit[last], ppScanFit[last] + n + 1);
  return WriteScanFile(path.c_str(), n, r.data(), y.data(), nullptr, "equilibrium",
                       scans.Header(last).bTimeCorrected, &scans.Header(last)) == 1
             ? 1
             : 0;
}
