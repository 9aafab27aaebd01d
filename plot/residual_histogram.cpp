/*
 * Bins the residuals of the fit ranges, fits a Gaussian to the counts and keeps both as two curves
 * for a plot pane. ComputeResidualHistogram does the arithmetic and hands out new arrays; the Make
 * functions store them in the shared ResidualHistogramPane() object and wrap them in vectors and
 * curves. These refer to each other, so a rebuild deletes the old plot first, then the curves, the
 * vectors and the arrays.
 */
#include "plot/residual_histogram.h"

#include <cmath>

#include "fit/rmsd.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// The caller's output pointers, bundled for OneEmptyBin. A null member means that the output is
// not wanted.
struct HistogramOutputs {
  float** centres;
  float** left;
  float** right;
  float** counts;
  float** gauss;
  float* deviation;
};

// Too few points for 11 bins, or no spread: one empty bin.
int OneEmptyBin(const HistogramOutputs& out) {
  for (float** array : {out.centres, out.left, out.right, out.counts, out.gauss}) {
    if (!array) continue;
    *array = vector(1, 1);
    (*array)[1] = 0;
  }
  if (out.deviation) *out.deviation = 0;
  return 1;
}

// The pointer is taken by reference so that the caller's slot becomes null and a second call does
// nothing. n must be the length the array was made with.
void FreeArray(float*& a, int n) {
  if (a) free_vector(a, 1, n);
  a = nullptr;
}

}  // namespace

// A NaN residual fails the first comparison and lands in bin 1. Values beyond the last edge land
// in the last bin, so the end bins also collect the outliers.
int ResidualHistogramBin(float r, const float* left, const float* right, int bins) {
  if (!(r > left[1])) return 1;
  // The edges are evenly spaced: division finds the bin up to rounding, and the stored edges then
  // settle it, so the result is exactly that of a search from the left.
  const double width = static_cast<double>(right[1]) - left[1];
  // With left[1] = -5.5 and width 1, r = 0.2 gives ceil(5.7) = 6, the bin from -0.5 to 0.5.
  double guess = width > 0 ? std::ceil((static_cast<double>(r) - left[1]) / width) : 1;
  if (!(guess >= 1)) guess = 1;
  // The guess is limited while still a double, since casting one outside the range of int is
  // undefined.
  if (guess > bins) guess = bins;
  int i = static_cast<int>(guess);
  while (i > 1 && r <= right[i - 1]) --i;
  while (i < bins && r > right[i]) ++i;
  return i;
}

int ComputeResidualHistogram(float** centres, float** left, float** right, float** counts, float** gauss,
                             float* deviation) {
  if (bDLSData || !LoadedScans().HasPoints() || !ppScanResidual || nScans <= 0) return 0;
  const HistogramOutputs out{centres, left, right, counts, gauss, deviation};
  const float rmsd = CalculateRmsd();
  long points = 0;
  for (int s = 1; s <= nScans; ++s) points += LoadedScans().FitLast(s) - LoadedScans().FitFirst(s) + 1;
  // Residuals without spread (a perfect fit, no fit points) have no width to divide into bins.
  if (!(rmsd > 0) || !std::isfinite(rmsd)) return OneEmptyBin(out);

  float perBin = bAbsorbanceData ? 100.0f : 1000.0f;
  // Twice a whole number plus one is always odd, which puts a bin centre at 0. For 5000 absorbance
  // points this is 2 * floor(25) + 1 = 51.
  auto binsFor = [points](float p) { return 2 * static_cast<int>(std::floor(points / (2.0 * p))) + 1; };
  int nb = binsFor(perBin);
  // Halving the points per bin raises the bin count: 700 absorbance points give 7 bins at 100 per
  // bin, then 15 at 50. As the count is odd, leaving the loop means at least 11.
  while (nb < 10) {
    perBin /= 2;
    if (perBin < 1) return OneEmptyBin(out);
    nb = binsFor(perBin);
  }

  float* c = vector(1, nb);
  float* l = vector(1, nb);
  float* r = vector(1, nb);
  float* n = vector(1, nb);
  float* g = vector(1, nb);
  // The nb centres span -5 to +5 rmsd with nb - 1 steps between them, so the outer edges lie half
  // a bin further out. With 11 bins the width is one rmsd and the edges run from -5.5 to +5.5
  // rmsd.
  const float width = 10 * rmsd / static_cast<float>(nb - 1);
  for (int i = 1; i <= nb; ++i) {
    c[i] = static_cast<float>(i - 1) * width - 5 * rmsd;
    l[i] = c[i] - width / 2;
    r[i] = l[i] + width;
  }
  for (int s = 1; s <= nScans; ++s) {
    const float* res = ppScanResidual[s];
    if (!res) continue;
    for (int j = LoadedScans().FitFirst(s); j <= LoadedScans().FitLast(s); ++j)
      if (j >= 1 && j <= LoadedScans().Points(s)) n[ResidualHistogramBin(res[j], l, r, nb)] += 1;
  }
  double gn = 0, gg = 0;
  for (int i = 1; i <= nb; ++i) {
    g[i] = std::exp(-c[i] * c[i] / (2 * rmsd * rmsd));
    gn += static_cast<double>(n[i]) * g[i];
    gg += static_cast<double>(g[i]) * g[i];
  }
  // The least-squares amplitude: sum (n - a g)^2 is smallest at a = sum(n g) / sum(g^2).
  const float a = gg > 0 ? static_cast<float>(gn / gg) : 0.0f;
  double misfit = 0, scaled = 0;
  for (int i = 1; i <= nb; ++i) {
    g[i] *= a;
    misfit += static_cast<double>(g[i] - n[i]) * (g[i] - n[i]);
    scaled += static_cast<double>(g[i]) * g[i];
  }
  if (deviation) *deviation = scaled > 0 ? static_cast<float>(100 * misfit / scaled) : 0.0f;

  // Each array either passes to the caller, who then owns it, or is freed here, so none is left
  // behind when an output is not wanted.
  auto hand = [nb](float** to, float* array) {
    if (to)
      *to = array;
    else
      free_vector(array, 1, nb);
  };
  hand(centres, c);
  hand(left, l);
  hand(right, r);
  hand(counts, n);
  hand(gauss, g);
  return nb;
}

void MakeResidualHistogramData() {
  ResidualHistogramData& hist = ResidualHistogramPane();
  if (bDLSData) return;
  // One slot more than is used, because the tables are indexed from 1; the parentheses set every
  // slot to null.
  if (!hist.ppHistBins) hist.ppHistBins = new float*[4]();
  if (!hist.ppHistValues) hist.ppHistValues = new float*[3]();
  // The slots are overwritten without being freed, so FreeResidualHistogramCurves has to run
  // before new data are made. A result of 0 leaves them as they were.
  hist.nHistBins = ComputeResidualHistogram(&hist.ppHistBins[2], &hist.ppHistBins[1], &hist.ppHistBins[3],
                                            &hist.ppHistValues[1], &hist.ppHistValues[2], nullptr);
}

void MakeResidualHistogramCurves() {
  ResidualHistogramData& hist = ResidualHistogramPane();
  if (bDLSData) return;
  FreeResidualHistogramCurves();
  MakeResidualHistogramData();
  if (hist.nHistBins <= 0) return;
  hist.ppHistXVecs = new CVector*[3]();
  hist.ppHistYVecs = new CVector*[3]();
  hist.ppHistCurves = new CCurve*[3]();
  for (int k = 1; k <= 2; ++k) {
    hist.ppHistXVecs[k] = new CVector();
    // Both curves attach to the same array of centres, which must outlive them.
    hist.ppHistXVecs[k]->AttachFrom(hist.ppHistBins[2], static_cast<std::uint32_t>(hist.nHistBins), 1);
    hist.ppHistYVecs[k] = new CVector();
    hist.ppHistYVecs[k]->AttachFrom(hist.ppHistValues[k], static_cast<std::uint32_t>(hist.nHistBins), 1);
    hist.ppHistCurves[k] = new CCurve(hist.ppHistXVecs[k], hist.ppHistYVecs[k]);
  }
}

// Works from the users down to the data: curve, its vectors, then the arrays. It can be called
// when nothing or only part was made, as each table is tested first.
void FreeResidualHistogramCurves() {
  ResidualHistogramData& hist = ResidualHistogramPane();
  for (int k = 1; k <= 2; ++k) {
    if (hist.ppHistCurves) delete hist.ppHistCurves[k];
    if (hist.ppHistXVecs) delete hist.ppHistXVecs[k];
    if (hist.ppHistYVecs) delete hist.ppHistYVecs[k];
  }
  delete[] hist.ppHistCurves;
  delete[] hist.ppHistXVecs;
  delete[] hist.ppHistYVecs;
  hist.ppHistCurves = nullptr;
  hist.ppHistXVecs = hist.ppHistYVecs = nullptr;
  if (hist.ppHistBins)
    for (int k = 1; k <= 3; ++k) FreeArray(hist.ppHistBins[k], hist.nHistBins);
  if (hist.ppHistValues)
    for (int k = 1; k <= 2; ++k) FreeArray(hist.ppHistValues[k], hist.nHistBins);
  delete[] hist.ppHistBins;
  delete[] hist.ppHistValues;
  hist.ppHistBins = hist.ppHistValues = nullptr;
  // Cleared last, because FreeArray needs the old count above.
  hist.nHistBins = 0;
}

void AddHistogramCurves(CWINPlot* plot) {
  ResidualHistogramData& hist = ResidualHistogramPane();
  if (!plot || !hist.ppHistCurves || hist.nHistBins <= 0) return;
  plot->AddCurve(hist.ppHistCurves[1]);
  // The curve just added has the highest index, counted from 0; the Gaussian added next is
  // therefore bars + 1.
  const int bars = plot->nCurves - 1;
  plot->SetCurveStyle(bars, 21);
  plot->SetCurveBins(bars, hist.ppHistBins[1], hist.ppHistBins[3], hist.nHistBins);
  plot->SetCurveColor(bars, RGB(100, 100, 100));
  plot->AddCurve(hist.ppHistCurves[2]);
  plot->SetCurveStyle(bars + 1, 12);
  plot->SetCurveColor(bars + 1, RGB(255, 0, 0));
}

void MakeResidualHistogramPlot() {
  if (bDLSData) return;
  // The old plot shows the curves that are about to be replaced: it goes before they do.
  delete pResidualHistPlot;
  pResidualHistPlot = nullptr;
  MakeResidualHistogramCurves();
  pResidualHistPlot = new CWINPlot();
  // The layout runs after the new plot is assigned, so that it can place this pane with the
  // others.
  LayoutMainPlots();
  AddHistogramCurves(pResidualHistPlot);
}

void UpdateResidualHistogram(bool /*rescale*/) {
  if (bDLSData || !bShowResidualHistogram || !pResidualHistPlot || nScans <= 0) return;
  MakeResidualHistogramPlot();
  pResidualHistPlot->Rescale();
  pResidualHistPlot->MakeMetaFile();
}
