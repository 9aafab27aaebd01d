// Plot rendering: what a recording draws and where, checked on the primitive log (geometry, text
// boxes) and on rendered images (colours, line positions).

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <string>

#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/legible_colors.h"
#include "tests/plot/plot_test_util.h"

using plottest::FindText;
using plottest::FrameCount;
using plottest::Kind;
using plottest::MakeCurve;
using plottest::Prims;
using plottest::Rgb;
using plottest::Select;
using plottest::WithColor;

namespace {

// The data pane's place: frame 104..1364 across, 50..475 down.
struct Fixture {
  Fixture() {
    plot.SetPlotRect(50, 75, 475, 975);
    plot.pDrawLog = &log;
  }
  CWINPlot plot;
  Prims log;
};

QImage Render(const CWINPlot& plot, QSize size = QSize(1399, 1000)) { return plot.hMetaFile->Render(size); }

}  // namespace

TEST(CWINPlotRender, APlotWithoutCurvesIsNotRecorded) {
  CWINPlot plot;
  EXPECT_FALSE(plot.MakeMetaFile());
  EXPECT_EQ(plot.hMetaFile, nullptr);
}

TEST(CWINPlotRender, ColourCodedPointsTakeTheirColoursFromTheRamp) {
  Fixture f;
  auto c = MakeCurve({1, 2, 3, 4}, {1, 1, 1, 1});
  float values[4] = {0, 1, 2, 10};  // fractions 0, 0.1, 0.2, 1 of the largest
  f.plot.AddCurve(&c->curve);
  f.plot.SetCurveStyle(0, 19);  // 21 x 21 filled squares
  f.plot.SetColorValues(0, values, 0, 3);
  f.plot.SetRange(0, 5, 0, 2);
  ASSERT_TRUE(f.plot.MakeMetaFile());
  const QImage img = Render(f.plot);
  const QColor expected[4] = {Rgb(255, 255, 255), Rgb(127, 127, 255), Rgb(0, 0, 255), Rgb(191, 0, 0)};
  for (int k = 0; k < 4; ++k) {
    const int x = f.plot.MapX(static_cast<float>(k + 1)), y = f.plot.MapY(1);
    EXPECT_EQ(img.pixelColor(x + 3, y + 3), expected[k]) << "point " << k;
  }
  EXPECT_EQ(f.plot.fColorValueMax, 10);
}

TEST(CWINPlotRender, ColourRamp) {
  struct Case {
    float f;
    QColor color;
  } cases[] = {{0, Rgb(255, 255, 255)},  {0.1f, Rgb(127, 127, 255)},
               {0.2f, Rgb(0, 0, 255)},   {0.3f, Rgb(0, 127, 255)},
               {0.4f, Rgb(0, 255, 255)}, {0.525f, Rgb(127, 255, 127)},
               {0.9f, Rgb(255, 0, 0)},   {1, Rgb(191, 0, 0)},
               {-3, Rgb(255, 255, 255)}, {std::nanf(""), Rgb(255, 255, 255)},
               {7, Rgb(191, 0, 0)}};
  for (const Case& c : cases)
    EXPECT_EQ(platform::ColorFromRef(CWINPlot::ColorForFraction(c.f)), c.color) << "fraction " << c.f;
}

TEST(CWINPlotRender, ColourBarBesideA425UnitFrameHas43Bands) {
  Fixture f;
  auto c = MakeCurve({1, 2, 3}, {1, 2, 3});
  float values[3] = {1, 2, 3};
  f.plot.AddCurve(&c->curve);
  f.plot.SetColorValues(0, values, 0, 2);
  f.plot.bColorBar = 1;
  f.plot.nColorBarOffset = 15;
  ASSERT_TRUE(f.plot.MakeMetaFile());
  const int xL = f.plot.nRight + 15;
  std::vector<platform::Primitive> bands;
  for (const auto& p : f.log)
    if (p.kind == Kind::Rectangle && p.points[0].x() == xL && p.fill.isValid()) bands.push_back(p);
  ASSERT_EQ(bands.size(), 43u);
  // Light at the bottom (in the ink of the points it stands for), dark red reaching the top edge of
  // the frame.
  EXPECT_EQ(bands.front().fill, platform::ColorFromRef(CurveInk(CWINPlot::ColorForFraction(1.0f / 43))));
  EXPECT_EQ(bands.front().points[1].y(), 475 - 10 + 5);
  EXPECT_EQ(bands.back().fill, Rgb(191, 0, 0));
  EXPECT_EQ(bands.back().points[0].y(), 50);
  EXPECT_EQ(bands.back().points[1].x(), xL + 21);
  // Without bColorBar there is no bar.
  f.log.clear();
  f.plot.bColorBar = 0;
  f.plot.MakeMetaFile();
  for (const auto& p : f.log) EXPECT_FALSE(p.kind == Kind::Rectangle && p.points[0].x() == xL);
}

TEST(CWINPlotRender, APointAboveAFreeRangeCausesOneRerecordingWithAllPointsInside) {
  Fixture f;
  auto c = MakeCurve({1, 2, 3});
  f.plot.AddCurve(&c->curve);
  f.plot.SetCurveStyle(0, 9);
  c->y.data[1] = 10;  // the data changed after the last scaling
  f.log.clear();
  ASSERT_TRUE(f.plot.MakeMetaFile());
  EXPECT_EQ(FrameCount(f.log, f.plot), 2);
  EXPECT_GE(f.plot.yMax, 10);
  for (int k = 0; k < 3; ++k) {
    EXPECT_GE(c->y.data[k], f.plot.yMin);
    EXPECT_LE(c->y.data[k], f.plot.yMax);
  }
  // The returned picture is the second recording: all three markers are in it.
  f.log.clear();
  f.plot.MakeMetaFile();
  EXPECT_EQ(FrameCount(f.log, f.plot), 1);
  EXPECT_EQ(WithColor(f.log, Kind::Rectangle, Rgb(255, 0, 0)).size(), 3u);
}

TEST(CWINPlotRender, ANotANumberValueStopsAfterOneRepeatedRecording) {
  Fixture f;
  auto c = MakeCurve({1, 2, 3});
  f.plot.AddCurve(&c->curve);
  c->y.data[1] = std::nanf("");
  f.log.clear();
  EXPECT_TRUE(f.plot.MakeMetaFile());
  EXPECT_EQ(FrameCount(f.log, f.plot), 2);
  EXPECT_NE(f.plot.hMetaFile, nullptr);
}

TEST(CWINPlotRender, FixedRangesSkipOutsidePointsWithoutRerecording) {
  Fixture f;
  auto c = MakeCurve({1, 2, 3});
  f.plot.AddCurve(&c->curve);
  f.plot.SetCurveStyle(0, 9);
  f.plot.SetRange(0, 4, 0, 2.5f);
  f.log.clear();
  f.plot.MakeMetaFile();
  EXPECT_EQ(FrameCount(f.log, f.plot), 1);
  EXPECT_EQ(WithColor(f.log, Kind::Rectangle, Rgb(255, 0, 0)).size(), 2u);
}

TEST(CWINPlotRender, InvisibleStyleDrawsNothingButStillAsksForARescale) {
  Fixture f;
  auto c = MakeCurve({1, 2, 3});
  f.plot.AddCurve(&c->curve);
  f.plot.SetCurveStyle(0, 0);
  f.plot.SetLegendText(0, "hidden");
  f.plot.ShowLegend();
  c->y.data[2] = 50;
  f.log.clear();
  f.plot.MakeMetaFile();
  EXPECT_EQ(FrameCount(f.log, f.plot), 2);
  for (const auto& p : f.log) EXPECT_NE(p.color, Rgb(255, 0, 0));
  EXPECT_EQ(FindText(f.log, "hidden"), nullptr);
}

TEST(CWINPlotRender, ALinePointOutsideTheRangeLeavesAGap) {
  Fixture f;
  auto c = MakeCurve({1, 2, 3, 4, 5}, {1, 1, 9, 1, 1});
  f.plot.AddCurve(&c->curve);
  f.plot.SetRange(0, 6, 0, 2);
  f.log.clear();
  f.plot.MakeMetaFile();
  const auto lines = WithColor(f.log, Kind::Line, Rgb(255, 0, 0));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].points[0].x(), f.plot.MapX(1));
  EXPECT_EQ(lines[0].points[1].x(), f.plot.MapX(2));
  EXPECT_EQ(lines[1].points[0].x(), f.plot.MapX(4));
  EXPECT_EQ(lines[1].points[1].x(), f.plot.MapX(5));
}

TEST(CWINPlotRender, TitlesSitAtFixedDistancesFromTheFrame) {
  Fixture f;
  auto c = MakeCurve({1, 2, 3});
  f.plot.AddCurve(&c->curve);
  f.plot.SetXLabel("radius (cm)");
  f.plot.SetYLabel("absorbance");
  f.plot.SetCaption("Data");
  f.log.clear();
  f.plot.MakeMetaFile();
  const auto* xTitle = FindText(f.log, "radius (cm)");
  const auto* yTitle = FindText(f.log, "absorbance");
  const auto* caption = FindText(f.log, "Data");
  ASSERT_TRUE(xTitle && yTitle && caption);
  // Below the frame: tick (8), gap (2), tick label (18), gap (2) - the title's top edge 28 below.
  EXPECT_NEAR(xTitle->bounds.top(), f.plot.nBottom + 28, 0.5);
  EXPECT_NEAR(xTitle->bounds.center().x(), (f.plot.nLeft + f.plot.nRight) / 2, 1);
  // The caption's top edge 37 units above the frame.
  EXPECT_NEAR(caption->bounds.top(), f.plot.nTop - 37, 0.5);
  EXPECT_EQ(caption->font.height, 35);
  // The y title runs upward, centred on the frame's height, left of the frame.
  EXPECT_GT(yTitle->bounds.height(), yTitle->bounds.width());
  EXPECT_NEAR(yTitle->bounds.center().y(), (f.plot.nTop + f.plot.nBottom) / 2, 1);
  EXPECT_LT(yTitle->bounds.right(), f.plot.nLeft);
  EXPECT_EQ(yTitle->font.escapement, 900);
}

TEST(CWINPlotRender, TickLabelsSitBesideTheirTicks) {
  Fixture f;
  auto c = MakeCurve({0, 0.5f, 1}, {0, 5, 10});
  f.plot.AddCurve(&c->curve);
  f.plot.SetRange(0, 1, 0, 10);
  f.plot.ShowRightTickLabels();
  f.log.clear();
  f.plot.MakeMetaFile();
  // x labels 0, 0.5, 1 centred below their ticks, 10 units below the frame.
  const auto* half = FindText(f.log, "0.5");
  ASSERT_NE(half, nullptr);
  EXPECT_NEAR(half->bounds.center().x(), f.plot.MapX(0.5f), 1);
  EXPECT_NEAR(half->bounds.top(), f.plot.nBottom + 10, 0.5);
  EXPECT_EQ(half->font.height, 18);
  // y label 5, right-aligned 10 units left of the frame, and again right of the frame.
  std::vector<const platform::Primitive*> fives;
  for (const auto& p : f.log)
    if (p.kind == Kind::Text && p.text == "5") fives.push_back(&p);
  ASSERT_EQ(fives.size(), 2u);
  EXPECT_NEAR(fives[0]->bounds.right(), f.plot.nLeft - 10, 0.5);
  EXPECT_NEAR(fives[1]->bounds.left(), f.plot.nRight + 10, 0.5);
  // The widest y label ("10", 2 x 18 units) widens the next background box.
  EXPECT_EQ(f.plot.nBoxLeft, f.plot.nLeft - 8 - 10 - 36);
}

TEST(CWINPlotRender, HiddenLabelsKeepTheTicksAndNoYTicksDropsThem) {
  Fixture f;
  auto c = MakeCurve({1, 2, 3});
  f.plot.AddCurve(&c->curve);
  f.plot.HideTickLabels();
  f.log.clear();
  f.plot.MakeMetaFile();
  EXPECT_TRUE(Select(f.log, Kind::Text).empty());
  auto leftTicks = [&] {
    int n = 0;
    for (const auto& p : f.log)
      if (p.kind == Kind::Line && p.points[0].x() == f.plot.nLeft && p.points[1].x() < f.plot.nLeft) ++n;
    return n;
  };
  EXPECT_GT(leftTicks(), 0);

  f.plot.bNoYTicks = 1;
  f.log.clear();
  f.plot.MakeMetaFile();
  EXPECT_EQ(leftTicks(), 0);
  EXPECT_EQ(f.plot.nBoxLeft, f.plot.nLeft - 5);
  EXPECT_EQ(f.plot.nBoxRight, f.plot.nRight + 5);
}

TEST(CWINPlotRender, BackgroundBandsAndFrameColours) {
  Fixture f;
  auto c = MakeCurve({1, 2, 3, 4, 5}, {1, 2, 3, 4, 5});
  CVector band(2);
  band.data[0] = 2, band.data[1] = 3;
  f.plot.AddCurve(&c->curve);
  f.plot.SetCurveStyle(0, 0);
  f.plot.AddBand(&band);
  f.plot.SetRange(0, 6, 0, 6);
  f.plot.MakeMetaFile();
  const QImage img = Render(f.plot);
  const int yMid = (f.plot.nTop + f.plot.nBottom) / 2;
  EXPECT_EQ(img.pixelColor(f.plot.MapX(2.5f), yMid), Rgb(230, 250, 230));
  EXPECT_EQ(img.pixelColor(f.plot.MapX(4.5f), yMid), Rgb(255, 255, 255));
  // The frame: black one-unit lines on the left and top edges.
  EXPECT_EQ(img.pixelColor(f.plot.nLeft, yMid), Rgb(0, 0, 0));
  EXPECT_EQ(img.pixelColor(f.plot.nLeft + 1, yMid), Rgb(255, 255, 255));
  EXPECT_EQ(img.pixelColor(f.plot.MapX(4.5f), f.plot.nTop), Rgb(0, 0, 0));
}

TEST(CWINPlotRender, LegendTextsInTheCurveColour) {
  Fixture f;
  auto a = MakeCurve({1, 2}), b = MakeCurve({2, 3});
  f.plot.AddCurve(&a->curve);
  f.plot.AddCurve(&b->curve);
  f.plot.SetCurveColor(1, RGB(0, 0, 255));
  f.plot.SetLegendText(1, "fit");
  f.plot.ShowLegend();
  f.log.clear();
  f.plot.MakeMetaFile();
  const auto* legend = FindText(f.log, "fit");
  ASSERT_NE(legend, nullptr);
  EXPECT_EQ(legend->color, Rgb(0, 0, 255));
  EXPECT_NEAR(legend->bounds.left(), f.plot.nLeft + 5, 0.5);
  EXPECT_NEAR(legend->bounds.top(), f.plot.nTop + 25, 0.5);
}

TEST(CWINPlotRender, HistogramBarsRunFromZeroToTheValue) {
  Fixture f;
  auto c = MakeCurve({1, 2, 3}, {2, 4, 3});
  float left[4] = {0, 0.5f, 1.5f, 2.5f}, right[4] = {0, 1.5f, 2.5f, 3.5f};
  f.plot.AddCurve(&c->curve);
  f.plot.SetCurveStyle(0, 21);
  f.plot.SetCurveBins(0, left, right, 3);
  f.plot.SetRange(0, 4, -1, 5);
  f.log.clear();
  f.plot.MakeMetaFile();
  auto bars = WithColor(f.log, Kind::Rectangle, Rgb(255, 0, 0));
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[1].points[0], QPointF(f.plot.MapX(1.5f), f.plot.MapY(4)));
  EXPECT_EQ(bars[1].points[1], QPointF(f.plot.MapX(2.5f), f.plot.MapY(0)));
  // Marker size 0: no bars at all.
  f.plot.nMarkerSize = 0;
  f.log.clear();
  f.plot.MakeMetaFile();
  EXPECT_TRUE(WithColor(f.log, Kind::Rectangle, Rgb(255, 0, 0)).empty());
}

TEST(CWINPlotRender, FilledPolygonThroughAllPoints) {
  Fixture f;
  auto c = MakeCurve({1, 2, 3, 4}, {0, 2, 2, 0});
  f.plot.AddCurve(&c->curve);
  f.plot.SetCurveStyle(0, 20);
  f.plot.SetCurveColor(0, RGB(0, 255, 0));
  f.plot.SetRange(0, 5, 0, 3);
  f.plot.MakeMetaFile();
  const QImage img = Render(f.plot);
  EXPECT_EQ(img.pixelColor(f.plot.MapX(2.5f), f.plot.MapY(1)), Rgb(0, 255, 0));
  EXPECT_EQ(img.pixelColor(f.plot.MapX(2.5f), f.plot.MapY(2.5f)), Rgb(255, 255, 255));
}

TEST(CWINPlotRender, DashedSegmentsAreFiveUnitsWithFiveUnitGaps) {
  CWINPlot plot;
  Prims log;
  platform::Metafile mf;
  {
    platform::MetafileRecorder rec(mf, 1399, 1000, &log);
    plot.DrawDashedSegment(rec.dc(), 100, 200, 200, 200);
    EXPECT_EQ(rec.dc().CurrentPosition(), QPointF(200, 200));
  }
  ASSERT_EQ(log.size(), 10u);
  for (int d = 0; d < 10; ++d) {
    EXPECT_EQ(log[d].points[0], QPointF(100 + 10 * d, 200)) << d;
    EXPECT_EQ(log[d].points[1], QPointF(105 + 10 * d, 200)) << d;
  }
  EXPECT_EQ(nDashPhase, 1);
}

TEST(CWINPlotRender, DenseDashedPointsLeaveEveryOtherDot) {
  CWINPlot plot;
  Prims log;
  platform::Metafile mf;
  {
    platform::MetafileRecorder rec(mf, 1399, 1000, &log);
    nDashPhase = 1;
    for (int x = 0; x < 8; ++x) plot.DrawDashedSegment(rec.dc(), x, 0, x + 1, 0);
    // A short step of 3 to 4 units draws half of it.
    plot.DrawDashedSegment(rec.dc(), 0, 50, -3, 54);
  }
  ASSERT_EQ(log.size(), 5u);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(log[d].points[0], QPointF(2 * d, 0));
  EXPECT_EQ(log[4].points[0], QPointF(0, 50));
  EXPECT_EQ(log[4].points[1], QPointF(-2, 52));
}

TEST(CWINPlotRender, MarkerShapes) {
  Fixture f;
  auto c = MakeCurve({2}, {2});
  f.plot.AddCurve(&c->curve);
  f.plot.SetRange(0, 4, 0, 4);
  f.plot.nMarkerSize = 6;
  const int X = f.plot.MapX(2), Y = f.plot.MapY(2);
  struct Case {
    int style;
    Kind kind;
    int count;
  } cases[] = {{1, Kind::Line, 2},      {2, Kind::Ellipse, 1},    {3, Kind::Line, 3},
               {5, Kind::Line, 4},      {7, Kind::Line, 1},       {8, Kind::Line, 1},
               {9, Kind::Rectangle, 1}, {10, Kind::Line, 6},      {11, Kind::Rectangle, 1},
               {16, Kind::Line, 4},     {19, Kind::Rectangle, 1}, {-1, Kind::Line, 0}};
  for (const Case& k : cases) {
    f.plot.SetCurveStyle(0, k.style);
    f.log.clear();
    f.plot.MakeMetaFile();
    EXPECT_EQ(WithColor(f.log, k.kind, Rgb(255, 0, 0)).size(), static_cast<std::size_t>(k.count))
        << "style " << k.style;
  }
  f.plot.SetCurveStyle(0, 11);
  f.plot.nMarkerHalfWidth = 3;
  f.log.clear();
  f.plot.MakeMetaFile();
  const auto rect = WithColor(f.log, Kind::Rectangle, Rgb(255, 0, 0));
  ASSERT_EQ(rect.size(), 1u);
  EXPECT_EQ(rect[0].points[0], QPointF(X - 3, Y - 6));
  EXPECT_EQ(rect[0].points[1], QPointF(X + 3, Y + 6));
  f.plot.SetCurveStyle(0, 15);
  f.log.clear();
  f.plot.MakeMetaFile();
  const auto ring = WithColor(f.log, Kind::Ellipse, Rgb(255, 0, 0));
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_FALSE(ring[0].fill.isValid());  // open circle
}

TEST(CWINPlotRender, PointLabelsWriteTheValues) {
  Fixture f;
  auto c = MakeCurve({1, 2}, {3.0f, 0.125f});
  f.plot.AddCurve(&c->curve);
  f.plot.SetCurveStyle(0, 4);
  f.plot.SetRange(0, 3, 0, 4);
  f.log.clear();
  f.plot.MakeMetaFile();
  const auto* three = FindText(f.log, "3");
  const auto* eighth = FindText(f.log, "0.125");
  ASSERT_TRUE(three && eighth);
  // Top-left corner at the point.
  EXPECT_NEAR(eighth->bounds.left(), f.plot.MapX(2), 0.5);
  EXPECT_NEAR(eighth->bounds.top(), f.plot.MapY(0.125f), 0.5);
}

TEST(CWINPlotRender, ReplayedOntoTwoClientSizesTheFrameKeepsItsRelativePlace) {
  Fixture f;
  auto c = MakeCurve({1, 2, 3});
  f.plot.AddCurve(&c->curve);
  f.plot.SetCurveStyle(0, 0);
  f.plot.MakeMetaFile();
  // From the middle of the frame, walk outward to the first black pixel on each side.
  auto frameEdges = [](const QImage& img) {
    const int cx = img.width() / 2, cy = img.height() / 4;
    int l = cx, r = cx, t = cy, b = cy;
    while (l > 0 && img.pixelColor(l, cy) != QColor(0, 0, 0)) --l;
    while (r < img.width() - 1 && img.pixelColor(r, cy) != QColor(0, 0, 0)) ++r;
    while (t > 0 && img.pixelColor(cx, t) != QColor(0, 0, 0)) --t;
    while (b < img.height() - 1 && img.pixelColor(cx, b) != QColor(0, 0, 0)) ++b;
    return QRectF(double(l) / img.width(), double(t) / img.height(), double(r - l) / img.width(),
                  double(b - t) / img.height());
  };
  const QRectF big = frameEdges(Render(f.plot, QSize(1400, 1000)));
  const QRectF small = frameEdges(Render(f.plot, QSize(700, 500)));
  // The frame 104..1364 x 50..475 of the 1399 x 1000 canvas.
  EXPECT_NEAR(big.left(), 104.0 / 1399, 1.5 / 1400);
  EXPECT_NEAR(big.top(), 0.05, 1.5 / 1000);
  EXPECT_NEAR(big.right(), 1363.0 / 1399, 1.5 / 1400);
  EXPECT_NEAR(big.bottom(), 474.0 / 1000, 1.5 / 1000);
  EXPECT_NEAR(small.left(), big.left(), 1.5 / 700);
  EXPECT_NEAR(small.top(), big.top(), 1.5 / 500);
  EXPECT_NEAR(small.right(), big.right(), 1.5 / 700);
  EXPECT_NEAR(small.bottom(), big.bottom(), 1.5 / 500);
}

TEST(CWINPlotRender, ClippedCurvesStayInsideTheFrameTheirMarkersOnItsEdges) {
  // Points on the bottom and left edges with 21 x 21 markers: without clipping the markers reach
  // 10 units beyond the frame, with clipping nothing of them lies outside it.  The overlays of
  // the plot are clipped alike.
  for (bool clip : {false, true}) {
    Fixture f;
    auto c = MakeCurve({1, 2, 3}, {0, 1, 0.5f});
    f.plot.AddCurve(&c->curve);
    f.plot.SetCurveStyle(0, 19);
    f.plot.SetCurveColor(0, RGB(0, 0, 255));
    f.plot.SetRange(1, 3, 0, 1);
    f.plot.bClipCurvesToFrame = clip;
    ASSERT_TRUE(f.plot.MakeMetaFile());
    const auto overlay = f.plot.MakeWholeCurveMetaFile(&c->curve, RGB(0, 0, 255), 19, 10);
    for (const platform::Metafile* picture : {f.plot.hMetaFile, overlay.get()}) {
      const QImage img = picture->Render(QSize(1399, 1000));
      int outside = 0, inside = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
          if (img.pixelColor(x, y) != Rgb(0, 0, 255)) continue;
          const bool in = x >= f.plot.nLeft && x <= f.plot.nRight && y >= f.plot.nTop && y <= f.plot.nBottom;
          (in ? inside : outside) += 1;
        }
      EXPECT_GT(inside, 100) << clip;
      if (clip)
        EXPECT_EQ(outside, 0);
      else
        EXPECT_GT(outside, 50);
    }
  }
}

// Whatever colour a caller gives a curve, the plot draws its lines, markers, legend and colour bar,
// and its overlays, with a contrast of at least 3:1 on the white plot (WCAG relative luminance),
// darkened in the curve's hue where the colour is lighter; white stays white (a curve drawn in the
// background's colour is hidden on purpose).  A sweep of colours over the RGB cube, every kind of
// symbol, a colour-coded curve with its bar, and overlays in the same colours.
TEST(CWINPlotRender, EveryCurveMarkerLegendAndOverlayIsDrawnLegiblyOnWhite) {
  Fixture f;
  const int levels[] = {0, 80, 160, 200, 240, 255};
  const int styles[] = {-1, 1, 2, 6, 11, 12, 13, 14, 15, 16, 17, 19};
  std::vector<COLORREF> colours;
  for (int r : levels)
    for (int g : levels)
      for (int b : levels)
        if (r + g + b < 3 * 255) colours.push_back(platform::RGB(r, g, b));
  std::vector<std::unique_ptr<plottest::TestCurve>> curves;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const float y = 0.1f + 0.8f * static_cast<float>(i) / static_cast<float>(colours.size());
    curves.push_back(MakeCurve({1, 2, 3, 4}, {y, y + 0.05f, y, y + 0.05f}));
    f.plot.AddCurve(&curves.back()->curve);
    const int c = f.plot.nCurves - 1;
    f.plot.SetCurveColor(c, colours[i]);
    f.plot.SetCurveStyle(c, styles[i % std::size(styles)]);
    f.plot.SetLegendText(c, ("curve " + std::to_string(i)).c_str());
  }
  curves.push_back(MakeCurve({1, 2, 3, 4, 5}, {0.5f, 0.6f, 0.7f, 0.8f, 0.9f}));
  f.plot.AddCurve(&curves.back()->curve);
  float values[5] = {1, 2.5f, 5, 7.5f, 10};
  f.plot.SetColorValues(f.plot.nCurves - 1, values, 0, 4);
  f.plot.bColorBar = 1;
  f.plot.ShowLegend();
  f.plot.SetRange(0, 5, 0, 1);
  ASSERT_TRUE(f.plot.MakeMetaFile());
  for (COLORREF colour : colours) f.plot.MakeWholeCurveMetaFile(&curves[0]->curve, colour, -1, 1);

  const QColor white(255, 255, 255);
  int strokes = 0, texts = 0;
  for (const platform::Primitive& p : f.log) {
    const bool stroke =
        p.kind == Kind::Line || p.kind == Kind::Polyline || p.kind == Kind::Pixel ||
        ((p.kind == Kind::Rectangle || p.kind == Kind::Ellipse || p.kind == Kind::Polygon) && p.outlined);
    if (p.kind == Kind::Text) {
      ++texts;
      EXPECT_GE(ContrastOnWhite(platform::RGB(p.color.red(), p.color.green(), p.color.blue())), 3.0)
          << "text \"" << p.text << "\" in " << p.color.name().toStdString();
    } else if (stroke && p.color != white) {
      ++strokes;
      EXPECT_GE(ContrastOnWhite(platform::RGB(p.color.red(), p.color.green(), p.color.blue())), 3.0)
          << static_cast<int>(p.kind) << " in " << p.color.name().toStdString();
    }
  }
  EXPECT_GT(texts, static_cast<int>(colours.size()));
  EXPECT_GT(strokes, 10 * static_cast<int>(colours.size()));
}

namespace {

// The y labels as drawn left of the frame: tick-font texts right of nothing but the frame.
std::vector<platform::Primitive> LeftYLabels(const Prims& log, const CWINPlot& plot) {
  std::vector<platform::Primitive> out;
  for (const auto& p : log)
    if (p.kind == Kind::Text && p.font.height == hTickFont.height && p.font.escapement == 0 &&
        p.bounds.right() <= plot.nLeft && p.bounds.bottom() <= plot.nBottom + 20)
      out.push_back(p);
  return out;
}

// The plot fonts with another face, put back at the end of the test.
class PlotFace {
 public:
  explicit PlotFace(const std::string& face) : saved_{hTickFont, hAxisFont, hRotatedAxisFont, hTitleFont} {
    for (auto* f : {&hTickFont, &hAxisFont, &hRotatedAxisFont, &hTitleFont}) f->face = face;
  }
  ~PlotFace() {
    hTickFont = saved_[0];
    hAxisFont = saved_[1];
    hRotatedAxisFont = saved_[2];
    hTitleFont = saved_[3];
  }

 private:
  platform::FontSpec saved_[4];
};

// The default faces and two common font sets of desktop systems, the monospaced one with digits
// wider than the nominal label width.
class YAxisTexts : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Faces, YAxisTexts,
                         ::testing::Values("", "Noto Sans Mono", "Nimbus Roman", "Nimbus Sans"),
                         [](const auto& info) {
                           std::string name = info.param.empty() ? "Default" : info.param;
                           std::erase(name, ' ');
                           return name;
                         });

}  // namespace

// A pane with three-digit y labels (the light-scattering distribution: 0 ... 300) and a long
// rotated title: the title's box stays clear of every label's box, and of the canvas edge.
TEST_P(YAxisTexts, TheYTitleClearsTheTickLabels) {
  const PlotFace face(GetParam());
  for (const float top : {300.0f, 0.0025f, 45000.0f}) {
    SCOPED_TRACE(top);
    Fixture f;
    f.plot.SetPlotRect(520, 75, 950, 975);
    auto c = MakeCurve({0, 1, 2}, {0, top / 2, top});
    f.plot.AddCurve(&c->curve);
    f.plot.SetRange(0, 2, 0, top);
    f.plot.SetYLabel("Scattering Intensity");
    f.log.clear();
    f.plot.MakeMetaFile();
    const auto* title = FindText(f.log, "Scattering Intensity");
    ASSERT_NE(title, nullptr);
    const auto labels = LeftYLabels(f.log, f.plot);
    ASSERT_GE(labels.size(), 2u);
    for (const auto& l : labels) EXPECT_FALSE(title->bounds.intersects(l.bounds)) << l.text;
    EXPECT_GE(title->bounds.left(), -0.5);
    EXPECT_LT(title->bounds.right(), f.plot.nLeft);
    if (top == 300.0f) {
      QImage image = Render(f.plot);
      const std::string name = GetParam().empty() ? std::string("default") : GetParam();
      image.save(QString::fromStdString(RAVLEN_TEST_OUTPUT_DIR "/ytitle_" + name + ".png"));  // to look at
    }
  }
}

// A y title much longer than its frame is high (the M* screen's Mw,app title on a 280-unit pane):
// it is set on two lines within the frame's height, and neither line touches a tick label or
// reaches past the canvas edge.
TEST_P(YAxisTexts, AYTitleLongerThanTheFrameStaysWithinItsHeight) {
  const PlotFace face(GetParam());
  Fixture f;
  f.plot.SetPlotRect(600, 550, 880, 975);
  auto c = MakeCurve({0, 1, 2}, {28, 31, 35});
  f.plot.AddCurve(&c->curve);
  f.plot.SetRange(0, 2, 26, 37);
  const std::string whole = "Mwapp(c) [=(1/k)*{(1/2)(1/(c*r))*(dc/dr)}] (kDa)";
  f.plot.SetYLabel(whole.c_str());
  f.log.clear();
  f.plot.MakeMetaFile();
  std::vector<platform::Primitive> lines;
  for (const auto& p : f.log)
    if (p.kind == Kind::Text && p.font.escapement != 0) lines.push_back(p);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text + " " + lines[1].text, whole) << "the words in their order";
  EXPECT_LT(lines[0].bounds.right(), lines[1].bounds.right()) << "read from the left";
  const auto labels = LeftYLabels(f.log, f.plot);
  ASSERT_GE(labels.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_GE(line.bounds.top(), f.plot.nTop - 0.5) << line.text;
    EXPECT_LE(line.bounds.bottom(), f.plot.nBottom + 0.5) << line.text;
    EXPECT_GE(line.bounds.left(), -0.5) << line.text;
    for (const auto& l : labels)
      EXPECT_FALSE(line.bounds.intersects(l.bounds)) << line.text << " / " << l.text;
  }
  EXPECT_FALSE(lines[0].bounds.intersects(lines[1].bounds));
}

// A short pane (the residual pane, 100 units high) over a range with many major ticks: every
// tick is drawn, but labels only as many as fit one above the other; zero keeps its label.
TEST_P(YAxisTexts, LabelsOfAShortPaneDoNotTouch) {
  const PlotFace face(GetParam());
  for (const int height : {60, 100, 160, 400}) {
    SCOPED_TRACE(height);
    Fixture f;
    f.plot.SetPlotRect(480, 75, 480 + height, 975);
    auto c = MakeCurve({0, 1, 2}, {-0.045f, 0, 0.045f});
    f.plot.AddCurve(&c->curve);
    f.plot.SetRange(0, 2, -0.045f, 0.045f);
    f.plot.ShowRightTickLabels();
    f.log.clear();
    f.plot.MakeMetaFile();
    const auto labels = LeftYLabels(f.log, f.plot);
    ASSERT_GE(labels.size(), 2u);
    for (std::size_t i = 0; i < labels.size(); ++i)
      for (std::size_t k = i + 1; k < labels.size(); ++k)
        EXPECT_FALSE(labels[i].bounds.intersects(labels[k].bounds))
            << labels[i].text << " / " << labels[k].text;
    EXPECT_NE(FindText(f.log, "0"), nullptr);
    // The major ticks left of the frame: 9 of them (-0.04 ... 0.04 by 0.01), labelled or not.
    int ticks = 0;
    for (const auto& p : Select(f.log, Kind::Line))
      if (p.points[0].x() == f.plot.nLeft && p.points[1].x() == f.plot.nLeft - 8) ++ticks;
    EXPECT_EQ(ticks, 9);
    if (height == 100) {
      const std::string name = GetParam().empty() ? std::string("default") : GetParam();
      Render(f.plot).save(QString::fromStdString(RAVLEN_TEST_OUTPUT_DIR "/short_pane_" + name + ".png"));
    }
  }
}

// A pane redrawn at once over its last picture (the data pane during a Fit, many times) looks as
// drawn once: its background box clears everything it draws, right labels and titles included,
// whose antialiased edges would otherwise darken with every drawing.
TEST_P(YAxisTexts, APlotDrawnOverItselfLooksAsDrawnOnce) {
  const PlotFace face(GetParam());
  Fixture f;
  auto c = MakeCurve({0, 1, 2}, {0, 50, 100});
  f.plot.AddCurve(&c->curve);
  f.plot.SetRange(0, 2, 0, 100);
  f.plot.ShowRightTickLabels();
  f.plot.SetXLabel("radius (cm)");
  f.plot.SetYLabel("absorbance [OD]");
  f.plot.SetCaption("Data");
  f.plot.MakeMetaFile();
  f.plot.MakeMetaFile();  // the box of a recording follows what the previous one drew
  for (const QSize size : {QSize(1000, 720), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    const QImage once = Render(f.plot, size).convertToFormat(QImage::Format_RGB32);
    QImage thrice = once.copy();
    {
      QPainter painter(&thrice);
      for (int k = 0; k < 2; ++k) f.plot.hMetaFile->Play(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    long differing = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) differing += once.pixel(x, y) != thrice.pixel(x, y);
    EXPECT_EQ(differing, 0);
    if (differing != 0) {
      const std::string name = GetParam().empty() ? std::string("default") : GetParam();
      thrice.save(QString::fromStdString(RAVLEN_TEST_OUTPUT_DIR "/drawn_thrice_" + name + ".png"));
    }
  }
}
