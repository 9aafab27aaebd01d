#pragma once
// Logical units of the main window to pixels of its client area.  The window's pictures map a
// logical extent of 1400 x 1000 onto the client area below its report band (the single-precision
// product of the aspect 1.4 and the unit 1000 is 1400; the plot canvas inside it is 1399 wide), y
// growing downward; a logical position becomes the pixel floor(x W / 1400), T + floor(y (H - T) / 1000)
// of a client W x H pixels whose band is T pixels high, 0 when that size is not positive.  The marker
// lines, the on-screen buttons' saved pixels and the residual bitmap all place themselves by this
// rule.

#include <QRectF>
#include <algorithm>
#include <cmath>

// The client rows above the canvas: the band that the main window keeps for its status texts and
// fit report while it shows its panes (app/status_texts.h); 0 when the canvas fills the client area.
// Set by the window's full paint, read by every conversion below until the next one.
extern int nCanvasTop;

inline int ClientPixelX(double logicalX, double width) {
  return width > 0 ? static_cast<int>(std::floor(logicalX * width / 1400.0)) : 0;
}
inline int ClientPixelY(double logicalY, double height) {
  const double h = height - nCanvasTop;
  return height > 0 && h > 0 ? nCanvasTop + static_cast<int>(std::floor(logicalY * h / 1000.0)) : 0;
}
// The part of a client of this size that the canvas covers.
inline QRectF CanvasRect(double width, double height) {
  return QRectF(0, nCanvasTop, width, std::max(0.0, height - nCanvasTop));
}
