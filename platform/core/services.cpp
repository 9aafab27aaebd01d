/*
 * Gives the program its replaceable services (sound player, launcher, quit handler) and the
 * program folder. Player and launcher are atomic pointers with do-nothing fallbacks behind them,
 * so callers get a usable object before one is installed. The folder and the quit state share one
 * mutex. Commands can be turned into quoted text, and a launch that fails can be reported in a
 * message box.
 */
#include "platform/core/services.h"

#include <atomic>
#include <mutex>
#include <string_view>

#include "platform/core/dialog_host.h"

namespace platform {
namespace {

class SilentPlayer final : public SoundPlayer {
 public:
  void playAsync(const std::string&) override {}
  void playSync(const std::string&) override {}
};

class NoLauncher final : public Launcher {
 public:
  LaunchResult launch(const LaunchRequest&) override {
    LaunchResult r;
    r.error = "no launcher installed";
    return r;
  }
  bool openUrl(const std::string&) override { return false; }
  bool openFile(const std::string&) override { return false; }
};

SilentPlayer gSilent;
NoLauncher gNoLauncher;
std::atomic<SoundPlayer*> gPlayer{nullptr};
std::atomic<Launcher*> gLauncher{nullptr};

std::mutex gMutex;
std::string gProgramFolder = "./";
QuitHandler gQuitHandler;
bool gQuitRequested = false;
int gQuitCode = 0;

}  // namespace

SoundPlayer& sounds() {
  SoundPlayer* p = gPlayer.load();
  return p ? *p : gSilent;
}
// Returns the player installed before, so that a caller can put it back; null brings the silent
// one back. Nothing is deleted here, so the player must outlive its use.
SoundPlayer* setSoundPlayer(SoundPlayer* player) { return gPlayer.exchange(player); }

Launcher& launcher() {
  Launcher* l = gLauncher.load();
  return l ? *l : gNoLauncher;
}
Launcher* setLauncher(Launcher* l) { return gLauncher.exchange(l); }

namespace {

bool NeedsQuotes(const std::string& word) {
  if (word.empty()) return true;
  for (char c : word) {
    // Unsigned, because where char is signed the bytes of non-ASCII UTF-8 text are negative and
    // would count as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7f) return true;
    if (std::string_view("\"'\\$`;&|*?~<>()[]{}#!").find(c) != std::string_view::npos) return true;
  }
  return false;
}

std::string Quoted(const std::string& word) {
  if (!NeedsQuotes(word)) return word;
  std::string out = "'";
  // A shell knows no escape inside single quotes, so each one closes the quoting, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string CommandLineText(const std::string& program, const std::vector<std::string>& args) {
  std::string line = Quoted(program);
  for (const std::string& a : args) line += ' ' + Quoted(a);
  return line;
}

LaunchResult LaunchOrReport(const LaunchRequest& request) {
  LaunchResult r = launcher().launch(request);
  if (!r.started) {
    std::string text = "could not start " + request.program;
    if (!r.error.empty()) text += ": " + r.error;
    MessageBox("ERROR", text, Icon::Information, Buttons::OK, true);
  }
  return r;
}

const std::string& ProgramFolder() {
  std::lock_guard lock(gMutex);
  return gProgramFolder;
}

void SetProgramFolder(const std::string& folder) {
  std::lock_guard lock(gMutex);
  gProgramFolder = folder;
  // The empty case comes first because back() needs at least one character; "/opt/x" then becomes
  // "/opt/x/".
  if (gProgramFolder.empty()) gProgramFolder = "./";
  if (gProgramFolder.back() != '/') gProgramFolder += '/';
}

void SetQuitHandler(QuitHandler handler) {
  std::lock_guard lock(gMutex);
  gQuitHandler = std::move(handler);
}

void RequestQuit(int exitCode) {
  QuitHandler handler;
  {
    std::lock_guard lock(gMutex);
    gQuitRequested = true;
    gQuitCode = exitCode;
    // Copied under the lock but called after its release: a handler that calls QuitRequested or
    // SetQuitHandler would otherwise deadlock on gMutex. Without a handler the request is only
    // recorded.
    handler = gQuitHandler;
  }
  if (handler) handler(exitCode);
}

bool QuitRequested(int* exitCode) {
  std::lock_guard lock(gMutex);
  // Filled in even when no quit was requested; the code is then 0.
  if (exitCode) *exitCode = gQuitCode;
  return gQuitRequested;
}

// Clears the request and its code only; the quit handler stays installed.
void ResetQuitRequest() {
  std::lock_guard lock(gMutex);
  gQuitRequested = false;
  gQuitCode = 0;
}

}  // namespace platform
