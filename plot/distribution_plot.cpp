/*
 * Builds, replaces and releases the distribution pane's plot, together with the vectors and curves
 * through which it shows the distribution arrays. A full build sets the abscissa view, lets
 * MakeValueCurves put curves over it, makes an empty plot, adds curves and titles, and then lays
 * out the other panes. The plot pointer, the set from DistPlotCurves() and the band variables are
 * shared state: plot, curves and views are deleted separately, so a rebuild has to drop the old
 * ones before it makes new ones. The arrays themselves are never freed here, but PlotCsAsCM
 * overwrites their values.
 */
#include "plot/distribution_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "lammsystems/globals.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "plot/analysis_plots.h"
#include "plot/boundary_analysis_plot.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/residual_histogram.h"

namespace {

constexpr COLORREF kBlack = 0;
constexpr COLORREF kBlue = 0xFF0000;  // the second regularization

bool IsTwoD() { return bCsff0 || bCsff0PlusDiscrete; }

const char* MolarMassYTitle() { return bFMScalingLaw && bFMNoDiffusion ? "f(M)" : "c(M)"; }

// Takes the pointer by reference so that it is null afterwards; a release may therefore run twice,
// or on objects that were never made, without deleting anything twice.
template <class T>
void Delete(T*& p) {
  delete p;
  p = nullptr;
}

// The points of the distribution arrays that a view may show: the model's grid, never more than the
// arrays were made for.
int ArrayPoints() { return std::min(nMCDGridPoints, DistributionArrayPoints()); }

// A view onto points 1..n of a 1-based array.
CVector* View(float* array, int n, int first = 1) {
  // A null array or a count below 1 gives an empty vector instead of null, so the curve
  // constructors always receive an object. The first argument skips leading points: n = 100 with
  // first = 2 covers elements 2 to 101.
  auto* v = new CVector();
  if (array && n > 0) v->AttachFrom(array, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(first));
  return v;
}

// ---- The band of the Monte-Carlo statistics ------------------------------------------------------

constexpr COLORREF kRed = 0x0000FF;
// The band has an abscissa vector of its own over the same data, because the rebuilds delete
// pDistPlotXVector before they forget the band; its curves then never point to that deleted
// vector.
CVector *gUpperView = nullptr, *gLowerView = nullptr, *gLimitX = nullptr;
CCurve *gUpperCurve = nullptr, *gLowerCurve = nullptr;
CWINPlot* gLimitPlot = nullptr;  // the plot the curves were added to (null: none)

// The curves deleted; the plot they were in is being deleted or has dropped them.
void ForgetLimitCurves() {
  gLimitPlot = nullptr;
  Delete(gUpperCurve);
  Delete(gLowerCurve);
  Delete(gUpperView);
  Delete(gLowerView);
  Delete(gLimitX);
}

// Overwrites pDistributionPlot without deleting it, so callers must have deleted the previous
// plot. The new plot has no curves yet, which the fixed curve indexes 0 and 1 used afterwards rely
// on.
void NewPlotInPane() {
  pDistributionPlot = new CWINPlot();
  pDistributionPlot->bClipCurvesToFrame = 1;
  pDistributionPlot->SetPlotRect(nDistPlotTop, nPlotLeft, nDistPlotBottom, nPlotRight);
}

// The value views and curves over the current abscissa view, made when missing.
void MakeValueCurves() {
  // Needs pDistPlotXVector to be set and the two old curves to be deleted already, since both
  // curve pointers are simply overwritten. Value views that still exist are reused with the array
  // and count they were made for; after ReleasePlot they are null and are made anew for the new
  // grid.
  DistributionCurves& curves = DistPlotCurves();
  const int n = ArrayPoints();
  if (!curves.pDistPlotYVector) curves.pDistPlotYVector = View(pMCDValues, n);
  if (!curves.pDistPlotY2Vector) curves.pDistPlotY2Vector = View(pMCDValues2, n);
  curves.pDistCurve = new CCurve(curves.pDistPlotXVector, curves.pDistPlotYVector);
  // Made even when only one regularization is shown; AddDistributionCurves decides whether it
  // enters the plot, and the releases delete it in both cases.
  curves.pDistCurve2 = new CCurve(curves.pDistPlotXVector, curves.pDistPlotY2Vector);
}

// Curve 0 the distribution in black, curve 1 the second regularization in blue when both are shown.
void AddDistributionCurves() {
  pDistributionPlot->AddCurve(DistPlotCurves().pDistCurve);
  pDistributionPlot->SetCurveColor(0, kBlack);
  if (bRegShowBoth) {
    pDistributionPlot->AddCurve(DistPlotCurves().pDistCurve2);
    pDistributionPlot->SetCurveColor(1, kBlue);
  }
}

// These calls flip a state instead of setting it, so they must run exactly once for each new plot;
// a second call would undo the first.
void Toggles() {
  pDistributionPlot->ToggleYFromZero();
  pDistributionPlot->ToggleConnectPoints();
}

// The layout comes first, because the residual, histogram and data drawing that follows must use
// the new pane positions.
void RedrawOtherPanes() {
  LayoutAndRenderMainPlots();
  UpdateResidualPlot(true);
  UpdateResidualHistogram(true);
  RedrawDataPlot(true);
}

// ---- The 2-D display ---------------------------------------------------------------------------

enum class TwoDChoice { SFf0, SM, SRh, SD, MFf0 };

// The order settles which view wins if several switches are set: mass, then Stokes radius, then D,
// then M-f/f0. With none set the s-f/f0 view is shown.
TwoDChoice Choice() {
  if (b2DShowM) return TwoDChoice::SM;
  if (b2DShowRh) return TwoDChoice::SRh;
  if (b2DShowD) return TwoDChoice::SD;
  if (b2DShowMFf0) return TwoDChoice::MFf0;
  return TwoDChoice::SFf0;
}

// Half of span over (count - 1) steps, truncated, plus 1; one value fills the whole span.
int HalfStep(double span, double count, double factor) {
  // For a span of 320 units and 17 values the step is 20, half of it 10, and the result 11, so
  // neighbouring marks overlap by a little instead of leaving gaps. A count of 1 divides by 1 and
  // gives 161, which covers the whole span.
  const double steps = count - 1 >= 1 ? count - 1 : 1;
  const int h = static_cast<int>(span / steps * factor * 0.5) + 1;
  return h < 0 ? 0 : h;
}

// Expects an empty plot and no 2-D objects left over, as it overwrites their pointers. The
// coloured points become curve 0, so the marginal distribution, where shown, is curve 1.
void Make2DDisplay() {
  DistributionCurves& curves = DistPlotCurves();
  const int N = nMCDsResolution2D;
  const int first = bCsff0PlusDiscrete ? 2 : 1;  // the discrete species is no member of c(s, f/f0)
  // With N = 101 and the discrete species present, the views hold the 100 points 2 to 101.
  const int count = N - first + 1;
  const TwoDChoice choice = Choice();
  float* x = choice == TwoDChoice::MFf0 ? pMCD2DM : pMCD2DS;
  float* y = pMCD2DFf0;
  if (choice == TwoDChoice::SM) y = pMCD2DM;
  if (choice == TwoDChoice::SRh) y = pMCD2DRh;
  if (choice == TwoDChoice::SD) y = pMCD2DD;
  curves.p2DPlotXVector = View(x, count, first);
  curves.p2DPlotYVector = View(y, count, first);
  curves.p2DPlotCurve = new CCurve(curves.p2DPlotXVector, curves.p2DPlotYVector);
  CWINPlot& plot = *pDistributionPlot;
  // Only this view uses the second y scale: the marginal c(s) shares the frame and needs the
  // primary scale for its own, unrelated values.
  if (choice == TwoDChoice::SFf0) plot.SetSecondYRange(ff0min, ff0max);
  plot.AddCurve(curves.p2DPlotCurve);
  plot.SetCurveStyle(0, choice == TwoDChoice::SFf0 ? 11 : 9);
  // The colour values get the same range, first to N, as the coordinate views; a different start
  // would shift every colour by one point against its position.
  plot.SetColorValues(0, pMCD2DValues, first, N);
  plot.bColorBar = 1;
  plot.nColorBarOffset = 0;
  if (choice == TwoDChoice::SFf0) {
    const int h = HalfStep(nDistPlotBottom - nDistPlotTop, static_cast<int>(ff0resolution), 1.0);
    // The factor 1.2 widens the rectangles along s. With a span of 900 and 101 values the step is
    // 9, 9 * 1.2 / 2 = 5.4 is cut to 5, and the half-width is 6, so a rectangle is 12 units wide
    // on a spacing of 9.
    const int w = HalfStep(nPlotRight - nPlotLeft, xMCDResolution, 1.2);
    plot.nMarkerSize = h;
    plot.nMarkerHalfWidth = w;
    nMarkSize = static_cast<int>(std::floor(1.5 * h));
    // The curve was made earlier by MakeValueCurves; Create2DDistributionPlot does not remake it
    // but adds the surviving one to the new plot.
    if (curves.pDistCurve) {
      plot.AddCurve(curves.pDistCurve);
      plot.SetCurveColor(1, kBlack);
    }
    plot.SetXLabel("sed coefficient [S]");
    plot.SetYLabel("c(s,*) or ff0");
    char text[40];
    std::snprintf(text, sizeof text, "ff0=%.2f", static_cast<double>(ff0min));
    plot.SetYMinText(text);
    std::snprintf(text, sizeof text, "ff0=%.2f", static_cast<double>(ff0max));
    plot.SetYMaxText(text);
    return;
  }
  // These views place points at irregular positions, not on a regular s by f/f0 raster, so the
  // mark size is fixed instead of derived from the grid spacing.
  plot.nMarkerSize = n2DMarkerHalfSize;
  nMarkSize = static_cast<int>(std::floor(1.5 * n2DMarkerHalfSize));
  plot.SetXLabel(choice == TwoDChoice::MFf0 ? "molar mass [Da]" : "sed coefficient [S]");
  const char* yTitle = "molar mass [Da]";
  if (choice == TwoDChoice::SRh) yTitle = "Stokes radius (nm)";
  if (choice == TwoDChoice::SD) yTitle = "D (cm^2/sec)";
  if (choice == TwoDChoice::MFf0) yTitle = "frictional ratio";
  plot.SetYLabel(yTitle);
}

void Delete2DDisplay() {
  DistributionCurves& curves = DistPlotCurves();
  Delete(curves.p2DPlotCurve);
  Delete(curves.p2DPlotXVector);
  Delete(curves.p2DPlotYVector);
}

// Titles of a plot made after a set-up (MakeDistributionPlot) for a 1-D display.
void MadePlotTitles() {
  CWINPlot& plot = *pDistributionPlot;
  // The I(Rh) models also count as grid-abscissa models, so they are excluded here to reach their
  // own logarithmic titles below.
  if (IsGridAbscissaModel() && !bDLSIRh && !bDLSIRhTimeCourse) {
    plot.SetXLabel(bElectrophoresisLsG || bElectrophoresisCv ? "migration velocity [um/sec]"
                                                             : "sed coefficient [S]");
    // A boundary analysis takes precedence over the ls-g*(s) switches, and c(s) remains when
    // neither applies.
    const char* y = "c(s)";
    if (bBoundaryAnalysis)
      y = "fraction";
    else if (bLsGStar || bLsGStarPlusDiscrete)
      y = "ls-g*(s)";
    plot.SetYLabel(y);
  } else if (bDLSIRh || bDLSIRhTimeCourse) {
    plot.SetXLabel("log hydrodynamic radius (m)");
    plot.SetYLabel("Scattering Intensity");
    plot.bDecadeTicksX = 1;
  } else if (bDLSID) {
    plot.SetXLabel("log diffusion coefficient (cm^2/sec)");
    plot.SetYLabel("Scattering Intensity");
    plot.bDecadeTicksX = 1;
  } else {
    plot.SetXLabel("molar mass [Da]");
    plot.SetYLabel(MolarMassYTitle());
  }
}

// Trapezoid half-intervals of x at point i of 1..n: absolute or signed.
double HalfInterval(const float* x, int i, int n, bool absolute) {
  // Needs n of at least 2, since the end points read x[2] and x[n - 1]. For x = 1, 2, 4 the widths
  // are 0.5, 1.5 and 1, which add up to the whole range of 3. On a descending grid the signed form
  // is negative.
  double d;
  if (i == 1)
    d = static_cast<double>(x[2]) - x[1];
  else if (i == n)
    d = static_cast<double>(x[n]) - x[n - 1];
  else
    d = static_cast<double>(x[i + 1]) - x[i - 1];
  d *= 0.5;
  return absolute ? std::fabs(d) : d;
}

// Keeps the amount in each grid interval while changing the unit of its width: c = 2 over 0.5 S is
// an amount of 1, and over 5000 Da that becomes 0.0002. Each point uses only its own value and the
// two grids, so overwriting in place does not disturb later points.
void ToDensityPerM(float* c, int n) {
  for (int i = 1; i <= n; ++i)
    c[i] = static_cast<float>(c[i] * HalfInterval(pMCDGrid, i, n, true) /
                              HalfInterval(pMCDGridAlt, i, n, false));
}

}  // namespace

// Only stores the pane borders; existing plots move when LayoutMainPlots or
// LayoutAndRenderMainPlots runs next.
void LayoutWithDistributionPane(bool withPane) {
  nDataPlotTop = 50;
  nDataPlotBottom = withPane ? 350 : 475;
  nResidPlotTop = withPane ? 405 : 550;
  nResidPlotBottom = withPane ? 575 : 950;
}

void CreateDistributionPlot() {
  CreateDistributionPlot(bQuietDistPlotSetup ? RecalculationNote::Suppressed : RecalculationNote::Shown);
}

void CreateDistributionPlot(RecalculationNote note) {
  DistributionCurves& curves = DistPlotCurves();
  if (IsTwoD() && b2DPlotShown) return;
  if (!pDistributionPlot) {
    const bool overS = IsSTypeModel();
    MCDsmin = overS ? 0.0f : 10000.0f;
    MCDsmax = overS ? 20.0f : 500000.0f;
    return;
  }
  // The two value views are left alive on purpose: the arrays stay the same, and MakeValueCurves
  // builds the new curves on them.
  Delete(curves.pDistPlotXVector);
  Delete(curves.pDistCurve);
  Delete(curves.pDistCurve2);
  ForgetLimitCurves();
  RemoveSetDistributionCurves();
  Delete(pDistributionPlot);
  Delete2DDisplay();  // the new plot is a 1-D one
  b2DPlotShown = 0;
  const int n = ArrayPoints();
  // The choice differs from MakeDistributionPlot, which asks IsGridAbscissaModel; here only S-type
  // and I(Rh) models use pMCDGrid.
  float* abscissa = IsSTypeModel() || bDLSIRh || bDLSIRhTimeCourse ? pMCDGrid : pMCDGridAlt;
  curves.pDistPlotXVector = View(abscissa, n);
  // An abscissa that the run has not filled yet (the s column of a c(M) grid) keeps the limits.
  if (abscissa && n > 1 && abscissa[n] != abscissa[1]) {
    MCDsmin = abscissa[1];
    MCDsmax = abscissa[n];
  }
  MakeValueCurves();
  NewPlotInPane();
  AddDistributionCurves();
  CWINPlot& plot = *pDistributionPlot;
  if (IsSTypeModel()) {
    plot.SetXLabel("sed coefficient [S]");
    plot.SetYLabel("c(s)");
  } else if (bDLSIRh || bDLSIRhTimeCourse) {
    plot.SetXLabel("hydrodynamic radius (nm)");
    plot.SetYLabel("Scattering Intensity");
  } else if (bDLSID) {
    plot.SetXLabel("diffusion coefficient (10^-7 cm^2/sec)");
    plot.SetYLabel("Scattering Intensity");
  } else {
    plot.SetXLabel("molar mass [Da]");
    plot.SetYLabel(MolarMassYTitle());
  }
  Toggles();
  LayoutWithDistributionPane(true);
  LayoutAndRenderMainPlots();
  // On the calibration screen the layout above still runs, but the residuals, the histogram and
  // the data pane are not drawn again.
  if (!bCalibrationScreen) {
    UpdateResidualPlot(true);
    UpdateResidualHistogram(true);
    RedrawDataPlot(true);
  }
  if (!bMsTableRun && note == RecalculationNote::Shown)
    platform::MessageBox("", "may need to recalculate before integrating distribution data");
}

void MakeDistributionPlot() {
  if (pDistributionPlot) {
    // Released without redrawing, so that the other panes are drawn once, at the end, and do not
    // flash through the layout without a distribution pane.
    FreeDistributionPlotKeepingPanes();
  }
  const int n = ArrayPoints();
  if (IsGridAbscissaModel()) {
    DistPlotCurves().pDistPlotXVector = View(pMCDGrid, n);
    bDistPlotShowsM = 0;
  } else {
    DistPlotCurves().pDistPlotXVector = View(pMCDGridAlt, n);
  }
  // Also needed for a 2-D model, because the s-f/f0 view adds the curve made here as its marginal
  // distribution.
  MakeValueCurves();
  NewPlotInPane();
  if (IsTwoD()) {
    Make2DDisplay();
    b2DPlotShown = 1;
  } else {
    AddDistributionCurves();
    b2DPlotShown = 0;
    MadePlotTitles();
  }
  Toggles();
  LayoutWithDistributionPane(true);
  if (pDataPlot || pResidualPlot) RedrawOtherPanes();
}

void Create2DDistributionPlot() {
  if (!IsTwoD() || !pMCD2DS || !pMCD2DRh || !pMCD2DD || !pMCD2DM || !pMCD2DValues) return;
  // Only an already shown 2-D display is replaced; switching from a 1-D plot to a 2-D one goes
  // through MakeDistributionPlot.
  if (!b2DPlotShown || !pDistributionPlot) return;
  ForgetLimitCurves();
  RemoveSetDistributionCurves();
  Delete(pDistributionPlot);
  Delete2DDisplay();
  NewPlotInPane();
  Make2DDisplay();
  Toggles();
}

void PlotCsAsCM() {
  DistributionCurves& curves = DistPlotCurves();
  // The bDistPlotShowsM test prevents a second conversion: the values are overwritten in place,
  // and converting them again would scale them twice.
  if (b2DPlotShown || bMsTableRun || bDistPlotShowsM || !pDistributionPlot) return;
  const int n = ArrayPoints();
  if (n < 2 || !pMCDValues || !pMCDGrid || !pMCDGridAlt) return;
  Delete(curves.pDistPlotXVector);
  Delete(curves.pDistCurve);
  Delete(curves.pDistCurve2);
  ForgetLimitCurves();
  RemoveSetDistributionCurves();
  Delete(pDistributionPlot);
  // The value views stay attached to these arrays, so the new curves show the converted numbers
  // without new views.
  ToDensityPerM(pMCDValues, n);
  if (bRegShowBoth && pMCDValues2) ToDensityPerM(pMCDValues2, n);
  curves.pDistPlotXVector = View(pMCDGridAlt, n);
  MakeValueCurves();
  NewPlotInPane();
  AddDistributionCurves();
  pDistributionPlot->SetXLabel("molar mass [Da]");
  pDistributionPlot->SetYLabel(MolarMassYTitle());
  Toggles();
  LayoutWithDistributionPane(true);
  RedrawOtherPanes();
  bDistPlotShowsM = 1;
}

// The result is the plot's own metafile pointer, not a copy.
platform::Metafile* RedrawDistributionPlot() {
  if (!pDistributionPlot) return nullptr;
  pDistributionPlot->Rescale();
  pDistributionPlot->MakeMetaFile();
  return pDistributionPlot->hMetaFile;
}

platform::Metafile* RedrawDistributionPlotDuringFit() {
  if (!pDistributionPlot) return nullptr;
  // The second curve is found by its pointer, not by a fixed index. In the 2-D display it is not
  // in the plot, so other stays -1 and no colour is touched.
  int other = -1;
  for (int k = 0; k < pDistributionPlot->nCurves; ++k)
    if (bRegShowBoth && DistPlotCurves().pDistCurve2 &&
        pDistributionPlot->pCurves[k] == DistPlotCurves().pDistCurve2)
      other = k;
  if (other >= 0) pDistributionPlot->SetCurveColor(other, 0xFFFFFF);
  platform::Metafile* picture = RedrawDistributionPlot();
  // The picture has been recorded by now, so restoring blue affects only later renderings.
  if (other >= 0) pDistributionPlot->SetCurveColor(other, kBlue);
  return picture;
}

namespace {

// Works without a plot too: the deletions then find null pointers, and the layout is still put
// back. The new borders are stored before the redraw, which needs them.
void ReleasePlot(PaneRedraw redraw) {
  DistributionCurves& curves = DistPlotCurves();
  Delete(curves.pDistPlotXVector);
  Delete(curves.pDistPlotYVector);
  Delete(curves.pDistPlotY2Vector);
  Delete(curves.pDistCurve);
  Delete(curves.pDistCurve2);
  ForgetLimitCurves();
  RemoveSetDistributionCurves();
  Delete(pDistributionPlot);
  Delete2DDisplay();
  b2DPlotShown = 0;
  LayoutWithDistributionPane(false);
  if (pDataPlot && redraw == PaneRedraw::Now && bRelayoutOnFree) RedrawOtherPanes();
}

}  // namespace

void FreeDistributionPlot() { ReleasePlot(PaneRedraw::Now); }

void FreeDistributionPlotKeepingPanes() { ReleasePlot(PaneRedraw::Later); }

void AddMCLimitCurvesToPlot(float* upper, float* lower, int n) {
  DistributionCurves& curves = DistPlotCurves();
  // Runs before the checks, so a call that ends up adding nothing still takes the old band away.
  RemoveMCLimitCurvesFromPlot();
  if (!pDistributionPlot || !curves.pDistPlotXVector || !upper || !lower || n < 1) return;
  if (b2DPlotShown && Choice() != TwoDChoice::SFf0) return;  // the marginal c(s) is not shown
  gLimitX = new CVector();
  gLimitX->Attach(curves.pDistPlotXVector->data, curves.pDistPlotXVector->count);
  gUpperView = View(upper, n);
  gLowerView = View(lower, n);
  gUpperCurve = new CCurve(gLimitX, gUpperView);
  gLowerCurve = new CCurve(gLimitX, gLowerView);
  CWINPlot& plot = *pDistributionPlot;
  plot.AddCurve(gUpperCurve);
  plot.AddCurve(gLowerCurve);
  // Counted from the end, because the band follows one or two curves: with both regularizations
  // shown it takes indexes 2 and 3, otherwise 1 and 2.
  plot.SetCurveColor(plot.nCurves - 2, kRed);
  plot.SetCurveColor(plot.nCurves - 1, kBlue);
  gLimitPlot = pDistributionPlot;
}

void RemoveMCLimitCurvesFromPlot() {
  // The last two curves are taken to be the band, so nothing may be added after it while it is
  // shown. They leave the plot before ForgetLimitCurves deletes them, or the plot would keep
  // pointers to deleted curves; curve 0 is never removed.
  if (gLimitPlot && gLimitPlot == pDistributionPlot)
    for (int i = 0; i < 2 && pDistributionPlot->nCurves > 1; ++i) pDistributionPlot->RemoveLastCurve();
  ForgetLimitCurves();
}
