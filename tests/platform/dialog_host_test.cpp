// The scripted dialog host and the shared error box: what tests of every command rely on.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/error_box.h"
#include "platform/core/gui_thread.h"
#include "platform/core/interrupt.h"
#include "platform/core/services.h"
#include "tests/testkit/testkit.h"

using platform::Buttons;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

// The host is passed to no call, so constructing it is what makes it the target of
// platform::MessageBox and platform::dialogs(); it must exist before the first question. Message
// and prompt answers share one queue, taken in the order they were chained.
TEST(ScriptedDialogHost, AnswersQuestionsInOrderAndRecordsThem) {
  testkit::ScriptedDialogHost host;
  host.answerMessage(IDYES).answerPrompt("2.5").answerMessage(IDNO);
  EXPECT_EQ(platform::MessageBox("SET PREFERENCE", "Play Sounds?", platform::Icon::Question, Buttons::YesNo), IDYES);
  auto text = platform::dialogs().prompt({"enter float", "s value", "0.500000", 14});
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "2.5");
  EXPECT_EQ(platform::MessageBox("SET PREFERENCE", "save as default setting?", platform::Icon::Question,
                                 Buttons::YesNo),
            IDNO);
  // Prompts are logged in the same list as message boxes, so the prompt sits at index 1, between
  // the two boxes.
  ASSERT_EQ(host.asked().size(), 3u);
  EXPECT_EQ(host.asked()[0].caption, "SET PREFERENCE");
  EXPECT_EQ(host.asked()[1].text, "0.500000");  // a prompt records the text its field starts with
  EXPECT_TRUE(host.allAnswersUsed());
}

// A box with only OK needs no queued answer. The one \a in the text counts as one beep and stays
// in the recorded text.
TEST(ScriptedDialogHost, OkOnlyBoxesAreAcknowledgedAndBeepsCounted) {
  testkit::ScriptedDialogHost host;
  EXPECT_EQ(platform::MessageBox("ERROR", "\n\aAttention: could not open x"), IDOK);
  EXPECT_EQ(host.beeps(), 1);
  EXPECT_EQ(host.messageTexts().front(), "\n\aAttention: could not open x");
}

TEST(ScriptedDialogHost, UnexpectedQuestionFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        testkit::ScriptedDialogHost host;
        platform::MessageBox("HELP", "Go to the on-line help?", platform::Icon::Question, Buttons::YesNo);
      },
      "unexpected message box: caption \"HELP\"");
  // The macro accepts exactly one failure, so the prompt answer of the wrong kind must not be
  // reported again when the host is destroyed inside the block.
  EXPECT_NONFATAL_FAILURE(
      {
        testkit::ScriptedDialogHost host;
        host.answerPrompt("1");
        platform::MessageBox("Q", "really?", platform::Icon::Question, Buttons::YesNo);
      },
      "expected another kind");
}

TEST(ScriptedDialogHost, PromptFieldTakesAtMostItsCharacters) {
  testkit::ScriptedDialogHost host;
  host.answerPrompt("123456789012345678");
  // The last field is the character limit: the 18 characters answered are cut to 14, not refused.
  auto text = platform::dialogs().prompt({"t", "p", "", 14});
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 14u);
}

TEST(ScriptedDialogHost, FileSelectionThatDoesNotFitTheBufferFails) {
  testkit::ScriptedDialogHost host;
  // The same selection is queued once per call, so only bufferChars differs between the two
  // results.
  host.answerFiles("/data", {"a.RA1", "b.RA1"}).answerFiles("/data", {"a.RA1", "b.RA1"});
  platform::FileDialogRequest r;
  r.multiSelect = true;
  r.bufferChars = 128000;
  auto ok = platform::dialogs().fileDialog(r);
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.paths(), (std::vector<std::string>{"/data/a.RA1", "/data/b.RA1"}));
  // The two names alone take 5 + 5 characters, which leaves no room for the folder or any
  // separator.
  r.bufferChars = 10;
  auto tooSmall = platform::dialogs().fileDialog(r);
  EXPECT_FALSE(tooSmall.ok);
  EXPECT_TRUE(tooSmall.bufferTooSmall);
}

TEST(ScriptedDialogHost, ParamDialogValidatesAndWritesBackOnlyOnOk) {
  testkit::ScriptedDialogHost host;
  std::string grid = "1000";
  int check = 0;
  platform::ParamDialog d;
  d.title = "Lamm";
  platform::ParamControl edit;
  edit.id = 101;
  edit.kind = platform::ParamControl::Kind::Edit;
  // The controls reach grid and check by reference and exchange only strings, so the check box
  // uses "1" and "0".
  edit.get = [&] { return grid; };
  edit.set = [&](const std::string& s) { grid = s; };
  edit.validate = [](const std::string& s) { return !s.empty() && s[0] != '-'; };
  d.controls.push_back(edit);
  platform::ParamControl box;
  box.id = 102;
  box.kind = platform::ParamControl::Kind::Check;
  box.get = [&] { return check ? "1" : "0"; };
  box.set = [&](const std::string& s) { check = s == "1"; };
  d.controls.push_back(box);

  // Both values would pass validation, so it is the cancel alone that keeps grid and check
  // unchanged.
  host.answerParam({{101, "500"}, {102, "1"}}, platform::IDCANCEL);
  EXPECT_EQ(platform::dialogs().paramDialog(d), platform::IDCANCEL);
  EXPECT_EQ(grid, "1000");
  EXPECT_EQ(check, 0);

  // One paramDialog call uses up both answers: "-5" fails validate, which shows "Invalid Entry"
  // and keeps the dialog going, then "500" is accepted.
  host.answerParam({{101, "-5"}}, IDOK).answerParam({{101, "500"}, {102, "1"}}, IDOK);
  EXPECT_EQ(platform::dialogs().paramDialog(d), IDOK);
  EXPECT_EQ(host.countContaining("Invalid Entry"), 1);
  EXPECT_EQ(grid, "500");
  EXPECT_EQ(check, 1);
}

TEST(ErrorBox, WithoutHandlerShowsErrorCaptionAndFatalRequestsQuit) {
  testkit::ScriptedDialogHost host;
  // The quit request outlives a single test, so it is cleared before the checks and again after
  // them.
  platform::ResetQuitRequest();
  ErrorBox("something failed", 0);
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].caption, "Error");
  EXPECT_EQ(host.asked()[0].message.icon, platform::Icon::Information);
  EXPECT_FALSE(platform::QuitRequested());
  ErrorBox("fatal", 1);
  // Starting at -1 shows that the 0 was really written.
  int code = -1;
  EXPECT_TRUE(platform::QuitRequested(&code));
  EXPECT_EQ(code, 0);
  platform::ResetQuitRequest();
  testkit::ProcessEvents();  // let the posted quit pass harmlessly outside an event loop
}

TEST(ErrorBox, FromAWorkerArrivesOnTheGuiThread) {
  testkit::ScriptedDialogHost host;
  std::thread::id shownOn;
  auto previous = platform::SetErrorBoxHandler([&](const std::string& text, bool) {
    shownOn = std::this_thread::get_id();
    platform::ShowPlainErrorBox(text, false);
  });
  std::thread worker([] { ErrorBox("Error 1 in tridag", 0); });
  // The join comes before any polling, so ErrorBox on a worker must return without waiting for the
  // GUI thread, or this would hang.
  worker.join();
  EXPECT_TRUE(host.asked().empty());  // nothing is shown from the worker itself
  // The limit of 20 polls turns a lost box into a failed assertion instead of an endless loop.
  for (int i = 0; i < 20 && host.asked().empty(); ++i) platform::PollEvents();
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].text, "Error 1 in tridag");
  EXPECT_EQ(shownOn, std::this_thread::get_id());
  // The handler refers to the local shownOn, so it must not stay installed once this test ends.
  platform::SetErrorBoxHandler(previous);
}
