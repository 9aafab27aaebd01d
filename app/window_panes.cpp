// The main window's panes outside the full paint: repaint requests, the pane repaints that draw at
// once (during fits and after marker edits), the updates during fits and the residual bitmap.

#include <cmath>

#include "app/globals.h"
#include "app/marker_lines.h"
#include "app/txla_window.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/qt/clipboard.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/distribution_plot.h"
#include "plot/globals.h"
#include "plot/residual_bitmap.h"
#include "plot/residual_histogram.h"
#include "plot/scan_colors.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

// Replays the plot's stored picture over the whole client rectangle; a null plot or one without a
// picture draws nothing, so callers may pass plot pointers unchecked.
void TXLAWindow::PlayPlot(platform::DC& dc, CWINPlot* plot, const char* name) {
  if (!plot || !plot->hMetaFile) return;
  plot->hMetaFile->Play(dc, ClientRectF(), name);
}

// Only invalidates the window, so the drawing comes with a later paint. During a serial fit the
// request is dropped, not kept for afterwards.
void TXLAWindow::RequestRepaint() {
  if (SerialFitRun().bSerialFitRunning) return;
  Invalidate(true);
}

void TXLAWindow::EvSize(unsigned, QSize) {
  // The layout is in logical units: the next paint maps the canvas onto the new size.
  Invalidate(true);
}

// The markers come second so that their lines lie on top of the replayed data plot.
void TXLAWindow::RepaintDataPaneAndMarkers() {
  if (SerialFitRun().bSerialFitRunning) return;
  RepaintDataPane();
  RepaintMarkerLines();
}

void TXLAWindow::RepaintDataPane() {
  if (!bShowData || !pDataPlot) return;
  ClientDC dc(*this);
  PlayPlot(dc.dc(), pDataPlot, "data plot");
  PaintDataOverlays(dc.dc(), false);
}

// A marker value of 0 means unset and gets no line. The M* screen shows only meniscus and bottom,
// so the fit limits are skipped before them and the dashed bounds after them.
void TXLAWindow::RepaintMarkerLines() {
  if (!pDataPlot) return;
  ClientDC dc(*this);
  const MarkerGeometry g = MarkerGeometry::DataPane(fClientWidth, fClientHeight);
  if (!bMStarScreen) {
    if (FitRightLim != 0) ::DrawMarkerLine(dc.dc(), g, DataPixelX(FitRightLim), crFitLimitMarker);
    if (FitLeftLim != 0) ::DrawMarkerLine(dc.dc(), g, DataPixelX(FitLeftLim), crFitLimitMarker);
  }
  if (Meniscus != 0) ::DrawMarkerLine(dc.dc(), g, DataPixelX(Meniscus), crMeniscusMarker);
  if (Bottom != 0) ::DrawMarkerLine(dc.dc(), g, DataPixelX(Bottom), crBottomMarker);
  if (bMStarScreen) return;
  for (float bound : {MINMENISCUS, MAXMENISCUS, MINBOTTOM, MAXBOTTOM})
    if (bound != 0) ::DrawDashedMarkerLine(dc.dc(), g, DataPixelX(bound), crBoundMarker, kBoundDashes);
}

// Returns 0 without a data plot, which MoveCursorLine takes as "no line".
int TXLAWindow::DataPixelX(float value) const {
  return pDataPlot ? MarkerPixelX(*pDataPlot, value, fClientWidth) : 0;
}

void TXLAWindow::DrawMarkerLine(int x, platform::COLORREF colour, int) {
  ClientDC dc(*this);
  ::DrawMarkerLine(dc.dc(), MarkerGeometry::DataPane(fClientWidth, fClientHeight), x, colour);
}

void TXLAWindow::DrawDashedMarkerLine(int x, platform::COLORREF colour, int nDashes, int) {
  ClientDC dc(*this);
  ::DrawDashedMarkerLine(dc.dc(), MarkerGeometry::DataPane(fClientWidth, fClientHeight), x, colour, nDashes);
}

void TXLAWindow::MoveCursorLine(int x, bool bEraseOld, int) {
  ClientDC dc(*this);
  MoveCursorLine(dc.dc(), x, bEraseOld);
}

// Inverting the same pixels twice restores them, so nCursorLineX must match the line on screen.
// With a line at 120, a call with x = 125 and bEraseOld inverts 120 back, stores 125 and draws
// there; x = 0 only removes the line. Without bEraseOld the old position is left alone, as
// inverting it where no line stands would draw one.
void TXLAWindow::MoveCursorLine(platform::DC& dc, int x, bool bEraseOld) {
  const MarkerGeometry g = MarkerGeometry::DataPane(fClientWidth, fClientHeight);
  if (nCursorLineX != 0 && bEraseOld) DrawInvertedLine(dc, g, nCursorLineX);
  nCursorLineX = x;
  if (x != 0) DrawInvertedLine(dc, g, x);
}

// Inverts the outline, so a second call with the same corners takes it away again. A band whose
// corners coincide is skipped in both calls, which keeps them paired.
void TXLAWindow::DrawRubberBand(int x0, int y0, int x1, int y1) {
  if (!bBandActive || (x0 == x1 && y0 == y1)) return;
  ClientDC dc(*this);
  DrawInvertedOutline(dc.dc(), x0, y0, x1, y1);
}

void TXLAWindow::RepaintResidualsPane() {
  if (!pResidualPlot) return;
  ClientDC dc(*this);
  PlayPlot(dc.dc(), pResidualPlot, "residual plot");
  if (bShowResidualHistogram && !bDLSData) PlayPlot(dc.dc(), pResidualHistPlot, "histogram plot");
}

// The plot is redrawn before it is played, since PlayPlot only replays a stored picture.
void TXLAWindow::RepaintDistributionPane() {
  if (!(bContinuousModel || bBoundaryAnalysis) || !pDistributionPlot) return;
  RedrawDistributionPlot();
  ClientDC dc(*this);
  PlayPlot(dc.dc(), pDistributionPlot, "distribution plot");
}

void TXLAWindow::DrawResidualBitmap() {
  ClientDC dc(*this);
  ::DrawResidualBitmap(dc.dc(), static_cast<int>(fClientWidth), static_cast<int>(fClientHeight));
}

// Returns false when there is no image, leaving the clipboard as it was.
bool TXLAWindow::CopyResidualBitmap() {
  const QImage bitmap = MakeResidualBitmap();
  if (bitmap.isNull()) return false;
  platform::clipboard().setImage(bitmap);
  return true;
}

// Limits how often the panes chosen for updates are redrawn; with none chosen the timing state
// stays untouched.
void TXLAWindow::UpdateDisplaysDuringFit() {
  PaneUpdateTiming& timing = PaneUpdates();
  if (!bUpdateDataPlotDuringFit && !bUpdateResidualPlotDuringFit && !bUpdateBitmapDuringFit &&
      !bUpdateDistributionPlotDuringFit)
    return;
  const double now = platform::NowMs();
  // The first call draws at once. Later ones must exceed the interval, given in seconds and cut to
  // whole milliseconds: with 0.5 and a last tick of 10000, a call at 10500 returns and one at
  // 10501 draws.
  if (!timing.bUpdateTimingStarted) {
    timing.bUpdateTimingStarted = 1;
  } else if (!(now > timing.nLastUpdateTick + std::floor(xMaxUpdateInterval * 1000.0))) {
    return;
  }
  // Taken before the drawing, so the time spent drawing counts toward the next interval.
  timing.nLastUpdateTick = now;
  if (bUpdateDataPlotDuringFit) RepaintDataPane();
  if (bUpdateResidualPlotDuringFit) RepaintResidualsPane();
  if (bUpdateBitmapDuringFit) DrawResidualBitmap();
  if (bUpdateDistributionPlotDuringFit) RepaintDistributionPane();
}

// Draws the fitted curves over what the data pane already shows, then the refreshed residuals.
void TXLAWindow::DrawFitOverlay() {
  if (!pDataPlot) return;
  ClientDC dc(*this);
  // k is the 1-based position in time order; ByTime turns it into the curve's index, while the
  // colour follows k itself.
  if (ppFitCurve && LoadedScans().HasOrder())
    for (int k = 1; k <= nScans; ++k)
      if (auto picture =
              pDataPlot->MakeWholeCurveMetaFile(ppFitCurve[LoadedScans().ByTime(k)], ScanColor(k), -1, 1))
        picture->Play(dc.dc(), ClientRectF(), "fitted curve");
  if (!bShowResiduals) return;
  UpdateResidualPlot(true);
  PlayPlot(dc.dc(), pResidualPlot, "residual plot");
  if (bShowResidualHistogram && !bDLSData) {
    UpdateResidualHistogram(true);
    PlayPlot(dc.dc(), pResidualHistPlot, "histogram plot");
  }
}
