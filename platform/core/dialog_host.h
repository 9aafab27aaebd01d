#pragma once
// Every modal interaction of Ravlen with its user passes through one DialogHost: message boxes,
// number and text prompts, file dialogs, the print dialog and the parameter dialogs.  The GUI
// installs a host that shows Qt dialogs; tests install a scripted host that answers from a queue.
// The interface is free of Qt so that the numerical engines can report through it.
//
// Thread: call only on the GUI thread.  Worker threads hand their messages over with
// platform::PostToGui (gui_thread.h).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Results of a message box, numbered as the classic dialog results.
enum DialogResult : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDHELP = 9 };

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel };

struct MessageRequest {
  std::string caption;
  std::string text;  // a '\a' in the text sounds a beep and is not shown
  Icon icon = Icon::None;
  Buttons buttons = Buttons::OK;
  int defaultButton = 0;       // 0: the first button; otherwise a DialogResult
  bool ownedByWindow = false;  // owned by the main window, or free-standing
};

struct PromptRequest {
  std::string title;
  std::string prompt;
  std::string initial;
  int maxChars = 14;  // characters the field accepts
};

struct FileFilter {
  std::string text;     // what the user sees, e.g. "Absorbance Files (*.RA*)"
  std::string pattern;  // ';'-separated wildcards, e.g. "*.RA*"
};

struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::vector<FileFilter> filters;
  int filterIndex = 1;  // 1-based
  bool multiSelect = false;
  std::string initialFolder;
  std::string initialName;
  std::string defaultExt;  // appended to a typed name without extension
  bool fileMustExist = false;
  bool pathMustExist = false;
  bool overwritePrompt = false;
  std::size_t bufferChars = 260;  // the selection, as folder + names, must fit in this many characters
};

struct FileDialogResult {
  bool ok = false;
  bool bufferTooSmall = false;     // the selection did not fit in bufferChars
  std::string folder;              // without trailing separator
  std::vector<std::string> names;  // file names inside folder
  int filterIndex = 1;
  // Full path of the first selected file.
  std::string path() const;
  std::vector<std::string> paths() const;
};

// A plain-text window: the user types, pastes or drops text files into it and closes it; it
// never asks whether to save.  The caller takes back at most maxChars characters of its text.
struct TextWindowRequest {
  std::string title;
  std::string initial;          // the text the window starts with
  std::size_t maxChars = 9999;  // characters handed back: the first maxChars of the text
};

struct PrintDialogRequest {
  std::string title;
  bool setupOnly = false;    // choose the printer and its settings without printing
  std::string printerName;   // the current choice, shown first
  std::string outputFile;
};

struct PrintDialogResult {
  bool ok = false;
  std::string printerName;  // empty: the default printer
  std::string outputFile;   // non-empty: print into this PDF file
};

// A parameter dialog: controls bound to a transfer buffer through getters and setters, laid out
// in a grid (optionally inside group boxes).  Dialogs of the program are built from data by
// BuildParamDialog (param_dialog.h): a table per dialog resource and a table per transfer buffer.
//
// What the hosts do with it, the same for the real and the scripted one:
// - they show the buffer's values in the controls that are not hidden;
// - a Button control does not close the dialog: the typed values reach the buffer first, then
//   onCommand runs, then the controls show the buffer again;
// - OK (TryClose): the typed values reach the buffer; then every bound edit, hidden ones included,
//   must pass its test (the first that fails gives the invalid-entry box with the dialog's caption
//   and sound, and the dialog stays open); then canClose may refuse with boxes of its own or
//   silently;
// - other closing buttons close without taking the typed values.
class DialogHost;

struct ParamControl {
  enum class Kind { Edit, Check, Radio, Static, Button };
  int id = 0;
  Kind kind = Kind::Static;
  std::string label;
  int group = 0;     // radio buttons of one group exclude each other
  int maxChars = 0;  // edit fields: 0 for no limit
  bool enabled = true;
  bool hidden = false;                              // not shown; still transferred and checked
  int column = 0;                                   // place in the grid of its box (or of the dialog)
  int row = -1;                                     // -1: the row after the previous control of the same box
  int columnSpan = 1;                               // columns of the grid it covers from column on
  std::string box;                                  // title of the group box it stands in; empty: none
  std::function<std::string()> get;                 // edit: text; check/radio: "1" or "0"
  std::function<void(const std::string&)> set;      // the same forms
  std::function<bool(const std::string&)> validate; // edit fields; empty accepts everything
  std::string invalidText = "Invalid Entry";
};

// A group box: a frame with a title around the controls that name it, placed in the dialog's grid.
struct ParamGroupBox {
  std::string title;
  int column = 0, row = 0;
  int columnSpan = 1, rowSpan = 1;
};

struct ParamDialog {
  std::string resourceName;  // the layout it was built from
  std::string title;
  std::vector<ParamControl> controls;
  std::vector<ParamGroupBox> boxes;
  // Button ids that close the dialog (IDOK, IDCANCEL, IDHELP or others).  Values are taken only
  // for IDOK.
  std::vector<std::pair<int, std::string>> buttons{{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
  // Called for a pressed Button control, after the typed values reached the buffer.
  std::function<void(int id, ParamDialog&)> onCommand;
  // The invalid-entry box: its caption (empty: the dialog's title) and the sound before it (none
  // when empty).
  std::string invalidCaption;
  std::function<void()> invalidSound;
  // The whole-dialog check after every field reached the buffer and passed its test; false keeps
  // the dialog open (it shows its own boxes, or none).
  std::function<bool(ParamDialog&)> canClose;

  ParamControl* find(int id);
  // The buffer's values of the data controls (edits, check boxes, radio buttons) by id.
  std::map<int, std::string> Values() const;
  // Typed values reach the buffer (controls missing from typed keep theirs).
  void Transfer(const std::map<int, std::string>& typed);
  // A non-closing button: Transfer, then onCommand.
  void Press(int id, const std::map<int, std::string>& typed);
  // OK: Transfer, the field tests and canClose.  True when the dialog may close; otherwise
  // *failed is the id of the edit whose test failed (0 when canClose refused).  The invalid-entry
  // box goes to host, the host that runs the dialog.
  bool TryClose(const std::map<int, std::string>& typed, DialogHost& host, int* failed = nullptr);
};

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  virtual int messageBox(const MessageRequest& request) = 0;
  // Returns the text entered, or nothing when the prompt was cancelled.
  virtual std::optional<std::string> prompt(const PromptRequest& request) = 0;
  virtual FileDialogResult fileDialog(const FileDialogRequest& request) = 0;
  virtual PrintDialogResult printDialog(const PrintDialogRequest& request) = 0;
  // Returns the id of the button that closed the dialog.
  virtual int paramDialog(ParamDialog& dialog) = 0;
  // The system's information beep.
  virtual void beep() = 0;
  // Shows the text window until the user closes it and returns its text, cut to maxChars
  // characters.  A host that shows no window returns the initial text so cut (closed unchanged).
  virtual std::string textWindow(const TextWindowRequest& request);
};

// The installed host.  Without one, a host that answers every question with its default
// (OK, No, Cancel) and writes the question to standard error is used.
DialogHost& dialogs();
// Installs a host and returns the previous one (null for the built-in fallback).
DialogHost* setDialogHost(DialogHost* host);

// Shortcut for a message box.
int MessageBox(const std::string& caption, const std::string& text, Icon icon = Icon::None,
               Buttons buttons = Buttons::OK, bool ownedByWindow = false, int defaultButton = 0);

// Removes the beep characters from a message text; returns whether there were any.
bool StripBeeps(std::string& text);

}  // namespace platform
