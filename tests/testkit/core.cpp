#include "tests/testkit/core.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "platform/core/gui_thread.h"

namespace fs = std::filesystem;

namespace testkit {

TempFolder::TempFolder(bool withProgramData) {
  std::random_device rd;
  for (;;) {
    path_ = fs::temp_directory_path() / ("ravlen-test-" + std::to_string(rd()));
    // False means the name is already taken, so another number is drawn; any other failure throws
    // and ends the loop.
    if (fs::create_directory(path_)) break;
  }
  if (withProgramData) {
    // Copies the contents of programdata straight into the folder, not into a subfolder of that
    // name.
    fs::copy(fs::path(SourceDir()) / "programdata", path_, fs::copy_options::recursive);
    previousProgramFolder_ = platform::ProgramFolder();
    platform::SetProgramFolder(str());
    setProgramFolder_ = true;
  }
}

TempFolder::~TempFolder() {
  if (setProgramFolder_) platform::SetProgramFolder(previousProgramFolder_);
  std::error_code ec;
  // A test may have taken rights away from the folder; without them its entries could not be
  // removed. The error-code forms keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempFolder::str() const {
  std::string s = path_.string();
  if (s.back() != '/') s += '/';
  return s;
}

std::string SourceDir() { return RAVLEN_SOURCE_DIR; }
std::string TestDataDir() { return RAVLEN_TEST_DATA_DIR; }

std::string RealDataDir() {
  fs::path candidate = fs::path(SourceDir()).parent_path() / "shared" / "realdata";
  // An empty variable counts as unset. A set one replaces the default entirely, with no falling
  // back when it names no folder.
  if (const char* elsewhere = std::getenv("RAVLEN_REALDATA_DIR"); elsewhere && *elsewhere)
    candidate = elsewhere;
  std::error_code ec;
  return fs::is_directory(candidate, ec) ? candidate.string() : std::string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

void WriteNumberLines(const std::string& path, const std::vector<double>& values) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  // "%f" keeps six decimals, so 6e-7 is written as 0.000001 and 1e-7 as 0.000000.
  for (double v : values) std::fprintf(f, "%f\n", v);
  std::fclose(f);
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  previousSoft_ = limit.rlim_cur;
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the soft one
  // again without privileges.
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(previousSoft_);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler_);
}

// Owned jointly by the guard and its detached thread, since either may outlive the other.
struct HangGuard::State {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

HangGuard::HangGuard(std::string what, int seconds) : state_(std::make_shared<State>()) {
  std::thread([state = state_, what = std::move(what), seconds] {
    std::unique_lock lock(state->mutex);
    // The predicate covers a guard that ended before this thread began to wait, as well as
    // spurious wake-ups. The result is false only when the time ran out with done still unset.
    if (state->ended.wait_for(lock, std::chrono::seconds(seconds), [&] { return state->done; })) return;
    std::fprintf(stderr, "\nFAILED: %s has not returned after %d s: it hangs\n", what.c_str(), seconds);
    std::fflush(stderr);
    // Leaves without running destructors or exit handlers, which could block on the hung thread;
    // hence the explicit flush before it.
    std::_Exit(1);
  }).detach();
}

HangGuard::~HangGuard() {
  {
    std::lock_guard lock(state_->mutex);
    state_->done = true;
  }
  state_->ended.notify_all();
}

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool MakeSocketFile(const std::string& path) {
  sockaddr_un address{};
  // The terminating zero must fit too: with the 108 bytes of Linux, the longest path is 107
  // characters.
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);  // the socket's name stays in the folder
  return bound;
}

bool MakeLink(const std::string& path, const std::string& target) {
  return ::symlink(target.c_str(), path.c_str()) == 0;
}

bool MakeSparseFile(const std::string& path, unsigned long long bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool sized = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  // close comes first in the condition so that the descriptor is released even when sizing failed.
  return ::close(fd) == 0 && sized;
}

unsigned long long PeakResidentBytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<unsigned long long>(usage.ru_maxrss) * 1024;  // kB on Linux
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

RecordingSoundPlayer::RecordingSoundPlayer() { previous_ = platform::setSoundPlayer(this); }
RecordingSoundPlayer::~RecordingSoundPlayer() { platform::setSoundPlayer(previous_); }

RecordingLauncher::RecordingLauncher() { previous_ = platform::setLauncher(this); }
RecordingLauncher::~RecordingLauncher() { platform::setLauncher(previous_); }

platform::LaunchResult RecordingLauncher::launch(const platform::LaunchRequest& request) {
  launches.push_back(request);
  platform::LaunchResult r;
  r.started = programsExist;
  if (!programsExist) r.error = "the program was not found";
  return r;
}

BuildModeScope::BuildModeScope(BuildMode mode) : mode_(nBuildMode), fenk_(bFenkMode) {
  nBuildMode = mode;
  bFenkMode = mode == BuildMode::Fenk ? 1 : 0;
}

BuildModeScope::~BuildModeScope() {
  nBuildMode = mode_;
  bFenkMode = fenk_;
}

FakeClock::FakeClock(double stepMs, double startMs) : now_(startMs), step_(stepMs) {
  // The step is added before the value is returned: with the defaults the first reading is 1010,
  // the second 1020.
  platform::SetClock([this] { return now_ += step_; });
}
FakeClock::~FakeClock() { platform::SetClock({}); }

PollScript::PollScript() : previous_(platform::CurrentEventPump()) {
  platform::SetEventPump([this] {
    // Counted before the lookup, so the first poll is number 1.
    ++polls_;
    auto it = actions_.find(polls_);
    if (it != actions_.end())
      for (auto& action : it->second) action();
    if (previous_)
      previous_();
    else
      platform::DrainPosted();  // what PollEvents does without a pump
  });
}
PollScript::~PollScript() { platform::SetEventPump(previous_); }

PollScript& PollScript::At(int poll, std::function<void()> action) {
  // Counts from the polls already made: after 3 polls, At(2, ...) runs during the fifth. Actions
  // for the same poll run in the order they were added.
  actions_[polls_ + poll].push_back(std::move(action));
  return *this;
}

FixedLocalTime::FixedLocalTime(int hour, int minute, int second, std::int64_t epochSeconds) {
  time_.year = 2024;
  time_.month = 5;
  time_.day = 17;
  time_.epochSeconds = epochSeconds;
  Set(hour, minute, second);
  platform::SetLocalTimeSource([this] { return time_; });
}
FixedLocalTime::~FixedLocalTime() { platform::SetLocalTimeSource({}); }
void FixedLocalTime::Set(int hour, int minute, int second) {
  time_.hour = hour;
  time_.minute = minute;
  time_.second = second;
}

CursorLog::CursorLog() {
  // Setting an empty display is how the current one is obtained; previous_ must hold it before the
  // recording display, which forwards to it, is installed.
  previous_ = platform::SetCursorDisplay(nullptr);
  platform::SetCursorDisplay([this](platform::Cursor c) {
    cursors.push_back(c);
    if (previous_) previous_(c);
  });
}
CursorLog::~CursorLog() { platform::SetCursorDisplay(previous_); }


}  // namespace testkit
