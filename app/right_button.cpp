// The right mouse button: a band dragged in the data pane zooms the data plot and pushes the range
// on the zoom history; in the distribution pane it selects an abscissa range that is integrated
// (when armed for integration) and zoomed into; on the M* screen it hands an extrapolation range
// over.  A right double click steps the zoom back, rescales the distribution plot, or reads the
// molar mass under the pointer.

#include "app/right_button.h"

#include <cmath>
#include <cstdio>

#include "app/distribution_tools.h"
#include "app/globals.h"
#include "app/marker_lines.h"
#include "app/mstar_screen.h"
#include "app/txla_window.h"
#include "distrib/distribution_peaks.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "models/model_catalog.h"
#include "numerics/hydrodynamics.h"
#include "platform/core/cursors.h"
#include "platform/core/interrupt.h"
#include "platform/core/keys.h"
#include "platform/core/sound_cues.h"
#include "plot/analysis_plots.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "scandata/globals.h"

namespace {

// An integration band spans the distribution pane's height, except for the two-dimensional
// models, where its height selects the second axis.
bool FullHeightIntegrationBand() { return bIntegrationRangeRequest && !(bCsff0 || bCsff0PlusDiscrete); }

// The format must hold exactly two floating-point conversions, for a and then b; snprintf cuts the
// text at 79 characters.
std::string Format(const char* format, double a, double b) {
  char text[80];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

bool MfReadoutModel() { return ModelHas(ModelProperty::MfReadout); }

// The limits are strict and tested from the largest down, so the first match fixes the unit and
// decimals of both numbers: m = 66500 gives 66.5 kDa, while m = 1e6 exactly is still written as
// 1000 kDa.
std::string MfReadoutText(float s) {
  const double m = PeakMolarMass(s);
  const double mMin = CalculateMff02(s, 1.0f);
  if (!(std::isfinite(m) && m > 0 && std::isfinite(mMin))) return "|Mf=undefined";
  if (m > 1e7) return Format("|Mf=%.1f (>%.1f) MDa", m * 1e-6, mMin * 1e-6);
  if (m > 1e6) return Format("|Mf=%.2f (>%.2f) MDa", m * 1e-6, mMin * 1e-6);
  if (m > 1e5) return Format("|Mf=%.0f (>%.0f) kDa", m * 0.001, mMin * 0.001);
  if (m > 1e4) return Format("|Mf=%.1f (>%.1f) kDa", m * 0.001, mMin * 0.001);
  if (m > 1e3) return Format("|Mf=%.2f (>%.2f) kDa", m * 0.001, mMin * 0.001);
  if (m > 1e2) return Format("|Mf=%.0f (>%.0f) Da", m, mMin);
  return Format("|Mf=%.1f (>%.1f) Da", m, mMin);
}

// Only the height decides. nDistPlotTop is in thousandths of the canvas height, and the factor
// 0.95 moves the border up by 5 % of it: with nCanvasTop 40, a client height of 840 and
// nDistPlotTop 600, the pane begins below y = 40 + 456 = 496. There is no lower limit.
bool TXLAWindow::IsInDistributionPane(int, int y) const {
  if (!pDistributionPlot) return false;
  const float h = static_cast<float>(ClientSize().height() - nCanvasTop);
  return nCanvasTop + static_cast<int>(std::floor(h * static_cast<float>(nDistPlotTop) * 0.95f * 0.001f)) < y;
}

// While a run or fit is active, a right press is a request to stop it and starts no band.
void TXLAWindow::EvRButtonDown(unsigned, QPoint point) {
  RightBandState& band = RightBandDrag();
  if (bSidePlotShown || bAdHocPlotShown) return;
  if (bRunActive || bFitActive) {
    bStopRequest = 1;
    return;
  }
  // A second press during a band is ignored, so the band keeps its first corner.
  if (!pDataPlot || bBandActive) return;
  const int x = point.x();
  int y = point.y();
  // A full-height band starts at the plot's bottom edge whatever the pointer's height; MoveBand
  // puts the opposite edge at the plot's top.
  if (FullHeightIntegrationBand())
    y = nCanvasTop + static_cast<int>(std::floor(static_cast<float>(nDistPlotBottom) *
                                                 (fClientHeight - static_cast<float>(nCanvasTop)) / 1000.0f));
  // With all positions on the press point, the first MoveBand takes back an empty rectangle, and a
  // release without a move has width 0 and selects nothing.
  band.nBandStartX = band.nBandX = band.nBandPrevX = band.nBandMinX = band.nBandMaxX = x;
  band.nBandStartY = band.nBandY = band.nBandPrevY = y;
  bBandActive = 1;
  // The pane is chosen by the pointer's own height, because y may have been moved to the plot's
  // bottom above.
  if (IsInDistributionPane(x, point.y())) {
    SetCursor(platform::Cursor::Cross);
    bRangeZoom = bRangeSelectionArmed = bRangeBand = 1;
  } else {
    bRangeBand = 0;
    bZoomBand = IsInDataPane(x, point.y()) ? 1 : 0;
    // Elsewhere the band stays active without a drag: its release acts on nothing.
    if (!bZoomBand) return;
  }
  bRightDragging = 1;
  SetCursor(platform::Cursor::Cross);
}

// Drawing a rectangle a second time takes it off the screen, so each move first repeats the
// previous one and then draws the new one.
void TXLAWindow::MoveBand(int x, int y) {
  RightBandState& band = RightBandDrag();
  band.nBandX = x;
  band.nBandY = FullHeightIntegrationBand()
                    ? nCanvasTop + static_cast<int>(
                                       std::floor(static_cast<float>(nDistPlotTop) *
                                                  (fClientHeight - static_cast<float>(nCanvasTop)) / 1000.0f))
                    : y;
  DrawRubberBand(band.nBandStartX, band.nBandStartY, band.nBandPrevX, band.nBandPrevY);
  DrawRubberBand(band.nBandStartX, band.nBandStartY, band.nBandX, band.nBandY);
  if (bIntegrationRangeRequest && pDistributionPlot && !bDLSData && !bBoundaryAnalysis) {
    const auto at = [this](int px) { return MarkerValueAtPixel(*pDistributionPlot, px, fClientWidth); };
    // The last shading is taken back, the whole width swept so far drawn as the curve, and the
    // range now under the band shaded red.
    ShadeDistributionRange(*this, at(band.nBandStartX), at(band.nBandPrevX), 13, 0);
    // The sweep limits are widened only at the end of the function, so this covers the positions
    // of earlier moves, on both sides of the start if the drag has turned round.
    ShadeDistributionRange(*this, at(band.nBandMinX), at(band.nBandMaxX), -1, 0);
    ShadeDistributionRange(*this, at(band.nBandStartX), at(band.nBandX), 12, platform::RGB(255, 0, 0));
  }
  // The next move and EvRButtonUp take back exactly this rectangle, so it has to be recorded after
  // the drawing.
  band.nBandPrevX = band.nBandX;
  band.nBandPrevY = band.nBandY;
  if (band.nBandX > band.nBandMaxX) band.nBandMaxX = band.nBandX;
  if (band.nBandX < band.nBandMinX) band.nBandMinX = band.nBandX;
}

// The band ends at the position of the last MoveBand; the release point itself is not used.
void TXLAWindow::EvRButtonUp(unsigned, QPoint) {
  RightBandState& band = RightBandDrag();
  if (bSidePlotShown || bAdHocPlotShown) return;
  if (bRunActive || bFitActive) {
    bStopRequest = 1;
    return;
  }
  if (!pDataPlot) return;
  if (bBandActive) {
    DrawRubberBand(band.nBandStartX, band.nBandStartY, band.nBandPrevX, band.nBandPrevY);
    // Sorting the corners makes a drag in either direction give the same range.
    const int x0 = std::min(band.nBandStartX, band.nBandX), x1 = std::max(band.nBandStartX, band.nBandX);
    const int y0 = std::min(band.nBandStartY, band.nBandY), y1 = std::max(band.nBandStartY, band.nBandY);
    // A band of 10 pixels or less counts as a click and changes no range. Its height is not
    // tested.
    if (x1 - x0 > 10) {
      if (bZoomBand) {
        // An armed meniscus or bottom takes the band as its extrapolation range (code 1 or 4, the
        // meniscus first), and the zoom history stays untouched.
        if (bMeniscusDragArmed || bBottomDragArmed) {
          MStarMouseRelease(*this, bMeniscusDragArmed ? 1 : 4, x0, x1);
        } else {
          // Pixel rows grow downwards, so the lower edge y1 gives the smaller plot value and is
          // passed first.
          PushZoomRange(MarkerValueAtPixel(*pDataPlot, x0, fClientWidth),
                        MarkerValueAtPixel(*pDataPlot, x1, fClientWidth),
                        PlotValueAtPixelY(*pDataPlot, y1, fClientHeight),
                        PlotValueAtPixelY(*pDataPlot, y0, fClientHeight));
          // The range is read back from the history entry, the same one ZoomBack returns to from a
          // deeper level, so the push has to come first.
          pDataPlot->SetRange(
              DataZoom().pZoomXMin[DataZoom().nZoomLevel], DataZoom().pZoomXMax[DataZoom().nZoomLevel],
              DataZoom().pZoomYMin[DataZoom().nZoomLevel], DataZoom().pZoomYMax[DataZoom().nZoomLevel]);
          pDataPlot->MakeMetaFile();
        }
      } else if (bRangeBand && pDistributionPlot) {
        // Both ends are converted before the report runs, because it changes the range shown and
        // the same pixels would then stand for other abscissa values.
        const float a = MarkerValueAtPixel(*pDistributionPlot, x0, fClientWidth);
        const float b = MarkerValueAtPixel(*pDistributionPlot, x1, fClientWidth);
        // The report ends with the whole distribution shown, which gives up the zoom request: the
        // range is zoomed into after it all the same.
        const bool zoom = bRangeZoom != 0;
        if (bIntegrationRangeRequest) {
          // Turns a window row into thousandths of the canvas height: with nCanvasTop 40 and a
          // client height of 840, row 440 gives 400 * 1000 / 800 = 500. A canvas without height
          // gives 0 instead of a division by zero.
          const auto second = [this](int py) {
            return pDistributionPlot->SecondYAtDeviceY(
                fClientHeight > static_cast<float>(nCanvasTop)
                    ? static_cast<int>(static_cast<float>(py - nCanvasTop) * 1000.0f /
                                       (fClientHeight - static_cast<float>(nCanvasTop)))
                    : 0);
          };
          ReportDistributionIntegral(*this, a, b, second(y1), second(y0));
        }
        if (zoom && pDistributionPlot) ZoomDistributionPlot(*this, a, b);
      }
      // Tells ZoomBack that the history entries carry a y range to restore; otherwise it would let
      // the plot choose y itself.
      bZoomHistoryHasY = 1;
      if (!bRangeZoom) RequestRepaint();
    }
  }
  SetCursor(platform::Cursor::Arrow);
  // The armed selection and the integration request are not cleared here, so after a band that was
  // too short the user can draw another.
  bBandActive = bRightDragging = bZoomBand = bRangeBand = 0;
  KeepPendingEditAfterZoom();
}

// The pending marker's place is kept in pixels, which a new x range makes stale, so it is derived
// again from xCursorValue. An edit that has reached the fit-limits question is ended as declined
// instead.
void TXLAWindow::KeepPendingEditAfterZoom() {
  MarkerEditState& edit = MarkerEditing();
  if (!edit.bMarkerEditPending) return;
  edit.nPendingMarkerX = DataPixelX(xCursorValue);
  if (edit.aMarkerHandles[kMeniscusMarker].bMoveBounds || edit.aMarkerHandles[kBottomMarker].bMoveBounds)
    EndMarkerEdit(false);
}

void TXLAWindow::EvRButtonDblClk(unsigned modKeys, QPoint point) {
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
  if (!pDataPlot || edit.bMarkerDragging) return;
  // With both flags off, the release that follows the double click finds no band to act on.
  bZoomBand = bRangeBand = 0;
  if (edit.bMarkerEditPending &&
      (edit.aMarkerHandles[kMeniscusMarker].bMoveBounds || edit.aMarkerHandles[kBottomMarker].bMoveBounds))
    EndMarkerEdit(false);
  const int x = point.x(), y = point.y();
  if (IsInDistributionPane(x, y)) {
    // The modifiers must match exactly: with Shift held as well, or with a model that has no
    // readout, the double click rescales the plot instead.
    if (modKeys == (platform::MK_CONTROL | platform::MK_RBUTTON) && MfReadoutModel()) {
      ShowMfReadout(x, y);
      return;
    }
    FullscaleDistributionPlot(*this);
    RequestRepaint();
    return;
  }
  ZoomBack();
}

// Steps down one history level: from level 2 the range of entry 1 is shown, from level 1 the full
// scale, without reading entry 0. At level 0 there is only a sound and no repaint. The caller must
// have checked pDataPlot.
void TXLAWindow::ZoomBack() {
  ZoomHistory& zoom = DataZoom();
  if (zoom.nZoomLevel - 1 < 0) {
    zoom.nZoomLevel = 0;
    PlayOkSound();
    return;
  }
  --zoom.nZoomLevel;
  if (zoom.nZoomLevel == 0)
    pDataPlot->FullScale();
  else if (bZoomHistoryHasY)
    pDataPlot->SetRange(zoom.pZoomXMin[zoom.nZoomLevel], zoom.pZoomXMax[zoom.nZoomLevel],
                        zoom.pZoomYMin[zoom.nZoomLevel], zoom.pZoomYMax[zoom.nZoomLevel]);
  else
    pDataPlot->SetXRangeAutoY(zoom.pZoomXMin[zoom.nZoomLevel], zoom.pZoomXMax[zoom.nZoomLevel]);
  pDataPlot->MakeMetaFile();
  // The x axis has changed, so the pending marker's pixel position has to follow.
  if (MarkerEditing().bMarkerEditPending) MarkerEditing().nPendingMarkerX = DataPixelX(xCursorValue);
  RequestRepaint();
}

// Needs the distribution plot, which the caller's pane test guarantees. The text is drawn straight
// onto the window at the pointer and also kept in the readout state.
void TXLAWindow::ShowMfReadout(int x, int y) {
  PointerReadout().szReadout1 = MfReadoutText(MarkerValueAtPixel(*pDistributionPlot, x, fClientWidth));
  ClientDC dc(*this);
  dc->TextOut(x, y, PointerReadout().szReadout1);
}
