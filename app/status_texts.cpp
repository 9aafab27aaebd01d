#include "app/status_texts.h"

#include <cmath>

#include "platform/qt/dc.h"
#include "plot/analysis_plots.h"
#include "plot/client_pixels.h"
#include "plot/globals.h"

QPoint PanesTextPlace(int x, int y, float clientWidth) {
  if (!(pDataPlot || pResidualPlot || pSidePlot || pMStarSignalPlot)) return QPoint(x, y);
  const int frameLeft = ClientPixelX(std::floor(nPlotLeft * xPlotAspect), clientWidth);
  return x < frameLeft ? QPoint(x + frameLeft - 4, y) : QPoint(x, y);
}

WindowStatusTexts::WindowStatusTexts(platform::DrawingSurface& window, Placement placement)
    : window_(window), placement_(std::move(placement)) {
  previous_ =
      platform::SetStatusTextDisplay([this](int x, int y, const std::string& text) { Show(x, y, text); });
}

WindowStatusTexts::~WindowStatusTexts() { platform::SetStatusTextDisplay(std::move(previous_)); }

void WindowStatusTexts::Show(int x, int y, const std::string& text) {
  const QPoint place = placement_ ? placement_(x, y) : QPoint(x, y);
  window_.Draw([&](platform::DC& dc) {
    const auto at = std::make_pair(x, y);
    // A glyph may reach a pixel beyond its advance: the old box is cleared with a margin.
    if (const auto old = boxes_.find(at); old != boxes_.end())
      dc.FillRect(old->second.adjusted(-1, 0, 2, 1), Qt::white);
    dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
    dc.SetBkColor(Qt::white);
    dc.SetBkTransparent(false);
    dc.SetTextColor(Qt::black);
    dc.TextOut(place.x(), place.y(), text);
    const QSizeF size = dc.GetTextExtent(text);
    boxes_[at] = QRectF(QPointF(place), size);
  });
}
