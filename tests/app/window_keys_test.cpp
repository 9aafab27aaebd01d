// The keys of the main window's plots, pressed as the system delivers them: what each key does in
// each state of the marker edit (tables of keys and states), the cursor line moved by the arrows
// as the user sees it, Esc backing out of the special views one at a time, and the double-click
// placements that Enter turns into markers, with their questions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/realtime_update.h"
#include "equilibrium/globals.h"
#include "platform/core/cursors.h"
#include "platform/core/interrupt.h"
#include "plot/client_pixels.h"
#include "resources/command_ids.h"
#include "tests/app/marker_edit_fixture.h"
#include "tests/plot/plot_test_util.h"

namespace {

using markertest::Prims;
using Kind = platform::Primitive::Kind;
using Origin = platform::Primitive::Origin;

// The tests lean on the marker edit fixture for installing a window, starting a drag or a
// placement and pressing keys; this class adds a snapshot of the radii. A test that loops over
// keys or cases calls Install() again in each pass, so the edit left by one pass is not the
// starting point of the next.
class WindowKeys : public markertest::MarkerEditTest {
 protected:
  // Eight radii taken together, so that "nothing changed" is a single comparison and a test need
  // not name the value that moved.
  struct Values {
    float v[8];
    // The comparison is exact, without a tolerance: it asks whether the values were left alone,
    // not whether they came out close. A recomputed value that differs in its last bit counts as a
    // change.
    bool operator==(const Values& o) const { return std::equal(v, v + 8, o.v); }
  };
  static Values Now() {
    // The order is relied on by index: v[2] is the left limit, read by
    // TheConfirmPairSettlesAPlacementAsEnterAndEscDo. A new value belongs at the end, with the
    // array size and the count in operator== raised to match.
    return {{Meniscus, Bottom, FitLeftLim, FitRightLim, MINMENISCUS, MAXMENISCUS, MINBOTTOM, MAXBOTTOM}};
  }
};

// ---- While Run or Fit is busy -----------------------------------------------------------------

TEST_F(WindowKeys, WhileRunOrFitIsBusyEveryKeyOnlyAsksToStop) {
  const std::pair<const char*, std::function<void()>> keys[] = {
      {"Enter", [this] { Enter(); }}, {"Esc", [this] { Esc(); }}, {"Left", [this] { Left(); }}};
  // The flags are held by address, because the loop raises one at a time: three keys for each of
  // two flags make six passes.
  std::atomic<std::uint8_t>* busy[] = {&w->bRunActive, &w->bFitActive};
  for (auto* flag : busy)
    for (const auto& [name, press] : keys) {
      SCOPED_TRACE(name);
      Install();
      PendingDrag(kLeftLimitMarker, 6.5f);
      const Values values = Now();
      // The picture is taken with the drag already pending, so the comparison at the end also
      // shows that the pending edit is still on the screen.
      const QImage shown = w->RenderClient();
      // Both requests start at 0, so the 1 expected in bStopRequest below can only have been set
      // after this point, not left over from the pass before.
      bStopRequest = 0;
      bKeyInterrupt = 0;
      // The flag is up just for the key press. It is down again before the checks, so the last
      // picture is drawn under the same idle conditions as the one it is compared with.
      flag->store(1);
      press();
      flag->store(0);
      EXPECT_EQ(bStopRequest.load(), 1);
      // A letter pressed in an idle window sets this flag to 1 (see
      // AKeyDownOutsideTheRealtimeModeOnlyNotesTheInterrupt); during a run or fit the stop request
      // takes its place.
      EXPECT_EQ(bKeyInterrupt.load(), 0);
      EXPECT_TRUE(Now() == values);
      EXPECT_FLOAT_EQ(xCursorValue, 6.5f);
      EXPECT_EQ(MarkerEditing().bMarkerEditPending, 1);
      EXPECT_EQ(w->RenderClient(), shown);
    }
}

// ---- Enter and Tab ------------------------------------------------------------------------------

TEST_F(WindowKeys, EnterTabAndShiftTabConfirmThePendingEdit) {
  const std::pair<const char*, std::function<void()>> keys[] = {
      {"Enter", [this] { Enter(); }}, {"Tab", [this] { Tab(); }}, {"Shift+Tab", [this] { ShiftTab(); }}};
  for (const auto& [name, press] : keys) {
    SCOPED_TRACE(name);
    Install();
    PendingDrag(kLeftLimitMarker, 6.5f);
    press();
    EXPECT_FLOAT_EQ(FitLeftLim, 6.5f);
    EXPECT_FALSE(Edited());
    EXPECT_EQ(pConfirmButton, nullptr);
  }
}

TEST_F(WindowKeys, EnterWithNothingPendingChangesNothing) {
  // Were the automatic bounds recomputed, they would move to the meniscus +/- 0.02 cm.
  for (bool tab : {false, true}) {
    Install();
    const Values values = Now();
    tab ? Tab() : Enter();
    EXPECT_TRUE(Now() == values);
    // Accepting a marker sets this flag to 1, as the placed bottom further down shows. It staying
    // 0 tells that the key did not count as a change, which equal radii alone would not prove.
    EXPECT_EQ(bChangedSinceRun, 0);
    EXPECT_FALSE(Edited());
  }
}

// ---- The arrows ---------------------------------------------------------------------------------

TEST_F(WindowKeys, ArrowsMoveAShownCursorLineByThreeTenThousandths) {
  PendingDrag(kLeftLimitMarker, 6.5f);
  const int pending = MarkerEditing().nPendingMarkerX;
  Prims log;
  w->SetDrawLog(&log);
  // Each press moves the value by 0.0003: 6.5 goes to 6.4997, then 6.4994, and Right brings it
  // back to 6.4997. The uneven number of presses leaves a net step to check.
  Left();
  Left();
  Right();
  w->SetDrawLog(nullptr);
  EXPECT_NEAR(xCursorValue, 6.4997f, 1e-6);
  EXPECT_EQ(MarkerEditing().nPendingMarkerX, pending) << "the pending line keeps its place";
  // The value, as the user reads it, in the window's corner after each press.
  std::vector<std::string> texts;
  for (const auto& p : log)
    if (p.kind == Kind::Text && p.origin == Origin::Direct) {
      // Only text drawn with the Direct origin is collected, which keeps text of other origins,
      // such as a replayed picture, out of the list. The blanks at the end of each string are part
      // of what is drawn and must match too.
      texts.push_back(p.text);
      EXPECT_EQ(p.points[0], QPointF(10, 50));
    }
  EXPECT_EQ(texts, (std::vector<std::string>{"6.4997    ", "6.4994    ", "6.4997    "}));
  // Over the pane (away from the text and the pair) one column is inverted: the cursor line.
  const QImage img = w->RenderClient();
  testkit::SaveImage(img, "cursor-line-after-arrows.png");
  const auto [changed, inverted] = ChangedColumns(img, PaneTop() + 50, 250);
  // Both lists must name the same single column: a second entry would mean that the line's earlier
  // position at 6.4994 or 6.5 had not been restored.
  EXPECT_EQ(changed, std::vector<int>{X(6.4997f)});
  EXPECT_EQ(inverted, std::vector<int>{X(6.4997f)});
  // The confirmation takes the cursor's value.
  Enter();
  // The tolerance of 1e-6 is far below the 0.0003 between the cursor and the dragged 6.5, so
  // taking the pending line's value instead would fail here.
  EXPECT_NEAR(FitLeftLim, 6.4997f, 1e-6);
}

TEST_F(WindowKeys, WithoutACursorLineTheArrowsDoNothing) {
  Prims log;
  w->SetDrawLog(&log);
  Left();
  Right();
  w->SetDrawLog(nullptr);
  // A cursor value of 0 means that there is no cursor line. Left and Right would cancel out in
  // this value, so the empty draw log is what shows that neither key did anything.
  EXPECT_EQ(xCursorValue, 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(w->RenderClient(), before);
}

// ---- Other keys -----------------------------------------------------------------------------------

TEST_F(WindowKeys, AnyCharacterAfterASidePlotBringsThePanesBack) {
  w->SendCommand(CM_SHOW_TEMPERATURE_PLOT);
  // The side plot is painted before the logs are attached, so the counts below hold just the
  // painting that the key causes.
  w->RenderClient();
  ASSERT_EQ(bSidePlotShown, 1);
  std::vector<platform::FrameWindow::PaintCall> paints;
  Prims log;
  w->SetPaintLog(&paints);
  w->SetDrawLog(&log);
  testkit::PressKey(*w, Qt::Key_X, Qt::NoModifier, "x");
  w->RenderClient();
  EXPECT_EQ(paints.size(), 1u);
  EXPECT_EQ(panetest::CountPictures(log, "data plot"), 1);
  EXPECT_EQ(panetest::CountPictures(log, "side plot"), 0);
  // Without a side plot a character asks for no paint.
  paints.clear();
  testkit::PressKey(*w, Qt::Key_X, Qt::NoModifier, "x");
  w->RenderClient();
  EXPECT_TRUE(paints.empty());
}

// The realtime mode's end on a key is tested with the mode (realtime_update_test.cpp).
TEST_F(WindowKeys, AKeyDownOutsideTheRealtimeModeOnlyNotesTheInterrupt) {
  bRealtimeUpdate = 0;
  bKeyInterrupt = 0;
  testkit::PressKey(*w, Qt::Key_A, Qt::NoModifier, "a");
  // The key is noted even though no mode is waiting for it; the empty message list shows that it
  // had no further effect on the user.
  EXPECT_EQ(bKeyInterrupt.load(), 1);
  EXPECT_TRUE(program.dialogs.messageTexts().empty());
  // A tick of the timer without the mode does nothing either.
  w->FireTimer(kRealtimeTimerId);
  EXPECT_EQ(bKeyInterrupt.load(), 1);
  EXPECT_TRUE(program.dialogs.messageTexts().empty());
}

TEST_F(WindowKeys, AnyCharacterClosesThePointEditorAsItsCancelButton) {
  testkit::FakeClock clock;
  const char* labels[] = {"edit scan1.RA1?", "delete scan1.RA1?", "cancel"};
  CScreenButton** buttons[] = {&pEditScanButton, &pDeleteScanButton, &pPointCancelButton};
  for (int k = 0; k < 3; ++k) {
    // The buttons are handed to the global pointers and not deleted here: closing the editor has
    // to dispose of them, and the checks expect the pointers to be null afterwards.
    auto* b = new CScreenButton();
    // The three rectangles follow each other with 2 canvas units between them: 200 to 218, 220 to
    // 238 and 240 to 258. Scaled down to pixels, such a gap can vanish.
    b->SetRect(200 + 20 * k, 600, 218 + 20 * k, 800);
    b->SetTexts(labels[k], static_cast<int>(std::strlen(labels[k])), labels[k],
                static_cast<int>(std::strlen(labels[k])));
    b->Render();
    *buttons[k] = b;
  }
  // As the editor opens: every button's pixels saved before any is shown (the canvas below the
  // report's band may put two of them on one pixel row).
  for (CScreenButton** b : buttons) (*b)->SaveBackground(*w);
  for (CScreenButton** b : buttons) (*b)->Show(*w);
  PointEditing().nPointEditScan = 1;
  // Without a visible editor the final comparison with the same picture would pass for nothing, so
  // the test stops here if the buttons did not show.
  ASSERT_NE(w->RenderClient(), before);
  testkit::PressKey(*w, Qt::Key_Q, Qt::NoModifier, "q");
  EXPECT_EQ(pEditScanButton, nullptr);
  EXPECT_EQ(pDeleteScanButton, nullptr);
  EXPECT_EQ(pPointCancelButton, nullptr);
  EXPECT_EQ(PointEditing().nPointEditScan, 0);
  EXPECT_EQ(w->RenderClient(), before) << "the pixels under the editor are back";
}

// ---- Esc ------------------------------------------------------------------------------------------

TEST_F(WindowKeys, EscCancelsAPendingEditBeforeItLeavesTheEquilibriumTest) {
  bApproachToEqTest = 1;
  bEqTestPlotsMade = 1;
  PendingDrag(kBottomMarker, 7.05f);
  Esc();
  EXPECT_FALSE(Edited());
  EXPECT_FLOAT_EQ(Bottom, 7.20f);
  EXPECT_EQ(bEqTestPlotsMade, 1) << "the first Esc only cancels the edit";
  // This render uses up any paint left from the first Esc. The log is attached afterwards, so the
  // one paint counted below belongs to the second Esc.
  w->RenderClient();
  std::vector<platform::FrameWindow::PaintCall> paints;
  w->SetPaintLog(&paints);
  Esc();
  EXPECT_EQ(bEqTestPlotsMade, 0);
  EXPECT_EQ(bApproachToEqTest, 0);
  w->RenderClient();
  EXPECT_EQ(paints.size(), 1u) << "the window is painted anew";
}

TEST_F(WindowKeys, EscDropsAnOpenPlacementWithItsCursorLine) {
  const Values values = Now();
  Placement(Place::FitLimit, 6.5f);
  // The two range flags are raised along with the placement, to show that one Esc clears them
  // together with the cursor line.
  bIntegrationRangeRequest = 1;
  bRangeZoom = 1;
  ASSERT_NE(w->RenderClient(), before);
  Esc();
  EXPECT_TRUE(Now() == values);
  EXPECT_FALSE(Edited());
  EXPECT_EQ(bPlaceFitLimit, 0);
  EXPECT_EQ(xCursorValue, 0);
  EXPECT_EQ(bIntegrationRangeRequest, 0);
  EXPECT_EQ(bRangeZoom, 0);
  EXPECT_EQ(pConfirmButton, nullptr);
  const QImage img = w->RenderClient();
  EXPECT_TRUE(ChangedColumns(img, PaneTop(), PaneBottom() - 1).first.empty()) << "no cursor line left";
  // With each placement kind.
  for (Place kind : {Place::MeniscusOrBottom, Place::RefMeniscus}) {
    Placement(kind, 6.5f);
    Esc();
    EXPECT_EQ(bPlaceMeniscusBottom + bPlaceRefMeniscus + bPlaceFitLimit, 0);
    EXPECT_FALSE(Edited());
    EXPECT_TRUE(Now() == values);
  }
}

TEST_F(WindowKeys, EscBacksOutOfEachSpecialView) {
  // One special view: enter puts the program into it, check looks at what Esc left behind, and
  // repaint says whether Esc must ask for a paint of the window.
  struct Case {
    const char* name;
    std::function<void()> enter;
    std::function<void()> check;
    bool repaint;
  };
  const Case cases[] = {
      {"M* screen waiting for a basis band", [] { bMeniscusDragArmed = 1; }, [] {}, false},
      {"single-set M* screen", [] { bMStarScreen = 1; }, [] { EXPECT_EQ(bMStarScreen, 0); }, true},
      {"multi-set M* screen", [] { bMStarScreen = bMStarData = 1; },
       [] { EXPECT_EQ(bMStarScreen | bMStarData, 0); }, true},
      {"peak labels",
       [this] {
         // The label array is filled from index 1, and nPeakLabels is the last index used. The
         // labels stand at 660 to 676 and 680 to 696; as they do not overlap, each can be saved
         // and shown in turn.
         for (int k = 1; k <= 2; ++k) {
           auto* b = new CScreenButton();
           b->SetRect(640 + 20 * k, 300, 656 + 20 * k, 400);
           b->Render();
           b->SaveBackground(*w);
           b->Show(*w);
           apPeakLabelButtons[k] = b;
         }
         nPeakLabels = 2;
         bPeakInfoShown = 1;
       },
       [this] {
         EXPECT_EQ(nPeakLabels, 0);
         EXPECT_EQ(apPeakLabelButtons[1], nullptr);
         EXPECT_EQ(apPeakLabelButtons[2], nullptr);
         EXPECT_EQ(bPeakInfoShown, 0);
         EXPECT_EQ(w->RenderClient(), before) << "the pixels under the labels are back";
       },
       false},
      {"armed range selection",
       [] {
         pSelectRangeButton = new CScreenButton();
         pSelectRangeButton->SetRect(601, 1275, 628, 1355);
         // A new button is toggled once to reach its "select range" state, so the bOn of 0 checked
         // after Esc is a real change back.
         pSelectRangeButton->Toggle();  // "select range"
         bRangeSelectionArmed = bRangeBand = bIntegrationRangeRequest = bRangeZoom = 1;
       },
       [] {
         EXPECT_EQ(bRangeSelectionArmed | bRangeBand | bIntegrationRangeRequest | bRangeZoom, 0);
         EXPECT_EQ(pSelectRangeButton->bOn, 0) << "turned back to \"integrate\"";
         // Esc keeps this button and just turns it back, unlike the peak labels, whose pointers it
         // clears. The case therefore deletes it and resets the global itself.
         delete pSelectRangeButton;
         pSelectRangeButton = nullptr;
       },
       false},
      {"result plot of the extrapolation",
       [] {
         pAnalysisPlot = new CWINPlot();
         bShowAnalysisPlot = 1;
       },
       [] {
         EXPECT_EQ(pAnalysisPlot, nullptr);
         EXPECT_EQ(bShowAnalysisPlot, 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install();
    c.enter();
    // The cross is set in every case, so the arrow found afterwards comes from Esc. For the first
    // case, whose check is empty, the cursor and the paint count are the whole test.
    platform::SetCursor(platform::Cursor::Cross);
    w->RenderClient();
    std::vector<platform::FrameWindow::PaintCall> paints;
    w->SetPaintLog(&paints);
    Esc();
    c.check();
    EXPECT_EQ(platform::CurrentCursor(), platform::Cursor::Arrow);
    w->RenderClient();
    EXPECT_EQ(paints.size(), c.repaint ? 1u : 0u);
    // The vector ends with this pass while the window lives on, so the log is detached before the
    // window could write to it again.
    w->SetPaintLog(nullptr);
  }
}

// ---- Placements -----------------------------------------------------------------------------------

TEST_F(WindowKeys, EnterTurnsAPlacementIntoTheMarkerItStandsFor) {
  struct Case {
    const char* name;
    markertest::Markers markers;
    Place kind;
    float x;
    std::function<void()> check;
  };
  markertest::Markers noMeniscus;
  // A meniscus of 0 stands for one that is not set yet; the placement at 5.95 then has to become
  // the meniscus, whatever its distance to the bottom.
  noMeniscus.meniscus = 0;
  markertest::Markers apart;
  // 6.0, 6.5 and 7.0 are exact in binary floating point, as are 6.25, 6.5 and 6.75 below. The
  // distances are therefore truly equal, and the tie rule decides, not rounding.
  apart.meniscus = 6.0f, apart.bottom = 7.0f;
  markertest::Markers limits;
  limits.left = 6.25f, limits.right = 6.75f;
  const Case cases[] = {
      {"Ctrl, no meniscus yet", noMeniscus, Place::MeniscusOrBottom, 5.95f,
       [] {
         EXPECT_FLOAT_EQ(Meniscus, 5.95f);
         EXPECT_FLOAT_EQ(Bottom, 7.20f);
       }},
      {"Ctrl, halfway between meniscus and bottom", apart, Place::MeniscusOrBottom, 6.5f,
       [] {
         EXPECT_FLOAT_EQ(Meniscus, 6.5f) << "a tie goes to the meniscus";
         EXPECT_FLOAT_EQ(Bottom, 7.0f);
       }},
      {"plain, halfway between the limits", limits, Place::FitLimit, 6.5f,
       [] {
         EXPECT_FLOAT_EQ(FitLeftLim, 6.5f) << "a tie goes to the left limit";
         EXPECT_FLOAT_EQ(FitRightLim, 6.75f);
       }},
      {"plain, just beyond the meniscus",
       {},
       Place::FitLimit,
       5.9005f,
       [] {
         // With the meniscus at 5.90 the bound ends at 5.90 + 0.0001 = 5.9001, although the line
         // was put at 5.9005. The left limit is then moved out to 5.90 + 0.01 = 5.91.
         EXPECT_NEAR(MAXMENISCUS, 5.9001f, 1e-6) << "the upper bound stays above the meniscus";
         EXPECT_NEAR(FitLeftLim, 5.91f, 1e-6) << "then clamped 0.01 inside the meniscus";
       }},
      {"Shift", {}, Place::RefMeniscus, 5.85f, [] { EXPECT_NEAR(xBufMeniscusDiff, 0.05, 1e-6); }},
  };
  // In the Shift row the reference meniscus is kept as a distance from the sample's: 5.90 - 5.85 =
  // 0.05.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(QSize(1400, 1000), c.markers);
    Placement(c.kind, c.x);
    Enter();
    c.check();
    EXPECT_TRUE(program.dialogs.asked().empty()) << "no question";
    EXPECT_FALSE(Edited());
    EXPECT_EQ(bPlaceMeniscusBottom + bPlaceRefMeniscus + bPlaceFitLimit, 0);
    EXPECT_EQ(xCursorValue, 0);
    EXPECT_EQ(pConfirmButton, nullptr);
  }
}

// Forwards every question to the scripted host and looks at the window while the box is open:
// whether its prompts are marked open, and whether a paint asked for meanwhile draws anything.
class PromptWatcher final : public platform::DialogHost {
 public:
  // The watcher installs itself as the dialog host and keeps the earlier one. Both references must
  // outlive it, and the destructor puts the earlier host back, so its scope decides which
  // questions are watched.
  PromptWatcher(TXLAWindow& w, platform::DialogHost& inner) : w_(w), inner_(inner) {
    previous_ = platform::setDialogHost(this);
  }
  ~PromptWatcher() override { platform::setDialogHost(previous_); }
  // Invalidate and RenderClient force a paint in the middle of the question, the moment at which a
  // real window could be asked for one. The primitives are added up over all boxes before the
  // scripted answer is fetched.
  int messageBox(const platform::MessageRequest& request) override {
    promptOpen.push_back(w_.bPromptOpen);
    Prims log;
    w_.SetDrawLog(&log);
    w_.Invalidate();
    w_.RenderClient();
    w_.SetDrawLog(nullptr);
    drawnWhileOpen += static_cast<int>(log.size());
    return inner_.messageBox(request);
  }
  std::optional<std::string> prompt(const platform::PromptRequest& r) override { return inner_.prompt(r); }
  platform::FileDialogResult fileDialog(const platform::FileDialogRequest& r) override {
    return inner_.fileDialog(r);
  }
  platform::PrintDialogResult printDialog(const platform::PrintDialogRequest& r) override {
    return inner_.printDialog(r);
  }
  int paramDialog(platform::ParamDialog& d) override { return inner_.paramDialog(d); }
  void beep() override { inner_.beep(); }
  std::vector<int> promptOpen;
  int drawnWhileOpen = 0;

 private:
  TXLAWindow& w_;
  platform::DialogHost& inner_;
  platform::DialogHost* previous_ = nullptr;
};

TEST_F(WindowKeys, APlacementNearABottomBeyondTheDataAsksWhichMarkerItIs) {
  markertest::Markers farBottom;
  farBottom.bottom = 7.40f;
  // Declined twice: nothing changes and the cursor line is gone.
  Install(QSize(1400, 1000), farBottom);
  Placement(Place::MeniscusOrBottom, 7.20f);
  const Values values = Now();
  // The answers are used in the order of the questions: the first No declines the bottom, the
  // second the meniscus.
  program.dialogs.answerMessage(platform::IDNO).answerMessage(platform::IDNO);
  {
    PromptWatcher watcher(*w, program.dialogs);
    Enter();
    // The window paints nothing while the questions are open.
    EXPECT_EQ(watcher.promptOpen, (std::vector<int>{1, 1}));
    EXPECT_EQ(watcher.drawnWhileOpen, 0);
  }
  ASSERT_EQ(program.dialogs.asked().size(), 2u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "");
  // The bottom is offered first because the line lies at the outer end of the data; without scans
  // the meniscus comes first, as the last test shows.
  EXPECT_EQ(program.dialogs.asked()[0].text, "set bottom?");
  EXPECT_EQ(program.dialogs.asked()[1].text, "set meniscus?");
  EXPECT_TRUE(Now() == values);
  EXPECT_FALSE(Edited());
  EXPECT_EQ(bPlaceMeniscusBottom, 0);
  EXPECT_EQ(w->bPromptOpen, 0);
  EXPECT_TRUE(ChangedColumns(w->RenderClient(), PaneTop(), PaneBottom() - 1).first.empty())
      << "no cursor line";
  // The next paint draws the panes as always.
  Prims log;
  w->SetDrawLog(&log);
  w->Invalidate();
  const QImage img = w->RenderClient();
  w->SetDrawLog(nullptr);
  EXPECT_EQ(panetest::CountPictures(log, "data plot"), 1);
  EXPECT_TRUE(ChangedColumns(img, PaneTop(), PaneBottom() - 1).first.empty());

  // Yes: the line becomes the bottom.
  Install(QSize(1400, 1000), farBottom);
  // The two declined questions are dropped from the record, so the count of 1 below shows that a
  // Yes to the bottom ends the asking.
  program.dialogs.clearAsked();
  Placement(Place::MeniscusOrBottom, 7.20f);
  program.dialogs.answerMessage(platform::IDYES);
  Enter();
  EXPECT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_FLOAT_EQ(Bottom, 7.20f);
  EXPECT_FLOAT_EQ(Meniscus, 5.90f);
  EXPECT_EQ(bChangedSinceRun, 1);
  EXPECT_FLOAT_EQ(pFitParams[14], 7.20f) << "in the fit vector";
  const QImage placed = w->RenderClient();
  testkit::SaveImage(placed, "bottom-placed.png");
  EXPECT_TRUE(Column(placed, X(7.20f), markertest::kBlue, PaneTop(), PaneBottom() - 1));
}

TEST_F(WindowKeys, TheConfirmPairSettlesAPlacementAsEnterAndEscDo) {
  // What the pair's buttons call (EndMarkerEdit) against the keys, on the same placement.
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    Values byKey{}, byPair{};
    for (bool key : {true, false}) {
      Install();
      Placement(Place::FitLimit, 6.5f);
      if (key)
        accept ? Enter() : Esc();
      else
        w->EndMarkerEdit(accept);
      (key ? byKey : byPair) = Now();
      EXPECT_FALSE(Edited());
      EXPECT_EQ(bPlaceFitLimit, 0);
    }
    // Equal snapshots would also result if both ways were wrong alike, so the next check fixes the
    // outcome: 6.5 when accepted, the untouched 6.70 when cancelled.
    EXPECT_TRUE(byPair == byKey);
    EXPECT_FLOAT_EQ(byPair.v[2], accept ? 6.5f : 6.70f) << "the left limit";
  }
}

TEST_F(WindowKeys, WithoutScansAPlacementAsksForTheMeniscusFirst) {
  // No scans: the data range is taken as 1000 .. 0, so every line lies nearer the inner end.
  const int scans = nScans;
  nScans = 0;
  Placement(Place::MeniscusOrBottom, 7.10f);
  program.dialogs.answerMessage(platform::IDYES);
  Enter();
  // The count is put back before the ASSERT, which returns from the test when it fails and would
  // leave the global at 0 for the tests after it.
  nScans = scans;
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].text, "set meniscus?");
  // The line became the meniscus; it lies inside the bottom, so the two stay in order.
  EXPECT_FLOAT_EQ(Meniscus, 7.10f);
  EXPECT_FLOAT_EQ(Bottom, 7.20f);
}

}  // namespace
