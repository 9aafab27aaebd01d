/*
 * Sends clipboard access through one replaceable pointer, with a built-in Qt implementation
 * answering while that pointer is null.
 */
#include "platform/qt/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <atomic>

namespace platform {
namespace {
std::atomic<Clipboard*> gClipboard{nullptr};
QtClipboard gQt;
}  // namespace

Clipboard& clipboard() {
  Clipboard* c = gClipboard.load();
  return c ? *c : gQt;
}
// Returns the pointer it replaces, null if the fallback was in use; passing that back restores the
// earlier state.
Clipboard* setClipboard(Clipboard* c) { return gClipboard.exchange(c); }

void QtClipboard::setText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void QtClipboard::setImage(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }

void QtClipboard::setPicture(const Metafile& picture, QSize pixelSize) {
  // Both formats go into one object because each clipboard set replaces the whole content;
  // setMimeData takes ownership of it.
  auto* mime = new QMimeData;
  mime->setData("image/svg+xml", picture.ToSvg());
  mime->setImageData(picture.RenderKeepingAspect(pixelSize));
  QGuiApplication::clipboard()->setMimeData(mime);
}

std::string QtClipboard::text() const { return QGuiApplication::clipboard()->text().toStdString(); }

}  // namespace platform
