#pragma once
// Writing a file so that a failed write never destroys the file it replaces.
//
// The writers of Ravlen's text files (vectors, curves, matrices, option and preference files,
// scan files) write into a temporary file beside the target and rename it over the target only
// once every byte was written and the file closed without error.  A full disk, a write error or a
// crash of the program in between leaves the previous file as it was and no temporary file
// behind (a crash may leave one: its name is the target's with ".~tmp" and a number appended).
// The new file keeps the permissions of the one it replaces.
//
// A target that exists and is not a regular file (a device such as /dev/null or /dev/full, a
// pipe) is written in place; one that cannot take writes at once (a FIFO no program reads, a
// socket) cannot be opened.  A symbolic link is followed and its target replaced.
//
//   platform::ReplacingFile out(path);
//   if (!out) { report "could not open"; }
//   std::fprintf(out.get(), ...);
//   if (!out.Commit()) { report "could not write"; }
//
// Writes are not synced to the disk: the rename keeps either the whole old or the whole new file
// across a failed write, not across a power cut.  Any thread; one object per thread.

#include <cstdio>
#include <string>

namespace platform {

class ReplacingFile {
 public:
  // Opens the temporary file (mode as for fopen: "w" or "wb").  get() is null when it cannot be
  // made (no such folder, no permission).
  explicit ReplacingFile(const std::string& path, const char* mode = "w");
  // Without a successful Commit: closes and removes the temporary file, the target unchanged.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  std::FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }

  // Flushes and closes the file and puts it in the target's place.  True when every write, the
  // close and the rename succeeded; false otherwise (the target then keeps its old content, except
  // for targets written in place).  Nothing may be written after Commit.
  bool Commit();

 private:
  std::string target_;     // the file that is replaced
  std::string temporary_;  // "" when writing in place
  std::FILE* file_ = nullptr;
};

// Each program calls this first thing: a write beyond the file-size limit (ulimit -f) then fails
// with EFBIG, which Commit reports like a full disk, instead of ending the program by SIGXFSZ with
// the temporary file left beside its target.
void IgnoreFileSizeSignal();

}  // namespace platform
