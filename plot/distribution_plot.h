#pragma once
// The distribution plot of the continuous models (pDistributionPlot, plot/analysis_plots.h): the
// pane below the residuals that shows the current distribution (c(s), c(M), f(M), ls-g*(s), the
// light-scattering distributions) or the colour-coded size-and-shape distribution c(s, f/f0) with
// its marginal c(s).  Its curves are views onto the distribution's arrays (distrib/globals.h); the
// grid set-up has it made (MakeDistributionPlot) and the release of the arrays has it released
// (FreeDistributionPlot), both through the display the main window installs
// (distrib/distribution_display.h).
//
// Layout in layout units (plot/globals.h): with the pane, data 50..350, residuals 405..575 and the
// distribution nDistPlotTop..nDistPlotBottom (630..950) between nPlotLeft and nPlotRight; without
// it, data 50..475 and residuals 550..950.  Curves are clipped to the frame.
//
// GUI thread only.

#include "distrib/distribution_display.h"
#include "platform/qt/metafile.h"

// A newly selected continuous model.  Without a plot: only the default grid limits, MCDsmin 0 and
// MCDsmax 20 (S) for the models over s (the S-type models), 10000 and 500000 (Da) for all others.
// A 2-D model whose 2-D display is shown: nothing.  Otherwise the 1-D plot is made again on the
// existing grid: the abscissa pMCDGrid for the S-type and I(Rh) models, else pMCDGridAlt, whose
// ends become MCDsmin and MCDsmax (an abscissa whose ends are equal, as the s column of a c(M) grid
// before its run, keeps the limits); curve 0 black, curve 1 (the second regularization) blue when
// both are shown; the titles of the model ("sed coefficient [S]"/"c(s)", "hydrodynamic radius
// (nm)" or "diffusion coefficient (10^-7 cm^2/sec)"/"Scattering Intensity", "molar mass
// [Da]"/"c(M)" or "f(M)"); y from zero, points connected; the panes laid out with the distribution
// pane (drawn again unless bCalibrationScreen); and, unless bMsTableRun or the note is suppressed
// (a model command that sets its own range next), the note "may need to recalculate before
// integrating distribution data" (empty caption, no owner).  The form without an argument shows
// the note unless the stored bQuietDistPlotSetup says otherwise.
enum class RecalculationNote { Shown, Suppressed };
void CreateDistributionPlot(RecalculationNote note);
void CreateDistributionPlot();

// The plot of a grid just set up (or of a distribution loaded from a file): a plot that exists is
// released first (its arrays are not: they are the new grid's).  The abscissa is pMCDGrid for the
// grid-abscissa models (S-type, c(v), ls-g*(s), boundary analyses, I(Rh); bDistPlotShowsM is
// cleared), pMCDGridAlt for the others.  2-D models get the 2-D display (b2DPlotShown set), the
// others the 1-D curves.  Titles: "migration velocity [um/sec]" (electrophoresis) or "sed
// coefficient [S]" over "fraction" (boundary analyses), "ls-g*(s)" or "c(s)"; "log hydrodynamic
// radius (m)" or "log diffusion coefficient (cm^2/sec)" over "Scattering Intensity" (decade ticks
// on the logarithmic abscissa); "molar mass [Da]" over "c(M)" or "f(M)".  The panes are laid out
// with the distribution pane and drawn again when the data or residual plot exists.
void MakeDistributionPlot();

// The 2-D display made again after the display choice changed (b2DShowM "plot s-M", b2DShowRh
// "plot s-R", b2DShowD "plot s-D", b2DShowMFf0 "plot M-ff0", none: "plot s-ff0"), for a 2-D model
// whose 2-D arrays exist while the plot shows its 2-D display; nothing otherwise.  The layout and
// the other panes are not touched.
//
// The 2-D display: the points of pMCD2DValues (the discrete species of the model with one, point
// 1, left out), coloured by their value with the colour bar beside the plot.  "plot s-ff0": s
// against f/f0 on the second y scale ff0min..ff0max, filled rectangles (style 11) of half-height
// trunc((nDistPlotBottom - nDistPlotTop) / (f/f0 count - 1) / 2) + 1 and half-width
// trunc((nPlotRight - nPlotLeft) / (xMCDResolution - 1) * 1.2 / 2) + 1 (a count of 1 counts as 2:
// one f/f0 value fills the pane's height), nMarkSize 1.5 times the half-height, the marginal c(s)
// as curve 1 in black, titles "sed coefficient [S]" and "c(s,*) or ff0", "ff0=%.2f" at both ends
// of the y axis.  The others: filled squares (style 9) of half-size n2DMarkerHalfSize on the
// primary y axis, nMarkSize 15, titles "sed coefficient [S]" (or "molar mass [Da]" for M-ff0)
// over "molar mass [Da]", "Stokes radius (nm)", "D (cm^2/sec)" or "frictional ratio".
void Create2DDistributionPlot();

// The current c(s) shown as c(M) (command "transform c(s) to c(M)"): nothing while the 2-D display
// is shown, for the c(s) model with an M(s) table, or when the c(M) view is shown already (a Run
// must come first).  pMCDValues (and pMCDValues2 when both are shown) are converted in place from
// density per S to density per Da, c(i) ws(i) / wM(i) with ws, wM the half-intervals of the s grid
// (absolute) and of the M grid pMCDGridAlt (signed); the plot is made again over pMCDGridAlt with
// the titles "molar mass [Da]" and "c(M)" ("f(M)" for the f(M) model without diffusion), the panes
// laid out and drawn again; bDistPlotShowsM is set.
void PlotCsAsCM();

// Rescales the free axes of the plot, renders it and returns its metafile; null without a plot.
platform::Metafile* RedrawDistributionPlot();
// The same for a better solution during a fit of a continuous model: the fit renews only the
// distribution it fits, so with both regularizations shown the other one's curve is rendered white
// (left out of the picture) and gets its blue back for every later rendering.
platform::Metafile* RedrawDistributionPlotDuringFit();

// Releases the plot, its views and curves (the 2-D ones too, b2DPlotShown cleared) and puts the
// panes back into the layout without the distribution pane; while bRelayoutOnFree is set and the
// data plot exists, they are laid out, rendered and drawn again.  The arrays stay
// (FreeContiModelArrays releases them after this).
void FreeDistributionPlot();
// The same without laying the panes out and drawing them: the caller does that once, for what
// replaces the plot (PaneRedraw::Later).
void FreeDistributionPlotKeepingPanes();

// The layout of the data and residual panes with (or without) the distribution pane.
void LayoutWithDistributionPane(bool withPane);

// The band of the Monte-Carlo statistics: two curves over the plot's abscissa, views onto
// upper[1..n] (red) and lower[1..n] (blue), added after the plot's own curves; older ones are
// removed first.  Nothing without a 1-D plot or the s-ff0 display (whose marginal c(s) they
// bound).  The removal takes them out of the plot and deletes them; a plot that is deleted or
// made again forgets them.
void AddMCLimitCurvesToPlot(float* upper, float* lower, int n);
void RemoveMCLimitCurvesFromPlot();
