/*
 * Builds tab-separated text from 1-based arrays, and cuts a plot's recorded picture down to what
 * it draws, for the clipboard. The table builders only return a string; the copy functions add the
 * wait cursor and the hand-over. PlotPictureRect supplies the rectangle to which
 * CopyPlotToClipboard crops the existing recording.
 */
#include "plot/clipboard_export.h"

#include <QPainter>
#include <cstdio>

#include "platform/core/cursors.h"
#include "platform/qt/clipboard.h"
#include "plot/cwinplot.h"

namespace {

void AppendNumber(std::string& out, float value) {
  char cell[32];
  // A long case such as -1.17549e-38 takes 12 characters, so the cell holds the whole number and n
  // is the length written.
  const int n = std::snprintf(cell, sizeof cell, "%g", static_cast<double>(value));
  if (n > 0) out.append(cell, static_cast<std::size_t>(n));
}

}  // namespace

std::string ColumnsTableText(const float* x, const float* const* columns, int first, int last, int n,
                             const int* order, const int* columnLast) {
  std::string text;
  for (int k = first; k <= last; ++k) {
    AppendNumber(text, x[k]);
    for (int j = 1; j <= n; ++j) {
      const int c = order ? order[j] : j;
      text += '\t';
      // The tab is already written, so an empty cell keeps later columns in place. The limit is
      // looked up by the reordered column c, not by position j.
      if (!columnLast || k <= columnLast[c]) AppendNumber(text, columns[c][k]);
    }
    text += '\n';
  }
  return text;
}

std::string ScanColumnsTableText(const float* const* x, const float* const* y, const int* first,
                                 const int* last, int n, const int* order) {
  int rows = 0;
  for (int j = 1; j <= n; ++j) {
    const int s = order ? order[j] : j;
    // Both ends count: first 3 and last 7 make 5 rows. A scan with last below first adds none, as
    // rows starts at 0.
    if (last[s] - first[s] + 1 > rows) rows = last[s] - first[s] + 1;
  }
  std::string text;
  for (int r = 0; r < rows; ++r) {
    for (int j = 1; j <= n; ++j) {
      const int s = order ? order[j] : j;
      if (r < last[s] - first[s] + 1) {
        AppendNumber(text, x[s][first[s] + r]);
        text += '\t';
        AppendNumber(text, y[s][first[s] + r]);
      } else {
        // This tab separates the pair's two empty cells; the one after the branch separates the
        // pairs.
        text += '\t';
      }
      text += j < n ? '\t' : '\n';
    }
  }
  return text;
}

void CopyColumnsToClipboard(const float* x, const float* const* columns, int first, int last, int n,
                            const int* order, const int* columnLast) {
  platform::WaitCursor wait;
  platform::clipboard().setText(ColumnsTableText(x, columns, first, last, n, order, columnLast));
}

void CopyScanColumnsToClipboard(const float* const* x, const float* const* y, const int* first,
                                const int* last, int n, const int* order) {
  platform::WaitCursor wait;
  platform::clipboard().setText(ScanColumnsTableText(x, y, first, last, n, order));
}

QRectF PlotPictureRect(const CWINPlot* plot) {
  if (!plot || !plot->hMetaFile || plot->hMetaFile->IsEmpty()) return QRectF();
  const QRectF drawn = plot->hMetaFile->DrawnRect();
  if (drawn.isEmpty()) return QRectF();
  const QRectF canvas(QPointF(0, 0), QSizeF(plot->hMetaFile->Extent()));
  // The margin may reach past the canvas, so it is cut back: a left edge at 2 becomes -6, then 0.
  // Rounding outwards keeps fractional edges inside.
  return drawn.adjusted(-kPlotPictureMargin, -kPlotPictureMargin, kPlotPictureMargin, kPlotPictureMargin)
      .intersected(canvas)
      .toAlignedRect();
}

bool CopyPlotToClipboard(const CWINPlot* plot) {
  if (!plot || !plot->hMetaFile || plot->hMetaFile->IsEmpty()) return false;
  // The plot alone, not the whole window's canvas on which it sits (a pane's plot covers only a
  // band of it): its frame, ticks, labels and texts, with a small white margin, in the canvas's
  // mapping.
  const QRect own = PlotPictureRect(plot).toRect();
  // Without a drawn extent to cut to, the recording goes out whole.
  if (own.isEmpty()) {
    platform::clipboard().setPicture(*plot->hMetaFile, kPlotPictureSize);
    return true;
  }
  platform::Metafile cropped;
  {
    // The inner block ends the recorder's life before cropped is handed to the clipboard.
    platform::MetafileRecorder recorder(cropped, own.width(), own.height());
    QPainter& p = recorder.dc().painter();
    p.setClipRect(QRect(QPoint(0, 0), own.size()));
    // The shift brings the rectangle's corner to the origin: with left = 100, x = 130 lands at 30.
    p.drawPicture(-own.left(), -own.top(), plot->hMetaFile->Picture());
  }
  platform::clipboard().setPicture(cropped, kPlotPictureSize);
  return true;
}
