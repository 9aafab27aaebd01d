#pragma once
// What the distributions need of the window side, which lies above this library: the distribution
// plot (plot/distribution_plot.h), whose curves are views onto the distribution's arrays, and the
// progress line of a run's normal equations.  The main window installs them at start-up
// (app/engine_hooks.cpp); an empty member does nothing (engine tests, batch tools), so the
// computation never depends on a window.
//
// Thread: GUI thread.

#include <functional>

// Whether the release of the plot lays the other panes out and draws them again at once (Now,
// while bRelayoutOnFree holds), or leaves that to the caller, who lays them out once for what
// replaces the plot (Later: a grid set up anew, a new scan set).
enum class PaneRedraw { Now, Later };

struct DistributionDisplay {
  // The plot, its curves and views released before the arrays they show (FreeContiModelArrays):
  // the panes go back to the layout without the distribution pane and, while bRelayoutOnFree is
  // set, are laid out and drawn again.
  std::function<void()> release;
  // The same without laying the panes out and drawing them (PaneRedraw::Later); empty: release.
  std::function<void()> releaseKeepingPanes;
  // The plot exists (empty member: no plot, as in engine tests and batch tools).
  std::function<bool()> exists;
  // The plot made for the grid just set up (SetupContiGrid): the 1-D curve, or the 2-D display.
  std::function<void()> make;
  // The plot rescaled and rendered after new values (the end of a run).
  std::function<void()> redraw;
  // The same with a better solution during a fit (empty: redraw): only the fitted distribution is
  // new, so the second regularization's curve is left out of the picture.
  std::function<void()> redrawDuringFit;
  // A new title of the plot's abscissa (after a transform of the abscissa, s20,w or Stokes radius).
  std::function<void(const char* title)> abscissaTitle;
  // The plot back from the c(M) view to the distribution over s (the run of the c(s) model with
  // an M(s) table).
  std::function<void()> showOverS;
  // A progress line with its text: placed (text at (10, 50), line at (10, 65), in the colour of the
  // normal equations), advanced to a fraction 0..1, removed.
  std::function<void(const char* text)> placeProgress;
  std::function<void(double fraction)> progress;
  std::function<void()> removeProgress;
  // The band of the Monte-Carlo statistics (monte_carlo.h): two curves over the plot's abscissa,
  // views onto upper[1..n] (red) and lower[1..n] (blue), added to the plot after its own curves
  // (older limit curves removed first); and their removal, which deletes them.
  std::function<void(float* upper, float* lower, int n)> addLimitCurves;
  std::function<void()> removeLimitCurves;
  // The boundary analyses (boundary_analysis.h): the curve of set distribution `set` (row `set`
  // of ppSetDistribution over pSetGrid) added to the plot, which is rescaled and shown in the
  // window at once; the set curves taken out of the plot and deleted (before their rows go); the
  // result shown as points (curve 0 style 6, the plot's symbol size); the analysis plot made from
  // the extrapolation tables (pExtrapX ...), replacing an existing one; and its release.
  std::function<void(int set)> showSetDistribution;
  std::function<void()> releaseSetCurves;
  std::function<void(int symbolSize)> showResultAsPoints;
  std::function<void()> makeAnalysisPlot;
  std::function<void()> releaseAnalysisPlot;
};

// Installs the display and returns the previous one.
DistributionDisplay SetDistributionDisplay(DistributionDisplay display);
const DistributionDisplay& GetDistributionDisplay();

// Run the installed member, if any.
void ReleaseDistributionDisplay(PaneRedraw redraw = PaneRedraw::Now);
void MakeDistributionDisplay();
void RedrawDistributionDisplay();
void RedrawDistributionDisplayDuringFit();
void ShowDistributionOverS();
void SetDistributionAbscissaTitle(const char* title);
void AddDistributionLimitCurves(float* upper, float* lower, int n);
void RemoveDistributionLimitCurves();
void ShowSetDistribution(int set);
void ReleaseSetDistributionCurves();
void ShowDistributionResultAsPoints(int symbolSize);
void MakeAnalysisPlot();
void ReleaseAnalysisPlot();
