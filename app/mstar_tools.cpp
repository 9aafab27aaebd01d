// The tools of the M* screen: the hinge point of each set, the c(M) smoothing run with the moments
// of its distribution, and the copy commands of the M* tables (918 "Copy Ln(c) Data", 919 "Copy
// M* Data", 920 "Copy Mwavg Data").

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_window.h"
#include "app/fit_entries.h"
#include "app/mstar_screen.h"
#include "distrib/globals.h"
#include "distrib/integrate_distribution.h"
#include "equilibrium/globals.h"
#include "equilibrium/mstar_transform.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "platform/core/computation_state.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "plot/analysis_plots.h"
#include "plot/client_pixels.h"
#include "plot/clipboard_export.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace {

const char* const kCaption = "M* transformation";
const char* const kHingeCaption = "HINGE POINT INFO";

// Trapezoid sum of (w - cb) r dr over neighbouring points j, j + 1.
double Trapezoid(float w0, float w1, float r0, float r1, float cb) {
  // The baseline is taken off the mean of the two signals, and the factor r is the midpoint
  // radius. Signals 1 and 3 at radii 6.0 and 6.2 with cb = 0.5 give 1.5 * 6.1 * 0.2 = 1.83.
  return ((static_cast<double>(w1) + w0) / 2 - cb) * ((static_cast<double>(r1) + r0) / 2) *
         (static_cast<double>(r1) - r0);
}

// The 1-based span j1..j2 of the points with lo <= r <= hi (the scan stops at the first r > hi).
int PointsIn(const std::vector<float>& r, int n, float lo, float hi, int* j1) {
  // The radii must ascend from r[1]. For radii 6.0, 6.1, 6.2, 6.3 and the range 6.05 to 6.25, a
  // stops at 2 and b at 3, so the count is 2. With no point in range b stays at a - 1 and the
  // count is 0, and *j1 may then be n + 1.
  int a = 1;
  while (a <= n && r[a] < lo) ++a;
  int b = a - 1;
  while (b + 1 <= n && r[b + 1] <= hi) ++b;
  *j1 = a;
  return b - a + 1;
}

// The moments last written, drawn once more by the paint that follows them.
std::vector<std::string> asMomentLines;

}  // namespace

std::uint8_t bMStarMomentsPending = 0;

// ---- Hinge point ----------------------------------------------------------------------------------

float EstimateLoadingSignal(int i) {
  MStarTables& tables = MStar();
  // The set number is tested before it indexes nMSPoints, and a set with fewer than two points has
  // no interval to integrate.
  if (i < 1 || i > tables.nMSSets || tables.nMSPoints[i] < 2) return 0;
  const int n = tables.nMSPoints[i];
  const std::vector<float>& r = tables.pMSRadius[i];
  const std::vector<float>& w = tables.pMSWork[i];
  const float m = Meniscus, b = Bottom, cb = MStarBaseline(i);
  // j0 becomes the last point not above the meniscus, or 1 when the first point is already above
  // it. When the whole scan lies at or below the meniscus j0 reaches n and s1 stays 0.
  int j0 = 1;
  while (j0 < n && !(r[j0 + 1] > m)) ++j0;
  double s1 = 0;
  for (int j = j0; j < n; ++j) {
    s1 += Trapezoid(w[j], w[j + 1], r[j], r[j + 1], cb);
    if (r[j] > FitRightLim) break;
  }
  // Towards the bottom the signal is extrapolated by a polynomial through the points of
  // pBottomExtrapRange, and s2 integrates that polynomial up to the bottom.
  int j1 = 1;
  const int count = PointsIn(r, n, pBottomExtrapRange[0], pBottomExtrapRange[1], &j1);
  // A polynomial of order p has p + 1 coefficients, so order 2 is refused with 2 points and
  // accepted with 3.
  if (count <= nMeniscusExtrapOrder) {
    ErrorBox("Error: extrapolation order higher than number of data points", 0);
    return 0;
  }
  // The arrays are 1-based like the set tables, hence the extra slot; slot 0 is never filled.
  std::vector<double> x(count + 1), y(count + 1);
  for (int k = 1; k <= count; ++k) {
    x[k] = r[j1 + k - 1];
    y[k] = w[j1 + k - 1];
  }
  std::vector<float> cx(101), cy(101, 0.0f);
  // The 100 abscissae include both ends: k = 1 gives FitRightLim and k = 100 gives b, which is why
  // the step divides by 99.
  for (int k = 1; k <= 100; ++k) cx[k] = FitRightLim + static_cast<float>(k - 1) * (b - FitRightLim) / 99.0f;
  // A failed fit returns 0, the same value as the other errors, so a caller cannot tell them
  // apart.
  if (polyfit(nMeniscusExtrapOrder, x.data(), y.data(), count, cx.data(), cy.data(), 100) != 0) return 0;
  double s2 = 0;
  for (int k = 1; k < 100; ++k) s2 += Trapezoid(cy[k], cy[k + 1], cx[k], cx[k + 1], cb);
  // This is the integral of r dr from m to b, so the quotient is the average over a sector-shaped
  // cell. For m = 6 and b = 7 it is 6.5, and an integrated signal of 3.25 then gives 0.5.
  const double span = (static_cast<double>(b) * b - static_cast<double>(m) * m) * 0.5;
  return span > 0 ? static_cast<float>((s1 + s2) / span) : 0.0f;
}

// A window slides outwards one point at a time, and the first one whose mean signal above the
// baseline passes c0 supplies the result. The hinge is therefore the mean radius of that window,
// not an interpolated crossing.
float FindHingePoint(int i, float c0, float interval, float* hinge, float* first, float* last) {
  MStarTables& tables = MStar();
  *hinge = *first = *last = 0;
  if (i < 1 || i > tables.nMSSets) return 0;
  const int n = tables.nMSPoints[i];
  const std::vector<float>& r = tables.pMSRadius[i];
  const std::vector<float>& w = tables.pMSWork[i];
  const std::vector<float>& mw = bMwappFromDcDr ? tables.pMwappDcDr[i] : tables.pMwappLnC[i];
  const float cb = MStarBaseline(i);
  // The window runs from j to j + width and holds at least two points. With points 0.003 apart and
  // an interval of 0.01 width grows to 4, since 0.009 is still short of the interval, so five
  // points are averaged. Near the end of the scan it shrinks.
  for (int j = 1; j < n; ++j) {
    int width = 1;
    while (j + width < n && r[j + width] < r[j] + interval) ++width;
    double signal = 0, radius = 0, mass = 0;
    for (int k = j; k <= j + width; ++k) {
      signal += w[k];
      radius += r[k];
      mass += mw[k];
    }
    const int points = width + 1;
    // The baseline is subtracted here because c0 is a signal above the baseline; an exact tie does
    // not count as reaching it.
    if (signal / points - cb > c0) {
      *hinge = static_cast<float>(radius / points);
      *first = r[j];
      *last = r[j + width];
      return static_cast<float>(mass / points);
    }
  }
  return 0;
}

namespace {

void DrawHingePoint(CommandWindow& w, int i, float c0, float mw, float hinge) {
  MStarScreenPlots& screen = MStarPlots();
  // The fallback size keeps the pixel conversion usable while no client size is known.
  const float W = static_cast<float>(nClientWidth > 0 ? nClientWidth : 1400);
  const float H = static_cast<float>(nClientHeight > 0 ? nClientHeight : 1000);
  CommandWindow::ClientDC client(w);
  platform::DC& dc = client.dc();
  dc.SetROP2(platform::R2_COPYPEN);
  dc.SelectPen(platform::PS_SOLID, 1, platform::ColorFromRef(platform::RGB(203, 0, 245)));
  // The plot maps a data value to canvas units and ClientPixelX turns those into pixels; top and
  // bottom are already canvas units, 50 to 450 for the upper plots and 525 to 925 for the lower
  // one.
  auto vertical = [&](const CWINPlot* p, float x, int top, int bottom) {
    if (!p) return;
    const int px = ClientPixelX(p->MapX(x), W);
    dc.MoveTo(px, ClientPixelY(top, H));
    dc.LineTo(px, ClientPixelY(bottom, H));
  };
  auto horizontal = [&](const CWINPlot* p, float y, float x0, float x1) {
    if (!p) return;
    const int py = ClientPixelY(p->MapY(y), H);
    dc.MoveTo(ClientPixelX(p->MapX(x0), W), py);
    dc.LineTo(ClientPixelX(p->MapX(x1), W), py);
  };
  const float cb = MStarBaseline(i);
  vertical(screen.pMStarSignalPlot, hinge, 50, 450);
  // This plot has r^2 as its abscissa, so a hinge at 6.8 is marked at 46.24.
  vertical(screen.pMStarLnCPlot, hinge * hinge, 50, 450);
  // The abscissa of this plot is either signal or radius. The plotted signal includes the baseline
  // and c0 does not, so cb is added back.
  vertical(screen.pMStarMwappPlot, bMwappVersusSignal ? c0 + cb : hinge, 525, 925);
  horizontal(screen.pMStarSignalPlot, c0 + cb, Meniscus, Bottom);
  if (screen.pMStarMwappPlot) {
    // The level line spans the x range of all curves that hold points. The first such curve sets
    // lo and hi, because starting from 0 would stretch the line to 0; without any curve no line is
    // drawn.
    float lo = 0, hi = 0;
    bool any = false;
    for (int c = 0; c < screen.pMStarMwappPlot->nCurves; ++c) {
      const CCurve* curve = screen.pMStarMwappPlot->pCurves[c];
      if (!curve || !curve->x || curve->x->count == 0) continue;
      lo = any ? std::min(lo, curve->x->Min()) : curve->x->Min();
      hi = any ? std::max(hi, curve->x->Max()) : curve->x->Max();
      any = true;
    }
    if (any) horizontal(screen.pMStarMwappPlot, mw, lo, hi);
  }
}

}  // namespace

void ShowHingePointInfo(CommandWindow& w) {
  // Declared outside the loop so that the interval entered for one set is offered for the next.
  float interval = 0.01f;
  char text[200];
  for (int i = 1; i <= MStar().nMSSets; ++i) {
    float c0 = EstimateLoadingSignal(i);
    std::snprintf(
        text, sizeof text,
        "estimated loading signal from meniscus (%.3f) to bottom (%.3f) = %.3f \n\tmanual override?",
        Meniscus, Bottom, c0);
    // No is the default answer and keeps the estimate. The override is also the way on when the
    // estimate failed and came back as 0.
    if (platform::MessageBox(kHingeCaption, text, platform::Icon::Question, platform::Buttons::YesNo, true,
                             platform::IDNO) == platform::IDYES)
      InputFloat(&c0, c0, true, "new total signal", kHingeCaption);
    InputFloat(&interval, interval, true, "radial interval for smoothing Mapp(r_hinge)", kHingeCaption);
    float hinge = 0, first = 0, last = 0;
    const float mw = FindHingePoint(i, c0, interval, &hinge, &first, &last);
    DrawHingePoint(w, i, c0, mw, hinge);
    std::snprintf(text, sizeof text, "Mwapp(rhinge=%.3f cm) = %.3f kDa", hinge, mw);
    platform::MessageBox(kHingeCaption, text, platform::Icon::None, platform::Buttons::OK, true);
  }
}

// ---- c(M) smoothing ------------------------------------------------------------------------------

void RunCMForMStar(CommandWindow& w) {
  MStarTables& tables = MStar();
  // The proposed range runs from half the lowest average to twice the highest, in whole kDa:
  // averages of 45.3 and 102.7 propose 22 and 205.
  if (bAskCMRange && tables.nMSSets >= 1) {
    float low = tables.xMSMwavg[1], high = tables.xMSMwavg[1];
    for (int i = 2; i <= tables.nMSSets; ++i) {
      low = std::min(low, tables.xMSMwavg[i]);
      high = std::max(high, tables.xMSMwavg[i]);
    }
    float minM = std::floor(0.5f * low), maxM = std::floor(2 * high);
    // Cancelling either prompt returns before a global is written and while the screen is still
    // up.
    if (!InputFloat(&minM, minM, true, "min Mw (kDa)", kCaption)) return;
    if (!InputFloat(&maxM, maxM, true, "max Mw (kDa)", kCaption)) return;
    // The prompts are in kDa, while the c(M) range is held in Da.
    MCDsmin = minM * 1000;
    MCDsmax = maxM * 1000;
  }
  // These values are copied before the screen is left and the model command is sent, so the steps
  // below work from the choice made here whatever those two do to the globals.
  const float smin = MCDsmin, smax = MCDsmax;
  const std::uint8_t riNoise = blocalFitRINoise;
  const int scans = nScans;
  bool fitBaseline = false;
  if (scans >= 2 && riNoise) {
    platform::MessageBox(kCaption, "recalculating individual baselines from c(M)", platform::Icon::None,
                         platform::Buttons::OK, true);
    fitBaseline = true;
  } else {
    fitBaseline = platform::MessageBox(kCaption, "determine Baseline from c(M)?", platform::Icon::Question,
                                       platform::Buttons::YesNo, true) == platform::IDYES;
  }
  LeaveMStarMulti(w);
  w.SendCommand(CM_CONTINUOUS_CM);
  // The run starts from the fit vector: the range, P, the bottom and the baseline go there, and
  // the model's values are taken from it.
  model_commands::SetEntry(1, smin);
  model_commands::SetEntry(5, smax);
  model_commands::SetEntry(2, 1.01f);
  model_commands::SetEntry(15, xBaseline, fitBaseline ? 1 : 0);
  if (scans >= 2) model_commands::SetEntry(14, Bottom, 1);
  model_commands::ApplyEntries();
  // Written again after ApplyEntries so that the chosen range is the last value set before the
  // run.
  MCDsmin = smin;
  MCDsmax = smax;
  xRegConfidenceLevel = 1.01f;
  bFitBaseline = fitBaseline ? 1 : 0;
  blocalAutoVaryBaseline = fitBaseline ? 1 : 0;
  // Radially invariant noise takes part only when the baseline is fitted. The user's setting is
  // put back after the run.
  blocalFitRINoise = fitBaseline ? riNoise : 0;
  if (scans >= 2) blocalVaryBottom = 1;
  // With one scan a time-independent noise profile could absorb the whole signal, so it is
  // switched off.
  if (scans == 1) blocalFitTimeIndepNoise = 0;
  // The three flags and their menu marks must change together, so that exactly one regularization
  // is in force and shown.
  bRegTikhonov = 1;
  bRegMaxEnt = 0;
  bRegShowBoth = 0;
  w.CheckMenuItem(CM_REGULARIZATION_2ND_DERIVATIVE, true);
  w.CheckMenuItem(CM_REGULARIZATION_MAX_ENT, false);
  w.CheckMenuItem(CM_SHOW_BOTH_REGULARIZATIONS, false);

  SerialFitRun().bSerialFitRunning = 1;
  // Cleared before the run so that a stop requested earlier is not still pending when it starts.
  bStopRequest = 0;
  platform::SetCursor(platform::Cursor::Wait);
  // A single scan is only run; with two or more the bottom was released above, and the fit adjusts
  // it.
  w.SendCommand(scans == 1 ? CM_RUN : CM_FIT);
  SerialFitRun().bSerialFitRunning = 0;
  platform::SetCursor(platform::Cursor::Arrow);
  blocalFitRINoise = riNoise;
  w.RequestRepaint();
  // These flags must be set before the screen is entered, since bCMSmoothing decides which curves
  // belong to it.
  bMStarArraysResized = 0;
  bCMSmoothing = 1;
  bMStarEnteredBefore = 0;
  StartMStarTransformation(w);
}

void ShowCMMoments(CommandWindow& w) {
  if (!bCMSmoothing) return;
  float area = 0, mean = 0, total = 0, stddev = 0, numberAvg = 0, zAvg = 0;
  IntegrateDistribution(MCDsmin, MCDsmax, &area, &mean, &total, &stddev, &numberAvg, &zAvg);
  char text[120];
  // The lines outlive this call because the following paint draws them again, so the previous set
  // has to be removed first.
  asMomentLines.clear();
  std::snprintf(text, sizeof text, "rmsd = %.5f", xRmsd);
  asMomentLines.push_back(text);
  std::snprintf(text, sizeof text, "total loading signal c(M) = %.3f", area);
  asMomentLines.push_back(text);
  // The moments are in Da; 66500 is written as 66.5 kDa.
  std::snprintf(text, sizeof text, "signal average Mw = %.1f kDa", mean * 0.001);
  asMomentLines.push_back(text);
  std::snprintf(text, sizeof text, "std (sqrt(2nd central moment) = %.1f kDa", stddev * 0.001);
  asMomentLines.push_back(text);
  std::snprintf(text, sizeof text, "Mz = %.1f kDa", zAvg * 0.001);
  asMomentLines.push_back(text);
  bMStarMomentsPending = 1;
  CommandWindow::ClientDC client(w);
  DrawMStarMoments(client.dc());
}

// ---- Copy commands --------------------------------------------------------------------------------

namespace {

// One table to copy: 1-based columns x and y, the index span wanted, and the message shown once it
// is in the clipboard. The vectors are only pointed to and must live until CopyTables returns.
struct CopyTable {
  const std::vector<float>* x;
  const std::vector<float>* y;
  int first, last;
  const char* message;
};

// The set a copy command works on (asked when there are several); 0 when the command ends.
int CopySet(const char* caption) {
  MStarTables& tables = MStar();
  if (nScans < 1 || !(bMStarScreen || bMStarData) || tables.nMSSets < 1) return 0;
  int set = 1;
  if (nScans >= 2) {
    float answer = 1;
    if (!InputFloat(&answer, 1, true, "which data set?", caption)) return 0;
    set = static_cast<int>(std::floor(answer));
  }
  // The answer was rounded down, so 2.7 means set 2, while 0.5 becomes 0 and ends the command
  // here.
  if (set < 1 || set > tables.nMSSets || tables.nMSPoints[set] < 2) return 0;
  return set;
}

void CopyTables(const char* caption, const std::vector<CopyTable>& tables) {
  for (const CopyTable& t : tables) {
    // Slot 0 is unused, so the last valid index is one less than the shorter size. The span is
    // clamped to it, and an empty vector gives n = -1.
    const int n = static_cast<int>(std::min(t.x->size(), t.y->size())) - 1;
    const int first = std::max(t.first, 1), last = std::min(t.last, n);
    const float* columns[2] = {nullptr, t.y->data()};
    CopyColumnsToClipboard(t.x->data(), columns, first, last, 1, nullptr);
    // The box holds the loop until the user has pasted; without it the next table would replace
    // this one in the clipboard.
    platform::MessageBox(caption, t.message, platform::Icon::None, platform::Buttons::OK, true);
  }
}

void CmCopyLnCData(CommandWindow&) {
  const char* caption = "COPY LNC DATA";
  const int i = CopySet(caption);
  if (!i) return;
  const int first = MStar().nMSFirstFit[i], last = MStar().nMSLastFit[i], N = nSGHalfWidth;
  std::vector<CopyTable> tables = {{&MStar().pMSR2[i], &MStar().pMSLnC[i], first, last - 1,
                                    "r^2 vs ln(c) is in clipboard - paste before continuing"}};
  // The c(M) curve covers the scan from meniscus to bottom, not just the fit range. Without it the
  // smoothed curve and the straight line are offered instead.
  if (bCMSmoothing) {
    tables.push_back({&MStar().pMSR2[i], &MStar().pMSLnCFit[i], MStar().nMSMeniscusIndex[i],
                      MStar().nMSBottomIndex[i] - 1,
                      "r^2 vs fit of ln(c) [c(M)-based] is in clipboard - paste before continuing"});
  } else {
    // Smoothing needs N neighbours on either side, so the span is cut at both ends: a fit range of
    // 10 to 110 with N = 5 gives 15 to 104.
    tables.push_back({&MStar().pMSR2[i], &MStar().pMSLnCSmooth[i], first + N, last - N - 1,
                      "r^2 vs smoothed ln(c) is in clipboard - paste before continuing"});
    tables.push_back({&MStar().pMSR2[i], &MStar().pMSLnCLine[i], first, last - 1,
                      "r^2 vs linear fit of ln(c) is in clipboard - paste before continuing"});
  }
  CopyTables(caption, tables);
}

void CmCopyMStarData(CommandWindow&) {
  const char* caption = "COPY M* DATA";
  const int i = CopySet(caption);
  if (!i) return;
  std::vector<CopyTable> tables = {{&MStar().pMSRadius[i], &MStar().pMStar[i], MStar().nMSFirstFit[i],
                                    MStar().nMSLastFit[i] - 1,
                                    "r vs M*(r) is in clipboard - paste before continuing"}};
  if (bCMSmoothing)
    tables.push_back({&MStar().pMSRadius[i], &MStar().pMStarFit[i], MStar().nMSMeniscusIndex[i] + 1,
                      MStar().nMSBottomIndex[i] - 1,
                      "r vs fit of M*(r) [c(M)-based] is in clipboard - paste before continuing"});
  else
    tables.push_back({&MStar().pMSBottomCurveX[i], &MStar().pMSBottomCurveY[i], 1, 100,
                      "extrapolation of r vs M*(r) is in clipboard - paste before continuing"});
  CopyTables(caption, tables);
}

void CmCopyMavgData(CommandWindow&) {
  const char* caption = "COPY MW DATA";
  const int i = CopySet(caption);
  if (!i) return;
  // A copy, because subtracting the baseline below must not alter the signal table of the set.
  std::vector<float> x = bMwappVersusSignal ? MStar().pMSSignal[i] : MStar().pMSRadius[i];
  if (bMwappVersusSignal &&
      platform::MessageBox(caption, "for c vs Mapp(c), subtract baseline?", platform::Icon::Question,
                           platform::Buttons::YesNo, true) == platform::IDYES) {
    const float cb = MStarBaseline(i);
    for (std::size_t j = 1; j < x.size(); ++j) x[j] -= cb;
  }
  // Two windows shorten this curve, N for the smoothing and K for the box average. A fit range of
  // 10 to 110 with N = 5 and K = 3 leaves 18 to 101.
  const int N = nSGHalfWidth, K = nMwappBoxHalfWidth;
  const std::vector<float>& shown = bMwappFromDcDr ? MStar().pMwappDcDr[i] : MStar().pMwappLnC[i];
  std::vector<CopyTable> tables = {
      {&x, &shown, MStar().nMSFirstFit[i] + N + K, MStar().nMSLastFit[i] - N - K - 1,
       bMwappVersusSignal ? "c vs Mapp(c) is in clipboard - paste before continuing"
                          : "r vs Mapp(r) is in clipboard - paste before continuing"}};
  if (bCMSmoothing)
    tables.push_back(
        {&x, &MStar().pMwappFit[i], MStar().nMSMeniscusIndex[i] + 1, MStar().nMSBottomIndex[i] - 1,
         bMwappVersusSignal ? "c vs fit of Mapp(c) [c(M)-based] is in clipboard - paste before continuing"
                            : "r vs fit of Mapp(r) [c(M)-based] is in clipboard - paste before continuing"});
  CopyTables(caption, tables);
}

}  // namespace

// The five lines stand at y = 30, 50, 70, 90 and 110; before any moments were written the list is
// empty and nothing is drawn.
void DrawMStarMoments(platform::DC& dc) {
  dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
  for (std::size_t k = 0; k < asMomentLines.size(); ++k)
    dc.TextOut(275, 30 + 20 * static_cast<int>(k), asMomentLines[k]);
}

// The handlers test through CopySet whether M* results exist, so they may be bound before there
// are any.
void BindMStarCopyCommands(CommandWindow& w) {
  w.BindHandler(CM_COPY_LN_C_DATA, CmCopyLnCData);
  w.BindHandler(CM_COPY_M_STAR_DATA, CmCopyMStarData);
  w.BindHandler(CM_COPY_MAVG_DATA, CmCopyMavgData);
}
