#include "platform/core/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::atomic<unsigned> gCounter{0};

// The file that a path finally names: symbolic links followed.  "" for a dangling link.
std::string Resolve(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& path, const char* mode) : target_(Resolve(path)) {
  if (target_.empty()) {  // a dangling link: write through it, as fopen does
    target_ = path;
    file_ = std::fopen(path.c_str(), mode);
    return;
  }
  struct stat st {};
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // Without waiting: a FIFO that no program reads would hold a blocking open for ever; it fails
    // at once (ENXIO) instead, as does a socket.  A device or a FIFO being read is written as
    // before, its writes blocking again.
    const int fd = open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !(file_ = fdopen(fd, mode))) close(fd);
    return;
  }
  // A name of our own beside the target: same folder, so that the rename stays on one file system.
  for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
    const std::string name = target_ + ".~tmp" + std::to_string(getpid()) + "_" + std::to_string(gCounter++);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    if (exists) fchmod(fd, st.st_mode & 07777);
    file_ = fdopen(fd, mode);
    if (!file_) {
      close(fd);
      unlink(name.c_str());
      return;
    }
    temporary_ = name;
  }
}

ReplacingFile::~ReplacingFile() {
  if (file_) std::fclose(file_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool ReplacingFile::Commit() {
  if (!file_) return false;
  const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (temporary_.empty()) return written && closed;
  bool replaced = false;
  if (written && closed) replaced = std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!replaced) unlink(temporary_.c_str());
  temporary_.clear();
  return replaced;
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
