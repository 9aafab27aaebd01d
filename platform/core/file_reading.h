#pragma once
// Reading a whole file into memory without ever throwing.
//
// Every reader of Ravlen's input files (list files, method files, parameter and series files,
// converter inputs) takes its text through ReadWholeFile, so that a folder given as a file, a
// file without read permission, or an I/O error part way through (a dropped network share) is
// one status the reader turns into its own "could not open" report, and never an exception or a
// half-read text taken as the whole file.
//
// Any thread; the fault injection below is for tests and is process-wide.

#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>

namespace platform {

enum class ReadStatus {
  Ok = 0,
  CannotOpen = 1,  // no such file, no permission, or not a regular file (a folder)
  ReadError = 2,   // opened, but a read failed part way; *text is left unchanged
  TooLong = 3,     // more than maxBytes bytes; *text is left unchanged
};

// Reads the file at path whole into *text (bytes as they are, no line-end translation).  On any
// status other than Ok, *text keeps what it held.
ReadStatus ReadWholeFile(const std::string& path, std::string* text,
                         std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// For the readers that read line by line through stdio: fopen(path, mode) for reading, except
// that a folder (which fopen opens on Linux, its reads failing) is refused like a missing file.
// Null when the file cannot be opened; the caller closes what it gets.
std::FILE* OpenFileForReading(const std::string& path, const char* mode = "r");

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
