// Program entry of the three executables; RAVLEN_BUILD_MODE selects the build mode.

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/txla_app.h"
#include "app/txla_window.h"
#include "platform/core/build_mode.h"
#include "platform/core/replacing_file.h"
#include "platform/qt/application.h"
#include "platform/qt/screen_fit.h"
#include "resources/command_ids.h"

#ifndef RAVLEN_BUILD_MODE
#define RAVLEN_BUILD_MODE 0
#endif

BuildMode nBuildMode = static_cast<BuildMode>(RAVLEN_BUILD_MODE);
int bFenkMode = RAVLEN_BUILD_MODE == 2 ? 1 : 0;

namespace {

// RAVLEN_EXIT_AFTER_START=1: once the main window is on the screen the program prints its title
// and leaves through the Exit command, so that a script can check that the program starts and
// ends cleanly without anyone at the window.
void ExitAfterStartWhenAsked(TXLAWindow& window) {
  const char* exitAfterStart = std::getenv("RAVLEN_EXIT_AFTER_START");
  if (!exitAfterStart || std::string(exitAfterStart) != "1") return;
  QTimer::singleShot(0, &window, [&window] {
    std::printf("main window shown: %s\n",
                window.isVisible() ? window.windowTitle().toUtf8().constData() : "(none)");
    std::fflush(stdout);
    window.SendCommand(CM_EXIT);
  });
}

int OwlMain(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  if (!platform::Application::CheckDisplay(argc > 0 ? argv[0] : "ravlen")) return 2;
  platform::Application app(argc, argv, kDesktopName);
  TXLAApp ravlen;
  ravlen.InitMainWindow();
  // The window's whole frame on the screen, whatever the size of the screen.
  platform::FitWindowToScreen(*ravlen.MainWindow());
  ravlen.MainWindow()->show();
  ExitAfterStartWhenAsked(*ravlen.MainWindow());
  return app.Run();
}

}  // namespace

int main(int argc, char** argv) { return OwlMain(argc, argv); }
