#pragma once
// The experiment (xp) file and the Dravnik model files of the loaded data set and model: what goes
// into them and where what they hold goes back (the texts: scandata/xp_file.h and
// scandata/dravnik_files.h).  Command 577 (app/commands/dravnik_export.cpp), Load New Files,
// dropped files and Generate Series use them.
//
// GUI thread only.

#include <string>

class CommandWindow;

// Writes the xp file of the loaded set at path; false, writing nothing, when no scans are loaded
// or the file cannot be opened ("could not open %s", caption "ERROR").  Outside a serialized fit
// and Generate Series it asks (caption "make Dravnik xp file", Cancel keeps the default) for the
// buffer density, the viscosity in centipoise, vbar, the extinction coefficient of the
// self-association models, the centerpiece of equilibrium data, the pathlength and the rotor; the
// answers also become the program's density, relative viscosity and vbar.  window (may be null):
// the main window, whose painting waits while the questions are open.  The program installs it as
// pfnWriteXpFile (scandata/engine_entries.h) when the window is built.
bool WriteXpFile(CommandWindow* window, const std::string& path);

// Loads the scans an xp file of a velocity experiment lists and takes over its lines 4-21
// (density, viscosity, vbar, meniscus, bottom, their bounds, the fit limits, the noise and
// baseline options and the meniscus and bottom fit flags), as far as they can be read.  Refuses
// other experiments ("can only load xp files from sedimentation velocity"), files of the old form
// ("old XP-file format (use newer version of Dravnik)"), file lists without their closing quotes
// and lists beyond the selection buffer, each with a message (caption "ERROR"), loading nothing.
void LoadXpFile(CommandWindow& window, const std::string& path);

// Writes the Dravnik parameter file (analysis path with the extension "Dravnik_PAR") and the
// analysis file naming xpPath; true when both were written.  The data file's drive, folder, name
// and extension (szDataDrive ...) become those of the analysis path.  With bPeaksAsSpecies the
// peaks in pPeakS / pPeakM are the first species.
bool WriteDravnikParFile(CommandWindow& window, const std::string& analysisPath, const std::string& xpPath);
