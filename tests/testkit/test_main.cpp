// Entry of every test program: a Qt application on the offscreen platform (so that window tests
// run without a display), Ravlen's platform hooks, then GoogleTest.

#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>

#include "platform/core/gui_thread.h"
#include "platform/core/program_paths.h"
#include "platform/core/services.h"
#include "platform/core/start_state.h"
#include "platform/qt/application.h"
#include "tests/testkit/core.h"

namespace {
// The offscreen platform warns about window features it lacks; those lines say nothing about
// Ravlen and would bury real messages.
QtMessageHandler gDefaultHandler = nullptr;
void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains("propagateSizeHints")) return;
  if (gDefaultHandler) gDefaultHandler(type, context, message);
}
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::PrepareRuntimeFolder();  // no warning about a missing runtime folder, as in the program
  QApplication app(argc, argv);
  gDefaultHandler = qInstallMessageHandler(FilterMessages);
  std::setlocale(LC_NUMERIC, "C");  // as the program does: files use a decimal point
  platform::InstallQtHooks();
  // A quit request is recorded (platform::QuitRequested) instead of ending the event loops: once
  // ended, Qt refuses every later dialog and event loop of the test program.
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
