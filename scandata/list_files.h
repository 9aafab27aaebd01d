#pragma once
// List files: the scan files of one data set, so that the set can be loaded again, fitted in
// batch or reloaded after a correction, and the operations on the load list (ppTmpFileName).
//
// New form (what Ravlen writes):        Old form:
//   newformat n=<every n-th factor>       <entry>
//   <folder of the scans>                 <entry> ...
//   <name.ext> ...                        (every "_" stands for ".", the factor is 1)
// Entries follow the open dialog's convention (file_selection.h): a folder and names, or one
// full path.  A "%" starts a comment: a line that holds only a comment vanishes, a comment after
// an entry is cut off (the blanks before it stay).  CR LF line ends read as LF; the first empty
// line ends the entries.
//
// Thread: GUI thread only (the load list and the scan set are global).

#include <string>
#include <vector>

#include "scandata/file_selection.h"

// Characters of list text that ReadListFile holds; command 200 holds at most 128000.
inline constexpr std::size_t kMaxListTextChars = 260000;

struct ParsedList {
  FileSelection entries;
  int everyNth = 1;  // the file's factor, at least 1
  bool newForm = false;
};
// Parses list text (as read from the file).
ParsedList ParseListText(std::string text);

// Reads a list file as text of at most maxChars characters, for the load commands.  0: read; 1: it
// cannot be opened or read, or is not a regular file (a missing file, a symbolic-link loop, a pipe
// or device; reported through ErrorBox: "could not open" and the path); 2: longer than maxChars
// (reported, "LOAD ERROR").
int ReadListText(const std::string& path, std::size_t maxChars, std::string& text);

// Reads a list file into the load list with the file's every-n-th factor (nLoadEveryNth), full
// paths; it does not load.  szLoadPath becomes the first entry, and a loaded set is released.
// 0: the load list was replaced; 1: the file cannot be opened (nothing said, nothing changes);
// 2: the list text is too long; 3: more than kMaxScans files ("too many scans selected"; the load
// list stays); 4: a path does not fit kPathChars (reported; nothing changes).
int ReadListFile(const std::string& path);

// Replaces the load list by these full paths.  0: replaced; 1: a path does not fit kPathChars
// (reported, "LOAD ERROR"; the load list stays as it was).
int SetLoadList(const std::vector<std::string>& paths);

// When the load list holds exactly nScans entries, writes it as "list_corr" + the extension of
// entry 1 into entry 1's folder ("newformat n=1", the folder without its trailing separator, the
// names).  0: written or nothing to write; 1: the file could not be written (reported through
// ErrorBox; a file it would have replaced stays as it was).
int WriteListFile();

// True for the list files the program writes beside the scans ("list" and "list_corr" with any
// extension, in any case): they carry a scan extension (list.RA1) but are never scans.
bool IsListFileName(const std::string& fileName);

// For a cell digit 0-8: the last character of every entry's extension becomes that digit
// (".RA1" with 3 becomes ".RA3"); other numbers change nothing.
void SetCellInFileList(int cell);
// The last folder of every entry becomes the number ("/data/run3/x.RA1" with 5 becomes
// "/data/5/x.RA1").  An entry that would not fit kPathChars stays as it was (reported once).
void SetFolderNumberInFileList(int number);
// True when every entry of the load list is a regular file that opens for reading.
bool AllListedFilesExist();
