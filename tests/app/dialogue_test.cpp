// The shared dialogue routines: the number prompts, the error box and the interruption protocol,
// driven through the main window and the scripted dialog host.

#include <gtest/gtest.h>

#include <thread>

#include "platform/core/computation_state.h"
#include "platform/core/error_box.h"
#include "platform/core/gui_thread.h"
#include "platform/core/interrupt.h"
#include "platform/core/keys.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "tests/testkit/main_window.h"

namespace {

TEST(NumberPrompt, ShowsTheDefaultInItsFormatAndTakesFourteenCharacters) {
  testkit::TestProgram program;
  program.Start();
  struct Case {
    float value;
    const char* shown;
  };
  const Case cases[] = {{0.0f, "0.000000e+00"},
                        {0.5f, "0.500000"},
                        {-3.0f, "-3.000000e+00"},
                        {0.005f, "5.000000e-03"},
                        {12.25f, "12.250000"}};
  for (const Case& c : cases) {
    program.dialogs.answerPrompt(std::nullopt);
    float v = 7;
    EXPECT_FALSE(InputFloat(&v, c.value, true, "threshold", "SET"));
    EXPECT_EQ(program.dialogs.asked().back().prompt.initial, c.shown);
    EXPECT_EQ(program.dialogs.asked().back().prompt.maxChars, 14);
    EXPECT_EQ(v, 7);  // Cancel keeps the caller's value
  }
  program.dialogs.answerPrompt(std::nullopt);
  float v = 1;
  // With the third argument false the default 3 is not offered and the field starts empty. Null
  // prompt and title are accepted here too.
  InputFloat(&v, 3.0f, false, nullptr, nullptr);
  EXPECT_EQ(program.dialogs.asked().back().prompt.initial, "");
}

TEST(NumberPrompt, DefaultTitlesAndTheAnswer) {
  testkit::TestProgram program;
  program.Start();
  // Both answers are queued ahead and used in order, so 2.5 goes to the first prompt and 4 to the
  // second.
  program.dialogs.answerPrompt("2.5").answerPrompt("4");
  float a = 0, b = 0;
  ASSERT_TRUE(InputFloat(&a, 1, true, "value", nullptr));
  EXPECT_EQ(program.dialogs.asked().back().caption, "enter float");
  // An empty title counts like the null one above: each routine falls back to its own default
  // title.
  ASSERT_TRUE(InputPositiveFloat(&b, 1, true, "value", ""));
  EXPECT_EQ(program.dialogs.asked().back().caption, "enter positive float");
  EXPECT_FLOAT_EQ(a, 2.5f);
  EXPECT_FLOAT_EQ(b, 4.0f);
}

TEST(NumberPrompt, PositivePromptBeepsAndShowsTheRefusedTextAgain) {
  testkit::TestProgram program;
  program.Start();
  // Only the third answer is a positive number. The first two are refused with a beep each, which
  // gives two beeps and three prompts for a single call.
  program.dialogs.answerPrompt("-1").answerPrompt("abc").answerPrompt("0.25");
  float v = 9;
  ASSERT_TRUE(InputPositiveFloat(&v, 1.0f, true, "number of threads", "SET PREFERENCE"));
  EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_EQ(program.dialogs.beeps(), 2);
  const auto& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 3u);
  // Only the first prompt shows the formatted default. After a refusal the field holds the typed
  // text unchanged, so the user can correct it.
  EXPECT_EQ(asked[0].prompt.initial, "1.000000");
  EXPECT_EQ(asked[1].prompt.initial, "-1");
  EXPECT_EQ(asked[2].prompt.initial, "abc");
  for (const auto& a : asked) EXPECT_EQ(a.caption, "SET PREFERENCE");
}

TEST(NumberPrompt, PlaysTheQuestionSoundWhenSoundsAreOn) {
  testkit::TestProgram program;
  // Written before Start, so the sound is already in the folder when the program comes up.
  testkit::WriteFile(program.file("sounds/question.wav"), "RIFF");
  program.Start();
  bSoundOn = 1;
  // Drops whatever start-up played, so that the single sound counted below belongs to the prompt.
  program.sounds.played.clear();
  program.dialogs.answerPrompt("1");
  float v = 0;
  InputFloat(&v, 0, false, "", "");
  ASSERT_EQ(program.sounds.played.size(), 1u);
  EXPECT_EQ(program.sounds.played[0].path, program.file("sounds/question.wav"));
}

// A sound player that notes how many boxes the dialog host had shown when each sound began.
class OrderedSounds final : public platform::SoundPlayer {
 public:
  // Installs itself as the program's sound player and remembers the one before. Declare it after
  // the TestProgram: it is then destroyed first, while the dialog host it reads and the player it
  // puts back still exist.
  explicit OrderedSounds(const testkit::ScriptedDialogHost& host) : host_(host) {
    previous_ = platform::setSoundPlayer(this);
  }
  ~OrderedSounds() override { platform::setSoundPlayer(previous_); }
  // The box count is taken when the sound begins, so 0 means before the first box and 1 means
  // after it.
  void playAsync(const std::string& path) override { plays.push_back({path, false, host_.asked().size()}); }
  void playSync(const std::string& path) override { plays.push_back({path, true, host_.asked().size()}); }
  struct Play {
    std::string path;
    bool synchronous;
    std::size_t boxesBefore;
  };
  std::vector<Play> plays;

 private:
  const testkit::ScriptedDialogHost& host_;
  // Borrowed, not owned; the destructor only reinstates it.
  platform::SoundPlayer* previous_;
};

TEST(ErrorBoxOfTheWindow, SoundsFirstThenShowsErrorWithTheInformationIcon) {
  testkit::TestProgram program;
  testkit::WriteFile(program.file("sounds/error.wav"), "RIFF");
  testkit::WriteFile(program.file("sounds/bye.wav"), "RIFF");
  program.Start();
  bSoundOn = 1;
  OrderedSounds sounds(program.dialogs);

  // The second argument 0 asks for the message alone. The farewell file exists as well, so a
  // single recorded sound shows that the farewell was left out on purpose.
  ErrorBox("singular matrix in ludcmp", 0);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  const testkit::Asked& box = program.dialogs.asked()[0];
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.text, "singular matrix in ludcmp");
  EXPECT_EQ(box.message.icon, platform::Icon::Information);
  EXPECT_EQ(box.message.buttons, platform::Buttons::OK);
  EXPECT_FALSE(box.message.ownedByWindow);
  ASSERT_EQ(sounds.plays.size(), 1u);
  EXPECT_EQ(sounds.plays[0].path, program.file("sounds/error.wav"));
  EXPECT_EQ(sounds.plays[0].boxesBefore, 0u);
  EXPECT_FALSE(platform::QuitRequested());
}

TEST(ErrorBoxOfTheWindow, FatalVariantSaysGoodbyeAndEndsTheProgramAfterTheMessage) {
  testkit::TestProgram program;
  testkit::WriteFile(program.file("sounds/bye.wav"), "RIFF");
  program.Start();
  bSoundOn = 1;
  OrderedSounds sounds(program.dialogs);

  ErrorBox("allocation failure in vector()", 1);
  // The fatal variant also returns to its caller: it only requests the quit, and the lines after
  // the call still run.
  EXPECT_EQ(program.dialogs.countContaining("allocation failure in vector()"), 1);
  int code = -1;
  EXPECT_TRUE(platform::QuitRequested(&code));
  EXPECT_EQ(code, 0);
  // The error sound before the box, the farewell after it, waiting for its end.
  ASSERT_EQ(sounds.plays.size(), 2u);
  EXPECT_EQ(sounds.plays[0].path, program.file("sounds/error.wav"));
  EXPECT_EQ(sounds.plays[0].boxesBefore, 0u);
  EXPECT_EQ(sounds.plays[1].path, program.file("sounds/bye.wav"));
  EXPECT_TRUE(sounds.plays[1].synchronous);
  EXPECT_EQ(sounds.plays[1].boxesBefore, 1u);
}

TEST(ErrorBoxOfTheWindow, WorkerThreadsHandTheBoxToTheGuiThread) {
  testkit::TestProgram program;
  program.Start();
  std::thread worker([] { ErrorBox("Error 1 in tridag", 0); });
  // The join blocks the GUI thread, so ErrorBox must not wait for its box to be answered, or both
  // threads would hang. The box stays queued until events are processed.
  worker.join();
  EXPECT_EQ(program.dialogs.countContaining("Error 1 in tridag"), 0);
  testkit::ProcessEvents();
  EXPECT_EQ(program.dialogs.countContaining("Error 1 in tridag"), 1);
}

constexpr int kTestComputation = 65000;  // an id outside the command table, bound only here

TEST(Interruption, KeyDuringAComputationStopsItAndCommandsWait) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  bool sawKey = false;
  bool soundRanInside = false;
  int polls = 0;
  w.BindCommand(kTestComputation, [&] {
    bStopRequest = 0;
    bComputing = 1;
    // What the user does while the computation runs: a command from the menu, then a key.
    platform::PostToGui([&] {
      // This posted work can run only while the loop below polls, so seeing the key proves that
      // KeyWasPressed lets waiting events through.
      w.SendCommand(CM_SOUND);
      w.DeliverKeyDown(platform::VK_A, 'a');
    });
    // The limit turns a key that never arrives into a failed test instead of an endless loop.
    while (!sawKey && polls < 1000) {
      ++polls;
      sawKey = KeyWasPressed();
    }
    // Read while bComputing is still set, since a box shown by the menu command would already be
    // listed here.
    soundRanInside = !program.dialogs.asked().empty();
    bComputing = 0;
  });
  const int heldBefore = w.HeldBackCount();
  ASSERT_TRUE(w.SendCommand(kTestComputation));
  EXPECT_TRUE(sawKey);
  EXPECT_EQ(bStopRequest.load(), 1);
  EXPECT_FALSE(soundRanInside);  // the "Sound" command did not run inside the computation
  EXPECT_EQ(w.HeldBackCount(), heldBefore + 1);
  EXPECT_TRUE(program.dialogs.asked().empty());
}

TEST(Interruption, CheckUserInterruptReportsAKeyOnce) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  std::vector<bool> reports;
  w.BindCommand(kTestComputation, [&] {
    w.DeliverKeyDown(platform::VK_SPACE, ' ');
    // The first check takes the key, so the second finds nothing.
    reports.push_back(CheckUserInterrupt(&w));
    reports.push_back(CheckUserInterrupt(&w));
  });
  w.SendCommand(kTestComputation);
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));

  // A key pressed while nothing ran leaves its mark for the next check.
  bKeyInterrupt = 1;
  // Without a window the check reports false and leaves the mark in place for the next call.
  EXPECT_FALSE(CheckUserInterrupt(nullptr));
  EXPECT_TRUE(CheckUserInterrupt(&w));
  EXPECT_FALSE(CheckUserInterrupt(&w));
}

TEST(Interruption, ReadKeyAndShowCodeTakesAPendingKeyAndShowsItsCode) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  std::vector<int> codes;
  QImage before, after;
  w.BindCommand(kTestComputation, [&] {
    before = w.RenderClient();
    codes.push_back(ReadKeyAndShowCode(&w));  // nothing pending
    w.DeliverKeyDown(platform::VK_A + ('Q' - 'A'), 'q');
    codes.push_back(ReadKeyAndShowCode(&w));
    w.DeliverKeyDown(platform::VK_LEFT, 0);  // a key without a character
    codes.push_back(ReadKeyAndShowCode(&w));
    codes.push_back(ReadKeyAndShowCode(nullptr));
    after = w.RenderClient();
  });
  w.SendCommand(kTestComputation);
  // -1 means no key or no window, while 0 is a real key that has no character. Callers must keep
  // the two apart.
  EXPECT_EQ(codes, (std::vector<int>{-1, 'q', 0, -1}));
  // The code was written into the top left corner of the client area.
  EXPECT_NE(before.copy(0, 0, 60, 30), after.copy(0, 0, 60, 30));
}

TEST(Interruption, WaitSecondsReturnsAtOnceForNoTime) {
  double now = 0;
  platform::SetClock([&] { return now; });
  // The clock stands still here, so a wait that depended on elapsed time would never return.
  WaitSeconds(0);
  WaitSeconds(-1);
  int ticks = 0;
  platform::SetClock([&] {
    ++ticks;
    return now += 100;
  });
  WaitSeconds(0.35f);  // 350 ms on a clock that advances 100 ms per reading
  EXPECT_GE(ticks, 4);
  // Removes the clock function, which refers to local variables of this test and must not outlive
  // them.
  platform::SetClock({});
}

// A button flash (0.1 s), then Run and Fit as the main window flags them: a key pressed during
// the flash is not the user's wish to stop the next Run, a key during Fit is.
TEST(Interruption, KeyDuringAFlashDoesNotStopTheNextRunAndAKeyDuringFitStopsIt) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  testkit::FakeClock clock(10);
  constexpr int kFlash = kTestComputation + 1, kRun = kTestComputation + 2, kFit = kTestComputation + 3;
  w.BindCommand(kFlash, [] { WaitSeconds(0.1f); });
  // Builds a handler that holds the flag and the list by reference, so both must outlive the
  // command's binding.
  auto computation = [&](std::atomic<std::uint8_t>& flag, std::vector<bool>& seen) {
    return [&] {
      bStopRequest = 0;
      flag = 1;
      // The stop request is tested before each poll, so the poll that finds the key is still
      // recorded and is the last one.
      for (int i = 0; i < 6 && !bStopRequest.load(); ++i) seen.push_back(KeyWasPressed());
      flag = 0;
    };
  };
  std::vector<bool> runPolls, fitPolls;
  w.BindCommand(kRun, computation(w.bRunActive, runPolls));
  w.BindCommand(kFit, computation(w.bFitActive, fitPolls));
  {
    testkit::PollScript script;
    script.At(2, [&] { testkit::PressKey(w, Qt::Key_Return, Qt::NoModifier, "\r"); });
    w.SendCommand(kFlash);
  }
  w.SendCommand(kRun);
  // All six polls ran and none saw the key pressed during the flash.
  EXPECT_EQ(runPolls, std::vector<bool>(6, false));
  EXPECT_EQ(bStopRequest.load(), 0);
  {
    testkit::PollScript script;
    script.At(2, [&] { testkit::PressKey(w, Qt::Key_Space, Qt::NoModifier, " "); });
    w.SendCommand(kFit);
  }
  // The key arrives at the second poll, which ends the loop after two of six rounds.
  EXPECT_EQ(fitPolls, (std::vector<bool>{false, true}));
  EXPECT_EQ(bStopRequest.load(), 1);
}

}  // namespace
