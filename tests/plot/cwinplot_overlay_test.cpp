// Overlay pictures: single curves drawn in a plot's current mapping for playing over its picture,
// and point labels.

#include <gtest/gtest.h>

#include "numerics/nrutil.h"
#include "plot/cwinplot.h"
#include "tests/plot/plot_test_util.h"

using plottest::FindText;
using plottest::Kind;
using plottest::MakeCurve;
using plottest::Prims;
using plottest::Rgb;
using plottest::WithColor;

namespace {

// A placed plot over x 0..101, y 0..2 and a 100-point curve at y = 1.
struct Fixture {
  Fixture() {
    std::vector<float> xs, ys;
    for (int k = 1; k <= 100; ++k) xs.push_back(static_cast<float>(k)), ys.push_back(1.0f);
    curve = MakeCurve(xs, ys);
    plot.SetPlotRect(50, 75, 475, 975);
    plot.AddCurve(&curve->curve);
    plot.SetRange(0, 101, 0, 2);
    // The log is attached last, so whatever AddCurve and SetRange record stays out of it and it
    // starts empty.
    plot.pDrawLog = &log;
  }
  // The 1-based numbers of the points an overlay drew as squares (style 9).
  std::vector<int> SquaresDrawn() const {
    std::vector<int> points;
    for (const auto& p : WithColor(log, Kind::Rectangle, Rgb(0, 0, 255))) {
      // A square is logged by two opposite corners lying equally far from the point, so half their
      // sum is the point's mapped x. The exact comparison finds a single point because the points
      // stand about 12 units apart: some 1260 units of frame width for 101 units of x.
      const double centre = (p.points[0].x() + p.points[1].x()) / 2;
      for (int k = 1; k <= 100; ++k)
        if (plot.MapX(static_cast<float>(k)) == centre) points.push_back(k);
    }
    return points;
  }
  CWINPlot plot;
  std::unique_ptr<plottest::TestCurve> curve;
  Prims log;
};

// Both ends are included: Range(5, 6) is {5, 6}. With b below a the list is empty.
std::vector<int> Range(int a, int b) {
  std::vector<int> v;
  for (int k = a; k <= b; ++k) v.push_back(k);
  return v;
}

}  // namespace

TEST(CWINPlotOverlay, PointRanges) {
  struct Case {
    int first, last;
    std::vector<int> drawn;
  } cases[] = {
      {5, 5, Range(5, 100)},     // last not beyond first + 1: to the end
      {5, 6, Range(5, 6)},       //
      {5, 40, Range(5, 40)},     //
      {1, 3, Range(1, 3)},       //
      {99, 100, Range(1, 100)},  // a first within the last two points: from the beginning
      {10, 500, Range(10, 100)},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps squares of earlier overlays out of the log.
    Fixture f;
    auto overlay = f.plot.MakeCurveMetaFile(&f.curve->curve, c.first, c.last, RGB(0, 0, 255), 9, 3);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(f.SquaresDrawn(), c.drawn) << c.first << ".." << c.last;
  }
  Fixture f;
  // A last point before the first gives no picture at all, whereas equal ends run to the end of
  // the curve.
  EXPECT_EQ(f.plot.MakeCurveMetaFile(&f.curve->curve, 6, 5, RGB(0, 0, 255), 9, 3), nullptr);
  EXPECT_TRUE(f.log.empty());
}

TEST(CWINPlotOverlay, PointsOutsideTheRangesBreakTheLineAndLeaveThePlotUnchanged) {
  Fixture f;
  f.curve->y.data[49] = 5;  // point 50 above the plot's y range
  // The overlay is drawn with marker size 0, which must not stay behind as the plot's own size.
  const int markerSize = f.plot.nMarkerSize;
  auto overlay = f.plot.MakeWholeCurveMetaFile(&f.curve->curve, RGB(0, 0, 255), -1, 0);
  ASSERT_NE(overlay, nullptr);
  // 99 segments of a whole line, less the two into and out of point 50.
  EXPECT_EQ(WithColor(f.log, Kind::Line, Rgb(0, 0, 255)).size(), 97u);
  EXPECT_EQ(f.plot.nMarkerSize, markerSize);
  // The value 5 lies above the range, yet yMax stays 2: an overlay never widens the scale, or it
  // would no longer fit the picture it is played over.
  EXPECT_EQ(f.plot.yMax, 2);

  // Recordings append to the log, so it is emptied before the next overlay is checked.
  f.log.clear();
  for (int k = 0; k < 100; ++k) f.curve->y.data[k] = -3;
  overlay = f.plot.MakeWholeCurveMetaFile(&f.curve->curve, RGB(0, 0, 255), -1, 0);
  ASSERT_NE(overlay, nullptr);  // an empty but valid picture
  EXPECT_TRUE(f.log.empty());
}

TEST(CWINPlotOverlay, OverlayDrawsInTheColourAtThePlotsPlace) {
  Fixture f;
  auto overlay = f.plot.MakeCurveMetaFile(&f.curve->curve, 10, 20, RGB(0, 0, 255), 19, 0);
  ASSERT_NE(overlay, nullptr);
  // Rendered at the canvas size of 1399 x 1000, one pixel is one plot unit, so MapX and MapY give
  // pixel positions directly. Point 15 lies within 10..20 and is blue; point 30 was not drawn and
  // stays white.
  const QImage img = overlay->Render(QSize(1399, 1000));
  EXPECT_EQ(img.pixelColor(f.plot.MapX(15), f.plot.MapY(1)), Rgb(0, 0, 255));
  EXPECT_EQ(img.pixelColor(f.plot.MapX(30), f.plot.MapY(1)), Rgb(255, 255, 255));
}

TEST(CWINPlotOverlay, StylesWithoutOverlayMarkers) {
  Fixture f;
  f.plot.MakeCurveMetaFile(&f.curve->curve, 1, 10, RGB(0, 0, 255), 15, 4);
  const auto rings = WithColor(f.log, Kind::Ellipse, Rgb(0, 0, 255));
  ASSERT_EQ(rings.size(), 10u);
  // An invalid fill colour means an open circle.
  EXPECT_FALSE(rings[0].fill.isValid());
  // In a plot's own picture styles 4 and 21 give point labels and histogram bars; in an overlay
  // they leave no mark.
  for (int style : {4, 21}) {
    f.log.clear();
    f.plot.MakeCurveMetaFile(&f.curve->curve, 1, 10, RGB(0, 0, 255), style, 4);
    EXPECT_TRUE(f.log.empty()) << "style " << style;  // moves only
  }
  // With the plot's connect flag, markers are joined by lines.
  f.plot.ToggleConnectPoints();
  f.log.clear();
  f.plot.MakeCurveMetaFile(&f.curve->curve, 1, 10, RGB(0, 0, 255), 9, 4);
  // Ten points are joined by nine lines.
  EXPECT_EQ(WithColor(f.log, Kind::Line, Rgb(0, 0, 255)).size(), 9u);
}

TEST(CWINPlotOverlay, RGBTableColoursEachPointsOutlineAndKeepsTheFirstFill) {
  Fixture f;
  int** rows = imatrix(1, 100, 1, 3);
  // Rows are numbered by point from 1, with red, green and blue in columns 1 to 3. All are blue
  // until the next line turns the first red.
  for (int r = 1; r <= 100; ++r) rows[r][1] = 0, rows[r][2] = 0, rows[r][3] = 255;
  rows[1][1] = 255, rows[1][2] = 0, rows[1][3] = 0;
  auto overlay = f.plot.MakeRGBCurveMetaFile(&f.curve->curve, 1, 2, rows, 2, 5);
  // The checks below read the log alone, so the table can be freed once the overlay is recorded.
  free_imatrix(rows, 1, 100, 1, 3);
  ASSERT_NE(overlay, nullptr);
  std::vector<platform::Primitive> circles;
  for (const auto& p : f.log)
    if (p.kind == Kind::Ellipse) circles.push_back(p);
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(circles[0].color, Rgb(255, 0, 0));
  EXPECT_EQ(circles[1].color, Rgb(0, 0, 255));
  EXPECT_EQ(circles[0].fill, Rgb(255, 0, 0));
  EXPECT_EQ(circles[1].fill, Rgb(255, 0, 0));
}

TEST(CWINPlotOverlay, ArraysOfFloatsAndDoublesDrawTheSamePoints) {
  Fixture f;
  float* x = vector(1, 3);
  float* y = vector(1, 3);
  double* dx = dvector(1, 3);
  double* dy = dvector(1, 3);
  // The double is assigned first and then narrowed to float. The values 10, 20, 30 and 0.5, 1, 1.5
  // are exact in both types, so both calls must map to identical points.
  for (int k = 1; k <= 3; ++k) x[k] = dx[k] = 10.0 * k, y[k] = dy[k] = 0.5 * k;
  auto a = f.plot.MakeArraysMetaFile(x, y, 3, RGB(0, 0, 255), 9, 2);
  // A copy is needed because the second call records into the same log, which is cleared first.
  const Prims fromFloats = f.log;
  f.log.clear();
  auto b = f.plot.MakeDoubleArraysMetaFile(dx, dy, 3, RGB(0, 0, 255), 9, 2);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(fromFloats.size(), 3u);
  ASSERT_EQ(f.log.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(f.log[k].points, fromFloats[k].points);
  // The second point is (20, 1); with marker size 2 its first corner lies 2 units left of it and 2
  // above.
  EXPECT_EQ(fromFloats[1].points[0], QPointF(f.plot.MapX(20) - 2, f.plot.MapY(1.0f) - 2));
  EXPECT_EQ(x[2], 20.0f);  // the caller's arrays stay
  free_vector(x, 1, 3);
  free_vector(y, 1, 3);
  free_dvector(dx, 1, 3);
  free_dvector(dy, 1, 3);
  EXPECT_EQ(f.plot.MakeArraysMetaFile(nullptr, nullptr, 3, RGB(0, 0, 255), 9, 2), nullptr);
}

TEST(CWINPlotOverlay, PointLabelsAreWholeNumbersOrSixDigits) {
  CWINPlot plot;
  auto c = MakeCurve({1, 2, 3}, {3.0f, 0.125f, 1.0f / 3});
  plot.AddCurve(&c->curve);
  Prims log;
  platform::Metafile mf;
  {
    platform::MetafileRecorder rec(mf, 1399, 1000, &log);
    plot.DrawPointLabel(rec.dc(), 200, 300, 0, 0);
    plot.DrawPointLabel(rec.dc(), 200, 400, 0, 1);
    plot.DrawPointLabel(rec.dc(), 200, 500, 0, 2);
    // The scale multiplies the value before it is written: 0.125 * 8 = 1, a whole number and so
    // without decimals.
    plot.fLabelScale = 8;
    plot.DrawPointLabel(rec.dc(), 200, 600, 0, 1);
    plot.DrawPointLabel(rec.dc(), 200, 700, 1, 0);  // no such curve: nothing
  }
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].text, "3");
  EXPECT_EQ(log[1].text, "0.125");
  EXPECT_EQ(log[2].text, "0.333333");
  EXPECT_EQ(log[3].text, "1");
  // The position passed in is the label's top-left corner.
  EXPECT_NEAR(log[1].bounds.left(), 200, 0.5);
  EXPECT_NEAR(log[1].bounds.top(), 400, 0.5);
}
