#pragma once
// The per-data-set parameter file: the state of a data set's last analysis, kept beside its scans
// (szTmpParsFile: "~tmppars" and the data extension, or "~p" under the old file-name convention).
// It holds the four components, meniscus, bottom, fit limits and their bounds, vbar and buffer
// density, the Lamm numerical options, which model is selected, the buffer-mismatch terms and the
// fluorescence signal terms.
//
// Format: one number per line ("%f", the CVector text form), 188 lines, entries 0..187 (entry n
// on line n + 1).  Entry 0 is 0 for the best point of a running fit, 1 for a completed state.
// Values are kept in single precision; flags are written 1 or 0 and read as set only when the
// number is exactly 1; counts are read by truncation (the grid limits by rounding down).  A file
// of at least 95 numbers is read: entries from 95 on are optional (older layouts end sooner) and a
// missing one takes its default or keeps the current value.
//
// Values the program's dialogs would refuse (not a number, a grid of no points, negative numerical
// options, a lower grid limit above the upper one, a count beyond the integer range) keep the
// current setting; one notice names them.
//
// The fit drivers write the file through the evaluation hook SaveBestParams (fit/evaluation_hooks.h),
// which the window installs.
//
// GUI thread only.

#include <string>

class CommandWindow;

// The number of entries the writer writes, and the fewest a readable file holds.
inline constexpr int kTmpParamsEntries = 188;
inline constexpr int kTmpParamsMinimum = 95;

// Writes the file of the current data set; nothing while szTmpParsFile is empty.  intermediate:
// the best point of a running fit (entry 0 = 0).  With amplitudes solved by NNLS the stored
// concentration fit flags are the included flags.
void TmpSaveBestParams(CommandWindow& window, bool intermediate);

// Reads a parameter file and applies it: the model reset, every entry with its follow-up (the fit
// limits applied, a continuous model selected again by its command), the linear options, the scan
// times, vbar at 20 C (asked when the file holds 0), the fit vector, the menu check marks, the
// buffer-mismatch settings.  False, changing nothing, for a file of fewer than 95 numbers.
bool LoadTmpParams(CommandWindow& window, const std::string& path);

// Offers to restore the current data set's parameter file: without a question in a serialized fit
// that restores parameters, otherwise "restore previous data?" (written during a fit) or "load
// previous analysis?".  True when it was loaded; false without a question when there is no
// readable file of at least 95 numbers.
bool RestorePreviousAnalysis(CommandWindow& window);
