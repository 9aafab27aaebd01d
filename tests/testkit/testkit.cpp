#include "tests/testkit/testkit.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "platform/core/gui_thread.h"

namespace testkit {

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

void RecordingClipboard::setPicture(const platform::Metafile& picture, QSize pixelSize) {
  svg = picture.ToSvg();
  image = picture.Render(pixelSize);
  ++changes;
}

void ProcessEvents() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  platform::DrainPosted();
}

QImage RenderMetafile(const platform::Metafile& metafile, QSize size) { return metafile.Render(size); }

}  // namespace testkit
