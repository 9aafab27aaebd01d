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
  // Whether a display is there to show windows on.  Without one, prints a one-line hint to
  // standard error and returns false.
  static bool CheckDisplay(const char* programName);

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

// The folder of the running executable, with a trailing '/'.
std::string ExecutableFolder();

// Installs the GUI-thread hand-off, the event pump and the quit handler of a running
// QApplication (also used by tests that make their own QApplication).
void InstallQtHooks();

}  // namespace platform
