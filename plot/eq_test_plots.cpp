/*
 * Shows the results of the equilibrium approach test in three plots: rmsd against time, the
 * difference of the last two scans, and an inset with the shape of the last scans; it also makes
 * side plots of a single scan or rmsd series. MakeEqTestPlots creates the empty plots,
 * ShowEqTestCurves fills them and renders the two large ones, and RenderEqTestInset renders the
 * inset on request. The test curves are views onto the result vectors, held in two file-level
 * lists, so plots must let go of them before the lists are cleared. The side plots instead copy
 * their points into the shared side-plot arrays.
 */
#include "plot/eq_test_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "equilibrium/eq_approach_test.h"
#include "equilibrium/eq_scan_series.h"
#include "equilibrium/globals.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "platform/core/preference_files.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/free_place.h"
#include "plot/globals.h"
#include "plot/legible_colors.h"
#include "plot/scan_colors.h"
#include "plot/side_plots.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set_view.h"

namespace {

// The views and curves the test's plots show; they view the arrays of aEqTestResults.
std::vector<std::unique_ptr<CVector>> gViews;
// Each curve is built on two vectors from gViews, so this list is cleared first. Holding pointers
// keeps the objects at fixed addresses while the lists grow.
std::vector<std::unique_ptr<CCurve>> gCurves;

// Element 0 of both vectors is unused: a size of 11 means points 1 to 10. The vectors must at
// least hold that element, and must not be resized while the curve is shown, because the views
// point into their storage. The returned curve belongs to gCurves and lives until that list is
// cleared.
CCurve* CurveOver(std::vector<float>& x, std::vector<float>& y) {
  const auto n = static_cast<std::uint32_t>(x.size() - 1);
  auto vx = std::make_unique<CVector>();
  auto vy = std::make_unique<CVector>();
  vx->AttachFrom(x.data(), n, 1);
  vy->AttachFrom(y.data(), n, 1);
  gCurves.push_back(std::make_unique<CCurve>(vx.get(), vy.get()));
  gViews.push_back(std::move(vx));
  gViews.push_back(std::move(vy));
  return gCurves.back().get();
}

void DeletePlot(CWINPlot*& p) {
  delete p;
  p = nullptr;
}

// The first scan of a series stands for the whole series, here and in the functions below.
int Cell(int i) { return LoadedScans().Header(EqTestTables().ppEqSeriesScans[i][1]).nCell; }
float Wavelength(int i) { return LoadedScans().Header(EqTestTables().ppEqSeriesScans[i][1]).fWavelength; }
float Rpm(int i) { return LoadedScans().Header(EqTestTables().ppEqSeriesScans[i][1]).fRpm; }
// Rounds down to whole thousands, so 14500 rpm appears as 14 in the legends.
int Krpm(int i) { return static_cast<int>(std::floor(Rpm(i) / 1000.0f)); }

// Each series' colour, dark enough in its hue to be told from the white plot (the ramp's yellow
// and cyan are not).
COLORREF SeriesColor(int i, int k, int count) {
  // With several cells, interference series are coloured by cell number, so series of one cell
  // share a colour. Otherwise the colour follows the position k, counted from 1, among the count
  // series shown.
  const bool interference =
      IsInterferenceExtension(ScanExtension(LoadedScans(), EqTestTables().ppEqSeriesScans[i][1]));
  if (!EqTestTables().bEqSingleCell && interference) return LegibleOnWhite(ScanColor(Cell(i)));
  return LegibleOnWhite(ColorFromFraction(k, count));
}

// An exact comparison without tolerance: a series only slightly slower than the top speed is left
// out of the residual plot and the inset.
bool AtTopSpeed(int i) { return static_cast<double>(Rpm(i)) == EqTestTables().xEqTopSpeed; }

// Frame sizes of the inset (layout units), the Part's own first, then smaller ones.
const std::vector<QSize> kInsetSizes = {QSize(315, 240), QSize(280, 210), QSize(250, 180), QSize(220, 150),
                                        QSize(200, 125)};

// The inset of the last scans' shapes stands inside the data pane where neither the rmsd curves
// nor the legends are, nearest to the upper right.  When they leave no room, the data pane's y
// range grows upward, so that the curves keep to the lower part and the upper part is the inset's;
// failing that too, the inset keeps its first place.
void PlaceInsetClearOfCurves() {
  EqTestPaneSet& panes = EqTestPanes();
  if (!panes.pEqTestInsetPlot || !panes.pEqTestDataPlot) return;
  if (panes.pEqTestInsetPlot->nCurves <= 0 || panes.pEqTestDataPlot->nCurves <= 0) return;
  // The fallback rectangle is the one MakeEqTestPlots sets, in the order top, left, bottom, right;
  // its 315 by 240 units equal the first entry of kInsetSizes.
  if (!PlaceInsetInside(*panes.pEqTestDataPlot, *panes.pEqTestInsetPlot, kInsetSizes))
    panes.pEqTestInsetPlot->SetPlotRect(60, 650, 300, 965);
}

}  // namespace

// The plots go first, then the curves they show, then the vectors under the curves, so nothing
// outlives what it points to.
void FreeEqTestPlots() {
  EqTestPaneSet& panes = EqTestPanes();
  DeletePlot(panes.pEqTestDataPlot);
  DeletePlot(panes.pEqTestResidualPlot);
  DeletePlot(panes.pEqTestInsetPlot);
  gCurves.clear();
  gViews.clear();
}

// Starts from a full release, so it can be called again while the plots exist. The plots stay
// empty until ShowEqTestCurves runs.
void MakeEqTestPlots() {
  EqTestPaneSet& panes = EqTestPanes();
  FreeEqTestPlots();
  panes.pEqTestDataPlot = new CWINPlot();
  panes.pEqTestDataPlot->SetPlotRect(nDataPlotTop, nPlotLeft, nDataPlotBottom, nPlotRight);
  panes.pEqTestDataPlot->SetYLabel("rmsd difference");
  panes.pEqTestDataPlot->SetXLabel("time difference to last scan in series (hours)");
  // Toggled here and not with the curves: ShowEqTestCurves keeps the plots and only exchanges
  // their curves, so toggling there would switch the lines off on every second pass.
  panes.pEqTestDataPlot->ToggleConnectPoints();
  panes.pEqTestResidualPlot = new CWINPlot();
  panes.pEqTestResidualPlot->SetPlotRect(nResidPlotTop, nPlotLeft, nResidPlotBottom, nPlotRight);
  panes.pEqTestResidualPlot->SetYLabel("difference last 2 scans");
  panes.pEqTestResidualPlot->SetXLabel("radius (cm)");
  panes.pEqTestInsetPlot = new CWINPlot();
  panes.pEqTestInsetPlot->SetPlotRect(60, 650, 300, 965);
  panes.pEqTestInsetPlot->SetYLabel("relative signal of last scan");
  panes.pEqTestInsetPlot->SetXLabel("radius");
  panes.pEqTestInsetPlot->ToggleConnectPoints();
  panes.pEqTestInsetPlot->SetBackgroundBox(false);
}

void ShowEqTestCurves() {
  EqTestPaneSet& panes = EqTestPanes();
  ZoomHistory& zoom = DataZoom();
  EqTestState& eq = EqTestTables();
  if (!panes.pEqTestDataPlot || !panes.pEqTestResidualPlot || !panes.pEqTestInsetPlot) return;
  // The plots drop their curves before the lists delete them; in the reverse order they would hold
  // pointers to deleted objects.
  panes.pEqTestDataPlot->RemoveAllCurves();
  panes.pEqTestResidualPlot->RemoveAllCurves();
  panes.pEqTestInsetPlot->RemoveAllCurves();
  gCurves.clear();
  gViews.clear();
  // Switched off so that ScanColor colours by the cell number it is given and not by a scan time.
  // The old setting is put back after the loop, so an early return in between would lose it.
  const std::uint8_t colorsFromTime = bScanColorFromTime;
  bScanColorFromTime = 0;
  // A first pass counts the series, because each colour depends on the final totals as well as on
  // the position.
  int shown = 0, shownTop = 0;
  for (int i = 1; i <= eq.nEqSeries && i <= eq.nEqTestResults; ++i) {
    if (!EqSeriesShown(i)) continue;
    ++shown;
    if (AtTopSpeed(i)) ++shownTop;
  }
  // Two positions are kept because the plots show different sets. If the third of four shown
  // series is the first of two at top speed, it is coloured as 3 of 4 in the data pane but as 1 of
  // 2 in the other plots, unless it is coloured by cell.
  int k = 0, kTop = 0;
  char legend[160];
  for (int i = 1; i <= eq.nEqSeries && i <= eq.nEqTestResults; ++i) {
    if (!EqSeriesShown(i)) continue;
    EqSeriesResult& r = eq.aEqTestResults[i];
    ++k;
    const bool current = eq.pbEqSeriesCurrentSpeed[i] != 0;
    panes.pEqTestDataPlot->AddCurve(CurveOver(r.dtHours, r.rmsd));
    // The curve just added is the last one, so its index is one less than the count; skipped
    // series make i unusable as an index.
    const int c = panes.pEqTestDataPlot->nCurves - 1;
    std::snprintf(legend, sizeof legend, "cell %d, %.0f nm, %d krpm (>= %s)", Cell(i), Wavelength(i), Krpm(i),
                  ppScanFileName[eq.ppEqSeriesScans[i][1]]);
    panes.pEqTestDataPlot->SetLegendText(c, legend);
    panes.pEqTestDataPlot->SetCurveStyle(c, current ? 6 : -1);
    panes.pEqTestDataPlot->SetCurveColor(c, SeriesColor(i, k, shown));
    // Slower series appear in the data pane only.
    if (!AtTopSpeed(i)) continue;
    ++kTop;
    const COLORREF colour = SeriesColor(i, kTop, shownTop);
    panes.pEqTestResidualPlot->AddCurve(CurveOver(r.pairRadius, r.pairDiff));
    const int cr = panes.pEqTestResidualPlot->nCurves - 1;
    std::snprintf(legend, sizeof legend, "c%d-%.0fnm-%.0dk: rmsd=%.4f", Cell(i), Wavelength(i), Krpm(i),
                  eq.pEqSeriesLastPairRmsd[i]);
    panes.pEqTestResidualPlot->SetLegendText(cr, legend);
    panes.pEqTestResidualPlot->SetCurveStyle(cr, current ? 12 : -1);
    panes.pEqTestResidualPlot->SetCurveColor(cr, colour);
    panes.pEqTestInsetPlot->AddCurve(CurveOver(r.shapeX, r.shapeY));
    const int ci = panes.pEqTestInsetPlot->nCurves - 1;
    panes.pEqTestInsetPlot->SetCurveStyle(ci, current ? 12 : -1);
    panes.pEqTestInsetPlot->SetCurveColor(ci, colour);
  }
  bScanColorFromTime = colorsFromTime;
  panes.pEqTestDataPlot->ShowLegend();
  panes.pEqTestResidualPlot->ShowLegend();
  // The current range is the entry at nZoomLevel; level 0 means no zoom. The zoom concerns the
  // data pane alone, and the residual plot is always scaled to its curves.
  if (zoom.nZoomLevel > 0)
    panes.pEqTestDataPlot->SetRange(zoom.pZoomXMin[zoom.nZoomLevel], zoom.pZoomXMax[zoom.nZoomLevel],
                                    zoom.pZoomYMin[zoom.nZoomLevel], zoom.pZoomYMax[zoom.nZoomLevel]);
  else
    panes.pEqTestDataPlot->FullScale();
  panes.pEqTestResidualPlot->FullScale();
  panes.pEqTestDataPlot->MakeMetaFile();
  panes.pEqTestResidualPlot->MakeMetaFile();
  // Comes last because the free place depends on the data pane's curves, legend and range, which
  // are final only now. The inset itself is not rendered here.
  PlaceInsetClearOfCurves();
}

platform::Metafile* RenderEqTestInset() {
  EqTestPaneSet& panes = EqTestPanes();
  // Without a curve (no series at the top speed) there is nothing to show; the last picture
  // belongs to an earlier pass.
  if (!panes.pEqTestInsetPlot || panes.pEqTestInsetPlot->nCurves <= 0) return nullptr;
  panes.pEqTestInsetPlot->FullScale();
  panes.pEqTestInsetPlot->MakeMetaFile();
  return panes.pEqTestInsetPlot->hMetaFile;
}

// Renders the inset anew on every call, so the picture matches its present curves and frame.
platform::Metafile* GetEqTestPlotMetaFile() { return RenderEqTestInset(); }

namespace {

// A side plot over both panes of the n points (pSideX1, pSideY[1]), already filled.
void MakeOneCurveSidePlot(int n, const char* xTitle, const char* yTitle) {
  // Overwrites the side-plot pointers without deleting them, so callers run FreeSidePlot first and
  // then AllocSidePoints with the same n. The objects are index 1 in the side-plot arrays, while
  // the curve is number 0 in the plot. The frame runs from the top of the data pane to the bottom
  // of the residual pane.
  SidePlotData& side = SidePlotArrays();
  side.pSideVecX1 = new CVector();
  side.pSideVecX1->AttachFrom(side.pSideX1, static_cast<std::uint32_t>(n), 1);
  side.pSideVecY[1] = new CVector();
  side.pSideVecY[1]->AttachFrom(side.pSideY[1], static_cast<std::uint32_t>(n), 1);
  side.pSideCurve[1] = new CCurve(side.pSideVecX1, side.pSideVecY[1]);
  pSidePlot = new CWINPlot();
  pSidePlot->SetPlotRect(nDataPlotTop, nPlotLeft, nResidPlotBottom, nPlotRight);
  pSidePlot->SetXLabel(xTitle);
  pSidePlot->SetYLabel(yTitle);
  pSidePlot->AddCurve(side.pSideCurve[1]);
}

// The arrays run from 1 to n, matching the offset of 1 with which the views are attached.
void AllocSidePoints(int n) {
  SidePlotData& side = SidePlotArrays();
  side.nSidePoints = n;
  side.pSideX1 = vector(1, n);
  side.pSideY[1] = vector(1, n);
}

}  // namespace

void ShowEqScanSidePlot(int scan, int first, int last) {
  const ScanSetView scans = LoadedScans();
  // Done before the scan number is checked, so a number out of range simply takes the old side
  // plot away.
  FreeSidePlot();
  if (scan < 1 || scan > nScans) return;
  const int n = scans.Points(scan);
  // Both ends are clamped to the scan and may come in either order: with 100 points, 120 and 20
  // become 100 and 20, are swapped, and give the 81 points 20 to 100.
  first = std::max(1, std::min(first, n));
  last = std::max(1, std::min(last, n));
  if (first > last) std::swap(first, last);
  const std::vector<float> v = EqScanValues(scans, scan);
  AllocSidePoints(last - first + 1);
  for (int p = first; p <= last; ++p) {
    // Shifts the selection to start at 1: with first = 20, point 20 goes to element 1 and point
    // 100 to element 81.
    SidePlotArrays().pSideX1[p - first + 1] = scans.Radius(scan)[p];
    SidePlotArrays().pSideY[1][p - first + 1] = v[p];
  }
  MakeOneCurveSidePlot(last - first + 1, "radius", "signal");
  pSidePlot->SetCurveStyle(0, -1);
  pSidePlot->SetCurveColor(0, RGB(0, 0, 0));
}

// Both vectors are read from element 1 to n, so each needs at least n + 1 elements. The values are
// copied, so the caller's vectors may go away afterwards. With n below 1 only the old side plot is
// removed.
void ShowEqRmsdSidePlot(const std::vector<float>& times, const std::vector<float>& rmsd, int n) {
  FreeSidePlot();
  if (n < 1) return;
  AllocSidePoints(n);
  for (int k = 1; k <= n; ++k) {
    SidePlotArrays().pSideX1[k] = times[k];
    SidePlotArrays().pSideY[1][k] = rmsd[k];
  }
  MakeOneCurveSidePlot(n, "elapsed time (sec)", "rmsd difference");
  pSidePlot->SetCurveStyle(0, 6);
  pSidePlot->ToggleConnectPoints();
  pSidePlot->nMarkerSize = 10;
  // A global setting apart from the plot's own marker size, kept at 1.5 times that size.
  nMarkSize = 15;
}
