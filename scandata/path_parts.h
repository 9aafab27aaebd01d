#pragma once
// Splitting and joining the paths of scan files.  The data-set globals keep a path as drive,
// folder, name and extension (szDataDrive, szDataDir, szDataName, szDataExt); the loaders, the
// load list and the writers of derived files rebuild paths from these parts.
//
// Both '/' and '\' separate folders (list files written on Windows name their folders with
// '\'); paths are built with whatever separator the parts carry.  The drive part is "X:" when a
// path begins with a letter and a colon, and empty otherwise (always on POSIX paths).
// Threads: no state.

#include <string>

struct PathParts {
  std::string drive;  // "C:" or ""
  std::string dir;    // folder with its trailing separator, or ""
  std::string name;   // file name without extension
  std::string ext;    // extension with its point (".RA1"), or ""
};

PathParts SplitPath(const std::string& path);
// drive + dir + name + ext.
std::string JoinPath(const PathParts& parts);
bool IsPathSeparator(char c);

// Copies text into a buffer of size characters, cut to size - 1 and always NUL-terminated.
// Returns false when the text had to be cut.
bool CopyToBuffer(char* buffer, int size, const std::string& text);
