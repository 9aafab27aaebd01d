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

#include <cstdint>
#include <string>
#include <vector>

// ---- The option switches stored in the preferences file (entry in brackets) ----------------
// Values at program start; the main window reads the file at start-up.  The radial resolution
// [1] is scandata's, the sound switch [6] is in sound_cues.h, the integration ranges from a file
// [10] are distrib's, the fit method [12] is fit's and the Lamm threads [14] are lamm's.
extern std::uint8_t bUpdateBitmapDuringFit;            // [2] 0: redraw the residual bitmap during fits
extern std::uint8_t bUpdateResidualPlotDuringFit;      // [3] 0
extern std::uint8_t bUpdateDataPlotDuringFit;          // [4] 0
extern std::uint8_t bUpdateDistributionPlotDuringFit;  // [5] 0
extern std::uint8_t bScanColorFromTime;                // [7] 1: scan colours follow the elapsed time
extern std::uint8_t bInfoWizardMessages;               // [8] 1: "Info and Wizard Messages"
// [9] Regularization: exactly one is set.
extern std::uint8_t bRegMaxEnt;    // 1: maximum entropy (stored 1)
extern std::uint8_t bRegTikhonov;  // 0: second derivative (stored 2)
extern std::uint8_t bRegShowBoth;  // 0: both shown (stored 3)
// [11] Threads of the distributions: stored as nThreads, 0 when bMultiThreading is off.
extern std::uint8_t bMultiThreading;          // 1
extern int nThreads;                          // 2
extern std::uint8_t bMaxEntSuppressBaseline;  // [13] 1: in maximum entropy
extern float xMaxUpdateInterval;              // [15] 1 s: longest interval between updates
extern std::uint8_t bAlwaysLoadG2;            // [16] 0: light-scattering data as g(2)-1
// [17], [18] Check the recorded elapsed times against the file times, and the threshold of the
// correction factor.
extern std::uint8_t bCheckElapsedTime;  // 1
extern double xTimeDilationThreshold;      // 1.001

// The most worker threads that a thread count ([11], [14], or typed into a prompt) may ask for:
// more only slows the work down and could exhaust the system.
inline constexpr int kMaxThreadCount = 256;
// A thread count from a stored or typed number: its whole part, at least 1, at most
// kMaxThreadCount (also for +infinity); fallback when it is not a number.
int ThreadCountFromNumber(double value, int fallback);

// The initial folder of the open-file dialogs, "" until the last-folder file was read.
extern std::string szLastDataFolder;

// Replaces entry index (0-based) of the preferences file by value and rewrites the file, one "%f"
// number per line.  Returns false, saying nothing, when the file does not exist, holds no number,
// holds fewer than index + 1 numbers or cannot be rewritten (the file then stays as it was); the
// setting then stays changed for the running program only.
bool SaveOneParameterPreference(int index, int value);

// Reads the numbers of a preferences file (each line's leading number, up to the first line
// without one).  Empty when the file cannot be opened.
bool ReadPreferenceNumbers(const std::string& path, std::vector<double>& numbers);

// Reads the first line of the last-folder file (at most 100 characters) and puts its folder part
// (with trailing '/') into folder.  Leaves folder unchanged when the file cannot be opened or is
// empty; empties it when the file still holds the program folder that the start-up wrote (no
// data folder yet: the file dialogs then open in the home folder).
void ReadLastDataFolder(std::string& folder);
// Writes the folder part of a data file's path into the last-folder file.  Does nothing when the
// file cannot be made or written (the previous file then stays as it was).
void SaveLastDataFolder(const std::string& dataFilePath);
