// The left mouse button of the main window: the press is routed to the on-screen buttons, then to
// the marker lines of the data pane, which it grabs, and finally to the data points, whose radius
// and signal it shows before it opens the point editor; moves drag a grabbed line with the
// inverting cursor line; the release lets the line slide on (mouse sliding) and leaves the edit
// waiting for confirmation beside the confirm pair.

#include "app/left_button.h"

#include <cmath>
#include <cstdio>

#include "app/distribution_tools.h"
#include "app/globals.h"
#include "app/marker_lines.h"
#include "app/marker_values.h"
#include "app/mouse_sliding.h"
#include "app/mstar_screen.h"
#include "app/select_range_button.h"
#include "app/txla_window.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/interrupt.h"
#include "plot/analysis_plots.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/screen_button.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// The marker lines in the order a press tests them: the first within the tolerance is grabbed.
constexpr MarkerKind kGrabOrder[] = {kLeftLimitMarker,   kRightLimitMarker,  kMeniscusMarker,
                                     kMinMeniscusMarker, kMaxMeniscusMarker, kBottomMarker,
                                     kMinBottomMarker,   kMaxBottomMarker,   kRefMeniscusMarker};

bool AnyMarkerSelected() {
  for (const MarkerHandle& h : MarkerEditing().aMarkerHandles)
    if (h.bSelected) return true;
  return false;
}

// A right-button band is being drawn: the left button then neither grabs nor releases a line.
bool RightBandActive() { return bRightDragging && (bZoomBand || bRangeBand); }

bool HitPoint(const CWINPlot* plot, const float* const* values, int s, float X, float Y, float tx, float ty) {
  PointerReadoutState& readout = PointerReadout();
  readout.nHitPointIndex = 0;
  if (!plot || !values || !LoadedScans().HasRadius() || !LoadedScans().HasPoints() || s < 1 || s > nScans)
    return false;
  const float* r = LoadedScans().Radius(s);
  const float* v = values[s];
  if (!r || !v) return false;
  for (int i = 1; i <= LoadedScans().Points(s); ++i) {
    const float gx = static_cast<float>(plot->MapX(r[i]));
    const float gy = static_cast<float>(plot->MapY(v[i]));
    if (gx - tx < X && X < gx + tx && gy - ty < Y && Y < gy + ty) {
      readout.nHitPointIndex = i;
      return true;
    }
    // The radii increase: no later point lies under the pointer.
    if (X < gx - static_cast<float>(readout.nPointHitTolerance)) break;
  }
  return false;
}

}  // namespace

bool HitDataPoint(int s, float X, float Y, float tx, float ty) {
  return HitPoint(pDataPlot, LoadedScans().SignalRows(), s, X, Y, tx, ty);
}

bool HitResidualPoint(int s, float X, float Y, float tx, float ty) {
  return HitPoint(pResidualPlot, ppScanResidual, s, X, Y, tx, ty);
}

bool TXLAWindow::IsInDataPane(int, int y) const {
  if (!pDataPlot || !bShowData) return false;
  const int h = ClientSize().height() - nCanvasTop;
  if (h <= 0) return false;
  const float row = 1000.0f * static_cast<float>(y - nCanvasTop) / static_cast<float>(h);
  return static_cast<float>(nDataPlotTop) < row && row < static_cast<float>(nDataPlotBottom);
}

void TXLAWindow::EvLButtonDown(unsigned, QPoint point) {
  if (bSidePlotShown || bAdHocPlotShown) return;
  if (bRunActive || bFitActive) {
    bStopRequest = 1;
    return;
  }
  const int x = point.x(), y = point.y();
  if (PressOnButtons(x, y)) return;
  if (MarkerEditing().bMarkerEditPending) {
    EndMarkerEdit(false);
    return;
  }
  if (!RightBandActive() && IsInDataPane(x, y) && GrabMarker(x, y)) return;
  PickPoint(x, y);
}

bool TXLAWindow::PressOnButtons(int x, int y) {
  const QSize client = ClientSize();
  const float xb = client.width() > 0
                       ? std::floor(1000.0f * static_cast<float>(x) / static_cast<float>(client.width()))
                       : 0;
  const int canvasHeight = client.height() - nCanvasTop;
  const float yb =
      canvasHeight > 0
          ? std::floor(1000.0f * static_cast<float>(y - nCanvasTop) / static_cast<float>(canvasHeight))
          : 0;

  if (bMStarScreen && MStarPlots().nMStarButtons > 0 && MStarPressOnButtons(*this, xb, yb)) return true;
  for (int i = 1; i <= nPeakLabels && i <= 10; ++i)
    if (apPeakLabelButtons[i] && apPeakLabelButtons[i]->HitTest(xb, yb)) {
      ShowPeakInfoAtCursor(*this, i);
      return true;
    }

  // The point editor and the confirm pair: the first hit takes the press.
  struct Route {
    CScreenButton* button;
    void (*act)(TXLAWindow&);
  };
  const Route routes[] = {
      {pEditScanButton, [](TXLAWindow& w) { w.OnPointEditorButton(1); }},
      {pDeletePointButton, [](TXLAWindow& w) { w.OnPointActionButton(1); }},
      {pNotepadButton, [](TXLAWindow& w) { w.OnPointActionButton(2); }},
      {pDeleteScanButton, [](TXLAWindow& w) { w.OnPointEditorButton(2); }},
      {pPointCancelButton, [](TXLAWindow& w) { w.OnPointEditorButton(0); }},
      {pConfirmButton, [](TXLAWindow& w) { w.OnConfirmButton(true); }},
      {pCancelButton, [](TXLAWindow& w) { w.OnConfirmButton(false); }},
  };
  for (const Route& route : routes)
    if (route.button && route.button->HitTest(xb, yb)) {
      route.act(*this);
      return true;
    }

  // The noise and range buttons act, and the press goes on (it cancels a pending edit).  Each is
  // tested once: the hit test turns the toggle button over, as the click should.
  const bool onRemove = pRemoveNoiseButton && pRemoveNoiseButton->HitTest(xb, yb);
  const bool onRestore = pRestoreTINoiseButton && pRestoreTINoiseButton->HitTest(xb, yb);
  const bool onRange = pSelectRangeButton && pSelectRangeButton->HitTest(xb, yb);
  for (CScreenButton** flashed :
       {onRemove ? &pRemoveNoiseButton : nullptr, onRestore ? &pRestoreTINoiseButton : nullptr}) {
    if (!flashed || !*flashed) continue;
    (*flashed)->Toggle();
    (*flashed)->Show(*this);
    WaitSeconds(0.1f);
    // The wait lets input through; a button may have gone meanwhile.
    if (!*flashed) continue;
    (*flashed)->Toggle();
    (*flashed)->Show(*this);
    if (flashed == &pRemoveNoiseButton)
      OnRemoveNoiseButton();
    else
      OnRestoreTINoiseButton();
  }
  if (onRange && pSelectRangeButton) {
    pSelectRangeButton->Show(*this);
    OnSelectRangeButton(*this);
  }
  return false;
}

bool TXLAWindow::GrabMarker(int x, int y) {
  MarkerEditState& edit = MarkerEditing();
  if (!pDataPlot) return false;
  for (int k = 0; k < kMarkerKinds; ++k) edit.aMarkerHandles[k].nPixelX = DataPixelX(MarkerValue(k));
  bool grabbed = false;
  for (MarkerKind kind : kGrabOrder) {
    // A value of 0 is not set and has no line to grab.
    if (MarkerValue(kind) == 0) continue;
    const int lineX = edit.aMarkerHandles[kind].nPixelX;
    if (lineX - edit.nMarkerHitTolerance < x && x < lineX + edit.nMarkerHitTolerance) {
      edit.aMarkerHandles[kind].bSelected = 1;
      grabbed = true;
      break;
    }
  }
  if (!grabbed) return false;
  edit.bMarkerDragging = 1;
  MoveCursorLine(x, false, 1);
  bCursorShown = 1;
  ResetSlideSamples();
  RecordSlideSample(x, y);
  return true;
}

int TXLAWindow::HitScanAt(int x, int y) {
  const float W = fClientWidth, H = fClientHeight - static_cast<float>(nCanvasTop);
  const bool sized = W > 0 && H > 0;
  const float X = sized ? static_cast<float>(x) * 1400.0f / W : 0;
  const float Y = sized ? static_cast<float>(y - nCanvasTop) * 1000.0f / H : 0;
  const float tx = sized ? static_cast<float>(PointerReadout().nPointHitTolerance) * 1400.0f / W : 0;
  const float ty = sized ? static_cast<float>(PointerReadout().nPointHitTolerance) * 1000.0f / H : 0;
  if (pDataPlot)
    for (int k = 1; k <= nScans; ++k)
      if (HitDataPoint(LoadedScans().ByTime(k), X, Y, tx, ty)) return k;
  if (pResidualPlot)
    for (int k = 1; k <= nScans; ++k)
      if (HitResidualPoint(LoadedScans().ByTime(k), X, Y, tx, ty)) return k;
  return 0;
}

void TXLAWindow::PickPoint(int x, int y) {
  PointerReadoutState& readout = PointerReadout();
  if (nScans < 1 || !LoadedScans().HasOrder()) return;
  const int hit = HitScanAt(x, y);

  const bool editorOpen = pPointCancelButton || pEditScanButton || pDeleteScanButton;
  if (!hit) {
    readout.szReadout1 = readout.szReadout2 = std::string(14, ' ');
    DrawReadouts();
    if (editorOpen) OnPointEditorButton(0);
    return;
  }
  if (editorOpen) OnPointEditorButton(0);
  const int s = LoadedScans().ByTime(hit);
  char text[64];
  std::snprintf(text, sizeof text, "r = %1.4f    ",
                static_cast<double>(LoadedScans().Radius(s)[readout.nHitPointIndex]));
  readout.szReadout1 = text;
  std::snprintf(text, sizeof text, "a = %1.4f    ",
                static_cast<double>(LoadedScans().Signal(s)[readout.nHitPointIndex]));
  readout.szReadout2 = text;
  DrawReadouts();
  OpenPointEditor(x, y, hit);
}

void TXLAWindow::DrawReadouts() {
  ClientDC dc(*this);
  dc->TextOut(10, 50, PointerReadout().szReadout1);
  dc->TextOut(10, 70, PointerReadout().szReadout2);
}

void TXLAWindow::EvLButtonUp(unsigned, QPoint point) {
  MarkerEditState& edit = MarkerEditing();
  if (bSidePlotShown || bAdHocPlotShown) return;
  if (bRunActive || bFitActive) {
    bStopRequest = 1;
    return;
  }
  if (RightBandActive() || !edit.bMarkerDragging) return;
  const int x = point.x(), y = point.y();
  edit.bMarkerDragging = 0;
  // The line stands where the button came up, also when no move reported that place.
  if (nCursorLineX != x) MoveCursorLine(x, true, 1);
  edit.nPendingMarkerX = x;
  if (pDataPlot) xCursorValue = MarkerValueAtPixel(*pDataPlot, x, fClientWidth);
  edit.bSlideEndedByKey = 0;
  if (!edit.bMarkerEditPending) {
    RecordSlideSample(x, y);
    SlideMarker();
  }
  if (edit.bSlideEndedByKey) {
    edit.bMarkerEditPending = 0;
    return;
  }
  edit.bMarkerEditPending = 1;
  if (bMStarScreen)
    EvChar(13, 1, 0);
  else if (AnyMarkerSelected())
    ShowConfirmButtons(edit.nPendingMarkerX, y);
}
