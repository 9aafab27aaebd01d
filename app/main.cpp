// Program entry of the three executables; RAVLEN_BUILD_MODE selects the build mode.

#include "app/txla_app.h"
#include "app/txla_window.h"
#include "platform/core/build_mode.h"
#include "platform/qt/application.h"
#include "platform/qt/screen_fit.h"

#ifndef RAVLEN_BUILD_MODE
#define RAVLEN_BUILD_MODE 0
#endif

BuildMode nBuildMode = static_cast<BuildMode>(RAVLEN_BUILD_MODE);
int bFenkMode = RAVLEN_BUILD_MODE == 2 ? 1 : 0;

namespace {

int OwlMain(int argc, char** argv) {
  if (!platform::Application::CheckDisplay(argc > 0 ? argv[0] : "ravlen")) return 2;
  platform::Application app(argc, argv, kDesktopName);
  TXLAApp ravlen;
  ravlen.InitMainWindow();
  // The window's whole frame on the screen, whatever the size of the screen.
  platform::FitWindowToScreen(*ravlen.MainWindow());
  ravlen.MainWindow()->show();
  return app.Run();
}

}  // namespace

int main(int argc, char** argv) { return OwlMain(argc, argv); }
