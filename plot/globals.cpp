#include "plot/globals.h"

// Canvas geometry.
const float xPlotAspect = 1.4f;
const float xPlotUnit = 1000.0f;

// Ticks.
const int nMinMajorTicks = 3;
const int nMajorTickLength = 8;
const int nMinorTickLength = 5;
const int nTickLabelGap = 2;
int bDecadeTicks = 0;

// Rendering state shared by all plots.
int bRescaleRequested = 0;
std::uint8_t nDashPhase = 0;

// Plot fonts.
platform::FontSpec hTickFont;
platform::FontSpec hAxisFont;
platform::FontSpec hRotatedAxisFont;
platform::FontSpec hTitleFont;

namespace {
platform::FontSpec PlotFont(int height, int escapement) {
  platform::FontSpec f;
  f.height = height;
  f.width = 0;
  f.escapement = escapement;
  f.weight = 400;
  f.italic = false;
  f.face.clear();
  f.family = platform::FF_ROMAN;
  return f;
}

// The fonts exist before the application object does, as every plot expects.
[[maybe_unused]] const bool kPlotFontsMade = (CreatePlotFonts(), true);
}  // namespace

std::uint8_t bShowData = 1;
std::uint8_t bShowResiduals = 1;
std::uint8_t bShowResidualBitmap = 1;
std::uint8_t bShowResidualHistogram = 0;

int nZoomLevel = 0;
float pZoomXMin[kZoomLevels] = {};
float pZoomXMax[kZoomLevels] = {};
float pZoomYMin[kZoomLevels] = {};
float pZoomYMax[kZoomLevels] = {};

void ClearZoomHistory() {
  nZoomLevel = 0;
  for (int i = 0; i < kZoomLevels; ++i) pZoomXMin[i] = pZoomXMax[i] = pZoomYMin[i] = pZoomYMax[i] = 0.0f;
}

void CreatePlotFonts() {
  hTickFont = PlotFont(18, 0);
  hAxisFont = PlotFont(20, 0);
  hRotatedAxisFont = PlotFont(20, 900);
  hTitleFont = PlotFont(35, 0);
}
