/*
 * Turns each loaded scan into the curves and molar masses of the M* screen, with all stages
 * sharing the tables behind MStar(). InitMStarSets makes the tables, PrepareMStarData sizes and
 * fills the per-point arrays, ClampMStarLimitsAndRanges brings limits and indices into line, and
 * RecomputeMStarSet derives the results of one set. Within a recomputation the meniscus signal and
 * the working signal come first; M* and ln c are built on them, Mw,app on the smoothed curves, and
 * the bottom extrapolation on M*. An extrapolation that has too few points keeps its earlier
 * result, and the later steps go on with that.
 */
#include "equilibrium/mstar_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "numerics/ccurve.h"
#include "numerics/cholesky.h"
#include "numerics/cvector.h"
#include "numerics/globals.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"

std::function<void()> pfnMStarRefuseCMSmoothing;

namespace {

// The ends of these curves double as results: point 1 of the meniscus curve gives the meniscus
// signal, point kCurvePoints of the bottom curve gives Mwavg.
constexpr int kCurvePoints = 100;
constexpr int kSmoothingGrid = 1000;
constexpr float kAddedPointStep = 0.001f;  // cm between points added before and after the data
const char* const kOrderError = "Error: extrapolation order higher than number of data points";

using Rows = std::vector<std::vector<float>>;

// Every per-point array of the sets; each gets nMSPoints + 1 slots.
using Tables = MStarTables;
// Clearing, making and sizing all loop over these lists, so a new member of MStarTables has to be
// entered in the matching one; otherwise it stays empty and indexing it runs out of bounds.
Rows Tables::*const kPointArrays[] = {
    &Tables::pMSSignal,    &Tables::pMSRadius, &Tables::pMSFit,        &Tables::pMSWork,
    &Tables::pMStar,       &Tables::pMStarFit, &Tables::pMSR2,         &Tables::pMSLnC,
    &Tables::pMSLnCSmooth, &Tables::pMSCorr,   &Tables::pMSCorrSmooth, &Tables::pMSLnCLine,
    &Tables::pMSLnCFit,    &Tables::pMwappLnC, &Tables::pMwappDcDr,    &Tables::pMwappFit};
// The small curves with their point counts.
struct SmallCurve {
  Rows Tables::*x;
  Rows Tables::*y;
  int points;
};
const SmallCurve kSmallCurves[] = {{&Tables::pMSMeniscusCurveX, &Tables::pMSMeniscusCurveY, kCurvePoints},
                                   {&Tables::pMSBottomCurveX, &Tables::pMSBottomCurveY, kCurvePoints},
                                   {&Tables::pMSBaselineCurveX, &Tables::pMSBaselineCurveY, kCurvePoints},
                                   {&Tables::pMSMeniscusMarkerX, &Tables::pMSMeniscusMarkerY, 2},
                                   {&Tables::pMSMwavgMarkerX, &Tables::pMSMwavgMarkerY, 1}};
std::vector<int> Tables::*const kIndexTables[] = {
    &Tables::nMSPoints,        &Tables::nMSPrepended,   &Tables::nMSFirstFit,  &Tables::nMSLastFit,
    &Tables::nMSMeniscusIndex, &Tables::nMSBottomIndex, &Tables::nMSSetProblem};
std::vector<float> Tables::*const kValueTables[] = {&Tables::xMSBuoyantFactor, &Tables::xMSMeniscusSignal,
                                                    &Tables::xMSLinearFitM, &Tables::xMSMwavg};

// Sets whose problem was reported since the screen was entered.
std::vector<std::uint8_t> abProblemReported;

// u + (j - 1) (v - u) / (n - 1) into x[1..n].
void EvenRadii(std::vector<float>& x, float u, float v) {
  // Slot 0 is unused, hence the - 1. A one-point curve divides by 1 instead of 0 and gets u.
  const int n = static_cast<int>(x.size()) - 1;
  for (int j = 1; j <= n; ++j)
    x[j] = u + static_cast<float>(j - 1) * (v - u) / static_cast<float>(n > 1 ? n - 1 : 1);
}

bool InLimits(float r) { return r >= FitLeftLim && r <= FitRightLim; }

// A view of points 1..n of a 1-based array.
void View(CVector& v, std::vector<float>& a, int n) {
  v.AttachFrom(a.data(), static_cast<std::uint32_t>(n), 1);
}

bool Skipped(int i) { return MStar().nMSSetProblem[i] != kMSSetOk; }

void ReportProblem(int i) {
  // The flags are indexed by set number and grow on demand. They are cleared with the tables, so
  // the message can appear again after the next InitMStarSets.
  if (abProblemReported.size() <= static_cast<std::size_t>(i)) abProblemReported.resize(i + 1, 0);
  if (abProblemReported[i]) return;
  abProblemReported[i] = 1;
  char text[200];
  if (MStar().nMSSetProblem[i] == kMSZeroSpeed)
    std::snprintf(text, sizeof text, "M* transformation: data set %d was recorded at rotor speed 0 - skipped",
                  i);
  else
    std::snprintf(text, sizeof text, "M* transformation: data set %d has repeated radii - skipped", i);
  ErrorBox(text, 0);
}

// M* of the signal w (the working signal, or the c(M) fit's curve inside the cell) into out.
void MStarIntegral(int i, const std::vector<float>& w, std::vector<float>& out, bool fitCurve) {
  // The integral of (c - c_b) r dr is split into two parts. The constant a integrates exactly to a
  // (r^2 - m^2) / 2, and D collects the rest, (c - c_b - a) r, numerically. Twice k times their
  // sum is the denominator below.
  MStarTables& tables = MStar();
  const int n = tables.nMSPoints[i];
  const std::vector<float>& r = tables.pMSRadius[i];
  const float m = Meniscus, b = Bottom, cb = MStarBaseline(i), a = tables.xMSMeniscusSignal[i];
  const double k = tables.xMSBuoyantFactor[i];
  std::vector<double> D(n + 1, 0.0);
  // Points at or before the meniscus keep D = 0, so the running sum starts at the first radius
  // beyond m. If no radius lies beyond m, D stays zero throughout.
  int j0 = 1;
  while (j0 <= n && !(r[j0] > m)) ++j0;
  if (j0 <= n) D[j0] = (static_cast<double>(w[j0]) - cb - a) * r[j0] * (static_cast<double>(r[j0]) - m);
  for (int j = j0 + 1; j <= n; ++j)
    D[j] =
        ((static_cast<double>(w[j - 1]) - cb - a) * r[j - 1] + (static_cast<double>(w[j]) - cb - a) * r[j]) *
        0.5 * (static_cast<double>(r[j]) - r[j - 1]);
  // Turns the contributions of the single intervals into the integral from m up to each point.
  for (int j = 2; j <= n; ++j) D[j] += D[j - 1];
  for (int j = 1; j <= n; ++j) {
    const bool inside = fitCurve ? (r[j] > m && r[j] < b) : InLimits(r[j]);
    const double rr = static_cast<double>(r[j]) * r[j] - static_cast<double>(m) * m;
    const double denominator = k * a * rr + 2 * k * D[j];
    // With a = 0 and D = 0 the quotient would be 0/0, as for a set without signal. The factor
    // 0.001 converts g/mol to kDa.
    if (inside && !(D[j] == 0 && a == 0) && denominator != 0)
      out[j] = static_cast<float>((static_cast<double>(w[j]) - cb - a) / denominator * 0.001);
    else
      out[j] = 0;
  }
}

// Slope of ln c between neighbouring points j, j + 1, with abscissa r^2.
void LnCDerivative(const std::vector<float>& lnc, const std::vector<float>& r2, double e,
                   std::vector<float>& out, int n) {
  // The factor e is 0.001 / k, which makes the slope a mass in kDa. For example, ln c rising by
  // 0.04 while r^2 rises by 0.02 is a slope of 2, and out[j] becomes 2 e.
  for (int j = 1; j < n; ++j) {
    const double dx = static_cast<double>(r2[j + 1]) - r2[j];
    out[j] = dx != 0 ? static_cast<float>((static_cast<double>(lnc[j + 1]) - lnc[j]) * e / dx) : 0.0f;
  }
  // There are n - 1 slopes for n points; the last point repeats its neighbour so that the curve
  // has a value everywhere.
  if (n >= 2) out[n] = out[n - 1];
}

// The points of set i inside the fit limits (the radii are sorted, so they follow each other):
// *first .. *last, false when fewer than two.
bool LimitRun(int i, int* first, int* last) {
  const std::vector<float>& r = MStar().pMSRadius[i];
  int a = 0, z = 0;
  // Index 0 is unused in these arrays, so a == 0 can mean that no point has been found yet.
  for (int j = 1; j <= MStar().nMSPoints[i]; ++j)
    if (InLimits(r[j])) {
      if (a == 0) a = j;
      z = j;
    }
  *first = a, *last = z;
  return a > 0 && z > a;
}

// The moving average of y[0..count-1] with half width half; toward the ends the window shrinks
// to the points on both sides that are there, so that a straight line comes out unchanged and no
// end is pulled toward the values further in.
void CentredMovingAverage(float* y, int count, int half) {
  if (half < 1 || count < 3) return;
  // Prefix sums make the cost of a window independent of its width: the sum of y[p..q] is sums[q +
  // 1] - sums[p]. They are double so that the differences of long sums keep their digits.
  std::vector<double> sums(static_cast<std::size_t>(count) + 1, 0.0);
  for (int k = 0; k < count; ++k) sums[k + 1] = sums[k] + y[k];
  std::vector<float> out(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    // With count = 5 and half = 2 the windows hold 1, 3, 5, 3 and 1 points, so the first and last
    // values stay as they are.
    const int h = std::min({half, k, count - 1 - k});
    out[k] = static_cast<float>((sums[k + h + 1] - sums[k - h]) / (2 * h + 1));
  }
  std::copy(out.begin(), out.end(), y);
}

// Smooths y at points a..z of the set's n points on an even grid of x: the grid keeps the spacing
// of a grid of kSmoothingGrid points over the whole set, so that the half width means the same
// share of the sector; a run too short for the window is smoothed with the widest window it holds.
// The moving average (order 1) keeps its window centred at the ends of the run, the polynomial
// windows (higher orders) fit their polynomial to the points there are.
void SmoothRun(std::vector<float>& y, std::vector<float>& x, int a, int z, int n) {
  const double whole = std::fabs(static_cast<double>(x[n]) - x[1]),
               part = std::fabs(static_cast<double>(x[z]) - x[a]);
  // A run without extent has no grid spacing, and the divisions below would be by zero; y is then
  // left unsmoothed.
  if (!(whole > 0) || !(part > 0)) return;
  // A run over a quarter of the set gets lround(999 * 0.25) + 1 = 251 grid points, so a half width
  // of 25 spans the same distance as on the full grid of 1000.
  const int grid = std::max(2, static_cast<int>(std::lround((kSmoothingGrid - 1) * part / whole)) + 1);
  const int half = std::min(nSGHalfWidth, (grid - 1) / 2);
  // Tested again because half may have shrunk with the run. Order 4 with a half width cut to 3,
  // for instance, leaves y as it is.
  if (half < 1 || !MStarSmoothingFits(half, nSGOrder) || 2 * half + 1 <= nSGOrder) return;
  const int count = z - a + 1;
  const float lo = std::min(x[a], x[z]), hi = std::max(x[a], x[z]);
  std::vector<float> gx(static_cast<std::size_t>(grid) + 1), gy(static_cast<std::size_t>(grid) + 1, 0.0f);
  for (int k = 1; k <= grid; ++k)
    gx[k] = lo + (hi - lo) / static_cast<float>(grid - 1) * static_cast<float>(k - 1);
  // The interpolation routines take 1-based arrays.
  InterpolateCurve(grid, gx.data(), gy.data(), count, x.data() + a - 1, y.data() + a - 1);
  // gy.data() + 1 hands the averaging routine a 0-based array, whereas the interpolation calls get
  // pointers one slot before their first point.
  if (nSGOrder <= 1) {
    CentredMovingAverage(gy.data() + 1, grid, half);
  } else {
    CVector view;
    view.AttachFrom(gy.data(), static_cast<std::uint32_t>(grid), 1);
    view.Smooth(half, half, nSGOrder);
  }
  // Brings the smoothed grid back to the original abscissas. Only y[a..z] is written, so the zeros
  // outside the run remain.
  InterpolateCurve(count, x.data() + a - 1, y.data() + a - 1, grid, gx.data(), gy.data());
}

}  // namespace

float MStarBaseline(int i) {
  // Every routine takes the baseline from here, so one recomputation uses the same c_b for the
  // signals, M* and ln c. An index outside the loaded scans falls back to xBaseline.
  if (blocalFitRINoise && pRINoise && i >= 1 && i <= nScans) return pRINoise[i];
  return xBaseline;
}

void FreeMStarSets() {
  MStarTables& tables = MStar();
  for (Rows Tables::*rows : kPointArrays) (tables.*rows).clear();
  for (const SmallCurve& c : kSmallCurves) {
    (tables.*c.x).clear();
    (tables.*c.y).clear();
  }
  for (std::vector<int> Tables::*t : kIndexTables) (tables.*t).clear();
  for (std::vector<float> Tables::*t : kValueTables) (tables.*t).clear();
  abProblemReported.clear();
  tables.nMSSets = 0;
}

void InitMStarSets() {
  MStarTables& tables = MStar();
  // Also empties abProblemReported, so each problem set is reported once more after the screen is
  // entered anew.
  FreeMStarSets();
  tables.nMSSets = nScans;
  const std::size_t slots = static_cast<std::size_t>(nScans) + 1;
  // The per-point rows start empty because their length depends on the points added later.
  // PrepareMStarData also uses the emptiness to tell a first call from a repeated one.
  for (Rows Tables::*rows : kPointArrays) (tables.*rows).assign(slots, {});
  for (const SmallCurve& c : kSmallCurves) {
    (tables.*c.x).assign(slots, std::vector<float>(c.points + 1, 0.0f));
    (tables.*c.y).assign(slots, std::vector<float>(c.points + 1, 0.0f));
  }
  for (std::vector<int> Tables::*t : kIndexTables) (tables.*t).assign(slots, 0);
  for (std::vector<float> Tables::*t : kValueTables) (tables.*t).assign(slots, 0.0f);
  abProblemReported.assign(slots, 0);
  const float width = FitRightLim - FitLeftLim;
  // With limits 6.0 and 7.0 the meniscus range becomes 6.0 to 6.2 and the bottom range 6.795 to
  // 6.995.
  pMeniscusExtrapRange[0] = FitLeftLim;
  pMeniscusExtrapRange[1] = FitLeftLim + 0.2f * width;
  pBottomExtrapRange[0] = FitRightLim - 0.005f - 0.2f * width;
  pBottomExtrapRange[1] = FitRightLim - 0.005f;
  for (int i = 1; i <= tables.nMSSets; ++i) EvenRadii(tables.pMSBaselineCurveX[i], Meniscus, Bottom);
  bMStarArraysResized = 0;
}

bool PrepareMStarData() {
  MStarTables& tables = MStar();
  const ScanSetView scans = LoadedScans();
  // Tables made for another number of scans would be indexed wrongly, so the call ends here, with
  // false and without a message.
  if (tables.nMSSets != nScans || nScans < 1) return false;
  bool refuse = false;
  const float m = Meniscus, b = Bottom;
  for (int i = 1; i <= tables.nMSSets; ++i) {
    const int count = scans.Points(i);
    const float* r = scans.Radius(i);
    const float* y = scans.Signal(i);
    const float* fit = bCMSmoothing && ppScanFit ? ppScanFit[i] : nullptr;
    int before = 0, after = 0;
    // Counts the added points until the outermost lies at or below m, with at least one. For r[1]
    // = 6.0025 and m = 6.0 the candidates are 6.0015, 6.0005 and 5.9995, so before becomes 3. The
    // loop for the bottom mirrors this.
    if (count >= 1 && m < r[1])
      while (before < 1 || r[1] - kAddedPointStep * static_cast<float>(before) > m) ++before;
    if (count >= 1 && b > r[count])
      while (after < 1 || r[count] + kAddedPointStep * static_cast<float>(after) < b) ++after;
    const int n = count + before + after;
    if (!tables.pMSSignal[i].empty()) bMStarArraysResized = 1;  // a repeated call makes the arrays anew
    // Replaces the arrays whole, so results of an earlier call are gone and everything not filled
    // below is 0. The per-set values, such as a fixed meniscus signal, are not touched.
    for (Rows Tables::*rows : kPointArrays) (tables.*rows)[i].assign(static_cast<std::size_t>(n) + 1, 0.0f);
    tables.nMSPoints[i] = n;
    tables.nMSPrepended[i] = before;
    std::vector<float>& sr = tables.pMSRadius[i];
    std::vector<float>& ss = tables.pMSSignal[i];
    // The point farthest from the data goes into slot 1, which keeps the radii ascending: with
    // three added points the offsets are 0.003, 0.002 and 0.001.
    for (int k = 1; k <= before; ++k) sr[k] = r[1] - kAddedPointStep * static_cast<float>(before - k + 1);
    for (int j = 1; j <= count; ++j) {
      sr[before + j] = r[j];
      ss[before + j] = y[j];
      if (fit && r[j] >= m && r[j] <= b) tables.pMSFit[i][before + j] = fit[j];
    }
    for (int k = 1; k <= after; ++k)
      sr[before + count + k] = r[count] + kAddedPointStep * static_cast<float>(k);
    // The fitted curve has no values at added points, so smoothing cannot reach the meniscus or
    // the bottom. The loop still finishes all sets before refusing, so their tables are complete.
    if (fit && (before > 0 || after > 0)) refuse = true;
    for (int j = 1; j <= n; ++j) tables.pMSWork[i][j] = sr[j] > m && sr[j] < b ? ss[j] : 0.0f;
    // Indices of the scan become indices of the extended copy: with 3 points added before, scan
    // point 10 is point 13 here.
    tables.nMSFirstFit[i] = before + scans.FitFirst(i);
    tables.nMSLastFit[i] = before + scans.FitLast(i);

    tables.nMSSetProblem[i] = kMSSetOk;
    if (scans.Header(i).fRpm == 0) tables.nMSSetProblem[i] = kMSZeroSpeed;
    // Checked after the extension, so the seams between data and added points count too. The
    // negated comparison also catches radii that are not numbers. Zero speed takes precedence, as
    // the loop does not start once a problem is set.
    for (int j = 1; j < n && tables.nMSSetProblem[i] == kMSSetOk; ++j)
      if (!(sr[j + 1] > sr[j])) tables.nMSSetProblem[i] = kMSRepeatedRadii;
    if (tables.nMSSetProblem[i] != kMSSetOk) ReportProblem(i);
  }
  if (refuse) {
    platform::MessageBox("MISSING DATA",
                         "ERROR:  Data Range Must Include Meniscus and Bottom for c(M) smoothing of MSTAR\n"
                         "(manually edit the data file and append a few 'data points' beyond the desired "
                         "bottom radius)",
                         platform::Icon::None, platform::Buttons::OK, false);
    // An installed hook is called instead of clearing the flag here. The caller gets false in both
    // cases.
    if (pfnMStarRefuseCMSmoothing)
      pfnMStarRefuseCMSmoothing();
    else
      bCMSmoothing = 0;
    return false;
  }
  return true;
}

void ClampMStarLimitsAndRanges() {
  MStarTables& tables = MStar();
  const ScanSetView scans = LoadedScans();
  const float m = Meniscus, b = Bottom;
  // The limits are settled before the ranges, which are clipped against them, and before the fit
  // indices, which are read from the scans afterwards.
  if (FitLeftLim < m) {
    FitLeftLim = m + 0.01f;
    ApplyLeftFitLimit();
  }
  if (FitRightLim > b) {
    FitRightLim = b - 0.01f;
    ApplyRightFitLimit();
  }
  for (float* range : {pMeniscusExtrapRange, pBottomExtrapRange}) {
    // Sorted first, since the clamps treat range[0] as the lower end. With m = 6.0 and FitLeftLim
    // = 6.05, the range {6.3, 5.9} becomes {5.9, 6.3}, then {6.01, 6.3} and finally {6.05, 6.3}.
    if (range[0] > range[1]) std::swap(range[0], range[1]);
    if (range[0] < m) range[0] = m + 0.01f;
    if (range[1] > b) range[1] = b - 0.01f;
    if (range[0] < FitLeftLim) range[0] = FitLeftLim;
    if (range[1] > FitRightLim) range[1] = FitRightLim;
  }
  // A fit limit can move without the data being prepared again, so the shifted indices are renewed
  // here. The two bounds keep the loop within both the tables and the loaded scans.
  for (int i = 1; i <= tables.nMSSets && i <= nScans; ++i) {
    tables.nMSFirstFit[i] = tables.nMSPrepended[i] + scans.FitFirst(i);
    tables.nMSLastFit[i] = tables.nMSPrepended[i] + scans.FitLast(i);
  }
}

void RecomputeMStarSet(int i) {
  MStarTables& tables = MStar();
  // Sets that have not been prepared have nMSPoints 0 and end here, before their empty arrays are
  // touched.
  if (i < 1 || i > tables.nMSSets || tables.nMSPoints[i] < 2) return;
  const float cb = MStarBaseline(i);
  for (int j = 1; j <= kCurvePoints; ++j) tables.pMSBaselineCurveY[i][j] = cb;
  CVector rv, sv;
  View(rv, tables.pMSRadius[i], tables.nMSPoints[i]);
  View(sv, tables.pMSSignal[i], tables.nMSPoints[i]);
  CCurve signal(&rv, &sv);
  // The index counts from 0 over the view, which begins at slot 1; adding 1 gives the index into
  // the tables.
  tables.nMSMeniscusIndex[i] = static_cast<int>(signal.IndexNearestX(Meniscus)) + 1;
  tables.nMSBottomIndex[i] = static_cast<int>(signal.IndexNearestX(Bottom)) + 1;
  // The baseline curve and the cell indices are still valid for a skipped set. The steps below are
  // not run, since they divide by k or by differences of radii.
  if (Skipped(i)) {
    tables.xMSMeniscusSignal[i] = tables.xMSLinearFitM[i] = tables.xMSMwavg[i] = tables.xMSBuoyantFactor[i] =
        0;
    return;
  }
  // The radii must be set before the extrapolation, which evaluates its polynomial at them and
  // relies on point 1 being exactly at Meniscus.
  EvenRadii(tables.pMSMeniscusCurveX[i], Meniscus, pMeniscusExtrapRange[1]);
  ExtrapolateMeniscusSignal(i);
  tables.pMSMeniscusMarkerX[i][1] = Meniscus;
  tables.pMSMeniscusMarkerX[i][2] = 2 * Bottom;
  tables.pMSMeniscusMarkerY[i][1] = tables.xMSMeniscusSignal[i] + cb;
  tables.pMSMeniscusMarkerY[i][2] = 0;
  // Must precede the line of ln c and Mw,app, because it stores the buoyant factor by which both
  // divide.
  ComputeMStar(i);
  ComputeLnC(i);
  FitLnCLine(i);
  ComputeMwapp(i);
  // Ends exactly at Bottom, because the extrapolation takes the last point of the curve as Mwavg.
  EvenRadii(tables.pMSBottomCurveX[i], pBottomExtrapRange[0], Bottom);
  ExtrapolateMStarToBottom(i);
  tables.pMSMwavgMarkerX[i][1] = Bottom;
  tables.pMSMwavgMarkerY[i][1] = tables.xMSMwavg[i];
}

void ExtrapolateMeniscusSignal(int i) {
  MStarTables& tables = MStar();
  const int n = tables.nMSPoints[i];
  const std::vector<float>& r = tables.pMSRadius[i];
  const std::vector<float>& s = tables.pMSSignal[i];
  std::vector<float>& w = tables.pMSWork[i];
  const float m = Meniscus, b = Bottom, cb = MStarBaseline(i);
  float& a = tables.xMSMeniscusSignal[i];

  if (bCMSmoothing) {
    const std::vector<float>& fit = tables.pMSFit[i];
    // pMSFit is 0 outside m..b, so this finds the first usable fitted point. The line through it
    // and the next is extended to m: values 0.50 at 6.01 and 0.52 at 6.02 give 0.48 at m = 6.00,
    // and with c_b = 0.1 the signal a is 0.38.
    int j = 1;
    while (j <= n && !(fit[j] > 0)) ++j;
    if (j > n) j = 1;
    if (j < n && r[j + 1] != r[j])
      a = fit[j] + (m - r[j]) * (fit[j + 1] - fit[j]) / (r[j + 1] - r[j]) - cb;
    else
      a = fit[j] - cb;
    if (a < 0) a = 0;
    // Between the meniscus and the left fit limit the fitted curve replaces the data; from there
    // to the bottom the data are used.
    for (int k = 1; k <= n; ++k) {
      float v;
      if (r[k] < m)
        v = 0;
      else if (r[k] <= FitLeftLim)
        v = fit[k];
      else if (r[k] <= b)
        v = s[k];
      else
        v = 0;
      w[k] = v < 0 ? 0 : v;
    }
    return;
  }

  std::vector<float>& cx = tables.pMSMeniscusCurveX[i];
  std::vector<float>& cy = tables.pMSMeniscusCurveY[i];
  if (bMeniscusSignalFixed) {
    // The stored value is kept as the meniscus signal, and the curve starts as the measured data
    // instead of a polynomial.
    if (a < 0) a = 0;
    InterpolateCurve(kCurvePoints, cx.data(), cy.data(), n, r.data(), s.data());
  } else {
    const float lo = pMeniscusExtrapRange[0], hi = pMeniscusExtrapRange[1];
    int j1 = 1;
    while (j1 <= n && r[j1] < lo) ++j1;
    int j2 = j1 - 1;
    while (j2 + 1 <= n && r[j2 + 1] <= hi) ++j2;
    const int count = j2 - j1 + 1;
    // A polynomial of order p needs p + 1 points, so order 2 needs at least 3 in the range. An
    // empty range gives count 0. On return both the meniscus signal and the working signal keep
    // their previous values.
    if (nMeniscusExtrapOrder >= count) {
      ErrorBox(kOrderError, 0);
      return;
    }
    std::vector<double> x(count + 1), y(count + 1);
    for (int k = 1; k <= count; ++k) {
      x[k] = r[j1 + k - 1];
      y[k] = s[j1 + k - 1];
    }
    polyfit(nMeniscusExtrapOrder, x.data(), y.data(), count, cx.data(), cy.data(), kCurvePoints);
    // cx[1] is the meniscus, so cy[1] is the full signal there; the table holds it above the
    // baseline and never below 0.
    a = cy[1] - cb;
    if (a < 0) a = 0;
  }

  // The working signal between the meniscus and the left fit limit is the straight line from the
  // meniscus signal to the first point inside the limits.
  const int F = tables.nMSFirstFit[i] >= 1 && tables.nMSFirstFit[i] <= n ? tables.nMSFirstFit[i] : 1;
  const float top = a + cb, rF = r[F], cF = s[F];
  // With top = 0.30 at m = 6.00 and a first fit point of 0.40 at 6.10, the line gives 0.35 at
  // 6.05. If that point is not beyond m the line has no length, and top is used without dividing.
  auto line = [&](float x) { return rF > m ? top + (x - m) * (cF - top) / (rF - m) : top; };
  // With a fixed signal the plotted curve follows the same line up to the left fit limit. An
  // extrapolated one keeps its polynomial.
  if (bMeniscusSignalFixed)
    for (int k = 1; k <= kCurvePoints; ++k) {
      if (cx[k] < m)
        cy[k] = 0;
      else if (cx[k] <= FitLeftLim)
        cy[k] = line(cx[k]);
    }
  for (int k = 1; k <= n; ++k) {
    float v;
    if (r[k] < m)
      v = 0;
    else if (r[k] <= FitLeftLim)
      v = line(r[k]);
    else if (r[k] <= b)
      v = s[k];
    else
      v = 0;
    w[k] = v < 0 ? 0 : v;
  }
}

void ComputeMStar(int i) {
  MStarTables& tables = MStar();
  // Revolutions per minute become radians per second: 3000 gives about 314.16.
  const double omega = LoadedScans().Header(i).fRpm * 2 * PI / 60;
  tables.xMSBuoyantFactor[i] =
      static_cast<float>((1 - static_cast<double>(VBARRHO)) * omega * omega / (2 * RT));
  MStarIntegral(i, tables.pMSWork[i], tables.pMStar[i], false);
  if (bCMSmoothing) MStarIntegral(i, tables.pMSFit[i], tables.pMStarFit[i], true);
}

void ComputeLnC(int i) {
  MStarTables& tables = MStar();
  const int n = tables.nMSPoints[i];
  const std::vector<float>& r = tables.pMSRadius[i];
  const std::vector<float>& w = tables.pMSWork[i];
  const float cb = MStarBaseline(i);
  for (int j = 1; j <= n; ++j) {
    tables.pMSR2[i][j] = r[j] * r[j];
    // The logarithm needs a signal strictly above the baseline. Other points get 0 in both arrays,
    // which stands for no value.
    const bool defined = InLimits(r[j]) && w[j] > cb;
    tables.pMSLnC[i][j] = defined ? std::log(w[j] - cb) : 0.0f;
    tables.pMSCorr[i][j] = defined ? w[j] - cb : 0.0f;
  }
  // Starting from copies means that the smoothed arrays equal the raw ones wherever smoothing is
  // not possible.
  tables.pMSLnCSmooth[i] = tables.pMSLnC[i];
  tables.pMSCorrSmooth[i] = tables.pMSCorr[i];
  // Only the points inside the fit limits are smoothed: the zeros beyond them are no signal, and
  // a window reaching over them would bend the ends of the curve (and every point of a range a
  // few windows wide) toward them.
  int a = 0, z = 0;
  if (LimitRun(i, &a, &z) && MStarSmoothingFits(nSGHalfWidth, nSGOrder)) {
    // Each quantity is smoothed over the abscissa by which ComputeMwapp later differentiates it:
    // ln c over r^2, c - c_b over r.
    SmoothRun(tables.pMSLnCSmooth[i], tables.pMSR2[i], a, z, n);
    SmoothRun(tables.pMSCorrSmooth[i], tables.pMSRadius[i], a, z, n);
  }
  if (bCMSmoothing) {
    const std::vector<float>& fit = tables.pMSFit[i];
    for (int j = 1; j <= n; ++j) tables.pMSLnCFit[i][j] = fit[j] > cb ? std::log(fit[j] - cb) : 0.0f;
  }
}

void FitLnCLine(int i) {
  MStarTables& tables = MStar();
  const int first = tables.nMSFirstFit[i], last = tables.nMSLastFit[i] - 1;
  const std::vector<float>& x = tables.pMSR2[i];
  const std::vector<float>& y = tables.pMSLnC[i];
  const int count = last - first + 1;
  double sx = 0, sy = 0;
  for (int j = first; j <= last; ++j) {
    sx += x[j];
    sy += y[j];
  }
  // Deviations from the means are summed, since r^2 varies little compared with its size and the
  // textbook sums of raw squares would lose digits.
  double sxx = 0, sxy = 0, xm = 0, ym = 0;
  if (count >= 1) {
    xm = sx / count;
    ym = sy / count;
    for (int j = first; j <= last; ++j) {
      sxx += (x[j] - xm) * (x[j] - xm);
      sxy += (x[j] - xm) * (y[j] - ym);
    }
  }
  std::vector<float>& line = tables.pMSLnCLine[i];
  // k can be 0 even at nonzero speed, when VBARRHO is 1; the mass below would then divide by zero.
  if (count < 2 || !(sxx > 0) || tables.xMSBuoyantFactor[i] == 0) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "M* transformation: too few distinct points for the line of ln(c) in data set %d", i);
    ErrorBox(text, 0);
    std::fill(line.begin(), line.end(), 0.0f);
    tables.xMSLinearFitM[i] = 0;
    return;
  }
  // The slope equals k times the molar mass. A slope of 2 per cm^2 with k = 0.0001 gives 20000
  // g/mol, stored as 20 kDa. The line is drawn over all points of the set, not just the fitted
  // ones.
  const double slope = sxy / sxx, intercept = ym - slope * xm;
  for (int j = 1; j <= tables.nMSPoints[i]; ++j) line[j] = static_cast<float>(intercept + slope * x[j]);
  tables.xMSLinearFitM[i] = static_cast<float>(slope * 0.001 / tables.xMSBuoyantFactor[i]);
}

void ComputeMwapp(int i) {
  MStarTables& tables = MStar();
  const int n = tables.nMSPoints[i];
  const double k = tables.xMSBuoyantFactor[i];
  if (k == 0 || n < 2) return;
  const double e = 0.001 / k;
  const std::vector<float>& r = tables.pMSRadius[i];
  const std::vector<float>& c = tables.pMSCorrSmooth[i];
  LnCDerivative(tables.pMSLnCSmooth[i], tables.pMSR2[i], e, tables.pMwappLnC[i], n);
  // A slope is the sample's only between two points inside the fit limits; the step from the
  // zeros beyond them to the data is none of its mass.
  int a = 0, z = 0;
  const bool run = LimitRun(i, &a, &z);
  // Slope j belongs to the interval from j to j + 1, so both ends must be inside: a = 10 and z =
  // 20 leave the slopes 10 to 19.
  auto defined = [&](int j) { return run && j >= a && j + 1 <= z; };
  for (int j = 1; j < n; ++j)
    if (!defined(j)) tables.pMwappLnC[i][j] = 0;
  if (n >= 2) tables.pMwappLnC[i][n] = tables.pMwappLnC[i][n - 1];
  std::vector<float>& dcdr = tables.pMwappDcDr[i];
  for (int j = 1; j < n; ++j) {
    // Since d(r^2) = 2 r dr, the slope of ln c on r^2 is dc/dr / (2 c r). Signal and radius are
    // taken at the middle of the interval.
    const double sum = static_cast<double>(c[j + 1]) + c[j];
    const double dr = static_cast<double>(r[j + 1]) - r[j];
    dcdr[j] = defined(j) && sum != 0 && dr != 0
                  ? static_cast<float>(e * 0.5 * (static_cast<double>(c[j + 1]) - c[j]) / dr /
                                       ((sum / 2) * ((static_cast<double>(r[j + 1]) + r[j]) / 2)))
                  : 0.0f;
  }
  dcdr[n] = dcdr[n - 1];
  // The moving average runs over the slopes inside the limits only, its half width no wider than
  // half of them, so that a narrow range keeps its own values.
  const int slopes = run ? z - a : 0, box = std::min(nMwappBoxHalfWidth, (slopes - 1) / 2);
  // Only the series selected by bMwappFromDcDr is averaged. With 10 slopes the half width is at
  // most 4, and without a run it is 0, so nothing is changed.
  if (box > 0)
    CentredMovingAverage((bMwappFromDcDr ? tables.pMwappDcDr[i] : tables.pMwappLnC[i]).data() + a, slopes,
                         box);
  if (bCMSmoothing) LnCDerivative(tables.pMSLnCFit[i], tables.pMSR2[i], e, tables.pMwappFit[i], n);
}

void ExtrapolateMStarToBottom(int i) {
  MStarTables& tables = MStar();
  const int n = tables.nMSPoints[i];
  const std::vector<float>& r = tables.pMSRadius[i];
  if (bCMSmoothing) {
    CVector rv, mv;
    View(rv, tables.pMSRadius[i], n);
    View(mv, tables.pMStarFit[i], n);
    CCurve curve(&rv, &mv);
    const int j = static_cast<int>(curve.IndexNearestX(Bottom)) + 1;
    // The line through the two points before the nearest one needs both of them.
    if (j < 3 || r[j - 1] == r[j - 2]) return;
    const std::vector<float>& ms = tables.pMStarFit[i];
    // The nearest point may lie at or beyond the bottom, where pMStarFit is 0, so the line uses
    // the two before it. Values 40.0 at 7.18 and 40.2 at 7.19 give 40.4 at a bottom of 7.20.
    tables.xMSMwavg[i] = ms[j - 2] + (Bottom - r[j - 2]) * (ms[j - 1] - ms[j - 2]) / (r[j - 1] - r[j - 2]);
    return;
  }
  const float lo = pBottomExtrapRange[0], hi = pBottomExtrapRange[1];
  int j1 = 1;
  while (j1 <= n && r[j1] < lo) ++j1;
  int j2 = j1 - 1;
  while (j2 + 1 <= n && r[j2 + 1] <= hi) ++j2;
  const int count = j2 - j1 + 1;
  // Also covers an empty range. Mwavg and the bottom curve then keep their earlier values.
  if (nBottomExtrapOrder >= count) {
    ErrorBox(kOrderError, 0);
    return;
  }
  std::vector<double> x(count + 1), y(count + 1);
  for (int k = 1; k <= count; ++k) {
    x[k] = r[j1 + k - 1];
    y[k] = tables.pMStar[i][j1 + k - 1];
  }
  std::vector<float>& cy = tables.pMSBottomCurveY[i];
  // Mwavg is replaced only after a successful fit, so a singular system does not put a stale curve
  // end into the table.
  if (polyfit(nBottomExtrapOrder, x.data(), y.data(), count, tables.pMSBottomCurveX[i].data(), cy.data(),
              kCurvePoints) == 0)
    tables.xMSMwavg[i] = cy[kCurvePoints];
}

int polyfit(int order, const double* x, const double* y, int n, const float* xo, float* yo, int m) {
  if (order < 0) {
    for (int j = 1; j <= m; ++j) yo[j] = 0;
    return 0;
  }
  const int terms = order + 1;
  // S[q] sums the powers t^(q - 1) and B[q] sums y t^(q - 1). Products of two terms reach the
  // power 2 * order, hence 2 * order + 1 sums besides the unused slot 0.
  std::vector<double> S(2 * order + 2, 0.0), B(terms + 1, 0.0);
  for (int k = 1; k <= n; ++k) {
    // Radii measured from x[1] keep the powers small and the normal matrix better conditioned than
    // powers of the full radius would.
    const double t = x[k] - x[1];
    double power = 1;
    for (int q = 1; q <= 2 * order + 1; ++q) {
      S[q] += power;
      if (q <= terms) B[q] += y[k] * power;
      power *= t;
    }
  }
  double** A = dmatrix(1, terms, 1, terms);
  double* p = dvector(1, terms);
  double* a = dvector(1, terms);
  // A failed allocation frees what was obtained and returns 1 without a message.
  if (!A || !p || !a) {
    if (A) free_dmatrix(A, 1, terms, 1, terms);
    if (p) free_dvector(p, 1, terms);
    if (a) free_dvector(a, 1, terms);
    return 1;
  }
  // For order 1 and t = 0, 1, 2 the sums are 3, 3, 5, so the matrix has the rows (3, 3) and (3,
  // 5).
  for (int r = 1; r <= terms; ++r)
    for (int c = 1; c <= terms; ++c) A[r][c] = S[r + c - 1];
  const bool positive = dcholdc(A, terms, p);
  bool singular = !positive;
  // p holds the diagonal of the Cholesky factor, by which the solver divides, so a zero there
  // counts as singular too.
  for (int q = 1; q <= terms; ++q)
    if (p[q] == 0) singular = true;
  if (singular) {
    ErrorBox("error in polyfit", 0);
  } else {
    dcholsl(A, terms, p, B.data(), a);
    for (int j = 1; j <= m; ++j) {
      // The coefficients belong to powers of x - x[1], so the output radii need the same shift.
      const float t = static_cast<float>(static_cast<double>(xo[j]) - x[1]);
      float sum = 0, power = 1;
      for (int q = 1; q <= terms; ++q) {
        sum += static_cast<float>(a[q]) * power;
        power *= t;
      }
      yo[j] = sum;
    }
  }
  free_dmatrix(A, 1, terms, 1, terms);
  free_dvector(p, 1, terms);
  free_dvector(a, 1, terms);
  return singular ? 1 : 0;
}

bool MStarSmoothingFits(int halfWidth, int order) {
  // A half width of 499 makes a window of 999 points and fits; 500 makes 1001 and does not. Above
  // order 1 a one-sided end window has halfWidth + 1 points, so halfWidth >= order leaves more
  // points than the order.
  if (halfWidth < 0 || order < 0 || 2 * halfWidth + 1 > kSmoothingGrid) return false;
  return order <= 1 || halfWidth >= order;
}
