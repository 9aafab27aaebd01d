#include "platform/qt/application.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QMetaObject>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/core/gui_thread.h"
#include "platform/core/interrupt.h"
#include "platform/core/services.h"
#include "platform/core/text_editor.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/qt_services.h"

namespace platform {

struct Application::Services {
  QtDialogHost dialogs;
  QtSoundPlayer sounds;
  QtLauncher launcher;
  QtClipboard clipboard;
};

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Whether an X server answers at the display name, asked the way Qt's xcb platform asks: through
// libxcb, loaded here so that the program needs no X development files to build.  When libxcb is
// not there, Qt's xcb platform cannot start either; the answer is then left to Qt.
bool XDisplayReachable(const std::string& display) {
  void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!xcb) return true;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  bool reachable = true;
  if (connect && hasError && disconnect) {
    void* connection = connect(display.c_str(), nullptr);
    reachable = connection && hasError(connection) == 0;
    if (connection) disconnect(connection);
  }
  dlclose(xcb);
  return reachable;
}

}  // namespace

std::string Application::DisplayProblem(const char* programName) {
  const std::string platformName = Env("QT_QPA_PLATFORM");
  const bool xcbChosen = platformName.rfind("xcb", 0) == 0;
  if (!platformName.empty() && !xcbChosen) return "";
  if (platformName.empty() && !Env("WAYLAND_DISPLAY").empty()) return "";
  const std::string display = Env("DISPLAY");
  const std::string run = std::string("start it from a desktop session, or without one run \"xvfb-run ") +
                          programName + "\".";
  if (display.empty()) return std::string(programName) + " needs a display: " + run;
  if (!XDisplayReachable(display))
    return std::string(programName) + " cannot reach the display \"" + display + "\": " + run;
  return "";
}

bool Application::CheckDisplay(const char* programName) {
  const std::string problem = DisplayProblem(programName);
  if (problem.empty()) return true;
  std::fprintf(stderr, "%s\n", problem.c_str());
  return false;
}

std::string PrepareRuntimeFolder() {
  if (const std::string given = Env("XDG_RUNTIME_DIR"); !given.empty()) return given;
  std::string temp = Env("TMPDIR");
  if (temp.empty()) temp = "/tmp";
  const passwd* user = getpwuid(geteuid());
  const std::string folder =
      temp + "/runtime-" + (user && user->pw_name ? std::string(user->pw_name) : std::to_string(geteuid()));
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
  // A folder of another user, or one that others may enter, is not a private runtime folder.
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return "";
  if ((st.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) return "";
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  return folder;
}

std::string ExecutableFolder() {
  QString dir = QCoreApplication::applicationDirPath();
  std::string s = QDir::fromNativeSeparators(dir).toStdString();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

void InstallQtHooks() {
  MarkGuiThread();
  SetGuiDispatcher([](Task task) { QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection); });
  SetEventPump([] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    DrainPosted();  // every hand-off posted so far, whether or not its wake-up has arrived
  });
  SetQuitHandler([](int code) {
    QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
  });
}

Application::Application(int& argc, char** argv, const std::string& name) : name_(name) {
  PrepareRuntimeFolder();
  app_ = std::make_unique<QApplication>(argc, argv);
  // QApplication adopts the user's locale; every option, parameter and data file of Ravlen is
  // written and read with a decimal point, whatever the desktop's language.
  std::setlocale(LC_NUMERIC, "C");
  QCoreApplication::setApplicationName(QString::fromStdString(name));
  services_ = std::make_unique<Services>();
  InstallQtHooks();
  setDialogHost(&services_->dialogs);
  setSoundPlayer(&services_->sounds);
  setLauncher(&services_->launcher);
  setClipboard(&services_->clipboard);
  if (const char* editor = std::getenv("RAVLEN_TEXT_EDITOR"); editor && *editor) SetTextEditor({editor, {}});
  const char* folder = std::getenv("RAVLEN_PROGRAM_FOLDER");
  SetProgramFolder(folder && *folder ? std::string(folder) : ExecutableFolder());
}

Application::~Application() {
  setDialogHost(nullptr);
  setSoundPlayer(nullptr);
  setLauncher(nullptr);
  setClipboard(nullptr);
  SetGuiDispatcher({});
  SetEventPump({});
  SetQuitHandler({});
}

int Application::Run() { return QApplication::exec(); }

}  // namespace platform
