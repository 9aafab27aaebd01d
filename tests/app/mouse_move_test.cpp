// Mouse moves and the left double click as the user gives them, events in the system's order
// (a double click is press, release, double click, release): the marker line under the pointer
// lit in its highlight colour with the sizing cursor and put back when the pointer leaves, the
// label naming the scan under the pointer, the side plot's coordinates while equilibrium series
// are chosen, and the cursor line a double click places (a table of key flags).  Window 1400 x
// 1000 over the marker-edit scans (meniscus 5.90, bounds 5.80 / 6.60, limits 6.70 / 7.00, bottom
// 7.20, bounds 7.10 / 7.30).

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/cursors.h"
#include "platform/core/interrupt.h"
#include "plot/legible_colors.h"
#include "plot/scan_colors.h"
#include "tests/app/canvas_map.h"
#include "tests/app/marker_edit_fixture.h"

namespace {

using markertest::Prims;
using Kind = platform::Primitive::Kind;
using Origin = platform::Primitive::Origin;

class MouseMove : public markertest::MarkerEditTest {
 protected:
  void SetUp() override {
    MarkerEditTest::SetUp();
    keep_.keep(bScanIdentification, PointerReadout().bMarkerHoverCleared, bEqTestSeriesSelection, pSidePlot,
               blocalFitRINoise, bSidePlotShown);
    PointerReadout().bMarkerHoverCleared = 1;
  }
  void TearDown() override {
    w->DestroyScanNameButton();
    w->DestroyNoiseButtons(false);
    PointerReadout().szReadout1.clear();
    PointerReadout().szReadout2.clear();
    MarkerEditTest::TearDown();
  }
  int Y() const { return (PaneTop() + PaneBottom()) / 2; }
  void Move(int x, int y) { testkit::MoveMouse(*w, QPoint(x, y)); }
  // The runs of rows of column x over the data pane that show the colour.
  int Runs(const QImage& img, int x, QColor colour) const {
    int runs = 0;
    bool in = false;
    for (int y = PaneTop(); y <= PaneBottom(); ++y) {
      const bool on = img.pixelColor(x, y) == colour;
      runs += on && !in;
      in = on;
    }
    return runs;
  }
  static std::vector<std::pair<std::string, QPointF>> DirectTexts(const Prims& log) {
    std::vector<std::pair<std::string, QPointF>> texts;
    for (const auto& p : log)
      if (p.kind == Kind::Text && p.origin == Origin::Direct) texts.push_back({p.text, p.points[0]});
    return texts;
  }
  static std::string Fixed(const char* format, float v) {
    char text[40];
    std::snprintf(text, sizeof text, format, static_cast<double>(v));
    return text;
  }

  testkit::GlobalsRestorer keep_;
};

// ---- Hover -----------------------------------------------------------------------------------

TEST_F(MouseMove, TheLineUnderThePointerIsLitInItsColourWithTheSizingCursor) {
  struct Case {
    const char* name;
    float value;
    QColor lit;  // the highlight's hue
    platform::COLORREF own;
  };
  const Case cases[] = {
      {"meniscus", 5.90f, QColor(180, 0, 0), crMeniscusMarker},
      {"bottom", 7.20f, QColor(180, 180, 255), crBottomMarker},
      {"lower meniscus bound", 5.80f, QColor(80, 80, 80), crBoundMarker},
      {"upper bottom bound", 7.30f, QColor(80, 80, 80), crBoundMarker},
      {"right fit limit", 7.00f, QColor(0, 180, 0), crFitLimitMarker},
      {"left fit limit", 6.70f, QColor(0, 180, 0), crFitLimitMarker},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int line = X(c.value);
    for (int offset : {-2, 2}) {
      Move(line + offset, Y());
      EXPECT_EQ(w->CurrentCursor(), platform::Cursor::Arrow) << "two pixels away is beside the line";
    }
    Move(line + 1, Y());
    EXPECT_EQ(w->CurrentCursor(), platform::Cursor::SizeWE);
    const QImage lit = w->BackingImage().copy();
    // The first dash starts at the pane's top: its colour is the highlight's hue, shown on white
    // with a contrast of at least 3:1 and told from the line's own colour as drawn.
    const QColor drawn = lit.pixelColor(line, PaneTop() + 1);
    EXPECT_EQ(Runs(lit, line, drawn), 30) << "30 dashes";
    EXPECT_GE(ContrastOnWhite(platform::RGB(drawn.red(), drawn.green(), drawn.blue())), 3.0);
    const double k = std::max({drawn.red(), drawn.green(), drawn.blue()}) /
                     static_cast<double>(std::max({c.lit.red(), c.lit.green(), c.lit.blue()}));
    EXPECT_NEAR(drawn.red(), k * c.lit.red(), 2.0);
    EXPECT_NEAR(drawn.green(), k * c.lit.green(), 2.0);
    EXPECT_NEAR(drawn.blue(), k * c.lit.blue(), 2.0);
    const QColor own = markertest::Ink(c.own);
    EXPECT_GE(std::abs(drawn.red() - own.red()) + std::abs(drawn.green() - own.green()) +
                  std::abs(drawn.blue() - own.blue()),
              60)
        << "lit like the line itself";
    std::string file = std::string("hover-") + c.name + ".png";
    for (char& ch : file)
      if (ch == ' ') ch = '-';
    testkit::SaveImage(lit, file);
    // Leaving restores the lines once: the window is as before, the arrow back.
    Prims log;
    w->SetDrawLog(&log);
    Move(line + 40, Y());
    const int drawnLeaving = static_cast<int>(log.size());
    log.clear();
    Move(line + 60, Y());
    w->SetDrawLog(nullptr);
    EXPECT_GT(drawnLeaving, 0);
    EXPECT_TRUE(log.empty()) << "nothing is drawn again on the next move";
    EXPECT_EQ(w->CurrentCursor(), platform::Cursor::Arrow);
    const QImage after = w->BackingImage();
    for (int y = PaneTop(); y < PaneBottom(); ++y)
      ASSERT_EQ(after.pixel(line, y), before.pixel(line, y)) << y;
  }
}

TEST_F(MouseMove, OnTheMStarScreenOnlyMeniscusAndBottomReact) {
  bMStarScreen = 1;
  for (float v : {6.70f, 7.00f, 5.80f, 7.30f}) {
    Move(X(v), Y());
    EXPECT_EQ(w->CurrentCursor(), platform::Cursor::Arrow) << v;
  }
  for (float v : {5.90f, 7.20f}) {
    Move(X(v), Y());
    EXPECT_EQ(w->CurrentCursor(), platform::Cursor::SizeWE) << v;
    Move(X(v) + 30, Y());
  }
}

TEST_F(MouseMove, TheReferenceMeniscusReactsOnlyWithTheBufferMismatchCorrection) {
  xBufMeniscusDiff = -0.2;  // drawn at 6.10
  for (std::uint8_t on : {0, 1}) {
    bBufferSedCorrection = bBufMeniscusDiff = on;
    Move(X(6.10f), Y());
    EXPECT_EQ(w->CurrentCursor(), on ? platform::Cursor::SizeWE : platform::Cursor::Arrow);
    Move(X(6.10f) + 30, Y());
  }
}

// ---- Scan names ------------------------------------------------------------------------------

TEST_F(MouseMove, APointNamesItsScanBesideThePointerUntilThePointerLeavesThePoints) {
  // Scan at time-order position 2, its point 155 (6.62 cm, on its boundary, where the other scans
  // are far above and below).
  const int k = 2, s = pnScanOrder[k], i = 155;
  const QPoint p = canvasmap::DataPixel(*w, *pDataPlot, ppScanRadius[s][i], ppScanSignal[s][i]);
  Prims log;
  w->SetDrawLog(&log);
  Move(p.x(), p.y() + 1);
  w->SetDrawLog(nullptr);
  ASSERT_NE(pScanNameButton, nullptr);
  EXPECT_EQ(ScanNameLabel().nScanNameShown, k);
  EXPECT_STREQ(pScanNameButton->pszOffText, ppScanFileName[s]);
  EXPECT_FALSE(log.empty()) << "drawn at once";
  EXPECT_GT(pScanNameButton->nLeft, canvasmap::LogicalX(*w, p.x())) << "right of the pointer";
  EXPECT_LT(pScanNameButton->nBottom, canvasmap::LogicalY(*w, p.y() + 1)) << "above the pointer";
  testkit::SaveImage(w->BackingImage(), "hover-scan-name.png");
  // Off all points: the label goes and its pixels come back.
  Move(p.x(), PaneTop() + 5);
  EXPECT_EQ(pScanNameButton, nullptr);
  EXPECT_EQ(w->BackingImage(), before);

  // Command 210 off: no label.
  bScanIdentification = 0;
  Move(p.x(), p.y() + 1);
  EXPECT_EQ(pScanNameButton, nullptr);
}

TEST_F(MouseMove, WhileEquilibriumSeriesAreChosenThePointerReadsTheSidePlot) {
  bEqTestSeriesSelection = 1;
  pSidePlot = pDataPlot;  // any plot with a map; the side plot's is the same kind
  // The first row whose logical row is not above the value's (a row is more than a logical unit
  // high when the band shortens the canvas).
  const QRectF canvas = w->ClientRectF();
  const QPoint at(X(6.5f),
                  static_cast<int>(canvas.top() + std::ceil(pDataPlot->MapY(0.5f) * canvas.height() / 1000)));
  Prims log;
  w->SetDrawLog(&log);
  Move(at.x(), at.y());
  w->SetDrawLog(nullptr);
  pSidePlot = nullptr;
  const auto texts = DirectTexts(log);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].second, QPointF(10, 50));
  EXPECT_EQ(texts[1].second, QPointF(10, 70));
  EXPECT_EQ(texts[0].first, Fixed("%1.3f    ", PointerReadout().xReadoutX));
  EXPECT_EQ(texts[1].first, Fixed("%1.3f    ", PointerReadout().xReadoutY));
  // One pixel of the map is worth 1 / scale.
  EXPECT_NEAR(PointerReadout().xReadoutX, 6.5, 1.0 / pDataPlot->xScale);
  EXPECT_NEAR(PointerReadout().xReadoutY, 0.5, 1.0 / -pDataPlot->yScale);
  EXPECT_EQ(pScanNameButton, nullptr);
}

// ---- The left double click -------------------------------------------------------------------

TEST_F(MouseMove, ADoubleClickPlacesACursorLineOfTheKindTheKeysChoose) {
  struct Case {
    const char* name;
    Qt::KeyboardModifiers keys;
    int placement;  // 0 meniscus or bottom, 1 fit limit, 2 reference meniscus
    int handle;
  };
  const Case cases[] = {
      {"Ctrl (flags 9)", Qt::ControlModifier, 0, kMeniscusMarker},
      {"Ctrl and Shift (flags 13)", Qt::ControlModifier | Qt::ShiftModifier, 1, kLeftLimitMarker},
      {"Shift (flags 5)", Qt::ShiftModifier, 2, kRefMeniscusMarker},
      {"no key (flags 1)", Qt::NoModifier, 1, kLeftLimitMarker},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install();
    const int x = X(6.40f);
    Prims log;
    w->SetDrawLog(&log);
    testkit::DoubleClick(*w, QPoint(x, Y()), Qt::LeftButton, c.keys);
    w->SetDrawLog(nullptr);
    EXPECT_EQ(bPlaceMeniscusBottom, c.placement == 0);
    EXPECT_EQ(bPlaceFitLimit, c.placement == 1);
    EXPECT_EQ(bPlaceRefMeniscus, c.placement == 2);
    EXPECT_EQ(MarkerEditing().aMarkerHandles[c.handle].bSelected, 1);
    EXPECT_EQ(MarkerEditing().bMarkerEditPending, 1);
    EXPECT_EQ(bCursorShown, 1);
    EXPECT_NEAR(xCursorValue, 6.40f, 1.0f / pDataPlot->xScale);
    const auto texts = DirectTexts(log);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), std::make_pair(Fixed("%1.4f    ", xCursorValue), QPointF(10, 50)));
    ASSERT_NE(pConfirmButton, nullptr);
    ASSERT_NE(pCancelButton, nullptr);
    const auto [changed, inverted] = ChangedColumns(w->BackingImage(), PaneTop() + 40, PaneBottom() - 40);
    EXPECT_EQ(inverted, std::vector<int>{X(xCursorValue)}) << "the inverting cursor line";
  }
  testkit::SaveImage(w->BackingImage(), "double-click-placement.png");
}

TEST_F(MouseMove, ConfirmedPlacementsSetTheirMarker) {
  // Ctrl near the meniscus moves it; a plain double click sets the nearer fit limit.
  testkit::DoubleClick(*w, QPoint(X(5.95f), Y()), Qt::LeftButton, Qt::ControlModifier);
  const float meniscus = xCursorValue;
  Enter();
  EXPECT_EQ(Meniscus, meniscus);
  Install();
  testkit::DoubleClick(*w, QPoint(X(6.95f), Y()));
  const float limit = xCursorValue;
  Enter();
  EXPECT_EQ(FitRightLim, limit);
  EXPECT_EQ(FitLeftLim, 6.70f);
}

TEST_F(MouseMove, AShiftDoubleClickWithoutMeniscusLeavesNothingToConfirm) {
  Meniscus = 0;
  xBufMeniscusDiff = 0.1;
  bBufferSedCorrection = bBufMeniscusDiff = 1;
  testkit::DoubleClick(*w, QPoint(X(6.40f), Y()), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(bPlaceRefMeniscus, 0);
  EXPECT_EQ(bCursorShown, 0);
  EXPECT_EQ(MarkerEditing().aMarkerHandles[kRefMeniscusMarker].bSelected, 1);
  Enter();
  EXPECT_EQ(xBufMeniscusDiff, 0.1) << "no reference meniscus at -x";
  EXPECT_EQ(Meniscus, 0);
  EXPECT_EQ(MarkerEditing().bMarkerEditPending, 0);
}

TEST_F(MouseMove, ADoubleClickAwayFromTheLinesCancelsAPendingEditThenPlaces) {
  // The press of the double click cancels the dragged meniscus; the double click places a line.
  PendingDrag(kMeniscusMarker, 6.00f);
  testkit::DoubleClick(*w, QPoint(X(6.40f), Y()));
  EXPECT_EQ(Meniscus, 5.90f);
  EXPECT_EQ(MarkerEditing().aMarkerHandles[kMeniscusMarker].bSelected, 0);
  EXPECT_EQ(bPlaceFitLimit, 1);
  EXPECT_EQ(MarkerEditing().bMarkerEditPending, 1);
  EXPECT_NEAR(xCursorValue, 6.40f, 1.0f / pDataPlot->xScale);
}

TEST_F(MouseMove, ADoubleClickOnAMarkerLineLeavesThatMarkerPendingAtTheClick) {
  // The press grabs the bottom, the release leaves it pending, the double click moves the line to
  // the click.
  const int x = X(7.20f) + 1;
  testkit::DoubleClick(*w, QPoint(x, Y()));
  EXPECT_EQ(MarkerEditing().aMarkerHandles[kBottomMarker].bSelected, 1);
  EXPECT_EQ(MarkerEditing().bMarkerEditPending, 1);
  EXPECT_EQ(MarkerEditing().nPendingMarkerX, x);
  EXPECT_EQ(bPlaceFitLimit, 0);
  EXPECT_EQ(bPlaceMeniscusBottom, 0);
  EXPECT_NEAR(xCursorValue, 7.20f, 1.5f / pDataPlot->xScale);
}

TEST_F(MouseMove, ADoubleClickOnRemoveTIAndRIActsAsAPress) {
  blocalFitRINoise = 1;
  w->CreateNoiseButtons(true);
  const QPoint at = canvasmap::Pixel(*w, (pRemoveNoiseButton->nLeft + pRemoveNoiseButton->nRight) / 2,
                                     (pRemoveNoiseButton->nTop + pRemoveNoiseButton->nBottom) / 2);
  // Fitted noise of known size: RI 0.25 per scan, TI 0.5 at every grid point.
  for (int s = 1; s <= nScans; ++s) pRINoise[s] = 0.25f;
  for (int k = 1; k <= nGridPoints; ++k) pTINoise[k] = 0.5f, pTINoiseSubtracted[k] = 0;
  const float before = ppScanSignal[1][100];
  testkit::FakeClock clock(10);
  testkit::DoubleClick(*w, at);
  // The noise went out of the scans (a second press takes out the remaining 0).
  EXPECT_NEAR(ppScanSignal[1][100], before - 0.75f, 1e-5f);
  EXPECT_EQ(pRINoise[1], 0);
  EXPECT_FLOAT_EQ(pTINoiseSubtracted[1], 0.5f);
  EXPECT_EQ(bCursorShown, 0) << "no cursor line";
}

}  // namespace
