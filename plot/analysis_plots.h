#pragma once
// The plots and on-screen buttons of the analyses that the main window shows: the distribution
// plot with its peak labels, the plot of the boundary analyses, the equilibrium-test plot, the
// M* screen, and the plots of the Fenk mode.  They are window objects, made and deleted by the
// window side of their analyses (commands, painting); the engines of the distributions and of the
// equilibrium tools never see them and keep their results in their own globals.  Defined in
// plot/analysis_plots.cpp.  They are not part of the start state: each is deleted by the window
// side that made it (or by the plot module's release), as its plots are.
//
// GUI thread only.

#include <vector>

class CWINPlot;
class CScreenButton;
class CVector;
class CCurve;

// ===== Size distributions ===================================================================
extern CWINPlot* pDistributionPlot;            // null while no continuous model is set up
extern CScreenButton* apPeakLabelButtons[11];  // peak labels, slots 1..nPeakLabels (at most 10)
extern int nPeakLabels;                        // 0
extern CWINPlot* pAnalysisPlot;                // null: van Holde-Weischet or extrapolation plot
extern unsigned char
    bCalibrationScreen;  // 0; set by f(M) vs M while its calibration fills the window: the distribution pane
                         // is not painted; Run, Fit and a double click clear it
extern CWINPlot* pTimeDepPlot;  // null: s and M of the time-dependent fits (command 266)
// What the distribution plot shows (plot/distribution_plot.h): views onto the distribution's arrays
// (distrib/globals.h) and the curves over them, each null while absent.  One object, reached
// through DistPlotCurves(); FreeDistributionPlot deletes what it holds.
struct DistributionCurves {
  CVector* pDistPlotXVector = nullptr;   // the plotted abscissa, points 1..nMCDGridPoints
  CVector* pDistPlotYVector = nullptr;   // pMCDValues
  CVector* pDistPlotY2Vector = nullptr;  // pMCDValues2, the second regularization
  CCurve* pDistCurve = nullptr;          // (abscissa, pMCDValues)
  CCurve* pDistCurve2 = nullptr;         // (abscissa, pMCDValues2): shown when both regularizations are
  CVector* p2DPlotXVector = nullptr;     // the two quantities of the 2-D display
  CVector* p2DPlotYVector = nullptr;
  CCurve* p2DPlotCurve = nullptr;  // the colour-coded 2-D points
};
DistributionCurves& DistPlotCurves();
extern unsigned char b2DPlotShown;            // 0: the plot shows the 2-D display
inline constexpr int n2DMarkerHalfSize = 10;  // symbols of the transformed 2-D displays
// Frees the plot of the boundary analyses with its curves and the tables it shows (pExtrapX ...,
// distrib/boundary_analysis.h): pAnalysisPlot becomes null.
void FreeLsgExtrapolation();

// ===== Equilibrium tools ======================================================================
// The test of approach to equilibrium (plot/eq_test_plots.h): its data and residual panes and
// the inset of the latest scan's shape; null while the test shows nothing.  One object, reached
// through EqTestPanes(); FreeEqTestPlots deletes them.
struct EqTestPaneSet {
  CWINPlot* pEqTestDataPlot = nullptr;
  CWINPlot* pEqTestResidualPlot = nullptr;
  CWINPlot* pEqTestInsetPlot = nullptr;
};
EqTestPaneSet& EqTestPanes();
// The M* screen (app/mstar_screen.h): its buttons [1..nMStarButtons] (slot 0 unused; a slot that
// does not apply holds null), its four plots, and the data plot with its pane that the signal plot
// stands in for while the screen is shown.  One object, reached through MStarPlots(); the screen
// makes and deletes what it holds.
inline constexpr int nMStarFixedButtons = 8;  // buttons before the per-set labels
struct SavedDataPlot {
  CWINPlot* plot = nullptr;
  int top = 0, bottom = 0;  // nDataPlotTop, nDataPlotBottom
  bool saved = false;
};
struct MStarScreenPlots {
  std::vector<CScreenButton*> pMStarButtons;
  int nMStarButtons = 0;                 // 4 nScans + 9 while the screen is shown
  CWINPlot* pMStarSignalPlot = nullptr;  // upper left, the scans' signal
  CWINPlot* pMStarPlot = nullptr;        // lower left, M*(r)
  CWINPlot* pMStarLnCPlot = nullptr;     // upper right, ln c against r^2
  CWINPlot* pMStarMwappPlot = nullptr;   // lower right, Mw,app
  SavedDataPlot pSavedDataPlot;
};
MStarScreenPlots& MStarPlots();
extern CWINPlot* pApproachEqPlot;  // null: Fenk mode, approach to equilibrium
extern CWINPlot* pSideInsetPlot;   // null: Fenk mode, remaining difference against radius
