// The text window of the Qt dialog host on the offscreen platform: it opens with the caller's
// text, takes typing, pastes and dropped text files, closes from its close box or button without
// asking anything, and hands back at most the characters the caller takes.  The window itself is
// rendered at 600 x 360 and saved for a person to look at.

#include "platform/qt/text_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDialog>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QUrl>
#include <set>
#include <string>

#include "platform/qt/qt_services.h"
#include "tests/testkit/testkit.h"

namespace {

using testkit::ButtonWithText;
using testkit::WhenModalOpens;

constexpr const char* kHint =
    "delete this text, write (or paste) single letter aa sequence, and close this window";

platform::TextWindowRequest Request(std::string initial, std::size_t maxChars = 9999) {
  platform::TextWindowRequest r;
  r.title = "CALCULATE VBAR, EXT280 AND DNDC FROM SEQUENCE";
  r.initial = std::move(initial);
  r.maxChars = maxChars;
  return r;
}

// Runs steps on the open window, then closes it by its close box whatever the steps found (a
// window left open would keep the test waiting).
void WhenWindowOpens(std::function<void(QDialog*, QPlainTextEdit*)> steps) {
  WhenModalOpens([steps = std::move(steps)](QWidget* w) {
    auto* window = qobject_cast<QDialog*>(w);
    auto* edit = w->findChild<QPlainTextEdit*>("textWindowEdit");
    if (window && edit && w->objectName() == "textWindow")
      steps(window, edit);
    else
      ADD_FAILURE() << "another modal widget than the text window opened";
    w->close();
  });
}

void Type(QWidget* target, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, c == '\n' ? Qt::Key_Return : 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
  }
}

int DarkPixels(const QImage& image, QRect area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += qGray(image.pixel(x, y)) < 128;
  return n;
}

}  // namespace

// The window opens with the hint in a fixed-pitch font, titled as asked; what the user types
// replaces the selected hint, and closing the window hands it back with no question in between.
TEST(TextWindow, OpensWithTheTextAndHandsBackWhatWasTypedOnClosing) {
  platform::QtDialogHost host;
  QString shownTitle, shownText;
  std::set<qreal> advances;  // of narrow and wide letters, digits and marks in the editor's font
  QImage image;
  WhenWindowOpens([&](QDialog* window, QPlainTextEdit* edit) {
    shownTitle = window->windowTitle();
    shownText = edit->toPlainText();
    // Fixed pitch as the user sees it: every glyph as wide as every other (whatever the font
    // database says of the font; some monospaced fonts are not flagged so).
    const QFontMetricsF metrics(edit->font());
    for (QChar c : QString("iIl.:1WMm@_ ")) advances.insert(metrics.horizontalAdvance(c));
    window->resize(600, 360);
    QApplication::processEvents();
    image = window->grab().toImage();
    testkit::SaveImage(image, "text-window-600x360.png");
    edit->selectAll();
    Type(edit, "WY\nkv");
  });
  EXPECT_EQ(host.textWindow(Request(kHint)), "WY\nkv");
  EXPECT_EQ(shownTitle, "CALCULATE VBAR, EXT280 AND DNDC FROM SEQUENCE");
  EXPECT_EQ(shownText, kHint);
  EXPECT_EQ(advances.size(), 1u) << "glyphs of different widths";

  // The rendering: 600 x 360 device pixels, the hint's letters dark on the editor's light page in
  // its first line, the editor filling the window above the Close button.
  ASSERT_EQ(image.size() / image.devicePixelRatio(), QSize(600, 360));
  const double ratio = image.devicePixelRatio();
  auto area = [ratio](int x, int y, int w, int h) {
    return QRect(QPoint(x, y) * ratio, QSize(w, h) * ratio);
  };
  EXPECT_GT(DarkPixels(image, area(15, 12, 300, 20)), 100) << "the hint is shown in the first line";
  EXPECT_EQ(DarkPixels(image, area(15, 150, 560, 100)), 0) << "the editor's page is empty below the hint";
  EXPECT_GT(qGray(image.pixel(area(300, 200, 1, 1).topLeft())), 200) << "the page is light";
}

// The Close button closes as the close box does; a text longer than the caller takes comes back
// cut to its first maxChars characters.  A sequence, one long word, wraps inside the window.
TEST(TextWindow, CloseButtonHandsBackTheFirstMaxCharsCharacters) {
  platform::QtDialogHost host;
  const std::string longText(12000, 'A');
  int scrollRange = -1;
  WhenModalOpens([&](QWidget* w) {
    if (auto* edit = w->findChild<QPlainTextEdit*>()) scrollRange = edit->horizontalScrollBar()->maximum();
    QPushButton* close = ButtonWithText(w, "Close");
    if (close) {
      close->click();
    } else {
      ADD_FAILURE() << "no Close button";
      w->close();
    }
  });
  const std::string back = host.textWindow(Request(longText + "WWW"));
  EXPECT_EQ(back, std::string(9999, 'A'));
  EXPECT_EQ(scrollRange, 0) << "no horizontal scrolling";

  WhenWindowOpens([](QDialog*, QPlainTextEdit*) {});
  EXPECT_EQ(host.textWindow(Request("MKV", 2)), "MK");
}

// Pasted text and a dropped text file go in where the cursor is; a dropped file is read as text,
// and at most TextWindowEdit::kMaxDroppedFileBytes of it.
TEST(TextWindow, PasteAndDroppedTextFilesInsertTheirText) {
  testkit::TempFolder folder;
  const std::string small = folder.file("sequence.txt");
  testkit::WriteFile(small, "GSHM\r\nACDE");
  const std::string large = folder.file("large.txt");
  const std::string line = std::string(79, 'L') + "\n";
  std::string big;
  while (big.size() < platform::TextWindowEdit::kMaxDroppedFileBytes + 800) big += line;
  testkit::WriteFile(large, big);

  platform::QtDialogHost host;
  auto drop = [](QPlainTextEdit* edit, const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    edit->moveCursor(QTextCursor::End);
    const QPointF at = edit->cursorRect().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &dropped);
  };
  WhenWindowOpens([&](QDialog*, QPlainTextEdit* edit) {
    edit->clear();
    QApplication::clipboard()->setText("MKV ");
    edit->paste();
    drop(edit, small);
  });
  EXPECT_EQ(host.textWindow(Request(kHint)), "MKV GSHM\nACDE");

  WhenWindowOpens([&](QDialog*, QPlainTextEdit* edit) {
    edit->clear();
    drop(edit, large);
  });
  const std::string back = host.textWindow(Request(kHint, 2u << 20));
  EXPECT_EQ(back.size(), static_cast<std::size_t>(platform::TextWindowEdit::kMaxDroppedFileBytes));
  EXPECT_EQ(back, big.substr(0, back.size()));
}

// Hosts that show no window hand back the caller's text, cut as the window would cut it.
TEST(TextWindow, AHostWithoutAWindowHandsBackTheInitialText) {
  struct Silent final : platform::DialogHost {
    int messageBox(const platform::MessageRequest&) override { return platform::IDOK; }
    std::optional<std::string> prompt(const platform::PromptRequest&) override { return std::nullopt; }
    platform::FileDialogResult fileDialog(const platform::FileDialogRequest&) override { return {}; }
    platform::PrintDialogResult printDialog(const platform::PrintDialogRequest&) override { return {}; }
    int paramDialog(platform::ParamDialog&) override { return platform::IDCANCEL; }
    void beep() override {}
  } silent;
  EXPECT_EQ(silent.textWindow(Request("ABCDEF", 4)), "ABCD");
  EXPECT_EQ(silent.textWindow(Request("AB", 4)), "AB");
}
