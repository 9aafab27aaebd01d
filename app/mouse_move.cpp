// Mouse moves and the left double click of the main window.  A move reads the side plot's
// coordinates while the equilibrium test's series are chosen, drags a grabbed marker line or a
// right-button band, highlights the marker line under the pointer with the sizing cursor, and
// names the scan whose point lies under it.  A left double click places a cursor line that, once
// confirmed, becomes a fit limit, the meniscus or bottom, or the reference meniscus.

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/globals.h"
#include "app/marker_lines.h"
#include "app/marker_values.h"
#include "app/mouse_sliding.h"
#include "app/txla_window.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/cursors.h"
#include "platform/core/interrupt.h"
#include "platform/core/keys.h"
#include "plot/analysis_plots.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/screen_button.h"
#include "scandata/globals.h"

namespace {

// The lines the pointer highlights, in the order tested: the first within reach is drawn as 30
// dashes of its highlight colour.  The pending line only changes the cursor.
struct HoverLine {
  int kind;  // a MarkerKind, or -1 for the pending line
  bool offMStar;
  platform::COLORREF colour;
  platform::COLORREF own;  // the colour of the line when it is not lit
};
constexpr platform::COLORREF kBoundHover = platform::RGB(80, 80, 80);
constexpr platform::COLORREF kLimitHover = platform::RGB(0, 180, 0);
constexpr HoverLine kHoverOrder[] = {
    {kMeniscusMarker, false, platform::RGB(180, 0, 0), crMeniscusMarker},
    {kRightLimitMarker, true, kLimitHover, crFitLimitMarker},
    {kMinMeniscusMarker, true, kBoundHover, crBoundMarker},
    {kMaxMeniscusMarker, true, kBoundHover, crBoundMarker},
    {kMinBottomMarker, true, kBoundHover, crBoundMarker},
    {kMaxBottomMarker, true, kBoundHover, crBoundMarker},
    {kLeftLimitMarker, true, kLimitHover, crFitLimitMarker},
    {kBottomMarker, false, platform::RGB(180, 180, 255), crBottomMarker},
    {-1, false, 0, 0},
    {kRefMeniscusMarker, true, platform::RGB(150, 0, 150), crRefMeniscusMarker},
};

// The lit line has to stand out from the line as it is drawn: where both come out alike once
// darkened to show on white (the fit limits' two greens), the lit one is darker still, in its hue.
platform::COLORREF LitColour(const HoverLine& line) {
  const QColor lit = platform::ColorFromRef(MarkerInk(line.colour));
  const QColor own = platform::ColorFromRef(MarkerInk(line.own));
  for (int percent = 100; percent > 0; percent -= 5) {
    const QColor c(lit.red() * percent / 100, lit.green() * percent / 100, lit.blue() * percent / 100);
    const int apart =
        std::abs(c.red() - own.red()) + std::abs(c.green() - own.green()) + std::abs(c.blue() - own.blue());
    if (apart >= 60) return platform::RGB(c.red(), c.green(), c.blue());
  }
  return platform::RGB(0, 0, 0);
}

}  // namespace

void TXLAWindow::EvMouseMove(unsigned, QPoint point) {
  MarkerEditState& edit = MarkerEditing();
  PointerReadoutState& readout = PointerReadout();
  if (bRunActive || bFitActive) {
    bStopRequest = 1;
    return;
  }
  if (!pDataPlot || !pResidualPlot || bSidePlotShown || bAdHocPlotShown || SerialFitRun().bSerialFitRunning)
    return;
  const int x = point.x(), y = point.y();

  if (bEqTestSeriesSelection && pSidePlot) {
    readout.xReadoutX = MarkerValueAtPixel(*pSidePlot, x, fClientWidth);
    readout.xReadoutY = PlotValueAtPixelY(*pSidePlot, y, fClientHeight);
    char text[64];
    std::snprintf(text, sizeof text, "%1.3f    ", static_cast<double>(readout.xReadoutX));
    readout.szReadout1 = text;
    std::snprintf(text, sizeof text, "%1.3f    ", static_cast<double>(readout.xReadoutY));
    readout.szReadout2 = text;
    DrawReadouts();
    return;
  }

  if (edit.bMarkerDragging) {
    if (!edit.bMarkerEditPending) RecordSlideSample(x, y);
    MoveCursorLine(x, true, 1);
    edit.nPendingMarkerX = x;
    xCursorValue = MarkerValueAtPixel(*pDataPlot, x, fClientWidth);
    return;
  }
  if (bRightDragging && (bZoomBand || bRangeBand)) {
    MoveBand(x, y);
    return;
  }

  if (IsInDataPane(x, y) && !bEqTestPlotsMade) HoverMarkers(x);

  if (bScanIdentification && !bEqTestPlotsMade && nScans > 0 && LoadedScans().HasOrder() && !bMStarScreen) {
    const int k = HitScanAt(x, y);
    if (k > 0)
      ShowScanNameButton(k, x, y);
    else
      DestroyScanNameButton();
  }
}

void TXLAWindow::HoverMarkers(int x) {
  MarkerEditState& edit = MarkerEditing();
  PointerReadoutState& readout = PointerReadout();
  for (int k = 0; k < kMarkerKinds; ++k) edit.aMarkerHandles[k].nPixelX = DataPixelX(MarkerValue(k));
  const auto within = [x, &edit](int lineX) {
    return lineX - edit.nMarkerHitTolerance < x && x < lineX + edit.nMarkerHitTolerance;
  };
  for (const HoverLine& line : kHoverOrder) {
    if (line.offMStar && bMStarScreen) continue;
    if (line.kind < 0) {
      if (!edit.bMarkerEditPending || !within(edit.nPendingMarkerX)) continue;
    } else {
      if (line.kind == kRefMeniscusMarker && !(bBufferSedCorrection && bBufMeniscusDiff)) continue;
      // A value of 0 is not set: it has no line.
      if (MarkerValue(line.kind) == 0 || !within(edit.aMarkerHandles[line.kind].nPixelX)) continue;
      DrawDashedMarkerLine(edit.aMarkerHandles[line.kind].nPixelX, LitColour(line), kBoundDashes, 1);
    }
    SetCursor(platform::Cursor::SizeWE);
    readout.bMarkerHoverCleared = 0;
    return;
  }
  if (readout.bMarkerHoverCleared) return;
  SetCursor(platform::Cursor::Arrow);
  RepaintMarkerLines();
  readout.bMarkerHoverCleared = 1;
}

void TXLAWindow::EvLButtonDblClk(unsigned modKeys, QPoint point) {
  MarkerEditState& edit = MarkerEditing();
  // A double click anywhere gives the calibration screen back to the panes, whatever else it does.
  if (bCalibrationScreen) {
    bCalibrationScreen = 0;
    RequestRepaint();
  }
  if (bSidePlotShown || bAdHocPlotShown) return;
  if (bRunActive || bFitActive) {
    bStopRequest = 1;
    return;
  }
  if (edit.bMarkerDragging) return;
  const int x = point.x(), y = point.y();
  if (edit.bMarkerEditPending &&
      (edit.aMarkerHandles[kMeniscusMarker].bMoveBounds || edit.aMarkerHandles[kBottomMarker].bMoveBounds))
    EndMarkerEdit(false);
  if (edit.bMarkerEditPending) {
    MoveCursorLine(x, true, 1);
    edit.nPendingMarkerX = nCursorLineX;
    if (pDataPlot) xCursorValue = MarkerValueAtPixel(*pDataPlot, x, fClientWidth);
    return;
  }

  // On the noise or range buttons the double click is a second press.
  const QSize client = ClientSize();
  if (client.width() > 0 && client.height() > nCanvasTop) {
    const float xb = std::floor(1000.0f * static_cast<float>(x) / static_cast<float>(client.width()));
    const float yb = std::floor(1000.0f * static_cast<float>(y - nCanvasTop) /
                                static_cast<float>(client.height() - nCanvasTop));
    const bool onButton = (pRemoveNoiseButton && pRemoveNoiseButton->HitTest(xb, yb)) ||
                          (pRestoreTINoiseButton && pRestoreTINoiseButton->HitTest(xb, yb)) ||
                          (pSelectRangeButton && pSelectRangeButton->HitTest(xb, yb));
    if (onButton) {
      EvLButtonDown(modKeys, point);
      return;
    }
  }
  if (!pDataPlot) return;

  const float previous = xCursorValue;
  xCursorValue = MarkerValueAtPixel(*pDataPlot, x, fClientWidth);
  MoveCursorLine(DataPixelX(xCursorValue), previous != 0, 1);
  bCursorShown = 1;
  for (MarkerHandle& h : edit.aMarkerHandles) h.bSelected = 0;
  bPlaceMeniscusBottom = bPlaceRefMeniscus = bPlaceFitLimit = 0;
  if (modKeys == (platform::MK_CONTROL | platform::MK_LBUTTON)) {
    bPlaceMeniscusBottom = 1;
    edit.aMarkerHandles[kMeniscusMarker].bSelected = 1;
  } else if (modKeys == (platform::MK_SHIFT | platform::MK_LBUTTON)) {
    // Without a meniscus there is no reference to place: the line is no placement.
    bPlaceRefMeniscus = Meniscus != 0 ? 1 : 0;
    if (Meniscus == 0) bCursorShown = 0;
    edit.aMarkerHandles[kRefMeniscusMarker].bSelected = 1;
  } else {
    bPlaceFitLimit = 1;
    edit.aMarkerHandles[kLeftLimitMarker].bSelected = 1;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%1.4f    ", static_cast<double>(xCursorValue));
  PointerReadout().szReadout1 = text;
  {
    ClientDC dc(*this);
    dc->TextOut(10, 50, PointerReadout().szReadout1);
  }
  edit.bMarkerEditPending = 1;
  ShowConfirmButtons(x, y);
}
