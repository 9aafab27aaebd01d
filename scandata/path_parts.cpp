/*
 * Cuts a path at the drive colon, the last separator and the last point, without dropping a
 * character, so that joining the parts gives the path back.
 */
#include "scandata/path_parts.h"

#include <cctype>
#include <cstring>

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

PathParts SplitPath(const std::string& path) {
  PathParts p;
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    p.drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  std::size_t lastSep = std::string::npos;
  for (std::size_t i = 0; i < rest.size(); ++i)
    if (IsPathSeparator(rest[i])) lastSep = i;
  std::string file = rest;
  if (lastSep != std::string::npos) {
    p.dir = rest.substr(0, lastSep + 1);
    file = rest.substr(lastSep + 1);
  }
  // Searched in the file name only, so a point in a folder does not count: "/data.v2/scan" has no
  // extension.
  const std::size_t dot = file.rfind('.');
  if (dot != std::string::npos) {
    p.name = file.substr(0, dot);
    p.ext = file.substr(dot);
  } else {
    p.name = file;
  }
  return p;
}

std::string JoinPath(const PathParts& parts) { return parts.drive + parts.dir + parts.name + parts.ext; }

bool CopyToBuffer(char* buffer, int size, const std::string& text) {
  if (!buffer || size <= 0) return false;
  // One character is reserved for the NUL: with size 4, "abc" fits and "abcd" becomes "abc" and
  // returns false.
  const std::size_t n =
      text.size() < static_cast<std::size_t>(size) ? text.size() : static_cast<std::size_t>(size) - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n == text.size();
}
