// The reacting system's flux table as the main window shows it: drawn through the window's live
// view into its client area of exactly 1400 x 1000, the thirty rows and the two lines below them at
// their places (the image is saved under the build folder).

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "lamm/globals.h"
#include "lamm/lamm_live_view.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "lammsystems/reacting_flux_table.h"
#include "lammsystems/reacting_solver.h"
#include "platform/core/interrupt.h"
#include "platform/qt/dc.h"
#include "platform/qt/frame_window.h"
#include "scandata/globals.h"
#include "tests/testkit/core.h"
#include "tests/testkit/main_window.h"

namespace {

// Dark pixels in the client rectangle [x0, x1) x [y0, y1).
int Ink(const QImage& img, int x0, int x1, int y0, int y1) {
  const double r = img.devicePixelRatio();
  int ink = 0;
  for (int y = static_cast<int>(y0 * r); y < static_cast<int>(y1 * r); ++y)
    for (int x = static_cast<int>(x0 * r); x < static_cast<int>(x1 * r); ++x)
      if (img.pixelColor(x, y).lightness() < 128) ++ink;
  return ink;
}

// The height of a text cell in a font, as the drawing context measures it.
double CellHeight(const platform::FontSpec& font) {
  QImage scratch(1, 1, QImage::Format_RGB32);
  QPainter painter(&scratch);
  platform::DC dc(painter);
  dc.SelectFont(font);
  return dc.GetTextExtent("Xg").height();
}

TEST(ReactingFluxTableWindow, RowsAndTotalsAtTheirPlacesInTheClientArea) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  w.SetClientSize(1400, 1000);
  w.RenderClient();
  testkit::GlobalsRestorer keep;
  keep.keep(Meniscus, Bottom, nLammGrid, bABComplex, bMovingHatAlgorithm, bClaverieAlgorithm, nScans,
            LammRun().xCurrentRpm, xDtMaxRelIncrease, xReactMA, xReactMB, xReactMAB,
            LammRun().pLammOwnerWindow, bAutoSGrid, xAutoSGridValue);
  keep.keep(LammRun().xLammTime, LammRun().nLammIterations, LammRun().bLammRunning, LammRun().iLammOutputScan,
            LammRun().xLammOutputTime, LammRun().bLammTargetTime, bFluxTablePaused);
  Meniscus = 6.0f;
  Bottom = 7.2f;
  bABComplex = 1;
  bMovingHatAlgorithm = 1;
  bClaverieAlgorithm = 0;
  nScans = 0;
  FreeLammArrays();
  nLammGrid = 200;
  ASSERT_TRUE(AllocLammArrays());
  ASSERT_NE(ppReactingSystemSet[kReactA], nullptr);
  LammRun().xCurrentRpm = 50000;
  xDtMaxRelIncrease = 1;
  xReactMA = xReactMB = 6e-7f;
  xReactMAB = 5e-7f;
  LammRun().xLammTime = 0;
  LammRun().nLammIterations = 0;
  LammRun().bLammRunning = 1;
  LammRun().iLammOutputScan = 1;
  LammRun().xLammOutputTime = 100;
  LammRun().bLammTargetTime = 0;
  LammRun().pLammOwnerWindow = GetLammLiveView();
  ASSERT_NE(LammRun().pLammOwnerWindow, nullptr);
  // "s" at the predictor's table: the step ends with its corrector's tables, then the solution.
  platform::ClearPolledKeys();
  platform::NotePolledKey('S', 's');
  SolveLammReactingAB();
  EXPECT_EQ(LammRun().nLammIterations, 1);
  bStopRequest = 0;
  const QImage img = w.BackingImage();
  testkit::SaveImage(img, "reacting-flux-table-1400x1000.png");
  // The time and the header, then every row at 70 + 15 k (+10 from row 11, +10 more from row 21).
  EXPECT_GT(Ink(img, 10, 60, 50, 62), 0);
  EXPECT_GT(Ink(img, 10, 400, 70, 82), 0);
  for (int k = 1; k <= 30; ++k) {
    const int y = 70 + 15 * k + (k >= 11 ? 10 : 0) + (k >= 21 ? 10 : 0);
    EXPECT_GT(Ink(img, 10, 600, y, y + 12), 50) << k;
  }
  // Each line's text lies in its box, the height of a cell of the window's font (whichever face the
  // font set gives): the gaps before rows 11 and 21 stay white below the previous row's box; "sum:"
  // and the totals 30 and 45 below the last row; nothing of the table below the last line's box.
  const int cell = static_cast<int>(std::ceil(CellHeight(platform::FrameWindow::WindowFont())));
  EXPECT_LE(cell, 17);
  EXPECT_EQ(Ink(img, 0, 1400, 70 + 150 + cell, 70 + 165 + 10), 0);
  EXPECT_EQ(Ink(img, 0, 1400, 70 + 300 + 10 + cell, 70 + 315 + 20), 0);
  EXPECT_GT(Ink(img, 10, 300, 570, 582), 20);
  EXPECT_GT(Ink(img, 10, 300, 585, 597), 20);
  EXPECT_EQ(Ink(img, 0, 1400, 585 + cell, 1000), 0);
  FreeLammArrays();
}

}  // namespace
