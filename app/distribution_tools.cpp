/*
 * Labels peaks, shades and integrates ranges, and sets the visible range of the distribution plot.
 * Labels and shading are drawn straight onto the window over the finished plot, so the next paint
 * removes them, and several routines end by invalidating the window for that purpose.
 * ShowPeakLabels fills the global peak table and button slots that ShowPeakInfoAtCursor later
 * reads by peak number. A hold counter keeps those buttons alive while a routine draws. An
 * integral is shaded, computed, copied to the clipboard and reported before the full range
 * returns.
 */
#include "app/distribution_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "app/command_window.h"
#include "app/globals.h"
#include "app/s_range_highlight.h"
#include "app/select_range_button.h"
#include "distrib/distribution_peaks.h"
#include "distrib/distribution_ranges.h"
#include "distrib/globals.h"
#include "distrib/integrate_distribution.h"
#include "distrib/model_families.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/hydrodynamics.h"
#include "numerics/physics.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/replacing_file.h"
#include "platform/core/sound_cues.h"
#include "platform/core/text_editor.h"
#include "plot/analysis_plots.h"
#include "plot/clipboard_export.h"
#include "plot/cwinplot.h"
#include "plot/screen_button.h"
#include "scandata/globals.h"

namespace {

// The low byte is red in a COLORREF, so this is full red and not blue.
constexpr platform::COLORREF kRed = 0x0000FF;
constexpr platform::COLORREF kLabelFaceOn = 0x9696FF;

// Plays an overlay picture of the 1399 x 1000 canvas onto the whole client area at once.
void PlayOverlay(CommandWindow& w, const platform::Metafile& picture, const char* name) {
  // Opening this context can run a pending paint, so a caller that uses a peak label must hold the
  // labels first.
  platform::FrameWindow::ClientDC dc(w);
  picture.Play(dc.dc(), w.ClientRectF(), name);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // A longer result is cut to 1999 characters and its terminator instead of overrunning the
  // buffer.
  char text[2000];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The 2-D display shows s against M, Stokes radius or D, or M against f/f0, on the primary axis.
bool TransformedTwoDShown() {
  // True also guarantees that the 2-D vectors exist, which lets callers read them without testing
  // the pointers again.
  DistributionCurves& curves = DistPlotCurves();
  return b2DPlotShown && curves.p2DPlotCurve && curves.p2DPlotXVector && curves.p2DPlotYVector &&
         pMCD2DValues && (b2DShowM || b2DShowRh || b2DShowD || b2DShowMFf0);
}

// The largest ordinate (at least 0) of the shown points whose abscissa lies in lo..hi.
float LargestInside(const CVector* x, const CVector* y, float lo, float hi) {
  // Starting from 0 means that missing vectors, an empty range or purely negative ordinates give
  // 0. The scan visits every point, so the abscissas need not be sorted, and both limits count as
  // inside.
  float largest = 0;
  if (!x || !y) return largest;
  const std::uint32_t n = std::min(x->count, y->count);
  for (std::uint32_t i = 0; i < n; ++i)
    if (lo <= x->data[i] && x->data[i] <= hi) largest = std::max(largest, y->data[i]);
  return largest;
}

void ShowButton(CommandWindow& w, CScreenButton* button) {
  if (button) button->Show(w);
}

// The text of the integral report for the selected model.
std::string IntegralText(float x1, float x2, float y1, float y2, float a, float wavg, float total, float s,
                         float z) {
  // The total must not be zero; ReportDistributionIntegral replaces zero with 1 before it calls.
  // An area of 0.3 out of 1.2 gives 25.
  const double share = 100.0 * a / total;
  if (IsLightScatteringModel()) {
    // Light-scattering limits are base-10 logarithms and are converted back with a unit shift: x1
    // = -8 becomes 10^(-8+9) = 10 nm for a radius, and x1 = -7 becomes 10^(-7+7) = 1 F for D.
    const bool d = bDLSID != 0;
    return Format(
        d ? "Integral from %f to %f F:\nTotal Signal = %f (%.3f%%of total)\nSignal Average D = %f F"
          : "Integral from %f to %f nm:\nTotal Signal = %f (%.3f%%of total)\nSignal Average R = %f nm",
        std::pow(10.0, x1 + (d ? 7 : 9)), std::pow(10.0, x2 + (d ? 7 : 9)), static_cast<double>(a), share,
        static_cast<double>(wavg));
  }
  // Most averages of this report come from the xMCD2D globals and not from the arguments, so those
  // globals must already describe the same range when the text is composed.
  if (IsTwoDimensionalModel())
    return Format(
        "Integral from %f to %f (x) and %f to %f (y):\nLoading Concentration [Signal] = %f (%.3f%%of "
        "total)\nWeight (Signal) Average sw = %f\nWeight (Signal) Average ff0w = %f\nestimated M from "
        "(sw,ff0w): = %f\nD-average M = %f\nZ (Signal) Average M = %f\n (Signal) Average Rs = %f\n Std. "
        "deviation[as sqrt(second central moment)] ds = %.3f (best done without regularization)\n Std. "
        "deviation[as sqrt(second central moment)] dM = %.3f\n Std. deviation[as sqrt(second central "
        "moment)] dR = %.3f",
        static_cast<double>(x1), static_cast<double>(x2), static_cast<double>(y1), static_cast<double>(y2),
        static_cast<double>(a), share, static_cast<double>(wavg), static_cast<double>(xMCD2DMeanFf0),
        static_cast<double>(CalculateMff02(wavg, xMCD2DMeanFf0)), static_cast<double>(xMCD2DMassFromSD),
        static_cast<double>(xMCD2DMeanM), static_cast<double>(xMCD2DMeanRh), static_cast<double>(s),
        static_cast<double>(xMCD2DStdM), static_cast<double>(xMCD2DStdRh));
  if (IsGridAbscissaModel())
    return Format(
        "Integral from %f to %f:\nLoading Concentration [Signal] = %f (%.3f%%of total)\nWeight (Signal) "
        "Average "
        "= %f\n Std. deviation[as sqrt(second central moment)] = %.3f (best done without regularization)\nsw "
        "transformed to 20,w conditions = %f",
        static_cast<double>(x1), static_cast<double>(x2), static_cast<double>(a), share,
        static_cast<double>(wavg), static_cast<double>(s), static_cast<double>(S20wFromS(wavg)));
  // Mz/Mw is printed as 0 when the weight average is not positive, which avoids a division by
  // zero; z = 150 with an average of 100 gives 1.5.
  if (bFMScalingLaw)
    return Format(
        "Integral from %f to %f:\nLoading Concentration [Signal] = %f (%.3f%%of total)\nWeight (Signal) "
        "Average "
        "= %f\nz-Average = %f\nMz/Mw = %f\n Std. deviation[as sqrt(second central moment)] = %.3f (best done "
        "without regularization)",
        static_cast<double>(x1), static_cast<double>(x2), static_cast<double>(a), share,
        static_cast<double>(wavg), static_cast<double>(z), wavg > 0 ? static_cast<double>(z / wavg) : 0.0,
        static_cast<double>(s));
  return Format(
      "Integral from %f to %f:\nLoading Concentration [Signal] = %f (%.3f%%of total)\nWeight (Signal) "
      "Average = "
      "%f\n Std. deviation[as sqrt(second central moment)] = %.3f (best done without regularization)",
      static_cast<double>(x1), static_cast<double>(x2), static_cast<double>(a), share,
      static_cast<double>(wavg), static_cast<double>(s));
}

}  // namespace

// ---- Peak labels --------------------------------------------------------------------------------

namespace {

// The paint takes the labels away, and a paint can run inside any drawing: the first drawing
// context after an invalidation paints what is pending.  While a routine below holds a label, such
// a paint only marks the labels for going, and the routine takes them away when it is done, so
// that no label is deleted under the routine that is drawing it.
int labelsHeld = 0;
// Set when a removal is asked for during a hold, and consumed by the destructor that ends the last
// hold.
bool labelsGoAfterUse = false;

// Holds nest: a routine holding the labels may call another that does the same, and only the
// outermost release carries out a postponed removal.
class HeldLabels {
 public:
  HeldLabels() { ++labelsHeld; }
  ~HeldLabels() {
    if (--labelsHeld > 0 || !labelsGoAfterUse) return;
    // Cleared before the call because DestroyPeakButtons takes a hold of its own; with the flag
    // still set, the end of that hold would call it again without end.
    labelsGoAfterUse = false;
    DestroyPeakButtons(nullptr);
  }
  // A copy would lower the counter without having raised it, and labels could then be deleted
  // while in use.
  HeldLabels(const HeldLabels&) = delete;
  HeldLabels& operator=(const HeldLabels&) = delete;
};

}  // namespace

// With a window, the pixels under each label are put back; with null, the labels are only deleted.
// A postponed removal always takes the second way, because the window argument is not kept.
void DestroyPeakButtons(CommandWindow* w) {
  if (labelsHeld > 0) {
    labelsGoAfterUse = true;
    return;
  }
  // Restoring a background draws, which can run a paint that calls this function again. The hold
  // turns that inner call into a postponed one, so no button is deleted twice.
  const HeldLabels held;
  if (nPeakLabels > 0) {
    // Labels go in the reverse of the order in which they were shown. If label 2 overlaps label 1,
    // its saved background contains part of label 1, so restoring 2 and then 1 leaves the bare
    // plot. All ten slots are visited because unlabelled peaks leave gaps.
    for (int k = 10; k >= 1; --k) {
      pPeakSw[k] = pPeakArea[k] = pPeakFraction[k] = 0;
      pPeakIndex[k] = 0;
      if (!apPeakLabelButtons[k]) continue;
      if (w) apPeakLabelButtons[k]->RestoreBackground(*w);
      delete apPeakLabelButtons[k];
      apPeakLabelButtons[k] = nullptr;
    }
    nPeakLabels = 0;
  }
  bPeakInfoShown = 0;
}

void ShowPeakLabels(CommandWindow& w) {
  if (nPeakLabels >= 1) DestroyPeakButtons(&w);
  // A paint still pending would take the new labels away: it comes first.
  w.PaintPending();
  // The hold must start after the pending paint. Taken earlier, it would only postpone that
  // paint's removal, and the new labels would be deleted when this routine returns.
  const HeldLabels held;
  bPeakInfoShown = 0;
  if (!pDistributionPlot || !DistPlotCurves().pDistCurve || bMCDTransformed) return;
  bool labelled[11];
  float heights[11];
  // The count includes peaks that get no label. Their button slots stay null, so code that uses a
  // slot has to test it. Index 0 of both arrays is unused.
  nPeakLabels = FillPeakTable(*DistPlotCurves().pDistCurve, labelled, heights);
  const CWINPlot& plot = *pDistributionPlot;
  for (int k = 1; k <= nPeakLabels; ++k) {
    if (!labelled[k]) continue;
    const std::string text = PeakLabelText(pPeakSw[k]);
    const int length = static_cast<int>(text.size());
    const float x = static_cast<float>(plot.MapX(pPeakSw[k]));
    // The label is 20 high and its lower edge ends 5 above the peak. At 8 per character, a text of
    // 4 characters is 32 wide, 16 to each side of the peak.
    const float y = static_cast<float>(plot.MapY(heights[k]) - 25);
    const float width = 8.0f * static_cast<float>(length);
    auto* label = new CScreenButton();
    label->SetRect(y, x - width / 2, y + 20, x + width / 2);
    label->SetTexts(text.c_str(), length, text.c_str(), length);
    label->crFaceOn = kLabelFaceOn;
    label->Render();
    // The background must be saved before the label is shown, or the label itself would be saved
    // and later restored.
    label->SaveBackground(w);
    label->Show(w);
    apPeakLabelButtons[k] = label;
  }
  bPeakInfoShown = 0;
}

void ShowPeakInfoAtCursor(CommandWindow& w, int k) {
  if (k < 1 || k > nPeakLabels || k > 10 || !apPeakLabelButtons[k]) return;
  // The message box below can let the window repaint while this label is still needed; the hold
  // delays its deletion until the routine returns.
  const HeldLabels held;
  CScreenButton* label = apPeakLabelButtons[k];
  label->Show(w);
  WaitSeconds(0.1f);
  const std::string text = PeakInfoText(k);
  const PeakBounds bounds = FindPeakBounds(pPeakIndex[k], 0.9f);
  // Without a positive lower index there is no stretch of the curve to draw, so the red picture is
  // left out.
  if (bounds.iLow > 0 && pDistributionPlot && DistPlotCurves().pDistCurve) {
    const auto picture = pDistributionPlot->MakeCurveMetaFile(DistPlotCurves().pDistCurve, bounds.iLow,
                                                              bounds.iHigh, kRed, 12, 1);
    if (picture) PlayOverlay(w, *picture, "peak");
  }
  HighlightSRangeInFits(w, bounds.xLow, bounds.xHigh);
  bPeakInfoBoxOpen = 1;
  {
    CommandWindow::PromptScope prompts(w);
    platform::MessageBox("PEAK INFO", text, platform::Icon::None, platform::Buttons::OK, true);
  }
  bPeakInfoBoxOpen = 0;
  if (apPeakLabelButtons[k]) {
    apPeakLabelButtons[k]->Toggle();
    apPeakLabelButtons[k]->Show(w);
  }
  bPeakInfoShown = 1;
  WaitSeconds(1.0f);
  // The repaint clears the red peak and takes the labels away. If it runs before this routine
  // returns, the hold delays the deletion.
  w.Invalidate(true);
}

// ---- Ranges -------------------------------------------------------------------------------------

void ShadeDistributionRange(CommandWindow& w, float x1, float x2, int style, platform::COLORREF colour) {
  // An empty range, a missing plot, light-scattering data and boundary analyses get no shading.
  if (x1 == x2 || !pDistributionPlot || bDLSData || bBoundaryAnalysis) return;
  // The curve as it is plotted: its abscissa (s, s20,w, Stokes radius, M) and pMCDValues.
  const CVector* xs = DistPlotCurves().pDistPlotXVector;
  const CVector* ys = DistPlotCurves().pDistPlotYVector;
  if (!xs || !ys || !xs->data || !ys->data) return;
  const int n = static_cast<int>(std::min(xs->count, ys->count));
  if (n < 2) return;
  auto x = [&](int i) { return xs->data[i - 1]; };
  auto c = [&](int i) { return ys->data[i - 1]; };
  // Interpolates linearly between points i and i + 1: from (2, 10) to (4, 20), v = 3 gives 15. Two
  // points with the same abscissa give the left ordinate instead of a division by zero. The caller
  // must keep i below n.
  auto between = [&](int i, float v) {
    const float dx = x(i + 1) - x(i);
    return dx == 0 ? c(i) : c(i) + (c(i + 1) - c(i)) * (v - x(i)) / dx;
  };
  const float lo = std::min(x1, x2), hi = std::max(x1, x2);
  if (hi < x(1) || lo >= x(n)) return;
  std::vector<float> px{0}, py{0};  // 1-based
  // j is the last point not above lo, and i below is the same for hi. For points at 1, 2, 3, 4 and
  // a range of 1.5 to 3.5, j = 1 and i = 3, so the outline runs through 1.5, 2, 3 and 3.5, with
  // interpolated ordinates at both ends.
  int j = 1;
  if (lo > x(1)) {
    while (j + 1 < n && x(j + 1) <= lo) ++j;
    px.push_back(lo);
    py.push_back(between(j, lo));
  } else {
    px.push_back(x(1));
    py.push_back(c(1));
  }
  int i = n;
  float endX = x(n), endY = c(n);
  if (hi < x(n)) {
    i = 1;
    while (i + 1 < n && x(i + 1) <= hi) ++i;
    endX = hi;
    endY = between(i, hi);
  }
  if (i < j) return;
  for (int k = j + 1; k <= i; ++k) {
    px.push_back(x(k));
    py.push_back(c(k));
  }
  px.push_back(endX);
  py.push_back(endY);
  // The count leaves out the unused element 0 of the 1-based arrays.
  const auto picture = pDistributionPlot->MakeArraysMetaFile(
      px.data(), py.data(), static_cast<int>(px.size()) - 1, colour, style, 1);
  if (picture) PlayOverlay(w, *picture, "shaded range");
}

void ReportDistributionIntegral(CommandWindow& w, float x1, float x2, float y1, float y2) {
  ToggleSelectRangeButton();
  ShowButton(w, pSelectRangeButton);
  ShadeDistributionRange(w, x1, x2, 12, kRed);
  bIntegrationRangeRequest = bRangeSelectionArmed = 0;
  // IntegrateDistribution receives only the x limits, so the y limits are put into the globals
  // before it is called.
  x2DRangeLow = y1;
  x2DRangeHigh = y2;
  float area = 0, mean = 0, total = 0, spread = 0, number = 0, z = 0;
  IntegrateDistribution(x1, x2, &area, &mean, &total, &spread, &number, &z);
  // An empty distribution then reports a share of 0 percent instead of dividing by zero.
  if (total == 0) total = 1;
  const std::string text = IntegralText(x1, x2, y1, y2, area, mean, total, spread, z);
  // One clipboard row in 1-based form: the area first, then the weighted mean. Element 0 is a
  // placeholder in each array.
  const float row[] = {0, area}, weight[] = {0, mean};
  const float* columns[] = {nullptr, weight};
  CopyColumnsToClipboard(row, columns, 1, 1, 1, nullptr);
  if (!bDLSData && x1 > 0 && x2 > 0) HighlightSRangeInFits(w, x1, x2);
  {
    CommandWindow::PromptScope prompts(w);
    platform::MessageBox("INTEGRATE DISTRIBUTION", text, platform::Icon::None, platform::Buttons::OK, true);
  }
  // Runs after the box is closed, so the shading stays visible while the result is read.
  FullscaleDistributionPlot(w);
}

// False means that no ranges were integrated or that the file could not be written. A text editor
// that fails to start is only reported: the table is still copied and the result is true.
bool IntegrateDistributionRanges(CommandWindow& w) {
  std::string report;
  std::vector<RangeIntegral> rows;
  if (!IntegrateRanges(&report, &rows)) return false;
  const std::string path = std::string(szDataDrive) + szDataDir + "integrals.dat";
  bool written = false;
  {
    // The inner block destroys the file object before the editor opens the same path. Only a
    // successful Commit counts as written.
    platform::ReplacingFile out(path);
    if (out) {
      // The report is passed as an argument, so percent signs in it are not read as format codes.
      std::fprintf(out.get(), "%s ", report.c_str());
      written = out.Commit();
    }
  }
  CommandWindow::PromptScope prompts(w);
  if (!written) {
    PlayErrorSound();
    platform::MessageBox("ERROR", "could not open file " + path + " for writing", platform::Icon::None,
                         platform::Buttons::OK, true);
    return false;
  }
  const platform::LaunchResult editor = platform::OpenInTextEditor(path);
  if (!editor.started)
    platform::MessageBox("ERROR", "could not open " + path + " in a text editor: " + editor.error,
                         platform::Icon::None, platform::Buttons::OK, true);
  const int n = static_cast<int>(rows.size());
  // Each array has n + 1 elements because the clipboard copy counts from 1. The lower limits lead
  // each row and the other four arrays follow as columns.
  std::vector<float> lower(static_cast<std::size_t>(n) + 1), upper(lower), c(lower), percent(lower),
      sw(lower);
  for (int i = 1; i <= n; ++i) {
    const RangeIntegral& r = rows[static_cast<std::size_t>(i - 1)];
    lower[static_cast<std::size_t>(i)] = r.lower;
    upper[static_cast<std::size_t>(i)] = r.upper;
    c[static_cast<std::size_t>(i)] = r.c;
    percent[static_cast<std::size_t>(i)] = r.percent;
    sw[static_cast<std::size_t>(i)] = r.sw;
  }
  const float* columns[] = {nullptr, upper.data(), c.data(), percent.data(), sw.data()};
  CopyColumnsToClipboard(lower.data(), columns, 1, n, 4, nullptr);
  return true;
}

// ---- Zoom ---------------------------------------------------------------------------------------

void ZoomDistributionPlot(CommandWindow& w, float x1, float x2) {
  DistributionCurves& curves = DistPlotCurves();
  // Cleared before the plot is tested, so a pending range selection ends even when there is
  // nothing to zoom.
  bRangeZoom = bRangeSelectionArmed = 0;
  if (!pDistributionPlot) return;
  // The height is fitted to the points inside the new range only, so a small peak fills the plot
  // even beside a much taller one.
  const float ymax = TransformedTwoDShown()
                         ? LargestInside(curves.p2DPlotXVector, curves.p2DPlotYVector, x1, x2)
                         : LargestInside(curves.pDistPlotXVector, curves.pDistPlotYVector, x1, x2);
  pDistributionPlot->SetRange(x1, x2, 0, ymax);
  w.Invalidate(true);
  // The limits are remembered only during realtime updating; otherwise the zoom lives in the
  // plot's own range.
  if (bRealtimeUpdate) {
    xDistZoomLow = x1;
    xDistZoomHigh = x2;
    bDistZoomKept = 1;
  }
}

void FullscaleDistributionPlot(CommandWindow& w) {
  DistributionCurves& curves = DistPlotCurves();
  bRangeZoom = bRangeSelectionArmed = 0;
  if (!pDistributionPlot || !curves.pDistPlotXVector || curves.pDistPlotXVector->count < 1) return;
  const CVector& x = *curves.pDistPlotXVector;
  // The end points stand for the whole range, which relies on the plotted abscissas being in
  // ascending order.
  float first = x.data[0], last = x.data[x.count - 1];
  float ymax;
  if (TransformedTwoDShown()) {
    // Limits of plus and minus the largest float let every finite abscissa count.
    const float all = std::numeric_limits<float>::max();
    ymax = LargestInside(curves.p2DPlotXVector, curves.p2DPlotYVector, -all, all);
    // "plot M-ff0" shows molar mass across: its whole range is that of the shown points.
    if (b2DShowMFf0 && curves.p2DPlotXVector->count > 0) {
      first = curves.p2DPlotXVector->Min();
      last = curves.p2DPlotXVector->Max();
    }
  } else {
    const float all = std::numeric_limits<float>::max();
    ymax = LargestInside(curves.pDistPlotXVector, curves.pDistPlotYVector, -all, all);
  }
  pDistributionPlot->SetRange(first, last, 0, ymax);
  w.Invalidate(true);
}
