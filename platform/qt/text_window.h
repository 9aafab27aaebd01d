#pragma once
// The plain-text window of the Qt dialog host (DialogHost::textWindow): a modal window around one
// plain-text editor, in a fixed-pitch font with long lines wrapped anywhere (a protein sequence is
// one long word).  The user types, pastes, or drops text files on it; closing it (its close box,
// Escape or its Close button) never asks whether to save.  The caller gets the first maxChars
// characters of the text back.
//
// GUI thread only.

#include <QPlainTextEdit>
#include <string>

#include "platform/core/dialog_host.h"

class QMimeData;

namespace platform {

// The editor of the text window.  Dropped local files insert their text (at most
// kMaxDroppedFileBytes of each file, read as UTF-8: a sequence file is small, and a large file
// dropped by mistake must not stall the window); other drops and pastes insert their plain text.
class TextWindowEdit final : public QPlainTextEdit {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxDroppedFileBytes = 1 << 20;
  explicit TextWindowEdit(QWidget* parent = nullptr);

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
};

// Shows the window (object name "textWindow", its editor "textWindowEdit") until it is closed and
// returns its text cut to request.maxChars characters.
std::string RunTextWindow(const TextWindowRequest& request);

}  // namespace platform
