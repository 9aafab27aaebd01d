// Entry of the engines' test programs: no Qt application and no display.  Work that a worker
// hands to the GUI thread is queued by the platform core and runs when the test drains it
// (platform::DrainPosted) or polls.

#include <gtest/gtest.h>

#include <clocale>

#include "platform/core/gui_thread.h"
#include "platform/core/services.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // as the program does: files use a decimal point
  platform::MarkGuiThread();
  // A quit request is recorded (platform::QuitRequested), as in the window's test programs.
  platform::SetQuitHandler({});
  return RUN_ALL_TESTS();
}
