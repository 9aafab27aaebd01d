#pragma once
// The serialized fit whose sets the external plotting program Vimbo chooses: the files the two
// programs exchange in the series folder, read and written here; the commands of the main window
// (app/commands/serial_fits.cpp) start Vimbo, wait for its file and run the sets.
//
//   "listOfLists.txt"   (list mode) one list file path per line
//   "toBeProcessed.txt" (scan-number mode) "prefix extension first last step" per line; a prefix
//                       holding "None" means no prefix
//   "distFinis.txt"     written at the end: "%s\t%f\t%f\t%f\n" per set (name, rmsd, meniscus, f/f0)
//
// Vimbo ends its file with one empty line: a line counts only when a character follows its line
// feed, so the last line of the file is never taken.  Fields are read as words of any length.
//
// GUI thread.

#include <string>
#include <vector>

inline constexpr int kMaxWatchedSets = 1000;

// One set of the series, with what its run or fit left.
struct WatchedSet {
  std::string listFile;  // the list file of the set
  std::string name;      // first field + second field
};

// The watch state: the mode, the series folder (with its closing separator), Vimbo's executable,
// the sets read from Vimbo's file and per set 1..kMaxWatchedSets the rmsd, meniscus and f/f0
// after its run (rows not processed keep what they held).
extern bool bWatchListMode;
extern std::string szSeriesFolder;
extern std::string szVimboWatchExe;
extern std::vector<WatchedSet> aWatchedSets;  // nWatchedSets = its size
extern std::vector<float> pWatchedRmsd;       // [1..kMaxWatchedSets]
extern std::vector<float> pWatchedMeniscus;
extern std::vector<float> pWatchedFf0;

// The name of Vimbo's file in the chosen mode.
const char* WatchedFileName(bool listMode);

// One taken line of Vimbo's file: its words (at most five are looked at) and the three numbers of
// the scan-number mode.
struct WatchedLine {
  std::vector<std::string> words;
  int first = 0, last = 0, step = 0;
};
// The lines of a file's text that count.
std::vector<std::string> TakenLines(const std::string& text);
// Parses the taken lines: list mode allows at most one word per line, the scan-number mode needs
// five with three whole numbers (read as "%d" would).  False at the first line that does not parse.
bool ParseWatchedLines(const std::vector<std::string>& lines, bool listMode, std::vector<WatchedLine>& out);

// A free name for path: "<name>(n)<ext>" with the smallest n >= start whose name does not exist;
// n receives the number taken.
std::string NumberedFreeName(const std::string& path, int start, int* n);

// Assembles one set from numbered files folder + prefix + "%05d" + "." + extension, from first to
// last by step (a missing file is passed by the next number), into table 1 of the file-name tables
// (file_name_tables.h, emptied first), and writes its list file; listPath receives its path.
// False, after the error box "\aproblem creating list <extension>: only <n> files found", when the
// last number is missing and fewer than two files were found, or when last is below first.  A step
// below 1 is taken as 1.
bool BuildFileSet(std::string* listPath, const std::string& prefix, const std::string& extension, int first,
                  int last, int step);

// Reads Vimbo's file of the current mode in szSeriesFolder into aWatchedSets.  False for a file
// that cannot be opened ("\n\aAttention: could not open %s"), an empty one (nothing said) or a line
// that does not parse ("\aparsing error of %s").  A set whose files cannot be assembled ends the
// reading ("\aproblem creating list #%d: %s %s %d %d %d"); the sets before it remain.  Empty lines
// of the list mode are passed over.  At most kMaxWatchedSets sets.
bool ReadWatchedLists();

// Writes "distFinis.txt" in szSeriesFolder: one line per set read, then the sets are forgotten.
// False after "\n\aAttention: could not open %s - please create manually to stop Vimbo's watch".
bool WriteDistFinis();
