// The left mouse button as the user uses it, with presses, moves and releases delivered in the
// system's order: which marker line a press grabs (a table), the drag with its cursor line and the
// confirm pair at the release, the routing of a press to the confirm pair and the noise buttons,
// the pick of a data point with its read-out, the label that names a scan, and a flicked marker
// that slides.  The window is 1400 x 1000 (logical x = pixel x) unless a case says otherwise.

#include "app/left_button.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string>
#include <vector>

#include "app/mouse_sliding.h"
#include "platform/core/interrupt.h"
#include "plot/scan_colors.h"
#include "scandata/noise_subtraction.h"
#include "tests/app/canvas_map.h"
#include "tests/app/marker_edit_fixture.h"

namespace {

using markertest::Prims;
using Kind = platform::Primitive::Kind;
using Origin = platform::Primitive::Origin;

const QColor kFaceOn(255, 150, 150);

class LeftButton : public markertest::MarkerEditTest {
 protected:
  void SetUp() override {
    MarkerEditTest::SetUp();
    keep_.keep(bSidePlotShown, bMouseSlidingOff, bMouseBouncing, MouseSlide().nSlideSamples, bRightDragging,
               bZoomBand, bRangeBand, blocalFitRINoise, blocalFitTimeIndepNoise, bRealtimeUpdate, nScans);
  }
  void TearDown() override {
    w->ClosePointEditor();
    w->DestroyNoiseButtons(false);
    w->DestroyScanNameButton();
    PointerReadout().nHitPointIndex = 0;
    PointerReadout().szReadout1.clear();
    PointerReadout().szReadout2.clear();
    MarkerEditTest::TearDown();
  }
  int Y() const { return (PaneTop() + PaneBottom()) / 2; }
  // Gives the loaded set fitted noise of known sizes: RI 0.25 per scan, TI 0.5 and, taken out
  // before, 0.125 at every grid point.
  static void ArmNoise() {
    for (int s = 1; s <= 3; ++s) pRINoise[s] = 0.25f;
    for (int k = 1; k <= nGridPoints; ++k) pTINoise[k] = 0.5f, pTINoiseSubtracted[k] = 0.125f;
  }
  // What was done to the armed noise since ArmNoise, read from where the noise went.
  static std::vector<std::string> NoiseActions() {
    const bool riOut = pRINoise[1] == 0;
    const float ti = pTINoise[1], out = pTINoiseSubtracted[1];
    std::vector<std::string> done;
    if (riOut) done.emplace_back("SubtractAllNoiseFromData");
    if (out == 0) done.emplace_back("RestoreTINoiseToData");
    // Each of the two moves the whole TI noise; together they leave it all fitted.
    EXPECT_FLOAT_EQ(ti + out, 0.625f);
    EXPECT_EQ(riOut ? (out == 0 ? 0.625f : 0.0f) : (out == 0 ? 0.625f : 0.5f), ti);
    return done;
  }
  void Press(int x, int y) { testkit::PressMouse(*w, QPoint(x, y)); }
  void Move(int x, int y) { testkit::MoveHeld(*w, QPoint(x, y)); }
  void Release(int x, int y) { testkit::ReleaseMouse(*w, QPoint(x, y)); }
  void Click(int x, int y) { testkit::Click(*w, QPoint(x, y)); }
  // A button's rectangle in logical units, kept after the button is gone.
  static QRect Logical(const CScreenButton* b) {
    return QRect(QPoint(b->nLeft, b->nTop), QPoint(b->nRight, b->nBottom));
  }
  // The pixels of the window inside a logical rectangle that show the colour.
  int PixelsOf(QRect r, QColor colour) const {
    const QImage img = w->BackingImage();
    const int x0 = canvasmap::PixelX(*w, r.left()), x1 = canvasmap::PixelX(*w, r.right());
    const int y0 = canvasmap::PixelY(*w, r.top()), y1 = canvasmap::PixelY(*w, r.bottom());
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += img.pixelColor(x, y) == colour;
    return n;
  }
  // The centre of a button in client pixels.
  QPoint Centre(const CScreenButton* b) const {
    return canvasmap::Pixel(*w, (b->nLeft + b->nRight) / 2, (b->nTop + b->nBottom) / 2);
  }
  // The logical row of a client row, as the window takes a pixel rectangle into its units.
  int LogicalRow(int y) const { return static_cast<int>(std::floor(canvasmap::LogicalY(*w, y))); }
  static int Selected() {
    for (int k = 0; k < kMarkerKinds; ++k)
      if (MarkerEditing().aMarkerHandles[k].bSelected) return k;
    return -1;
  }
  // The texts drawn at once, with their positions.
  static std::vector<std::pair<std::string, QPointF>> DirectTexts(const Prims& log) {
    std::vector<std::pair<std::string, QPointF>> texts;
    for (const auto& p : log)
      if (p.kind == Kind::Text && p.origin == Origin::Direct) texts.push_back({p.text, p.points[0]});
    return texts;
  }
  // The edit as the press left it, forgotten before the next case (the window's pixels stay).
  void Forget() {
    markertest::ResetMarkerEdit();
    w->ClosePointEditor();
  }

  testkit::GlobalsRestorer keep_;
};

// ---- Grabbing a marker line -----------------------------------------------------------------

TEST_F(LeftButton, APressGrabsTheLineWithinOnePixel) {
  struct Case {
    const char* name;
    int kind;
    float value;
  };
  const Case cases[] = {
      {"left fit limit", kLeftLimitMarker, 6.70f},
      {"right fit limit", kRightLimitMarker, 7.00f},
      {"meniscus", kMeniscusMarker, 5.90f},
      {"lower meniscus bound", kMinMeniscusMarker, 5.80f},
      {"upper meniscus bound", kMaxMeniscusMarker, 6.60f},
      {"bottom", kBottomMarker, 7.20f},
      {"lower bottom bound", kMinBottomMarker, 7.10f},
      {"upper bottom bound", kMaxBottomMarker, 7.30f},
  };
  for (const Case& c : cases) {
    const int line = X(c.value);
    for (int offset : {-2, -1, 0, 1, 2}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(offset));
      Press(line + offset, Y());
      const bool grabs = offset > -2 && offset < 2;
      EXPECT_EQ(Selected(), grabs ? c.kind : -1);
      EXPECT_EQ(MarkerEditing().bMarkerDragging, grabs ? 1 : 0);
      EXPECT_EQ(MarkerEditing().aMarkerHandles[c.kind].nPixelX, line);
      Release(line + offset, Y());
      Forget();
    }
  }
}

TEST_F(LeftButton, OfTwoLinesWithinReachTheEarlierInTheOrderIsGrabbed) {
  // The meniscus 60 pixels away and the reference meniscus where the meniscus was, whatever the
  // buffer-mismatch switches say.
  const auto RefMeniscusAlone = [this](std::uint8_t mismatch) {
    Meniscus = MarkerValueAtPixel(*pDataPlot, X(5.90f) + 60, 1400);
    xBufMeniscusDiff = static_cast<double>(Meniscus) - 5.90;
    bBufferSedCorrection = bBufMeniscusDiff = mismatch;
  };
  struct Case {
    const char* name;
    std::function<void()> place;  // brings two lines within reach of the press at X(5.90)
    int grabbed;
  };
  const Case cases[] = {
      // The left fit limit one pixel right of the meniscus: the limit is tested first.
      {"left limit before meniscus",
       [this] { FitLeftLim = MarkerValueAtPixel(*pDataPlot, X(5.90f) + 1, 1400); }, kLeftLimitMarker},
      // The reference meniscus on the meniscus: the meniscus wins; on its own it is grabbed.
      {"meniscus before reference meniscus", [] { xBufMeniscusDiff = 0; }, kMeniscusMarker},
      {"reference meniscus alone, no buffer mismatch", [&] { RefMeniscusAlone(0); }, kRefMeniscusMarker},
      {"reference meniscus alone, buffer mismatch on", [&] { RefMeniscusAlone(1); }, kRefMeniscusMarker},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install();
    const int x = X(5.90f);
    c.place();
    Press(x, Y());
    EXPECT_EQ(Selected(), c.grabbed);
    Release(x, Y());
    Forget();
  }
}

TEST_F(LeftButton, NoLineIsGrabbedDuringARightButtonBandOrOutsideTheDataPane) {
  const int x = X(5.90f);
  bRightDragging = 1, bZoomBand = 1;
  Press(x, Y());
  EXPECT_EQ(Selected(), -1) << "zoom band";
  Release(x, Y());
  bZoomBand = 0, bRangeBand = 1;
  Press(x, Y());
  EXPECT_EQ(Selected(), -1) << "range band";
  Release(x, Y());
  bRightDragging = bRangeBand = 0;
  for (int y : {PaneTop() - 5, PaneBottom() + 5}) {
    Press(x, y);
    EXPECT_EQ(Selected(), -1) << "row " << y;
    Release(x, y);
  }
  EXPECT_FALSE(MarkerEditing().bMarkerDragging || MarkerEditing().bMarkerEditPending);
}

// ---- Dragging and releasing -----------------------------------------------------------------

TEST_F(LeftButton, TheDraggedLineFollowsThePointerAndWaitsBesideTheConfirmPair) {
  const int from = X(6.70f);
  Press(from, Y());
  ASSERT_EQ(Selected(), kLeftLimitMarker);
  const QImage grabbed = w->BackingImage().copy();
  for (int x : {from + 7, from + 40, from - 30, 1249}) {
    SCOPED_TRACE(x);
    Move(x, Y() + 3);
    // Exactly one inverted column over the pane, at the pointer.
    const auto [changed, inverted] = ChangedColumns(w->BackingImage(), PaneTop() + 60, PaneBottom() - 60);
    ASSERT_EQ(changed, std::vector<int>{x});
    EXPECT_EQ(inverted, std::vector<int>{x});
    EXPECT_EQ(MarkerEditing().nPendingMarkerX, x);
    // The cursor's value lies on that pixel of the data plot.
    EXPECT_EQ(X(xCursorValue), x);
    EXPECT_GT(xCursorValue, 5.85f);
  }
  EXPECT_EQ(FitLeftLim, 6.70f) << "nothing changes before the confirmation";
  Release(1249, Y());
  EXPECT_EQ(MarkerEditing().bMarkerDragging, 0);
  EXPECT_EQ(MarkerEditing().bMarkerEditPending, 1);
  EXPECT_EQ(MarkerEditing().nPendingMarkerX, 1249);
  ASSERT_NE(pConfirmButton, nullptr);
  // Logical x 1249: the pair stands right of the line, 18 pixels high each (or a line of the
  // platform's text with room, when that is more), above and below y.
  const QFontMetrics metrics(QGuiApplication::font());
  EXPECT_EQ(pConfirmButton->nLeft, 1250);
  EXPECT_EQ(pCancelButton->nLeft, 1250);
  const int h = std::max(18, std::max(metrics.height(), 12) + 6);
  EXPECT_EQ(pConfirmButton->nTop, LogicalRow(Y() - 1 - h));
  EXPECT_EQ(pConfirmButton->nBottom, LogicalRow(Y() - 1));
  EXPECT_EQ(pCancelButton->nTop, LogicalRow(Y()));
  EXPECT_EQ(pCancelButton->nBottom, LogicalRow(Y() + h));
  testkit::SaveImage(w->RenderClient(), "left-button-drag-released-1249.png");
  // A second request keeps the pair where it is, with its labels.
  w->ShowConfirmButtons(300, 300);
  EXPECT_EQ(pConfirmButton->nLeft, 1250);
  EXPECT_STREQ(pConfirmButton->pszOffText, "confirm");
  Enter();
  // Dragged past the right limit: the two are exchanged.
  EXPECT_EQ(FitLeftLim, 7.00f);
  EXPECT_NEAR(X(FitRightLim), 1249, 1) << "the limit takes the released line's value";

  // From logical x 1250 on the pair stands left of the line; the question pair is 131 wide, or as
  // wide as its label needs.
  Install();
  Press(X(7.00f), Y());
  Move(1250, Y());
  Release(1250, Y());
  ASSERT_NE(pConfirmButton, nullptr);
  EXPECT_EQ(pConfirmButton->nRight, 1249);
  Esc();

  Install();
  Press(X(5.90f), Y());
  Move(X(5.93f), Y());
  Release(X(5.93f), Y());
  Enter();  // the meniscus asks whether its bounds move along
  ASSERT_NE(pConfirmButton, nullptr);
  EXPECT_STREQ(pConfirmButton->pszOffText, "move fit limits, too?");
  const int wide = pConfirmButton->nRight - pConfirmButton->nLeft + 1;
  EXPECT_GE(wide, 131);
  EXPECT_GE(wide, metrics.horizontalAdvance("move fit limits, too?") + 2 * metrics.averageCharWidth());
  EXPECT_TRUE(wide == 131 || wide <= metrics.horizontalAdvance("move fit limits, too?") +
                                         2 * metrics.averageCharWidth() + 8);
  Esc();
}

TEST_F(LeftButton, ADragReleasedAtThePressGivesNoSlideButAPendingEdit) {
  bMouseSlidingOff = 0;
  testkit::FakeClock clock(0);
  const int x = X(6.70f);
  Press(x, Y());
  Release(x, Y());
  EXPECT_TRUE(std::isfinite(MouseSlide().xSlideVelocity));
  EXPECT_EQ(MouseSlide().xSlideVelocity, 0.0f) << "equal sample times";
  EXPECT_EQ(MarkerEditing().nPendingMarkerX, x);
  EXPECT_EQ(MarkerEditing().bMarkerEditPending, 1);
}

// ---- Routing a press to the buttons -----------------------------------------------------------

TEST_F(LeftButton, ThePairFlashesAndConfirmsOrCancels) {
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "confirm" : "cancel");
    Install();
    PendingDrag(kLeftLimitMarker, 6.50f);
    CScreenButton* pressed = accept ? pConfirmButton : pCancelButton;
    const QPoint at = Centre(pressed);
    const QRect where = Logical(pressed);
    EXPECT_EQ(PixelsOf(where, kFaceOn), 0);
    testkit::FakeClock clock(10);
    testkit::PollScript polls;
    int during = 0;
    polls.At(1, [&] { during = PixelsOf(where, kFaceOn); });
    Click(at.x(), at.y());
    EXPECT_GT(during, 200) << "shown pressed while the edit waits";
    EXPECT_EQ(FitLeftLim, accept ? 6.50f : 6.70f);
    EXPECT_FALSE(Edited());
    EXPECT_EQ(pConfirmButton, nullptr);
    w->RenderClient();
    EXPECT_EQ(PixelsOf(where, kFaceOn), 0) << "then gone";
  }
}

TEST_F(LeftButton, APressBesideThePendingEditOnlyCancelsIt) {
  PendingDrag(kLeftLimitMarker, 6.50f);
  Prims log;
  w->SetDrawLog(&log);
  // On the bottom's line, in the data pane: no grab, no read-out, no point editor.
  Click(X(7.20f), Y());
  w->SetDrawLog(nullptr);
  EXPECT_FALSE(Edited());
  EXPECT_EQ(FitLeftLim, 6.70f);
  EXPECT_EQ(MarkerEditing().bMarkerDragging, 0);
  EXPECT_TRUE(DirectTexts(log).empty());
  EXPECT_EQ(PointEditing().nPointEditScan, 0);
  EXPECT_EQ(pEditScanButton, nullptr);
}

TEST_F(LeftButton, NoiseButtonsFlashAndActOnlyWhenTheirNoiseIsFitted) {
  struct Case {
    const char* name;
    bool removeButton;
    bool scans, ri, ti, realtime;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> none, subtract{"SubtractAllNoiseFromData"}, restore{"RestoreTINoiseToData"};
  const Case cases[] = {
      {"remove: RI fitted", true, true, true, false, false, subtract},
      {"remove: RI and TI fitted", true, true, true, true, false, subtract},
      {"remove: only TI fitted", true, true, false, true, false, none},
      {"remove: no scans", true, false, true, true, false, none},
      {"remove: realtime update", true, true, true, true, true, none},
      {"restore: TI fitted", false, true, false, true, false, restore},
      {"restore: only RI fitted", false, true, true, false, false, none},
      {"restore: no scans", false, false, true, true, false, none},
  };
  const int scans = nScans;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->CreateNoiseButtons(true);
    CScreenButton* button = c.removeButton ? pRemoveNoiseButton : pRestoreTINoiseButton;
    const QPoint at = Centre(button);
    blocalFitRINoise = c.ri, blocalFitTimeIndepNoise = c.ti, bRealtimeUpdate = c.realtime;
    ArmNoise();
    nScans = c.scans ? scans : 0;
    testkit::FakeClock clock(10);
    testkit::PollScript polls;
    int during = 0;
    polls.At(1, [&] { during = PixelsOf(Logical(button), kFaceOn); });
    Prims log;
    w->SetDrawLog(&log);
    Click(at.x(), at.y());
    w->SetDrawLog(nullptr);
    nScans = scans;
    EXPECT_GT(during, 400) << "flashed in every case";
    EXPECT_EQ(PixelsOf(Logical(button), kFaceOn), 0) << "and off again";
    EXPECT_GT(PixelsOf(Logical(button), QColor(200, 200, 200)), 400);
    EXPECT_EQ(button->bOn, 0);
    EXPECT_EQ(NoiseActions(), c.calls);
    // An action draws the data pane again at once.
    EXPECT_EQ(panetest::CountPictures(log, "data plot", Origin::Direct), c.calls.empty() ? 0 : 1);
  }
}

TEST_F(LeftButton, NoiseButtonsStandAboveTheDataPaneAndAreHitAtTheirCentresAtEitherSize) {
  w->CreateNoiseButtons(false);
  EXPECT_EQ(pRemoveNoiseButton->nLeft, 1247);
  EXPECT_EQ(pRemoveNoiseButton->nRight, 1355);
  EXPECT_EQ(pRemoveNoiseButton->nTop, 13);
  EXPECT_EQ(pRemoveNoiseButton->nBottom, 30);
  EXPECT_EQ(pRestoreTINoiseButton->nLeft, 1247);
  EXPECT_EQ(pRestoreTINoiseButton->nRight, 1355);
  EXPECT_EQ(pRestoreTINoiseButton->nTop, 31);
  EXPECT_EQ(pRestoreTINoiseButton->nBottom, 48);
  w->Invalidate();
  testkit::SaveImage(w->RenderClient(), "noise-buttons-1400x1000.png");
  w->DestroyNoiseButtons(false);

  blocalFitRINoise = blocalFitTimeIndepNoise = 1;
  testkit::FakeClock clock(10);
  for (QSize size : {QSize(1400, 1000), QSize(700, 500)}) {
    SCOPED_TRACE(size.width());
    Install(size);
    w->CreateNoiseButtons(true);
    ArmNoise();
    const QPoint remove = Centre(pRemoveNoiseButton), restore = Centre(pRestoreTINoiseButton);
    Click(remove.x(), remove.y());
    Click(restore.x(), restore.y());
    EXPECT_EQ(NoiseActions(), (std::vector<std::string>{"SubtractAllNoiseFromData", "RestoreTINoiseToData"}));
    w->DestroyNoiseButtons(false);
  }
}

TEST_F(LeftButton, APressOnANoiseButtonAlsoCancelsAPendingEdit) {
  blocalFitRINoise = 1;
  w->CreateNoiseButtons(true);
  ArmNoise();
  PendingDrag(kRightLimitMarker, 6.90f);
  testkit::FakeClock clock(10);
  const QPoint at = Centre(pRemoveNoiseButton);
  Click(at.x(), at.y());
  EXPECT_EQ(NoiseActions(), std::vector<std::string>{"SubtractAllNoiseFromData"});
  EXPECT_FALSE(Edited());
  EXPECT_EQ(FitRightLim, 7.00f);
}

// ---- Picking a data point ---------------------------------------------------------------------

class PointPick : public LeftButton {
 protected:
  // Three scans of flat signals 0.2, 0.6 and 1.0 with points 0.05 cm apart, so that the points
  // lie far apart on the screen; residuals of 0.01 k.
  void SetUp() override {
    LeftButton::SetUp();
    panetest::PaneScans setup;
    setup.r0 = 5.85f, setup.r1 = 7.25f, setup.dr = 0.05f;
    setup.meniscus = 5.90f, setup.bottom = 7.20f, setup.left = 6.70f, setup.right = 7.00f;
    setup.signal = [](int k, float) { return 0.2f + 0.4f * static_cast<float>(k - 1); };
    setup.residual = [](int k, int j) { return 0.01f * static_cast<float>(k) * (j % 2 ? 1.0f : -1.0f); };
    Load(setup);
    w->Invalidate();
    before = w->RenderClient();
  }
  // Point i of the scan at time-order position k in a plot: in the plot's units, and the client
  // pixel it is drawn at.
  static QPoint PlotPointAt(const CWINPlot* plot, float* const* values, int k, int i) {
    const int s = pnScanOrder[k];
    return QPoint(plot->MapX(ppScanRadius[s][i]), plot->MapY(values[s][i]));
  }
  QPoint PointAt(const CWINPlot* plot, float* const* values, int k, int i) const {
    const QPoint p = PlotPointAt(plot, values, k, i);
    return canvasmap::PlotPixel(*w, p.x(), p.y());
  }
  static std::string Readout(const char* format, float v) {
    char text[40];
    std::snprintf(text, sizeof text, format, static_cast<double>(v));
    return text;
  }
};

TEST_F(PointPick, APressOnAPointShowsItsRadiusAndSignalAndOpensTheEditor) {
  const int k = 2, i = 9;
  const QPoint p = PointAt(pDataPlot, ppScanSignal, k, i);
  const int s = pnScanOrder[k];
  Prims log;
  w->SetDrawLog(&log);
  Click(p.x(), p.y() + 2);
  w->SetDrawLog(nullptr);
  EXPECT_EQ(PointerReadout().nHitPointIndex, i);
  const auto texts = DirectTexts(log);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].first, Readout("r = %1.4f    ", ppScanRadius[s][i]));
  EXPECT_EQ(texts[0].second, QPointF(10, 50));
  EXPECT_EQ(texts[1].first, Readout("a = %1.4f    ", ppScanSignal[s][i]));
  EXPECT_EQ(texts[1].second, QPointF(10, 70));
  EXPECT_EQ(texts[0].first, "r = 6.2500    ");
  EXPECT_EQ(texts[1].first, "a = 0.6000    ");
  EXPECT_EQ(PointEditing().nPointEditScan, k);
  EXPECT_EQ(PointEditing().nPointEditPoint, i);
  EXPECT_NE(pEditScanButton, nullptr);
  const QImage shown = w->BackingImage().copy();
  testkit::SaveImage(shown, "point-pick-readout.png");

  // Four pixels away is a miss: blanks over the read-out, which is gone.
  log.clear();
  w->SetDrawLog(&log);
  Click(p.x(), p.y() + 4);
  w->SetDrawLog(nullptr);
  EXPECT_EQ(PointerReadout().nHitPointIndex, 0);
  const auto blanks = DirectTexts(log);
  ASSERT_EQ(blanks.size(), 2u);
  EXPECT_EQ(blanks[0], std::make_pair(std::string(14, ' '), QPointF(10, 50)));
  EXPECT_EQ(blanks[1], std::make_pair(std::string(14, ' '), QPointF(10, 70)));
  EXPECT_EQ(PointEditing().nPointEditScan, 0);
  EXPECT_EQ(pEditScanButton, nullptr);
  // Every pixel the read-out darkened is light again.
  const QImage cleared = w->BackingImage();
  int readout = 0, left = 0;
  for (int y = 40; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      if (qGray(shown.pixel(x, y)) >= 128 || qGray(before.pixel(x, y)) < 128) continue;
      ++readout;
      left += qGray(cleared.pixel(x, y)) < 128;
    }
  EXPECT_GT(readout, 50) << "the read-out was there";
  EXPECT_EQ(left, 0);
}

TEST_F(PointPick, APickWhileTheEditorIsOpenClosesItFirst) {
  for (bool hit : {true, false}) {
    SCOPED_TRACE(hit ? "on a point" : "beside the points");
    // An open editor: its "cancel" away from the points, the pixels under it saved.
    pPointCancelButton = new CScreenButton();
    pPointCancelButton->SetRect(700, 200, 718, 300);
    pPointCancelButton->SetTexts("cancel", 6, "cancel", 6);
    pPointCancelButton->Render();
    pPointCancelButton->SaveBackground(*w);
    pPointCancelButton->Show(*w);
    PointEditing().nPointEditScan = 1;
    const QPoint p = PointAt(pDataPlot, ppScanSignal, 1, 12);
    testkit::FakeClock clock(10);
    Click(p.x(), p.y() + (hit ? 1 : 40));
    // The old "cancel" is gone; a hit opens the editor again at the point.
    EXPECT_EQ(PointEditing().nPointEditScan, hit ? 1 : 0);
    if (hit) {
      ASSERT_NE(pPointCancelButton, nullptr);
      EXPECT_NE(pPointCancelButton->nTop, 700);
      EXPECT_EQ(PointEditing().nPointEditPoint, 12);
    } else {
      EXPECT_EQ(pPointCancelButton, nullptr);
    }
    w->ClosePointEditor();
  }
}

TEST_F(PointPick, AMissInTheDataPaneTriesTheResiduals) {
  ASSERT_NE(pResidualPlot, nullptr);
  // The residual pane shows the fit limits' range, 6.70 .. 7.00 cm: point 20 lies at 6.80 cm.
  const int k = 3, i = 20;
  const QPoint p = PointAt(pResidualPlot, ppScanResidual, k, i);
  const int s = pnScanOrder[k];
  Click(p.x() + 2, p.y());
  EXPECT_EQ(PointerReadout().nHitPointIndex, i);
  EXPECT_EQ(PointerReadout().szReadout1, Readout("r = %1.4f    ", ppScanRadius[s][i]));
  EXPECT_EQ(PointerReadout().szReadout2, Readout("a = %1.4f    ", ppScanSignal[s][i]));
  EXPECT_EQ(PointEditing().nPointEditScan, k);
  EXPECT_EQ(PointEditing().nPointEditPoint, i);
}

TEST_F(PointPick, HitTestsAreStrictBoxesOfThreePixels) {
  const QPoint p = PlotPointAt(pDataPlot, ppScanSignal, 1, 5);
  const int s = pnScanOrder[1];
  struct Case {
    int dx, dy;
    bool hit;
  };
  for (const Case& c : {Case{0, 0, true}, Case{2, 2, true}, Case{-2, -2, true}, Case{3, 0, false},
                        Case{0, -3, false}, Case{0, 4, false}}) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    EXPECT_EQ(HitDataPoint(s, static_cast<float>(p.x() + c.dx), static_cast<float>(p.y() + c.dy), 3, 3),
              c.hit);
    EXPECT_EQ(PointerReadout().nHitPointIndex, c.hit ? 5 : 0);
  }
}

// ---- The scan-name label ------------------------------------------------------------------------

TEST_F(LeftButton, TheScanNameLabelNamesTheFileInTheScansColour) {
  const int k = 2, s = pnScanOrder[k];
  std::snprintf(ppScanFileName[s], kPathChars, "%s", "/data/run 7/00012.RA1");
  const QImage clean = w->RenderClient();
  w->ShowScanNameButton(k, 400, 300);
  ASSERT_NE(pScanNameButton, nullptr);
  EXPECT_STREQ(pScanNameButton->pszOffText, "00012.RA1");
  EXPECT_EQ(ScanNameLabel().nScanNameShown, k);
  // Right of the pointer, its lower edge a pixel above it: 9 characters of 8 units and 5.
  EXPECT_EQ(pScanNameButton->nLeft, 401);
  EXPECT_EQ(pScanNameButton->nRight, 401 + 9 * 8 + 5);
  EXPECT_EQ(pScanNameButton->nBottom, LogicalRow(299));
  const QImage img = w->BackingImage().copy();
  testkit::SaveImage(img, "scan-name-label.png");
  const QColor frame = platform::ColorFromRef(ScanColor(k));
  int framePixels = 0;
  for (int x = 398; x <= 404; ++x) framePixels += img.pixelColor(x, 290) == frame;
  EXPECT_GT(framePixels, 0) << "framed in the scan's colour";

  // The same scan at another place: nothing changes.
  w->ShowScanNameButton(k, 900, 600);
  EXPECT_EQ(ScanNameLabel().nScanNameX, 400);
  EXPECT_EQ(pScanNameButton->nLeft, 401);
  w->DestroyScanNameButton();
  EXPECT_EQ(pScanNameButton, nullptr);
  EXPECT_EQ(ScanNameLabel().nScanNameShown, 0);
  EXPECT_EQ(w->BackingImage(), clean) << "the pixels under it are back";

  // From logical x 1300 on the label stands left of the pointer.
  w->ShowScanNameButton(1, 1300, 300);
  EXPECT_EQ(pScanNameButton->nRight, 1299);
  w->DestroyScanNameButton();
}

// ---- Guards -----------------------------------------------------------------------------------

TEST_F(LeftButton, ASidePlotIgnoresTheButtonAndABusyRunOnlyAsksToStop) {
  const int x = X(5.90f);
  bSidePlotShown = 1;
  Prims log;
  w->SetDrawLog(&log);
  Click(x, Y());
  EXPECT_FALSE(MarkerEditing().bMarkerDragging || MarkerEditing().bMarkerEditPending);
  EXPECT_TRUE(log.empty());
  bSidePlotShown = 0;
  for (auto* busy : {&w->bRunActive, &w->bFitActive}) {
    *busy = 1;
    bStopRequest = 0;
    testkit::Drag(*w, QPoint(x, Y()), QPoint(x + 50, Y()));
    EXPECT_EQ(bStopRequest, 1);
    EXPECT_FALSE(MarkerEditing().bMarkerDragging || MarkerEditing().bMarkerEditPending || Selected() >= 0);
    *busy = 0;
  }
  w->SetDrawLog(nullptr);
  EXPECT_TRUE(log.empty());
  bStopRequest = 0;
}

// ---- Sliding ------------------------------------------------------------------------------------

TEST_F(LeftButton, AFlickedMeniscusSlidesAndWaitsAtItsEnd) {
  bMouseSlidingOff = 0;
  bMouseBouncing = 1;
  testkit::FakeClock clock(0);
  const int x0 = X(5.90f);
  Press(x0, Y());
  ASSERT_EQ(Selected(), kMeniscusMarker);
  // 10 pixels every 10 ms: 1000 pixels per second.
  int x = x0;
  for (int k = 1; k <= 6; ++k) {
    clock.Advance(10);
    x += 10;
    Move(x, Y());
  }
  clock.Advance(10);
  x += 10;
  // The slide's waits need a clock that moves; the release's sample reads it once (1 ms).
  clock.Advance(-1);
  clock.SetStep(1);
  testkit::PollScript polls;
  std::vector<std::pair<int, std::vector<int>>> seen;  // the line's place and the inverted columns
  for (int poll : {3, 40, 200}) {
    polls.At(poll, [&] {
      const auto [changed, inverted] = ChangedColumns(w->BackingImage(), PaneTop() + 60, PaneBottom() - 60);
      seen.push_back({MarkerEditing().nPendingMarkerX, changed});
    });
  }
  Release(x, Y());
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& [at, changed] : seen) EXPECT_EQ(changed, std::vector<int>{at}) << "one line, where it is";
  EXPECT_GT(seen[1].first, x) << "it slid on";
  // About 1000 px/s against 2000 px/s^2 of friction: 300 pixels in steps rounded up, 250 without.
  EXPECT_GE(MarkerEditing().nPendingMarkerX, x + 200);
  EXPECT_LE(MarkerEditing().nPendingMarkerX, x + 302);
  EXPECT_EQ(MarkerEditing().bMarkerEditPending, 1);
  ASSERT_NE(pConfirmButton, nullptr);
  EXPECT_EQ(pConfirmButton->nLeft, MarkerEditing().nPendingMarkerX + 1) << "the pair at the end of the slide";
  testkit::SaveImage(w->RenderClient(), "meniscus-slid.png");
  const int end = MarkerEditing().nPendingMarkerX;
  Enter();
  EXPECT_NEAR(X(Meniscus), end, 1) << "confirmed where it came to rest";
}

}  // namespace
