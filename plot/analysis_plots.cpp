/*
 * Defines the plot pointers and flags shared by the analyses, and keeps three grouped sets in
 * file-local objects handed out by reference, so callers change the one instance.
 */
#include "plot/analysis_plots.h"

#include "distrib/boundary_analysis.h"
#include "plot/boundary_analysis_plot.h"
#include "plot/cwinplot.h"

CWINPlot* pDistributionPlot = nullptr;
CScreenButton* apPeakLabelButtons[11] = {};
int nPeakLabels = 0;
CWINPlot* pAnalysisPlot = nullptr;
CWINPlot* pTimeDepPlot = nullptr;
unsigned char bCalibrationScreen = 0;
unsigned char b2DPlotShown = 0;

namespace {
DistributionCurves distributionCurves;
EqTestPaneSet eqTestPaneSet;
MStarScreenPlots mstarScreenPlots;
}  // namespace
DistributionCurves& DistPlotCurves() { return distributionCurves; }
EqTestPaneSet& EqTestPanes() { return eqTestPaneSet; }
MStarScreenPlots& MStarPlots() { return mstarScreenPlots; }

CWINPlot* pApproachEqPlot = nullptr;
CWINPlot* pSideInsetPlot = nullptr;

void FreeLsgExtrapolation() {
  // The plot's line curves are views onto these tables, so the plot goes first.
  FreeBoundaryAnalysisPlot();
  FreeExtrapolationTables();
}
