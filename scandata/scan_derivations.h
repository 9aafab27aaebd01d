#pragma once
// Raw-data tools that write new scan files derived from the loaded scans, leaving the scans in
// memory as they are (except that the six-channel cut aligns interference scans, as the alignment
// command would): intensity scans as absorbance or as two pseudo-absorbance sets, the three radial
// sections of six-channel cells, and the average of all scans.  The undoing of rotor stretch,
// which also corrects the speed steps, is speedprofile/rotor_stretch.h.
//
// Output folder: the folder of the parameter file szTmpParsFile (the data folder).  The writers set
// szDataDrive and szDataDir from it and szDataName and szDataExt from each file they write (the
// parts of the last file stay).  Every file goes through WriteScanFile (scanfile_format.h), which
// reports a file it cannot write; the set goes on with the next file.
//
// GUI thread only.

#include <string>

// The derived extension of an intensity scan: the character after the extension's first letter
// (".RI1": 'I') must be 'i' or 'I' and becomes 'a' (".Ra1").  False (ext unchanged) otherwise.
bool AbsorbanceExtension(std::string& ext);

// Intensity data only (else nothing, 0): each scan in load order as absorbance
// A = log10(reference / sample) (10 where either is not positive), the reference intensity (third
// column) kept as third column, type letter R (W for wavelength scans), empty comment, under the
// scan's name with the absorbance extension.  Stops at the first scan whose extension does not
// mark intensity data (files written so far stay) and returns 1; ok sound after the last scan.
int SaveIntensityAsAbsorbance();
// Intensity data only: two sets of pseudo-absorbance, "S" (log10(1000 / sample)) and "R"
// (log10(1000 / reference)) in place of the first character of each scan's name, 10 where the
// intensity is not positive, no third column, type letter R.  The same extension rule and stop.
int SaveIntensityAsPseudoAbsorbance();

// Cuts every scan of a six-channel cell at r1 and r2 (cm) into an inner (points up to the first
// with radius > r1), a middle (from there to the first with radius > r2) and an outer section (from
// there to the end), which share their boundary points, written as "i", "m" and "o" followed by the
// scan's file name, with the comment "inner section of ", "middle section of " or "outer section
// of " and the file name.  Interference scans are aligned (AlignInterferenceScans, offset 0) at the
// middle of each section before it is written: (5.8 + r1) / 2, (r1 + r2) / 2, (r2 + 7.2) / 2.
// Nothing when r2 < r1, or r1 lies below scan 1's first radius or r2 above its last; the loop stops
// at the first scan that does not reach r1 and r2, and when an alignment is refused.  A section is
// written when it has at least two points (the middle one three).  Returns 0, or 1 when stopped.
int CutSixChannelScans(float r1, float r2);

// The common grid against the mean over scans at each grid point (pGridMeanOverScans), with scan
// 1's header and time tag and the comment "averaged", to path.  Returns WriteScanFile's status, 1
// without scans or grid.
int WriteAveragedScan(const std::string& path);
