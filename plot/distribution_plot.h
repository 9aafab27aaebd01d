#pragma once
// The distribution plot of the continuous models (pDistributionPlot, plot/analysis_plots.h): what
// the model commands ask of it when they select a continuous model or leave one.  The plot itself
// is made by the grid set-up of a run; until a run has made one, a model command only sets the
// grid limits that the selected model starts from.
//
// GUI thread only.

// Prepares the distribution plot for the newly selected continuous model.  Without a plot: the
// default grid limits of the model, MCDsmin 0 and MCDsmax 20 (S) for the models over s (every
// model but the c(M) family, IsMolarMassFamily), 10000 and 500000 (Da) for the c(M) family.
// With a plot: the grid limits become the first and last abscissa of the distribution already
// computed (pMCDGrid for the models over s and the I(Rh) models, pMCDGridAlt, the molar mass of
// each grid point, for the others; an abscissa whose ends are equal, as the s column of a c(M) grid,
// keeps the limits), and, unless bQuietDistPlotSetup or bMsTableRun is set, the
// note "may need to recalculate before integrating distribution data" (empty caption).  A plot of
// a two-dimensional model (the display its run made) is left as it is.
void CreateDistributionPlot();

// Deletes the distribution plot (pDistributionPlot becomes null).  The model commands call it with
// FreeContiModelArrays (distrib/distribution_arrays.h) when they leave a continuous model.
void FreeDistributionPlot();
