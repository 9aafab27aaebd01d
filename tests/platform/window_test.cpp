// The frame window: response table, busy gate, menus, accelerators, backing image and timers.

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QTest>

#include "platform/core/computation_state.h"
#include "platform/core/interrupt.h"
#include "platform/core/keys.h"
#include "platform/qt/frame_window.h"
#include "tests/testkit/testkit.h"

namespace {

// Drives a frame window whose overridden handlers write what they receive into a list of strings,
// so tests can compare both content and order. Commands, keys and timer ticks enter through the
// window's own calls or as real Qt events. While a command handler runs, further commands and
// ticks are held back and counted, and a key becomes a stop request. Drawing goes to a backing
// image that is repainted only after Invalidate. The computing and stop flags are global, so tests
// have to leave them at 0.
class TestWindow : public platform::FrameWindow {
 public:
  TestWindow() : FrameWindow("test") {
    resize(700, 500);
    show();
  }
  std::vector<std::string> events;
  // Left empty, Paint draws nothing and only counts the call.
  std::function<void(platform::DC&)> painter;
  int paints = 0;

 protected:
  void Paint(platform::DC& dc, bool, const QRect&) override {
    ++paints;
    if (painter) painter(dc);
  }
  void EvKeyDown(unsigned key, unsigned, unsigned) override { events.push_back("key " + std::to_string(key)); }
  void EvChar(unsigned ch, unsigned, unsigned) override { events.push_back(std::string("char ") + char(ch)); }
  void EvLButtonDown(unsigned mk, QPoint p) override {
    events.push_back("ldown " + std::to_string(mk) + " " + std::to_string(p.x()) + "," + std::to_string(p.y()));
  }
  void EvTimer(unsigned id) override { events.push_back("timer " + std::to_string(id)); }
};

// Marks a handler as a computation (bComputing) for its lifetime.
struct ComputingScope {
  // The destructor sets 0 and not the former value, so two scopes must not be nested.
  ComputingScope() { bComputing = 1; }
  ~ComputingScope() { bComputing = 0; }
};

// The first number is the depth: an entry belongs to the nearest popup above it that is one level
// shallower. Sound, at depth 2, thus sits in Options, which sits in File. Popups and separators
// have id 0.
const platform::MenuTable kMenu = {
    {0, 0, "&File", platform::kMenuPopup},
    {1, 200, "Load New Files", 0},
    {1, 552, "Sort Data", 0},
    {1, 0, "", platform::kMenuSeparator},
    {1, 0, "Options", platform::kMenuPopup},
    {2, 594, "Sound", platform::kMenuChecked},
    {2, 867, "Diagnostics Output to Files", platform::kMenuGrayed},
    {0, 0, "&Help", platform::kMenuPopup},
    {1, 869, "Keyboard Shortcuts\tF1", 0},
};

}  // namespace

TEST(FrameWindow, CommandsReachTheirHandlersAndUnknownIdsAreIgnored) {
  TestWindow w;
  int runs = 0;
  w.BindCommand(213, [&] { ++runs; });
  EXPECT_TRUE(w.SendCommand(213));
  EXPECT_FALSE(w.SendCommand(9999));
  EXPECT_EQ(runs, 1);
}

TEST(FrameWindow, CommandPostedDuringAComputationDoesNotRunInsideIt) {
  TestWindow w;
  std::vector<std::string> log;
  w.BindCommand(215, [&] { log.push_back("other command"); });
  w.BindCommand(213, [&] {
    ComputingScope computing;
    // The queued call waits in the event queue until the polling below lets events through, so it
    // arrives while the handler of 213 is still running.
    log.push_back("run begins");
    // The user picks another command while Run polls for a key.
    QMetaObject::invokeMethod(&w, [&] { w.SendCommand(215); }, Qt::QueuedConnection);
    for (int i = 0; i < 10; ++i) KeyWasPressed();
    log.push_back("run ends");
  });
  w.SendCommand(213);
  testkit::ProcessEvents();
  // Events are processed once more after the run, so the log also shows that the held-back command
  // is not made up for later.
  EXPECT_EQ(log, (std::vector<std::string>{"run begins", "run ends"}));
  EXPECT_EQ(w.HeldBackCount(), 1);
}

TEST(FrameWindow, KeyDuringAComputationSetsTheStopRequestAndIsPolledOnce) {
  TestWindow w;
  w.show();
  // The flag is global and may still be set from elsewhere; it is cleared again at the end.
  bStopRequest = 0;
  // secondPoll starts as true, so only a poll that really reports no key can turn it false.
  bool pressedSeen = false, secondPoll = true;
  w.BindCommand(213, [&] {
    ComputingScope computing;
    QMetaObject::invokeMethod(
        &w, [&] { w.DeliverKeyDown(platform::VK_ESCAPE, 27); }, Qt::QueuedConnection);
    // The loop ends at the first poll that reports the key, which makes the next call the first
    // one after it.
    for (int i = 0; i < 10 && !pressedSeen; ++i) pressedSeen = KeyWasPressed();
    secondPoll = KeyWasPressed();
  });
  w.SendCommand(213);
  EXPECT_TRUE(pressedSeen);
  EXPECT_FALSE(secondPoll);
  // Polling uses up the key press but leaves the stop request standing.
  EXPECT_EQ(bStopRequest.load(), 1);
  EXPECT_TRUE(w.events.empty());  // the key handler did not run inside the computation
  bStopRequest = 0;
}

TEST(FrameWindow, RealKeyAndMouseEventsArriveTranslated) {
  TestWindow w;
  w.show();
  // Input goes to the central widget, which covers the client area, and not to the frame itself.
  QWidget* client = w.centralWidget();
  QTest::keyClick(client, Qt::Key_A);
  QTest::keyClick(client, Qt::Key_Left);
  QTest::mousePress(client, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
  // The letter gives two events, a key code and a character; the arrow key gives a key code only.
  // With the mouse press that makes four.
  ASSERT_GE(w.events.size(), 4u);
  EXPECT_EQ(w.events[0], "key 65");
  EXPECT_EQ(w.events[1], "char a");
  EXPECT_EQ(w.events[2], "key 37");
  EXPECT_EQ(w.events[3], "ldown 5 30,40");  // MK_LBUTTON | MK_SHIFT
}

TEST(FrameWindow, TimerTicksAreHeldBackWhileBusy) {
  TestWindow w;
  w.FireTimer(13);
  // No computing flag is set here: a running command handler alone is enough to hold the tick
  // back. The first tick, fired while idle, is delivered.
  w.BindCommand(1, [&] { w.FireTimer(13); });
  w.SendCommand(1);
  EXPECT_EQ(w.events, (std::vector<std::string>{"timer 13"}));
  EXPECT_EQ(w.HeldBackCount(), 1);
}

TEST(FrameWindow, TimersKeepTheirPeriodUntilKilled) {
  TestWindow w;
  // An interval of 0 means that no such timer is set.
  EXPECT_EQ(w.TimerInterval(13), 0);
  w.SetTimer(13, 60000);
  w.SetTimer(7, 250);
  EXPECT_TRUE(w.HasTimer(13));
  EXPECT_EQ(w.TimerInterval(13), 60000);
  EXPECT_EQ(w.TimerInterval(7), 250);
  // Set again, a timer takes the new period; killed, it is gone and the other one stays.
  w.SetTimer(13, 1000);
  EXPECT_EQ(w.TimerInterval(13), 1000);
  w.KillTimer(13);
  EXPECT_FALSE(w.HasTimer(13));
  EXPECT_EQ(w.TimerInterval(13), 0);
  EXPECT_EQ(w.TimerInterval(7), 250);
}

TEST(FrameWindow, MenuTableBuildsAndChecksMarksEnablesInsertsAndDeletes) {
  TestWindow w;
  w.SetMenuTable(kMenu);
  platform::MenuTable model = w.MenuModel();
  ASSERT_EQ(model.size(), kMenu.size());
  for (std::size_t i = 0; i < kMenu.size(); ++i) {
    EXPECT_EQ(model[i].depth, kMenu[i].depth) << i;
    EXPECT_EQ(model[i].id, kMenu[i].id) << i;
    EXPECT_EQ(model[i].flags, kMenu[i].flags) << i;
    // The text of a separator is left out of the comparison.
    if (!(kMenu[i].flags & platform::kMenuSeparator)) {
      EXPECT_EQ(model[i].text, kMenu[i].text) << i;
    }
  }
  EXPECT_TRUE(w.IsMenuItemChecked(594));
  w.CheckMenuItem(594, false);
  EXPECT_FALSE(w.IsMenuItemChecked(594));
  EXPECT_FALSE(w.IsMenuItemEnabled(867));

  ASSERT_TRUE(w.InsertMenuItem(552, 915, "FloTools"));
  // pos searches this copy of the menu, so it has to be fetched again after the insertion.
  model = w.MenuModel();
  auto pos = [&](int id) {
    for (std::size_t i = 0; i < model.size(); ++i)
      if (model[i].id == id) return static_cast<int>(i);
    return -1;
  };
  // The new item goes directly before the one named first: its index plus one is the index of 552.
  EXPECT_EQ(pos(915) + 1, pos(552));
  EXPECT_TRUE(w.DeleteMenuItem(915));
  EXPECT_FALSE(w.HasMenuItem(915));
  // Without an item 4242 there is no place to insert, and the call reports it.
  EXPECT_FALSE(w.InsertMenuItem(4242, 916, "nowhere"));
}

TEST(FrameWindow, TriggeringAMenuItemSendsItsCommandAndLeavesTheMarkToTheProgram) {
  TestWindow w;
  w.SetMenuTable(kMenu);
  int sound = 0;
  w.BindCommand(594, [&] { ++sound; });
  // A checkable QAction flips its own mark when triggered, so an unchanged mark means that the
  // window has undone the flip.
  w.ActionFor(594)->trigger();
  EXPECT_EQ(sound, 1);
  EXPECT_TRUE(w.IsMenuItemChecked(594));  // unchanged: the handler sets marks itself
}

TEST(FrameWindow, AcceleratorsSendTheirCommands) {
  TestWindow w;
  w.show();
  int copied = 0;
  w.BindCommand(646, [&] { ++copied; });
  // Letter codes follow the alphabet, so 65 + 2 gives 67, the code of C.
  w.SetAccelerators({{platform::VK_A + ('C' - 'A'), platform::kAccelControl, 646}});
  EXPECT_TRUE(w.TranslateAccelerator('C', platform::kAccelControl));
  EXPECT_FALSE(w.TranslateAccelerator('C', 0));
  QTest::keyClick(w.centralWidget(), Qt::Key_C, Qt::ControlModifier);
  // One run comes from the direct translation and one from the real key press; C without Control
  // adds none.
  EXPECT_EQ(copied, 2);
}

TEST(FrameWindow, XorLineDrawnTwiceRestoresThePixels) {
  TestWindow w;
  w.painter = [](platform::DC& dc) {
    dc.FillRect(QRectF(0, 0, 200, 200), QColor(40, 120, 200));
    dc.SelectPen(platform::PS_SOLID, 1, Qt::red);
    dc.MoveTo(0, 0);
    dc.LineTo(150, 90);
  };
  const QImage before = w.RenderClient();
  auto xorLine = [&] {
    platform::FrameWindow::ClientDC cdc(w);
    // R2_NOT inverts the pixels already there and ignores the pen colour, so a second pass brings
    // them back.
    cdc->SetROP2(platform::R2_NOT);
    cdc->MoveTo(10, 5);
    cdc->LineTo(10, 300);
    cdc->MoveTo(5, 50);
    cdc->LineTo(400, 60);
  };
  xorLine();
  const QImage once = w.RenderClient();
  EXPECT_NE(once, before);
  // This point lies on the vertical line and inside the filled square, away from the other lines:
  // 40, 120, 200 turn into 215, 135, 55.
  EXPECT_EQ(once.pixelColor(10, 100), QColor(255 - 40, 255 - 120, 255 - 200));
  xorLine();
  EXPECT_EQ(w.RenderClient(), before);
}

TEST(FrameWindow, SavedRectangleRestoresExactly) {
  TestWindow w;
  w.painter = [](platform::DC& dc) {
    for (int i = 0; i < 50; ++i) dc.FillRect(QRectF(i * 7, i * 3, 20, 20), QColor(i * 5, 255 - i * 5, 100));
  };
  // This is a reference to the image that the window draws on, so the comparison needs a copy
  // taken beforehand.
  QImage& image = w.BackingImage();
  const QImage before = image.copy();
  const QRect area(30, 20, 120, 60);
  const QImage saved = platform::DC::SavePixels(image, area);
  {
    platform::FrameWindow::ClientDC cdc(w);
    // The black area spans 25 to 225 by 15 to 115 and covers the saved one, 30 to 150 by 20 to 80,
    // on all sides. Its margin stays black, which is why only the saved area is compared.
    cdc->FillRect(QRectF(25, 15, 200, 100), Qt::black);
  }
  platform::DC::RestorePixels(image, saved, area.topLeft());
  EXPECT_EQ(image.copy(area), before.copy(area));
}

TEST(FrameWindow, DirectDrawingStaysUntilTheNextInvalidate) {
  TestWindow w;
  // The first rendering gets the pending paint done, so the count taken next is a steady base.
  w.RenderClient();
  const int paints = w.paints;
  {
    platform::FrameWindow::ClientDC cdc(w);
    cdc->FillRect(QRectF(0, 0, 10, 10), Qt::black);
  }
  EXPECT_EQ(w.RenderClient().pixelColor(5, 5), QColor(Qt::black));
  // Rendering again reuses the backing image and does not call Paint, which would have wiped out
  // the black square.
  EXPECT_EQ(w.paints, paints);
  w.Invalidate();
  // The repaint starts from a white page, and with no painter set nothing covers it.
  EXPECT_EQ(w.RenderClient().pixelColor(5, 5), QColor(Qt::white));
  EXPECT_EQ(w.paints, paints + 1);
}
