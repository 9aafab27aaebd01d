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
CVector* pDistPlotXVector = nullptr;
CVector* pDistPlotYVector = nullptr;
CVector* pDistPlotY2Vector = nullptr;
CCurve* pDistCurve = nullptr;
CCurve* pDistCurve2 = nullptr;
CVector* p2DPlotXVector = nullptr;
CVector* p2DPlotYVector = nullptr;
CCurve* p2DPlotCurve = nullptr;
unsigned char b2DPlotShown = 0;

CWINPlot* pEqTestDataPlot = nullptr;
CWINPlot* pEqTestResidualPlot = nullptr;
CWINPlot* pEqTestInsetPlot = nullptr;
std::vector<CScreenButton*> pMStarButtons;
int nMStarButtons = 0;
CWINPlot* pMStarSignalPlot = nullptr;
CWINPlot* pMStarPlot = nullptr;
CWINPlot* pMStarLnCPlot = nullptr;
CWINPlot* pMStarMwappPlot = nullptr;
SavedDataPlot pSavedDataPlot;
CWINPlot* pApproachEqPlot = nullptr;
CWINPlot* pSideInsetPlot = nullptr;

void FreeLsgExtrapolation() {
  FreeBoundaryAnalysisPlot();
  FreeExtrapolationTables();
}
