#pragma once
// A DialogHost for tests: answers from a scripted queue and records every question.
//
// Message boxes with only an OK button are acknowledged without a script (they are reports, not
// questions) and recorded.  Every other interaction takes the next scripted answer; an
// interaction without one, or of another kind than the script expects, fails the test with its
// caption and text.  The host installs itself for its lifetime.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/dialog_host.h"

namespace testkit {

struct Asked {
  enum class Kind { Message, Prompt, File, Print, Param, TextWindow };
  Kind kind;
  std::string caption;               // message caption, prompt/dialog title
  std::string text;                  // message text (with any '\a'), prompt text, or the initial field text
                                     // (text window: its initial text)
  platform::MessageRequest message;  // for messages
  platform::PromptRequest prompt;    // for prompts
  platform::FileDialogRequest file;  // for file dialogs
  platform::TextWindowRequest textWindow;  // for text windows
};

class ScriptedDialogHost final : public platform::DialogHost {
 public:
  ScriptedDialogHost();
  ~ScriptedDialogHost() override;

  // The next question box (not an OK-only box) answers with result (IDYES, IDNO, IDOK ...).
  ScriptedDialogHost& answerMessage(int result);
  // The next prompt returns text, or is cancelled when text is empty.
  ScriptedDialogHost& answerPrompt(std::optional<std::string> text);
  // The next prompt is closed with OK on the text it opened with (its default).
  ScriptedDialogHost& answerPromptDefault();
  // The next file dialog returns these files of folder; no names: cancelled.
  ScriptedDialogHost& answerFiles(const std::string& folder, std::vector<std::string> names);
  ScriptedDialogHost& answerFileCancel();
  // The next print dialog prints into this PDF file; empty: cancelled.
  ScriptedDialogHost& answerPrintToPdf(const std::string& pdfPath);
  // The next parameter dialog: set these controls (edit text, or "1"/"0" for check and radio
  // boxes), press the listed non-closing buttons, then close it with button.
  ScriptedDialogHost& answerParam(std::map<int, std::string> values, int button,
                                  std::vector<int> pressed = {});
  // The next text window: the user leaves this text in it and closes it (the host hands back at
  // most the request's maxChars characters of it).
  ScriptedDialogHost& answerTextWindow(std::string text);
  // OK-only boxes also take a scripted answer instead of being acknowledged.
  ScriptedDialogHost& strictOkBoxes(bool strict);
  // Walk mode: an interaction that the script does not answer (the script is empty, or its next
  // answer is of another kind, which then stays for a later interaction) is answered as a user
  // might, instead of failing: choose() picks among the answers that close the box (a question's
  // buttons, a prompt's default or Cancel, a parameter dialog's OK on what it shows or Cancel);
  // file, print and text dialogs are cancelled or left as they are.  After closeAfter such answers
  // (since the last clearAsked or clear) only the answers that end a dialogue are given (Cancel,
  // No), so that a command asking again and again comes to an end.  Null: strict (the default).
  ScriptedDialogHost& permissive(std::function<unsigned()> choose, int closeAfter = 40);

  const std::vector<Asked>& asked() const { return asked_; }
  std::vector<std::string> messageTexts() const;
  // Number of recorded interactions whose caption or text contains the fragment.
  int countContaining(const std::string& fragment) const;
  int beeps() const { return beeps_; }
  bool allAnswersUsed() const { return script_.empty(); }
  void clear();
  // Forgets what was asked; scripted answers stay.
  void clearAsked() {
    asked_.clear();
    improvised_ = 0;
  }

  int messageBox(const platform::MessageRequest& request) override;
  std::optional<std::string> prompt(const platform::PromptRequest& request) override;
  platform::FileDialogResult fileDialog(const platform::FileDialogRequest& request) override;
  platform::PrintDialogResult printDialog(const platform::PrintDialogRequest& request) override;
  int paramDialog(platform::ParamDialog& dialog) override;
  std::string textWindow(const platform::TextWindowRequest& request) override;
  void beep() override { ++beeps_; }

 private:
  struct MessageAnswer {
    int result;
  };
  struct PromptAnswer {
    std::optional<std::string> text;
    bool keepInitial = false;
  };
  struct FileAnswer {
    platform::FileDialogResult result;
  };
  struct PrintAnswer {
    platform::PrintDialogResult result;
  };
  struct ParamAnswer {
    std::map<int, std::string> values;
    int button;
    std::vector<int> pressed;
  };
  struct TextWindowAnswer {
    std::string text;
  };
  using Answer =
      std::variant<MessageAnswer, PromptAnswer, FileAnswer, PrintAnswer, ParamAnswer, TextWindowAnswer>;

  template <class T>
  std::optional<T> take(const Asked& asked);
  // Walk mode: true when the script has no answer of kind T next (the host then improvises).
  template <class T>
  bool improvise();
  unsigned pick(unsigned n);

  std::deque<Answer> script_;
  std::vector<Asked> asked_;
  int beeps_ = 0;
  bool strict_ = false;
  std::function<unsigned()> choose_;
  int closeAfter_ = 40;
  int improvised_ = 0;
  platform::DialogHost* previous_ = nullptr;
};

}  // namespace testkit
