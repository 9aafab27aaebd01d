// The search for a free place inside a plot: drawn primitives occupy the cells they pass through,
// and a rectangle is placed only where nothing is drawn, nearest to the corner asked for.

#include "plot/free_place.h"

#include <gtest/gtest.h>

namespace {

using Kind = platform::Primitive::Kind;

platform::Primitive Line(QPointF a, QPointF b) {
  return platform::Primitive{Kind::Line, {a, b}, {}, {}, 0, {}, {}};
}

platform::Primitive Text(QRectF box) {
  platform::Primitive p{Kind::Text, {box.topLeft()}, "legend", {}, 0, {}, {}};
  p.bounds = box;
  return p;
}

// A diagonal line across a 200 x 100 area leaves the two triangles beside it free; a 40 x 20 box
// finds its place in the upper right triangle, at the corner asked for, and none fits across it.
TEST(FreePlace, ADiagonalLineLeavesTheCornersFree) {
  const QRect area(0, 0, 200, 100);
  CanvasOccupancy occupancy(area);
  occupancy.Mark(Line(QPointF(0, 0), QPointF(199, 99)));
  EXPECT_FALSE(occupancy.Free(QRect(90, 40, 20, 20))) << "on the line";
  EXPECT_TRUE(occupancy.Free(QRect(150, 0, 40, 20)));
  EXPECT_TRUE(occupancy.Free(QRect(0, 70, 40, 20)));
  EXPECT_FALSE(occupancy.Free(QRect(190, 0, 40, 20))) << "beyond the area";
  const auto place = FindFreePlace(occupancy, area, QSize(40, 20), QPoint(199, 0), 1);
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->topRight(), QPoint(199, 0));
  EXPECT_FALSE(FindFreePlace(occupancy, area, QSize(150, 60), QPoint(199, 0), 1).has_value());
}

// A text occupies its whole box, one unit beside it stays free; an emptied area has no place for
// a box larger than itself.
TEST(FreePlace, TextBoxesAreObstaclesToTheUnit) {
  const QRect area(100, 50, 300, 200);
  CanvasOccupancy occupancy(area);
  occupancy.Mark(Text(QRectF(150, 60, 80, 18)));
  EXPECT_FALSE(occupancy.Free(QRect(229, 77, 10, 10)));
  EXPECT_TRUE(occupancy.Free(QRect(231, 60, 10, 10)));
  EXPECT_TRUE(occupancy.Free(QRect(150, 79, 10, 10)));
  EXPECT_FALSE(FindFreePlace(occupancy, area, QSize(301, 10), QPoint(399, 50)).has_value());
}

}  // namespace
