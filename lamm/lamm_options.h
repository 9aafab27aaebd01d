#pragma once
// The numerical options of the Lamm equation solutions: their options file, which keeps them as
// defaults from one run of the program to the next, and the switches between the scan times
// recorded in the scan files and the times derived from omega^2 t.
//
// The settings themselves are globals (lamm/globals.h).  The dialog and command that edit them are
// in lamm/lamm_options_dialog.h.  Everything here runs on the GUI thread.

#include <functional>
#include <string>

// The main window's diagnostics log, handed down so that this library needs no window; it is
// called with texts such as "\nEnter ReadLammEqParameterPreferences".  Empty: nothing is logged.
using LammDebugLog = std::function<void(const char* text)>;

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
