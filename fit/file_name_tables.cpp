/*
 * Sorts file paths into groups by key and writes one list file per group. A path's key becomes a
 * number through FindGroupKey, that number picks the table, and WriteSortedListFile later walks
 * the tables in order. Keys and tables are separate globals tied only by this number, so they must
 * be reset together: clearing the keys alone would number new keys onto tables still holding old
 * paths.
 */
#include "fit/file_name_tables.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/core/error_box.h"
#include "platform/core/file_writing.h"
#include "platform/core/status_text.h"
#include "scandata/path_parts.h"

std::vector<std::string> ppGroupKey;
std::vector<FileNameTable> ppFileNameTable;

void InitGroupKeys() { ppGroupKey.clear(); }
// Swapping with an empty vector gives the memory back, which clear() need not do.
void FreeGroupKeys() { std::vector<std::string>().swap(ppGroupKey); }
void InitFileNameTables() { ppFileNameTable.clear(); }
void FreeFileNameTables() { std::vector<FileNameTable>().swap(ppFileNameTable); }
int GroupKeyCount() { return static_cast<int>(ppGroupKey.size()); }
int FileNameTableCount() { return static_cast<int>(ppFileNameTable.size()); }

// Looking up an unknown key also stores it. Keys are only appended, so a number stays valid until
// the keys are reset.
int FindGroupKey(const std::string& key) {
  for (std::size_t i = 0; i < ppGroupKey.size(); ++i)
    if (ppGroupKey[i] == key) return static_cast<int>(i) + 1;
  if (GroupKeyCount() >= kMaxGroupKeys) return 0;
  ppGroupKey.push_back(key);
  return GroupKeyCount();
}

std::string FluorescenceGroupKey(const std::string& ext, char channel, float voltage, int range, int gain) {
  const double v = std::floor(static_cast<double>(voltage));
  // Casting a non-finite or too large double to int is undefined, so such voltages become 0. The
  // floor goes downwards: -350.5 gives -351.
  const int volts = std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<int>(v) : 0;
  char tail[96];
  std::snprintf(tail, sizeof tail, "_%c_PMV%d_r%d_g%d", channel, volts, range, gain);
  return ext + tail;
}

bool AddToFileNameTable(const std::string& path, const std::string& key, double time, double tMin,
                        double spacing, double tMax) {
  // Written as a negation so that a NaN time is refused too, and placed before the lookup so that
  // a refused file creates no key.
  if (!(time > tMin)) return false;
  const int group = FindGroupKey(key);
  if (group == 0) return false;
  if (group <= FileNameTableCount()) {
    FileNameTable& t = ppFileNameTable[group - 1];
    // With lastTime 100 and spacing 30, the next file must be later than 130. An empty table skips
    // this test, so tMax does not limit a group's first file.
    if (!t.paths.empty() && !(time > t.lastTime + spacing && time < tMax)) return false;
  }
  if (group > kMaxFileNameTables - 1) {
    ErrorBox("\n\aAttention: too many iFileNameTalbes", 0);
    return false;
  }
  // Keys may have been made by files the time rules refused: the tables up to this group exist.
  if (group > FileNameTableCount()) ppFileNameTable.resize(static_cast<std::size_t>(group));
  // The reference is taken only after the resize, which may move the tables.
  FileNameTable& t = ppFileNameTable[group - 1];
  if (static_cast<int>(t.paths.size()) >= kMaxFileNameTableSize) {
    ErrorBox("\n\aAttention: too many in iMaxFileNameTableSize", 0);
    return false;
  }
  t.paths.push_back(path);
  t.lastTime = time;
  return true;
}

bool AddToFirstTable(const std::string& path, const std::string& setName) {
  // Table 1 is made here without a key, and lastTime is left as it is.
  if (ppFileNameTable.empty()) ppFileNameTable.resize(1);
  FileNameTable& t = ppFileNameTable[0];
  if (static_cast<int>(t.paths.size()) >= kMaxFileNameTableSize) {
    ErrorBox(("\n\aAttention: too many files in set " + setName).c_str(), 0);
    return false;
  }
  t.paths.push_back(path);
  return true;
}

std::string GroupListPath(const std::string& firstPath) {
  const PathParts p = SplitPath(firstPath);
  return p.drive + p.dir + "list" + p.ext;
}

std::string GroupListText(const std::vector<std::string>& paths) {
  if (paths.empty()) return "";
  const PathParts first = SplitPath(paths.front());
  std::string folder = first.drive + first.dir;
  if (!folder.empty() && IsPathSeparator(folder.back())) folder.pop_back();
  std::string text = "newformat n=1\n" + folder + "\n";
  for (const std::string& path : paths) {
    const PathParts p = SplitPath(path);
    text += p.name + p.ext + "\n";
  }
  return text;
}

int WriteSortedListFile(std::string* lastPath, bool drawText) {
  int written = 0;
  for (int g = 1; g <= FileNameTableCount(); ++g) {
    const FileNameTable& t = ppFileNameTable[g - 1];
    if (t.paths.empty()) continue;
    const std::string path = GroupListPath(t.paths.front());
    if (platform::ReplaceFileText(path, GroupListText(t.paths)) != platform::WriteStatus::Ok) {
      ErrorBox(("\n\aAttention: could not open " + path).c_str(), 0);
      // Lists already written stay on disk, and the count and lastPath cover just those.
      break;
    }
    if (drawText) platform::ShowStatusText(50, 50 + g, path);
    if (lastPath) *lastPath = path;
    ++written;
  }
  return written;
}
