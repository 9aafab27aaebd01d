#pragma once
// Writing a whole text to a file through platform::ReplacingFile: the readers' counterpart for
// writers that compose their text first.  A failure leaves the previous file as it was.

#include <string>

namespace platform {

enum class WriteStatus {
  Ok = 0,
  CannotOpen = 1,  // the temporary file could not be made (no folder, no permission)
  CannotWrite = 2  // a write, the close or the rename failed (a full disk)
};

// Writes text to path byte for byte; any thread.
WriteStatus ReplaceFileText(const std::string& path, const std::string& text);

}  // namespace platform
