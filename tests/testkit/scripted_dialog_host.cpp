/*
 * Stands in for the user: each dialog request is recorded, then answered from a queue filled in
 * advance by the answer methods. A request first passes improvise, which may answer it in walk
 * mode, and otherwise goes to take, which removes the front of the queue if its kind fits. A
 * missing or unfitting answer is reported as a test failure and the request gets a fallback
 * result, so the calling code can go on. The queue is shared by all kinds of dialog, so answers
 * must be scripted in the order in which the program asks.
 */
#include "tests/testkit/scripted_dialog_host.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace testkit {

namespace {
// Used only for the wording of failure messages. With no default case, a compiler can warn when a
// new kind is left out.
const char* KindName(Asked::Kind k) {
  switch (k) {
    case Asked::Kind::Message:
      return "message box";
    case Asked::Kind::Prompt:
      return "prompt";
    case Asked::Kind::File:
      return "file dialog";
    case Asked::Kind::Print:
      return "print dialog";
    case Asked::Kind::Param:
      return "parameter dialog";
    case Asked::Kind::TextWindow:
      return "text window";
  }
  return "?";
}
}  // namespace

// The host that was installed before is kept and put back by the destructor, so nested hosts must
// be destroyed in reverse order of their creation.
ScriptedDialogHost::ScriptedDialogHost() { previous_ = platform::setDialogHost(this); }
ScriptedDialogHost::~ScriptedDialogHost() { platform::setDialogHost(previous_); }

ScriptedDialogHost& ScriptedDialogHost::answerMessage(int result) {
  script_.push_back(MessageAnswer{result});
  return *this;
}
// An absent text cancels the prompt, while an empty string is an answer like any other and is
// returned as such.
ScriptedDialogHost& ScriptedDialogHost::answerPrompt(std::optional<std::string> text) {
  script_.push_back(PromptAnswer{std::move(text), false});
  return *this;
}
ScriptedDialogHost& ScriptedDialogHost::answerPromptDefault() {
  script_.push_back(PromptAnswer{std::nullopt, true});
  return *this;
}
ScriptedDialogHost& ScriptedDialogHost::answerFiles(const std::string& folder,
                                                    std::vector<std::string> names) {
  platform::FileDialogResult r;
  r.ok = !names.empty();
  r.folder = folder;
  r.names = std::move(names);
  script_.push_back(FileAnswer{r});
  return *this;
}
ScriptedDialogHost& ScriptedDialogHost::answerFileCancel() {
  script_.push_back(FileAnswer{platform::FileDialogResult{}});
  return *this;
}
ScriptedDialogHost& ScriptedDialogHost::answerPrintToPdf(const std::string& pdfPath) {
  platform::PrintDialogResult r;
  r.ok = !pdfPath.empty();
  r.outputFile = pdfPath;
  script_.push_back(PrintAnswer{r});
  return *this;
}
ScriptedDialogHost& ScriptedDialogHost::answerParam(std::map<int, std::string> values, int button,
                                                    std::vector<int> pressed) {
  script_.push_back(ParamAnswer{std::move(values), button, std::move(pressed)});
  return *this;
}
ScriptedDialogHost& ScriptedDialogHost::answerTextWindow(std::string text) {
  script_.push_back(TextWindowAnswer{std::move(text)});
  return *this;
}
ScriptedDialogHost& ScriptedDialogHost::strictOkBoxes(bool strict) {
  strict_ = strict;
  return *this;
}

// Starts a new budget of improvised answers; answers already scripted stay in the queue and still
// go first when their kind fits.
ScriptedDialogHost& ScriptedDialogHost::permissive(std::function<unsigned()> choose, int closeAfter) {
  choose_ = std::move(choose);
  closeAfter_ = closeAfter;
  improvised_ = 0;
  return *this;
}

// A scripted answer of the right kind has priority over walk mode. The counter rises before pick
// looks at it, so with closeAfter 40 the 40th improvised answer is still chosen freely and the
// 41st is the closing one. File, print and text dialogs use up the budget too, although they never
// call pick.
template <class T>
bool ScriptedDialogHost::improvise() {
  if (!choose_) return false;
  if (!script_.empty() && std::holds_alternative<T>(script_.front())) return false;
  ++improvised_;
  return true;
}

// One of n answers, the first (the one that ends the dialogue) once the budget is spent.
unsigned ScriptedDialogHost::pick(unsigned n) {
  if (n <= 1 || improvised_ > closeAfter_) return 0;
  return choose_() % n;
}

std::vector<std::string> ScriptedDialogHost::messageTexts() const {
  std::vector<std::string> out;
  for (const Asked& a : asked_)
    if (a.kind == Asked::Kind::Message) out.push_back(a.text);
  return out;
}

// An interaction with the fragment in both caption and text counts once.
int ScriptedDialogHost::countContaining(const std::string& fragment) const {
  int n = 0;
  for (const Asked& a : asked_)
    if (a.caption.find(fragment) != std::string::npos || a.text.find(fragment) != std::string::npos) ++n;
  return n;
}

// The strict setting and walk mode survive this; only the queue, the record and the counters are
// reset.
void ScriptedDialogHost::clear() {
  script_.clear();
  asked_.clear();
  beeps_ = 0;
  improvised_ = 0;
}

// An answer of the wrong kind stays at the front, so later requests of other kinds fail as well
// until one fits it. The failure does not stop the test, hence the empty result that each caller
// must turn into a fallback.
template <class T>
std::optional<T> ScriptedDialogHost::take(const Asked& asked) {
  if (script_.empty()) {
    ADD_FAILURE() << "unexpected " << KindName(asked.kind) << ": caption \"" << asked.caption << "\", text \""
                  << asked.text << "\"";
    return std::nullopt;
  }
  if (!std::holds_alternative<T>(script_.front())) {
    ADD_FAILURE() << "the script expected another kind of interaction than this " << KindName(asked.kind)
                  << ": caption \"" << asked.caption << "\", text \"" << asked.text << "\"";
    return std::nullopt;
  }
  T answer = std::get<T>(script_.front());
  script_.pop_front();
  return answer;
}

int ScriptedDialogHost::messageBox(const platform::MessageRequest& r) {
  Asked a{Asked::Kind::Message, r.caption, r.text, r, {}, {}, {}};
  // Recorded before any answer is sought, so that requests that fail or are improvised also show
  // up in asked().
  asked_.push_back(a);
  // A bell character in the text adds to the same count as a direct beep(), once per message
  // however many it holds.
  if (r.text.find('\a') != std::string::npos) ++beeps_;
  if (r.buttons == platform::Buttons::OK && !strict_) return platform::IDOK;
  if (improvise<MessageAnswer>()) {
    switch (r.buttons) {
      case platform::Buttons::OK:
        return platform::IDOK;
      case platform::Buttons::OKCancel:
        return pick(2) ? platform::IDOK : platform::IDCANCEL;
      case platform::Buttons::YesNo:
        return pick(2) ? platform::IDYES : platform::IDNO;
      case platform::Buttons::YesNoCancel: {
        // Cancel stands at index 0 because pick returns 0 once the budget is spent.
        const int answers[] = {platform::IDCANCEL, platform::IDYES, platform::IDNO};
        return answers[pick(3)];
      }
      case platform::Buttons::RetryCancel:
        return platform::IDCANCEL;
    }
  }
  auto answer = take<MessageAnswer>(a);
  if (answer) return answer->result;
  return r.buttons == platform::Buttons::OK ? platform::IDOK : platform::IDCANCEL;
}

std::optional<std::string> ScriptedDialogHost::prompt(const platform::PromptRequest& r) {
  Asked a{Asked::Kind::Prompt, r.title, r.initial, {}, r, {}, {}};
  asked_.push_back(a);
  if (improvise<PromptAnswer>()) return pick(2) ? std::optional<std::string>(r.initial) : std::nullopt;
  auto answer = take<PromptAnswer>(a);
  if (answer && answer->keepInitial) return r.initial;
  if (!answer || !answer->text) return std::nullopt;
  std::string text = *answer->text;
  // Plays the length limit of the input field: with maxChars 8 a scripted text of 10 characters
  // loses its last 2. Zero or less means no limit.
  if (r.maxChars > 0 && static_cast<int>(text.size()) > r.maxChars)
    text.resize(static_cast<std::size_t>(r.maxChars));
  return text;
}

platform::FileDialogResult ScriptedDialogHost::fileDialog(const platform::FileDialogRequest& r) {
  Asked a{Asked::Kind::File, r.title, r.initialName, {}, {}, r, {}};
  asked_.push_back(a);
  if (improvise<FileAnswer>()) return {};
  auto answer = take<FileAnswer>(a);
  if (!answer) return {};
  platform::FileDialogResult result = answer->result;
  // Counts the folder plus 2 and each name plus 1. Folder "/data" with two names of 5 characters
  // needs 5 + 2 + 6 + 6 = 19, so a buffer of 18 is reported as too small and the names are
  // withheld.
  std::size_t chars = result.folder.size() + 2;
  for (const auto& n : result.names) chars += n.size() + 1;
  if (result.ok && chars > r.bufferChars) {
    result.ok = false;
    result.bufferTooSmall = true;
    result.names.clear();
  }
  return result;
}

platform::PrintDialogResult ScriptedDialogHost::printDialog(const platform::PrintDialogRequest& r) {
  Asked a{Asked::Kind::Print, r.title, {}, {}, {}, {}, {}};
  asked_.push_back(a);
  if (improvise<PrintAnswer>()) return {};
  auto answer = take<PrintAnswer>(a);
  return answer ? answer->result : platform::PrintDialogResult{};
}

int ScriptedDialogHost::paramDialog(platform::ParamDialog& d) {
  using Kind = platform::ParamControl::Kind;
  Asked a{Asked::Kind::Param, d.title, d.resourceName, {}, {}, {}, {}};
  asked_.push_back(a);
  // The dialog's fields as the real dialog shows them: hidden controls have none.
  std::map<int, std::string> fields;
  // Starts again from the dialog's own values; a control hidden since the last call loses its
  // entry here.
  auto reload = [&] {
    fields.clear();
    for (const auto& [id, value] : d.Values())
      if (!d.find(id)->hidden) fields[id] = value;
  };
  reload();
  // Walk mode makes a single attempt: if TryClose refuses the values, the dialog is cancelled
  // instead of being tried again.
  if (improvise<ParamAnswer>())
    return pick(2) && d.TryClose(fields, *this) ? platform::IDOK : platform::IDCANCEL;
  for (;;) {
    auto answer = take<ParamAnswer>(a);
    // This also ends the loop when OK was refused and the script holds no further answer.
    if (!answer) return platform::IDCANCEL;
    for (const auto& [id, value] : answer->values) {
      platform::ParamControl* c = d.find(id);
      if (!c) {
        ADD_FAILURE() << "dialog \"" << d.title << "\" has no control " << id;
        continue;
      }
      if (c->hidden) {
        ADD_FAILURE() << "dialog \"" << d.title << "\": control " << id << " is hidden";
        continue;
      }
      // Unlike a missing or hidden control, a disabled one is still given its value after the
      // failure is reported.
      if (!c->enabled) ADD_FAILURE() << "dialog \"" << d.title << "\": control " << id << " is disabled";
      fields[id] = c->kind == Kind::Edit && c->maxChars > 0 && static_cast<int>(value.size()) > c->maxChars
                       ? value.substr(0, static_cast<std::size_t>(c->maxChars))
                       : value;
      // Choosing one radio button clears the others of its group, as a click would. Those without
      // an entry in fields, the hidden ones, are not added.
      if (c->kind == Kind::Radio && value == "1")
        for (auto& other : d.controls)
          if (other.kind == Kind::Radio && other.group == c->group && other.id != id &&
              fields.count(other.id))
            fields[other.id] = "0";
    }
    // Buttons are pressed after all values are set. Fields are read back after each press, so the
    // next press and the closing see what the button changed.
    for (int id : answer->pressed) {
      d.Press(id, fields);
      reload();
    }
    // Only OK has the values checked; any other button closes at once with its own code.
    if (answer->button != platform::IDOK) return answer->button;
    if (d.TryClose(fields, *this)) return platform::IDOK;
    // Refused: the dialog stays open, with what was typed, for the next scripted answer.
  }
}

std::string ScriptedDialogHost::textWindow(const platform::TextWindowRequest& r) {
  Asked a{Asked::Kind::TextWindow, r.title, r.initial, {}, {}, {}, r};
  asked_.push_back(a);
  // Left as it was opened, but still cut to maxChars like a scripted text.
  if (improvise<TextWindowAnswer>()) return r.initial.substr(0, std::min(r.initial.size(), r.maxChars));
  auto answer = take<TextWindowAnswer>(a);
  if (!answer) return {};
  return answer->text.substr(0, std::min(answer->text.size(), r.maxChars));
}

}  // namespace testkit
