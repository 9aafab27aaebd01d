#pragma once
// The main window's canvas as its paint maps it, for tests that look at pixels: the 1400 x 1000
// logical units (the plots' 1399-wide canvas inside them) stretched over the client area below the
// band the window keeps for its status texts (CommandWindow::ClientRectF, as the last paint left
// it).  A test that reads a pane's pixels, or clicks at a place in a pane, maps through here rather
// than taking logical units for client rows.

#include <QPoint>
#include <QRectF>
#include <cmath>

#include "app/command_window.h"
#include "platform/qt/metafile.h"
#include "plot/cwinplot.h"

namespace canvasmap {

// The client pixel of a logical position of the window (1400 x 1000 units).
inline int PixelX(const CommandWindow& w, double logicalX) {
  const QRectF c = w.ClientRectF();
  return static_cast<int>(std::floor(c.left() + logicalX * c.width() / 1400.0));
}
inline int PixelY(const CommandWindow& w, double logicalY) {
  const QRectF c = w.ClientRectF();
  return static_cast<int>(c.top()) + static_cast<int>(std::floor(logicalY * c.height() / 1000.0));
}
inline QPoint Pixel(const CommandWindow& w, double logicalX, double logicalY) {
  return QPoint(PixelX(w, logicalX), PixelY(w, logicalY));
}
// The logical position of a client pixel (not rounded).
inline double LogicalX(const CommandWindow& w, double pixelX) {
  const QRectF c = w.ClientRectF();
  return c.width() > 0 ? (pixelX - c.left()) * 1400.0 / c.width() : 0.0;
}
inline double LogicalY(const CommandWindow& w, double pixelY) {
  const QRectF c = w.ClientRectF();
  return c.height() > 0 ? (pixelY - c.top()) * 1000.0 / c.height() : 0.0;
}
// The client rectangle of a logical rectangle (corners mapped as above).
inline QRect PixelRect(const CommandWindow& w, const QRectF& logical) {
  return QRect(Pixel(w, logical.left(), logical.top()), Pixel(w, logical.right(), logical.bottom()));
}
// The client pixel of a point of a plot's canvas (CWINPlot::MapX and MapY units, the canvas
// 1399 x 1000 played onto the window's canvas rectangle).
inline QPoint PlotPixel(const CommandWindow& w, double canvasX, double canvasY) {
  const QRectF c = w.ClientRectF();
  return QPoint(static_cast<int>(c.left() + canvasX * c.width() / platform::kCanvasWidth),
                static_cast<int>(c.top() + canvasY * c.height() / platform::kCanvasHeight));
}
// The client pixel of a data point (x, y) of a plot.
inline QPoint DataPixel(const CommandWindow& w, const CWINPlot& plot, float x, float y) {
  return PlotPixel(w, plot.MapX(x), plot.MapY(y));
}

}  // namespace canvasmap
