#pragma once
// The plots of the boundary analyses (distrib/boundary_analysis.h): the set distributions of the
// ls-g*(s) extrapolation as extra curves of the distribution plot, the result shown as points, and
// the analysis plot pAnalysisPlot (plot/analysis_plots.h) of each fraction's s against 1/sqrt(t)
// with its extrapolation line.  The main window installs them as members of the distributions'
// display (distrib/distribution_display.h).
//
// GUI thread only.

// Adds the curve of set distribution `set` (a view onto ppSetDistribution[set] over pSetGrid, black)
// to the distribution plot and rescales and renders the plot.  Nothing without the plot or the
// row.  The window shows the picture itself (app/engine_hooks.cpp).
void AddSetDistributionCurve(int set);
// Takes the set curves out of the distribution plot (when it is still the plot they were added
// to) and deletes them with their views.
void RemoveSetDistributionCurves();
// Curve 0 of the distribution plot drawn as points of style 6 with marker half-size `size`
// (nMarkSize 1.5 times that, truncated).
void ShowDistributionAsPoints(int size);

// Builds pAnalysisPlot from the extrapolation tables (nExtrapTimes rows, nBoundaryFractions
// fractions; an existing analysis plot is released first, with FreeLsgExtrapolation's release of
// the plot only): per row i the K points (pExtrapX[i], value) in ScanColor(i), symbol style 2; per
// fraction its line (style -1) through every x and (0, intercept) in the colour of curve 1.  The
// plot covers the data and residual panes (nDataPlotTop, nPlotLeft, nResidPlotBottom, nPlotRight),
// marker half-size 5 (nMarkSize 7), titles "1/sqrt(t)" and "s (S)".  Nothing without the tables.
void CreateBoundaryAnalysisPlot();
// Deletes the analysis plot with its curves and views (the tables stay).
void FreeBoundaryAnalysisPlot();
