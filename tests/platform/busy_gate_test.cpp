// The busy gate: what happens to the user's input while a handler runs.  During a computation a
// key or click only asks it to stop; during any other handler (a button flash, a marker slide)
// the input waits for the handler's end, unless the handler polls for keys itself.  The input is
// given at known poll points (testkit::PollScript) and time passes on a fake clock, so nothing
// here depends on the machine's speed.

#include <gtest/gtest.h>

#include "platform/core/computation_state.h"
#include "platform/core/interrupt.h"
#include "platform/core/keys.h"
#include "platform/qt/frame_window.h"
#include "tests/testkit/testkit.h"

namespace {

using platform::MK_CONTROL;
using platform::MK_LBUTTON;
using platform::MK_RBUTTON;
using platform::MK_SHIFT;

class InputWindow : public platform::FrameWindow {
 public:
  InputWindow() : FrameWindow("input") { SetClientSize(400, 300); }
  std::vector<std::string> events;
  bool computing = false;  // stands for the main window's Run and Fit flags

 protected:
  bool IsComputing() const override { return computing || FrameWindow::IsComputing(); }
  void EvKeyDown(unsigned key, unsigned, unsigned) override {
    events.push_back("key " + std::to_string(key) + (KeyModifiers() & MK_SHIFT ? " shift" : ""));
  }
  void EvKeyUp(unsigned key, unsigned, unsigned) override { events.push_back("up " + std::to_string(key)); }
  void EvChar(unsigned ch, unsigned, unsigned) override { events.push_back("char " + std::to_string(ch)); }
  void EvLButtonDown(unsigned mk, QPoint p) override { events.push_back(Mouse("ldown", mk, p)); }
  void EvLButtonUp(unsigned mk, QPoint p) override { events.push_back(Mouse("lup", mk, p)); }
  void EvLButtonDblClk(unsigned mk, QPoint p) override { events.push_back(Mouse("ldouble", mk, p)); }
  void EvRButtonDown(unsigned mk, QPoint p) override { events.push_back(Mouse("rdown", mk, p)); }
  void EvRButtonUp(unsigned mk, QPoint p) override { events.push_back(Mouse("rup", mk, p)); }
  void EvMouseMove(unsigned mk, QPoint p) override { events.push_back(Mouse("move", mk, p)); }

 private:
  static std::string Mouse(const char* what, unsigned mk, QPoint p) {
    return std::string(what) + " " + std::to_string(mk) + " " + std::to_string(p.x()) + "," +
           std::to_string(p.y());
  }
};

constexpr int kFlash = 1, kRun = 2, kFit = 3, kSlide = 4, kOther = 5;

class BusyGate : public ::testing::Test {
 protected:
  void SetUp() override {
    bStopRequest = 0;
    bComputing = 0;
    platform::ClearPolledKeys();
  }
  void TearDown() override {
    bStopRequest = 0;
    bComputing = 0;
  }
  // A button flash: 0.1 s on the (fake) clock, polling all the while.
  void BindFlash(InputWindow& w) {
    w.BindCommand(kFlash, [&w] {
      w.events.push_back("flash begins");
      WaitSeconds(0.1f);
      w.events.push_back("flash ends");
    });
  }
  // A computation that polls until it sees a key or gives up; it reports what its polls saw.
  void BindComputation(InputWindow& w, int id, std::vector<bool>* seen) {
    w.BindCommand(id, [&w, seen] {
      bStopRequest = 0;  // each computation clears the stop request before it starts
      w.computing = true;
      for (int i = 0; i < 10 && !bStopRequest.load(); ++i) seen->push_back(KeyWasPressed());
      w.computing = false;
    });
  }
  testkit::FakeClock clock{10};
};

TEST_F(BusyGate, EnterDuringAFlashArrivesAfterItAndDoesNotStopTheNextRun) {
  InputWindow w;
  BindFlash(w);
  std::vector<bool> seen;
  BindComputation(w, kRun, &seen);
  {
    testkit::PollScript script;
    script.At(3, [&] { testkit::PressKey(w, Qt::Key_Return, Qt::NoModifier, "\r"); });
    w.SendCommand(kFlash);
  }
  EXPECT_EQ(w.events, (std::vector<std::string>{"flash begins", "flash ends", "key 13", "char 13", "up 13"}));
  EXPECT_EQ(bStopRequest.load(), 0);
  w.SendCommand(kRun);
  EXPECT_EQ(seen, std::vector<bool>(10, false));  // no key waits for the Run's polls
  EXPECT_EQ(bStopRequest.load(), 0);
}

TEST_F(BusyGate, KeyOrClickDuringAComputationStopsItAndIsNotDeliveredLater) {
  for (bool click : {false, true}) {
    InputWindow w;
    std::vector<bool> seen;
    BindComputation(w, kFit, &seen);
    {
      testkit::PollScript script;
      script.At(3, [&] {
        if (click)
          testkit::Click(w, QPoint(50, 50));
        else
          testkit::PressKey(w, Qt::Key_A, Qt::NoModifier, "a");
      });
      w.SendCommand(kFit);
    }
    EXPECT_EQ(bStopRequest.load(), 1) << click;
    ASSERT_EQ(seen.size(), 3u) << click;  // the computation saw the stop request after its third poll
    EXPECT_EQ(seen[2], !click) << click;  // a key is also there for its poll; a click is not
    testkit::ProcessEvents();
    EXPECT_TRUE(w.events.empty()) << click;
    bStopRequest = 0;
  }
}

TEST_F(BusyGate, AcceleratorDuringAComputationStopsItAndDuringAFlashRunsAfterwards) {
  InputWindow w;
  int copies = 0;
  w.BindCommand(646, [&] { ++copies; });
  w.SetAccelerators({{'C', platform::kAccelControl, 646}});
  std::vector<bool> seen;
  BindComputation(w, kFit, &seen);
  BindFlash(w);
  {
    testkit::PollScript script;
    script.At(2, [&] { EXPECT_TRUE(w.TranslateAccelerator('C', platform::kAccelControl)); });
    w.SendCommand(kFit);
  }
  EXPECT_EQ(bStopRequest.load(), 1);
  EXPECT_EQ(copies, 0);
  EXPECT_EQ(w.HeldBackCount(), 1);
  bStopRequest = 0;
  {
    testkit::PollScript script;
    script.At(2, [&] { EXPECT_TRUE(w.TranslateAccelerator('C', platform::kAccelControl)); });
    w.SendCommand(kFlash);
  }
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(bStopRequest.load(), 0);
}

TEST_F(BusyGate, KeyThatTheHandlersPollTakesIsNotDeliveredAgain) {
  InputWindow w;
  std::vector<int> taken;
  // A marker slide: it waits its steps and stops at a key, which it reads itself.
  w.BindCommand(kSlide, [&] {
    for (int step = 0; step < 20; ++step) {
      char c = 0;
      if (GetPressedChar(&c)) {
        taken.push_back(c);
        break;
      }
      WaitSeconds(0.005f);
    }
  });
  {
    testkit::PollScript script;
    script.At(4, [&] { testkit::PressKey(w, Qt::Key_Escape, Qt::NoModifier, "\x1b"); });
    script.At(4, [&] { testkit::MoveMouse(w, QPoint(10, 10)); });
    w.SendCommand(kSlide);
  }
  EXPECT_EQ(taken, (std::vector<int>{27}));
  EXPECT_EQ(w.events, (std::vector<std::string>{"move 0 10,10"}));  // the key and its release are gone
}

TEST_F(BusyGate, MouseInputDuringAFlashArrivesAfterItInOrderWithTheLastMoveOfARun) {
  InputWindow w;
  BindFlash(w);
  {
    testkit::PollScript script;
    script.At(2, [&] { testkit::MoveMouse(w, QPoint(5, 5)); });
    script.At(3, [&] { testkit::MoveMouse(w, QPoint(6, 6)); });
    script.At(4, [&] { testkit::Click(w, QPoint(7, 7), Qt::RightButton, Qt::ShiftModifier); });
    script.At(5, [&] { testkit::MoveMouse(w, QPoint(8, 8)); });
    w.SendCommand(kFlash);
  }
  EXPECT_EQ(w.events, (std::vector<std::string>{"flash begins", "flash ends", "move 0 6,6",
                                                "rdown " + std::to_string(MK_RBUTTON | MK_SHIFT) + " 7,7",
                                                "rup " + std::to_string(MK_SHIFT) + " 7,7", "move 0 8,8"}));
}

TEST_F(BusyGate, HandlersOwnSendCommandRunsAtOnceAndPostCommandAfterTheHandler) {
  InputWindow w;
  w.BindCommand(kOther, [&] { w.events.push_back("other"); });
  w.BindCommand(kFlash, [&] {
    w.events.push_back("begins");
    EXPECT_TRUE(w.SendCommand(kOther));
    w.PostCommand(kOther);
    w.events.push_back("ends");
  });
  w.SendCommand(kFlash);
  EXPECT_EQ(w.events, (std::vector<std::string>{"begins", "other", "ends", "other"}));
  // Posted while nothing runs: from the event loop.
  w.events.clear();
  w.PostCommand(kOther);
  EXPECT_TRUE(w.events.empty());
  testkit::ProcessEvents();
  EXPECT_EQ(w.events, (std::vector<std::string>{"other"}));
}

TEST_F(BusyGate, MenuCommandDuringAFlashRunsAfterIt) {
  InputWindow w;
  BindFlash(w);
  w.BindCommand(kOther, [&] { w.events.push_back("other"); });
  {
    testkit::PollScript script;
    script.At(2, [&] { w.SendCommand(kOther); });  // arrives at a poll: the user's pick
    w.SendCommand(kFlash);
  }
  EXPECT_EQ(w.events, (std::vector<std::string>{"flash begins", "flash ends", "other"}));
  EXPECT_EQ(w.HeldBackCount(), 0);
}

TEST_F(BusyGate, ShiftTabArrivesAsTabWithShiftHeld) {
  InputWindow w;
  testkit::PressKey(w, Qt::Key_Backtab, Qt::ShiftModifier, "\t");
  testkit::PressKey(w, Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_EQ(w.events, (std::vector<std::string>{"key 9 shift", "char 9", "up 9", "key 9", "char 9", "up 9"}));
}

TEST_F(BusyGate, ClicksDoubleClicksAndDragsArriveInTheSystemsOrderWithTheirKeyFlags) {
  InputWindow w;
  testkit::Click(w, QPoint(10, 20), Qt::LeftButton, Qt::ControlModifier);
  testkit::DoubleClick(w, QPoint(30, 40), Qt::LeftButton, Qt::ShiftModifier);
  testkit::Drag(w, QPoint(100, 50), QPoint(140, 50), 2);
  const std::string l = std::to_string(MK_LBUTTON), lc = std::to_string(MK_LBUTTON | MK_CONTROL),
                    ls = std::to_string(MK_LBUTTON | MK_SHIFT), c = std::to_string(MK_CONTROL),
                    s = std::to_string(MK_SHIFT);
  EXPECT_EQ(w.events,
            (std::vector<std::string>{
                "ldown " + lc + " 10,20", "lup " + c + " 10,20", "ldown " + ls + " 30,40",
                "lup " + s + " 30,40", "ldouble " + ls + " 30,40", "lup " + s + " 30,40",
                "ldown " + l + " 100,50", "move " + l + " 120,50", "move " + l + " 140,50", "lup 0 140,50"}));
}

TEST_F(BusyGate, WaitsEndOnTheFakeClockAfterAKnownNumberOfPolls) {
  testkit::PollScript script;
  WaitSeconds(0.1f);  // 100 ms on a clock that moves 10 ms per reading
  EXPECT_EQ(script.polls(), 9);
}

}  // namespace
