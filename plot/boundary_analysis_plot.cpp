/*
 * Turns the tables of the boundary analyses into curves, either added to the distribution plot or
 * drawn in a plot of their own. CWINPlot only borrows curves, so two file-level lists own them,
 * each curve bundled with its views, and must keep them while the plot can still draw them.
 * gSetPlot remembers which plot took the set curves, so that they are withdrawn from that one
 * alone.
 */
#include "plot/boundary_analysis_plot.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "distrib/globals.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/scan_colors.h"

namespace {

// A curve with the views it shows; deleted together.
struct OwnedCurve {
  // Members are destroyed in reverse order, so the curve goes before the views it was built on.
  std::unique_ptr<CVector> x, y;
  std::unique_ptr<CCurve> curve;
};

OwnedCurve MakeCurve(float* x, float* y, int n) {
  OwnedCurve c;
  c.x = std::make_unique<CVector>();
  c.y = std::make_unique<CVector>();
  // The view starts at element 1 of a 1-based array, so x and y need n + 1 values and must outlive
  // the curve.
  c.x->AttachFrom(x, static_cast<std::uint32_t>(n), 1);
  c.y->AttachFrom(y, static_cast<std::uint32_t>(n), 1);
  c.curve = std::make_unique<CCurve>(c.x.get(), c.y.get());
  return c;
}

// Growing this vector moves its elements, but the pointers held by the plot stay valid because
// each curve has its own heap allocation.
std::vector<OwnedCurve> gSetCurves;
CWINPlot* gSetPlot = nullptr;  // the plot the set curves were added to

std::vector<OwnedCurve> gAnalysisCurves;
std::vector<std::vector<float>> gRowValues;  // per row the x and s of its points

}  // namespace

void AddSetDistributionCurve(int set) {
  if (!pDistributionPlot || !pSetGrid || !ppSetDistribution || set < 1 || set > nSetDistributionRows) return;
  // The listed curves were added to another plot; its pointer is compared here but not followed.
  if (gSetPlot != pDistributionPlot) {
    gSetCurves.clear();
    gSetPlot = pDistributionPlot;
  }
  gSetCurves.push_back(MakeCurve(pSetGrid, ppSetDistribution[set], nMCDGridPoints));
  CWINPlot& plot = *pDistributionPlot;
  plot.AddCurve(gSetCurves.back().curve.get());
  plot.SetCurveColor(plot.nCurves - 1, 0);
  plot.Rescale();
  plot.MakeMetaFile();
}

void RemoveSetDistributionCurves() {
  if (gSetPlot && gSetPlot == pDistributionPlot) {
    // The set curves are the plot's last curves: taken out from the end.
    for (std::size_t k = gSetCurves.size(); k > 0; --k) {
      const int last = gSetPlot->nCurves - 1;
      if (last >= 0 && gSetPlot->pCurves[last] == gSetCurves[k - 1].curve.get()) gSetPlot->RemoveLastCurve();
    }
  }
  gSetCurves.clear();
  gSetPlot = nullptr;
}

void ShowDistributionAsPoints(int size) {
  if (!pDistributionPlot) return;
  pDistributionPlot->SetCurveStyle(0, 6);
  pDistributionPlot->nMarkerSize = size;
  // Size 5 gives floor(7.5) = 7, the same pair that CreateBoundaryAnalysisPlot sets.
  nMarkSize = static_cast<int>(std::floor(size * 1.5));
}

void FreeBoundaryAnalysisPlot() {
  // Deletion follows the borrowing: first the plot, then its curves, then the row values that
  // their views point into.
  delete pAnalysisPlot;
  pAnalysisPlot = nullptr;
  gAnalysisCurves.clear();
  gRowValues.clear();
}

void CreateBoundaryAnalysisPlot() {
  FreeBoundaryAnalysisPlot();
  const int n = nExtrapTimes, K = nBoundaryFractions;
  if (n < 1 || K < 1 || !pExtrapX || !ppExtrapLines || !ppExtrapValues) return;
  auto* plot = new CWINPlot();
  pAnalysisPlot = plot;
  // Row i: the K points at its abscissa (1-based rows of K + 1 values: x, then s).
  gRowValues.assign(2 * static_cast<std::size_t>(n), std::vector<float>(static_cast<std::size_t>(K) + 1, 0.0f));
  for (int i = 1; i <= n; ++i) {
    // Each time takes two neighbouring rows, x then s: i = 3 uses rows 4 and 5. All rows were
    // allocated before the loop, so their buffers keep the addresses the views need.
    std::vector<float>& x = gRowValues[2 * static_cast<std::size_t>(i - 1)];
    std::vector<float>& s = gRowValues[2 * static_cast<std::size_t>(i - 1) + 1];
    for (int j = 1; j <= K; ++j) {
      x[static_cast<std::size_t>(j)] = pExtrapX[i];
      s[static_cast<std::size_t>(j)] = ppExtrapValues[j][i];
    }
    gAnalysisCurves.push_back(MakeCurve(x.data(), s.data(), K));
    plot->AddCurve(gAnalysisCurves.back().curve.get());
    plot->SetCurveStyle(plot->nCurves - 1, 2);
    plot->SetCurveColor(plot->nCurves - 1, ScanColor(i));
  }
  // The point rows are curves 0..n-1, so curve 1 is row 2; a single row leaves only curve 0 to
  // take the colour from.
  const COLORREF lineColor = plot->GetCurveColor(n >= 2 ? 1 : 0);
  for (int j = 1; j <= K; ++j) {
    // A line has one point more than there are times, so pExtrapX and ppExtrapLines[j] must reach
    // index n + 1.
    gAnalysisCurves.push_back(MakeCurve(pExtrapX, ppExtrapLines[j], n + 1));
    plot->AddCurve(gAnalysisCurves.back().curve.get());
    plot->SetCurveStyle(plot->nCurves - 1, -1);
    plot->SetCurveColor(plot->nCurves - 1, lineColor);
  }
  plot->bClipCurvesToFrame = 1;
  plot->nMarkerSize = 5;
  nMarkSize = 7;
  plot->SetXLabel("1/sqrt(t)");
  plot->SetYLabel("s (S)");
  plot->SetPlotRect(nDataPlotTop, nPlotLeft, nResidPlotBottom, nPlotRight);
  plot->Rescale();
  plot->MakeMetaFile();
}
