#include "plot/free_place.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// One cell per canvas unit: markers of a few units and one-unit lines are kept apart.
constexpr int kCell = 1;
}  // namespace

CanvasOccupancy::CanvasOccupancy(const QRect& area) : area_(area) {
  columns_ = std::max(0, area.width() / kCell + 1);
  rows_ = std::max(0, area.height() / kCell + 1);
  marked_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);
}

void CanvasOccupancy::MarkCell(int cx, int cy) {
  if (cx < 0 || cy < 0 || cx >= columns_ || cy >= rows_) return;
  marked_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(cx)] =
      1;
  dirty_ = true;
}

void CanvasOccupancy::MarkRect(const QRectF& r) {
  const QRectF n = r.normalized();
  const int x0 = static_cast<int>(std::floor((n.left() - area_.left()) / kCell));
  const int x1 = static_cast<int>(std::floor((n.right() - area_.left()) / kCell));
  const int y0 = static_cast<int>(std::floor((n.top() - area_.top()) / kCell));
  const int y1 = static_cast<int>(std::floor((n.bottom() - area_.top()) / kCell));
  for (int cy = std::max(0, y0); cy <= std::min(rows_ - 1, y1); ++cy)
    for (int cx = std::max(0, x0); cx <= std::min(columns_ - 1, x1); ++cx) MarkCell(cx, cy);
}

void CanvasOccupancy::MarkSegment(QPointF a, QPointF b) {
  // Steps of half a cell along the segment; each point marks its cell and the neighbours (a pen
  // of one unit may fall on either side of the exact line).
  const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
  if (!std::isfinite(length)) return;
  const int steps = std::max(1, static_cast<int>(std::ceil(length * 2.0 / kCell)));
  for (int k = 0; k <= steps; ++k) {
    const double t = static_cast<double>(k) / steps;
    const QPointF p = a + (b - a) * t;
    MarkRect(QRectF(p.x() - 1, p.y() - 1, 2, 2));
  }
}

void CanvasOccupancy::Mark(const platform::Primitive& p) {
  using Kind = platform::Primitive::Kind;
  switch (p.kind) {
    case Kind::Text:
      MarkRect(p.bounds);
      break;
    case Kind::Line:
    case Kind::Polyline:
      for (std::size_t k = 1; k < p.points.size(); ++k) MarkSegment(p.points[k - 1], p.points[k]);
      if (p.points.size() == 1) MarkRect(QRectF(p.points[0], QSizeF(1, 1)));
      break;
    case Kind::Polygon:
    case Kind::Rectangle:
    case Kind::Ellipse:
    case Kind::FillRect:
    case Kind::Image: {
      if (p.points.empty()) break;
      QRectF box(p.points[0], QSizeF(0, 0));
      for (const QPointF& q : p.points) box = box.united(QRectF(q, QSizeF(0, 0)));
      MarkRect(box.adjusted(-1, -1, 1, 1));
      break;
    }
    case Kind::Pixel:
      if (!p.points.empty()) MarkRect(QRectF(p.points[0], QSizeF(1, 1)));
      break;
    case Kind::Picture:
      break;
  }
}

void CanvasOccupancy::Finish() const {
  if (!dirty_) return;
  const std::size_t w = static_cast<std::size_t>(columns_) + 1;
  sums_.assign(w * (static_cast<std::size_t>(rows_) + 1), 0);
  for (int cy = 0; cy < rows_; ++cy)
    for (int cx = 0; cx < columns_; ++cx) {
      const std::size_t y = static_cast<std::size_t>(cy), x = static_cast<std::size_t>(cx);
      sums_[(y + 1) * w + x + 1] = marked_[y * static_cast<std::size_t>(columns_) + x] +
                                   sums_[y * w + x + 1] + sums_[(y + 1) * w + x] - sums_[y * w + x];
    }
  dirty_ = false;
}

bool CanvasOccupancy::Free(const QRect& r) const {
  if (!area_.contains(r)) return false;
  Finish();
  const std::size_t w = static_cast<std::size_t>(columns_) + 1;
  const std::size_t x0 = static_cast<std::size_t>((r.left() - area_.left()) / kCell);
  const std::size_t x1 = static_cast<std::size_t>((r.right() - area_.left()) / kCell) + 1;
  const std::size_t y0 = static_cast<std::size_t>((r.top() - area_.top()) / kCell);
  const std::size_t y1 = static_cast<std::size_t>((r.bottom() - area_.top()) / kCell) + 1;
  return sums_[y1 * w + x1] - sums_[y0 * w + x1] - sums_[y1 * w + x0] + sums_[y0 * w + x0] == 0;
}

std::optional<QRect> FindFreePlace(const CanvasOccupancy& occupancy, const QRect& area, QSize size,
                                   QPoint preferredTopRight, int step) {
  std::optional<QRect> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  step = std::max(1, step);
  for (int top = area.top(); top + size.height() - 1 <= area.bottom(); top += step)
    for (int left = area.left(); left + size.width() - 1 <= area.right(); left += step) {
      const QRect r(QPoint(left, top), size);
      const double d = std::hypot(r.right() - preferredTopRight.x(), r.top() - preferredTopRight.y());
      if (d >= bestDistance || !occupancy.Free(r)) continue;
      best = r;
      bestDistance = d;
    }
  return best;
}
