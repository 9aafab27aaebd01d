#pragma once
// File times kept across rewrites.  A rewritten scan file keeps the times of its source so that
// the scan's time stamp (taken from the file when the header lacks it) survives editing.
// POSIX file systems keep no creation time: the access and modification times are kept.

#include <string>

namespace platform {

struct FileTimes {
  bool valid = false;
  long long accessSec = 0, accessNsec = 0;
  long long modifySec = 0, modifyNsec = 0;
};

FileTimes GetFileTimes(const std::string& path);
// Returns false when the times could not be set.
bool SetFileTimes(const std::string& path, const FileTimes& times);

}  // namespace platform
