/*
 * Builds the side plots and tears them down through one shared set of arrays, views and curves. A
 * maker that can refuse its input does so before calling FreeSidePlot, so a refusal leaves the
 * present plot standing. It then sets nSidePoints, fills 1-based arrays of that length and passes
 * them to MakeSidePlot or MakeMarkersAndLinePlot, which wrap them in views and curves and create
 * pSidePlot. Styles, colours and ranges come last, because they act on the plot and curves just
 * made. FreeSidePlot relies on nSidePoints still matching the arrays.
 */
#include "plot/side_plots.h"

#include <algorithm>

#include "equilibrium/eq_rotor_speeds.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/residual_histogram.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// Takes the pointer by reference so that the caller's own variable becomes null, which lets
// FreeSidePlot run again on a side plot that is already empty.
template <class T>
void Delete(T*& p) {
  delete p;
  p = nullptr;
}

// The caller owns the new view. The array stays with SidePlotData, and FreeSidePlot releases it
// separately with free_vector.
CVector* View(float* array, int n) {
  auto* v = new CVector();
  v->AttachFrom(array, static_cast<std::uint32_t>(n), 1);
  return v;
}

// A new side plot over both panes with the arrays pSideX1, pSideY[1..curves] of n points, their
// views and one curve per ordinate.
void MakeSidePlot(int n, int curves, const char* xTitle, const char* yTitle) {
  // The arrays must already be filled and n must equal nSidePoints. The old plot must be gone too,
  // since the pointers are overwritten here without a delete.
  SidePlotData& side = SidePlotArrays();
  side.pSideVecX1 = View(side.pSideX1, n);
  pSidePlot = new CWINPlot();
  pSidePlot->SetPlotRect(nDataPlotTop, nPlotLeft, nResidPlotBottom, nPlotRight);
  pSidePlot->SetXLabel(xTitle);
  pSidePlot->SetYLabel(yTitle);
  // Curves are added in ascending order, so ordinate k becomes plot curve k - 1: pSideY[1] is
  // curve 0 in the callers' SetCurveStyle and SetCurveColor.
  for (int k = 1; k <= curves; ++k) {
    side.pSideVecY[k] = View(side.pSideY[k], n);
    side.pSideCurve[k] = new CCurve(side.pSideVecX1, side.pSideVecY[k]);
    pSidePlot->AddCurve(side.pSideCurve[k]);
  }
  pSidePlot->ToggleConnectPoints();
}

// A new side plot over both panes of markers (pSideX1, pSideY[1]) and a fitted line (pSideY[2],
// pSideY[3]) of n points each: markers of style 6 at marker size 10 (nMarkSize 15, to match), the
// line of style -1.
void MakeMarkersAndLinePlot(int n, const char* xTitle, const char* yTitle) {
  SidePlotData& side = SidePlotArrays();
  side.pSideVecX1 = View(side.pSideX1, n);
  for (int k = 1; k <= 3; ++k) side.pSideVecY[k] = View(side.pSideY[k], n);
  side.pSideCurve[1] = new CCurve(side.pSideVecX1, side.pSideVecY[1]);
  // The line has abscissas of its own in pSideY[2], because its ends lie elsewhere than the
  // outermost markers.
  side.pSideCurve[2] = new CCurve(side.pSideVecY[2], side.pSideVecY[3]);
  pSidePlot = new CWINPlot();
  pSidePlot->SetPlotRect(nDataPlotTop, nPlotLeft, nResidPlotBottom, nPlotRight);
  pSidePlot->AddCurve(side.pSideCurve[1]);
  pSidePlot->SetCurveStyle(0, 6);
  pSidePlot->nMarkerSize = 10;
  nMarkSize = 15;
  pSidePlot->AddCurve(side.pSideCurve[2]);
  pSidePlot->SetCurveStyle(1, -1);
  pSidePlot->SetXLabel(xTitle);
  pSidePlot->SetYLabel(yTitle);
}

bool ShowHeaderPlot(bool temperature) {
  SidePlotData& side = SidePlotArrays();
  const ScanSetView scans = LoadedScans();
  if (nScans <= 0 || !scans.HasHeaders() || !scans.HasOrder()) return false;
  FreeSidePlot();
  const int n = nScans;
  side.nSidePoints = n;
  side.pSideX1 = vector(1, n);
  side.pSideY[1] = vector(1, n);
  // ByTime turns the time rank k into a scan index. Filling in this order makes the connecting
  // lines run forward in time even if the scans are stored otherwise.
  for (int k = 1; k <= n; ++k) {
    const ScanHeader& h = scans.Header(scans.ByTime(k));
    side.pSideX1[k] = static_cast<float>(h.dTime);
    side.pSideY[1][k] = temperature ? h.fTemperature : h.fRpm;
  }
  MakeSidePlot(n, 1, "elapsed time (sec)", temperature ? "temperature (C)" : "rpm");
  pSidePlot->SetCurveStyle(0, 6);
  pSidePlot->nMarkerSize = n >= 100 ? 5 : 10;
  return true;
}

}  // namespace

void FreeSidePlot() {
  SidePlotData& side = SidePlotArrays();
  // free_vector needs the bounds the array was allocated with, so nSidePoints is reset only after
  // the loop below.
  if (side.pSideX1) free_vector(side.pSideX1, 1, side.nSidePoints);
  side.pSideX1 = nullptr;
  for (int k = 1; k <= 9; ++k) {
    if (side.pSideY[k]) free_vector(side.pSideY[k], 1, side.nSidePoints);
    side.pSideY[k] = nullptr;
    Delete(side.pSideVecY[k]);
    Delete(side.pSideCurve[k]);
  }
  Delete(side.pSideVecX1);
  Delete(pSidePlot);
  Delete(pSideInsetPlot);
  side.nSidePoints = 0;
  // Makers that set no range rely on this reset; otherwise a histogram after a calibration plot
  // would inherit its fixed-range flag.
  bSidePlotFixedRange = 0;
}

bool ShowTemperaturePlot() { return ShowHeaderPlot(true); }
bool ShowRotorSpeedPlot() { return ShowHeaderPlot(false); }

bool ShowHistogramSidePlot() {
  SidePlotData& side = SidePlotArrays();
  if (nScans <= 0 || bDLSData) return false;
  float *centres = nullptr, *left = nullptr, *right = nullptr, *counts = nullptr, *gauss = nullptr;
  // Computed before the old plot is freed, so a result without bins leaves that plot in place. On
  // success the five arrays pass to the side plot, and FreeSidePlot releases them as vectors
  // 1..bins.
  const int bins = ComputeResidualHistogram(&centres, &left, &right, &counts, &gauss, nullptr);
  if (bins <= 0) return false;
  FreeSidePlot();
  // The arrays become the side plot's: the bars' edges among them, which the plot reads whenever
  // it renders, so they must live as long as the plot does.
  side.nSidePoints = bins;
  side.pSideX1 = centres;
  side.pSideY[1] = counts;
  side.pSideY[2] = gauss;
  side.pSideY[3] = left;
  side.pSideY[4] = right;
  // Only the counts and the Gaussian become curves. The edges in pSideY[3] and pSideY[4] get
  // neither view nor curve and reach the plot through SetCurveBins.
  MakeSidePlot(bins, 2, "residual value", "frequency");
  pSidePlot->SetCurveStyle(0, 21);
  pSidePlot->SetCurveBins(0, left, right, bins);
  pSidePlot->SetCurveColor(0, RGB(100, 100, 100));
  pSidePlot->SetCurveStyle(1, 12);
  pSidePlot->SetCurveColor(1, RGB(255, 0, 0));
  return true;
}

void ShowEqRotorSpeedPlot(const EqRotorSpeedPlan& plan) {
  SidePlotData& side = SidePlotArrays();
  FreeSidePlot();
  const int n = kEqSpeedPoints;
  side.nSidePoints = n;
  side.pSideX1 = vector(1, n);
  // The plan counts from 0 and the side arrays from 1, so radii[0] goes to pSideX1[1]; the
  // profiles shift the same way in both indices.
  for (int j = 1; j <= n; ++j) side.pSideX1[j] = plan.radii[j - 1];
  for (int k = 1; k <= kEqSpeedCurves; ++k) {
    side.pSideY[k] = vector(1, n);
    for (int j = 1; j <= n; ++j) side.pSideY[k][j] = plan.profiles[k - 1][j - 1];
  }
  MakeSidePlot(n, kEqSpeedCurves, "radius", "signal");
  for (int i = 0; i < kEqSpeedCurves; ++i) {
    // Curves 0 to 2 are red and 3 to 5 blue, all in style 14; curves 6 to 8 are black in style 12.
    pSidePlot->SetCurveStyle(i, i < 6 ? 14 : 12);
    pSidePlot->SetCurveColor(i, i < 3 ? RGB(255, 0, 0) : i < 6 ? RGB(0, 0, 255) : RGB(0, 0, 0));
  }
  pSidePlot->SetRange(plan.input.meniscus, plan.input.bottom, 0, 5);
  bSidePlotFixedRange = 1;
}

bool ShowPowerLawCalibrationPlot(const float* logM, const float* logS, int rows, float intercept, float slope,
                                 const char* caption) {
  SidePlotData& side = SidePlotArrays();
  if (rows < 1 || !logM || !logS) return false;
  FreeSidePlot();
  // A line needs two points, so a single row is stored twice.
  const int n = rows == 1 ? 2 : rows;
  side.nSidePoints = n;
  side.pSideX1 = vector(1, n);
  for (int k = 1; k <= 3; ++k) side.pSideY[k] = vector(1, n);
  float* lineX = side.pSideY[2];
  float* lineY = side.pSideY[3];
  for (int k = 1; k <= n; ++k) {
    const int row = rows == 1 ? 1 : k;
    side.pSideX1[k] = logM[row];
    side.pSideY[1][k] = logS[row];
    lineX[k] = logM[row];
  }
  if (rows == 1) {
    // With log10 M = 4 the line runs from 2.8 to 5.2. A negative value reverses the ends: -1 gives
    // -0.7 and -1.3.
    lineX[1] = 0.7f * logM[1];
    lineX[n] = 1.3f * logM[1];
  } else {
    // Only the two end abscissas are moved outward. Rows from 4 to 6 have a span of 2, so the line
    // runs from 3.8 to 6.2.
    const float span = logM[rows] - logM[1];
    lineX[1] = logM[1] - 0.1f * span;
    lineX[n] = logM[rows] + 0.1f * span;
  }
  // Must follow the changes to the end abscissas, so that the extended ends also lie on the fitted
  // line.
  for (int k = 1; k <= n; ++k) lineY[k] = slope * lineX[k] + intercept;

  MakeMarkersAndLinePlot(n, "log10(M)", "log10(s)");
  // The ends can be in descending order, for a single negative value or for rows sorted downward,
  // while the range is passed from low to high.
  const float xLow = std::min(lineX[1], lineX[n]), xHigh = std::max(lineX[1], lineX[n]);
  // The view of the line's ordinates exists only once MakeMarkersAndLinePlot has run.
  const float yLow = side.pSideVecY[3]->Min(), yHigh = side.pSideVecY[3]->Max();
  const float margin = 0.05f * (yHigh - yLow);
  pSidePlot->SetRange(xLow, xHigh, yLow - margin, yHigh + margin);
  // A range without extent (a level line, log10 M = 0) is refused: the paint scales the plot then.
  bSidePlotFixedRange = pSidePlot->bFixedY;
  pSidePlot->SetCaption(caption);
  pSidePlot->SetCaptionYOffset(-10);
  return true;
}

bool ShowBoundaryElementExtrapolationPlot(const float* x, const float* d, int n, float slope, float d0) {
  SidePlotData& side = SidePlotArrays();
  if (n < 1 || !x || !d) return false;
  FreeSidePlot();
  // The line needs two points even for one model; a single model is drawn twice.
  const int points = std::max(n, 2);
  side.nSidePoints = points;
  side.pSideX1 = vector(1, points);
  for (int k = 1; k <= 3; ++k) side.pSideY[k] = vector(1, points);
  float* lineX = side.pSideY[2];
  float* lineY = side.pSideY[3];
  for (int k = 1; k <= points; ++k) {
    // With n = 1 both points read model 1; with two or more models the minimum changes nothing.
    const int model = std::min(k, n);
    side.pSideX1[k] = x[model];
    side.pSideY[1][k] = d[model] * 1e7f;
    lineX[k] = x[model];
  }
  // Moves the first line point to x = 0, where the line's height is the extrapolated value d0. The
  // marker keeps its own x in pSideX1.
  lineX[1] = 0;
  lineX[points] = 1.1f * x[n];
  // slope and d0 are in the unscaled units of d, so the whole sum takes the markers' factor: d0 =
  // 6e-7 puts the line at 6 on the axis.
  for (int k = 1; k <= points; ++k) lineY[k] = (slope * lineX[k] + d0) * 1e7f;

  MakeMarkersAndLinePlot(points, "1/n", "D (F)");
  // With a falling line the right end is the lower one: the range still runs from low to high.
  const float low = std::min(lineY[1], lineY[points]), high = std::max(lineY[1], lineY[points]);
  pSidePlot->SetRange(0, lineX[points], 0.99f * low, 1.01f * high);
  bSidePlotFixedRange = pSidePlot->bFixedY;
  return true;
}

void ForgetAdHocPlots() { pApproachEqPlot = nullptr; }
