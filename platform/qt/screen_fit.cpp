#include "platform/qt/screen_fit.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QWidget>
#include <algorithm>

namespace platform {

namespace {
// The decorations a window manager adds before a window has its own: a title bar and borders.
constexpr int kTitleEstimate = 32, kBorderEstimate = 4;

// The detail views of a file dialog: the name column stretches over what the others, sized to
// their contents, leave.
void FitDetailColumns(QWidget& dialog) {
  for (QTreeView* view : dialog.findChildren<QTreeView*>()) {
    QHeaderView* header = view->header();
    if (header->count() < 2) continue;
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
}

// Qt makes a file dialog's widgets when it is first shown (unless the desktop's dialog is used).
class DetailColumnsAtShow final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType())
      FitDetailColumns(*static_cast<QWidget*>(watched));
    return false;
  }
};

QRect AvailableFor(const QWidget& window, const QRect& given) {
  if (!given.isEmpty()) return given;
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}
}  // namespace

QRect FitFrameToScreen(const QRect& frame, const QRect& available) {
  if (available.isEmpty()) return frame;
  QRect r(frame.topLeft(), frame.size().boundedTo(available.size()));
  if (r.right() > available.right()) r.moveRight(available.right());
  if (r.bottom() > available.bottom()) r.moveBottom(available.bottom());
  if (r.left() < available.left()) r.moveLeft(available.left());
  if (r.top() < available.top()) r.moveTop(available.top());
  return r;
}

void FitWindowToScreen(QWidget& window, const QRect& given) {
  const QRect available = AvailableFor(window, given);
  if (available.isEmpty()) return;
  QRect frame = window.frameGeometry();
  QMargins margins(window.geometry().left() - frame.left(), window.geometry().top() - frame.top(),
                   frame.right() - window.geometry().right(), frame.bottom() - window.geometry().bottom());
  if (margins.isNull()) {
    margins = QMargins(kBorderEstimate, kTitleEstimate, kBorderEstimate, kBorderEstimate);
    frame = window.geometry().marginsAdded(margins);
  }
  QRect fitted = FitFrameToScreen(frame, available);
  // A window not shown yet has no place of its own: it opens in the middle of the area.
  if (!window.isVisible()) fitted.moveCenter(available.center());
  if (fitted == frame) return;
  const QRect inner = fitted.marginsRemoved(margins);
  window.resize(inner.size().expandedTo(QSize(1, 1)));
  window.move(fitted.topLeft());
}

void FitDialogSizeToScreen(QWidget& dialog, const QRect& given) {
  const QRect available = AvailableFor(dialog, given);
  dialog.adjustSize();
  if (available.isEmpty()) return;
  const QSize room(available.width() - 2 * kBorderEstimate,
                   available.height() - kTitleEstimate - kBorderEstimate);
  const QSize size = dialog.size();
  if (size.width() <= room.width() && size.height() <= room.height()) return;
  dialog.resize(size.boundedTo(room).expandedTo(QSize(1, 1)));
}

QSize FileDialogSize(const QRect& available) {
  const QSize wanted(900, 560);
  return available.isEmpty() ? wanted : wanted.boundedTo(available.size());
}

void FitFileDialogColumns(QWidget& dialog) {
  dialog.installEventFilter(new DetailColumnsAtShow(&dialog));
  if (dialog.isVisible()) FitDetailColumns(dialog);
}

std::string FileDialogFolder(const std::string& initialFolder) {
  if (!initialFolder.empty() && QFileInfo(QString::fromStdString(initialFolder)).isDir())
    return initialFolder;
  return QDir::homePath().toStdString();
}

}  // namespace platform
