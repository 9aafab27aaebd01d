/*
 * Turns a file selection into the folder and the file names a loader needs. The number of entries
 * decides the form: one entry is a full path and is split, two or more are a folder followed by
 * names. The folder is returned with its separator, so names can be appended directly, and the
 * path-length test belongs before a path is copied into a fixed buffer.
 */
#include "scandata/file_selection.h"

#include <filesystem>

#include "platform/core/dialog_host.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"

namespace {

bool EndsWithSeparator(const std::string& s) { return !s.empty() && IsPathSeparator(s.back()); }

// Mixed and bare names get '/': "C:\data" gives '\', but "C:/a\b" and "data" give '/'.
char SeparatorOf(const std::string& folder) {
  return folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos ? '\\' : '/';
}

// The error_code overload keeps an unreadable or malformed path from throwing; it counts as no
// folder.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

// The strict comparison leaves one byte for the closing NUL: 259 characters fit, 260 do not.
bool FitsPathBuffer(const std::string& path) { return path.size() < static_cast<std::size_t>(kPathChars); }

void ReportPathTooLong(const std::string& path) {
  PlayErrorSound();
  platform::MessageBox("LOAD ERROR",
                       "path too long (at most " + std::to_string(kPathChars - 1) + " characters):\n" + path,
                       platform::Icon::None, platform::Buttons::OK, true);
}

bool IsFolderSelection(const FileSelection& selection) { return selection.size() >= 2; }

std::vector<std::string> KeptFileEntries(const FileSelection& selection, int everyNth) {
  if (everyNth < 1) everyNth = 1;
  if (!IsFolderSelection(selection)) return selection;
  std::vector<std::string> kept;
  // Counting starts behind the folder entry. With n = 3 and seven names, entries 1, 4 and 7 are
  // kept.
  for (std::size_t i = 1; i < selection.size(); ++i)
    if ((i - 1) % static_cast<std::size_t>(everyNth) == 0) kept.push_back(selection[i]);
  return kept;
}

std::string JoinFolderAndName(const std::string& folder, const std::string& name) {
  // An empty folder must get no separator, or the bare name would become a path from the root.
  if (folder.empty() || EndsWithSeparator(folder)) return folder + name;
  return folder + SeparatorOf(folder) + name;
}

std::string SelectionFolder(const FileSelection& selection) {
  if (selection.empty()) return {};
  if (!IsFolderSelection(selection)) {
    const PathParts p = SplitPath(selection[0]);
    return p.drive + p.dir;
  }
  std::string folder = selection[0];
  // A list file that comments its folder line ("C:\data %run 3") leaves the blank in front of the
  // comment in the entry; on the desktop the list comes from, trailing blanks of a folder name
  // are not part of it.
  std::string trimmed = folder;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  // The name as written wins if it exists, because a folder name may really end in a blank on some
  // systems.
  if (trimmed != folder && !IsFolder(folder) && IsFolder(trimmed)) folder = trimmed;
  if (EndsWithSeparator(folder)) return folder;
  return folder + SeparatorOf(folder);
}
