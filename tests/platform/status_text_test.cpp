// Status texts of long computations: shown at once on the GUI thread, handed over from workers
// with only the latest text of each position kept, positions in the order first written, and
// dropped without a display.

#include "platform/core/status_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/core/gui_thread.h"

namespace {

// Records every text that reaches the display, with its position and whether the call came on the
// GUI thread, and checks the order and number of these records. The fixture makes the test's
// thread the GUI thread and installs the recording display. Texts from worker threads wait until
// DrainPosted runs or a GUI text is shown. Tests join their worker before looking at the records,
// so the vector needs no lock.
struct Shown {
  int x, y;
  std::string text;
  bool guiThread;
};

class StatusTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::MarkGuiThread();
    // Hand-offs left by earlier tests run before the recording display is installed and so cannot
    // appear in its records.
    platform::DrainPosted();
    previous_ = platform::SetStatusTextDisplay([this](int x, int y, const std::string& text) {
      shown.push_back({x, y, text, platform::IsGuiThread()});
    });
  }
  void TearDown() override {
    // Pending hand-offs run while the fixture is still alive; the display holds its this pointer
    // and is then replaced.
    platform::DrainPosted();
    platform::SetStatusTextDisplay(previous_);
  }
  std::vector<Shown> shown;

 private:
  platform::StatusTextDisplay previous_;
};

TEST_F(StatusTexts, OnTheGuiThreadATextIsShownAtOnce) {
  platform::ShowStatusText(10, 30, "calculating normal equations ...");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].x, 10);
  EXPECT_EQ(shown[0].y, 30);
  EXPECT_EQ(shown[0].text, "calculating normal equations ...");
}

TEST_F(StatusTexts, WorkersHandTheirTextsOverTheLatestOfEachPositionWinning) {
  // The worker writes 102 texts to two positions. Position 50 is written first and 70 second, so
  // they appear in that order although 70 has the last text.
  std::thread worker([] {
    for (int k = 1; k <= 100; ++k) {
      platform::ShowStatusText(10, 50, "step " + std::to_string(k));
      if (k == 1) platform::ShowStatusText(10, 70, "rmsd 0.1");
    }
    platform::ShowStatusText(10, 70, "rmsd 0.01");
  });
  worker.join();
  EXPECT_TRUE(shown.empty());
  platform::DrainPosted();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "step 100");
  EXPECT_EQ(shown[1].text, "rmsd 0.01");
  EXPECT_TRUE(shown[0].guiThread && shown[1].guiThread);
}

TEST_F(StatusTexts, AGuiTextReplacesAWorkersTextStillWaitingForItsPosition) {
  std::thread worker([] { platform::ShowStatusText(10, 30, "old"); });
  worker.join();
  platform::ShowStatusText(10, 30, "new");
  // The waiting "old" must not turn up now and overwrite the newer text.
  platform::DrainPosted();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "new");
}

TEST_F(StatusTexts, AGuiTextBringsTheWaitingTextsOfOtherPositionsAlong) {
  std::thread worker([] {
    platform::ShowStatusText(10, 50, "worker");
    platform::ShowStatusText(10, 70, "worker 2");
  });
  worker.join();
  platform::ShowStatusText(10, 70, "gui");
  // Checked before any drain: the GUI text itself brought out the waiting one.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "worker");
  EXPECT_EQ(shown[1].text, "gui") << "in the place of the worker's text of its position";
  EXPECT_EQ(shown[1].y, 70);
  // Two worker texts queued a single hand-off, which still runs although its texts are already
  // shown.
  EXPECT_EQ(platform::DrainPosted(), 1);
  EXPECT_EQ(shown.size(), 2u) << "the queued hand-off finds nothing left";
}

TEST_F(StatusTexts, WithoutADisplayTextsAreDropped) {
  const platform::StatusTextDisplay mine = platform::SetStatusTextDisplay({});
  platform::ShowStatusText(10, 30, "nobody sees this");
  std::thread worker([] { platform::ShowStatusText(10, 50, "nor this"); });
  worker.join();
  // The drain comes before the display is put back, so the worker's hand-off runs while there is
  // none.
  platform::DrainPosted();
  platform::SetStatusTextDisplay(mine);
  EXPECT_TRUE(shown.empty());
}

}  // namespace
