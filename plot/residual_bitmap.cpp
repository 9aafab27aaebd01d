/*
 * Turns the residuals of the loaded scans into an image and paints it above the residual plot.
 * DrawResidualBitmap builds the image, asks ResidualBitmapRect for the target and stretches one
 * onto the other. The image follows the common radial grid, so each scan's residuals are first
 * interpolated onto it, and then each value becomes a colour through a level from -128 to 127.
 * Settings, layout and scans are read from globals.
 */
#include "plot/residual_bitmap.h"

#include <algorithm>
#include <cmath>

#include "fit/rmsd.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// e = floor(128 r / S) limited to -128..127; 0 without a usable full scale.
int Level(float r, float fullScale) {
  // The negated test also rejects a NaN scale, which would pass a plain comparison with 0.
  if (!(fullScale > 0) || !std::isfinite(fullScale)) return 0;
  const float v = r * 128 / fullScale;
  if (std::isnan(v)) return 0;
  // The limits are applied before the cast, so a huge or infinite v never reaches int. r = S gives
  // v = 128 and returns 127.
  if (v >= 127) return 127;
  if (v <= -128) return -128;
  return static_cast<int>(std::floor(v));
}

int HighlightLevel(float excess) {
  // Squaring drops the sign, so both ends of the scale share this ramp: r = 1.5 S and r = -1.5 S
  // both give floor(255 * 0.25) = 63.
  const float v = std::floor(255 * excess * excess);
  return v >= 255 || std::isnan(v) ? 255 : static_cast<int>(v);
}

// The frame edges of the residual plot on the canvas, as the plot places them (SetPlotRect).
int CanvasX(int layoutX) { return static_cast<int>(layoutX * static_cast<double>(xPlotAspect)); }

}  // namespace

COLORREF ResidualBitmapColor(float r, float fullScale, bool grey, bool shading, bool highlight) {
  int e = Level(r, fullScale);
  if (grey && shading) {
    if (highlight && e == 127) return RGB(255, 255 - HighlightLevel(r / fullScale - 1), 255);
    if (highlight && e == -128) return RGB(HighlightLevel(r / fullScale + 1), 0, 0);
    return RGB(e + 128, e + 128, e + 128);
  }
  if (grey) return e > 0 ? RGB(255, 255, 255) : e < 0 ? RGB(0, 0, 0) : RGB(128, 128, 128);
  if (shading) {
    if (e > 0) return RGB(128 + e, 128 - e, 128 - e);
    // At e = -128 the blue component would be 256, one more than a byte holds, hence the limit.
    if (e < 0) return RGB(128 + e, 128 + e, std::min(255, 128 - e));
    return RGB(128, 128, 128);
  }
  return e > 0 ? RGB(255, 0, 0) : e < 0 ? RGB(0, 0, 255) : RGB(255, 255, 255);
}

COLORREF ResidualBitmapColor(float r, float fullScale) {
  return ResidualBitmapColor(r, fullScale, bBitmapGrey != 0, bBitmapShading != 0, bBitmapHighlight != 0);
}

float ResidualBitmapFullScale() {
  if (bFluorescenceData) return 3 * CalculateRmsd();
  float s = xBitmapFullScale;
  if (s == 0 && pResidualPlot) s = std::max(std::fabs(pResidualPlot->yMax), std::fabs(pResidualPlot->yMin));
  return s;
}

QImage MakeResidualBitmap() {
  const ScanSetView scans = LoadedScans();
  if (bDLSData || nScans <= 0 || !pResidualPlot || !pGridRadius || nGridPoints < 1 || !ppScanResidual)
    return QImage();
  // The fit limits are cut to the grid, because work has only the elements 1..nGridPoints.
  const int first = std::max(nGridFitFirst, 1), last = std::min(nGridFitLast, nGridPoints);
  if (last < first) return QImage();
  // The update comes before the full scale is read, which may depend on the plot's yMin and yMax.
  UpdateResidualPlot(true);
  const float fullScale = ResidualBitmapFullScale();
  QImage image(last - first + 1, nScans, QImage::Format_RGB32);
  float* work = vector(1, nGridPoints);
  for (int i = 1; i <= nScans; ++i) {
    const int s = scans.ByTime(i);
    // The buffer is shared by all scans. Without clearing, a scan lacking residuals or radii would
    // repeat the row of the scan before it; now it gets the colour of level 0.
    std::fill(work + 1, work + 1 + nGridPoints, 0.0f);
    if (ppScanResidual[s] && scans.Radius(s))
      InterpolateCurve(nGridPoints, pGridRadius, work, scans.Points(s), scans.Radius(s), ppScanResidual[s]);
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(i - 1));
    for (int j = first; j <= last; ++j) {
      const COLORREF c = ResidualBitmapColor(work[j], fullScale);
      row[j - first] = qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
    }
  }
  free_vector(work, 1, nGridPoints);
  return image;
}

QRect ResidualBitmapRect(int width, int height) {
  const int n = nScans;
  if (n <= 0 || width <= 0 || height <= 0) return QRect();
  const int right = bShowResidualHistogram ? nPlotRight - nHistogramWidth : nPlotRight;
  const int x = ClientPixelX(CanvasX(nPlotLeft), width);
  const int w = ClientPixelX(CanvasX(right) - CanvasX(nPlotLeft), width);
  const int band = ResidualBandUnits();
  const int top = ClientPixelY(nResidPlotTop, height);
  // ClientPixelY gives a position that includes nCanvasTop; taking that off leaves a height.
  const int bandPixels = ClientPixelY(band, height) - nCanvasTop;
  if (band >= n) {
    // One pixel row per scan, the bottom row at the bottom of the band.
    return QRect(x, top + bandPixels - n, w, n);
  }
  // More scans than the band has layout units: the bitmap is shrunk into the band.
  const int h = std::max(1, std::min(n, bandPixels));
  // With 200 scans and 120 band pixels h is 120 and the bitmap fills the band.
  return QRect(x, top + bandPixels - h, w, h);
}

void DrawResidualBitmap(platform::DC& dc, int width, int height) {
  const QImage bitmap = MakeResidualBitmap();
  const QRect target = ResidualBitmapRect(width, height);
  if (bitmap.isNull() || target.isEmpty()) return;
  dc.StretchImage(QRectF(target), bitmap);
}
