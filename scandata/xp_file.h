#pragma once
// The experiment (xp) file: the text through which a data set, its cell geometry and its fit
// settings pass to the sibling analysis program Dravnik, and from which Ravlen loads a velocity
// experiment back.  One entry per line ("<value> (<label>)"), lines ended by "\n"; readers take
// the number at the start of a line.  Reals are written "%f", integers and flags "%d" (flags 0/1).
//
// Line 3 lists the scans: a double quote, the folder, a double quote, a blank, a double quote,
// " <name>" for every scan and a closing double quote.  A folder that begins with "_" is relative
// to the xp file's own folder.  Names contain no blanks.
//
// This unit composes and parses the text only; what the values are and where they go is the
// caller's (the main window's writer and reader, app/experiment_files.h).
//
// Threads: no state.

#include <string>
#include <vector>

#include "scandata/file_selection.h"

// Line 1 of the file: the kind of experiment.
enum XpExperimentType {
  kXpSedVelocity = 0,
  kXpDls = 1,
  kXpElectrophoresis = 2,
  kXpSedEquilibrium = 3,
  kXpMultiSedEq = 4
};

// Characters of the load string (folder, names, each with its terminator, and the closing one)
// that a file list may fill: the open dialog's multi-selection buffer.
inline constexpr std::size_t kXpSelectionChars = 128000;

// Everything the writer puts into the file, in the units of the file (viscosity in Pa s).
struct XpFileValues {
  int experimentType = kXpSedVelocity;
  std::string comment;             // line 2; XpComment() of the data's comment
  std::string folder;              // line 3: the folder as it goes between the first quotes
  std::vector<std::string> names;  // line 3: the scan files' names with extensions
  float density = 0;               // g/ml
  float viscosity = 0;             // Pa s
  float vbar = 0, meniscus = 0, bottom = 0;
  float maxMeniscus = 0, minMeniscus = 0, maxBottom = 0, minBottom = 0;
  float fitLeftLim = 0, fitRightLim = 0;
  float experimentalNoise = 0.01f;
  int fitTINoise = 0, fitRINoise = 0, autoVaryBaseline = 0, varyBottom = 0, varyMeniscus = 0;
  int varyMeniscusWarned = 0;
  float baseline = 0;
  float extinctionCoeffA = 1;
  int centerpiece = 2;
  int nFiles = 0;  // line 34
  float vbar20 = 0;
  float pathlength = 1.2f;         // cm
  int rotorType = 4;               // 0 (no rotor), 4 or 8
  bool extraConcsPerScan = false;  // equilibrium data: three extra-concentration lines per file
};

// The comment of line 2 from a scan's comment: its leading characters while each is a letter, a
// digit, a blank or one of \ # _ / : , . (at most 100); empty when fewer than 2 were taken.
std::string XpComment(const std::string& text);

// The whole text of the file.
std::string ComposeXpFileText(const XpFileValues& values);

// The folder and names of line 3 for scans loaded from loadPath (the first entry of their
// selection): with several scans the folder is loadPath and the names are the scans' names; with
// one scan loadPath is that file's path (or the folder it was loaded from), whose folder (with its
// closing separator) and name are split.
void XpFileList(const std::string& loadPath, const std::vector<std::string>& scanNames, std::string& folder,
                std::vector<std::string>& names);

// What a reader takes from an xp file.
struct XpFileContents {
  enum Status {
    kRead = 0,      // selection and settings hold what was read
    kEmpty,         // line 1 holds no number: nothing to do, nothing said
    kNotVelocity,   // line 1 is not 0
    kOldFormat,     // line 3 does not begin with a double quote
    kListUnclosed,  // line 3 lacks one of its double quotes
    kListTooLong,   // the load string would not fit kXpSelectionChars
  };
  Status status = kEmpty;
  FileSelection selection;       // folder, then the names (a folder selection)
  std::vector<double> settings;  // the numbers of lines 4.. up to line 21, in order, as far as read
};

// Parses the text of an xp file found at xpPath (whose drive and folder go in front of a folder
// that begins with "_").  Line 3 may hold at most 128259 characters; a longer line counts as
// unclosed.  Reading the settings stops at the first line that does not begin with a number.
XpFileContents ParseXpFileText(const std::string& text, const std::string& xpPath);
