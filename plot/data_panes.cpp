#include "plot/data_panes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/sound_cues.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/residual_histogram.h"
#include "plot/scan_colors.h"
#include "plot/scan_rms_file.h"
#include "plot/side_plots.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

void DeletePlot(CWINPlot*& plot) {
  delete plot;
  plot = nullptr;
}

platform::Metafile* MetaFileOf(const CWINPlot* plot) { return plot ? plot->hMetaFile : nullptr; }

// The y titles of the data and residual panes by the data type, the first that applies.
void SetDataTitles() {
  const char* data = nullptr;
  const char* residuals = nullptr;
  if (bAbsorbanceData && !bFluorescenceData) {
    data = "absorbance [OD]", residuals = "residuals [OD]";
  } else if (bIntensityData) {
    data = residuals = "intensity";
  } else if (bFluorescenceData) {
    data = residuals = "fluorescence counts";
  } else if (bInterferenceData) {
    data = residuals = "fringes";
  } else if (bDLSData) {
    data = residuals = pDLSHeaders && pDLSHeaders[1].bFieldACF ? "g(1) field autocorrelation "
                                                               : "g(2)-1 intensity autocorrelation ";
  }
  if (!data) return;
  pDataPlot->SetYLabel(data);
  pResidualPlot->SetYLabel(residuals);
  // The lag times of light-scattering data stand where the radii of scans do; unlike a radius
  // their quantity is not evident from the values.
  if (bDLSData) pDataPlot->SetXLabel("log10 of the lag time in seconds");
}

}  // namespace

void (*pfnDataPanesGoing)() = nullptr;

void DestroyDataPlots() {
  if (pfnDataPanesGoing) pfnDataPanesGoing();
  DeletePlot(pDataPlot);
  DeletePlot(pResidualPlot);
  DeletePlot(pResidualHistPlot);
  nWorstScan = 0;
}

int ResidualBandUnits() {
  if (!bShowResidualBitmap || nScans <= 0) return 0;
  // Without a limit a large set would leave the residual plot no height.
  const int half = std::max(0, (nResidPlotBottom - nResidPlotTop) / 2);
  return std::min(nScans, half);
}

int DataPaneBottom() {
  // Only the panes made from light-scattering sets have an x title (the M* screen's signal plot,
  // which stands in the data plot's place meanwhile, has its own layout).
  if (!bDLSData || !pDataPlot || !pDataPlot->bXLabel || !bShowResiduals) return nDataPlotBottom;
  // Below the frame: the ticks, the tick labels and the x title (CWINPlot::DrawTexts), whose box
  // is at most a unit taller than the font's height; then a small gap before the band or the top
  // ticks of the residual plot.
  const int titleReach = nMajorTickLength + 18 + nTickLabelGap + hAxisFont.height + 1;
  const int residualTop = std::min(nResidPlotTop, nResidPlotTop + ResidualBandUnits() - nMajorTickLength);
  return std::min(nDataPlotBottom, residualTop - 2 - titleReach);
}

void LayoutMainPlots() {
  // The histogram takes its width from the residual pane; the data pane above gives up the same
  // width, so that a radius lies on the same column in both panes.
  const int right = bShowResidualHistogram && bShowResiduals ? nPlotRight - nHistogramWidth : nPlotRight;
  if (pDataPlot) pDataPlot->SetPlotRect(nDataPlotTop, nPlotLeft, DataPaneBottom(), right);
  const int top = nResidPlotTop + ResidualBandUnits();
  if (bShowResidualHistogram) {
    if (pResidualPlot)
      pResidualPlot->SetPlotRect(top, nPlotLeft, nResidPlotBottom, nPlotRight - nHistogramWidth);
    if (pResidualHistPlot) {
      // The histogram starts at the band's top, beside it.
      pResidualHistPlot->SetPlotRect(nResidPlotTop, nPlotRight - nHistogramWidth + 10, nResidPlotBottom,
                                     nPlotRight);
      pResidualHistPlot->bNoYTicks = 1;
    }
  } else if (pResidualPlot) {
    pResidualPlot->SetPlotRect(top, nPlotLeft, nResidPlotBottom, nPlotRight);
  }
}

void LayoutAndRenderMainPlots() {
  LayoutMainPlots();
  for (CWINPlot* plot : {pDataPlot, pResidualPlot, pResidualHistPlot})
    if (plot) plot->MakeMetaFile();
}

void LayoutDataPlotFull() {
  if (!pDataPlot) return;
  pDataPlot->SetPlotRect(nDataPlotTop, nPlotLeft, nResidPlotBottom, nPlotRight);
  pDataPlot->MakeMetaFile();
}

void LayoutResidualPlotFull() {
  if (!pResidualPlot) return;
  pResidualPlot->SetPlotRect(nDataPlotTop, nPlotLeft, nResidPlotBottom, nPlotRight);
  pResidualPlot->MakeMetaFile();
}

void MakeDataPlots() {
  const ScanSetView scans = LoadedScans();
  if (nScans < 1 || !ppDataCurve || !ppDataCurve[1] || !scans.HasOrder()) return;
  DestroyDataPlots();
  pDataPlot = new CWINPlot();
  pResidualPlot = new CWINPlot();
  if (!bDLSData) pResidualHistPlot = new CWINPlot();
  pDataPlot->bClipCurvesToFrame = 1;
  pResidualPlot->bClipCurvesToFrame = 1;
  LayoutMainPlots();

  const int n = nScans;
  for (int i = 1; i <= n; ++i) {
    const int s = scans.ByTime(i);
    pDataPlot->AddCurve(ppDataCurve[s]);
    pDataPlot->SetCurveStyle(i - 1, bFluorescenceData ? -1 : 6);
    pDataPlot->SetCurveColor(i - 1, ScanColor(i));
    if (ppResidualCurve) pResidualPlot->AddCurve(ppResidualCurve[s]);
    pResidualPlot->SetCurveStyle(i - 1, -1);
    pResidualPlot->SetCurveColor(i - 1, ScanColor(i));
  }
  if (bIntensityData && ppStdDevCurve) {
    for (int i = 1; i <= n; ++i) {
      const int s = scans.ByTime(i);
      if (!ppStdDevCurve[s]) continue;
      pDataPlot->AddCurve(ppStdDevCurve[s]);
      const int c = pDataPlot->nCurves - 1;
      pDataPlot->SetCurveStyle(c, 7);
      pDataPlot->SetCurveColor(c, ScanColor(i));
    }
  }
  if (bInterferenceData) {
    pDataPlot->nMarkerSize = 0;
    if (n > 50)
      for (int i = 0; i < n; ++i) pDataPlot->SetCurveStyle(i, -1);
  } else {
    pDataPlot->nMarkerSize = 2;
  }
  pDataPlot->ShowRightTickLabels();
  if (!bDLSData) AddHistogramCurves(pResidualHistPlot);
  SetDataTitles();
}

void RedrawDataPlot(bool rescale) {
  if (!pDataPlot) return;
  if (rescale) pDataPlot->Rescale();
  pDataPlot->MakeMetaFile();
}

platform::Metafile* GetDataPlotMetaFile() { return MetaFileOf(pDataPlot); }
platform::Metafile* GetResidualPlotMetaFile() { return MetaFileOf(pResidualPlot); }
platform::Metafile* GetHistogramPlotMetaFile() { return MetaFileOf(pResidualHistPlot); }

namespace {

// The residual pane below the data pane shows the same radii at the same pixels: its x range is
// the data plot's (its y range still comes from the fitting range), and each scan's residuals are
// drawn over that scan's fitting range only.  Only while both panes have the same width.
void AlignResidualXWithData(bool limits) {
  const ScanSetView scans = LoadedScans();
  if (!pDataPlot || pDataPlot->nCurves <= 0 || pResidualPlot->nCurves <= 0) return;
  if (pResidualPlot->nLeft != pDataPlot->nLeft || pResidualPlot->nRight != pDataPlot->nRight) return;
  if (!(pDataPlot->xMax > pDataPlot->xMin)) return;
  if (limits && scans.HasOrder() && scans.HasFitRange()) {
    for (int k = 1; k <= nScans && k <= pResidualPlot->nCurves; ++k) {
      const int s = scans.ByTime(k);
      if (scans.FitFirst(s) >= 1 && scans.FitLast(s) >= scans.FitFirst(s))
        pResidualPlot->SetCurveRange(k - 1, scans.FitFirst(s) - 1, scans.FitLast(s) - 1);
    }
  }
  const bool fixedY = pResidualPlot->bFixedY != 0;
  pResidualPlot->SetXRange(pDataPlot->xMin, pDataPlot->xMax);
  pResidualPlot->bFixedY = fixedY ? 1 : 0;
}

}  // namespace

void UpdateResidualPlot(bool rescale) {
  const ScanSetView scans = LoadedScans();
  if (!pResidualPlot || nScans <= 0 || !ppScanResidual || !scans.HasSignal() || !ppScanFit) return;
  const bool limits = FitLeftLim != 0 && FitRightLim != 0;
  for (int s = 1; s <= nScans; ++s) {
    float* residual = ppScanResidual[s];
    const float* signal = scans.Signal(s);
    const float* fit = ppScanFit[s];
    if (!residual || !signal || !fit) continue;
    const int points = scans.Points(s);
    int first = 1, last = points;
    if (limits) {
      first = scans.FitFirst(s) ? scans.FitFirst(s) : 1;
      last = scans.FitLast(s) ? scans.FitLast(s) : points;
    }
    for (int j = 1; j <= points; ++j) residual[j] = j < first || j > last ? 0.0f : signal[j] - fit[j];
  }
  if (limits) {
    if (rescale) pResidualPlot->SetXRangeAutoY(FitLeftLim, FitRightLim);
    if (bWriteScanRms) WriteScanRmsFile();
  } else if (rescale) {
    pResidualPlot->Rescale();
  }
  AlignResidualXWithData(limits);
  pResidualPlot->MakeMetaFile();
}

bool CheckTemperatureFluctuations(float limit) {
  const ScanSetView scans = LoadedScans();
  if (nScans <= 0 || !scans.HasHeaders() || !scans.HasOrder()) return true;
  const float first = scans.Header(scans.ByTime(1)).fTemperature;
  for (int k = 2; k <= nScans; ++k) {
    if (std::fabs(scans.Header(scans.ByTime(k)).fTemperature - first) > limit) {
      ShowTemperaturePlot();
      PlayErrorSound();
      char text[80];
      std::snprintf(text, sizeof text, "temperature fluctuations exceed %.1f degrees", limit);
      platform::MessageBox("ERROR", text, platform::Icon::Error, platform::Buttons::OK, true);
      return false;
    }
  }
  return true;
}

bool DataRangeOfFitLimits(float* xmin, float* xmax, float* ymin, float* ymax) {
  if (nScans <= 0 || !pGridRadius || !ppGridSignal || nGridFitLast < 1 || nGridFitFirst > nGridFitLast)
    return false;
  float meniscus = Meniscus;
  if (bBufferSedCorrection && bBufMeniscusDiff) meniscus = static_cast<float>(Meniscus - xBufMeniscusDiff);
  *xmin = meniscus - 0.01f;
  *xmax = pGridRadius[nGridFitLast] + 0.01f;
  bool any = false;
  float lo = 0, hi = 0;
  for (int s = 1; s <= nScans; ++s) {
    const float* y = ppGridSignal[s];
    if (!y) continue;
    for (int j = nGridFitFirst; j <= nGridFitLast; ++j) {
      if (!any) {
        lo = hi = y[j];
        any = true;
      }
      lo = std::min(lo, y[j]);
      hi = std::max(hi, y[j]);
    }
  }
  *ymin = lo - 0.1f;
  *ymax = hi + 0.1f;
  return true;
}
