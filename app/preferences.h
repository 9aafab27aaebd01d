#pragma once
// The preferences file "ravlenparams.ini" as a whole: read once when the main window is built,
// written whole by a few option commands and whenever the reader found entries missing.  Entries
// that a single option command changes go through SaveOneParameterPreference
// (platform/core/preference_files.h).
//
// The file holds 19 numbers, one per line:
//   0 always 1 | 1 radial resolution (cm) | 2-5 update bitmap, residual plot, data plot and
//   distribution plot during fits | 6 sound | 7 scan colour from time | 8 info and wizard messages
//   | 9 regularization (1 maximum entropy, 2 second derivative, 3 both) | 10 integration ranges
//   from file | 11 threads of the distributions (0: one thread) | 12 fit method (1 simplex, 2
//   simulated annealing, 3 Marquardt-Levenberg) | 13 suppress baseline correlation | 14 threads of
//   the Lamm equations | 15 longest interval between plot updates (s) | 16 always load g(2)-1 |
//   17 check elapsed times against file times | 18 threshold t of that check, stored as
//   floor((t - 1) * 100000).
// Entry 17 keeps the switch in its sign: a positive number is on, zero or less is off.  When the
// switch is on it is written as at least 1, so that a threshold of exactly 1 no longer turns the
// check off on the next start; files of earlier versions read the same.
//
// GUI thread only.

class CommandWindow;

inline constexpr int kPreferenceEntries = 19;

// Reads the file and sets the options and their check marks.  False when the file does not exist
// or holds no number (every option then keeps its built-in value).  Missing entries take their
// default or are asked (entries 2 and 3, caption "SET PREFERENCE"), and the file is then rewritten
// whole.
bool ReadParameterPreferences(CommandWindow& window);

// Writes the whole file from the current options.  False, after the message "could not write to
// disk into directory <file> \nPlease generate directory or make write-accessible" (caption
// "ERROR"), when the file cannot be made or written (a full disk); the previous file is then left
// as it was.
bool SaveParameterPreferences(CommandWindow& window);

// The number stored in entry 17 for a switch state and threshold.
int TimestampCheckEntry(bool on, double threshold);
// The number stored in entry 18 for a threshold t: floor((t - 1) * 100000).
int TimestampThresholdEntry(double threshold);
// The thresholds that entry 18 can hold: from 1 to 2.
inline constexpr double kMinTimestampThreshold = 1.0;
inline constexpr double kMaxTimeDilationThreshold = 2.0;
