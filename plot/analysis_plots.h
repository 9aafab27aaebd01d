#pragma once
// The plots and on-screen buttons of the analyses that the main window shows: the distribution
// plot with its peak labels, the plot of the boundary analyses, the equilibrium-test plot, the
// M* screen, and the plots of the Fenk mode.  They are window objects, made and deleted by the
// window side of their analyses (commands, painting); the engines of the distributions and of the
// equilibrium tools never see them and keep their results in their own globals.  Defined in
// plot/analysis_plots.cpp.
//
// GUI thread only.

class CWINPlot;
class CScreenButton;

// ===== Size distributions ===================================================================
extern CWINPlot* pDistributionPlot;            // null while no continuous model is set up
extern CScreenButton* apPeakLabelButtons[11];  // peak labels, slots 1..nPeakLabels (at most 10)
extern int nPeakLabels;                        // 0
extern CWINPlot* pAnalysisPlot;                // null: van Holde-Weischet or extrapolation plot
extern unsigned char bDistPaneHidden;          // 0; set by the f(M) scaling law: the pane is not painted
extern CWINPlot* pTimeDepPlot;                 // null: s and M of the time-dependent fits (command 266)

// ===== Equilibrium tools ======================================================================
extern CWINPlot* pEqTestPlot;              // null: the test of approach to equilibrium
extern CScreenButton* apMStarButtons[16];  // buttons of the M* screen, [1..nMStarButtons]
extern int nMStarButtons;                  // 0
extern CWINPlot* pMStarPlot1;              // null: the four plots of the M* screen
extern CWINPlot* pMStarPlot2;              // null
extern CWINPlot* pMStarPlot3;              // null
extern CWINPlot* pMStarPlot4;              // null
extern CWINPlot* pApproachEqPlot;          // null: Fenk mode, approach to equilibrium
extern CWINPlot* pSideInsetPlot;           // null: Fenk mode, remaining difference against radius
