#pragma once
// The diagnostics log: trace lines of the main computations ("\nEnter LoadAllData", " --> done.")
// written to "Ravlendebug_t0.txt" in the program's temp folder while the option "Diagnostics
// Output to Files" is on.  The first entry after the program started truncates the file and
// begins it with the banner "\nstarting new ravlen debugging session for thread #0"; later entries
// are appended.  A file that cannot be opened gives an error box per entry; the caller goes on.
//
// Thread: GUI thread (the worker threads and solver objects keep their own logs).

#include <cstdint>
#include <string>

// "Diagnostics Output to Files" (command 867); off at start.
extern std::uint8_t bDiagnosticsOutput;
// "Export Matrices" (command 877): the continuous-distribution run writes its matrices; off.
extern std::uint8_t bExportMatrices;

// Appends text to the main log when bDiagnosticsOutput is on.  A null text writes only the banner,
// and only when it has not been written yet.
void WriteDebugLog(const char* text);

// Path of the main log: the temp folder followed by "Ravlendebug_t0.txt".
std::string DebugLogPath();

// Forgets the banner and that the file was started (tests; a new program start does the same).
void ResetDebugLog();
