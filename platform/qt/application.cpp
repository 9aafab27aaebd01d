#include "platform/qt/application.h"

#include <QDir>
#include <QMetaObject>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/core/gui_thread.h"
#include "platform/core/interrupt.h"
#include "platform/core/services.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/qt_services.h"

namespace platform {

struct Application::Services {
  QtDialogHost dialogs;
  QtSoundPlayer sounds;
  QtLauncher launcher;
  QtClipboard clipboard;
};

bool Application::CheckDisplay(const char* programName) {
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  if (platformName && *platformName) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x && *x) || (wayland && *wayland)) return true;
  std::fprintf(stderr,
               "%s needs a display: start it from a desktop session, or without one run "
               "\"xvfb-run %s\".\n",
               programName, programName);
  return false;
}

std::string ExecutableFolder() {
  QString dir = QCoreApplication::applicationDirPath();
  std::string s = QDir::fromNativeSeparators(dir).toStdString();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

void InstallQtHooks() {
  MarkGuiThread();
  SetGuiDispatcher([](Task task) {
    QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
  });
  SetEventPump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); });
  SetQuitHandler([](int code) {
    QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
  });
}

Application::Application(int& argc, char** argv, const std::string& name) : name_(name) {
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
