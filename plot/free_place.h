#pragma once
// Where a small picture (an inset plot with its labels) can stand inside a plot without covering
// what the plot draws: the recorded primitives of the plot (curves, markers, legends) are marked
// on a grid of canvas cells, and rectangles are tested against it.
//
// GUI thread only (it reads recordings of the plot module).  Units: logical canvas units of
// plot/cwinplot.h, y growing downward.

#include <QRect>
#include <QRectF>
#include <optional>
#include <vector>

#include "platform/qt/dc.h"

class CWINPlot;

class CanvasOccupancy {
 public:
  // An empty occupancy over area (logical units); nothing outside it is ever free.
  explicit CanvasOccupancy(const QRect& area);

  // Marks what the primitive covers: its text box, the cells a line or polyline passes through
  // (and their neighbours, for the width of a pen), the box of a rectangle, ellipse, polygon or
  // image, a pixel.  Pictures (played recordings) mark nothing.
  void Mark(const platform::Primitive& p);
  void MarkRect(const QRectF& r);

  // True when r lies inside the area and no marked cell meets it.
  bool Free(const QRect& r) const;

 private:
  void MarkCell(int cx, int cy);
  void MarkSegment(QPointF a, QPointF b);
  void Finish() const;

  QRect area_;
  int columns_ = 0, rows_ = 0;
  std::vector<unsigned char> marked_;
  // Summed counts over the cells above and left (rows_ + 1) x (columns_ + 1), made on demand.
  mutable std::vector<int> sums_;
  mutable bool dirty_ = true;
};

// The first free place for a rectangle of size within the occupancy's area, searched on a grid of
// step units, the one whose top-right corner lies nearest to preferredTopRight; none when no
// place is free.
std::optional<QRect> FindFreePlace(const CanvasOccupancy& occupancy, const QRect& area, QSize size,
                                   QPoint preferredTopRight, int step = 4);

// Places inset inside host's frame where nothing host draws is (curves, markers, legends), with
// the inset's own labels and titles and a small gap around them: the largest of sizes (layout
// units: the frame's width and height) that finds room, nearest to the upper right.  When none
// does, host's y range grows upward (to 1.6, 2.2, at most 3 times its span, its ranges then fixed)
// so that its curves keep to the lower part and leave the upper part to the inset.  Both plots are
// rendered.  False, with host's ranges as they were, when even that leaves no room.
bool PlaceInsetInside(CWINPlot& host, CWINPlot& inset, const std::vector<QSize>& sizes);
