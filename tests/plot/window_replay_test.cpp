// Plot metafiles replayed through a window's Paint onto client areas of exact sizes, one with the
// canvas's aspect (1400 x 1000) and one without it (1000 x 1000): the canvas is stretched onto the
// whole client area in x and y independently, so the frames keep their relative places.  The
// renderings are saved under the build folder (test-images) for a person to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/qt/frame_window.h"
#include "plot/cwinplot.h"
#include "tests/plot/plot_test_util.h"
#include "tests/testkit/testkit.h"

namespace {

// A data pane and a residual pane as the main window lays them out.
class PlotWindow : public platform::FrameWindow {
 public:
  PlotWindow() : FrameWindow("replay") {
    std::vector<float> r, c, e;
    for (int i = 0; i <= 120; ++i) {
      const float x = 6.0f + 1.2f * i / 120;
      r.push_back(x);
      c.push_back(0.5f * (1 + std::tanh((x - 6.6f) / 0.05f)));  // a sedimentation boundary
      e.push_back(0.01f * std::sin(40.0f * x));
    }
    boundary = plottest::MakeCurve(r, c);
    residuals = plottest::MakeCurve(r, e);
    data.SetPlotRect(50, 75, 475, 975);
    data.AddCurve(&boundary->curve);
    data.SetCurveColor(0, platform::RGB(0, 0, 255));
    data.SetRange(5.9f, 7.3f, -0.1f, 1.1f);
    data.SetXLabel("radius (cm)");
    data.SetYLabel("signal");
    resid.SetPlotRect(550, 75, 800, 975);
    resid.AddCurve(&residuals->curve);
    resid.SetRange(5.9f, 7.3f, -0.02f, 0.02f);
    resid.SetYLabel("residuals");
    data.MakeMetaFile();
    resid.MakeMetaFile();
  }
  std::unique_ptr<plottest::TestCurve> boundary, residuals;
  CWINPlot data, resid;

 protected:
  void Paint(platform::DC& dc, bool, const QRect&) override {
    const QRectF client(QPointF(0, 0), QSizeF(ClientSize()));
    data.hMetaFile->Play(dc.painter(), client);
    resid.hMetaFile->Play(dc.painter(), client);
  }
};

// The first and last dark pixel of a row and of a column: a frame's edges.
std::pair<int, int> DarkSpan(const QImage& img, int fixed, bool alongX) {
  const int n = alongX ? img.width() : img.height();
  int first = -1, last = -1;
  for (int i = 0; i < n; ++i) {
    const QColor c = alongX ? img.pixelColor(i, fixed) : img.pixelColor(fixed, i);
    if (c.lightness() < 80) {
      if (first < 0) first = i;
      last = i;
    }
  }
  return {first, last};
}

TEST(WindowReplay, FramesKeepTheirRelativePlacesOnClientsOfEitherAspect) {
  PlotWindow w;
  for (QSize size : {QSize(1400, 1000), QSize(1000, 1000)}) {
    w.SetClientSize(size.width(), size.height());
    const QImage img = w.RenderClient();
    ASSERT_EQ(img.size(), size);
    testkit::SaveImage(
        img, "window-replay-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png");
    const double sx = size.width() / 1399.0, sy = size.height() / 1000.0;
    // The data frame's left and right edges on a row through the upper part of the pane (above
    // the boundary, where the curve does not run), its top and bottom on a column inside it.
    const int row = static_cast<int>(150 * sy);
    const auto [left, right] = DarkSpan(img, row, true);
    EXPECT_NEAR(left, w.data.nLeft * sx, 2.5) << size.width();
    EXPECT_NEAR(right, w.data.nRight * sx, 2.5) << size.width();
    const int column = static_cast<int>((w.data.nLeft + 20) * sx);
    const auto [top, bottom] = DarkSpan(img, column, false);
    EXPECT_NEAR(top, w.data.nTop * sy, 2.5) << size.width();
    EXPECT_NEAR(bottom, w.resid.nBottom * sy, 2.5) << size.width();
    // The boundary's midpoint (6.6 cm, 0.5) lies where the plot's mapping puts it.
    const QColor mid =
        img.pixelColor(static_cast<int>(w.data.MapX(6.6f) * sx), static_cast<int>(w.data.MapY(0.5f) * sy));
    EXPECT_GT(mid.blue(), 150) << size.width();
    EXPECT_LT(mid.red(), 150) << size.width();
  }
}

}  // namespace
