// CWINPlot: recording the plot into its metafile (frame, ticks, labels, curves, colour bar, texts)
// and the marker shapes shared with the overlays.
//
// GUI thread only: bRescaleRequested and nDashPhase are module-wide, so recordings never overlap.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/legible_colors.h"

using platform::DC;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const COLORREF kBandColor = RGB(230, 250, 230);
const int kColorBarWidth = 10;
// Clear space between the y tick labels and the y title (and the y-end texts).
const int kTitleLabelGap = 4;

int CanvasWidth() { return static_cast<int>(std::floor(static_cast<double>(xPlotAspect) * xPlotUnit)); }
int CanvasHeight() { return static_cast<int>(std::floor(xPlotUnit)); }

void Line(DC& dc, double x1, double y1, double x2, double y2) {
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
}

// A one-unit line, the smallest mark a point can leave.
void Pixel(DC& dc, int x, int y) { Line(dc, x, y, x + 1, y + 1); }

// Rectangles and ellipses given by two opposite corners in any order.
void Rect(DC& dc, int x1, int y1, int x2, int y2) {
  dc.Rectangle(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}
void Oval(DC& dc, int x1, int y1, int x2, int y2) {
  dc.Ellipse(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

int FloorHalf(int d) { return static_cast<int>(std::floor(d / 2.0)); }

}  // namespace

void CWINPlot::ClipToFrame(DC& dc) const {
  // The frame line itself is inside (its right and bottom edges are drawn at nRight and nBottom).
  dc.painter().setClipRect(QRectF(QPointF(nLeft, nTop), QPointF(nRight + 1, nBottom + 1)));
}

// ---- The whole plot -----------------------------------------------------------------------------

bool CWINPlot::MakeMetaFile() {
  if (nCurves <= 0) return false;
  bool ok = RecordOnce();
  // A point outside a free y range asks for one more recording after a rescale.  Only one: a y
  // value that is not a number lies outside every range and would ask again and again.
  if (bRescaleRequested == 1 && (!bFixedX || !bFixedY)) {
    Rescale();
    ok = RecordOnce();
  }
  return ok;
}

bool CWINPlot::RecordOnce() {
  bRescaleRequested = 0;
  auto picture = std::make_unique<platform::Metafile>();
  int widest = 0;
  std::vector<QRectF> textReach;  // the boxes of the labels right of the frame and of the titles
  {
    platform::MetafileRecorder recorder(*picture, CanvasWidth(), CanvasHeight(), pDrawLog);
    DC& dc = recorder.dc();
    dc.SelectNullBrush();
    dc.SelectPen(platform::PS_SOLID, 0, kBlack);
    dc.SelectPen(platform::PS_NULL, 0, kBlack);
    dc.SelectBrush(kWhite);

    if (bBackgroundBox) {
      Rect(dc, nBoxLeft, nBoxBottom, nBoxRight, nBoxTop);
      for (const QRect& r : textBackgrounds) Rect(dc, r.left(), r.bottom(), r.right(), r.top());
    }

    if (nBands > 0 && pBands) {
      dc.SelectBrush(platform::ColorFromRef(kBandColor));
      for (int b = 1; b <= nBands; ++b) {
        if (!pBands[b]) continue;
        Rect(dc, MapX(pBands[b]->GetAt(0)), nBottom, MapX(pBands[b]->GetAt(1)), nTop);
      }
    }

    if (bClipCurvesToFrame) ClipToFrame(dc);
    for (int i = 0; i < nCurves; ++i) DrawCurve(dc, i);
    if (bClipCurvesToFrame) dc.painter().setClipping(false);

    dc.SelectPen(platform::PS_SOLID, 0, kBlack);
    dc.SelectNullBrush();
    Rect(dc, nLeft, nBottom, nRight, nTop);

    dc.SetBkColor(kWhite);
    dc.SetBkTransparent(true);
    dc.SetTextColor(kBlack);
    dc.SetTextAlign(platform::TA_CENTER | platform::TA_TOP);
    dc.SelectFont(hTickFont);
    double measured = 0;
    DrawAxes(dc, &widest, &measured, &textReach);
    if (bColorCoded && bColorBar) DrawColorBar(dc);
    DrawTexts(dc, widest, measured, &textReach);
  }

  // Room for the widest y label in the next recording's background box.
  if (nLeft - nMajorTickLength - 10 - widest < nBoxLeft) nBoxLeft = nLeft - nMajorTickLength - 10 - widest;
  if (bNoYTicks) {
    nBoxLeft = nLeft - 5;
    nBoxRight = nRight + 5;
  }
  // A pane redrawn at once over its last picture (during a Fit) is cleared by its background
  // alone: the box and, each of its own, the boxes of the right labels and the titles, which would
  // otherwise be drawn again over themselves and look double-struck.  One box over all of them
  // would reach as far as the longest title (a rotated y title longer than a short pane is high)
  // over the whole width, and so over the texts of the pane beside it.
  // A glyph's ink may stand out of its advance a little (the overhang of a serif face).
  const int ink = 3;
  textBackgrounds.clear();
  for (const QRectF& r : textReach) {
    const int left = std::max(0, static_cast<int>(std::floor(r.left())) - ink);
    const int right = std::min(CanvasWidth(), static_cast<int>(std::ceil(r.right())) + ink);
    const int top = std::max(0, static_cast<int>(std::floor(r.top())) - ink);
    const int bottom = static_cast<int>(std::ceil(r.bottom())) + ink;
    if (right > left && bottom > top) textBackgrounds.emplace_back(QPoint(left, top), QPoint(right, bottom));
  }

  if (bOwnsMetaFile) delete hMetaFile;
  hMetaFile = picture.release();
  bOwnsMetaFile = 1;
  return true;
}

void CWINPlot::DrawAxes(DC& dc, int* widestLabel, double* measuredWidest, std::vector<QRectF>* reach) {
  char label[25];
  CVector* ticks = nullptr;

  // x axis: labels centred below the major ticks; ticks on the top edge too.
  bDecadeTicks = bDecadeTicksX;
  MakeTicks(1, xMin, xMax, &ticks);
  bDecadeTicks = 0;
  for (std::uint32_t j = 0; j < ticks->count; ++j) {
    const int x = MapX(ticks->data[j]);
    Line(dc, x, nBottom, x, nBottom + nMajorTickLength);
    if (!bHideTickLabels && ticks->FormatLabel(j, label, 20, 1.0f) > 0)
      dc.TextOut(x, nBottom + nMajorTickLength + nTickLabelGap, label);
    Line(dc, x, nTop, x, nTop - nMajorTickLength);
  }
  delete ticks;
  bDecadeTicks = bDecadeTicksX;
  MakeTicks(0, xMin, xMax, &ticks);
  bDecadeTicks = 0;
  for (std::uint32_t j = 0; j < ticks->count; ++j) {
    const int x = MapX(ticks->data[j]);
    Line(dc, x, nBottom, x, nBottom + nMinorTickLength);
    Line(dc, x, nTop, x, nTop - nMinorTickLength);
  }
  delete ticks;

  if (bNoYTicks) return;
  // y axis: labels right-aligned left of the frame, their baseline a third of the label height
  // below the tick; optionally repeated right of the frame.
  const int labelHeight = 18;
  dc.SetTextAlign(platform::TA_RIGHT | platform::TA_BASELINE);
  MakeTicks(1, yMin, yMax, &ticks);
  // Every major tick keeps its tick, but in a short pane the labels would run into each other:
  // only every stride-th tick is labelled, so that labels are at least one text height (and a
  // small gap) apart, counted from the tick at zero when there is one so that 0 stays labelled.
  std::uint32_t stride = 1, anchor = 0;
  if (ticks->count > 1) {
    const double spacing = std::fabs(static_cast<double>(MapY(ticks->data[1])) - MapY(ticks->data[0]));
    const double needed = dc.GetTextExtent("0").height() + 2;
    if (spacing > 0 && spacing < needed) stride = static_cast<std::uint32_t>(std::ceil(needed / spacing));
    for (std::uint32_t j = 0; j < ticks->count; ++j)
      if (std::fabs(ticks->data[j]) < 1e-3 * std::fabs(static_cast<double>(ticks->data[1]) - ticks->data[0]))
        anchor = j;
  }
  for (std::uint32_t j = 0; j < ticks->count; ++j) {
    const int y = MapY(ticks->data[j]);
    Line(dc, nLeft, y, nLeft - nMajorTickLength, y);
    const int len = ticks->FormatLabel(j, label, 20, fLabelScale);
    *widestLabel = std::max(*widestLabel, len * labelHeight);
    const bool labelled = (j + stride - anchor % stride) % stride == 0;
    if (labelled) *measuredWidest = std::max(*measuredWidest, dc.GetTextExtent(label).width());
    Line(dc, nRight, y, nRight + nMajorTickLength, y);
    if (!labelled) continue;
    if (!bHideTickLabels) dc.TextOut(nLeft - nMajorTickLength - nTickLabelGap, y + labelHeight / 3, label);
    if (bRightTickLabels && !bHideTickLabels) {
      dc.SetTextAlign(platform::TA_LEFT | platform::TA_BASELINE);
      // The canvas ends a little right of the frame: a label wider than the room left is narrowed
      // (to half its width at most) so that the window's edge does not cut it.
      const int x0 = nRight + nMajorTickLength + nTickLabelGap;
      const QSizeF extent = dc.GetTextExtent(label);
      const double room = CanvasWidth() - 2 - x0, width = extent.width();
      const double drawn = room > 0 && width > room ? width * std::max(room / width, 0.5) : width;
      reach->emplace_back(x0, y + labelHeight / 3.0 - extent.height(), drawn, 2 * extent.height());
      if (room > 0 && width > room) {
        QPainter& p = dc.painter();
        p.save();
        p.translate(x0, 0);
        p.scale(std::max(room / width, 0.5), 1);
        p.translate(-x0, 0);
        dc.TextOut(x0, y + labelHeight / 3, label);
        p.restore();
      } else {
        dc.TextOut(x0, y + labelHeight / 3, label);
      }
      dc.SetTextAlign(platform::TA_RIGHT | platform::TA_BASELINE);
    }
  }
  delete ticks;
  MakeTicks(0, yMin, yMax, &ticks);
  for (std::uint32_t j = 0; j < ticks->count; ++j) {
    const int y = MapY(ticks->data[j]);
    Line(dc, nLeft, y, nLeft - nMinorTickLength, y);
    Line(dc, nRight, y, nRight + nMinorTickLength, y);
  }
  delete ticks;
}

void CWINPlot::DrawColorBar(DC& dc) {
  const int w = kColorBarWidth;
  int n = static_cast<int>(std::floor((nBottom - nTop) / 10.0)) + 1;
  if (n == 1) n = 2;
  const int xL = nRight + nColorBarOffset;
  for (int k = 1; k <= n; ++k) {
    const QColor c =
        platform::ColorFromRef(CurveInk(ColorForFraction(static_cast<float>(k) / static_cast<float>(n))));
    dc.SelectPen(platform::PS_SOLID, 0, c);
    dc.SelectBrush(c);
    const int yc =
        static_cast<int>(std::floor(static_cast<double>(nTop + 2 * w - nBottom) * (k - 1) / (n - 1))) +
        nBottom - w;
    const int top = k == n ? nTop : yc - w / 2;
    Rect(dc, xL, top, xL + 2 * w + 1, yc + w / 2);
  }
  dc.SelectPen(platform::PS_SOLID, 0, kBlack);
  dc.MoveTo(xL - 1, nBottom - 1);
  dc.LineTo(xL + 2 * w, nBottom - 1);
  dc.LineTo(xL + 2 * w, nTop);
  dc.LineTo(xL - 1, nTop);
  dc.LineTo(xL - 1, nBottom - 1);
}

void CWINPlot::DrawTexts(DC& dc, int widest, double measuredWidest, std::vector<QRectF>* reach) {
  const int xMid = static_cast<int>(nLeft + 0.5 * (nRight - nLeft));
  const int yMid = static_cast<int>(nBottom + 0.5 * (nTop - nBottom));
  // Half the labels' nominal width left of the ticks, but never onto the labels as the font
  // draws them: wider digits than the nominal estimate push the texts further out (to the
  // canvas edge at most).
  int xLeftTexts = nLeft - widest / 2 - nMajorTickLength;
  if (!bHideTickLabels && measuredWidest > 0) {
    const int clear =
        static_cast<int>(std::floor(nLeft - nMajorTickLength - nTickLabelGap - measuredWidest)) -
        kTitleLabelGap;
    xLeftTexts = std::min(xLeftTexts, clear);
  }
  // A y title longer than the frame is high goes on two lines, broken at the space that balances
  // them best, and is set smaller when it still is too long: it ends where the frame ends and runs
  // into nothing placed above or below the plot.
  platform::FontSpec yTitleFont = hRotatedAxisFont;
  std::vector<std::string> yTitle;
  double yTitleLine = 0;
  if (bYLabel) {
    dc.SelectFont(yTitleFont);
    const std::string whole = szYLabel;
    const double room = std::abs(nBottom - nTop);
    auto longest = [&dc](const std::vector<std::string>& lines) {
      double w = 0;
      for (const std::string& line : lines) w = std::max(w, dc.GetTextExtent(line).width());
      return w;
    };
    yTitle = {whole};
    double length = longest(yTitle);
    if (room > 0 && length > room) {
      for (std::size_t k = whole.find(' '); k != std::string::npos; k = whole.find(' ', k + 1)) {
        std::vector<std::string> two = {whole.substr(0, k), whole.substr(k + 1)};
        const double w = longest(two);
        if (w < length) length = w, yTitle = std::move(two);
      }
      if (length > room)
        yTitleFont.height = std::max(10, static_cast<int>(std::floor(yTitleFont.height * room / length)));
    }
    dc.SelectFont(yTitleFont);
    yTitleLine = std::ceil(dc.GetTextExtent(whole).height());
    const int titleWidth = static_cast<int>(yTitleLine * static_cast<double>(yTitle.size()));
    xLeftTexts = std::max(xLeftTexts, std::min(titleWidth, nLeft - nMajorTickLength));
  }
  dc.SelectFont(hAxisFont);
  dc.SetTextAlign(platform::TA_CENTER | platform::TA_TOP);
  // The x title sits below the tick labels (tick, gap, label height, gap).
  if (bXLabel) {
    const int top = nBottom + nMajorTickLength + 18 + nTickLabelGap;
    dc.TextOut(xMid, top, szXLabel);
    const QSizeF extent = dc.GetTextExtent(szXLabel);
    reach->emplace_back(xMid - extent.width() / 2, top, extent.width(), extent.height());
  }
  dc.SetTextAlign(platform::TA_RIGHT | platform::TA_BASELINE);
  if (bYMinText) dc.TextOut(xLeftTexts, nBottom, szYMinText);
  if (bYMaxText) dc.TextOut(xLeftTexts, nTop, szYMaxText);
  if (bYLabel) {
    dc.SetTextAlign(platform::TA_CENTER | platform::TA_BOTTOM);
    dc.SelectFont(yTitleFont);
    // Read from the bottom up, the first line lies furthest from the frame.
    const std::size_t lines = yTitle.size();
    for (std::size_t k = 0; k < lines; ++k) {
      const int x = xLeftTexts - static_cast<int>(yTitleLine * static_cast<double>(lines - 1 - k));
      dc.TextOut(x, yMid, yTitle[k]);
      const QSizeF extent = dc.GetTextExtent(yTitle[k]);
      reach->emplace_back(x - extent.height(), yMid - extent.width() / 2, extent.height(), extent.width());
    }
    dc.SetTextAlign(platform::TA_CENTER);
  }
  if (bCaption) {
    dc.SetTextAlign(platform::TA_CENTER | platform::TA_TOP);
    dc.SelectFont(hTitleFont);
    dc.TextOut(xMid, nTop - 35 - 2 + nCaptionYOffset, szCaption);
    const QSizeF extent = dc.GetTextExtent(szCaption);
    reach->emplace_back(xMid - extent.width() / 2, nTop - 35 - 2 + nCaptionYOffset, extent.width(),
                        extent.height());
  }
}

// ---- Curves -------------------------------------------------------------------------------------

void CWINPlot::DrawCurve(DC& dc, int i) {
  if (i < 0 || i >= nCurves) return;
  const CCurve* curve = pCurves[i];
  if (!curve || !curve->x || !curve->y) return;
  const int n = static_cast<int>(curve->Count());
  int first = 0, end = n;
  if (pHasSubRange[i]) {
    if (pLastPoint[i] + 1 < n) end = pLastPoint[i] + 1;
    if (pFirstPoint[i] >= 0 && pFirstPoint[i] < n) first = pFirstPoint[i];
  }
  if (end <= 0) return;

  const int style = GetCurveStyle(i);
  // Lines, symbols and legends in the curve's ink; a filled area (style 20) keeps its own colour,
  // a light fill being as visible as a dark one.
  const QColor curveColor = platform::ColorFromRef(style == 20 ? pColors[i] : CurveInk(pColors[i]));
  auto selectCurveTools = [&] {
    dc.SelectPen(platform::PS_SOLID, 0, curveColor);
    if (style == 15)
      dc.SelectNullBrush();
    else
      dc.SelectBrush(curveColor);
  };
  selectCurveTools();

  if (style == 20) {
    std::vector<QPointF> corners;
    corners.reserve(static_cast<std::size_t>(end));
    for (int k = 0; k < end; ++k) corners.emplace_back(MapX(curve->x->GetAt(k)), MapY(curve->y->GetAt(k)));
    dc.Polygon(corners);
  } else {
    if (bShowLegend && style != 0 && pLegendTexts[i]) {
      const QColor previous = dc.TextColor();
      dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
      // A legend is text: in the curve's hue, dark enough to be read on the white plot (also the
      // legend of a curve hidden in white).
      dc.SetTextColor(platform::ColorFromRef(LegibleOnWhite(pColors[i])));
      dc.TextOut(nLeft + 5, nTop + 20 * i + 5, pLegendTexts[i]);
      dc.SetTextColor(previous);
    }

    const bool colorCurve = bColorCoded && i == nColorCurve;
    const bool onSecondY = colorCurve && bSecondY;
    if (colorCurve && pColorValues && nColorValues > 0) {
      fColorValueMax = pColorValues[0];
      for (int k = 1; k < nColorValues; ++k) fColorValueMax = MaxFloat(pColorValues[k], fColorValueMax);
    } else if (colorCurve) {
      fColorValueMax = 0;
    }

    bool inPiece = false;
    int px = 0, py = 0;
    for (int k = first; k < end; ++k) {
      const float x = curve->x->GetAt(k), y = curve->y->GetAt(k);
      QColor pen = curveColor;
      const bool pointColored = colorCurve && fColorValueMax != 0 && k < nColorValues;
      if (pointColored) {
        float f = pColorValues[k] / fColorValueMax;
        if (!(f >= 0)) f = 0;
        if (f > 1) f = 1;
        pen = platform::ColorFromRef(CurveInk(ColorForFraction(f)));
        dc.SelectPen(platform::PS_SOLID, 0, pen);
        if (style != 15) dc.SelectBrush(pen);
      }

      if ((!bFixedX || (xMin <= x && x <= xMax)) && !onSecondY && (y > yMax || !(y >= yMin)))
        bRescaleRequested = 1;

      const bool visible = xMin <= x && x <= xMax && (onSecondY || (yMin <= y && y <= yMax));
      if (!visible) {
        inPiece = false;
      } else {
        const int X = MapX(x);
        int Y;
        if (!onSecondY) {
          Y = MapY(y);
        } else if (y <= fSecondYMin) {
          Y = nBottom;
        } else if (y >= fSecondYMax) {
          Y = nTop;
        } else {
          const double v = (y - fSecondYMin) / (fSecondYMax - fSecondYMin) * (nTop - nBottom) + nBottom;
          Y = std::isfinite(v) ? static_cast<int>(v) : nBottom;
        }
        if (!inPiece) {
          px = X, py = Y;
          dc.MoveTo(X, Y);
          if (style == 14)
            DrawDashStart(dc, X, Y);
          else
            DrawMarker(dc, style, X, Y, px, py, nMarkerSize, pen, i, k, true);
          inPiece = true;
        } else {
          const bool joined =
              style == -1 || (bConnectPoints && style != 0 && style != 14 && style != 21 && !colorCurve);
          if (joined)
            dc.LineTo(X, Y);
          else
            dc.MoveTo(X, Y);
          if (style == 14) {
            if (k == end - 1)
              DrawDashEnd(dc, X, Y);
            else
              DrawDashedSegment(dc, px, py, X, Y);
          } else {
            DrawMarker(dc, style, X, Y, px, py, nMarkerSize, pen, i, k, true);
          }
        }
        px = X, py = Y;
      }
      if (pointColored) selectCurveTools();
    }
  }

  dc.SelectPen(platform::PS_NULL, 0, kBlack);
  dc.SelectNullBrush();
}

void CWINPlot::DrawMarker(DC& dc, int style, int X, int Y, int PX, int PY, int s, QColor pen, int curve,
                          int k, bool ownCurve) {
  const int Y0 = static_cast<int>(std::isfinite(yOffset) ? std::clamp(yOffset, -1e6f, 1e6f) : 0.0f);
  const bool moved = PX != X || PY != Y;
  auto boldLine = [&] {
    if (!moved) return;
    Line(dc, PX, PY - 1, X, Y - 1);
    Line(dc, PX, PY + 1, X, Y + 1);
    Line(dc, PX - 1, PY, X - 1, Y);
    Line(dc, PX + 1, PY, X + 1, Y);
  };
  auto filledCircle = [&](int r) {
    if (r == 0)
      Pixel(dc, X, Y);
    else
      Oval(dc, X - r, Y - r, X + r, Y + r);
  };
  auto cross = [&](int shift) {
    Line(dc, X - s + shift, Y + s, X + s + 1 + shift, Y - s + 1);
    Line(dc, X - s + shift, Y - s, X + s + 1 + shift, Y + s + 1);
  };

  switch (style) {
    case 1:
      if (s == 0)
        Pixel(dc, X, Y);
      else
        cross(0);
      break;
    case 2:
    case 6:
    case 15:  // the hollow brush is selected for 15
      filledCircle(s);
      break;
    case 3:
      if (s == 0) {
        Pixel(dc, X, Y);
      } else {
        const int h = static_cast<int>(s * 0.57735);
        dc.MoveTo(X - s, Y + h);
        dc.LineTo(X + s, Y + h);
        dc.LineTo(X, Y + h - 2 * s);
        dc.LineTo(X - s, Y + h);
      }
      break;
    case 4:
      if (ownCurve) DrawPointLabel(dc, X, Y, curve, k);
      break;
    case 5:
      if (s == 0) {
        Pixel(dc, X, Y);
      } else {
        dc.MoveTo(X - s, Y - s);
        dc.LineTo(X + s, Y - s);
        dc.LineTo(X + s, Y + s);
        dc.LineTo(X - s, Y + s);
        dc.LineTo(X - s, Y - s);
      }
      break;
    case 7:
      Pixel(dc, X, Y);
      break;
    case 8:
      if (s > 0) filledCircle(s);
      Line(dc, X, Y0, X, Y);
      break;
    case 9:
      if (s == 0)
        Pixel(dc, X, Y);
      else
        Rect(dc, X - s, Y - s, X + s, Y + s);
      break;
    case 10:
      if (s == 0) {
        Pixel(dc, X, Y);
      } else {
        cross(0);
        cross(-1);
        cross(1);
      }
      break;
    case 11:
      if (s == 0)
        Pixel(dc, X, Y);
      else
        Rect(dc, X - nMarkerHalfWidth, Y - s, X + nMarkerHalfWidth, Y + s);
      break;
    case 12:
      boldLine();
      break;
    case 13:
      // A white halo on either side keeps the line readable over dense data.
      if (moved) {
        dc.SelectPen(platform::PS_SOLID, 0, kWhite);
        boldLine();
      }
      dc.SelectPen(platform::PS_SOLID, 0, pen);
      Line(dc, PX, PY, X, Y);
      break;
    case 16:
      dc.MoveTo(X, Y);
      dc.LineTo(X + 1, Y);
      dc.LineTo(X + 1, Y + 1);
      dc.LineTo(X, Y + 1);
      dc.LineTo(X, Y);
      break;
    case 17:
      boldLine();
      filledCircle(s);
      break;
    case 18:
      if (moved) {
        for (int d : {-2, -1, 1, 2}) Line(dc, PX, PY + d, X, Y + d);
        for (int d : {-2, -1, 1, 2}) Line(dc, PX + d, PY, X + d, Y);
      }
      filledCircle(2 * s);
      break;
    case 19:
      Rect(dc, X - 10, Y - 10, X + 10, Y + 10);
      break;
    case 21:
      if (ownCurve && s > 0 && pBinLeft && pBinRight && curve <= nMaxBinCurves && pBinLeft[curve] &&
          pBinRight[curve])
        Rect(dc, MapX(pBinLeft[curve]->GetAt(k)), Y0, MapX(pBinRight[curve]->GetAt(k)), Y);
      break;
    default:  // -1, 0, 14 (drawn by the dash routines), 20 and unknown codes: no marker
      break;
  }
  dc.MoveTo(X, Y);
}

// ---- Dashed line --------------------------------------------------------------------------------

void CWINPlot::DrawDashStart(DC& dc, int x, int y) {
  Pixel(dc, x, y);
  dc.MoveTo(x, y);
}

void CWINPlot::DrawDashedSegment(DC& dc, int px, int py, int x, int y) {
  const int dx = x - px, dy = y - py;
  if (std::abs(dx) <= 2 && std::abs(dy) <= 2) {
    // Dense points: every other one leaves a dot.
    if (nDashPhase) {
      Pixel(dc, px, py);
      nDashPhase = 0;
    } else {
      nDashPhase = 1;
    }
  } else {
    nDashPhase = 1;
    if (std::abs(dx) < 5 && std::abs(dy) < 5) {
      Line(dc, px, py, px + FloorHalf(dx), py + FloorHalf(dy));
    } else {
      const double len = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
      const double sx = dx * 5.0 / len, sy = dy * 5.0 / len;
      double cx = px, cy = py;
      while (std::fabs(x - cx) >= 10 || std::fabs(y - cy) >= 10) {
        Line(dc, std::floor(cx), std::floor(cy), std::floor(cx + sx), std::floor(cy + sy));
        cx += 2 * sx;
        cy += 2 * sy;
      }
    }
  }
  dc.MoveTo(x, y);
}

void CWINPlot::DrawDashEnd(DC& dc, int x, int y) {
  if (nDashPhase) Pixel(dc, x, y);
  nDashPhase = 1;
  dc.MoveTo(x, y);
}

// ---- Colour ramp --------------------------------------------------------------------------------

COLORREF CWINPlot::ColorForFraction(float f) {
  if (!(f >= 0)) f = 0;
  if (f > 1) f = 1;
  float r, g, b;
  if (f <= 0.2f) {
    const float t = f / 0.2f;
    r = 1 - t, g = 1 - t, b = 1;
  } else if (f <= 0.4f) {
    const float t = (f - 0.2f) / 0.2f;
    r = 0, g = t, b = 1;
  } else if (f <= 0.65f) {
    const float t = (f - 0.4f) / 0.25f;
    r = t, g = 1, b = 1 - t;
  } else if (f <= 0.9f) {
    const float t = (f - 0.65f) / 0.25f;
    r = 1, g = 1 - t, b = 0;
  } else {
    r = 1 - (f - 0.9f) / 0.4f, g = 0, b = 0;
  }
  auto channel = [](float share) { return std::clamp(static_cast<int>(std::floor(255.0 * share)), 0, 255); };
  return RGB(channel(r), channel(g), channel(b));
}
