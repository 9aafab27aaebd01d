/*
 * Runs a modal plain-text editor and returns its text when it closes. Pastes and drops both arrive
 * in insertFromMimeData, which inserts the contents of local files, or else the plain text of the
 * data. RunTextWindow blocks until the window closes, then cuts the text to the caller's limit.
 */
#include "platform/qt/text_window.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/core/file_reading.h"

namespace platform {

namespace {

// The local files among the dropped URLs; empty when any URL is not a local file.
QStringList LocalFiles(const QMimeData* source) {
  QStringList files;
  if (!source->hasUrls()) return files;
  for (const QUrl& url : source->urls()) {
    // One remote URL empties the list, so a mixed drop is inserted as text instead of being read
    // in part.
    if (!url.isLocalFile()) return {};
    files << url.toLocalFile();
  }
  return files;
}

}  // namespace

TextWindowEdit::TextWindowEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName("textWindowEdit");
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

bool TextWindowEdit::canInsertFromMimeData(const QMimeData* source) const {
  return !LocalFiles(source).isEmpty() || QPlainTextEdit::canInsertFromMimeData(source);
}

void TextWindowEdit::insertFromMimeData(const QMimeData* source) {
  const QStringList files = LocalFiles(source);
  if (files.isEmpty()) {
    insertPlainText(source->text());
    return;
  }
  for (const QString& path : files) {
    // Regular files only: a pipe dropped here would wait for a writer, a device never end.
    std::FILE* f = OpenFileForReading(QFile::encodeName(path).toStdString(), "rb", SIZE_MAX);
    if (!f) continue;
    // Allocates the full limit for each file; the rest of a longer file is ignored without a
    // message.
    std::string bytes(static_cast<std::size_t>(kMaxDroppedFileBytes), '\0');
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    insertPlainText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(got)));
  }
}

std::string RunTextWindow(const TextWindowRequest& request) {
  QDialog window(QApplication::activeWindow());
  window.setObjectName("textWindow");
  window.setWindowTitle(QString::fromStdString(request.title));
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new TextWindowEdit;
  edit->setPlainText(QString::fromStdString(request.initial));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  // Closing hands the text back whichever way the window is closed.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
  // Keeps Enter from pressing Close.
  buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
  layout->addWidget(edit);
  layout->addWidget(buttons);
  window.resize(640, 420);
  edit->setFocus();
  window.exec();
  const QString text = edit->toPlainText();
  // Taking the smaller value first keeps a huge maxChars from overflowing the cast. The limit
  // counts UTF-16 units, so the UTF-8 result can have more bytes than maxChars.
  const auto limit =
      static_cast<qsizetype>(std::min<std::size_t>(request.maxChars, static_cast<std::size_t>(text.size())));
  return text.left(limit).toStdString();
}

}  // namespace platform
