/*
 * Draws the fit information of the loaded scans row by row as text on the given context.
 */
#include "app/fit_info_print.h"

#include <string>
#include <vector>

#include "fit/fit_info.h"
#include "platform/qt/dc.h"
#include "scandata/scan_set_view.h"

void DrawFitInfo(platform::DC& dc, int x, int y) {
  const std::vector<std::string> rows = ComposePrintedFitInfoRows(LoadedScans());
  for (size_t k = 0; k < rows.size(); ++k) {
    // k counts from 0, so k = 9 is row 10.
    const int indent = k < 9 ? 20 : 10;
    dc.TextOut(x + indent, y + 10 + 20 * static_cast<int>(k), rows[k]);
  }
}
