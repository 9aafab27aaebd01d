#pragma once
// A selection of scan files in the form of the open dialog's multi-selection, which list files,
// experiment files and dropped files take too: with several files the first entry is their folder
// and every further entry a file name in it; with one file the only entry is that file's full
// path.  (The classic buffer form is the entries, each NUL-terminated, ended by an empty entry.)
//
// The every-n-th rule of the loaders keeps the 1st, (n+1)-th, (2n+1)-th ... file entry.
//
// Threads: no state.

#include <string>
#include <vector>

using FileSelection = std::vector<std::string>;

// Whether the selection names its files by folder and names (two or more entries).
bool IsFolderSelection(const FileSelection& selection);

// The file entries the every-n-th rule keeps (n below 1 counts as 1): names after the folder,
// or the single entry itself.
std::vector<std::string> KeptFileEntries(const FileSelection& selection, int everyNth);

// A folder and a file name joined with the folder's own separator ('\' when the folder names its
// parts with '\' only, else '/'); no separator is added after one that ends the folder.
std::string JoinFolderAndName(const std::string& folder, const std::string& name);

// Whether a path fits the kPathChars buffers of the scan set and the load list (which keep paths
// whole: a cut path would name another file), and the report of one that does not (error sound,
// "path too long (at most 259 characters):" and the path, caption "LOAD ERROR").
bool FitsPathBuffer(const std::string& path);
void ReportPathTooLong(const std::string& path);

// The folder of the selection's files, with a trailing separator: the first entry of a folder
// selection (trailing blanks left by a list file's comment are dropped when only the folder
// without them exists), else the folder part of the single path.
std::string SelectionFolder(const FileSelection& selection);
