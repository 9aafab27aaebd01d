#pragma once
// The two small preference files of the program folder.
//
// "ravlenparams.ini" (szParamPrefsFile) holds the preferences as numbers, one per line; anything
// after the number on a line is ignored.  The main window reads and writes the whole file
// (app/preferences.h); any command may replace a single entry here after the user answered "save
// as default setting?".
//
// "ravlen.ini" (szFolderFile) holds one line without line end: the folder of the last data file
// loaded.
//
// Thread: GUI thread only.

#include <string>
#include <vector>

// The initial folder of the open-file dialogs, "" until the last-folder file was read.
extern std::string szLastDataFolder;

// Replaces entry index (0-based) of the preferences file by value and rewrites the file, one "%f"
// number per line.  Returns false, saying nothing, when the file does not exist, holds no number,
// holds fewer than index + 1 numbers or cannot be rewritten; the setting then stays changed for
// the running program only.
bool SaveOneParameterPreference(int index, int value);

// Reads the numbers of a preferences file (each line's leading number, up to the first line
// without one).  Empty when the file cannot be opened.
bool ReadPreferenceNumbers(const std::string& path, std::vector<double>& numbers);

// Reads the first line of the last-folder file (at most 100 characters) and puts its folder part
// (with trailing '/') into folder.  Leaves folder unchanged when the file cannot be opened.
void ReadLastDataFolder(std::string& folder);
// Writes the folder part of a data file's path into the last-folder file.  Does nothing when the
// file cannot be made.
void SaveLastDataFolder(const std::string& dataFilePath);
