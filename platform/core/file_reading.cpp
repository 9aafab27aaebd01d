#include "platform/core/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <limits>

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
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Opens path for reading when it names a regular file; -1 otherwise, *info then undefined.
// The name is looked at before the open, so that a pipe, socket or device is never opened (opening
// a FIFO waits for a writer; opening some devices acts on them).  The open itself does not block
// (O_NONBLOCK), so a name replaced by a pipe in between is still refused by the fstat that
// follows; a regular file reads the same with or without the flag, which is cleared all the same.
int OpenRegularFile(const std::string& path, struct stat* info) {
  if (path.empty()) return -1;
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return -1;
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return -1;
  if (::fstat(fd.get(), info) != 0 || !S_ISREG(info->st_mode)) return -1;
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
  return fd.release();
}

bool Larger(const struct stat& info, std::size_t maxBytes) {
  return info.st_size > 0 && static_cast<unsigned long long>(info.st_size) > maxBytes;
}

}  // namespace

ReadStatus ReadWholeFile(const std::string& path, std::string* text, std::size_t maxBytes) {
  struct stat info {};
  Descriptor fd(OpenRegularFile(path, &info));
  if (fd.get() < 0) return ReadStatus::CannotOpen;
  if (Larger(info, maxBytes)) return ReadStatus::TooLong;

  std::string content;
  if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
  // The size is only what the file held at the open: a file that grows while it is read (or one
  // of the kernel's that tells no size) is still held to the bound as it is read.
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

std::FILE* OpenFileForReading(const std::string& path, const char* mode, std::size_t maxBytes) {
  struct stat info {};
  Descriptor fd(OpenRegularFile(path, &info));
  if (fd.get() < 0 || Larger(info, maxBytes)) return nullptr;
  std::FILE* f = ::fdopen(fd.get(), mode ? mode : "r");
  if (f) fd.release();
  return f;
}

bool RegularFileOpens(const std::string& path) {
  struct stat info {};
  Descriptor fd(OpenRegularFile(path, &info));
  return fd.get() >= 0;
}

std::string TooLargeText(const std::string& path, std::size_t maxBytes) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !Larger(info, maxBytes))
    return std::string();
  return "file too large: " + std::to_string(static_cast<unsigned long long>(info.st_size)) +
         " bytes (at most " + std::to_string(maxBytes) + " are read)";
}

ScopedReadFault::ScopedReadFault(std::size_t bytes) { gFailAfter.store(bytes); }
ScopedReadFault::~ScopedReadFault() { gFailAfter.store(kNoFault); }

}  // namespace platform
