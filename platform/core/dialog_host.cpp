/*
 * Passes dialog requests to the installed host, or to a built-in one that answers without a user,
 * and moves values between a parameter dialog and its buffer. Typed texts arrive as a map keyed by
 * control id. Press and TryClose both call Transfer first, so onCommand, the field tests and
 * canClose find the new values in the buffer, which is reached through each control's get and set.
 */
#include "platform/core/dialog_host.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace platform {
namespace {

// Used when no host is installed: answers every question with its safe default and leaves a
// trace on standard error, so that a message from a command-line run is not lost.
class FallbackHost final : public DialogHost {
 public:
  // The answer depends on the button set alone: YesNo gives IDNO even when defaultButton names
  // IDYES.
  int messageBox(const MessageRequest& r) override {
    std::string text = r.text;
    StripBeeps(text);
    std::fprintf(stderr, "[%s] %s\n", r.caption.c_str(), text.c_str());
    switch (r.buttons) {
      case Buttons::OK: return IDOK;
      case Buttons::OKCancel: return IDCANCEL;
      case Buttons::YesNo: return IDNO;
      case Buttons::YesNoCancel: return IDCANCEL;
      case Buttons::RetryCancel: return IDCANCEL;
    }
    return IDCANCEL;
  }
  std::optional<std::string> prompt(const PromptRequest&) override { return std::nullopt; }
  // A default-constructed result has ok false and no names, so it reads as a cancelled dialog.
  FileDialogResult fileDialog(const FileDialogRequest&) override { return {}; }
  PrintDialogResult printDialog(const PrintDialogRequest&) override { return {}; }
  int paramDialog(ParamDialog&) override { return IDCANCEL; }
  void beep() override {}
};

FallbackHost gFallback;
std::atomic<DialogHost*> gHost{nullptr};

}  // namespace

DialogHost& dialogs() {
  DialogHost* host = gHost.load();
  return host ? *host : gFallback;
}

// The host is not owned here: it must outlive its installation, and passing null brings the
// fallback back.
DialogHost* setDialogHost(DialogHost* host) { return gHost.exchange(host); }

int MessageBox(const std::string& caption, const std::string& text, Icon icon, Buttons buttons,
               bool ownedByWindow, int defaultButton) {
  MessageRequest r;
  r.caption = caption;
  r.text = text;
  r.icon = icon;
  r.buttons = buttons;
  r.ownedByWindow = ownedByWindow;
  r.defaultButton = defaultButton;
  return dialogs().messageBox(r);
}

std::string DialogHost::textWindow(const TextWindowRequest& request) {
  return request.initial.substr(0, std::min(request.initial.size(), request.maxChars));
}

bool StripBeeps(std::string& text) {
  // remove moves the kept characters forward and returns their new end; "a\ab" becomes "ab" plus
  // one leftover character. The comparison has to come before erase, which invalidates the
  // iterator.
  auto it = std::remove(text.begin(), text.end(), '\a');
  bool any = it != text.end();
  text.erase(it, text.end());
  return any;
}

std::string FileDialogResult::path() const {
  if (names.empty()) return {};
  return folder.empty() ? names.front() : folder + "/" + names.front();
}

std::vector<std::string> FileDialogResult::paths() const {
  std::vector<std::string> out;
  for (const auto& n : names) out.push_back(folder.empty() ? n : folder + "/" + n);
  return out;
}

// With duplicate ids the first control wins. The pointer leads into controls, so adding or
// removing controls can invalidate it.
ParamControl* ParamDialog::find(int id) {
  for (auto& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

namespace {
bool HoldsData(const ParamControl& c) {
  return c.kind == ParamControl::Kind::Edit || c.kind == ParamControl::Kind::Check ||
         c.kind == ParamControl::Kind::Radio;
}
}  // namespace

std::map<int, std::string> ParamDialog::Values() const {
  std::map<int, std::string> values;
  for (const ParamControl& c : controls)
    if (HoldsData(c) && c.get) values[c.id] = c.get();
  return values;
}

void ParamDialog::Transfer(const std::map<int, std::string>& typed) {
  for (ParamControl& c : controls) {
    // Labels and buttons are skipped even when typed has an entry for their id.
    if (!HoldsData(c) || !c.set) continue;
    auto it = typed.find(c.id);
    if (it != typed.end()) c.set(it->second);
  }
}

void ParamDialog::Press(int id, const std::map<int, std::string>& typed) {
  Transfer(typed);
  if (onCommand) onCommand(id, *this);
}

bool ParamDialog::TryClose(const std::map<int, std::string>& typed, DialogHost& host, int* failed) {
  if (failed) *failed = 0;
  Transfer(typed);
  for (ParamControl& c : controls) {
    if (c.kind != ParamControl::Kind::Edit || !c.validate || !c.get) continue;
    // The test sees what get returns after the transfer, not the typed text. A refusal does not
    // roll the buffer back: the values of all controls have already been stored.
    if (c.validate(c.get())) continue;
    if (invalidSound) invalidSound();
    MessageRequest box;
    box.caption = invalidCaption.empty() ? title : invalidCaption;
    box.text = c.invalidText;
    box.icon = Icon::Warning;
    box.ownedByWindow = true;  // by the dialog, which is the active window
    host.messageBox(box);
    if (failed) *failed = c.id;
    return false;
  }
  return !canClose || canClose(*this);
}

}  // namespace platform
