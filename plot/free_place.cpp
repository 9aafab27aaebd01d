#include "plot/free_place.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/cwinplot.h"
#include "plot/globals.h"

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

namespace {

// What a plot draws, recorded into its metafile as it renders (a log the caller may have attached
// receives the primitives too).
std::vector<platform::Primitive> RecordDrawn(CWINPlot& plot) {
  std::vector<platform::Primitive> drawn;
  std::vector<platform::Primitive>* attached = plot.pDrawLog;
  plot.pDrawLog = &drawn;
  plot.MakeMetaFile();
  plot.pDrawLog = attached;
  if (attached) attached->insert(attached->end(), drawn.begin(), drawn.end());
  return drawn;
}

// The box of everything a recording drew (text boxes, line ends, shapes), in canvas units.
QRectF DrawnBox(const std::vector<platform::Primitive>& drawn) {
  QRectF box;
  for (const platform::Primitive& p : drawn) {
    if (p.kind == platform::Primitive::Kind::Picture) continue;
    QRectF r = p.kind == platform::Primitive::Kind::Text ? p.bounds : QRectF();
    for (const QPointF& q : p.points)
      if (p.kind != platform::Primitive::Kind::Text)
        r = r.isNull() ? QRectF(q, QSizeF(1, 1)) : r.united(QRectF(q, QSizeF(1, 1)));
    if (!r.isNull()) box = box.isNull() ? r : box.united(r);
  }
  return box;
}

// Clear space between the inset (with its labels and titles) and anything of the host.
constexpr int kInsetGap = 6;

// Tries every size, largest first, in the part of the host's frame that its curves, markers and
// legends leave free; places the inset there.  False when no size finds room.
bool PlaceInFreeRoom(CWINPlot& host, CWINPlot& inset, const std::vector<QSize>& sizes) {
  const QRect frame(QPoint(host.nLeft, host.nTop), QPoint(host.nRight, host.nBottom));
  const QRect inside = frame.adjusted(2, 2, -2, -2);
  CanvasOccupancy occupancy(inside);
  for (const platform::Primitive& p : RecordDrawn(host)) {
    // The background box and the frame enclose the whole pane; they are no obstacle.
    if (p.kind == platform::Primitive::Kind::Rectangle && p.points.size() == 2 &&
        QRectF(p.points[0], p.points[1]).normalized().contains(QRectF(frame)))
      continue;
    occupancy.Mark(p);
  }
  for (const QSize size : sizes) {
    // The inset's reach beyond its frame (tick labels, titles), found by drawing it once.
    inset.SetPlotRect(60, 650, 60 + size.height(), 650 + size.width());
    inset.FullScale();
    const QRectF reach = DrawnBox(RecordDrawn(inset));
    const QRect own(QPoint(inset.nLeft, inset.nTop), QPoint(inset.nRight, inset.nBottom));
    const int marginLeft = own.left() - static_cast<int>(std::floor(reach.left())) + kInsetGap;
    const int marginTop = own.top() - static_cast<int>(std::floor(reach.top())) + kInsetGap;
    const int marginRight = static_cast<int>(std::ceil(reach.right())) - own.right() + kInsetGap;
    const int marginBottom = static_cast<int>(std::ceil(reach.bottom())) - own.bottom() + kInsetGap;
    const QSize footprint(own.width() + std::max(0, marginLeft) + std::max(0, marginRight) + 2,
                          own.height() + std::max(0, marginTop) + std::max(0, marginBottom) + 2);
    const std::optional<QRect> place =
        FindFreePlace(occupancy, inside, footprint, QPoint(inside.right(), inside.top()));
    if (!place) continue;
    // The frame in layout units (its left rounded up, so that the truncation of SetPlotRect keeps
    // it inside the free place).
    const int left = static_cast<int>(std::ceil((place->left() + std::max(0, marginLeft) + 1) / xPlotAspect));
    const int top = place->top() + std::max(0, marginTop) + 1;
    inset.SetPlotRect(top, left, top + size.height(), left + size.width());
    inset.FullScale();
    const QRectF drawn = DrawnBox(RecordDrawn(inset));
    const QRect needed =
        drawn.toAlignedRect().adjusted(-kInsetGap / 2, -kInsetGap / 2, kInsetGap / 2, kInsetGap / 2);
    if (occupancy.Free(needed)) return true;
  }
  return false;
}

}  // namespace

bool PlaceInsetInside(CWINPlot& host, CWINPlot& inset, const std::vector<QSize>& sizes) {
  if (PlaceInFreeRoom(host, inset, sizes)) return true;
  const float xmin = host.xMin, xmax = host.xMax, ymin = host.yMin, ymax = host.yMax;
  const int fixedX = host.bFixedX, fixedY = host.bFixedY;
  for (const float room : {1.6f, 2.2f, 3.0f}) {
    host.SetRange(xmin, xmax, ymin, ymin + (ymax - ymin) * room);
    if (PlaceInFreeRoom(host, inset, sizes)) return true;
  }
  host.SetRange(xmin, xmax, ymin, ymax);
  host.bFixedX = fixedX;
  host.bFixedY = fixedY;
  host.MakeMetaFile();
  return false;
}
