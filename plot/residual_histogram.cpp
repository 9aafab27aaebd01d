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

void FreeArray(float*& a, int n) {
  if (a) free_vector(a, 1, n);
  a = nullptr;
}

}  // namespace

int ResidualHistogramBin(float r, const float* left, const float* right, int bins) {
  if (!(r > left[1])) return 1;
  // The edges are evenly spaced: division finds the bin up to rounding, and the stored edges then
  // settle it, so the result is exactly that of a search from the left.
  const double width = static_cast<double>(right[1]) - left[1];
  double guess = width > 0 ? std::ceil((static_cast<double>(r) - left[1]) / width) : 1;
  if (!(guess >= 1)) guess = 1;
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
  auto binsFor = [points](float p) { return 2 * static_cast<int>(std::floor(points / (2.0 * p))) + 1; };
  int nb = binsFor(perBin);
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
  const float a = gg > 0 ? static_cast<float>(gn / gg) : 0.0f;
  double misfit = 0, scaled = 0;
  for (int i = 1; i <= nb; ++i) {
    g[i] *= a;
    misfit += static_cast<double>(g[i] - n[i]) * (g[i] - n[i]);
    scaled += static_cast<double>(g[i]) * g[i];
  }
  if (deviation) *deviation = scaled > 0 ? static_cast<float>(100 * misfit / scaled) : 0.0f;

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
  if (bDLSData) return;
  if (!ppHistBins) ppHistBins = new float*[4]();
  if (!ppHistValues) ppHistValues = new float*[3]();
  nHistBins = ComputeResidualHistogram(&ppHistBins[2], &ppHistBins[1], &ppHistBins[3], &ppHistValues[1],
                                       &ppHistValues[2], nullptr);
}

void MakeResidualHistogramCurves() {
  if (bDLSData) return;
  FreeResidualHistogramCurves();
  MakeResidualHistogramData();
  if (nHistBins <= 0) return;
  ppHistXVecs = new CVector*[3]();
  ppHistYVecs = new CVector*[3]();
  ppHistCurves = new CCurve*[3]();
  for (int k = 1; k <= 2; ++k) {
    ppHistXVecs[k] = new CVector();
    ppHistXVecs[k]->AttachFrom(ppHistBins[2], static_cast<std::uint32_t>(nHistBins), 1);
    ppHistYVecs[k] = new CVector();
    ppHistYVecs[k]->AttachFrom(ppHistValues[k], static_cast<std::uint32_t>(nHistBins), 1);
    ppHistCurves[k] = new CCurve(ppHistXVecs[k], ppHistYVecs[k]);
  }
}

void FreeResidualHistogramCurves() {
  for (int k = 1; k <= 2; ++k) {
    if (ppHistCurves) delete ppHistCurves[k];
    if (ppHistXVecs) delete ppHistXVecs[k];
    if (ppHistYVecs) delete ppHistYVecs[k];
  }
  delete[] ppHistCurves;
  delete[] ppHistXVecs;
  delete[] ppHistYVecs;
  ppHistCurves = nullptr;
  ppHistXVecs = ppHistYVecs = nullptr;
  if (ppHistBins)
    for (int k = 1; k <= 3; ++k) FreeArray(ppHistBins[k], nHistBins);
  if (ppHistValues)
    for (int k = 1; k <= 2; ++k) FreeArray(ppHistValues[k], nHistBins);
  delete[] ppHistBins;
  delete[] ppHistValues;
  ppHistBins = ppHistValues = nullptr;
  nHistBins = 0;
}

void AddHistogramCurves(CWINPlot* plot) {
  if (!plot || !ppHistCurves || nHistBins <= 0) return;
  plot->AddCurve(ppHistCurves[1]);
  const int bars = plot->nCurves - 1;
  plot->SetCurveStyle(bars, 21);
  plot->SetCurveBins(bars, ppHistBins[1], ppHistBins[3], nHistBins);
  plot->SetCurveColor(bars, RGB(100, 100, 100));
  plot->AddCurve(ppHistCurves[2]);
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
  LayoutMainPlots();
  AddHistogramCurves(pResidualHistPlot);
}

void UpdateResidualHistogram(bool /*rescale*/) {
  if (bDLSData || !bShowResidualHistogram || !pResidualHistPlot || nScans <= 0) return;
  MakeResidualHistogramPlot();
  pResidualHistPlot->Rescale();
  pResidualHistPlot->MakeMetaFile();
}
