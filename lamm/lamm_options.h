#pragma once
// The numerical options of the Lamm equation solutions: their options file, which keeps them as
// defaults from one run of the program to the next, and the switches between the scan times
// recorded in the scan files and the times derived from omega^2 t.
//
// The settings themselves are globals, declared from one table (lamm/lamm_options_table.h).  The
// dialog that edits them is in lamm/lamm_options_dialog.h, the command that runs it in the window
// layer (app/commands/lamm_equation_parameters.h).  Everything here runs on the GUI thread.
//
// The scan times live in the headers of the loaded scan set (scandata/globals.h).

#include <functional>
#include <string>

// The main window's diagnostics log, handed down so that this library needs no window; it is
// called with texts such as "\nEnter ReadLammEqParameterPreferences".  Empty: nothing is logged.
using LammDebugLog = std::function<void(const char* text)>;

// ---- Accuracy ----------------------------------------------------------------------------------
// At the start values of the options ("points per sigma" 6, grid size limits 75 and 2000, "max
// dc/c" 1, automatic grid size and spacing, truncation and back-diffusion shut-off on) a single
// ideal species is solved within 1e-3 of its loading concentration inside the fit limits, with
// either engine, for 0.5 to 100 S at 20000 to 50000 rpm in a 6.0-7.2 cm column over three hours
// (or to depletion), with or without the acceleration of the rotor.  The fine setting below, with
// every other option at its start value, is within 1e-4.  Both errors are measured against the
// same solver with a 16 times finer grid and 16 times shorter steps (points per sigma and the upper
// limit times 16).  "points per sigma" also shortens the steps of both engines in proportion, and
// "max dc/c" scales them.
constexpr float kFinePointsPerSigma = 20.0f;  // "points per sigma" of the fine setting
constexpr int kFineGridUpperLimit = 8000;     // "upper limit" of the grid size of the fine setting

// ---- Options file ------------------------------------------------------------------------------
// "ravlenlammparams.ini" in the program folder: one number per line, written "%f"; the reader
// takes the leading number of each line and stops at the first line without one.
constexpr int kLammOptionsFileEntries = 31;  // written
constexpr int kLammOptionsFileMinimum = 30;  // fewer numbers: the file is ignored

// Writes every option to path (the caller's full path of "ravlenlammparams.ini").  Returns true
// when written; a file that cannot be made is reported in the error box.
bool SaveLammEqParameterPreferences(const std::string& path, const LammDebugLog& log = {});
// Reads the options from path.  Returns true when the settings were taken from the file; false,
// with nothing changed and no message, when the file is missing or holds fewer than 30 numbers.
// nLammGrid is not set here: it follows nGridSize when a model is chosen.
bool ReadLammEqParameterPreferences(const std::string& path, const LammDebugLog& log = {});

// ---- Scan times ------------------------------------------------------------------------------
// Each scan header holds the recorded time, the analysis time used by the models, omega^2 t and
// the rotor speed.  Electrophoresis and light-scattering data always keep their recorded times.

// The time at which a rotor at full speed from the start reaches omega^2 t:
// w2t / (rpm pi / 30)^2 in s (w2t in rad^2/s, rpm in 1/min).  -1 for a speed that is not positive.
double AnalysisTimeFromW2t(double w2t, float rpm);
// When bTimesFromW2t is set: clears it and gives every scan its recorded time back.
void RestoreRecordedScanTimes();
// Clears bRampOmega.
void ClearRotorRampOption();
// Clears bRampOmega, sets bTimesFromW2t and gives every scan the time AnalysisTimeFromW2t of its
// own header.  A scan whose header has no positive speed keeps its time.
void SetScanTimesFromW2t();
// The same two time rewrites without touching the flags (the options command uses them).
void ApplyW2tScanTimes();
void ApplyRecordedScanTimes();
