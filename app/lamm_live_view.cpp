#include "app/lamm_live_view.h"

#include <QPainter>
#include <QRectF>

#include "app/command_window.h"
#include "platform/core/status_text.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"

CWINPlot* WindowLammLiveView::LivePlot() const { return pDataPlot; }

void WindowLammLiveView::DrawStatusText(int x, int y, const std::string& text) {
  // The window's status texts (app/status_texts.h): a new line replaces the one before it whole.
  platform::ShowStatusText(x, y, text);
}

void WindowLammLiveView::PlayLiveCurve(CWINPlot* plot, const std::vector<float>& x,
                                       const std::vector<float>& y, int red, int green, int blue) {
  const int n = static_cast<int>(std::min(x.size(), y.size()));
  if (!plot || n < 1) return;
  // The plot takes 1-based arrays.
  std::vector<float> xs(n + 1), ys(n + 1);
  std::copy(x.begin(), x.begin() + n, xs.begin() + 1);
  std::copy(y.begin(), y.begin() + n, ys.begin() + 1);
  const auto picture =
      plot->MakeArraysMetaFile(xs.data(), ys.data(), n, platform::RGB(red, green, blue), -1, 0);
  if (!picture) return;
  // The panes map a logical extent of 1400 x 1000 onto the client rectangle; the plot canvas is the
  // part of it that a pane fills.
  const QRectF canvas = window_.ClientRectF();
  const QRectF target(canvas.left(), canvas.top(), canvas.width() * platform::kCanvasWidth / 1400.0,
                      canvas.height() * platform::kCanvasHeight / 1000.0);
  platform::FrameWindow::ClientDC dc(window_);
  picture->Play(dc->painter(), target);
}
