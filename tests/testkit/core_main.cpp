// Entry of the engines' test programs: no Qt application and no display.  Work that a worker
// hands to the GUI thread is queued by the platform core and runs when the test drains it
// (platform::DrainPosted) or polls.

#include <gtest/gtest.h>

#include <clocale>

#include "platform/core/gui_thread.h"
#include "platform/core/program_paths.h"
#include "platform/core/services.h"
#include "platform/core/start_state.h"
#include "tests/testkit/core.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // as the program does: files use a decimal point
  platform::MarkGuiThread();
  // A quit request is recorded (platform::QuitRequested), as in the window's test programs.
  platform::SetQuitHandler({});
  // What a test leaves in the program folder (the fit's parameter table, work files) goes to a
  // private temporary folder unless the test sets a folder of its own, never to the folder the
  // program was started from (the source tree, when started by hand from there).
  testkit::TempFolder programFolder;
  platform::SetProgramFolder(programFolder.str());
  szProgramFolder = programFolder.str();
  // Every test starts from the state of a fresh start, whatever the tests before it in this process
  // left behind: as when each runs in a process of its own.
  platform::RecordStartState();
  ::testing::UnitTest::GetInstance()->listeners().Append(new testkit::StartStateRestorer);
  return RUN_ALL_TESTS();
}
