/*
 * Draws a growing bar directly on a window and can put back the pixels it covered. Place sets the
 * position, saves the background and calls Update, which passes over values not above the last one
 * drawn; RestoreBackground ends the cycle. ProgressLineFeed hands values to Update through a
 * channel that merges waiting ones into their maximum.
 */
#include "plot/progress_line.h"

#include <algorithm>

using platform::DC;

void CProgressLine::Place(platform::DrawingSurface& window, int x, int y) {
  x0 = x;
  x1 = x + length;
  y0 = y;
  y1 = y + height;
  // Must come before any drawing, or the bar itself would be saved as background.
  SaveBackground(window);
  Update(0, window);
}

void CProgressLine::Update(float v, platform::DrawingSurface& window) {
  // The negated test also rejects NaN.
  if (!(v > value)) return;
  window.Draw([&](DC& dc) { UpdateOnDC(v, dc); });
}

void CProgressLine::UpdateOnDC(float v, DC& dc) {
  if (!(v > value)) return;
  value = v;
  // A value beyond the maximum fills the line and no more: pixels past its end were not saved.
  const float share = maximum > 0 ? std::min(value, maximum) / maximum : 1.0f;
  // For length 200, maximum 50 and value 20 the bar ends at x0 + 80.
  const int end = x0 + static_cast<int>(static_cast<float>(length) * share);
  dc.SelectPen(platform::PS_SOLID, 1, backgroundColor);
  for (int row = y0 - 1; row <= y0 + 2; ++row) {
    dc.MoveTo(x0, row);
    dc.LineTo(x1, row);
  }
  if (end <= x0) return;
  dc.SelectPen(platform::PS_SOLID, 1, barColor);
  for (int row = y0 - 1; row <= y0 + 2; ++row) {
    dc.MoveTo(x0, row);
    dc.LineTo(end, row);
  }
}

void CProgressLine::SaveBackground(platform::DrawingSurface& window) {
  savedPixels = window.SavePixels(QRect(QPoint(x0 - 1, y0 - height), QPoint(x1 + 1, y0 + height)));
}

void CProgressLine::RestoreBackground(platform::DrawingSurface& window) {
  if (savedPixels.isNull()) return;
  window.RestorePixels(savedPixels, QPoint(x0 - 1, y0 - height));
}

// Line and window are captured by reference, so both must outlive the channel's use of them.
ProgressLineFeed::ProgressLineFeed(CProgressLine& line, platform::DrawingSurface& window)
    : channel_([&line, &window](const float& v) { line.Update(v, window); },
               [](const float& waiting, const float& published) { return std::max(waiting, published); }) {}
