#pragma once
// The full test kit: the Qt-free kit (tests/testkit/core.h) and what needs Qt: the recording
// clipboard, the event loop and rendered metafiles.  The window's suites link it; its main() runs
// the tests in a Qt application on the offscreen platform.

#include <QAction>
#include <QImage>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/clipboard.h"
#include "platform/qt/frame_window.h"
#include "platform/qt/metafile.h"
#include "platform/qt/printing.h"
#include "tests/testkit/core.h"

namespace testkit {

// Every item of a menu bar (the actions given and their popups, depth first) that sends a
// command, copies of a command included, in menu order.
std::vector<QAction*> MenuCommandItems(const QList<QAction*>& actions);

class RecordingClipboard final : public platform::Clipboard {
 public:
  RecordingClipboard();
  ~RecordingClipboard() override;
  void setText(const std::string& t) override {
    text_ = t;
    ++changes;
  }
  void setImage(const QImage& image) override {
    this->image = image;
    ++changes;
  }
  void setPicture(const platform::Metafile& picture, QSize pixelSize) override;
  std::string text() const override { return text_; }
  QImage image;
  QByteArray svg;
  int changes = 0;

 private:
  std::string text_;
  platform::Clipboard* previous_;
};

// Runs every launch for real (platform::QtLauncher), each waited for, so that a stand-in program
// has finished when the command that started it returns: tests of commands that start programs
// without waiting stay free of races.  Records each request as the program made it (its own wait
// flag kept) and every address or file given to the desktop (none is opened).  Installed for its
// lifetime.
class RunningLauncher final : public platform::Launcher {
 public:
  RunningLauncher();
  ~RunningLauncher() override;
  platform::LaunchResult launch(const platform::LaunchRequest& request) override;
  bool openUrl(const std::string& url) override {
    urls.push_back(url);
    return true;
  }
  bool openFile(const std::string& path) override {
    files.push_back(path);
    return true;
  }
  std::vector<platform::LaunchRequest> launches;
  std::vector<platform::LaunchResult> results;
  std::vector<std::string> urls;
  std::vector<std::string> files;

 private:
  platform::Launcher* previous_;
};

// Writes an executable shell script (a stand-in for an outside program) with the given body after
// its "#!/bin/sh" line.
void WriteStandIn(const std::string& path, const std::string& body);
// A stand-in body that writes its working folder and then each argument on a line of its own into
// record (written whole under another name and then renamed, so a record is never partial).
std::string RecordingStandInBody(const std::string& record);
// The lines of a record: the working folder first, then the arguments.
std::vector<std::string> RecordLines(const std::string& record);

// Lets the event loop run until nothing is pending.
void ProcessEvents();

// Renders a metafile onto a white image of the given size.
QImage RenderMetafile(const platform::Metafile& metafile, QSize size = QSize(1399, 1000));

// Saves an image for a person to look at, under the build folder's "test-images" (or the folder
// that the environment variable RAVLEN_TEST_IMAGES names); returns the path.
std::string SaveImage(const QImage& image, const std::string& name);
// The same under the build folder's "test-artifacts" (or RAVLEN_TEST_IMAGES' "artifacts"), for
// renderings of real data.
std::string SaveArtifact(const QImage& image, const std::string& name);

// Mouse input as the window receives it from the system, in the real order of events and with the
// key flags of the buttons and the modifier keys (MK_SHIFT, MK_CONTROL as Qt modifiers):
// Click: press, release.  DoubleClick: press, release, double click, release.  Drag: press at
// from, moves in steps (button held), release at to.
void Click(platform::FrameWindow& window, QPoint at, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void DoubleClick(platform::FrameWindow& window, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Drag(platform::FrameWindow& window, QPoint from, QPoint to, int steps = 4,
          Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void MoveMouse(platform::FrameWindow& window, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The three events of a drag one at a time, so that a test can move its clock between them: the
// button goes down, the pointer moves with the button held, the button comes up.
void PressMouse(platform::FrameWindow& window, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void MoveHeld(platform::FrameWindow& window, QPoint to, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void ReleaseMouse(platform::FrameWindow& window, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A key as the system sends it: press (with its text), release.
void PressKey(platform::FrameWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = QString());

// Runs action on the modal widget once the code under test has opened it: the event loop is
// polled every 10 ms (a modal dialog's own loop runs the poll), up to 300 times; a modal widget
// equal to notThis (the dialog that opens a box of its own) does not count.
void WhenModalOpens(std::function<void(QWidget*)> action, QWidget* notThis = nullptr);
// The push button of a dialog that shows text (an accelerator '&' left out); null without one.
QPushButton* ButtonWithText(QWidget* dialog, const QString& text);

// Catches printed pages (images and draw logs) for its lifetime instead of a printer.
class PrintCapture {
 public:
  explicit PrintCapture(QSize pageSize = QSize(1100, 850));
  ~PrintCapture();
  const std::vector<platform::PageCapture::Page>& pages() const { return capture_.pages; }

 private:
  platform::PageCapture capture_;
  platform::PageCapture* previous_;
};

}  // namespace testkit
