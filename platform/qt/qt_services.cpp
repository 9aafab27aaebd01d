/*
 * Puts the platform's dialog, sound and launch services on Qt widgets, multimedia and processes. A
 * dialog call turns its request into a modal Qt dialog, blocks in that dialog's event loop, and
 * translates the user's answer back into the platform's own result values. The service objects
 * keep no state between calls, so whatever has to last, such as a printer choice, travels in the
 * request and the result. Waiting for a launched program shares bComputing and bStopRequest with
 * the rest of the program. The code needs a running QApplication and belongs on the GUI thread.
 */
#include "platform/qt/qt_services.h"

#include <QApplication>
#include <QAudioDevice>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "platform/core/computation_state.h"
#include "platform/core/interrupt.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/text_window.h"

namespace platform {

// ---- message boxes and prompts ----

int QtDialogHost::messageBox(const MessageRequest& r) {
  std::string text = r.text;
  if (StripBeeps(text)) QApplication::beep();
  QMessageBox box(r.ownedByWindow ? QApplication::activeWindow() : nullptr);
  box.setWindowTitle(QString::fromStdString(r.caption));
  box.setText(QString::fromStdString(text));
  switch (r.icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::None: break;
  }
  // One table pairs Qt's buttons with the ID values callers expect. It yields the button mask,
  // finds the default button and translates the answer, so a new button set needs an entry here
  // alone.
  std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
  switch (r.buttons) {
    case Buttons::OK: buttons = {{QMessageBox::Ok, IDOK}}; break;
    case Buttons::OKCancel: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case Buttons::YesNo: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case Buttons::YesNoCancel:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case Buttons::RetryCancel: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
  }
  QMessageBox::StandardButtons mask;
  for (auto& b : buttons) mask |= b.first;
  box.setStandardButtons(mask);
  // A defaultButton outside the set matches nothing, and Qt then picks the default itself.
  for (auto& b : buttons)
    if (b.second == r.defaultButton) box.setDefaultButton(b.first);
  const int answer = box.exec();
  for (auto& b : buttons)
    if (b.first == answer) return b.second;
  // Reached when the answer is none of the offered buttons. A YesNo caller can therefore get
  // IDCANCEL, although no such button was shown.
  return r.buttons == Buttons::OK ? IDOK : IDCANCEL;
}

// An empty optional means cancelled; an accepted but empty line comes back as an empty string, so
// callers can tell the two apart.
std::optional<std::string> QtDialogHost::prompt(const PromptRequest& r) {
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(QString::fromStdString(r.title));
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(QString::fromStdString(r.prompt));
  label->setWordWrap(true);
  auto* edit = new QLineEdit(QString::fromStdString(r.initial));
  // Zero or less keeps Qt's own limit. Setting a limit also cuts the initial text and can drop the
  // selection, so selectAll comes after it.
  if (r.maxChars > 0) edit->setMaxLength(r.maxChars);
  edit->selectAll();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(label);
  layout->addWidget(edit);
  layout->addWidget(buttons);
  FitDialogSizeToScreen(dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return edit->text().toStdString();
}

// ---- file dialogs ----

std::string QtNameFilter(const FileFilter& f) {
  QString text = QString::fromStdString(f.text);
  // The patterns in the text are cut off because Qt wants its own list in the parentheses. "Scan
  // files (*.SCN)" with the pattern "*.SCN;*.txt" has its parenthesis at 11 and becomes "Scan
  // files (*.SCN *.scn *.txt)". A text that starts with a parenthesis is kept whole.
  const int paren = text.indexOf('(');
  if (paren > 0) text = text.left(paren).trimmed();
  QStringList patterns;
  for (const QString& p : QString::fromStdString(f.pattern).split(';', Qt::SkipEmptyParts)) {
    patterns << p;
    if (p.toLower() != p) patterns << p.toLower();
  }
  return (text + " (" + patterns.join(' ') + ")").toStdString();
}

namespace {
// Keeps the order of the request, so a position in this list plus one is the request's
// filterIndex. PrepareFileDialog and fileDialog both build the list here, which lets the selected
// filter be found again by comparing strings.
QStringList QtNameFilters(const std::vector<FileFilter>& filters) {
  QStringList list;
  for (const FileFilter& f : filters) list << QString::fromStdString(QtNameFilter(f));
  return list;
}
}  // namespace

void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& r) {
  dialog.setWindowTitle(QString::fromStdString(r.title));
  const QStringList filters = QtNameFilters(r.filters);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filterIndex counts from 1. With three filters 0 becomes 1 and 7 becomes 3. The check for an
    // empty list must stay around this, since clamp needs an upper bound no lower than 1.
    const int index = std::clamp(r.filterIndex, 1, static_cast<int>(filters.size()));
    dialog.selectNameFilter(filters.at(index - 1));
  }
  // Never the working folder (the program's): the folder asked for, or the home folder.
  dialog.setDirectory(QString::fromStdString(FileDialogFolder(r.initialFolder)));
  {
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    dialog.resize(FileDialogSize(screen ? screen->availableGeometry() : QRect()));
  }
  // Comes after setDirectory, because a name without a folder is taken relative to the dialog's
  // current folder.
  if (!r.initialName.empty()) dialog.selectFile(QString::fromStdString(r.initialName));
  if (r.save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!r.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Qt wants the bare suffix: "*.txt" loses its star and dot and becomes "txt", while "*.*"
    // shrinks to nothing and sets no suffix.
    QString ext = QString::fromStdString(r.defaultExt);
    while (ext.startsWith('*') || ext.startsWith('.')) ext.remove(0, 1);
    if (!ext.isEmpty()) dialog.setDefaultSuffix(ext);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(r.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  FitFileDialogColumns(dialog);
}

FileDialogResult QtDialogHost::fileDialog(const FileDialogRequest& r) {
  FileDialogResult result;
  QFileDialog dialog(QApplication::activeWindow());
  PrepareFileDialog(dialog, r);
  if (dialog.exec() != QDialog::Accepted) return result;
  const QStringList filters = QtNameFilters(r.filters);
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return result;
  result.folder = QFileInfo(files.first()).absolutePath().toStdString();
  // Counts the room the caller's buffer would need, in UTF-8 bytes: the folder plus 2, and each
  // name plus 1. Folder "/data" with "a.txt" and "b.txt" gives 7 + 6 + 6 = 19, so a bufferChars of
  // 19 is enough and 18 is not.
  std::size_t chars = result.folder.size() + 2;
  for (const QString& f : files) {
    result.names.push_back(QFileInfo(f).fileName().toStdString());
    chars += result.names.back().size() + 1;
  }
  // A filter that is not found gives -1 + 1 = 0, which is raised to 1, the first filter.
  result.filterIndex = std::max(1, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
  // bufferTooSmall sets this case apart from a cancelled dialog. The names are dropped, but folder
  // and filterIndex stay filled in.
  if (chars > r.bufferChars) {
    result.bufferTooSmall = true;
    result.names.clear();
    return result;
  }
  result.ok = true;
  return result;
}

PrintDialogResult QtDialogHost::printDialog(const PrintDialogRequest& r) {
  PrintDialogResult result;
  // This printer only carries settings into and out of the dialog; nothing is drawn on it here.
  QPrinter printer(QPrinter::HighResolution);
  if (!r.printerName.empty()) printer.setPrinterName(QString::fromStdString(r.printerName));
  if (!r.outputFile.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(r.outputFile));
  }
  QPrintDialog dialog(&printer, QApplication::activeWindow());
  dialog.setWindowTitle(QString::fromStdString(r.title));
  // setOptions replaces the whole option set, so setup offers printing to a file without the page
  // range and similar choices.
  if (r.setupOnly) dialog.setOptions(QAbstractPrintDialog::PrintToFile);
  if (dialog.exec() != QDialog::Accepted) return result;
  result.ok = true;
  // Fills either outputFile or printerName, so the caller can tell a PDF choice from a real
  // printer by which one is set.
  if (printer.outputFormat() == QPrinter::PdfFormat)
    result.outputFile = printer.outputFileName().toStdString();
  else
    result.printerName = printer.printerName().toStdString();
  return result;
}

// ---- parameter dialogs ----

int QtDialogHost::paramDialog(ParamDialog& d) {
  using Kind = ParamControl::Kind;
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(QString::fromStdString(d.title));
  auto* outer = new QVBoxLayout(&dialog);
  auto* grid = new QGridLayout;
  outer->addLayout(grid);
  // The grid of each group box, placed in the dialog's grid.
  std::map<std::string, QGridLayout*> grids{{"", grid}};
  // Controls refer to a box by its title, so the titles serve as keys and have to differ within
  // one dialog.
  for (const ParamGroupBox& box : d.boxes) {
    auto* frame = new QGroupBox(QString::fromStdString(box.title));
    grids[box.title] = new QGridLayout(frame);
    grid->addWidget(frame, box.row, box.column, box.rowSpan, box.columnSpan);
  }
  std::map<std::string, int> nextRow;
  std::map<int, QLineEdit*> edits;
  std::map<int, QAbstractButton*> toggles;
  std::map<int, QButtonGroup*> groups;

  // Copies the model's values into the widgets; "1" means checked. Qt ignores unchecking the
  // checked button of an exclusive group, so a radio group changes when the getter of another
  // member returns "1".
  auto load = [&] {
    for (ParamControl& c : d.controls) {
      if (!c.get) continue;
      if (auto it = edits.find(c.id); it != edits.end()) it->second->setText(QString::fromStdString(c.get()));
      if (auto it = toggles.find(c.id); it != toggles.end()) it->second->setChecked(c.get() == "1");
    }
  };
  // Snapshot of what the widgets hold now, by control id. Hidden controls have no widget and so
  // are missing from it.
  auto typed = [&] {
    std::map<int, std::string> values;
    for (auto& [id, e] : edits) values[id] = e->text().toStdString();
    for (auto& [id, b] : toggles) values[id] = b->isChecked() ? "1" : "0";
    return values;
  };

  for (ParamControl& c : d.controls) {
    if (c.hidden) continue;  // kept in the buffer, never shown
    QGridLayout* target = grids.count(c.box) ? grids[c.box] : grid;
    // A negative row means the row after the last control placed in the same box. After a control
    // at row 4, the next automatic one goes to row 5.
    const int row = c.row >= 0 ? c.row : nextRow[c.box];
    nextRow[c.box] = row + 1;
    const QString label = QString::fromStdString(c.label);
    QWidget* widget = nullptr;
    switch (c.kind) {
      case Kind::Edit: {
        auto* e = new QLineEdit;
        if (c.maxChars > 0) e->setMaxLength(c.maxChars);
        e->setObjectName(QString("control%1").arg(c.id));
        // Room for a number in full beside a long label.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(10, '0')) + 12);
        edits[c.id] = e;
        if (label.isEmpty()) {
          widget = e;
        } else {
          // Label and field share one grid cell through this wrapper, so enabling or disabling the
          // wrapper covers both.
          widget = new QWidget;
          auto* pair = new QHBoxLayout(widget);
          pair->setContentsMargins(0, 0, 0, 0);
          pair->addWidget(new QLabel(label));
          pair->addWidget(e);
        }
        break;
      }
      case Kind::Check: {
        auto* b = new QCheckBox(label);
        toggles[c.id] = b;
        widget = b;
        break;
      }
      case Kind::Radio: {
        auto* b = new QRadioButton(label);
        // The reference lets the first button of a group create the QButtonGroup in the map.
        // Exclusivity follows c.group, not the box a button sits in.
        auto& group = groups[c.group];
        if (!group) {
          group = new QButtonGroup(&dialog);
          group->setExclusive(true);
        }
        group->addButton(b);
        toggles[c.id] = b;
        widget = b;
        break;
      }
      case Kind::Static:
        widget = new QLabel(label);
        break;
      case Kind::Button: {
        auto* b = new QPushButton(label);
        // The id is copied because the click comes after this loop step has ended. The objects
        // captured by reference live until exec returns.
        const int id = c.id;
        QObject::connect(b, &QPushButton::clicked, &dialog, [&, id] {
          // load overwrites the fields from the getters, so typed values that Press does not store
          // are lost from the display.
          d.Press(id, typed());
          load();
        });
        widget = b;
        break;
      }
    }
    widget->setEnabled(c.enabled);
    // The wrapper of a labelled edit gets the same name as the field inside it, so a lookup by
    // name should also ask for the widget type.
    if (widget->objectName().isEmpty()) widget->setObjectName(QString("control%1").arg(c.id));
    target->addWidget(widget, row, c.column, 1, std::max(1, c.columnSpan));
  }
  load();

  // Stays IDCANCEL when the dialog is closed by Escape or its close box, which run none of the
  // button handlers below.
  int closedWith = IDCANCEL;
  auto* row = new QHBoxLayout;
  outer->addLayout(row);
  for (const auto& [id, text] : d.buttons) {
    auto* b = new QPushButton(QString::fromStdString(text));
    if (id == IDOK) b->setDefault(true);
    // A plain copy, since a structured binding cannot be captured portably by a lambda.
    const int buttonId = id;
    QObject::connect(b, &QPushButton::clicked, &dialog, [&, buttonId] {
      if (buttonId == IDOK) {
        int failed = 0;
        // Only OK is validated. When TryClose refuses, the dialog stays open with its contents,
        // and the focus goes to the edit field whose id it reported, if there is one.
        if (!d.TryClose(typed(), *this, &failed)) {
          if (auto it = edits.find(failed); it != edits.end()) it->second->setFocus();
          return;
        }
      }
      closedWith = buttonId;
      dialog.done(buttonId == IDOK ? QDialog::Accepted : QDialog::Rejected);
    });
    row->addWidget(b);
  }
  FitDialogSizeToScreen(dialog);
  dialog.exec();
  return closedWith;
}

void QtDialogHost::beep() { QApplication::beep(); }

std::string QtDialogHost::textWindow(const TextWindowRequest& request) { return RunTextWindow(request); }

// ---- sounds ----

namespace {
bool HaveAudio() { return !QMediaDevices::audioOutputs().isEmpty(); }
}  // namespace

void QtSoundPlayer::playAsync(const std::string& path) {
  if (!QFileInfo::exists(QString::fromStdString(path)) || !HaveAudio()) return;
  auto* effect = new QSoundEffect(qApp);
  // The signal also comes when playing starts, hence the check. deleteLater is needed because the
  // effect is still emitting the signal at this point.
  QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
    if (!effect->isPlaying()) effect->deleteLater();
  });
  effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  effect->play();
  // A file that never loads must not leak its player.
  QTimer::singleShot(60000, effect, [effect] { effect->deleteLater(); });
}

void QtSoundPlayer::playSync(const std::string& path) {
  if (!QFileInfo::exists(QString::fromStdString(path)) || !HaveAudio()) return;
  QSoundEffect effect;
  // The local loop blocks the caller while Qt goes on playing. It ends when the sound stops, when
  // loading fails, or after 10 seconds.
  QEventLoop loop;
  QObject::connect(&effect, &QSoundEffect::playingChanged, &loop, [&] {
    if (!effect.isPlaying()) loop.quit();
  });
  QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, [&] {
    if (effect.status() == QSoundEffect::Error) loop.quit();
  });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  effect.setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  effect.play();
  // Keys and clicks stay queued until the sound is over, so the user cannot start another action
  // inside this call.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// ---- launcher ----

LaunchResult QtLauncher::launch(const LaunchRequest& r) {
  LaunchResult result;
  QString program = QString::fromStdString(r.program);
  // A name with a slash is used as a path; a bare name is searched for in the executable path.
  if (program.contains('/')) {
    QFileInfo info(program);
    if (!info.exists() || !info.isExecutable()) {
      result.error = "the program was not found";
      return result;
    }
  } else {
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
      result.error = "the program was not found";
      return result;
    }
    program = found;
  }
  QStringList args;
  for (const std::string& a : r.args) args << QString::fromStdString(a);
  const QString folder = QString::fromStdString(r.workingFolder);
  // Without waiting, only the start is reported: there is no exit code, and outputFile is not
  // used.
  if (!r.wait) {
    result.started = QProcess::startDetached(program, args, folder);
    if (!result.started) result.error = "the program could not be started";
    return result;
  }
  QProcess process;
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  // Unwanted output goes to the null device; otherwise QProcess would collect it in memory. With
  // an output file, both channels share it and its earlier content is replaced.
  if (r.outputFile.empty()) {
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
  } else {
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QString::fromStdString(r.outputFile), QIODevice::Truncate);
  }
  process.start(program, args);
  if (!process.waitForStarted()) {
    result.error = process.errorString().toStdString();
    return result;
  }
  result.started = true;
  // The wait is a computation of its own: a key or click raises the stop request, which ends the
  // program.  An outer computation keeps its own stop request.
  const bool outer = bComputing.load() != 0;
  // A stop request left over from before would kill the new program at once. Inside an outer
  // computation it is kept, so one stop ends both.
  if (!outer) bStopRequest = 0;
  bComputing = 1;
  // Waits in steps of 20 ms so that events are polled in between. False can also mean that the
  // process has already ended, hence the state check.
  while (!process.waitForFinished(20)) {
    if (process.state() == QProcess::NotRunning) break;
    PollEvents();
    if (bStopRequest.load()) {
      result.stopped = true;
      process.kill();
      process.waitForFinished(-1);
      break;
    }
  }
  if (!outer) bComputing = 0;
  // A killed program counts as a crash exit too, so a stopped run also has crashed set and exit
  // code -1; look at stopped first.
  result.crashed = process.exitStatus() == QProcess::CrashExit;
  result.exitCode = result.crashed ? -1 : process.exitCode();
  return result;
}

bool QtLauncher::openUrl(const std::string& url) {
  // fromUserInput accepts addresses typed without a scheme.
  return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(url)));
}

bool QtLauncher::openFile(const std::string& path) {
  // fromLocalFile keeps characters such as # and % as part of the file name instead of reading
  // them as URL syntax.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace platform
