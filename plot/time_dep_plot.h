#pragma once
// The plot of the time-dependent s and M analysis (pTimeDepPlot, plot/analysis_plots.h): the
// apparent M of component 1 against time, from the series of distrib/time_dependent_sm.h.  The
// window never paints it; it serves the clipboard picture of the command that runs the analysis.
//
// GUI thread only.

#include "platform/qt/metafile.h"

// Makes pTimeDepPlot (an older one released first) over the data and residual panes: one curve of
// the series (time, M), symbols of style 6 and size 8 connected by lines, y from zero, titles
// "time [sec]" and "MWapp [Da]".  Nothing without a series.
void PlotTimeDependentSM();

// Rescales the plot, renders it and returns its picture (owned by the plot); null without a plot.
platform::Metafile* GetTimeDepPlotMetafile();

// Releases the plot, its vectors and curve, and the three series; the pointers become null.
void FreeTimeDepPlot();
