#pragma once
// Reading a whole file into memory without ever throwing.
//
// Every reader of Ravlen's input files (scan, list and light-scattering files, method files,
// parameter and series files, converter inputs) takes its text through ReadWholeFile or its stream
// through OpenFileForReading, so that a folder given as a file, a file without read permission, or
// an I/O error part way through (a dropped network share) is one status the reader turns into its
// own "could not open" report, and never an exception or a half-read text taken as the whole file.
//
// Only regular files are read.  A pipe, socket or device given as a file is refused like a missing
// file before anything could wait on it: opening a FIFO without a writer never returns, and
// /dev/zero or /dev/urandom never end.  Every read is bounded: a file larger than the reader's
// bound is refused at once, by its size, without reading it.
//
// Any thread; the fault injection below is for tests and is process-wide.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// The bound of a reader that names none: far above any file the program reads (the largest are
// scan files of a few hundred kB), far below what would exhaust memory.
inline constexpr std::size_t kMaxInputFileBytes = std::size_t{256} << 20;

enum class ReadStatus {
  Ok = 0,
  CannotOpen = 1,  // no such file, no permission, or not a regular file (a folder, pipe, device)
  ReadError = 2,   // opened, but a read failed part way; *text is left unchanged
  TooLong = 3,     // more than maxBytes bytes; *text is left unchanged
};

// Reads the file at path whole into *text (bytes as they are, no line-end translation).  On any
// status other than Ok, *text keeps what it held.
ReadStatus ReadWholeFile(const std::string& path, std::string* text,
                         std::size_t maxBytes = kMaxInputFileBytes);

// For the readers that read line by line through stdio: fopen(path, mode) for reading, for a
// regular file of at most maxBytes bytes only.  Null when the file cannot be opened, is not a
// regular file (a folder, which fopen opens on Linux, its reads failing; a pipe or device) or is
// larger; the caller closes what it gets.
std::FILE* OpenFileForReading(const std::string& path, const char* mode = "r",
                              std::size_t maxBytes = kMaxInputFileBytes);

// True for a regular file that can be opened for reading, whatever its size: what "the file
// exists" means to the loaders.  Never waits on a pipe.
bool RegularFileOpens(const std::string& path);

// The line a reader's report adds when it refused a file by its size: "" unless path names a
// regular file of more than maxBytes bytes, else "file too large: <size> bytes (at most
// <maxBytes> are read)".
std::string TooLargeText(const std::string& path, std::size_t maxBytes);

// True for Ok; the readers that have a single "could not open" report use it.
inline bool ReadOk(ReadStatus s) { return s == ReadStatus::Ok; }

// While one of these lives, every read by ReadWholeFile fails with an I/O error once `bytes`
// bytes of the file were read: how tests show a file that fails mid-read.
class ScopedReadFault {
 public:
  explicit ScopedReadFault(std::size_t bytes);
  ~ScopedReadFault();
  ScopedReadFault(const ScopedReadFault&) = delete;
  ScopedReadFault& operator=(const ScopedReadFault&) = delete;
};

}  // namespace platform
