/*
 * Converts between data values, layout units and client pixels, and draws the data pane's vertical
 * lines and inverting outlines. The line functions take the pane's height from a MarkerGeometry
 * and turn it into pixel rows through MarkerPixelY; the coloured ones first test the column
 * against the data plot's frame, which the inverting ones do not. Those leave the DC in copy mode.
 */
#include "app/marker_lines.h"

#include "equilibrium/globals.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/legible_colors.h"

using platform::DC;

MarkerGeometry MarkerGeometry::DataPane(float width, float height) {
  MarkerGeometry g;
  g.width = width;
  g.height = height;
  g.paneTop = nDataPlotTop;
  g.paneBottom = DataPaneBottom();
  return g;
}

int MarkerPixelX(const CWINPlot& plot, float v, float width) { return ClientPixelX(plot.MapX(v), width); }

float MarkerValueAtPixel(const CWINPlot& plot, int x, float width) {
  // The cut to a whole logical unit comes before the plot's scale is undone, so neighbouring
  // pixels can share a value: at 1400 units over 2800 pixels, pixels 100 and 101 both give 50.
  const int lx = width > 0 ? static_cast<int>(x * (xPlotAspect * xPlotUnit) / static_cast<double>(width)) : 0;
  return (static_cast<float>(lx) - plot.xOffset) / plot.xScale;
}

int MarkerPixelY(double logicalY, float height) { return ClientPixelY(logicalY, height); }

float PlotValueAtPixelY(const CWINPlot& plot, int y, float height) {
  // The canvas begins nCanvasTop pixels down, so both the row and the height are counted from
  // there.
  const float h = height - static_cast<float>(nCanvasTop);
  const int ly =
      height > 0 && h > 0
          ? static_cast<int>((y - nCanvasTop) * static_cast<double>(xPlotUnit) / static_cast<double>(h))
          : 0;
  return (static_cast<float>(ly) - plot.yOffset) / plot.yScale;
}

platform::COLORREF MarkerInk(platform::COLORREF colour) { return CurveInk(colour); }

namespace {
// A marker line stands only inside the data plot's frame: a bound or limit beyond the shown range
// stays off the axis and its tick labels.
bool InsideFrame(const MarkerGeometry& g, int x) {
  // Without a plot or a known width there is no frame to test against, and the line is let
  // through.
  if (!pDataPlot || g.width <= 0) return true;
  return x >= ClientPixelX(pDataPlot->nLeft, g.width) && x <= ClientPixelX(pDataPlot->nRight, g.width);
}
}  // namespace

void DrawMarkerLine(DC& dc, const MarkerGeometry& g, int x, platform::COLORREF colour) {
  if (!InsideFrame(g, x)) return;
  dc.SetROP2(platform::R2_COPYPEN);
  dc.SelectPen(platform::PS_SOLID, 1, platform::ColorFromRef(MarkerInk(colour)));
  dc.MoveTo(x, MarkerPixelY(g.paneTop, g.height));
  dc.LineTo(x, MarkerPixelY(g.paneBottom, g.height));
}

void DrawDashedMarkerLine(DC& dc, const MarkerGeometry& g, int x, platform::COLORREF colour, int nDashes) {
  if (nDashes < 1 || !InsideFrame(g, x)) return;
  if (nDashes == 1) {
    DrawMarkerLine(dc, g, x, colour);
    return;
  }
  dc.SetROP2(platform::R2_COPYPEN);
  dc.SelectPen(platform::PS_SOLID, 1, platform::ColorFromRef(MarkerInk(colour)));
  // A pane of 400 units with 30 dashes gives L = 400 / 61, about 6.56.
  const double L = static_cast<double>(g.paneBottom - g.paneTop) / (2 * nDashes + 1);
  for (int k = 1; k <= nDashes; ++k) {
    dc.MoveTo(x, MarkerPixelY(g.paneTop + (2 * k - 2) * L, g.height));
    dc.LineTo(x, MarkerPixelY(g.paneTop + (2 * k - 1) * L, g.height));
  }
}

void DrawInvertedLine(DC& dc, const MarkerGeometry& g, int x) {
  dc.SetROP2(platform::R2_NOT);
  dc.MoveTo(x, MarkerPixelY(g.paneTop, g.height));
  dc.LineTo(x, MarkerPixelY(g.paneBottom, g.height));
  dc.SetROP2(platform::R2_COPYPEN);
}

void DrawInvertedOutline(DC& dc, int x0, int y0, int x1, int y1) {
  dc.SetROP2(platform::R2_NOT);
  dc.MoveTo(x0, y0);
  dc.LineTo(x0, y1);
  dc.LineTo(x1, y1);
  dc.LineTo(x1, y0);
  dc.LineTo(x0, y0);
  dc.SetROP2(platform::R2_COPYPEN);
}
