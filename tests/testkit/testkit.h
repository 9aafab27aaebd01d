#pragma once
// The full test kit: the Qt-free kit (tests/testkit/core.h) and what needs Qt: the recording
// clipboard, the event loop and rendered metafiles.  The window's suites link it; its main() runs
// the tests in a Qt application on the offscreen platform.

#include <QAction>
#include <QImage>
#include <QList>
#include <string>
#include <vector>

#include "platform/qt/clipboard.h"
#include "platform/qt/frame_window.h"
#include "platform/qt/metafile.h"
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

// Lets the event loop run until nothing is pending.
void ProcessEvents();

// Renders a metafile onto a white image of the given size.
QImage RenderMetafile(const platform::Metafile& metafile, QSize size = QSize(1399, 1000));

}  // namespace testkit
