// The Display menu's views of the residuals and the scans: 504 "Show Residuals Bitmap",
// 943 "Show Residuals Histogram", 537 "Show Temperature Plot", 946 "Show Rotor Speed Plot" and
// 518 "Data Range".

#include "app/commands/command_modules.h"
#include "app/txla_window.h"
#include "platform/core/prompts.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/residual_histogram.h"
#include "plot/side_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace {

void CmShowResidualsBitmap(TXLAWindow& w) {
  if (w.HelpModeTest()) return;
  if (bShowResidualBitmap) {
    bShowResidualBitmap = 0;
  } else {
    TXLAWindow::PromptScope prompts(w);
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

void CmShowResidualsHistogram(TXLAWindow& w) {
  if (bDLSData) return;
  bool switchDefault;
  {
    TXLAWindow::PromptScope prompts(w);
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

void CmShowTemperaturePlot(TXLAWindow& w) {
  if (ShowTemperaturePlot()) w.RequestRepaint();
}

void CmShowRotorSpeedPlot(TXLAWindow& w) {
  if (ShowRotorSpeedPlot()) w.RequestRepaint();
}

}  // namespace

void CmDataRange(TXLAWindow& w) {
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

void BindDisplayMenu(TXLAWindow& w) {
  w.BindHandler(CM_SHOW_RESIDUALS_BITMAP, CmShowResidualsBitmap);
  w.BindHandler(CM_SHOW_RESIDUALS_HISTOGRAM, CmShowResidualsHistogram);
  w.BindHandler(CM_SHOW_TEMPERATURE_PLOT, CmShowTemperaturePlot);
  w.BindHandler(CM_SHOW_ROTOR_SPEED_PLOT, CmShowRotorSpeedPlot);
  w.BindHandler(CM_DATA_RANGE, CmDataRange);
}
