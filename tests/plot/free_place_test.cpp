// The search for a free place inside a plot: drawn primitives occupy the cells they pass through,
// and a rectangle is placed only where nothing is drawn, nearest to the corner asked for.

#include "plot/free_place.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

#include "plot/cwinplot.h"
#include "tests/app/text_boxes.h"
#include "tests/plot/plot_test_util.h"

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

// A pane full of curves (a zigzag from its bottom to its top every few units): no size of the inset
// finds room, so the pane's y range grows upward and the inset, with its tick labels and titles,
// stands in the freed upper part, clear of everything the pane draws.
TEST(FreePlace, AFullPaneGrowsUpwardToLeaveTheInsetItsPlace) {
  std::vector<float> zx, zy;
  for (int k = 0; k <= 200; ++k) {
    zx.push_back(static_cast<float>(k));
    zy.push_back(k % 2 ? 1.0f : 0.0f);
  }
  auto zigzag = plottest::MakeCurve(zx, zy);
  CWINPlot host;
  host.SetPlotRect(50, 75, 475, 975);
  host.AddCurve(&zigzag->curve);
  host.SetCurveStyle(0, -1);
  host.FullScale();
  const float span = host.yMax - host.yMin;
  auto shape = plottest::MakeCurve({-0.1f, 0.0f, 0.1f}, {-0.3f, 0.0f, 0.6f});
  CWINPlot inset;
  inset.AddCurve(&shape->curve);
  inset.SetXLabel("radius");
  inset.SetYLabel("relative signal of last scan");
  inset.SetBackgroundBox(false);
  ASSERT_TRUE(PlaceInsetInside(host, inset, {QSize(280, 210), QSize(200, 125)}));
  EXPECT_GT(host.yMax - host.yMin, 1.5f * span);
  const textboxes::Prims drawn = textboxes::Recording(host);
  const QRectF reach = textboxes::Reach(textboxes::Recording(inset));
  EXPECT_GT(reach.left(), host.nLeft);
  EXPECT_LT(reach.right(), host.nRight);
  EXPECT_GT(reach.top(), host.nTop);
  EXPECT_LT(reach.bottom(), host.MapY(1.0f)) << "above the curves";
  for (const auto& p : drawn) EXPECT_FALSE(textboxes::Meets(p, reach));
  // To look at: the pane with its inset.
  QImage image = host.hMetaFile->Render(QSize(1000, 720));
  {
    QPainter painter(&image);
    inset.hMetaFile->Play(painter, QRectF(0, 0, 1000, 720));
  }
  image.save(RAVLEN_TEST_OUTPUT_DIR "/inset-over-a-full-pane.png");
}

}  // namespace
