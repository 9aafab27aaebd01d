// Plot scaling: ranges found from the curves or fixed by callers, the linear maps onto the canvas,
// placement in layout units and tick values.

#include <gtest/gtest.h>

#include <cmath>

#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "tests/plot/plot_test_util.h"

using plottest::MakeCurve;

namespace {

// Copies the ticks out before freeing the CVector that MakeTicks hands back through the pointer;
// the caller owns it. The vector is read without a check, so MakeTicks has to supply one, with a
// count of 0, even when there are no ticks.
std::vector<float> Ticks(const CWINPlot& plot, int major, float lo, float hi) {
  CVector* v = nullptr;
  plot.MakeTicks(major, lo, hi, &v);
  std::vector<float> out(v->data, v->data + v->count);
  delete v;
  return out;
}

// A placed plot, as the panes make them.
struct Placed {
  // The arguments run top, left, bottom, right. The frame is set before any curve is added, so
  // AddCurve, which scales by itself, already has a canvas to map onto.
  Placed() { plot.SetPlotRect(50, 75, 475, 975); }
  CWINPlot plot;
};

}  // namespace

TEST(CWINPlotScaling, APlotWithoutCurvesHasUnitRangesAndNoScale) {
  CWINPlot plot;
  // Run again after each call, because none of them may leave a trace while there is no curve; the
  // label tells which call broke the state.
  auto check = [&](const char* what) {
    EXPECT_EQ(plot.xMin, -1) << what;
    EXPECT_EQ(plot.xMax, 1) << what;
    EXPECT_EQ(plot.yMin, -1) << what;
    EXPECT_EQ(plot.yMax, 1) << what;
    EXPECT_EQ(plot.xScale, 0) << what;
    EXPECT_EQ(plot.yScale, 0) << what;
    EXPECT_EQ(plot.xOffset, 0) << what;
    EXPECT_EQ(plot.yOffset, 0) << what;
  };
  plot.AutoScale();
  check("AutoScale");
  plot.SetRange(0, 10, 0, 5);
  check("SetRange");
  // A refused range must not set the fixed flag either, or curves added later would not be
  // autoscaled.
  EXPECT_EQ(plot.bFixedX, 0);
  plot.SetXRange(0, 10);
  check("SetXRange");
  plot.SetXRangeAutoY(0, 10);
  check("SetXRangeAutoY");
}

TEST(CWINPlotScaling, ConstantDataAreWidenedThenGetTheirMargins) {
  Placed p;
  auto c = MakeCurve({1, 2, 3, 4}, {2, 2, 2, 2});
  p.plot.AddCurve(&c->curve);
  // y: 2 +- 1 gives 1 .. 3; top margin 0.05 * 2 = 0.1; bottom margin 0.05 * (3.1 - 1) = 0.105.
  EXPECT_NEAR(p.plot.yMax, 3.1, 1e-6);
  // The bottom margin is taken from the span already enlarged by the top one, hence 0.105 and not
  // 0.1: 1 - 0.105 = 0.895.
  EXPECT_NEAR(p.plot.yMin, 0.895, 1e-6);
  // x: 1 .. 4 with 5% of 3 on either side.
  EXPECT_NEAR(p.plot.xMin, 0.85, 1e-6);
  EXPECT_NEAR(p.plot.xMax, 4.15, 1e-6);
}

TEST(CWINPlotScaling, ResidualsGetNoMarginBelowZero) {
  Placed p;
  auto c = MakeCurve({6.0f, 6.5f, 7.0f}, {-0.02f, 0.01f, 0.03f});
  p.plot.AddCurve(&c->curve);
  // Top margin is 0.05 * (0.03 + 0.02) = 0.0025. The minimum below stays exactly at the lowest
  // point, while x still gets 5% on both sides.
  EXPECT_NEAR(p.plot.yMax, 0.0325, 1e-7);
  EXPECT_FLOAT_EQ(p.plot.yMin, -0.02f);
  EXPECT_NEAR(p.plot.xMin, 5.95, 1e-6);
  EXPECT_NEAR(p.plot.xMax, 7.05, 1e-6);
}

TEST(CWINPlotScaling, PositiveDataNeverGetANegativeMinimum) {
  Placed p;
  // 0.01 .. 1: the bottom margin 0.05 * 1.0395 would cross zero, so the minimum stops at 0.
  auto c = MakeCurve({0.01f, 0.5f, 1.0f});
  p.plot.AddCurve(&c->curve);
  EXPECT_EQ(p.plot.yMin, 0);
  // The top margin is taken before the minimum is clamped: 1 + 0.05 * 0.99.
  EXPECT_NEAR(p.plot.yMax, 1.0495, 1e-6);
}

TEST(CWINPlotScaling, YFromZeroStartsTheAxisAtZeroWithOnlyATopMargin) {
  Placed p;
  // Set before the curve is added, since AddCurve does the scaling that is checked here.
  p.plot.ToggleYFromZero();
  auto c = MakeCurve({2, 3, 4});
  p.plot.AddCurve(&c->curve);
  EXPECT_EQ(p.plot.yMin, 0);
  // The margin is 5% of the span from 0, so 4 + 0.2; the data's own span of 2 would give 4.1.
  EXPECT_NEAR(p.plot.yMax, 4.2, 1e-6);
}

TEST(CWINPlotScaling, MapsPutTheRangeEndsOnTheFrame) {
  Placed p;
  auto c = MakeCurve({1, 2, 3, 4, 5});
  p.plot.AddCurve(&c->curve);
  const CWINPlot& q = p.plot;
  EXPECT_LT(q.yScale, 0);  // y grows downward on the canvas
  EXPECT_NEAR(q.xMin * q.xScale + q.xOffset, q.nLeft, 1e-3);
  EXPECT_NEAR(q.xMax * q.xScale + q.xOffset, q.nRight, 1e-3);
  EXPECT_NEAR(q.yMin * q.yScale + q.yOffset, q.nBottom, 1e-3);
  EXPECT_NEAR(q.yMax * q.yScale + q.yOffset, q.nTop, 1e-3);
  // The x margins are equal, so 3, the middle of 1..5, falls mid-frame. The tolerance of 1 allows
  // for rounding to a whole canvas position.
  EXPECT_NEAR(q.MapX(3), (q.nLeft + q.nRight) / 2.0, 1);
}

TEST(CWINPlotScaling, ScaleChangedReportsOnlyChangesOfAScaleSetBefore) {
  CWINPlot plot;
  auto a = MakeCurve({1, 2, 3});
  plot.SetPlotRect(50, 75, 475, 975);
  plot.AddCurve(&a->curve);
  EXPECT_EQ(plot.bScaleChanged, 0);  // nothing was set before
  plot.AutoScale();
  EXPECT_EQ(plot.bScaleChanged, 0);  // same data, same maps
  // The point is edited in place behind the plot's back; AutoScale reads the curve's data anew, so
  // the larger maximum alone changes the y map.
  a->y.data[2] = 30;
  plot.AutoScale();
  EXPECT_EQ(plot.bScaleChanged, 1);
}

TEST(CWINPlotScaling, SubRangesLimitTheAutoscaledRange) {
  Placed p;
  auto c = MakeCurve({1, 100, 2, 3, 50});
  p.plot.AddCurve(&c->curve);
  // Curve 0, points 2 to 3, counted from zero with both ends included. This leaves out the 100 and
  // the 50, which would otherwise set the top.
  p.plot.SetCurveRange(0, 2, 3);
  p.plot.AutoScale();
  // Points 2..3 only: x 3..4, y 2..3.
  EXPECT_NEAR(p.plot.xMin, 2.95, 1e-6);
  EXPECT_NEAR(p.plot.xMax, 4.05, 1e-6);
  EXPECT_NEAR(p.plot.yMax, 3.05, 1e-6);
}

TEST(CWINPlotScaling, AColourCodedCurveOnTheSecondScaleDoesNotScaleTheFirstAxis) {
  Placed p;
  auto data = MakeCurve({1, 2, 3}), coded = MakeCurve({100, 200, 300});
  float values[3] = {1, 2, 3};
  p.plot.AddCurve(&data->curve);
  p.plot.AddCurve(&coded->curve);
  p.plot.SetColorValues(1, values, 0, 2);
  p.plot.SetSecondYRange(0, 400);
  p.plot.AutoScale();
  EXPECT_NEAR(p.plot.yMax, 3.1, 1e-6);
  // With curve 0 colour-coded, curve 1 scales the axis again (and curve 0 always counts):
  // 1 .. 300, top margin 0.05 * 299.
  p.plot.SetColorValues(0, values, 0, 2);
  p.plot.AutoScale();
  EXPECT_NEAR(p.plot.yMax, 314.95, 1e-3);
  // The bottom margin 0.05 * 313.95 is larger than the lowest value, 1, so the minimum stops at 0.
  EXPECT_EQ(p.plot.yMin, 0);
}

TEST(CWINPlotScaling, FixedRangesSurviveAutoscalingUntilFullScale) {
  Placed p;
  auto c = MakeCurve({1, 2, 3});
  p.plot.AddCurve(&c->curve);
  p.plot.SetRange(0, 10, -5, 5);
  EXPECT_EQ(p.plot.bFixedX, 1);
  EXPECT_EQ(p.plot.bFixedY, 1);
  p.plot.AutoScale();
  EXPECT_EQ(p.plot.xMax, 10);
  EXPECT_EQ(p.plot.yMin, -5);
  // Drops the fixed ranges and scales from the data again: x 1..3 plus 5% of 2 gives 3.1.
  p.plot.FullScale();
  EXPECT_EQ(p.plot.bFixedX, 0);
  EXPECT_NEAR(p.plot.xMax, 3.1, 1e-6);
}

TEST(CWINPlotScaling, AFixedPlotPlacedAnewMapsItsRangesOntoTheNewFrame) {
  Placed p;
  auto c = MakeCurve({1, 2, 3});
  p.plot.AddCurve(&c->curve);
  p.plot.SetRange(0, 10, -5, 5);
  // Only the frame moves. The ranges stay, and the scales and offsets must be worked out again for
  // a bottom of 950 and a top of 630.
  p.plot.SetPlotRect(630, 75, 950, 975);
  EXPECT_EQ(p.plot.xMax, 10);
  EXPECT_EQ(p.plot.yMin, -5);
  EXPECT_NEAR(p.plot.xMax * p.plot.xScale + p.plot.xOffset, 1364, 1e-3);
  EXPECT_NEAR(p.plot.yMin * p.plot.yScale + p.plot.yOffset, 950, 1e-3);
  EXPECT_NEAR(p.plot.yMax * p.plot.yScale + p.plot.yOffset, 630, 1e-3);
}

TEST(CWINPlotScaling, SetRangeIgnoresEqualEndsAndCapsAHugeTop) {
  Placed p;
  auto c = MakeCurve({1, 2, 3});
  p.plot.AddCurve(&c->curve);
  const float before[4] = {p.plot.xMin, p.plot.xMax, p.plot.yMin, p.plot.yMax};
  // Equal ends on one axis reject the whole call, so the valid x range is not taken over either;
  // the call with equal x ends below shows the same for y.
  p.plot.SetRange(0, 10, 2, 2);
  EXPECT_EQ(p.plot.bFixedX, 0);
  EXPECT_EQ(p.plot.xMin, before[0]);
  EXPECT_EQ(p.plot.yMax, before[3]);
  p.plot.SetRange(4, 4, 0, 1);
  EXPECT_EQ(p.plot.bFixedY, 0);
  // A top this large is replaced by 1 rather than refused.
  p.plot.SetRange(0, 10, 0, 2e10f);
  EXPECT_EQ(p.plot.yMax, 1);
}

TEST(CWINPlotScaling, SetXRangeFixesOnlyX) {
  Placed p;
  auto c = MakeCurve({1, 2, 3});
  p.plot.AddCurve(&c->curve);
  const float yScale = p.plot.yScale;
  p.plot.SetXRange(1.5f, 2.5f);
  EXPECT_EQ(p.plot.bFixedX, 1);
  EXPECT_EQ(p.plot.bFixedY, 0);
  EXPECT_EQ(p.plot.MapX(1.5f), p.plot.nLeft);
  // Compared exactly: narrowing x must leave the y map as it was, even though fewer points are now
  // in view.
  EXPECT_EQ(p.plot.yScale, yScale);
}

TEST(CWINPlotScaling, SetXRangeAutoYFitsTheWindowWithoutMargin) {
  Placed p;
  auto c = MakeCurve({1, 2, 3, 4, 5, 6}, {10, 4, 6, 5, 20, 30});
  p.plot.AddCurve(&c->curve);
  // The window holds the points at x 2, 3 and 4 with y 4, 6 and 5. The range is exactly 4..6, and
  // the 10, 20 and 30 outside don't count.
  p.plot.SetXRangeAutoY(1.5f, 4.5f);
  EXPECT_EQ(p.plot.bFixedX, 1);
  EXPECT_EQ(p.plot.bFixedY, 0);
  EXPECT_EQ(p.plot.yMin, 4);
  EXPECT_EQ(p.plot.yMax, 6);
  // A window without any point: both ends 0, widened to -1..1.
  p.plot.SetXRangeAutoY(100, 200);
  EXPECT_EQ(p.plot.yMin, -1);
  EXPECT_EQ(p.plot.yMax, 1);
}

TEST(CWINPlotScaling, SetPlotRectStretchesLayoutUnitsAndSetsTheBackgroundBox) {
  CWINPlot plot;
  plot.SetPlotRect(50, 75, 475, 975);
  // Only x is stretched: 900 layout units become 1260 on the canvas, a factor of 1.4. The y values
  // pass through unchanged.
  EXPECT_EQ(plot.nLeft, 104);
  EXPECT_EQ(plot.nRight, 1364);
  EXPECT_EQ(plot.nBottom, 475);
  EXPECT_EQ(plot.nTop, 50);
  // The box reaches 8 beyond the frame at the left, right and top, and 28 below it.
  EXPECT_EQ(plot.nBoxLeft, 96);
  EXPECT_EQ(plot.nBoxRight, 1372);
  EXPECT_EQ(plot.nBoxTop, 42);
  EXPECT_EQ(plot.nBoxBottom, 503);
  CWINPlot tight;
  // Must be set before SetPlotRect, which works out the box; the side margins then shrink from 8
  // to 5.
  tight.bNoYTicks = 1;
  tight.SetPlotRect(50, 75, 475, 975);
  EXPECT_EQ(tight.nBoxLeft, 99);
  EXPECT_EQ(tight.nBoxRight, 1369);
}

TEST(CWINPlotScaling, SecondYScaleReadsBackLogicalY) {
  Placed p;
  // Without a second range the result is 0 for a position inside the frame. No curve is needed for
  // the second scale, only the frame and its range.
  EXPECT_EQ(p.plot.SecondYAtDeviceY(300), 0);
  p.plot.SetSecondYRange(0, 100);
  EXPECT_FLOAT_EQ(p.plot.SecondYAtDeviceY(p.plot.nBottom), 0);
  EXPECT_FLOAT_EQ(p.plot.SecondYAtDeviceY(p.plot.nTop), 100);
  // One canvas row is 100 / 425, about 0.24, so a midpoint half a row off gives about 50.12,
  // within the tolerance.
  EXPECT_NEAR(p.plot.SecondYAtDeviceY((p.plot.nTop + p.plot.nBottom) / 2), 50, 0.2);
}

TEST(CWINPlotTicks, MajorAndMinorTicks) {
  CWINPlot plot;
  struct Case {
    float lo, hi;
    // Nonzero asks for major ticks, 0 for minor ones, whose step is a fifth of the major step.
    int major;
    std::vector<float> expected;
  };
  const std::vector<float> tenths = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
  std::vector<float> fifths;
  // 28 ticks. The first is the lowest multiple of 0.2 not below 0.62, and those at whole numbers
  // coincide with major ticks.
  for (int k = 0; k <= 27; ++k) fifths.push_back(0.8f + 0.2f * k);
  const Case cases[] = {
      {0, 1, 1, {0, 0.5f, 1}},                // two unit ticks are too few: the step is halved
      {0, 1, 0, tenths},                      // 1 / 0.1f lies just below 10: ten minor ticks
      {5.9f, 7.2f, 1, {6, 6.5f, 7}},          //
      {0.62f, 6.31f, 1, {1, 2, 3, 4, 5, 6}},  //
      {0.62f, 6.31f, 0, fifths},              // 0.8 .. 6.2 every 0.2
      {-30, 170, 1, {0, 50, 100, 150}},       // step 100 gives two ticks: halved to 50
  };
  for (const Case& c : cases) {
    const auto got = Ticks(plot, c.major, c.lo, c.hi);
    // Has to stop the test on a mismatch, since the loop indexes the expected values by the number
    // of ticks received.
    ASSERT_EQ(got.size(), c.expected.size()) << c.lo << ".." << c.hi << " major " << c.major;
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.expected[k], 1e-5) << k;
  }
}

TEST(CWINPlotTicks, DegenerateLimitsGiveNoTicks) {
  CWINPlot plot;
  EXPECT_TRUE(Ticks(plot, 1, 0, 0).empty());
  EXPECT_TRUE(Ticks(plot, 0, 0, 0).empty());
  EXPECT_TRUE(Ticks(plot, 1, 0, 1e31f).empty());
  EXPECT_TRUE(Ticks(plot, 1, -1e31f, 0).empty());
  EXPECT_TRUE(Ticks(plot, 1, std::nanf(""), 1).empty());
  EXPECT_TRUE(Ticks(plot, 1, 5, 1).empty());  // reversed
  // A span of a few denormals: the minor ticks' step (a fifth of half the major step) is below
  // the float range; no tick count is formed from a division by it (the sanitizer build checks the
  // conversion).
  EXPECT_LE(Ticks(plot, 0, 0, 1e-44f).size(), 10000u);
  EXPECT_LE(Ticks(plot, 0, 1e-44f, 3e-44f).size(), 10000u);
}

TEST(CWINPlotTicks, TickCountIsCapped) {
  CWINPlot plot;
  // Tiny steps relative to the values: the count never exceeds 10000.
  EXPECT_LE(Ticks(plot, 0, 0, 1e-30f).size(), 10000u);
  EXPECT_LE(Ticks(plot, 0, -1e29f, 1e29f).size(), 10000u);
}

TEST(CWINPlotTicks, DecadeModeMinorTicksSitAtTheLogarithmsOfTwoToNine) {
  CWINPlot plot;
  bDecadeTicks = 1;
  // Eight ticks below 1, eight between 1 and 2, then 2.301 and 2.477; log10(4) + 2 = 2.602 lies
  // past the upper limit. The decades themselves are not among them.
  const auto minor = Ticks(plot, 0, 0.3f, 2.6f);
  const auto major = Ticks(plot, 1, 0.3f, 2.6f);
  // The mode is a global, so it is reset before the first ASSERT; an early return would otherwise
  // leave it on for later tests.
  bDecadeTicks = 0;
  ASSERT_EQ(minor.size(), 18u);
  for (int b = 1; b <= 8; ++b)
    EXPECT_NEAR(minor[b - 1], std::log10(10.0 - b), 1e-6) << b;  // 0.954 down to 0.301
  // Ticks in this decade rise, whereas those below 1 come out in falling order, so the order is
  // part of what is checked.
  for (int k = 2; k <= 9; ++k) EXPECT_NEAR(minor[8 + k - 2], 1 + std::log10(k), 1e-6) << k;
  EXPECT_NEAR(minor[16], 2 + std::log10(2.0), 1e-6);
  EXPECT_NEAR(minor[17], 2 + std::log10(3.0), 1e-6);
  // Majors at the decades, not halved in decade mode.
  ASSERT_EQ(major.size(), 2u);
  EXPECT_EQ(major[0], 1);
  EXPECT_EQ(major[1], 2);
}
