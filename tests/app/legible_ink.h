#pragma once
// What a rendered view draws that cannot be told from the white plot: the strokes (lines, points,
// outlined shapes) of the plots and their overlays, and every text, whose contrast on white is
// below 3:1 (WCAG relative luminance).  White is left out: a curve drawn in the background's colour
// is hidden on purpose.  Strokes that the window's paint or its direct drawing made (marker lines,
// cursors) are not curves and are left out too.

#include <string>
#include <vector>

#include "platform/qt/dc.h"
#include "plot/legible_colors.h"

namespace legible {

inline std::vector<std::string> IllegibleInk(const std::vector<platform::Primitive>& log) {
  using Kind = platform::Primitive::Kind;
  std::vector<std::string> found;
  for (const platform::Primitive& p : log) {
    const bool text = p.kind == Kind::Text;
    const bool stroke =
        p.kind == Kind::Line || p.kind == Kind::Polyline || p.kind == Kind::Pixel ||
        ((p.kind == Kind::Rectangle || p.kind == Kind::Ellipse || p.kind == Kind::Polygon) && p.outlined);
    if (!text && !(stroke && p.origin == platform::Primitive::Origin::Other)) continue;
    if (p.color == QColor(255, 255, 255)) continue;
    const double contrast = ContrastOnWhite(platform::RGB(p.color.red(), p.color.green(), p.color.blue()));
    if (contrast < 3.0)
      found.push_back(
          (text ? "text \"" + p.text + "\"" : "stroke " + std::to_string(static_cast<int>(p.kind))) + " in " +
          p.color.name().toStdString() + " (" + std::to_string(contrast) + ":1)");
  }
  return found;
}

// The count and the first few of them, for a failure message.
inline std::string Summary(const std::vector<std::string>& found) {
  std::string text = std::to_string(found.size()) + " drawn illegibly:";
  for (std::size_t i = 0; i < found.size() && i < 6; ++i) text += "\n  " + found[i];
  return text;
}

}  // namespace legible
