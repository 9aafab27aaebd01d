/*
 * Lets tests act on windows as a user would and catch what the program sends outside. Mouse and
 * key helpers build Qt events and deliver them directly to the frame window's central widget, so
 * the handlers have run when a helper returns. The clipboard, page capture and launcher classes
 * install themselves on construction and restore their predecessor on destruction, which means
 * that nested ones must end in reverse order. The remaining helpers save images and write and read
 * back small shell scripts that take the place of external programs.
 */
#include "tests/testkit/testkit.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "platform/core/gui_thread.h"
#include "platform/qt/qt_services.h"

namespace fs = std::filesystem;

namespace testkit {

// Walks the menus depth first in display order. An action that opens a submenu is replaced by that
// submenu's items, and separators are dropped. The pointers still belong to the menus and are
// valid only as long as these exist.
std::vector<QAction*> MenuCommandItems(const QList<QAction*>& actions) {
  std::vector<QAction*> out;
  for (QAction* a : actions) {
    if (QMenu* sub = a->menu()) {
      const std::vector<QAction*> inner = MenuCommandItems(sub->actions());
      out.insert(out.end(), inner.begin(), inner.end());
    } else if (!a->isSeparator()) {
      out.push_back(a);
    }
  }
  return out;
}

RecordingClipboard::RecordingClipboard() { previous_ = platform::setClipboard(this); }
RecordingClipboard::~RecordingClipboard() { platform::setClipboard(previous_); }

// Keeps the picture both as SVG text, for checks of its content, and as an image; a later picture
// replaces both, and only the count shows that there were several.
void RecordingClipboard::setPicture(const platform::Metafile& picture, QSize pixelSize) {
  svg = picture.ToSvg();
  image = picture.RenderKeepingAspect(pixelSize);
  ++changes;
}

void ProcessEvents() {
  // Handling an event can post new ones, hence several passes. Their number is fixed so that a
  // source that keeps posting cannot hold the test here.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  platform::DrainPosted();
}

QImage RenderMetafile(const platform::Metafile& metafile, QSize size) { return metafile.Render(size); }

namespace {
// Where the images go: the build folder's "test-images", or the folder that RAVLEN_TEST_IMAGES
// names (the run of the rendering tests with the second font set keeps its own).
fs::path ImageFolder() {
  if (const char* folder = std::getenv("RAVLEN_TEST_IMAGES"); folder && *folder) return fs::path(folder);
  return fs::path(RAVLEN_TEST_OUTPUT_DIR);
}
}  // namespace

std::string SaveImage(const QImage& image, const std::string& name) {
  const fs::path dir = ImageFolder();
  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::string path = (dir / name).string();
  image.save(QString::fromStdString(path));
  return path;
}

std::string SaveArtifact(const QImage& image, const std::string& name) {
  const char* own = std::getenv("RAVLEN_TEST_IMAGES");
  // For an output folder /build/test-images the artifacts go next to it, into
  // /build/test-artifacts. With the variable set they go into a subfolder of the named folder, so
  // that runs with different settings do not overwrite each other.
  const fs::path dir = own && *own ? ImageFolder() / "artifacts"
                                   : fs::path(RAVLEN_TEST_OUTPUT_DIR).parent_path() / "test-artifacts";
  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::string path = (dir / name).string();
  image.save(QString::fromStdString(path));
  return path;
}

namespace {

QWidget* ClientOf(platform::FrameWindow& window) { return window.centralWidget(); }

// The position is in the central widget's coordinates. As in Qt's own events, held is the state
// after the event: a press includes its button, a release no longer does.
void SendMouse(platform::FrameWindow& window, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
  QWidget* client = ClientOf(window);
  const QPointF local(at);
  QMouseEvent e(type, local, client->mapToGlobal(local), button, held, modifiers);
  QApplication::sendEvent(client, &e);
}

}  // namespace

void Click(platform::FrameWindow& window, QPoint at, Qt::MouseButton button,
           Qt::KeyboardModifiers modifiers) {
  SendMouse(window, QEvent::MouseButtonPress, at, button, button, modifiers);
  SendMouse(window, QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
}

// Follows Qt's order for a double click: press, release, double click, release. The double-click
// event takes the place of the second press.
void DoubleClick(platform::FrameWindow& window, QPoint at, Qt::MouseButton button,
                 Qt::KeyboardModifiers modifiers) {
  Click(window, at, button, modifiers);
  SendMouse(window, QEvent::MouseButtonDblClick, at, button, button, modifiers);
  SendMouse(window, QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
}

void Drag(platform::FrameWindow& window, QPoint from, QPoint to, int steps, Qt::MouseButton button,
          Qt::KeyboardModifiers modifiers) {
  SendMouse(window, QEvent::MouseButtonPress, from, button, button, modifiers);
  // At least one move is sent, which also keeps the division below from dividing by zero.
  steps = std::max(steps, 1);
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on the end point: from 0 to 100
    // in 4 steps the moves go to 25, 50, 75 and 100.
    const QPoint p = from + (to - from) * i / steps;
    SendMouse(window, QEvent::MouseMove, p, Qt::NoButton, button, modifiers);
  }
  SendMouse(window, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
}

void MoveMouse(platform::FrameWindow& window, QPoint to, Qt::KeyboardModifiers modifiers) {
  SendMouse(window, QEvent::MouseMove, to, Qt::NoButton, Qt::NoButton, modifiers);
}

void PressMouse(platform::FrameWindow& window, QPoint at, Qt::MouseButton button,
                Qt::KeyboardModifiers modifiers) {
  SendMouse(window, QEvent::MouseButtonPress, at, button, button, modifiers);
}

// A move names no causing button, only the held one. It belongs between PressMouse and
// ReleaseMouse with the same button, for tests that look at the state in the middle of a drag.
void MoveHeld(platform::FrameWindow& window, QPoint to, Qt::MouseButton button,
              Qt::KeyboardModifiers modifiers) {
  SendMouse(window, QEvent::MouseMove, to, Qt::NoButton, button, modifiers);
}

void ReleaseMouse(platform::FrameWindow& window, QPoint at, Qt::MouseButton button,
                  Qt::KeyboardModifiers modifiers) {
  SendMouse(window, QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
}

// The key goes to the central widget whichever widget has the focus. Handlers that read typed
// characters need text as well, since it is not derived from key.
void PressKey(platform::FrameWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers,
              const QString& text) {
  QWidget* client = ClientOf(window);
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(client, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(client, &release);
}

namespace {

// Looks every 10 ms and gives up quietly after 301 looks, about 3 seconds, so a test must check
// for itself that the action ran. The timer keeps firing inside a dialog's own event loop, which
// is what lets the action reach a dialog whose exec() is blocking the test. notThis is only
// compared, never dereferenced.
void PollForModal(std::function<void(QWidget*)> action, QWidget* notThis, int attempt) {
  QTimer::singleShot(10, [action = std::move(action), notThis, attempt]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != notThis)
      action(modal);
    else if (attempt < 300)
      PollForModal(std::move(action), notThis, attempt + 1);
  });
}

}  // namespace

// Call this before the step that opens the dialog, because that step may not return until the
// dialog closes. For a second dialog on top of a first, pass the first as notThis.
void WhenModalOpens(std::function<void(QWidget*)> action, QWidget* notThis) {
  PollForModal(std::move(action), notThis, 0);
}

QPushButton* ButtonWithText(QWidget* dialog, const QString& text) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text().remove('&') == text) return b;
  return nullptr;
}

PrintCapture::PrintCapture(QSize pageSize) {
  capture_.pageSize = pageSize;
  previous_ = platform::SetPageCapture(&capture_);
}
PrintCapture::~PrintCapture() { platform::SetPageCapture(previous_); }

RunningLauncher::RunningLauncher() : previous_(platform::setLauncher(this)) {}
RunningLauncher::~RunningLauncher() { platform::setLauncher(previous_); }

// Really starts the program, but waits for it even if the request did not ask to, so that its
// effects can be checked on return. launches keeps the request as it was made, without the forced
// wait.
platform::LaunchResult RunningLauncher::launch(const platform::LaunchRequest& request) {
  launches.push_back(request);
  platform::LaunchRequest waited = request;
  waited.wait = true;
  platform::QtLauncher real;
  results.push_back(real.launch(waited));
  return results.back();
}

void WriteStandIn(const std::string& path, const std::string& body) {
  fs::create_directories(fs::path(path).parent_path());
  WriteFile(path, "#!/bin/sh\n" + body);
  // A newly written file is normally not executable, so the mode is set outright: everything for
  // the owner, read and execute for the group, nothing for others.
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
}

// The script writes its working directory and then one line per argument. It fills a .part file
// and renames it at the end, so a test waiting for the record never sees half of it. The path
// stands in single quotes and must not contain one.
std::string RecordingStandInBody(const std::string& record) {
  return "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + record + ".part'\nmv '" + record +
         ".part' '" + record + "'\n";
}

// Empty lines are kept, so an empty argument still has its place: "a\n\nb" gives "a", "" and "b".
// A last line without a line end counts too.
std::vector<std::string> RecordLines(const std::string& record) {
  std::vector<std::string> lines;
  std::string text = ReadFile(record), line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace testkit
