#pragma once
// Groups of scan files of equal detector settings, and the list files written from them: the
// group keys and the file-name tables that the fluorescence sort fills (fluorescence_sort.h) and
// that the watched series uses to assemble one set from numbered files (watched_series.h).
//
// Table g holds the paths of group key g (both numbered from 1).  The tables grow as paths
// arrive, up to kMaxFileNameTables - 1 groups of kMaxFileNameTableSize paths each; further files
// are refused with a message.  The key table holds at most kMaxGroupKeys keys.
//
// A group's list file (read by ReadListFile, scandata/list_files.h) is "list" with the extension
// of the group's first file, in that file's folder: "newformat n=1", the folder without its
// closing separator, then one name + extension per line.
//
// GUI thread.

#include <string>
#include <vector>

inline constexpr int kMaxGroupKeys = 1000;
inline constexpr int kMaxFileNameTables = 1000;
inline constexpr int kMaxFileNameTableSize = 1000;

struct FileNameTable {
  std::vector<std::string> paths;
  double lastTime = 0;  // elapsed time (s) of the last path added
};

// Group keys (ppGroupKey) and the tables in use (ppFileNameTable; nFileNameTables = its size).
extern std::vector<std::string> ppGroupKey;
extern std::vector<FileNameTable> ppFileNameTable;

void InitGroupKeys();
void FreeGroupKeys();
void InitFileNameTables();
void FreeFileNameTables();
int GroupKeyCount();
int FileNameTableCount();

// The number of key (from 1): the stored one, or a new one; 0 when the table is full.
int FindGroupKey(const std::string& key);

// The group key of a sorted copy: "%s_%c_PMV%d_r%d_g%d" from the extension (with its point), the
// first character of the file's name, the floor of the detector voltage, the range and the gain.
std::string FluorescenceGroupKey(const std::string& ext, char channel, float voltage, int range, int gain);

// Adds a path to the table of its key when the times allow: the time must exceed tMin; a group
// that holds files already takes only a time above its last time + spacing and below tMax.
// Returns true when the path was added.  The limits show "\n\aAttention: too many
// iFileNameTalbes" or "\n\aAttention: too many in iMaxFileNameTableSize" (ErrorBox).
bool AddToFileNameTable(const std::string& path, const std::string& key, double time, double tMin,
                        double spacing, double tMax);
// Adds a path to table 1 without the time rules (an assembled set); false at the size limit (with
// the message "\n\aAttention: too many files in set <name>").
bool AddToFirstTable(const std::string& path, const std::string& setName);

// The list path of a group's first file: "list" + its extension in its folder.
std::string GroupListPath(const std::string& firstPath);
// The text of a group's list file.
std::string GroupListText(const std::vector<std::string>& paths);

// Writes the list file of every table that holds files; lastPath (may be null) receives the path
// of the last list written.  A list that cannot be opened shows "\n\aAttention: could not open %s"
// and stops the writing.  drawText: the list path is shown at (50, 50 + table number).  Returns
// the number of lists written.
int WriteSortedListFile(std::string* lastPath, bool drawText = true);
