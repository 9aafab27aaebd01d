#pragma once
// The application: the Qt application object with Ravlen's services installed (the dialog host,
// wave playback, launcher, clipboard, GUI-thread hand-off, event pump for poll points and the
// quit request), and the program folder taken from the executable's folder.

#include <QApplication>
#include <memory>
#include <string>

namespace platform {

class Application {
 public:
  // Whether a display is there to show windows on.  Without one (no DISPLAY, or a DISPLAY that
  // names no reachable X display), prints a one-line hint to standard error and returns false,
  // before Qt would abort on it.
  static bool CheckDisplay(const char* programName);
  // The hint CheckDisplay prints, without its line end; "" when a display is there or another Qt
  // platform is chosen (QT_QPA_PLATFORM other than xcb, or a Wayland session).
  static std::string DisplayProblem(const char* programName);

  // name: the application name that the desktop shows (the task bar, the window class).
  Application(int& argc, char** argv, const std::string& name);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the event loop until the quit request; returns the exit code.
  int Run();
  QApplication& qt() { return *app_; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::unique_ptr<QApplication> app_;
  struct Services;
  std::unique_ptr<Services> services_;
};

// Gives the process a private runtime folder when XDG_RUNTIME_DIR is not set (a bare environment:
// a console login, a container, a build machine), as Qt would after warning about it: the folder
// "runtime-<user>" in the temp folder, made with permissions 0700.  Call before the QApplication
// is made.  Returns the folder in use ("" when none could be made; Qt then warns as before).
std::string PrepareRuntimeFolder();

// The folder of the running executable, with a trailing '/'.
std::string ExecutableFolder();

// Installs the GUI-thread hand-off, the event pump and the quit handler of a running
// QApplication (also used by tests that make their own QApplication).
void InstallQtHooks();

}  // namespace platform
