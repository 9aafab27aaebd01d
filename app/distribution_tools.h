#pragma once
// The window side of the distribution tools: the peak labels of the distribution plot and a
// peak's information box, the shading of a range of the curve, the report of an integrated range,
// the integration of the ranges of the range file, and the zoom of the distribution plot.  The
// numbers come from the distributions' engine (distrib/distribution_peaks.h,
// distribution_ranges.h, integrate_distribution.h), which only reads the distribution.  The
// commands that use them are in app/commands/distribution_tools.cpp; the right mouse button and
// the clicks on a label call ShadeDistributionRange, ReportDistributionIntegral,
// ZoomDistributionPlot and ShowPeakInfoAtCursor.
//
// Labels are CScreenButtons (apPeakLabelButtons, nPeakLabels); the red peak and the shading are
// overlay pictures of the distribution plot drawn at once into the client area.  Abscissae are in
// the units of the plotted abscissa.
//
// GUI thread.

#include "platform/qt/dc.h"

class CommandWindow;

// Labels the peaks of the distribution curve (at most 10, highest first; none while the abscissa
// is transformed): a peak holding more than 0.01 % of the area gets a label "sw = %.3f S" or
// "Mf~..." (distribution_peaks.h), 8 logical units wide per character and 20 high, centred over
// its sw with its top 25 units above the maximum, the pixels behind it saved.  Existing labels go
// first, and a paint still pending is made before the labels (so that it does not take them away).
void ShowPeakLabels(CommandWindow& window);
// Removes the labels, last to first, clearing their slots of the peak table; with a window, the
// pixels under each are put back (the paint, which draws everything anew, passes none).
// nPeakLabels becomes 0 and bPeakInfoShown is cleared in any case.  Called while one of these
// routines holds a label (a paint that runs inside its drawing), it removes them only once that
// routine is done.
void DestroyPeakButtons(CommandWindow* window);
// The click on the label of peak k: the label shown pressed, the peak's points of the curve drawn
// over in red, its s range highlighted in the fitted curves, the box "PEAK INFO" (the peak table's
// text), then the label shown released and the window repainted once with the labels kept.
void ShowPeakInfoAtCursor(CommandWindow& window, int k);
// Draws the part of the distribution curve between x1 and x2 (either order) over the pane in the
// given curve style and colour: from the curve's value at the lower end (or its first point) over
// the grid points in between to the value at the upper end (or its last point).  Nothing when
// x1 = x2, without the plot, with light-scattering data or in a boundary analysis.
void ShadeDistributionRange(CommandWindow& window, float x1, float x2, int style, platform::COLORREF colour);
// The integral of the distribution between x1 and x2 (2-D models: second-axis values y1..y2):
// the range shaded red, the selection ended, the box "INTEGRATE DISTRIBUTION" with the area, its
// share of the total, the averages and spreads for the model, the row "area<TAB>weight average"
// on the clipboard, the s range highlighted in the fitted curves, and the plot at full scale.
void ReportDistributionIntegral(CommandWindow& window, float x1, float x2, float y1, float y2);
// The plot's abscissa x1..x2 with the ordinate from 0 to the largest value inside; during the
// realtime update the range is kept for the next runs.
void ZoomDistributionPlot(CommandWindow& window, float x1, float x2);
// Command 458 "Fullscale Distribution Plot": the whole abscissa with the ordinate from 0 to the
// largest value (of the shown 2-D points for a transformed 2-D display).
void FullscaleDistributionPlot(CommandWindow& window);
// Integrates every range of the range file (bIntegrationRangesFromFile): the report goes to
// "integrals.dat" in the data folder, opened in the text editor, and the rows lower, upper, c,
// percent, sw to the clipboard.  False when the ranges are off or do not load, or the report file
// cannot be written ("could not open file <path> for writing", caption "ERROR").
bool IntegrateDistributionRanges(CommandWindow& window);
