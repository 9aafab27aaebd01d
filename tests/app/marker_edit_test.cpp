// Confirming and cancelling a marker edit: what a confirmed marker does to its neighbours (a table
// from one fixture), the bounds question of the meniscus and the bottom and the lines the user
// sees afterwards at two client sizes, the cancel, the slide of a released marker along a fixed
// path, and the M* screen, where no question is asked.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/mouse_sliding.h"
#include "numerics/nrutil.h"
#include "platform/core/interrupt.h"
#include "plot/client_pixels.h"
#include "tests/app/marker_edit_fixture.h"
#include "tests/plot/plot_test_util.h"

namespace {

using markertest::kBlue;
using markertest::kGreen;
using markertest::kRed;
using markertest::Prims;
using Kind = platform::Primitive::Kind;
using Origin = platform::Primitive::Origin;

// A missing button and a button without a text both read as an empty string, so a wrong state
// fails the comparison instead of dereferencing null.
std::string Text(const CScreenButton* b) { return b && b->pszOffText ? b->pszOffText : ""; }

// The cases below count on the values the fixture installs: meniscus 5.90 with bounds 5.80 and
// 6.60, fit limits 6.70 and 7.00, bottom 7.20 with bounds 7.10 and 7.30. Change one of them and
// the expected neighbours and slide walls change with it.
class MarkerEdit : public markertest::MarkerEditTest {};

// ---- The meniscus and its bounds question ---------------------------------------------------

TEST_F(MarkerEdit, ConfirmedMeniscusAsksToMoveItsBoundsAlong) {
  // Two client sizes, because the buttons and lines are placed in pixels that are scaled from the
  // plot's own coordinates, and both must still match after the scaling.
  for (QSize size : {QSize(1400, 1000), QSize(700, 500)}) {
    SCOPED_TRACE(size.width());
    for (bool moveBounds : {true, false}) {
      Install(size);
      // The drag ends with the edit pending and the first pair of buttons shown; their place is
      // noted before Enter, because the question replaces them.
      PendingDrag(kMeniscusMarker, 5.95f);
      ASSERT_EQ(Text(pConfirmButton), "confirm");
      const int firstLeft = pConfirmButton->nLeft, firstTop = pConfirmButton->nTop;
      const int cancelTop = pCancelButton->nTop, cancelBottom = pCancelButton->nBottom;
      Enter();
      EXPECT_FLOAT_EQ(Meniscus, 5.95f);
      // The meniscus moved from 5.90 to 5.95, so both bounds are offered the same shift of 0.05:
      // 5.80 becomes 5.85 and 6.60 becomes 6.65. Until the question is answered the shifted pair
      // is held apart from MINMENISCUS and MAXMENISCUS.
      EXPECT_NEAR(MarkerEditing().xShiftedBoundLow, 5.85f, 1e-6);
      EXPECT_NEAR(MarkerEditing().xShiftedBoundHigh, 6.65f, 1e-6);
      EXPECT_FLOAT_EQ(MINMENISCUS, 5.80f) << "the bounds wait for the question";
      EXPECT_FLOAT_EQ(MAXMENISCUS, 6.60f);
      EXPECT_EQ(bChangedSinceRun, 1);
      // The question stands where the confirm pair stood.
      ASSERT_TRUE(pConfirmButton && pCancelButton);
      EXPECT_EQ(Text(pConfirmButton), "move fit limits, too?");
      EXPECT_EQ(Text(pCancelButton), "cancel");
      EXPECT_EQ(pConfirmButton->nLeft, firstLeft);
      EXPECT_EQ(pConfirmButton->nTop, firstTop);
      EXPECT_EQ(pCancelButton->nTop, cancelTop);
      EXPECT_EQ(pCancelButton->nBottom, cancelBottom);
      // The edit is still pending after the first Enter, now with bMoveBounds set on the marker's
      // handle: that is the state in which the next Enter or Esc answers the question rather than
      // the move.
      EXPECT_EQ(MarkerEditing().bMarkerEditPending, 1);
      EXPECT_EQ(MarkerEditing().aMarkerHandles[kMeniscusMarker].bMoveBounds, 1);
      EXPECT_EQ(MarkerEditing().bAskMoveBounds, 0);
      // The red line stands at the new meniscus, over the whole data pane, and not at the old one.
      const QImage img = w->RenderClient();
      if (moveBounds)
        testkit::SaveImage(img, "meniscus-bounds-question-" + std::to_string(size.width()) + ".png");
      EXPECT_TRUE(Column(img, X(5.95f), kRed, PaneTop(), PaneBottom() - 1));
      EXPECT_EQ(RowsOf(img, X(5.90f), kRed), 0);

      // Cleared so that the check after the second Enter shows that moving the bounds marks a
      // change by itself, apart from the mark the meniscus already left.
      bChangedSinceRun = 0;
      if (moveBounds) {
        Enter();
        EXPECT_NEAR(MINMENISCUS, 5.85f, 1e-6);
        EXPECT_NEAR(MAXMENISCUS, 6.65f, 1e-6);
        EXPECT_EQ(bChangedSinceRun, 1);
      } else {
        // Esc here declines only the bounds. The meniscus was confirmed by the first Enter, so it
        // keeps 5.95 in both branches.
        Esc();
        EXPECT_FLOAT_EQ(MINMENISCUS, 5.80f);
        EXPECT_FLOAT_EQ(MAXMENISCUS, 6.60f);
      }
      EXPECT_FLOAT_EQ(Meniscus, 5.95f);
      EXPECT_FALSE(Edited());
      EXPECT_EQ(pConfirmButton, nullptr);
      EXPECT_EQ(pCancelButton, nullptr);
    }
  }
}

// ---- What a confirmed marker does to its neighbours -------------------------------------------

TEST_F(MarkerEdit, ConfirmedMarkerKeepsItsNeighboursConsistent) {
  // Each check reads the global fit values after the confirmation, so it captures nothing and can
  // be stored in the table before any case has run.
  struct Case {
    const char* name;
    int kind;
    float x;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"lower meniscus bound past the upper one", kMinMeniscusMarker, 6.70f,
       [] {
         // The lower bound dropped at 6.70 lies above the upper one at 6.60, so the two change
         // places. The meniscus at 5.90 is then below the new lower bound and is raised to 6.60.
         EXPECT_FLOAT_EQ(MINMENISCUS, 6.60f) << "exchanged";
         EXPECT_FLOAT_EQ(MAXMENISCUS, 6.70f);
         EXPECT_FLOAT_EQ(Meniscus, 6.60f) << "the meniscus follows its lower bound";
       }},
      {"upper meniscus bound below the meniscus", kMaxMeniscusMarker, 5.85f,
       [] {
         EXPECT_FLOAT_EQ(MAXMENISCUS, 5.85f);
         EXPECT_FLOAT_EQ(MINMENISCUS, 5.80f);
         EXPECT_FLOAT_EQ(Meniscus, 5.85f) << "pulled down to it";
       }},
      {"left limit past the right one", kLeftLimitMarker, 7.05f,
       [] {
         // Dropped at 7.05, past the right limit at 7.00, the pair is put in order first: 7.00 on
         // the left and 7.05 on the right. Clamping before the exchange would work on limits in
         // the wrong order.
         EXPECT_FLOAT_EQ(FitLeftLim, 7.00f) << "exchanged before the clamps";
         EXPECT_FLOAT_EQ(FitRightLim, 7.05f);
       }},
      {"meniscus beyond its upper bound", kMeniscusMarker, 6.65f,
       [] {
         EXPECT_FLOAT_EQ(Meniscus, 6.65f);
         // The upper bound is pushed just past the meniscus, 6.65 plus 0.002, while the bottom's
         // upper bound in the next case lands exactly on the bottom.
         EXPECT_NEAR(MAXMENISCUS, 6.652f, 1e-6);
         EXPECT_FLOAT_EQ(FitLeftLim, 6.70f);
       }},
      {"bottom beyond its upper bound", kBottomMarker, 7.35f,
       [] {
         EXPECT_FLOAT_EQ(Bottom, 7.35f);
         EXPECT_FLOAT_EQ(MAXBOTTOM, 7.35f) << "no margin";
       }},
      {"right limit beyond the bottom", kRightLimitMarker, 7.25f,
       [] {
         // The limit dropped at 7.25 is past the bottom at 7.20; it is brought back to the bottom
         // and then 0.01 further in, which gives 7.19. The lower bottom bound has to end between
         // the two, from 7.19 to 7.20.
         EXPECT_NEAR(FitRightLim, 7.19f, 1e-6) << "the bottom, then 0.01 inside it";
         EXPECT_LE(MINBOTTOM, Bottom) << "a lower bound never above its bottom";
         EXPECT_GE(MINBOTTOM, FitRightLim);
       }},
      {"left limit just beyond the meniscus", kLeftLimitMarker, 5.9005f,
       [] {
         // The limit is only 0.0005 past the meniscus at 5.90. The upper meniscus bound, 6.60
         // before, has to give way but stops 0.0001 above the meniscus, and the limit itself is
         // pushed out to 5.91.
         EXPECT_NEAR(MAXMENISCUS, 5.9001f, 1e-6) << "an upper bound never below its meniscus";
         EXPECT_NEAR(FitLeftLim, 5.91f, 1e-6) << "the clamp: 0.01 inside the meniscus";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Installed anew for each case, because a confirmation changes several neighbours at once and
    // the next case counts on the starting values.
    Install();
    PendingDrag(c.kind, c.x);
    Enter();
    c.check();
    EXPECT_EQ(bChangedSinceRun, 1);
    // A confirmed edit releases its handle and resets the cursor value, so no marker remains
    // selected for a later key to act on.
    EXPECT_EQ(MarkerEditing().aMarkerHandles[c.kind].bSelected, 0);
    EXPECT_EQ(xCursorValue, 0);
    // The fit vector holds the confirmed meniscus and bottom.
    EXPECT_FLOAT_EQ(pFitParams[13], Meniscus);
    EXPECT_FLOAT_EQ(pFitParams[14], Bottom);
  }
}

TEST_F(MarkerEdit, ARightLimitBeyondTheBottomLeavesTheBottomLineAndNoGreenOne) {
  Prims log;
  w->SetDrawLog(&log);
  PendingDrag(kRightLimitMarker, 7.25f);
  // The drag has already drawn lines at 7.25; clearing the log leaves only what the confirmation
  // draws, which is what the order below is about.
  log.clear();
  Enter();
  const QImage img = w->RenderClient();
  testkit::SaveImage(img, "right-limit-beyond-bottom.png");
  EXPECT_EQ(RowsOf(img, X(7.25f), kGreen), 0);
  EXPECT_TRUE(Column(img, X(7.20f), kBlue, PaneTop(), PaneBottom() - 1));
  // The limit's line was drawn at 7.25, erased there when the limit moved onto the bottom, and the
  // bottom's line was drawn again.
  auto last = [&](int x, QColor colour) {
    // Gives the index of the last direct line of that colour at that pixel column, or -1 if there
    // is none. Only the last one matters, since a later line covers an earlier one in the same
    // column.
    int found = -1;
    for (int i = 0; i < static_cast<int>(log.size()); ++i) {
      const auto& p = log[i];
      if (p.kind == Kind::Line && p.origin == Origin::Direct && p.points[0].x() == x && p.color == colour)
        found = i;
    }
    return found;
  };
  const int green = last(X(7.25f), kGreen), white = last(X(7.25f), markertest::kWhite),
            blue = last(X(7.20f), kBlue);
  // The order of the log is the proof: green must have been drawn at all, white must come after it
  // at 7.25, and the blue bottom line must come after the erasing. With the first two swapped the
  // green line would remain on the pane.
  EXPECT_GT(green, -1);
  EXPECT_GT(white, green);
  EXPECT_GT(blue, white);
  w->SetDrawLog(nullptr);
}

TEST_F(MarkerEdit, UnsetMarkersGetNoLine) {
  // Without bottom bounds, a confirmed left limit draws the two meniscus bounds only.
  MINBOTTOM = MAXBOTTOM = 0;
  Prims log;
  w->SetDrawLog(&log);
  // A left limit at 6.5 is below the upper meniscus bound at 6.60, so the confirmation may move
  // that bound. The checks below therefore compare with MAXMENISCUS as it is afterwards as well as
  // with 6.60.
  PendingDrag(kLeftLimitMarker, 6.5f);
  log.clear();
  Enter();
  w->SetDrawLog(nullptr);
  EXPECT_FLOAT_EQ(FitLeftLim, 6.5f);
  EXPECT_EQ(MINBOTTOM, 0);
  EXPECT_EQ(MAXBOTTOM, 0);
  // The columns of the grey lines in drawing order, with repeats in a row dropped, so a line made
  // of several pieces counts once.
  std::vector<int> bounds;
  for (const auto& p : log)
    if (p.kind == Kind::Line && p.origin == Origin::Direct && p.color == markertest::kGrey &&
        (bounds.empty() || bounds.back() != p.points[0].x()))
      bounds.push_back(static_cast<int>(p.points[0].x()));
  // The pane's repaint draws the bounds as they were, the confirmation those it keeps.
  for (int x : bounds) EXPECT_TRUE(x == X(5.80f) || x == X(6.60f) || x == X(MAXMENISCUS)) << x;
  EXPECT_NE(std::find(bounds.begin(), bounds.end(), X(MAXMENISCUS)), bounds.end());
}

// ---- Cancelling -----------------------------------------------------------------------------

TEST_F(MarkerEdit, CancelLeavesEveryValueAndPutsTheLineBack) {
  // All eight markers are dragged to the same place, 7.05, which is none of the installed values;
  // a value that took over the drag would therefore show.
  const int kinds[] = {kMeniscusMarker,    kBottomMarker,      kLeftLimitMarker, kRightLimitMarker,
                       kMinMeniscusMarker, kMaxMeniscusMarker, kMinBottomMarker, kMaxBottomMarker};
  for (int kind : kinds) {
    SCOPED_TRACE(kind);
    Install();
    // Both arrays list the values in the same order, so the index k printed on failure names the
    // value that changed. They are compared exactly, because a cancel must write nothing back that
    // was rounded on the way.
    const float values[] = {Meniscus,    Bottom,      FitLeftLim, FitRightLim,
                            MINMENISCUS, MAXMENISCUS, MINBOTTOM,  MAXBOTTOM};
    PendingDrag(kind, 7.05f);
    Esc();
    const float after[] = {Meniscus,    Bottom,      FitLeftLim, FitRightLim,
                           MINMENISCUS, MAXMENISCUS, MINBOTTOM,  MAXBOTTOM};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(after[k], values[k]) << k;
    EXPECT_FALSE(Edited());
    EXPECT_EQ(bChangedSinceRun, 0);
    EXPECT_EQ(pConfirmButton, nullptr);
    // The pane as it was: no cursor line, no pair, every line at its value.
    const QImage img = w->RenderClient();
    // The column where the marker was released, then those of the meniscus, the bottom and the two
    // limits. Comparing each pixel with the picture taken before catches a remnant of the cursor
    // line as well as a marker line that was not redrawn.
    for (int x : {X(7.05f), X(5.90f), X(7.20f), X(6.70f), X(7.00f)})
      for (int y = PaneTop(); y < PaneBottom(); ++y)
        ASSERT_EQ(img.pixelColor(x, y), before.pixelColor(x, y)) << x << "," << y;
  }
}

// ---- Sliding ------------------------------------------------------------------------------------

// A fixed path of five steps of 10 ms, 12 pixels apart from the start, as the slide's source;
// the walls it was given are recorded.
class FixedSlidePath {
 public:
  FixedSlidePath() {
    // The source captures this object, so it may be installed only as long as the object lives;
    // the destructor puts the former source back.
    previous_ = SetSlidePathSource(
        [this](int lower, int upper, int start, int** positions, float** delays, int* count) {
          walls.push_back({lower, upper});
          *count = 5;
          *positions = ivector(1, 5);
          *delays = vector(1, 5);
          for (int k = 1; k <= 5; ++k) (*positions)[k] = start + 12 * k, (*delays)[k] = 0.01f;
          return true;
        });
  }
  ~FixedSlidePath() { SetSlidePathSource(previous_); }
  std::vector<std::pair<int, int>> walls;

 private:
  SlidePathSource previous_;
};

// Presses a key at the first poll after the slide has reached the pixel x.
class KeyAtPixel {
 public:
  KeyAtPixel(TXLAWindow& w, int x, Qt::Key key, QString text) {
    // The former pump is kept, both to be called from the new one and to be put back at the end.
    previous_ = platform::CurrentEventPump();
    platform::SetEventPump([this, &w, x, key, text] {
      // Marked as pressed before the key is sent, so that a poll made while the key is being
      // handled does not send it a second time.
      if (!pressed_ && MarkerEditing().nPendingMarkerX == x) {
        pressed_ = true;
        testkit::PressKey(w, key, Qt::NoModifier, text);
      }
      // The former pump still runs at each poll, with or without a key, so its own work goes on
      // during the slide.
      if (previous_) previous_();
    });
  }
  ~KeyAtPixel() { platform::SetEventPump(previous_); }

 private:
  platform::EventPump previous_;
  bool pressed_ = false;
};

// The fixed path and the fake clock belong to the fixture, so both are in place before a test body
// runs and the path source is restored after each test.
class MarkerSlide : public markertest::MarkerEditTest {
 protected:
  static constexpr int kSlideCommand = 64999;
  // The released meniscus at 5.95 slides, as the left button's release starts it (inside a
  // handler, with no edit pending yet).
  void Release(int kind, float v) {
    PendingDrag(kind, v);
    MarkerEditing().bMarkerEditPending = 0;
    // The pixel of the release is kept as the origin from which Step computes each expected
    // position.
    start = MarkerEditing().nPendingMarkerX;
    // SlideMarker is called from inside a command handler, through an id bound for this one call,
    // and so runs nested in the window's handling as it does on a real release.
    w->BindCommand(kSlideCommand, [this] { w->SlideMarker(); });
    w->SendCommand(kSlideCommand);
    w->UnbindCommand(kSlideCommand);
  }
  // Must use the same spacing as FixedSlidePath: with a start of 400, Step(2) is 424.
  int Step(int k) const { return start + 12 * k; }
  int start = 0;
  testkit::FakeClock clock;
  FixedSlidePath path;
};

TEST_F(MarkerSlide, ThePathIsPlayedUntilAKeyStopsIt) {
  struct Case {
    const char* name;
    Qt::Key key;  // Qt::Key_unknown: none
    QString text;
    int stopsAt;  // the last step played
    bool endedByKey;
  };
  // A key pressed after step 2 stops the slide there in each case. A plain letter only stops it
  // and leaves the edit to be confirmed; Tab, Enter and Esc also end the edit, which
  // bSlideEndedByKey reports.
  const Case cases[] = {
      {"no key", Qt::Key_unknown, "", 5, false},
      {"any key before step 3", Qt::Key_A, "a", 2, false},
      {"Tab before step 3", Qt::Key_Tab, "\t", 2, true},
      {"Enter before step 3", Qt::Key_Return, "\r", 2, true},
      {"Esc before step 3", Qt::Key_Escape, "\x1b", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install();
    Prims log;
    w->SetDrawLog(&log);
    {
      std::unique_ptr<KeyAtPixel> key;
      // Two steps of 12 pixels make 24, so the key comes at the first poll after step 2 is on the
      // screen. The object has to exist before Release, because the whole slide runs inside that
      // call.
      if (c.key != Qt::Key_unknown) key = std::make_unique<KeyAtPixel>(*w, X(5.95f) + 24, c.key, c.text);
      Release(kMeniscusMarker, 5.95f);
    }
    w->SetDrawLog(nullptr);
    // One inverted line per step played, each erasing the one before.
    std::vector<int> drawn;
    for (const auto& p : log)
      if (p.kind == Kind::Line && p.rop == platform::R2_NOT)
        drawn.push_back(static_cast<int>(p.points[0].x()));
    // Stopped after step 2 with a start of 400, the list is 400, 400, 412, 412, 424: the release's
    // line, then for each step the old line inverted away and the new one drawn. Drawing with
    // R2_NOT twice in one column restores the pixels, so a missing entry would leave a line
    // behind.
    std::vector<int> expected = {start};  // the release's line
    for (int k = 1; k <= c.stopsAt; ++k) {
      expected.push_back(k == 1 ? start : Step(k - 1));
      expected.push_back(Step(k));
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(MarkerEditing().bSlideEndedByKey, c.endedByKey ? 1 : 0);
    // The value is computed back from the pixel of the last step, since the slide moves in whole
    // pixels and the confirmed value is the one belonging to that pixel.
    const float stepValue = MarkerValueAtPixel(*pDataPlot, Step(c.stopsAt), w->fClientWidth);
    if (c.key == Qt::Key_Escape) {
      EXPECT_FLOAT_EQ(Meniscus, 5.90f) << "cancelled";
      EXPECT_FALSE(Edited());
    } else if (c.endedByKey) {
      EXPECT_FLOAT_EQ(Meniscus, stepValue) << "confirmed where the line stood";
      EXPECT_EQ(MarkerEditing().aMarkerHandles[kMeniscusMarker].bMoveBounds, 1)
          << "the bounds question follows";
    } else {
      // Still to be confirmed, at the last step.
      EXPECT_EQ(MarkerEditing().nPendingMarkerX, Step(c.stopsAt));
      EXPECT_FLOAT_EQ(xCursorValue, stepValue);
      EXPECT_EQ(MarkerEditing().aMarkerHandles[kMeniscusMarker].bSelected, 1);
      EXPECT_FLOAT_EQ(Meniscus, 5.90f);
    }
  }
}

TEST_F(MarkerSlide, EachMarkerSlidesBetweenItsNeighbours) {
  struct Case {
    int kind;
    float lower, upper;  // 0: the plot's frame
  };
  // The walls are the nearest neighbours the marker may not pass, not its own bounds: the meniscus
  // runs from the frame to the lower bottom bound at 7.10, past its own upper bound at 6.60, while
  // the left limit is held between 6.60 and the right limit at 7.00.
  const Case cases[] = {
      {kMeniscusMarker, 0, 7.10f},        {kRefMeniscusMarker, 0, 7.10f},    {kBottomMarker, 6.60f, 0},
      {kLeftLimitMarker, 6.60f, 7.00f},   {kRightLimitMarker, 6.70f, 7.10f}, {kMinMeniscusMarker, 0, 6.60f},
      {kMaxMeniscusMarker, 5.80f, 6.70f}, {kMinBottomMarker, 7.00f, 7.30f},  {kMaxBottomMarker, 7.10f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Install();
    const int left = ClientPixelX(pDataPlot->nLeft, w->fClientWidth);
    const int right = ClientPixelX(pDataPlot->nRight, w->fClientWidth);
    path.walls.clear();
    Release(c.kind, 6.85f);
    // Exactly one path is asked for per release; the size is asserted because the wall is then
    // read by index.
    ASSERT_EQ(path.walls.size(), 1u);
    EXPECT_EQ(path.walls[0].first, c.lower == 0 ? left : X(c.lower));
    EXPECT_EQ(path.walls[0].second, c.upper == 0 ? right : X(c.upper));
  }
}

TEST_F(MarkerSlide, AReleaseOutsideThePlotFrameStartsNoSlide) {
  const int right = ClientPixelX(pDataPlot->nRight, w->fClientWidth);
  // One pixel beyond either edge of the frame, the nearest positions that must not slide.
  for (int x : {right + 1, ClientPixelX(pDataPlot->nLeft, w->fClientWidth) - 1}) {
    Install();
    path.walls.clear();
    // The state of a released marker is set by hand instead of by a drag, so that the pending
    // pixel can lie outside the frame.
    MarkerEditing().aMarkerHandles[kBottomMarker].bSelected = 1;
    bCursorShown = 1;
    MarkerEditing().nPendingMarkerX = x;
    const QImage shown = w->RenderClient();
    w->BindCommand(kSlideCommand, [this] { w->SlideMarker(); });
    w->SendCommand(kSlideCommand);
    EXPECT_TRUE(path.walls.empty()) << "no path asked for";
    EXPECT_EQ(MarkerEditing().nPendingMarkerX, x) << "the edit stays where it was released";
    EXPECT_EQ(MarkerEditing().aMarkerHandles[kBottomMarker].bSelected, 1);
    EXPECT_EQ(MarkerEditing().bSlideEndedByKey, 0);
    // The whole client picture is compared, so a cursor line drawn or erased without a slide would
    // also be found.
    EXPECT_EQ(w->RenderClient(), shown);
  }
  // Right on the frame's edge it slides.
  Install();
  path.walls.clear();
  MarkerEditing().aMarkerHandles[kBottomMarker].bSelected = 1;
  // The edge pixel itself still belongs to the frame; together with right + 1 above this fixes the
  // comparison as inclusive.
  MarkerEditing().nPendingMarkerX = right;
  w->BindCommand(kSlideCommand, [this] { w->SlideMarker(); });
  w->SendCommand(kSlideCommand);
  EXPECT_EQ(path.walls.size(), 1u);
}

TEST_F(MarkerSlide, WithoutAPathNothingMoves) {
  SetSlidePathSource(nullptr);  // sliding is off: the real source has no path
  // The marker stays at the pixel of its release and keeps the value of the drag, so the user can
  // still confirm it there.
  Release(kMeniscusMarker, 5.95f);
  EXPECT_EQ(MarkerEditing().nPendingMarkerX, start);
  EXPECT_FLOAT_EQ(xCursorValue, 5.95f);
}

// ---- The M* screen ------------------------------------------------------------------------------

TEST_F(MarkerEdit, OnTheMStarScreenAConfirmedMeniscusAsksNothingAndStaysPendingUntilEsc) {
  // The same sequence is run with bMStarData off and on, since the outcome must not depend on it.
  for (std::uint8_t multi : {0, 1}) {
    SCOPED_TRACE(int(multi));
    Install();
    bMStarScreen = 1;
    bMStarData = multi;
    // The counter is read before the drag because only its increase counts; what earlier tests or
    // Install added is left out.
    const int recomputes = nMStarRecomputes;
    PendingDrag(kMeniscusMarker, 5.95f);
    Enter();
    EXPECT_FLOAT_EQ(Meniscus, 5.95f);
    EXPECT_FLOAT_EQ(MINMENISCUS, 5.80f) << "no bounds on the M* screen";
    EXPECT_FLOAT_EQ(MAXMENISCUS, 6.60f);
    EXPECT_EQ(pConfirmButton, nullptr) << "no question";
    EXPECT_EQ(pCancelButton, nullptr);
    // The edit stays pending with bMoveBounds set although no buttons are shown, so it is Esc, and
    // not an answer to a question, that ends it.
    EXPECT_EQ(MarkerEditing().bMarkerEditPending, 1);
    EXPECT_EQ(MarkerEditing().aMarkerHandles[kMeniscusMarker].bMoveBounds, 1);
    // The move and its confirmation each recompute the screen.
    EXPECT_GE(nMStarRecomputes - recomputes, 2);
    EXPECT_EQ(bChangedSinceRun, 1);
    Esc();
    EXPECT_FALSE(Edited());
    EXPECT_EQ(bMStarScreen, 0) << "Esc leaves the M* screen too";
    // Esc ends the pending state but does not undo the move, because the meniscus was already
    // confirmed by Enter.
    EXPECT_FLOAT_EQ(Meniscus, 5.95f);
  }
}

}  // namespace
