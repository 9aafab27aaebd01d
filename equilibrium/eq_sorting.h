#pragma once
// Sorting of equilibrium scans to disk: the loaded scans grouped into series per cell, wavelength
// and rotor speed (equilibrium/eq_scan_series.h); the caller shows each series and confirms its
// latest scan; each accepted one is written under a systematic name ("eq%dk_%.0f" from the speed in
// thousands of rpm and the wavelength, with the data extension; intensity data as absorbance,
// optionally minus a blank), and per cell and wavelength an experiment (xp) file for Dravnik
// lists the files written.
//
// Thread: GUI thread (reads the scan set it is handed; the confirmation asks the user).

#include <functional>
#include <string>
#include <vector>

struct EqScanSeries;
class ScanSetView;

struct EqSortRequest {
  std::string destination;  // its drive and folder receive every file; its name is not used
  std::string blank;        // "" : no blank scan
  float tolerance = 5;      // nm
  bool makeXp = false;
  float density = 1;   // g/ml
  float vbar = 0.73f;  // ml/g
  float coefficientA = 1, coefficientB = 1, coefficientC = 0;
};

// The answer for one series: true when its latest scan is to be written.  The members in time
// order (1-based, the latest last) and the latest scan are given.
using EqSeriesConfirmation = std::function<bool(const std::vector<int>& members, int latest)>;

// Sorts the loaded scans to disk as above.  The destination's drive and folder become the data
// drive and folder.  An unreadable blank is reported ("LOAD ERROR in blank") and the sorting goes
// on without it; an xp file that cannot be created is reported ("could not open %s", caption
// "ERROR") and skipped; scan files that cannot be written are reported by the writer.  Returns
// the number of equilibrium files written.
int SortEqDataToDisk(const ScanSetView& scans, const EqSortRequest& request,
                     const EqSeriesConfirmation& confirm);

// The name (no folder) of the equilibrium file of a series: "eq%dk_%.0f" (floor(rpm / 1000),
// wavelength) or with the channel letter first ("%c_eq%dk_%.0f"), and the extension with an
// intensity letter ("i" or "I" after the type letter) replaced by "a".
std::string EqScanFileName(float rpm, float wavelength, char channel, const std::string& extension);
// The name (no folder) of the xp file of a cell and wavelength: "cell%d_%d" (floor(wavelength)),
// "cell%d_IF" at 660 or 675 nm, the channel letter first as "%c_" when channels are in use.
std::string EqXpFileName(int cell, float wavelength, char channel);

// The text of an experiment file listing the files written into folder (names with extension);
// interference is true when the last file's extension marks interference data.  Model values
// from the globals: Meniscus, Bottom, FitLeftLim, FitRightLim.
std::string EqXpFileText(const std::string& folder, const std::vector<std::string>& files, bool interference,
                         float density, float vbar, float a, float b, float c);
