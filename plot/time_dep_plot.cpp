/*
 * Turns the time and mass series into a plot and renders it as a metafile. PlotTimeDependentSM
 * must run first, GetTimeDepPlotMetafile then renders what it built, and FreeTimeDepPlot ends the
 * cycle by dropping the series too.
 */
#include "plot/time_dep_plot.h"

#include "distrib/time_dependent_sm.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"

namespace {

// The plot's vectors and curve (owned here; the plot borrows the curve).
CVector* pTimeDepXVector = nullptr;
CVector* pTimeDepYVector = nullptr;
CCurve* pTimeDepCurve = nullptr;

// Deletes the user before what it uses: the plot refers to the curve, and the curve to both
// vectors.
void ReleasePlot() {
  delete pTimeDepPlot;
  pTimeDepPlot = nullptr;
  delete pTimeDepCurve;
  pTimeDepCurve = nullptr;
  delete pTimeDepXVector;
  pTimeDepXVector = nullptr;
  delete pTimeDepYVector;
  pTimeDepYVector = nullptr;
}

}  // namespace

void PlotTimeDependentSM() {
  ReleasePlot();
  // Tested after the release, so an empty series also removes the previous plot.
  if (pTimeDepTime.empty()) return;
  pTimeDepXVector = new CVector();
  pTimeDepYVector = new CVector();
  // The time series sets the count; pTimeDepM must hold at least as many values.
  for (std::size_t i = 0; i < pTimeDepTime.size(); ++i) {
    pTimeDepXVector->Append(pTimeDepTime[i]);
    pTimeDepYVector->Append(pTimeDepM[i]);
  }
  pTimeDepCurve = new CCurve(pTimeDepXVector, pTimeDepYVector);
  pTimeDepPlot = new CWINPlot();
  pTimeDepPlot->SetPlotRect(nDataPlotTop, nPlotLeft, nResidPlotBottom, nPlotRight);
  pTimeDepPlot->AddCurve(pTimeDepCurve);
  pTimeDepPlot->nMarkerSize = 8;
  pTimeDepPlot->SetCurveStyle(0, 6);
  pTimeDepPlot->SetXLabel("time [sec]");
  pTimeDepPlot->SetYLabel("MWapp [Da]");
  pTimeDepPlot->ToggleYFromZero();
  pTimeDepPlot->ToggleConnectPoints();
}

platform::Metafile* GetTimeDepPlotMetafile() {
  if (!pTimeDepPlot) return nullptr;
  pTimeDepPlot->Rescale();
  pTimeDepPlot->MakeMetaFile();
  // The picture lasts no longer than the plot, so use it before the next PlotTimeDependentSM or
  // FreeTimeDepPlot.
  return pTimeDepPlot->hMetaFile;
}

void FreeTimeDepPlot() {
  ReleasePlot();
  FreeTimeDepSeries();
}
