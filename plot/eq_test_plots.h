#pragma once
// The window side of the test of approach to equilibrium: its two panes and inset (pEqTestDataPlot,
// pEqTestResidualPlot, pEqTestInsetPlot in plot/analysis_plots.h), drawn from the results of
// equilibrium/eq_approach_test.h, and the side plots shown while series are chosen or sorted.
// While the test's plots exist the window's paint shows them in place of the panes made from
// the scans.
//
// GUI thread only.

#include <vector>

#include "platform/qt/metafile.h"

// New empty plots for the test: the data pane (y "rmsd difference", x "time difference to last
// scan in series (hours)", points connected), the residual pane (y "difference last 2 scans",
// x "radius (cm)") at their usual places, and the inset at top 60, left 650, bottom 300, right
// 965 of the layout square (y "relative signal of last scan", x "radius", points connected, tick
// labels, no background box).  Older ones are freed first.
void MakeEqTestPlots();
// Frees the three plots and the curves they show.
void FreeEqTestPlots();

// Puts the curves of the current results into the plots and renders the panes: in the data pane
// the rmsd against the time difference of every shown series (markers, style 6, at the current
// speed, lines otherwise), with its legend; in the residual pane and the inset the difference of
// the last two scans and the shape of the latest scan of every shown series at the top speed
// (style 12 at the current speed, lines otherwise).  Colours by the fraction of the series (by the
// cell's scan colour for interference data of several cells), with the colour temperature off.
// The data pane keeps the zoomed range while the zoom history is beyond its first entry.  The
// inset then takes a place inside the data pane that none of its curves, markers or legends
// covers, with its labels and titles (the largest of a few sizes that finds one, nearest to the
// upper right); when there is none, the data pane's y range grows upward to leave the inset the
// upper part.
void ShowEqTestCurves();

// Renders the inset into its metafile and returns it; null without an inset or without a curve in
// it.
platform::Metafile* RenderEqTestInset();
platform::Metafile* GetEqTestPlotMetaFile();

// The side plot of a scan's values (equilibrium/eq_scan_series.h) over points first..last against
// "radius", y title "signal", black lines.  Replaces any side plot.
void ShowEqScanSidePlot(int scan, int first, int last);
// The side plot of the rmsd of a series' earlier scans against their elapsed times (s): x title
// "elapsed time (sec)", y title "rmsd difference", markers of style 6 joined by lines, marker size
// 10 and nMarkSize 15.  times and rmsd are 1-based with n entries.  Replaces any side plot.
void ShowEqRmsdSidePlot(const std::vector<float>& times, const std::vector<float>& rmsd, int n);
