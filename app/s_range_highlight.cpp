/*
 * Draws the fitted curves again over the data pane, coloured point by point according to a
 * selected s range. HighlightSRangeInFits notes the request, limits the ends to the grid and
 * derives a diffusion coefficient for each end. For each usable scan it then turns these into fade
 * widths, has SRangeHighlightColour colour the fitted points, and plays the coloured curve. Range
 * ends are in S but apparent coefficients in seconds, so factors of 1e-13 and 1e13 mark the
 * crossings.
 */
#include "app/s_range_highlight.h"

#include <algorithm>
#include <cmath>

#include "app/command_window.h"
#include "distrib/distribution_peaks.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/nrutil.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

int nSRangeHighlights = 0;
float xHighlightS1 = 0;
float xHighlightS2 = 0;

namespace {

// The exclusions come first and win over both admissions; the buffer sedimentation correction
// admits a continuous model that lacks the property.
bool ContinuousInS() {
  if (bDLSData || !bContinuousModel || bBoundaryAnalysis || bLsGStarPlusDiscrete) return false;
  return ModelHas(ModelProperty::SRangeHighlight) || bBufferSedCorrection;
}

// The fade factor of s* (s) at the end (S) with fade width w (S^2).  A width that is 0 or not
// finite is a sharp edge (the exponent would give no colour but NaN).
double Fade(double sStar, float end, double w) {
  if (!(std::isfinite(w) && w > 0)) return sStar == static_cast<double>(end) * 1e-13 ? 1.0 : 0.0;
  // Example: end 4 S, s* = 3.8e-13 s and w = 0.04 give d = 0.2 and a factor of exp(-1) = 0.37,
  // hence the colour 188, 94, 94.
  const double d = end - sStar * 1e13;
  return std::exp(-d * d / w);
}

}  // namespace

void SRangeHighlightColour(double sStar, float s1, float s2, double w1, double w2, int rgb[3]) {
  if (static_cast<double>(s1) * 1e-13 < sStar && sStar <= static_cast<double>(s2) * 1e-13) {
    rgb[0] = 255, rgb[1] = 0, rgb[2] = 0;
    return;
  }
  double g = sStar <= static_cast<double>(s1) * 1e-13 ? Fade(sStar, s1, w1) : Fade(sStar, s2, w2);
  // A radius that gives no real logarithm arrives here as NaN, whose conversion to int is
  // undefined; such a point becomes plain grey.
  if (!std::isfinite(g)) g = 0;
  rgb[0] = 150 + static_cast<int>(std::floor(105.0 * g));
  rgb[1] = rgb[2] = 150 + static_cast<int>(std::floor(-150.0 * g));
}

void HighlightSRangeInFits(CommandWindow& window, float s1, float s2) {
  // The request is recorded before any check, so it counts even when nothing can be drawn.
  ++nSRangeHighlights;
  xHighlightS1 = s1;
  xHighlightS2 = s2;
  if (pMCDGrid && nMCDGridPoints > 0) {
    // The grid is indexed from 1 and must ascend, since std::clamp needs lo <= hi.
    const float lo = pMCDGrid[1], hi = pMCDGrid[nMCDGridPoints];
    s1 = std::clamp(s1, lo, hi);
    s2 = std::clamp(s2, lo, hi);
  }
  if (!ContinuousInS() || !pDataPlot || !bFitAvailable || !ppFitCurve || nScans < 1 ||
      !LoadedScans().HasOrder() || !LoadedScans().HasHeaders())
    return;
  const double m = Meniscus;
  // Speed of the last scan in time order, in rad/s: 50000 rpm gives about 5236. It serves all
  // scans of a constant-speed run; with variable speed each header's own integral is used.
  const double omega = LoadedScans().Header(LoadedScans().ByTime(nScans)).fRpm * 2.0 * M_PI / 60.0;
  // Without a meniscus or a rotor speed no point has an apparent s.
  if (!(m > 0) || omega == 0) return;
  const float celsius = xTemperatureK - 273.15f;
  const double d1 = DFromM(static_cast<float>(PeakMolarMass(s1)), celsius);
  const double d2 = DFromM(static_cast<float>(PeakMolarMass(s2)), celsius);

  platform::FrameWindow::ClientDC dc(window);
  const QRectF client = window.ClientRectF();
  for (int k = 1; k <= nScans; ++k) {
    const int i = LoadedScans().ByTime(k);
    const ScanHeader& header = LoadedScans().Header(i);
    const double t = header.dTime;
    const int n = LoadedScans().Points(i);
    if (!(t > 0) || n < 1 || !ppFitCurve[i] || !LoadedScans().Radius(i)) continue;
    const double w2t = bVariableSpeed ? header.dW2t : omega * omega * t;
    if (!(w2t > 0)) continue;
    // Both forms are 4 D t / (w2t m)^2, scaled from s^2 to S^2; the second has w2t = omega^2 t
    // inserted. At constant speed the width falls as 1 / t, so later scans show sharper edges.
    const double widthScale = bVariableSpeed ? 4e7 * 1e19 * t / (w2t * w2t * m * m)
                                             : 4e7 * 1e19 / (omega * omega * omega * omega * t * m * m);
    const double w1 = widthScale * d1, w2 = widthScale * d2;
    int** rows = imatrix(1, n, 1, 3);
    for (int j = 1; j <= n; ++j) rows[j][1] = rows[j][2] = rows[j][3] = 150;
    const int first = std::max(LoadedScans().FitFirst(i), 1);
    // A last fit point of 0 or less means up to the scan's end; both limits are kept within its
    // points.
    const int last = LoadedScans().FitLast(i) > 0 ? std::min(LoadedScans().FitLast(i), n) : n;
    for (int j = first; j <= last; ++j) {
      // Example: r = 6.5, m = 6.0 and w2t = 2e11 give 0.0800 / 2e11 = 4.0e-13 s, that is 4 S.
      const double sStar = std::log(LoadedScans().Radius(i)[j] / m) / w2t;
      SRangeHighlightColour(sStar, s1, s2, w1, w2, &rows[j][1]);
    }
    const auto picture = pDataPlot->MakeRGBCurveMetaFile(ppFitCurve[i], first, last, rows, 12, 1);
    if (picture) picture->Play(dc.dc(), client, "s range");
    free_imatrix(rows, 1, n, 1, 3);
  }
}
