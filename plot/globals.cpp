/*
 * Holds the state that the plots share: canvas and tick constants, fonts, pane layout, display
 * switches and the pointers to the current plots. The transient state of the panes sits in
 * file-local objects, which other code reaches through functions returning references to them. Two
 * static initialisers do work before any plot is made: one fills the fonts, the other registers
 * the variables to keep for the start state together with a routine that releases the module's
 * plots.
 */
#include "plot/globals.h"

#include "platform/core/start_state.h"
#include "plot/analysis_plots.h"
#include "plot/boundary_analysis_plot.h"
#include "plot/client_pixels.h"
#include "plot/data_panes.h"
#include "plot/distribution_plot.h"
#include "plot/eq_test_plots.h"
#include "plot/fenk_plots.h"
#include "plot/optimizer_progress_plot.h"
#include "plot/residual_histogram.h"
#include "plot/side_plots.h"
#include "plot/time_dep_plot.h"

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
// The empty face name leaves the choice of typeface to the family. Escapement counts tenths of a
// degree, so 900 is a quarter turn and 0 is horizontal text.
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

CWINPlot* pDataPlot = nullptr;
CWINPlot* pResidualPlot = nullptr;
CWINPlot* pResidualHistPlot = nullptr;

// With xPlotAspect at 1.4, the left edge 75 falls near canvas unit 105 and the right edge 975 near
// 1365; y values need no stretching.
int nPlotLeft = 75;
int nPlotRight = 975;
int nDataPlotTop = 50;
int nDataPlotBottom = 475;
int nResidPlotTop = 550;
int nResidPlotBottom = 950;
int nHistogramWidth = 200;

int nClientWidth = 0;
int nClientHeight = 0;
int nCanvasTop = 0;

std::uint8_t bWriteScanRms = 1;
int nWorstScan = 0;

std::uint8_t bBitmapGrey = 1;
std::uint8_t bBitmapShading = 1;
std::uint8_t bBitmapHighlight = 1;
float xBitmapFullScale = 0.05f;

CWINPlot* pSidePlot = nullptr;
std::uint8_t bSidePlotShown = 0;
std::uint8_t bSidePlotFixedRange = 0;

int nMarkSize = 8;

// The transient state of the panes and of the one-paint plots.
static PaneUpdateTiming paneUpdateTiming;
// The start-state registration at the end names these objects directly, so they have to stay
// defined above it.
static ResidualHistogramData residualHistogramData;
static SidePlotData sidePlotData;
static ZoomHistory zoomHistory;
PaneUpdateTiming& PaneUpdates() { return paneUpdateTiming; }
ResidualHistogramData& ResidualHistogramPane() { return residualHistogramData; }
SidePlotData& SidePlotArrays() { return sidePlotData; }
ZoomHistory& DataZoom() { return zoomHistory; }

// Level 0 is emptied too, and PushZoomRange stores at level 1 or higher, so the full range has to
// be written to level 0 separately afterwards.
void ClearZoomHistory() {
  ZoomHistory& zoom = DataZoom();
  zoom.nZoomLevel = 0;
  for (int i = 0; i < kZoomLevels; ++i)
    zoom.pZoomXMin[i] = zoom.pZoomXMax[i] = zoom.pZoomYMin[i] = zoom.pZoomYMax[i] = 0.0f;
}

void PushZoomRange(float xmin, float xmax, float ymin, float ymax) {
  ZoomHistory& zoom = DataZoom();
  // From level 8 the push goes to 9; from 9 the test 10 < 10 fails and the level stays 9, the last
  // valid index of the arrays.
  zoom.nZoomLevel = zoom.nZoomLevel + 1 < kZoomLevels ? zoom.nZoomLevel + 1 : kZoomLevels - 1;
  zoom.pZoomXMin[zoom.nZoomLevel] = xmin;
  zoom.pZoomXMax[zoom.nZoomLevel] = xmax;
  zoom.pZoomYMin[zoom.nZoomLevel] = ymin;
  zoom.pZoomYMax[zoom.nZoomLevel] = ymax;
}

// Called by the initialiser of kPlotFontsMade, so the four font variables must stay defined above
// that constant; one constructed later could lose what is assigned here.
void CreatePlotFonts() {
  hTickFont = PlotFont(18, 0);
  hAxisFont = PlotFont(20, 0);
  hRotatedAxisFont = PlotFont(20, 900);
  hTitleFont = PlotFont(35, 0);
}

// The start state of these globals and the release of what they own (platform/core/start_state.h).
[[maybe_unused]] static const bool kStartStateKept = platform::AddStartState(
    platform::Layer::Plot,
    [](platform::StartState& s) {
      // A new changeable setting of this module has to be added here to be kept with the others.
      // The CWINPlot pointers are not listed: putting back an old pointer value could leave it
      // aimed at a deleted plot.
      s.keep(nCanvasTop, bDecadeTicks, bRescaleRequested, nDashPhase, hTickFont, hAxisFont, hRotatedAxisFont,
             hTitleFont, bShowData, bShowResiduals, bShowResidualBitmap, bShowResidualHistogram, nPlotLeft,
             nPlotRight, nDataPlotTop, nDataPlotBottom, nResidPlotTop, nResidPlotBottom, nHistogramWidth,
             nClientWidth, nClientHeight, bWriteScanRms, nWorstScan, bBitmapGrey, bBitmapShading,
             bBitmapHighlight, xBitmapFullScale, bSidePlotShown, bSidePlotFixedRange, nMarkSize,
             paneUpdateTiming, residualHistogramData, sidePlotData, zoomHistory);
    },
    [] {
      // Both FreeFenkPlots and FreeSidePlot drop the inset plot, so the one that runs first must
      // leave nothing for the other to delete.
      DestroyDataPlots();
      FreeDistributionPlot();
      FreeEqTestPlots();
      FreeFenkPlots();
      FreeSidePlot();
      FreeBoundaryAnalysisPlot();
      FreeLsgExtrapolation();
      FreeTimeDepPlot();
      FreeOptimizerProgressPlot();
      FreeResidualHistogramCurves();
      ClearZoomHistory();
    });
