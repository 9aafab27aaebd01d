// CWINPlot: overlay pictures of single curves in the plot's current mapping, and point labels.
//
// An overlay draws a few points over an unchanged plot picture (a highlighted scan, a trial curve
// during a fit) without recording the whole plot again.

#include <algorithm>
#include <cmath>

#include "numerics/nrutil.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/legible_colors.h"

using platform::DC;

namespace {

// A row's colour as the overlay draws it: in its curve ink (plot/legible_colors.h).
QColor RowColor(int** rows, int r) {
  // Entries 1 to 3 of a row are red, green and blue, masked to one byte each; entry 0 is not read.
  // The index r is the one-based point number, so callers pass p + 1 for the zero-based point p.
  const int* row = rows[r];
  return platform::ColorFromRef(CurveInk(platform::RGB(row[1] & 0xff, row[2] & 0xff, row[3] & 0xff)));
}

}  // namespace

// Shared by the single-colour and the per-point versions: a non-null rows overrides color. The
// caller owns the result. An inverted range gives null, while a curve without x or y gives a
// picture with no points in it.
std::unique_ptr<platform::Metafile> CWINPlot::RecordOverlay(const CCurve* curve, int first, int last,
                                                            COLORREF color, int** rows, int style,
                                                            int markerSize) {
  if (last < first) return nullptr;
  auto picture = std::make_unique<platform::Metafile>();
  const int width = static_cast<int>(std::floor(static_cast<double>(xPlotAspect) * xPlotUnit));
  const int height = static_cast<int>(std::floor(xPlotUnit));
  const int count = curve && curve->x && curve->y ? static_cast<int>(curve->Count()) : 0;
  {
    platform::MetafileRecorder recorder(*picture, width, height, pDrawLog);
    DC& dc = recorder.dc();
    // This reads rows before the curve is looked at, so the table needs an entry for first even
    // when no point ends up drawn.
    QColor pen = rows ? RowColor(rows, std::max(first, 1)) : platform::ColorFromRef(CurveInk(color));
    dc.SelectPen(platform::PS_SOLID, 0, pen);
    if (style == 15)
      dc.SelectNullBrush();
    else
      dc.SelectBrush(pen);  // with a colour table the fill stays the first point's colour

    if (bClipCurvesToFrame) ClipToFrame(dc);
    // The member is only borrowed for this recording; leaving before it is put back would change
    // the marker size of the plot itself.
    const int savedMarkerSize = nMarkerSize;
    nMarkerSize = markerSize;

    // 1-based first..last become 0-based start..end-1; a first at either end of the curve draws
    // from the beginning, a last at or beyond the end (or not beyond first + 1) draws to the end.
    const int start = (1 < first && first < count - 1) ? first - 1 : 0;
    // With 100 points, first 10 and last 20 give start 9 and end 20, so indexes 9 to 19 are drawn;
    // first 10 and last 10 give end 100.
    const int end = (last < count && start + 1 < last) ? last : count;
    if (start < end) dc.MoveTo(MapX(curve->x->GetAt(start)), MapY(curve->y->GetAt(start)));

    bool inStroke = false;
    int px = 0, py = 0;
    for (int p = start; p < end; ++p) {
      if (rows) {
        pen = RowColor(rows, p + 1);
        dc.SelectPen(platform::PS_SOLID, 0, pen);
      }
      const float x = curve->x->GetAt(p), y = curve->y->GetAt(p);
      // Negating the in-range test also drops NaN values. A dropped point ends the stroke, so no
      // line bridges the gap, and unlike DrawCurve no rescale is requested.
      if (!(yMin <= y && y <= yMax && xMin <= x && x <= xMax)) {
        inStroke = false;
        continue;
      }
      const int X = MapX(x), Y = MapY(y);
      if (!inStroke) {
        dc.MoveTo(X, Y);
        if (style == 14)
          DrawDashStart(dc, X, Y);
        else
          DrawMarker(dc, style, X, Y, X, Y, nMarkerSize, pen, -1, p, false);
        inStroke = true;
      } else {
        // Style -1 is joined even with bConnectPoints off; style 14 only moves, because the dash
        // routines draw its line.
        if ((bConnectPoints == 0 && style != -1) || style == 14)
          dc.MoveTo(X, Y);
        else
          dc.LineTo(X, Y);
        if (style == 14) {
          if (p == end - 1)
            DrawDashEnd(dc, X, Y);
          else
            DrawDashedSegment(dc, px, py, X, Y);
        } else {
          // Passing false for ownCurve turns off point labels and bins, which would look up the
          // plot's own curves by the index, here -1.
          DrawMarker(dc, style, X, Y, px, py, nMarkerSize, pen, -1, p, false);
        }
      }
      px = X, py = Y;
    }
    nMarkerSize = savedMarkerSize;
  }
  return picture;
}

std::unique_ptr<platform::Metafile> CWINPlot::MakeCurveMetaFile(const CCurve* curve, int first, int last,
                                                                COLORREF color, int style, int markerSize) {
  return RecordOverlay(curve, first, last, color, nullptr, style, markerSize);
}

std::unique_ptr<platform::Metafile> CWINPlot::MakeRGBCurveMetaFile(const CCurve* curve, int first, int last,
                                                                   int** rows, int style, int markerSize) {
  // Without this check RecordOverlay would take the null table as a request for the plain colour
  // 0.
  if (!rows) return nullptr;
  return RecordOverlay(curve, first, last, 0, rows, style, markerSize);
}

std::unique_ptr<platform::Metafile> CWINPlot::MakeWholeCurveMetaFile(const CCurve* curve, COLORREF color,
                                                                     int style, int markerSize) {
  // A null curve gives last 0 below first 1, so the result is null.
  const int count = curve ? static_cast<int>(curve->Count()) : 0;
  return MakeCurveMetaFile(curve, 1, count, color, style, markerSize);
}

std::unique_ptr<platform::Metafile> CWINPlot::MakeArraysMetaFile(float* x, float* y, int n, COLORREF color,
                                                                 int style, int markerSize) {
  if (!x || !y || n <= 0) return nullptr;
  CVector vx, vy;
  // Elements are numbered 1 to n, as MakeDoubleArraysMetaFile fills them.
  vx.AttachFrom(x, static_cast<std::uint32_t>(n), 1);
  vy.AttachFrom(y, static_cast<std::uint32_t>(n), 1);
  CCurve curve(&vx, &vy);
  return MakeWholeCurveMetaFile(&curve, color, style, markerSize);
}

std::unique_ptr<platform::Metafile> CWINPlot::MakeDoubleArraysMetaFile(const double* x, const double* y,
                                                                       int n, COLORREF color, int style,
                                                                       int markerSize) {
  if (!x || !y || n <= 0) return nullptr;
  float* fx = vector(1, n);
  float* fy = vector(1, n);
  if (!fx || !fy) {
    free_vector(fx, 1, n);
    free_vector(fy, 1, n);
    return nullptr;
  }
  for (int k = 1; k <= n; ++k) {
    fx[k] = static_cast<float>(x[k]);
    fy[k] = static_cast<float>(y[k]);
  }
  auto picture = MakeArraysMetaFile(fx, fy, n, color, style, markerSize);
  // The points were already drawn into the picture, so the temporary floats can go.
  free_vector(fx, 1, n);
  free_vector(fy, 1, n);
  return picture;
}

void CWINPlot::DrawPointLabel(DC& dc, int x, int y, int i, int k) {
  if (i < 0 || i >= nCurves || !pCurves[i] || !pCurves[i]->y) return;
  char label[20];
  if (pCurves[i]->y->FormatLabel(k, label, 20, fLabelScale) <= 0) return;
  dc.MoveTo(x, y);
  // In GDI this mode writes at the current position, hence the MoveTo before it, and advances that
  // position; DrawMarker moves back to the point afterwards.
  dc.SetTextAlign(platform::TA_UPDATECP);
  dc.TextOut(x, y, label);
}
