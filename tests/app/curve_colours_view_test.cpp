// The colours of the curves as the window shows them: the data and residual panes with 44 scans
// and their fitted curves, in the colours that follow the time and in the cycle of colours, at
// 1000 x 720 and 1280 x 800; every curve, symbol and legend drawn with a contrast of at least 3:1 on
// the white plot (the images are saved under the build folder).

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "fit/globals.h"
#include "plot/globals.h"
#include "tests/app/legible_ink.h"
#include "tests/app/pane_window_fixture.h"
#include "tests/plot/pane_scans.h"

namespace {

class CurveColours : public panetest::PaneWindowTest {};

TEST_F(CurveColours, ScansAndTheirFitsAreDrawnLegiblyInBothColourSchemes) {
  for (int fromTime : {1, 0}) {
    bScanColorFromTime = static_cast<std::uint8_t>(fromTime);
    panetest::PaneScans setup;
    setup.scans = 44;
    setup.residual = [](int k, int j) { return 0.004f * std::sin(0.9f * j + k); };
    Load(setup);
    bFitAvailable = 1;
    for (const QSize size : {QSize(1000, 720), QSize(1280, 800)}) {
      SCOPED_TRACE(std::to_string(fromTime) + " " + std::to_string(size.width()));
      std::vector<platform::Primitive> log;
      for (CWINPlot* plot : {pDataPlot, pResidualPlot}) plot->pDrawLog = &log;
      pDataPlot->MakeMetaFile();
      pResidualPlot->MakeMetaFile();
      w->SetDrawLog(&log);
      w->SetClientSize(size.width(), size.height());
      w->Invalidate();
      const QImage image = w->RenderClient();
      w->SetDrawLog(nullptr);
      for (CWINPlot* plot : {pDataPlot, pResidualPlot}) plot->pDrawLog = nullptr;
      testkit::SaveImage(image, std::string("curve-colours-") + (fromTime ? "time-" : "cycle-") +
                                    std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                    ".png");
      int strokes = 0;
      for (const platform::Primitive& p : log) strokes += p.kind != platform::Primitive::Kind::Text;
      EXPECT_GT(strokes, 44 * 10) << "the scans are drawn";
      const std::vector<std::string> illegible = legible::IllegibleInk(log);
      EXPECT_TRUE(illegible.empty()) << legible::Summary(illegible);
    }
    panetest::ResetPanes();
  }
}

}  // namespace
