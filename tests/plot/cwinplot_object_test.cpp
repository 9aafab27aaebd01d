// The plot object: curve list, default colours, per-curve and plot-wide settings.

#include <gtest/gtest.h>

#include <cmath>

#include "plot/cwinplot.h"
#include "tests/plot/plot_test_util.h"

using plottest::MakeCurve;

// Exercises the plot's settings and lists, mostly by reading its public fields after each call
// rather than by looking at a picture. AddCurve stores the caller's pointer and opens entries for
// colour, style and legend text at the same 0-based index, which the per-curve setters then
// address. Bands, bins and colour values are likewise referred to and not copied, so their owners
// must keep them alive while the plot uses them, whereas texts are copied. Removing a curve clears
// its entries, so that the next curve at that index starts with defaults.
TEST(CWINPlotObject, CurvesWithoutColoursAreRedRedYellow) {
  CWINPlot plot;
  plot.SetPlotRect(50, 75, 475, 975);
  auto a = MakeCurve({1, 2, 3}), b = MakeCurve({2, 3, 4}), c = MakeCurve({3, 4, 5});
  plot.AddCurve(&a->curve);
  plot.AddCurve(&b->curve);
  plot.AddCurve(&c->curve);
  ASSERT_EQ(plot.nCurves, 3);
  EXPECT_EQ(plot.GetCurveColor(0), RGB(255, 0, 0));
  EXPECT_EQ(plot.GetCurveColor(1), RGB(255, 0, 0));
  EXPECT_EQ(plot.GetCurveColor(2), RGB(255, 255, 0));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(plot.GetCurveStyle(i), -1);
    // The flag tells a default colour from a chosen one; SetCurveColor below turns it to 1.
    EXPECT_EQ(plot.pColorSet[i], 0);
    EXPECT_EQ(plot.pLegendTexts[i], nullptr);
  }
  plot.SetCurveColor(2, RGB(1, 2, 3));
  EXPECT_EQ(plot.GetCurveColor(2), RGB(1, 2, 3));
  EXPECT_EQ(plot.pColorSet[2], 1);
  // Indices outside the list change nothing and read as 0.
  plot.SetCurveColor(3, RGB(9, 9, 9));
  plot.SetCurveStyle(-1, 5);
  EXPECT_EQ(plot.GetCurveColor(3), 0u);
  EXPECT_EQ(plot.GetCurveStyle(-1), 0);
}

TEST(CWINPlotObject, PaletteColors) {
  CWINPlot plot;
  // The two negative indices share one light grey, and 10 gives black just as 0 does, so the index
  // is printed to tell failing rows apart.
  struct Case {
    int index;
    COLORREF color;
  } cases[] = {{-1, RGB(200, 200, 200)}, {-7, RGB(200, 200, 200)}, {0, RGB(0, 0, 0)},
               {4, RGB(255, 100, 100)},  {7, RGB(100, 200, 255)},  {9, RGB(100, 100, 0)},
               {10, RGB(0, 0, 0)},       {13, RGB(0, 255, 0)},     {26, RGB(0, 0, 255)}};
  for (const Case& c : cases) EXPECT_EQ(plot.PaletteColor(c.index), c.color) << "index " << c.index;
}

TEST(CWINPlotObject, CurveRangeIsClampedToTheCurve) {
  CWINPlot plot;
  auto c = MakeCurve(std::vector<float>(50, 1.0f));
  plot.AddCurve(&c->curve);
  // Point numbers are 0-based and inclusive: with 50 points, -5 becomes 0 and 10000 becomes 49.
  plot.SetCurveRange(0, -5, 10000);
  EXPECT_EQ(plot.pHasSubRange[0], 1);
  EXPECT_EQ(plot.pFirstPoint[0], 0);
  EXPECT_EQ(plot.pLastPoint[0], 49);
  // A negative last point means the end of the curve; it is not clamped to 0 as a negative first
  // point is.
  plot.SetCurveRange(0, 3, -1);
  EXPECT_EQ(plot.pFirstPoint[0], 3);
  EXPECT_EQ(plot.pLastPoint[0], 49);
  plot.SetCurveRange(0, 3, 20);
  EXPECT_EQ(plot.pLastPoint[0], 20);
}

TEST(CWINPlotObject, TheEleventhBandIsIgnored) {
  CWINPlot plot;
  // Each band is allocated on its own, so its address stays the same when the list grows; the plot
  // holds these addresses.
  std::vector<std::unique_ptr<CVector>> bands;
  for (int b = 0; b < 11; ++b) {
    bands.push_back(std::make_unique<CVector>(2));
    plot.AddBand(bands.back().get());
  }
  EXPECT_EQ(plot.nBands, 10);
  // Bands are stored from slot 1, unlike curves: the first is in pBands[1] and the tenth in
  // pBands[10], so a loop over them runs 1..nBands.
  EXPECT_EQ(plot.pBands[1], bands[0].get());
  EXPECT_EQ(plot.pBands[10], bands[9].get());
}

TEST(CWINPlotObject, SecondYRangeIsOrderedAndEqualEndsSwitchItOff) {
  CWINPlot plot;
  plot.SetSecondYRange(5, 2);
  EXPECT_EQ(plot.bSecondY, 1);
  EXPECT_EQ(plot.fSecondYMin, 2);
  EXPECT_EQ(plot.fSecondYMax, 5);
  // Equal ends also reset both limits to 0, so the old range 2..5 does not linger behind the
  // cleared flag.
  plot.SetSecondYRange(3, 3);
  EXPECT_EQ(plot.bSecondY, 0);
  EXPECT_EQ(plot.fSecondYMin, 0);
  EXPECT_EQ(plot.fSecondYMax, 0);
}

TEST(CWINPlotObject, RemovingTheOnlyCurveZeroesTheScaleAndTheNextCurveRendersAtOnce) {
  CWINPlot plot;
  plot.SetPlotRect(50, 75, 475, 975);
  auto a = MakeCurve({1, 2, 3});
  plot.AddCurve(&a->curve);
  // The scale must be non-zero first, or the zeroes checked after the removal would prove nothing.
  ASSERT_NE(plot.xScale, 0);
  plot.SetLegendText(0, "first");
  plot.RemoveLastCurve();
  EXPECT_EQ(plot.nCurves, 0);
  EXPECT_EQ(plot.xScale, 0);
  EXPECT_EQ(plot.yScale, 0);
  EXPECT_EQ(plot.xOffset, 0);
  EXPECT_EQ(plot.yOffset, 0);
  plot.RemoveLastCurve();  // nothing on an empty plot
  EXPECT_EQ(plot.nCurves, 0);

  // No scale was set, so none changed: the new single curve is rendered by AddCurve itself.
  if (plot.bOwnsMetaFile) delete plot.hMetaFile;
  // Pointer and ownership flag are cleared together after the delete. Otherwise the plot would go
  // on with a freed picture, and the non-null check below would pass without a new recording.
  plot.hMetaFile = nullptr;
  plot.bOwnsMetaFile = 0;
  auto b = MakeCurve({5, 6, 7, 8});
  plot.AddCurve(&b->curve);
  EXPECT_EQ(plot.bScaleChanged, 0);
  EXPECT_NE(plot.hMetaFile, nullptr);
  EXPECT_EQ(plot.bOwnsMetaFile, 1);
  EXPECT_EQ(plot.pLegendTexts[0], nullptr);
}

TEST(CWINPlotObject, RemoveLastCurveKeepsTheOthersAndANewCurveStartsFresh) {
  CWINPlot plot;
  auto a = MakeCurve({1, 2}), b = MakeCurve({3, 4}), c = MakeCurve({5, 6});
  plot.AddCurve(&a->curve);
  plot.AddCurve(&b->curve);
  // Style and legend text are set so that index 1 has something to lose: the curve added there
  // later must read -1 and null again.
  plot.SetCurveStyle(1, 9);
  plot.SetLegendText(1, "second");
  plot.RemoveLastCurve();
  EXPECT_EQ(plot.nCurves, 1);
  EXPECT_EQ(plot.pCurves[0], &a->curve);
  plot.AddCurve(&c->curve);
  EXPECT_EQ(plot.pCurves[1], &c->curve);
  EXPECT_EQ(plot.GetCurveStyle(1), -1);
  EXPECT_EQ(plot.pLegendTexts[1], nullptr);
}

TEST(CWINPlotObject, RemoveAllCurvesKeepsRangesTextsAndBands) {
  CWINPlot plot;
  plot.SetPlotRect(50, 75, 475, 975);
  auto a = MakeCurve({1, 2, 3});
  // Bin edges are 1-based with a filler in slot 0, so the three bins are 0.5..1.5, 1.5..2.5 and
  // 2.5..3.5, one for each point.
  float left[4] = {0, 0.5f, 1.5f, 2.5f}, right[4] = {0, 1.5f, 2.5f, 3.5f};
  CVector band(2);
  band.data[0] = 1, band.data[1] = 2;
  plot.AddCurve(&a->curve);
  plot.SetCurveBins(0, left, right, 3);
  plot.SetLegendText(0, "a");
  plot.ShowLegend();
  plot.SetXLabel("Radius");
  plot.AddBand(&band);
  plot.SetRange(0, 4, 0, 5);
  plot.RemoveAllCurves();
  EXPECT_EQ(plot.nCurves, 0);
  EXPECT_EQ(plot.bShowLegend, 0);
  EXPECT_EQ(plot.bHasBins, 0);
  EXPECT_EQ(plot.pBinLeft, nullptr);
  EXPECT_EQ(plot.nMaxBinCurves, 100);
  // The fixed x range outlives the curves, so curves added later are drawn in 0..4 and not
  // autoscaled in x.
  EXPECT_EQ(plot.bFixedX, 1);
  EXPECT_EQ(plot.xMax, 4);
  EXPECT_STREQ(plot.szXLabel, "Radius");
  EXPECT_EQ(plot.nBands, 1);
}

TEST(CWINPlotObject, BinsOfTheWrongLengthOrIndexAreIgnored) {
  CWINPlot plot;
  auto a = MakeCurve({1, 2, 3});
  plot.AddCurve(&a->curve);
  float left[4] = {0, 0.5f, 1.5f, 2.5f}, right[4] = {0, 1.5f, 2.5f, 3.5f};
  // Two bins for three points do not match, and the call below names curve 1 where only curve 0
  // exists; both leave the plot without bins.
  plot.SetCurveBins(0, left, right, 2);
  EXPECT_EQ(plot.bHasBins, 0);
  EXPECT_EQ(plot.pBinLeft, nullptr);
  plot.SetCurveBins(1, left, right, 3);
  EXPECT_EQ(plot.bHasBins, 0);
  plot.SetCurveBins(0, left, right, 3);
  ASSERT_EQ(plot.bHasBins, 1);
  EXPECT_EQ(plot.pBinLeft[0]->GetAt(0), 0.5f);
  EXPECT_EQ(plot.pBinRight[0]->GetAt(2), 3.5f);
  // The bin vectors do not own their data: GetAt(0) is left[1] and GetAt(2) is right[3] of the
  // arrays passed in.
  EXPECT_EQ(plot.pBinLeft[0]->bOwnsData, 0);
}

TEST(CWINPlotObject, TextsAreCopiedAndCutAt99Characters) {
  CWINPlot plot;
  const std::string longText(150, 'x');
  plot.SetCaption(longText.c_str());
  plot.SetYMinText("low");
  EXPECT_EQ(std::string(plot.szCaption), std::string(99, 'x'));
  EXPECT_EQ(plot.bCaption, 1);
  EXPECT_STREQ(plot.szYMinText, "low");
  EXPECT_EQ(plot.bYMinText, 1);
  EXPECT_EQ(plot.bYMaxText, 0);
  auto a = MakeCurve({1, 2});
  plot.AddCurve(&a->curve);
  plot.SetLegendText(0, longText.c_str());
  EXPECT_EQ(std::string(plot.pLegendTexts[0]), std::string(99, 'x'));
}

TEST(CWINPlotObject, ColorValuesPointIntoTheCallersArray) {
  CWINPlot plot;
  float values[6] = {9, 1, 2, 3, 4, 5};
  plot.SetColorValues(0, nullptr, 1, 5);
  EXPECT_EQ(plot.bColorCoded, 0);
  // The plot has no curves, yet index 2 is accepted: the curve number is not checked here, unlike
  // in SetCurveBins.
  plot.SetColorValues(2, values, 1, 5);
  EXPECT_EQ(plot.bColorCoded, 1);
  EXPECT_EQ(plot.nColorCurve, 2);
  // The range is inclusive, 5 - 1 + 1 = 5 values, and starts at values[1], so the 9 in slot 0 is
  // left out.
  EXPECT_EQ(plot.nColorValues, 5);
  EXPECT_EQ(plot.pColorValues, values + 1);
}

TEST(CWINPlotObject, MinAndMaxFloat) {
  EXPECT_EQ(MinFloat(1, 2), 1);
  EXPECT_EQ(MinFloat(2, 1), 1);
  EXPECT_EQ(MaxFloat(1, 2), 2);
  EXPECT_EQ(MaxFloat(2, 1), 2);
  // A NaN loses to a number, whether it comes second, as here, or first, as in the next line.
  EXPECT_EQ(MinFloat(2, std::nanf("")), 2);
  EXPECT_EQ(MaxFloat(std::nanf(""), 2), 2);
}
