// The Display menu: the shown range of the data plot (207 "Set Range", 208 "Full Range", 518 "Data
// Range", 257 "Update"), the panes shown (232 "Show Data", 209 "Show Residuals"), the symbols of the
// scans (211 "Data Mark Size"), the views of the residuals and the scans (504 "Show Residuals
// Bitmap", 943 "Show Residuals Histogram", 537 "Show Temperature Plot", 946 "Show Rotor Speed
// Plot"), and 210, which no menu offers: naming the scan under the mouse pointer.
//
// The commands that act on the data plot do nothing without it.

#include <cmath>
#include <cstdint>
#include <utility>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/globals.h"
#include "fit/engine_entries.h"
#include "platform/core/prompts.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/residual_histogram.h"
#include "plot/side_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace {

void CmSetRange(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (!pDataPlot) return;
  static const char* const kPrompts[] = {"smallest r", "highest r", "smallest absorbance",
                                         "highest absorbance"};
  float v[4] = {};
  {
    CommandWindow::PromptScope prompts(w);
    for (int i = 0; i < 4; ++i)
      if (!InputFloat(&v[i], 0, false, kPrompts[i], "SET DISPLAY RANGE")) return;
  }
  if (v[1] < v[0]) std::swap(v[0], v[1]);
  if (v[3] < v[2]) std::swap(v[2], v[3]);
  PushZoomRange(v[0], v[1], v[2], v[3]);
  pDataPlot->SetRange(v[0], v[1], v[2], v[3]);
  pDataPlot->MakeMetaFile();
  bZoomHistoryHasY = 1;
  w.RepaintDataPaneAndMarkers();
}

// After a change of the panes shown: the data plot takes the range of the current zoom level again
// (the full range at level 0), is rendered, and the window repainted.
void ShowRangeOfZoomLevel(CommandWindow& w) {
  ZoomHistory& zoom = DataZoom();
  if (zoom.nZoomLevel > 0)
    pDataPlot->SetRange(zoom.pZoomXMin[zoom.nZoomLevel], zoom.pZoomXMax[zoom.nZoomLevel],
                        zoom.pZoomYMin[zoom.nZoomLevel], zoom.pZoomYMax[zoom.nZoomLevel]);
  else
    pDataPlot->FullScale();
  pDataPlot->MakeMetaFile();
  w.RequestRepaint();
}

// Show Residuals and Show Data, the same with the roles of the panes exchanged: a pane switched
// off leaves the other plot alone over both panes; switched on, both panes share the room again, or
// its own plot has the room alone while the other pane is off.
void TogglePane(CommandWindow& w, int command, std::uint8_t& shown, bool otherShown, void (*otherAlone)(),
                void (*ownAlone)()) {
  if (w.HelpModeTest()) return;
  if (!pDataPlot) return;
  shown = shown ? 0 : 1;
  w.CheckMenuItem(command, shown != 0);
  if (!shown) {
    if (otherShown) otherAlone();
  } else if (otherShown) {
    LayoutAndRenderMainPlots();
  } else {
    ownAlone();
  }
  ShowRangeOfZoomLevel(w);
}

void CmShowResiduals(CommandWindow& w) {
  TogglePane(w, CM_SHOW_RESIDUALS, bShowResiduals, bShowData != 0, LayoutDataPlotFull,
             LayoutResidualPlotFull);
}

void CmShowData(CommandWindow& w) {
  TogglePane(w, CM_SHOW_DATA, bShowData, bShowResiduals != 0, LayoutResidualPlotFull, LayoutDataPlotFull);
}

// The largest data mark size taken: a symbol of the canvas's height already covers the plot, and
// larger whole parts would not fit the plot's integer sizes.
constexpr float kMaxDataMarkSize = 1000;

void SetScanCurveStyles(int style) {
  for (int i = 0; i < nScans && i < pDataPlot->nCurves; ++i) pDataPlot->SetCurveStyle(i, style);
}

void CmDataMarkSize(CommandWindow& w) {
  if (nScans <= 0 || !pDataPlot) return;
  const float current = static_cast<float>(pDataPlot->nMarkerSize);
  float answer = current;
  {
    CommandWindow::PromptScope prompts(w);
    // A Cancel leaves the current size as the answer.
    InputFloatInWindow(&w, &answer, current, true, "enter data mark size (-1 for lines):", nullptr);
  }
  if (answer >= 0 && answer <= kMaxDataMarkSize) {
    pDataPlot->nMarkerSize = static_cast<int>(answer);
    nMarkSize = static_cast<int>(std::floor(pDataPlot->nMarkerSize * 1.5));
    if (bDataLines) {
      SetScanCurveStyles(6);
      bDataLines = 0;
    }
  } else if (answer == -1) {
    SetScanCurveStyles(-1);
    bDataLines = 1;
  }
  RedrawDataPlot(false);
  w.RepaintDataPaneAndMarkers();
}

void CmToggleScanIdentification(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  SetScanIdentification(w, !bScanIdentification);
}

void CmShowLastFitInfo(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  w.ReserveReportBand(true);
  if (pfnShowFitInfo) pfnShowFitInfo();
}

void CmShowResidualsBitmap(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (bShowResidualBitmap) {
    bShowResidualBitmap = 0;
  } else {
    CommandWindow::PromptScope prompts(w);
    float scale = xBitmapFullScale;
    if (InputFloat(&scale, xBitmapFullScale, true, "bitmap brightness full scale (0 for autoscale)",
                   "BITMAP BRIGHTNESS SCALE"))
      xBitmapFullScale = scale;
    else
      xBitmapFullScale = bFluorescenceData ? 5.0f : 0.05f;
    bShowResidualBitmap = 1;
  }
  w.CheckMenuItem(CM_SHOW_RESIDUALS_BITMAP, bShowResidualBitmap != 0);
  // The band takes room from the residual plot.
  LayoutMainPlots();
  w.Invalidate();
}

void CmShowResidualsHistogram(CommandWindow& w) {
  if (bDLSData) return;
  bool switchDefault;
  {
    CommandWindow::PromptScope prompts(w);
    switchDefault = AskYes("SET PREFERENCE", bShowResidualHistogram ? "switch default histogram display off?"
                                                                    : "switch default histogram display on?");
  }
  if (switchDefault) {
    bShowResidualHistogram = bShowResidualHistogram ? 0 : 1;
    w.CheckMenuItem(CM_SHOW_RESIDUALS_HISTOGRAM, bShowResidualHistogram != 0);
    LayoutAndRenderMainPlots();
    w.Invalidate();
    return;
  }
  if (nScans > 0 && ShowHistogramSidePlot()) w.RequestRepaint();
}

void CmShowTemperaturePlot(CommandWindow& w) {
  if (ShowTemperaturePlot()) w.RequestRepaint();
}

void CmShowRotorSpeedPlot(CommandWindow& w) {
  if (ShowRotorSpeedPlot()) w.RequestRepaint();
}

}  // namespace

void SetScanIdentification(CommandWindow& w, bool on) {
  bScanIdentification = on ? 1 : 0;
  w.CheckMenuItem(CM_TOGGLE_SCAN_IDENTIFICATION, on);
  w.RequestRepaint();
}

void CmUpdate(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  w.Invalidate(true);
}

void CmFullRange(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (!pDataPlot) return;
  bZoomBand = 0;
  DataZoom().nZoomLevel = 0;
  pDataPlot->FullScale();
  pDataPlot->MakeMetaFile();
  w.RepaintDataPaneAndMarkers();
}

void CmDataRange(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (nScans <= 0) return;
  float xmin, xmax, ymin, ymax;
  if (!DataRangeOfFitLimits(&xmin, &xmax, &ymin, &ymax)) return;
  PushZoomRange(xmin, xmax, ymin, ymax);
  if (!(ymax > ymin) || !(xmax > xmin)) {
    RedrawDataPlot(true);
  } else if (pDataPlot) {
    pDataPlot->SetRange(xmin, xmax, ymin, ymax);
    pDataPlot->MakeMetaFile();
  }
  UpdateResidualPlot(true);
  UpdateResidualHistogram(true);
  w.Invalidate(true);
}

void BindDisplayMenu(CommandWindow& w) {
  w.BindHandler(CM_SET_RANGE, CmSetRange);
  w.BindHandler(CM_FULL_RANGE, CmFullRange);
  w.BindHandler(CM_UPDATE, CmUpdate);
  w.BindHandler(CM_SHOW_RESIDUALS, CmShowResiduals);
  w.BindHandler(CM_SHOW_DATA, CmShowData);
  w.BindHandler(CM_DATA_MARK_SIZE, CmDataMarkSize);
  w.BindHandler(CM_TOGGLE_SCAN_IDENTIFICATION, CmToggleScanIdentification);
  w.BindHandler(CM_SHOW_RESIDUALS_BITMAP, CmShowResidualsBitmap);
  w.BindHandler(CM_SHOW_RESIDUALS_HISTOGRAM, CmShowResidualsHistogram);
  w.BindHandler(CM_SHOW_TEMPERATURE_PLOT, CmShowTemperaturePlot);
  w.BindHandler(CM_SHOW_ROTOR_SPEED_PLOT, CmShowRotorSpeedPlot);
  w.BindHandler(CM_DATA_RANGE, CmDataRange);
  if (pfnShowFitInfo) w.BindHandler(CM_SHOW_LAST_FIT_INFO, CmShowLastFitInfo);
}
