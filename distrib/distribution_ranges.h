#pragma once
// Integration ranges of the distribution listed in a file: the pointer file szIntegrationRangeFile
// ("integratrangefile.txt" in the program folder) holds one line, the path of a two-column file of
// lower and upper limits (one range per line).  Command 644 chooses the file and switches the
// ranges on (bIntegrationRangesFromFile, preference entry 10); the select-range button then
// integrates every range at once.  The ranges are read anew each time they are used.
//
// GUI thread.  The distribution is only read.

#include <string>
#include <vector>

// Reads the path from the pointer file (its first line without its line end, at most 259
// characters) into szIntegrationRangeDataFile, and the ranges from that file (ReadMatrixRows,
// two columns: every line a range) into ppIntegrationRanges, nIntegrationRanges.  A pointer file
// that cannot be opened gives false without a message; a range file that gives no range gives the
// box "could not load distribution ranges from file <path>" (caption "SET INTEGRATION RANGE") after
// the reader's own message, and false.  bIntegrationRangesLoaded tells the result.
bool LoadIntegrationRanges();
// Releases the ranges (nIntegrationRanges 0).
void FreeIntegrationRanges();

// An open dialog for an existing file, "Select 2 col file with s-min/s-max pairs", starting in the
// data folder; the chosen path is written into the pointer file (replacing it) and the ranges are
// loaded.  False on Cancel, when the pointer file cannot be written, or when the ranges do not load.
bool ChooseIntegrationRangeFile();

// One integrated range: its limits, its area c, c as a percentage of the first range's (100 for
// the first range, 0 when the first range's area is 0) and its weight-average abscissa sw.
struct RangeIntegral {
  float lower = 0, upper = 0, c = 0, percent = 0, sw = 0;
};
// Integrates the distribution over every range of the file: the report text ("automatic
// integration limits are switched on, using file <path>:" and per range its limits, c and sw, the
// first range the reference of the percentages) and the rows.  False when the ranges are not
// switched on or do not load.
bool IntegrateRanges(std::string* report, std::vector<RangeIntegral>* rows);
