/*
 * Carries a data set's file names between list files on disk and the load list in memory, and
 * edits the paths held there. A list is read with a length bound, parsed into entries and a
 * factor, expanded to full paths, and then put in place of the load list; WriteListFile goes the
 * other way. The load list is global and counts from 1, each entry in a buffer of kPathChars
 * characters, so the renaming functions can overwrite a path where it stands.
 */
#include "scandata/list_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/file_reading.h"
#include "platform/core/replacing_file.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set.h"

namespace {

constexpr char kNewFormTag[] = "newformat n=";

void LoadMessage(const std::string& text) {
  PlayErrorSound();
  platform::MessageBox("LOAD ERROR", text, platform::Icon::None, platform::Buttons::OK, true);
}

// Only the text is lowercased for the comparison, so kNewFormTag itself must stay in lower case.
bool StartsWithNewFormTag(const std::string& text) {
  const std::size_t n = sizeof kNewFormTag - 1;
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != kNewFormTag[i]) return false;
  return true;
}

// The lines of the text without their comments: a line that is only a comment (blanks before the
// "%" at most) goes with its line end; a comment after an entry is cut off before the line end.
std::vector<std::string> LinesWithoutComments(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t percent = line.find('%');
    if (percent != std::string::npos) {
      // The "%" is itself not a blank, so the first non-blank lies at percent or before it, and
      // equality means that nothing precedes the comment. The line has to be dropped, not left
      // empty: an empty line would end the entries in ParseListText.
      if (line.find_first_not_of(' ') >= percent) continue;
      line.erase(percent);
    }
    lines.push_back(line);
  }
  return lines;
}

// The entries of the load list a list names: full paths of the files the factor keeps.
std::vector<std::string> ListedPaths(const ParsedList& list) {
  std::vector<std::string> paths;
  const bool folderSelection = IsFolderSelection(list.entries);
  const std::string folder = SelectionFolder(list.entries);
  for (const std::string& entry : KeptFileEntries(list.entries, list.everyNth))
    paths.push_back(folderSelection ? JoinFolderAndName(folder, entry) : entry);
  return paths;
}

// Fills the list from index 1; the zeroing new leaves slot 0 null. Each entry gets a whole
// kPathChars buffer, because SetFolderNumberInFileList may later write a longer path into it.
// CopyToBuffer would cut a path that is too long, so callers check FitsPathBuffer first.
void ReplaceLoadList(const std::vector<std::string>& paths) {
  FreeFileList();
  nTmpFileNames = static_cast<int>(paths.size());
  ppTmpFileName = new char*[paths.size() + 1]();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ppTmpFileName[i + 1] = new char[kPathChars];
    CopyToBuffer(ppTmpFileName[i + 1], kPathChars, paths[i]);
  }
}

}  // namespace

ParsedList ParseListText(std::string text) {
  ParsedList list;
  // With the CRs gone first, the searches for '\n' and the test for an empty line work on Windows
  // text too.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  if (StartsWithNewFormTag(text)) {
    list.newForm = true;
    const std::size_t lineEnd = text.find('\n');
    // At most four characters after the tag are read, and a line end among them cuts the number
    // short: "12\n/d" gives 12. No number, 0 or a negative one gives factor 1.
    const std::string factor = text.substr(sizeof kNewFormTag - 1, 4);
    const long n = std::strtol(factor.substr(0, factor.find('\n')).c_str(), nullptr, 10);
    list.everyNth = n >= 1 && n <= 9999 ? static_cast<int>(n) : 1;
    text.erase(0, lineEnd == std::string::npos ? text.size() : lineEnd + 1);
  } else {
    // Runs over the whole old-form text, folder names included: "run_1.RA1" becomes "run.1.RA1".
    std::replace(text.begin(), text.end(), '_', '.');
  }
  for (const std::string& line : LinesWithoutComments(text)) {
    if (line.empty()) break;
    list.entries.push_back(line);
  }
  return list;
}

namespace {

// reportUnreadable: the load commands end at a list they cannot read and say which it was; the
// batch fits pass over such a list without a word.
int ReadList(const std::string& path, std::size_t maxChars, std::string& text, bool reportUnreadable) {
  std::string content;
  const platform::ReadStatus read = platform::ReadWholeFile(path, &content, maxChars);
  if (read == platform::ReadStatus::TooLong) {
    LoadMessage("list file too long (more than " + std::to_string(maxChars) + " characters):\n" + path);
    return 2;
  }
  if (read != platform::ReadStatus::Ok) {
    if (reportUnreadable) ErrorBox(("\n\aAttention: could not open " + path).c_str(), 0);
    return 1;
  }
  // Assigned only here, so the caller's string is unchanged when reading fails.
  text = std::move(content);
  return 0;
}

}  // namespace

int ReadListText(const std::string& path, std::size_t maxChars, std::string& text) {
  return ReadList(path, maxChars, text, true);
}

int ReadListFile(const std::string& path) {
  std::string text;
  const int read = ReadList(path, kMaxListTextChars, text, false);
  if (read != 0) return read;
  const ParsedList list = ParseListText(text);
  const std::vector<std::string> paths = ListedPaths(list);
  const std::string first = list.entries.empty() ? std::string() : list.entries[0];
  // Each path is checked before the first global changes, which is what lets code 4 leave
  // everything as it was.
  for (const std::string& p : paths) {
    if (!FitsPathBuffer(p) || !FitsPathBuffer(first)) {
      ReportPathTooLong(FitsPathBuffer(first) ? p : first);
      return 4;
    }
  }
  nLoadEveryNth = list.everyNth;
  CopyToBuffer(szLoadPath, kPathChars, first);
  if (nScans > 0) FreeScanSet();
  if (static_cast<int>(paths.size()) > kMaxScans) {
    LoadMessage("too many scans selected");
    return 3;
  }
  // The added "x" plays the file name, so that SplitPath assigns everything up to the last
  // separator to the folder: "/data/run3/" + "x" gives the folder "/data/run3/".
  const PathParts folder = SplitPath(SelectionFolder(list.entries) + "x");
  CopyToBuffer(szDataDrive, kPathChars, folder.drive);
  CopyToBuffer(szDataDir, kPathChars, folder.dir);
  ReplaceLoadList(paths);
  return 0;
}

int SetLoadList(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    if (!FitsPathBuffer(p)) {
      ReportPathTooLong(p);
      return 1;
    }
  }
  ReplaceLoadList(paths);
  return 0;
}

int WriteListFile() {
  if (nTmpFileNames != nScans || nTmpFileNames <= 0 || !ppTmpFileName) return 0;
  const PathParts first = SplitPath(ppTmpFileName[1] ? ppTmpFileName[1] : "");
  const std::string listPath = first.drive + first.dir + "list_corr" + first.ext;
  std::string folderLine = first.drive + first.dir;
  if (!folderLine.empty() && IsPathSeparator(folderLine.back())) folderLine.pop_back();
  platform::ReplacingFile out(listPath);
  if (!out) {
    ErrorBox(("\n\aAttention: could not open " + listPath).c_str(), 0);
    return 1;
  }
  // The new-form tag protects underscores in the names, which ParseListText would turn into points
  // in an old-form list.
  std::fprintf(out.get(), "newformat n=1\n%s\n", folderLine.c_str());
  for (int i = 1; i <= nScans; ++i) {
    const PathParts entry = SplitPath(ppTmpFileName[i] ? ppTmpFileName[i] : "");
    std::fprintf(out.get(), "%s\n", (entry.name + entry.ext).c_str());
    CopyToBuffer(szDataName, kPathChars, entry.name);
    CopyToBuffer(szDataExt, kPathChars, entry.ext);
  }
  if (!out.Commit()) {
    ErrorBox(("\n\aAttention: could not write " + listPath).c_str(), 0);
    return 1;
  }
  return 0;
}

void SetCellInFileList(int cell) {
  if (cell < 0 || cell > 8) return;
  for (int i = 1; i <= nTmpFileNames; ++i) {
    char* entry = ppTmpFileName ? ppTmpFileName[i] : nullptr;
    if (!entry) continue;
    const PathParts p = SplitPath(entry);
    if (p.ext.size() < 2) continue;
    // The extension is the tail of the path, so this is its last character. The size test above
    // keeps an entry without extension, or with a bare point, from being altered in its name or
    // point.
    entry[std::strlen(entry) - 1] = static_cast<char>('0' + cell);
  }
}

void SetFolderNumberInFileList(int number) {
  bool reported = false;
  for (int i = 1; i <= nTmpFileNames; ++i) {
    char* entry = ppTmpFileName ? ppTmpFileName[i] : nullptr;
    if (!entry) continue;
    const PathParts p = SplitPath(entry);
    std::string dir = p.dir;
    if (dir.size() < 2) continue;  // no folder of its own to replace
    const char separator = dir.back();
    dir.pop_back();
    std::size_t cut = dir.size();
    while (cut > 0 && !IsPathSeparator(dir[cut - 1])) --cut;
    // For "/data/run3/x.RA1" with 5, dir is now "/data/run3" and cut is 6, so "/data/" + "5" + "/"
    // + "x.RA1" results. Putting back the separator that was removed keeps each path's own style.
    const std::string renamed =
        p.drive + dir.substr(0, cut) + std::to_string(number) + separator + p.name + p.ext;
    if (!FitsPathBuffer(renamed)) {
      if (!reported) ReportPathTooLong(renamed);
      reported = true;
      continue;
    }
    CopyToBuffer(entry, kPathChars, renamed);
  }
}

// An empty load list gives true; a null list or entry within nTmpFileNames gives false.
bool AllListedFilesExist() {
  for (int i = 1; i <= nTmpFileNames; ++i) {
    if (!ppTmpFileName || !ppTmpFileName[i] || !platform::RegularFileOpens(ppTmpFileName[i])) return false;
  }
  return true;
}

bool IsListFileName(const std::string& fileName) {
  // Only the last extension is split off: "LIST.RA1" yields "list" and matches, "list.old.RA1"
  // yields "list.old" and does not.
  std::string name = SplitPath(fileName).name;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "list" || name == "list_corr";
}
