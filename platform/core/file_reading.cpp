#include "platform/core/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

constexpr std::size_t kNoFault = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> gFailAfter{kNoFault};

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

ReadStatus ReadWholeFile(const std::string& path, std::string* text, std::size_t maxBytes) {
  if (path.empty()) return ReadStatus::CannotOpen;
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return ReadStatus::CannotOpen;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return ReadStatus::CannotOpen;
  // A folder opens for reading on Linux; only its reads fail.  Pipes and devices are read as
  // streams (their size says nothing).
  if (S_ISDIR(info.st_mode)) return ReadStatus::CannotOpen;

  std::string content;
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto size = static_cast<unsigned long long>(info.st_size);
    if (size > maxBytes) return ReadStatus::TooLong;
    content.reserve(static_cast<std::size_t>(size));
  }
  const std::size_t failAfter = gFailAfter.load();
  char chunk[1 << 16];
  for (;;) {
    if (content.size() >= failAfter) return ReadStatus::ReadError;
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return ReadStatus::ReadError;
    }
    if (got == 0) break;
    const auto n = static_cast<std::size_t>(got);
    if (n > maxBytes - content.size()) return ReadStatus::TooLong;
    content.append(chunk, failAfter - content.size() < n ? failAfter - content.size() : n);
  }
  *text = std::move(content);
  return ReadStatus::Ok;
}

std::FILE* OpenFileForReading(const std::string& path, const char* mode) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) return nullptr;
  struct stat info {};
  if (::fstat(::fileno(f), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

ScopedReadFault::ScopedReadFault(std::size_t bytes) { gFailAfter.store(bytes); }
ScopedReadFault::~ScopedReadFault() { gFailAfter.store(kNoFault); }

}  // namespace platform
