#pragma once
// The test of approach to equilibrium: the loaded scans grouped into series (same cell, wavelength
// within 5 nm, same rotor speed), the latest scan of each series taken as reference, and for every
// earlier scan its offset-corrected rms difference to the reference over the series' radial range.
// The series table, the lists of declined and accepted (cell, wavelength) pairs and the
// per-series results live in EqTestTables() (equilibrium/eq_test_state.h).  The questions, plots and the mode
// itself belong to the window (the command "Test Approach to Equilibrium", Run and Fit while
// bApproachToEqTest is set).
//
// Units: time differences and times in hours, radii cm, rmsd in signal units.
// Scans: every routine reads the set it is handed, the one its command took.
// Thread: GUI thread.

#include <string>
#include <vector>

#include "equilibrium/eq_test_state.h"
#include "scandata/scan_set_view.h"

inline constexpr float kEqSeriesTolerance = 5.0f;  // nm

// Empties both lists and the series' flags (include 1, current speed 0): every use of the command.
void ResetEqTestSelection();
// True when the list holds the scan's cell and a wavelength within 5 nm (exclusive) of the scan's.
bool IsExcludedEqSeries(const ScanSetView& scans, int scan);
bool IsAcceptedEqSeries(const ScanSetView& scans, int scan);
void AppendEqSeriesPair(const ScanSetView& scans, std::vector<EqCellWavelength>& list, int scan);

// Rebuilds the series table from the loaded scans: series with their members in ascending time,
// the latest last; with constant speeds sorted by the rotor speed of their first scan; the
// current-speed flags, the extension table with each extension's smallest file number, the include
// flags from the declined list, xEqTopSpeed, bEqSingleCell and nEqSingleCell.  The radial ranges
// stay with the series' places (0: not set yet); the table grows as needed and never shrinks.
void BuildEqTestSeries(const ScanSetView& scans);
// Exchanges the scan lists (and their lengths) of two series.
void SwapEqTestSeries(int i, int j);

void AllocEqTestResults(int series);
void FreeEqTestResults();

// Fills the results of every series of two or more scans (series of one scan keep empty arrays)
// and pEqSeriesLastPairRmsd.  1 when the series count differs from the count the results were
// made for (nothing computed), else 0.
int ComputeEqTestResults(const ScanSetView& scans);

// Whether series i has a time course to show and save: included, with two or more scans.
bool EqSeriesShown(int i);

// Writes one file per shown series, named by appending "_%d" with the series number to the name
// of path (in path's folder, with its extension): per earlier scan "%f %f %f\n" with its elapsed
// time (h), its time difference (h) and its rmsd.  0 when every file was written; otherwise the
// first file that could not be opened is reported ("\nAttention: could not open %s", error box)
// and no further file is written (status 1).
int SaveEqTestTimeCourses(const std::string& path);
