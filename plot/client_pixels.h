#pragma once
// Logical units of the main window to pixels of its client area.  The window's pictures map a
// logical extent of 1400 x 1000 onto the whole client area (the single-precision product of the
// aspect 1.4 and the unit 1000 is 1400; the plot canvas inside it is 1399 wide), y growing
// downward; a logical position becomes the pixel floor(x W / 1400), floor(y H / 1000) of a client
// W x H pixels, 0 when that size is not positive.  The marker lines, the on-screen buttons' saved
// pixels and the residual bitmap all place themselves by this rule.

#include <cmath>

inline int ClientPixelX(double logicalX, double width) {
  return width > 0 ? static_cast<int>(std::floor(logicalX * width / 1400.0)) : 0;
}
inline int ClientPixelY(double logicalY, double height) {
  return height > 0 ? static_cast<int>(std::floor(logicalY * height / 1000.0)) : 0;
}
