#pragma once
// What the program hands to other programs through the clipboard: tables as tab-separated text,
// plots as pictures (plot/cwinplot.h metafiles) and pictures of the window as bitmaps.
//
// Tables: cells separated by a tab, every row ended by a line feed alone, no header line; numbers
// in the general format with six significant digits (as printf's %g: 0.25, 6.78123, 1.5e-05).  The
// text grows with the table, so a table of any size arrives whole.  Arrays are the program's
// 1-based arrays (numerics/nrutil.h); order lists are 1-based too.
//
// Plot pictures: the plot's current metafile as an SVG picture with a bitmap rendering beside it
// (platform/qt/clipboard.h), in the picture size of kPlotPictureSize.
//
// The clipboard is platform::clipboard(); the copies say nothing when it cannot take the data.
// GUI thread only.

#include <QRectF>
#include <QSize>
#include <string>

class CWINPlot;

// The bound of a plot picture's bitmap: 13 x 9 (the 130 mm x 90 mm of a picture extent of
// 13000 x 9000 hundredths of a millimetre, at one pixel per 0.1 mm).  The picture is the plot's
// own rectangle of the canvas (what it draws, with kPlotPictureMargin logical units around it),
// in the canvas's mapping, scaled to the largest size inside the bound that keeps its aspect.
inline constexpr QSize kPlotPictureSize{1300, 900};
inline constexpr double kPlotPictureMargin = 8;

// A table of one common x column and n value columns over rows k = first..last: x[k], then for
// j = 1..n the value columns[c][k] with c = order[j] (c = j when order is null).  When columnLast
// is given, column c has values only up to columnLast[c]: its cells in later rows stay empty
// (columns of unequal length).  Columns: n + 1; rows: last - first + 1 (none when last < first).
std::string ColumnsTableText(const float* x, const float* const* columns, int first, int last, int n,
                             const int* order, const int* columnLast = nullptr);

// A table of n column pairs, pair j showing scan s = order[j] (s = j when order is null): its x and
// y values from point first[s] to last[s].  Columns: 2n; rows: the largest last[s] - first[s] + 1.
// A scan with fewer points leaves both cells of its pair empty in the later rows, so every row
// keeps 2n cells.
std::string ScanColumnsTableText(const float* const* x, const float* const* y, const int* first,
                                 const int* last, int n, const int* order);

// The two tables above put on the clipboard as text, with the hourglass cursor while the text is
// made.
void CopyColumnsToClipboard(const float* x, const float* const* columns, int first, int last, int n,
                            const int* order, const int* columnLast = nullptr);
void CopyScanColumnsToClipboard(const float* const* x, const float* const* y, const int* first,
                                const int* last, int n, const int* order);

// The plot's own rectangle of the canvas (logical units, whole numbers): what its current picture
// draws, widened by kPlotPictureMargin and kept on the canvas; empty without a picture.
QRectF PlotPictureRect(const CWINPlot* plot);

// Puts the plot's current metafile, cut to the plot's own rectangle, on the clipboard as a plot
// picture (not rendered again).
// False, and the clipboard untouched, without a plot or without a picture.
bool CopyPlotToClipboard(const CWINPlot* plot);
