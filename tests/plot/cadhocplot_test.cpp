// Ad-hoc plots over a tool's own arrays, and the plot fonts.

#include "plot/cadhocplot.h"

#include <gtest/gtest.h>

#include "numerics/nrutil.h"
#include "plot/globals.h"

namespace {
// Checks that an ad-hoc plot takes over the float arrays it accepts as curves, numbers them by
// slot and feeds them to an ordinary plot that scales and renders them, and that the global plot
// fonts have their start values. Arrays allocates 1-based x and y with y = x * x and has no
// destructor: after a successful AddCurve the memory belongs to the ad-hoc plot, so freeing it
// here would free it twice. Only a refused curve has to be freed by its test.
struct Arrays {
  explicit Arrays(int n) : n(n), x(vector(1, n)), y(vector(1, n)) {
    for (int k = 1; k <= n; ++k) x[k] = static_cast<float>(k), y[k] = static_cast<float>(k * k);
  }
  int n;
  float* x;
  float* y;
};
}  // namespace

TEST(CAdHocPlot, CurvesGoToSuccessiveSlotsAndIntoThePlot) {
  CAdHocPlot adhoc;
  for (int i = 0; i < 3; ++i) {
    Arrays a(5 + i);
    EXPECT_EQ(adhoc.AddCurve(a.n, a.x, a.y), i);
  }
  ASSERT_EQ(adhoc.pPlot->nCurves, 3);
  EXPECT_EQ(adhoc.pPlot->pCurves[2]->Count(), 7u);
  // GetAt counts from 0, so index 6 is element 7 of the 1-based array: 7 * 7 = 49.
  EXPECT_EQ(adhoc.pPlot->pCurves[2]->y->GetAt(6), 49.0f);
  // The plot autoscaled to the largest curve: x 1..7, y 1..49.
  EXPECT_GT(adhoc.pPlot->xMax, 7);
  EXPECT_GT(adhoc.pPlot->yMax, 49);
}

TEST(CAdHocPlot, AnEmptyCurveLeavesItsSlotFree) {
  CAdHocPlot adhoc;
  Arrays empty(0), full(4);
  EXPECT_EQ(adhoc.AddCurve(0, empty.x, empty.y), 0);
  EXPECT_EQ(adhoc.AddCurve(full.n, full.x, full.y), 0);
  // Both calls returned slot 0, yet the plot lists two curves, so nCurves can run ahead of the
  // slot number.
  EXPECT_EQ(adhoc.pPlot->nCurves, 2);
  // Both curves' arrays are freed once when the ad-hoc plot goes (checked under AddressSanitizer).
}

TEST(CAdHocPlot, AHundredAndFirstCurveIsRefused) {
  CAdHocPlot adhoc;
  for (int i = 0; i < 100; ++i) {
    Arrays a(2);
    ASSERT_EQ(adhoc.AddCurve(a.n, a.x, a.y), i);
  }
  Arrays extra(2);
  EXPECT_EQ(adhoc.AddCurve(extra.n, extra.x, extra.y), -1);
  EXPECT_EQ(adhoc.pPlot->nCurves, 100);
  // A refused curve stays the caller's.
  free_vector(extra.x, 1, extra.n);
  free_vector(extra.y, 1, extra.n);
}

TEST(CAdHocPlot, RendersLikeAnyPlot) {
  CAdHocPlot adhoc;
  Arrays a(10);
  adhoc.AddCurve(a.n, a.x, a.y);
  adhoc.pPlot->SetPlotRect(50, 75, 475, 975);
  EXPECT_TRUE(adhoc.pPlot->MakeMetaFile());
  EXPECT_NE(adhoc.pPlot->hMetaFile, nullptr);
}

TEST(PlotFonts, FourFontsMadeAtStart) {
  EXPECT_EQ(hTickFont.height, 18);
  EXPECT_EQ(hAxisFont.height, 20);
  EXPECT_EQ(hRotatedAxisFont.height, 20);
  EXPECT_EQ(hTitleFont.height, 35);
  // Escapement is in tenths of a degree: 900 turns the text by 90 degrees.
  EXPECT_EQ(hRotatedAxisFont.escapement, 900);
  for (const platform::FontSpec* f : {&hTickFont, &hAxisFont, &hRotatedAxisFont, &hTitleFont}) {
    EXPECT_EQ(f->weight, 400);
    EXPECT_FALSE(f->italic);
    EXPECT_TRUE(f->face.empty());
    EXPECT_EQ(f->family, platform::FF_ROMAN);
    EXPECT_EQ(f->width, 0);
  }
  EXPECT_EQ(hTickFont.escapement, 0);
  EXPECT_EQ(hTitleFont.escapement, 0);
}
