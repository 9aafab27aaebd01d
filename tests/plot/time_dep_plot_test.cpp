// The plot of the time-dependent s and M analysis: what it shows, its picture, and its release.

#include "plot/time_dep_plot.h"

#include <gtest/gtest.h>

#include <vector>

#include "distrib/time_dependent_sm.h"
#include "numerics/ccurve.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "tests/testkit/testkit.h"

namespace {

// M rising from 52 to 68 kDa over nine sets: the axis starts at zero all the same.
TEST(TimeDepPlot, ShowsMOverTimeFromZeroWithConnectedSymbols) {
  EXPECT_EQ(GetTimeDepPlotMetafile(), nullptr) << "no plot, no picture";
  pTimeDepTime = {600, 900, 1200, 1500, 1800, 2100, 2400, 2700, 3000};
  pTimeDepM = {52000, 54000, 56000, 58000, 60000, 62000, 64000, 66000, 68000};
  pTimeDepS = {4.0f, 4.01f, 4.02f, 4.03f, 4.04f, 4.05f, 4.06f, 4.07f, 4.08f};
  PlotTimeDependentSM();
  ASSERT_NE(pTimeDepPlot, nullptr);
  ASSERT_EQ(pTimeDepPlot->nCurves, 1);
  const CCurve* curve = pTimeDepPlot->pCurves[0];
  ASSERT_EQ(curve->Count(), 9u);
  EXPECT_EQ(pTimeDepPlot->GetCurveStyle(0), 6);
  EXPECT_EQ(pTimeDepPlot->nMarkerSize, 8);
  EXPECT_STREQ(pTimeDepPlot->szXLabel, "time [sec]");
  EXPECT_STREQ(pTimeDepPlot->szYLabel, "MWapp [Da]");
  EXPECT_EQ(pTimeDepPlot->bConnectPoints, 1);
  platform::Metafile* picture = GetTimeDepPlotMetafile();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(pTimeDepPlot->yMin, 0.0f) << "y from zero";
  EXPECT_GE(pTimeDepPlot->yMax, 68000.0f);
  EXPECT_LE(pTimeDepPlot->xMin, 600.0f);
  EXPECT_GE(pTimeDepPlot->xMax, 3000.0f);
  testkit::SaveImage(testkit::RenderMetafile(*picture, QSize(1300, 900)), "time_dependent_sm_plot.png");

  FreeTimeDepPlot();
  EXPECT_EQ(pTimeDepPlot, nullptr);
  EXPECT_TRUE(pTimeDepTime.empty() && pTimeDepM.empty() && pTimeDepS.empty());
  EXPECT_EQ(GetTimeDepPlotMetafile(), nullptr);
  // Without a series there is nothing to plot.
  PlotTimeDependentSM();
  EXPECT_EQ(pTimeDepPlot, nullptr);
}

}  // namespace
