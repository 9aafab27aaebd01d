/*
 * Writes a composed text through a ReplacingFile and reduces the outcome to one status.
 */
#include "platform/core/file_writing.h"

#include <cstdio>

#include "platform/core/replacing_file.h"

namespace platform {

WriteStatus ReplaceFileText(const std::string& path, const std::string& text) {
  ReplacingFile out(path, "wb");
  if (!out) return WriteStatus::CannotOpen;
  // An empty text writes 0 of 0 bytes and counts as written.
  const bool wrote = std::fwrite(text.data(), 1, text.size(), out.get()) == text.size();
  const bool committed = out.Commit();
  return wrote && committed ? WriteStatus::Ok : WriteStatus::CannotWrite;
}

}  // namespace platform
