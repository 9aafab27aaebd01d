/*
 * Rates a colour's contrast on white and darkens it in steps until it passes; CurveInk applies
 * this to everything but white.
 */
#include "plot/legible_colors.h"

#include <cmath>

double ContrastOnWhite(platform::COLORREF colour) {
  auto linear = [](int c) {
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  const QColor c = platform::ColorFromRef(colour);
  const double luminance = 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
  return 1.05 / (luminance + 0.05);
}

platform::COLORREF LegibleOnWhite(platform::COLORREF colour) {
  const QColor c = platform::ColorFromRef(colour);
  // Going down from 100 percent finds the lightest shade that passes. Pure yellow fails at 62
  // percent (158, 158, 0) and is returned at 60 as (153, 153, 0).
  for (int percent = 100; percent >= 0; percent -= 2) {
    const platform::COLORREF shade =
        platform::RGB(c.red() * percent / 100, c.green() * percent / 100, c.blue() * percent / 100);
    if (ContrastOnWhite(shade) >= 3.0) return shade;
  }
  return platform::RGB(0, 0, 0);
}

platform::COLORREF CurveInk(platform::COLORREF colour) {
  // The mask ignores the top byte, so only the three colour components decide.
  if ((colour & 0xFFFFFF) == 0xFFFFFF) return colour;
  return LegibleOnWhite(colour);
}
