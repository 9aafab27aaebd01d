/*
 * Forwards display requests from the computation to one installed set of callbacks, so that the
 * computation needs no window. The wrappers test their member before calling it, which makes an
 * empty one a no-op, and two of them fall back to a more general callback.
 */
#include "distrib/distribution_display.h"

#include <utility>

namespace {
DistributionDisplay gDisplay;
}

DistributionDisplay SetDistributionDisplay(DistributionDisplay display) {
  // After the swap the by-value parameter holds the previous display, which the caller can keep
  // and install again later.
  std::swap(gDisplay, display);
  return display;
}

// Refers to the installed object itself, so a held reference shows whatever is installed later.
const DistributionDisplay& GetDistributionDisplay() { return gDisplay; }

void ReleaseDistributionDisplay(PaneRedraw redraw) {
  // Without releaseKeepingPanes a Later request still runs release, since the plot must let go of
  // the arrays before they are freed.
  if (redraw == PaneRedraw::Later && gDisplay.releaseKeepingPanes)
    gDisplay.releaseKeepingPanes();
  else if (gDisplay.release)
    gDisplay.release();
}
void MakeDistributionDisplay() {
  if (gDisplay.make) gDisplay.make();
}
void RedrawDistributionDisplay() {
  if (gDisplay.redraw) gDisplay.redraw();
}
void RedrawDistributionDisplayDuringFit() {
  // The fallback goes through the wrapper, which tests redraw in turn, so both members may be
  // empty.
  if (gDisplay.redrawDuringFit)
    gDisplay.redrawDuringFit();
  else
    RedrawDistributionDisplay();
}
void ShowDistributionOverS() {
  if (gDisplay.showOverS) gDisplay.showOverS();
}
void SetDistributionAbscissaTitle(const char* title) {
  if (gDisplay.abscissaTitle) gDisplay.abscissaTitle(title);
}
void AddDistributionLimitCurves(float* upper, float* lower, int n) {
  if (gDisplay.addLimitCurves) gDisplay.addLimitCurves(upper, lower, n);
}
void RemoveDistributionLimitCurves() {
  if (gDisplay.removeLimitCurves) gDisplay.removeLimitCurves();
}
void ShowSetDistribution(int set) {
  if (gDisplay.showSetDistribution) gDisplay.showSetDistribution(set);
}
void ReleaseSetDistributionCurves() {
  if (gDisplay.releaseSetCurves) gDisplay.releaseSetCurves();
}
void ShowDistributionResultAsPoints(int symbolSize) {
  if (gDisplay.showResultAsPoints) gDisplay.showResultAsPoints(symbolSize);
}
void MakeAnalysisPlot() {
  if (gDisplay.makeAnalysisPlot) gDisplay.makeAnalysisPlot();
}
void ReleaseAnalysisPlot() {
  if (gDisplay.releaseAnalysisPlot) gDisplay.releaseAnalysisPlot();
}
