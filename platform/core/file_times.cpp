/*
 * Reads a file's access and modification times with stat and puts them on a file with utimensat,
 * so that one FileTimes can carry them from one file to another.
 */
#include "platform/core/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

FileTimes GetFileTimes(const std::string& path) {
  FileTimes t;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return t;
  t.valid = true;
  t.accessSec = st.st_atim.tv_sec;
  t.accessNsec = st.st_atim.tv_nsec;
  t.modifySec = st.st_mtim.tv_sec;
  t.modifyNsec = st.st_mtim.tv_nsec;
  return t;
}

bool SetFileTimes(const std::string& path, const FileTimes& t) {
  // A failed stat leaves valid false; its zero times would date the file 1970.
  if (!t.valid) return false;
  struct timespec ts[2];
  ts[0].tv_sec = static_cast<time_t>(t.accessSec);
  ts[0].tv_nsec = static_cast<long>(t.accessNsec);
  ts[1].tv_sec = static_cast<time_t>(t.modifySec);
  ts[1].tv_nsec = static_cast<long>(t.modifyNsec);
  return ::utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0;
}

}  // namespace platform
