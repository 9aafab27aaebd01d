#pragma once
// The residual histogram: the distribution of every residual inside the fit ranges over -5 to +5
// rmsd, in an odd number of bins with 0 in the middle bin, and the Gaussian of that rmsd scaled to
// the counts by least squares.  It is shown as a small pane at the right of the residual plot
// (bShowResidualHistogram, command 943) or once as a side plot (plot/side_plots.h).  Not for
// light-scattering data.
//
// The arrays, views and curves of the pane are one object of the plot module, ResidualHistogramPane()
// (defined in plot/globals.cpp; a start-state restore empties it after FreeResidualHistogramCurves).
//
// GUI thread only.

class CWINPlot;
class CVector;
class CCurve;

// 1-based arrays of nHistBins values (numerics/nrutil.h vector()): ppHistBins[1..3] the left
// edges, centres and right edges of the bins, ppHistValues[1..2] the counts and the fitted
// Gaussian; views onto them and the two curves (bars, Gaussian) of the histogram pane.  All null
// and 0 while no histogram is made.
struct ResidualHistogramData {
  float** ppHistBins = nullptr;
  float** ppHistValues = nullptr;
  int nHistBins = 0;
  CVector** ppHistXVecs = nullptr;
  CVector** ppHistYVecs = nullptr;
  CCurve** ppHistCurves = nullptr;
};
ResidualHistogramData& ResidualHistogramPane();

// Computes the histogram of ppScanResidual over every scan's fit range (pnFitFirstPoint ..
// pnFitLastPoint) and returns its number of bins.  Each output that is not null receives a new
// 1-based array vector(1, bins) that the caller frees with free_vector(.., 1, bins): the bins'
// centres, left and right edges, counts and the fitted Gaussian; deviation receives
// 100 * sum (gauss - counts)^2 / sum gauss^2 (%).
// Bins hold about 100 points each for absorbance data and 1000 otherwise, at least 11 bins;
// when there are too few points for that, or the rmsd is 0, every requested array is one bin
// holding 0, the deviation 0, and the result 1.  Light-scattering data or no scan set: 0, and no
// output is touched.
int ComputeResidualHistogram(float** centres, float** left, float** right, float** counts, float** gauss,
                             float* deviation);

// The bin (1..bins) of residual r among bins of equal width with the 1-based edges left[],
// right[]: bin 1 for r at or below left[1], else the first bin whose right edge r does not exceed,
// else the last bin.  Found by division and checked against the edges.
int ResidualHistogramBin(float r, const float* left, const float* right, int bins);

// The pane's data: the histogram into ppHistBins (left edges, centres, right edges) and
// ppHistValues (counts, Gaussian), nHistBins.  Not for light-scattering data.
void MakeResidualHistogramData();
// FreeResidualHistogramCurves, MakeResidualHistogramData, then the views and the two curves: the
// bars (centres, counts) and the Gaussian (centres, Gaussian).  Not for light-scattering data.
// (Declared with the panes too, plot/data_panes.h.)
void MakeResidualHistogramCurves();
// Deletes the curves and views, frees the arrays and tables; nHistBins = 0.
void FreeResidualHistogramCurves();
// Adds the two curves to a plot: the bars (style 21, their bin edges, grey (100, 100, 100)) and
// the Gaussian (style 12, red).  Nothing for a null plot or before the curves exist.
void AddHistogramCurves(CWINPlot* plot);
// Makes the histogram pane anew from the current residuals: MakeResidualHistogramCurves, a new
// pResidualHistPlot laid out with the panes, the two curves.  Not for light-scattering data.
void MakeResidualHistogramPlot();
// When the pane is shown, its plot exists, scans are loaded and the data are not light-scattering
// data: MakeResidualHistogramPlot, then the plot rescaled and rendered.  (The plot is rescaled
// whatever rescale says.)
void UpdateResidualHistogram(bool rescale);
