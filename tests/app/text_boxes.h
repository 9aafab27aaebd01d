#pragma once
// Readers of a plot's recording for the tests of what the window shows: the boxes of its texts,
// and whether a box meets a drawn line or shape.  Logical canvas units (plot/cwinplot.h).

#include <QRectF>
#include <cmath>
#include <string>
#include <vector>

#include "platform/qt/dc.h"
#include "plot/cwinplot.h"

namespace textboxes {

using Prims = std::vector<platform::Primitive>;
using Kind = platform::Primitive::Kind;

// What the plot draws, recorded as it renders now.
inline Prims Recording(CWINPlot& plot) {
  Prims log;
  plot.pDrawLog = &log;
  plot.MakeMetaFile();
  plot.pDrawLog = nullptr;
  return log;
}

inline Prims Texts(const Prims& log) {
  Prims out;
  for (const auto& p : log)
    if (p.kind == Kind::Text && !p.text.empty()) out.push_back(p);
  return out;
}

inline const platform::Primitive* Text(const Prims& log, const std::string& text) {
  for (const auto& p : log)
    if (p.kind == Kind::Text && p.text == text) return &p;
  return nullptr;
}

// The segment a-b passes through the box (points every quarter unit, the box's edges included).
inline bool SegmentMeets(const QRectF& box, QPointF a, QPointF b) {
  const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
  const int steps = std::max(1, static_cast<int>(std::ceil(length * 4)));
  for (int k = 0; k <= steps; ++k) {
    const QPointF p = a + (b - a) * (static_cast<double>(k) / steps);
    if (p.x() >= box.left() && p.x() <= box.right() && p.y() >= box.top() && p.y() <= box.bottom())
      return true;
  }
  return false;
}

// A drawn line, outline or shape of the recording meets the box: lines by their path, rectangles by
// their edges (a hollow frame around the box does not meet it) or, filled, by their area; ellipses
// and polygons by their bounding box; texts by their box.
inline bool Meets(const platform::Primitive& p, const QRectF& box) {
  switch (p.kind) {
    case Kind::Line:
    case Kind::Polyline:
      for (std::size_t k = 1; k < p.points.size(); ++k)
        if (SegmentMeets(box, p.points[k - 1], p.points[k])) return true;
      return false;
    case Kind::Rectangle: {
      const QRectF r = QRectF(p.points[0], p.points[1]).normalized();
      if (p.fill.isValid() && p.fill != QColor(255, 255, 255)) return r.intersects(box);
      if (!p.outlined) return false;
      return SegmentMeets(box, r.topLeft(), r.topRight()) ||
             SegmentMeets(box, r.topRight(), r.bottomRight()) ||
             SegmentMeets(box, r.bottomRight(), r.bottomLeft()) ||
             SegmentMeets(box, r.bottomLeft(), r.topLeft());
    }
    case Kind::Ellipse:
    case Kind::Polygon:
    case Kind::FillRect: {
      QRectF r(p.points[0], QSizeF(0, 0));
      for (const QPointF& q : p.points) r = r.united(QRectF(q, QSizeF(0, 0)));
      return r.normalized().adjusted(-0.5, -0.5, 0.5, 0.5).intersects(box);
    }
    case Kind::Pixel:
      return box.contains(p.points[0]);
    case Kind::Text:
      return p.bounds.intersects(box);
    default:
      return false;
  }
}

// The box of all the recording draws.
inline QRectF Reach(const Prims& log) {
  QRectF all;
  for (const auto& p : log) {
    QRectF r;
    if (p.kind == Kind::Text) {
      r = p.bounds;
    } else if (p.kind != Kind::Picture) {
      for (const QPointF& q : p.points)
        r = r.isNull() ? QRectF(q, QSizeF(1, 1)) : r.united(QRectF(q, QSizeF(1, 1)));
    }
    if (!r.isNull()) all = all.isNull() ? r : all.united(r);
  }
  return all;
}

}  // namespace textboxes
