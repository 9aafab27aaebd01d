/*
 * Draws the courses of simulated runs toward equilibrium: a time plot, a side plot comparing a
 * reference with an optimized run, and an inset with the remaining difference over the radius.
 * PaintFenkMode and ShowMinimizeTimePlots both end in MakeApproachInsetPlot, so they share one
 * inset and the later call replaces it. The time plot and the inset's curves are owned by
 * function-local statics, while pApproachEqPlot only points into the former. A plot therefore has
 * to be dropped, or its pointer cleared, before the data behind it goes.
 */
#include "plot/fenk_plots.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/globals.h"
#include "equilibrium/time_to_eq_optimizer.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "numerics/text_format.h"
#include "plot/analysis_plots.h"
#include "plot/cadhocplot.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/side_plots.h"

namespace {

// The colours of the Fenk views, each at least 3:1 on the white plot so that a thin curve can be
// followed: the rotor-speed courses green, the constant-speed reference a blue lavender, the
// profile result magenta, the optimized course blue.
constexpr platform::COLORREF kRotorSpeedColour = platform::RGB(0, 150, 0);
constexpr platform::COLORREF kReferenceColour = platform::RGB(120, 120, 255);
constexpr platform::COLORREF kProfileColour = platform::RGB(255, 0, 255);
constexpr platform::COLORREF kOptimizedCourseColour = platform::RGB(0, 0, 240);
// Takes the place of the reference colour in the view made by ShowMinimizeTimePlots and in its
// inset.
constexpr platform::COLORREF kGrey = platform::RGB(100, 100, 100);

// The curves are built on the addresses of the vectors. Members are destroyed in reverse order, so
// declaring the vectors first lets the curves go before them.
struct InsetCurves {
  CVector refR, refD, profR, profD;
  std::unique_ptr<CCurve> ref, prof;
};

std::unique_ptr<CAdHocPlot>& TimePlot() {
  static std::unique_ptr<CAdHocPlot> plot;
  return plot;
}
std::unique_ptr<InsetCurves>& Inset() {
  static std::unique_ptr<InsetCurves> inset;
  return inset;
}

// A simulation that ran and was evaluated: it has an equilibrium output on its grid.
bool Evaluated(const CApproachToEqSim& sim) {
  // The arrays are used from index 1, so a size must exceed the highest index: 100 points need at
  // least 101 elements. The tests run left to right, and pScans is indexed only after its size was
  // checked.
  return sim.nOutputs >= 1 && sim.nPoints >= 2 && sim.iEqRms >= 1 && sim.iEqRms <= sim.nOutputs &&
         static_cast<int>(sim.pScans.size()) > sim.iEqRms &&
         static_cast<int>(sim.pScans[sim.iEqRms].size()) > sim.nPoints &&
         static_cast<int>(sim.pEqProfile.size()) > sim.nPoints &&
         static_cast<int>(sim.pRadius.size()) > sim.nPoints;
}

// The 1-based copy of values [1..n] for an ad-hoc curve, scaled.
float* Copy(const std::vector<float>& values, int n, float scale = 1) {
  // Allocated with bounds 1..n, so it must be released with free_vector and the same bounds.
  // values needs at least n + 1 elements, as its element 0 is skipped.
  float* a = vector(1, n);
  for (int i = 1; i <= n; ++i) a[i] = values[i] * scale;
  return a;
}

// Adds (x, y) of n >= 1 points to the time plot in colour.
void AddTimeCurve(CAdHocPlot& plot, int n, float* x, float* y, platform::COLORREF colour) {
  const int i = plot.AddCurve(n, x, y);
  // A negative index means the plot did not take the curve, so the arrays are freed here. In
  // neither case may the caller free them or use them further.
  if (i < 0) {
    free_vector(x, 1, n);
    free_vector(y, 1, n);
    return;
  }
  plot.pPlot->SetCurveColor(i, colour);
}

// The rms difference of a simulation against time (h).
void AddRmsCurve(CAdHocPlot& plot, const CApproachToEqSim& sim, platform::COLORREF colour) {
  // Element 0 is unused, hence the -1. Sizes 51 and 41 with 45 outputs give 40 points, so no copy
  // reads past the shorter array; two empty arrays give -1 and no curve.
  const int stored = static_cast<int>(std::min(sim.pTimeH.size(), sim.pRmsDiff.size())) - 1;
  const int n = std::min(sim.nOutputs, stored);
  if (n < 1) return;
  AddTimeCurve(plot, n, Copy(sim.pTimeH, n), Copy(sim.pRmsDiff, n), colour);
}

// The remaining difference c_eq - scale scan at the equilibrium output over first..last.
void FillDifference(const CApproachToEqSim& sim, double scale, int first, int last, CVector& r, CVector& d) {
  // Limits outside the grid are pulled in to 1..nPoints; if first then lies after last, nothing is
  // appended. The caller must have checked the simulation with Evaluated, as pScans is indexed
  // without a test.
  first = std::max(first, 1);
  last = std::min(last, sim.nPoints);
  const std::vector<float>& scan = sim.pScans[sim.iEqRms];
  for (int i = first; i <= last; ++i) {
    r.Append(sim.pRadius[i]);
    d.Append(static_cast<float>(sim.pEqProfile[i] - scale * scan[i]));
  }
}

void SetTimePlotTexts() {
  const bool anyResult = bConstResult || bProfileResult;
  // The reference's own time to equilibrium: xSimDuration is also the plotted range, which a
  // loaded profile or a failed reference changes.
  if (bConstResult)
    szFenkTeqConstText = StringPrintf("teq constant speed:  %.1fh", static_cast<double>(xTeqConst));
  if (bProfileResult)
    szFenkTeqText = StringPrintf("teq Fenk:  %.1fh", static_cast<double>(pFenkSim->fTeqRms / 3600));
  // Without a result the texts keep what they held before.
  if (!anyResult) return;
  if (!bContinueHistory)
    szFenkInitialText =
        xInitialRpm == 0 ? std::string("initial condition from rest")
                         : StringPrintf("initial condition SE at %f rpm", static_cast<double>(xInitialRpm));
  else
    szFenkInitialText = StringPrintf("initial condition %.1f sec of %s",
                                     static_cast<double>(xHistoryDuration), szHistoryFile.c_str());
}

}  // namespace

bool PaintFenkMode() {
  if (!pFenkSim) return false;
  // The previous ad-hoc plot goes with everything it holds.
  pApproachEqPlot = nullptr;
  TimePlot() = std::make_unique<CAdHocPlot>();
  CAdHocPlot& plot = *TimePlot();
  // Results are drawn on the difference scale, so having one forces that scale. The flag is set
  // before the speed course below, which depends on it.
  if (bConstResult || bProfileResult) bShowDifferences = 1;

  if (bProfileLoaded) {
    std::vector<float> t, rpm;
    const int n = pFenkSim->RpmCourseArrays(&t, &rpm);
    // Brings the speeds onto the difference axis: with maxima of 0.5 and 50000 rpm the factor is
    // 0.00001, and 30000 rpm is drawn at 0.3.
    const float scale = bShowDifferences ? xPlotDiffMax / xPlotRpmMax : 1.0f;
    if (n >= 1) AddTimeCurve(plot, n, Copy(t, n), Copy(rpm, n, scale), kRotorSpeedColour);
  }
  if (bConstResult && pConstSpeedSim) AddRmsCurve(plot, *pConstSpeedSim, kReferenceColour);
  if (bProfileResult) AddRmsCurve(plot, *pFenkSim, kProfileColour);

  CWINPlot& p = *plot.pPlot;
  const bool rpmAxis = bProfileLoaded && !bShowDifferences;
  const float yMax = rpmAxis ? xPlotRpmMax : xPlotDiffMax;
  // Nothing simulated or loaded yet: an hour of the empty axes.
  const float xMax = EqOptimizer().xSimDuration > 0 ? EqOptimizer().xSimDuration / 3600 : 1.0f;
  if (p.nCurves == 0) {
    // A plot draws its frame and labels only with a curve: an invisible one (white on the white
    // background, inside the frame).
    float* x = vector(1, 2);
    float* y = vector(1, 2);
    x[1] = 0;
    x[2] = xMax;
    y[1] = y[2] = 0.5f * yMax;
    AddTimeCurve(plot, 2, x, y, platform::RGB(255, 255, 255));
  }
  p.SetPlotRect(nDataPlotTop, nPlotLeft, nResidPlotBottom, nPlotRight);
  p.ToggleConnectPoints();
  p.SetRange(0, xMax, 0, yMax);
  p.SetXLabel("time (h)");
  p.SetYLabel(!bShowDifferences ? "rotor speed"
              : bProfileLoaded  ? "difference to eq / rotor speed"
                                : "difference to eq");
  pApproachEqPlot = &p;

  if (pConstSpeedSim)
    MakeApproachInsetPlot(*pConstSpeedSim, bProfileResult ? pFenkSim : nullptr, kReferenceColour);
  SetTimePlotTexts();
  return true;
}

void MakeApproachInsetPlot(const CApproachToEqSim& ref, const CApproachToEqSim* profile,
                           platform::COLORREF refColor) {
  // The plot goes first because it holds pointers to the curves that Inset() owns.
  delete pSideInsetPlot;
  pSideInsetPlot = nullptr;
  Inset().reset();
  if (!Evaluated(ref)) return;
  auto inset = std::make_unique<InsetCurves>();
  double scale = 1;
  // Scales the scan so that its loading integral matches that of the equilibrium profile: 0.98
  // against 1.00 gives 0.98. An integral of 0 leaves the factor at 1 and avoids the division.
  if (xInitialStep > xMeniscus) {
    const double scan = ref.LoadingIntegral(ref.pScans[ref.iEqRms]);
    if (scan != 0) scale = ref.LoadingIntegral(ref.pEqProfile) / scan;
  }
  FillDifference(ref, scale, ref.iLeftIndex, ref.iRightIndex, inset->refR, inset->refD);
  if (profile && Evaluated(*profile)) {
    // Uses the factor found from the reference, not one of its own, so both curves are scaled
    // alike.
    FillDifference(*profile, scale, profile->iLeftIndex, profile->iRightIndex, inset->profR, inset->profD);
  } else {
    // A short line at 0 stands in for the profile, so that curve 1 exists when its colour is set.
    // Points 1 and 2 exist because Evaluated asks for at least two.
    for (int i = 1; i <= 2; ++i) {
      inset->profR.Append(ref.pRadius[i]);
      inset->profD.Append(0);
    }
  }
  inset->ref = std::make_unique<CCurve>(&inset->refR, &inset->refD);
  inset->prof = std::make_unique<CCurve>(&inset->profR, &inset->profD);
  auto* plot = new CWINPlot();
  plot->SetPlotRect(nDataPlotTop + 100, nPlotLeft + 500, nResidPlotBottom - 500, nPlotRight - 50);
  plot->AddCurve(inset->ref.get());
  plot->AddCurve(inset->prof.get());
  plot->SetCurveColor(0, refColor);
  plot->SetCurveColor(1, kProfileColour);
  plot->ToggleConnectPoints();
  plot->SetXLabel("radius (cm)");
  plot->SetYLabel("difference to eq");
  pSideInsetPlot = plot;
  // Moving the pointer leaves the InsetCurves object where it is, so the addresses given to the
  // curves and the plot stay valid.
  Inset() = std::move(inset);
}

void ShowMinimizeTimePlots(const CApproachToEqSim& ref, const CApproachToEqSim& opt) {
  SidePlotData& side = SidePlotArrays();
  // Has to come before the arrays are filled, since side refers to the shared set that holds the
  // previous side plot.
  FreeSidePlot();
  std::vector<float> courseH, courseRpm;
  const int nCourse = opt.RpmCourseArrays(&courseH, &courseRpm);
  const int nRef = std::max(ref.nOutputs, 0);
  const int nOpt = std::max(opt.nOutputs, 0);
  // All seven columns share one length, at least 1. With 40, 60 and 12 points n is 60, and the
  // speed course repeats its point 12 in rows 13..60.
  const int n = std::max({nRef, nOpt, nCourse, 1});
  side.nSidePoints = n;
  for (int k = 1; k <= 7; ++k) side.pSideY[k] = vector(1, n);
  // Each column padded with its last point, which the connected curve draws onto itself.
  auto fill = [n](float* to, const std::vector<float>& from, int count, float scale) {
    // An empty source gives a column of zeros, and from is then not read at all.
    for (int i = 1; i <= n; ++i) to[i] = count >= 1 ? from[std::min(i, count)] * scale : 0.0f;
  };
  const float rpmScale = xPlotDiffMax / xPlotRpmMax;
  fill(side.pSideY[1], ref.pTimeH, nRef, 1);
  fill(side.pSideY[2], ref.pRmsDiff, nRef, 1);
  // The constant final speed as a level line, on the same scale as the speed course in column 7.
  for (int i = 1; i <= n; ++i) side.pSideY[3][i] = xFinalRpm * rpmScale;
  fill(side.pSideY[4], opt.pTimeH, nOpt, 1);
  fill(side.pSideY[5], opt.pRmsDiff, nOpt, 1);
  fill(side.pSideY[6], courseH, nCourse, 1);
  fill(side.pSideY[7], courseRpm, nCourse, rpmScale);
  for (int k = 1; k <= 7; ++k) {
    side.pSideVecY[k] = new CVector();
    side.pSideVecY[k]->AttachFrom(side.pSideY[k], static_cast<std::uint32_t>(n), 1);
  }
  side.pSideCurve[1] = new CCurve(side.pSideVecY[1], side.pSideVecY[2]);
  // Shares the time column of the reference, so the level line spans the reference's times.
  side.pSideCurve[2] = new CCurve(side.pSideVecY[1], side.pSideVecY[3]);
  side.pSideCurve[3] = new CCurve(side.pSideVecY[4], side.pSideVecY[5]);
  side.pSideCurve[4] = new CCurve(side.pSideVecY[6], side.pSideVecY[7]);
  pSidePlot = new CWINPlot();
  pSidePlot->SetPlotRect(nDataPlotTop, nPlotLeft, nResidPlotBottom, nPlotRight);
  const platform::COLORREF colours[] = {kGrey, kRotorSpeedColour, kProfileColour, kOptimizedCourseColour};
  for (int k = 1; k <= 4; ++k) {
    pSidePlot->AddCurve(side.pSideCurve[k]);
    // The side arrays count curves from 1, the plot counts them from 0.
    pSidePlot->SetCurveColor(k - 1, colours[k - 1]);
  }
  pSidePlot->ToggleConnectPoints();
  pSidePlot->SetXLabel("elapsed time (h)");
  pSidePlot->SetYLabel("rms difference to eq from left to right fit limit");
  // The axis ends at the reference's time to equilibrium, 7200 s giving 2 h. If that is not
  // positive, its last output time is used, and 1 h if there are no outputs.
  const float teqH = ref.fTeqRms > 0 ? ref.fTeqRms / 3600 : (nRef >= 1 ? ref.pTimeH[nRef] : 1.0f);
  pSidePlot->SetRange(0, teqH, 0, xPlotDiffMax);
  bSidePlotFixedRange = 1;
  MakeApproachInsetPlot(ref, &opt, kGrey);
}

void FreeFenkPlots() {
  // Cleared only if it points to the plot freed here, so another plot shown through it is left
  // alone. The test reads TimePlot() and must therefore come before the reset.
  if (pApproachEqPlot && TimePlot() && pApproachEqPlot == TimePlot()->pPlot) pApproachEqPlot = nullptr;
  TimePlot().reset();
  delete pSideInsetPlot;
  pSideInsetPlot = nullptr;
  Inset().reset();
}
