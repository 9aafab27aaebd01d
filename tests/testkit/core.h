#pragma once
// The Qt-free test kit: a temporary program folder, recording doubles of the desktop services
// (sounds, launches), the scripted dialog host, writers of small files and the build mode.  The
// engines' suites run on it alone, without a Qt application (tests/testkit/core_main.cpp); the
// window's suites use the full kit (tests/testkit/testkit.h), which adds what needs Qt.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/build_mode.h"
#include "platform/core/cursors.h"
#include "platform/core/interrupt.h"
#include "platform/core/local_time.h"
#include "platform/core/services.h"
#include "platform/core/start_state.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace testkit {

// A fresh folder under the system's temp folder, removed at the end of the test.  With
// withProgramData it holds a copy of programdata/ and becomes the program folder.
class TempFolder {
 public:
  explicit TempFolder(bool withProgramData = false);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as a string with a trailing '/'.
  std::string str() const;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::string previousProgramFolder_;
  bool setProgramFolder_ = false;
};

// The folder of the repository's sources and of the small test fixtures.
std::string SourceDir();
std::string TestDataDir();
// The folder of the real instrument data shared beside the repository (../shared/realdata, or the
// folder RAVLEN_REALDATA_DIR names), or "" when absent.  Tests that use it skip cleanly when it is
// missing.
std::string RealDataDir();

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// One number per line, written "%f": the form of the options and parameter files.
void WriteNumberLines(const std::string& path, const std::vector<double>& values);

// Puts the program's state back to that of a fresh start (platform::RestoreStartState) before
// each test, so that a test program run whole, in any order, gives each test what a process of
// its own would.  The test programs' main() installs it.
class StartStateRestorer final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { platform::RestoreStartState(); }
};

// Keeps the values of globals and puts them back, in reverse order, when it ends: tests of the
// program's shared state leave it as they found it.
class GlobalsRestorer {
 public:
  GlobalsRestorer() = default;
  ~GlobalsRestorer() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
  }
  GlobalsRestorer(const GlobalsRestorer&) = delete;
  GlobalsRestorer& operator=(const GlobalsRestorer&) = delete;
  template <class T>
  void keep(T& global) {
    const T value = global;
    undo_.push_back([&global, value] { global = value; });
  }
  template <class T, class... More>
  void keep(T& global, More&... more) {
    keep(global);
    keep(more...);
  }

 private:
  std::vector<std::function<void()>> undo_;
};

// A full disk for this process, for the lifetime of the object: no file may grow beyond the given
// number of bytes (a write beyond fails with EFBIG instead of ending the process).  Writes to
// /dev/full fail at once; this limit lets regular files fail part way, as on a disk that fills up.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long long previousSoft_;
  void (*previousHandler_)(int);
};

// Ends the test program with a failure when it is still alive `seconds` after the guard was made
// and the guard has not ended: the guard of a test whose fault is a hang (a read that waits on a
// pipe for ever, a device read without end), so that the fault fails the test instead of hanging
// it.  Not a speed measurement: the limit is generous and nothing is asserted about the time taken.
class HangGuard {
 public:
  explicit HangGuard(std::string what, int seconds = 30);
  ~HangGuard();
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Files that are not regular files, as a reader may be given them: a FIFO (no writer ever opens
// it), a Unix-domain socket, and a symbolic link (to a device such as /dev/zero).  False when the
// system refused to make it.
bool MakeFifo(const std::string& path);
bool MakeSocketFile(const std::string& path);
bool MakeLink(const std::string& path, const std::string& target);
// A regular file of `bytes` bytes whose blocks are never written (a sparse file): made at once,
// taking no room on the disk, reading as zero bytes.
bool MakeSparseFile(const std::string& path, unsigned long long bytes);
// The process's peak resident size so far (getrusage), bytes.
unsigned long long PeakResidentBytes();

// The names in a folder, sorted (to see that no temporary file was left behind).
std::vector<std::string> FolderEntries(const std::string& folder);

class RecordingSoundPlayer final : public platform::SoundPlayer {
 public:
  RecordingSoundPlayer();
  ~RecordingSoundPlayer() override;
  void playAsync(const std::string& path) override { played.push_back({path, false}); }
  void playSync(const std::string& path) override { played.push_back({path, true}); }
  struct Play {
    std::string path;
    bool synchronous;
  };
  std::vector<Play> played;

 private:
  platform::SoundPlayer* previous_;
};

class RecordingLauncher final : public platform::Launcher {
 public:
  RecordingLauncher();
  ~RecordingLauncher() override;
  platform::LaunchResult launch(const platform::LaunchRequest& request) override;
  bool openUrl(const std::string& url) override {
    urls.push_back(url);
    return browserAvailable;
  }
  bool openFile(const std::string& path) override {
    files.push_back(path);
    return programsExist;
  }
  std::vector<platform::LaunchRequest> launches;
  std::vector<std::string> urls;
  std::vector<std::string> files;  // opened with the desktop's handler
  bool programsExist = true;       // false: every launch fails as if the program were missing
  bool browserAvailable = true;    // false: no address can be opened, as without a web browser

 private:
  platform::Launcher* previous_;
};

// Sets the build mode for a test and restores it afterwards.
class BuildModeScope {
 public:
  explicit BuildModeScope(BuildMode mode);
  ~BuildModeScope();

 private:
  BuildMode mode_;
  int fenk_;
};

// A clock for platform::NowMs that moves on by stepMs at every reading, so that waits end after a
// known number of polls whatever the machine's load.  Restores the real clock at its end.
class FakeClock {
 public:
  explicit FakeClock(double stepMs = 10, double startMs = 1000);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;
  double now() const { return now_; }
  void Advance(double ms) { now_ += ms; }
  void SetStep(double stepMs) { step_ = stepMs; }

 private:
  double now_, step_;
};

// Runs actions at known poll points: the action for n runs during the n-th poll (1-based) after
// the script was made, before the installed pump's own round.  Input so delivered arrives exactly
// as a user's at that poll.  Restores the pump at its end.
class PollScript {
 public:
  PollScript();
  ~PollScript();
  PollScript(const PollScript&) = delete;
  PollScript& operator=(const PollScript&) = delete;
  PollScript& At(int poll, std::function<void()> action);
  int polls() const { return polls_; }

 private:
  platform::EventPump previous_;
  std::map<int, std::vector<std::function<void()>>> actions_;
  int polls_ = 0;
};

// The local time of day that platform::NowLocal reports, for its lifetime.
class FixedLocalTime {
 public:
  explicit FixedLocalTime(int hour, int minute, int second, std::int64_t epochSeconds = 1700000000);
  ~FixedLocalTime();
  void Set(int hour, int minute, int second);

 private:
  platform::LocalTime time_;
};

// Records every cursor the program sets, for its lifetime (and still shows it).
class CursorLog {
 public:
  CursorLog();
  ~CursorLog();
  std::vector<platform::Cursor> cursors;

 private:
  platform::CursorDisplay previous_;
};

}  // namespace testkit
