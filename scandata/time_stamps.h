#pragma once
// Scan times against the file time stamps.  Some instruments record elapsed times that run slower
// or faster than real time; the scan files' modification times are an independent clock.  After
// every load (while the preference bCheckElapsedTime is on) the spread of the file times is
// compared with the spread of the recorded times; a ratio (the correction factor) above
// xTimeDilationThreshold offers corrected copies ("tcorr_" + name, comment tagged
// "[TIMESTAMP CORRECTED <factor>]") that the set is then reloaded from.  Files the program writes
// carry "[T OK]", so that they are not corrected twice.
//
// The report "timestampanalysis" + the data extension lies in the data folder and opens in the
// configured text editor.  Times are the files' modification times (platform::GetFileTimes), shown
// in the 24-character standard date form.
//
// Thread: GUI thread only.

#include <cstdint>

// True when the set counts as corrected: the earliest and the latest scan (time order) carry a
// time tag; true without scans and for fluorescence data with a threshold above 1.001.  *mixed is
// set when the earliest scan is tagged and a scan between is not.  False for a single scan.
bool AllScansTimeCorrected(std::uint8_t* mixed);

// The correction factor: (file time of the latest scan - that of the earliest) / (recorded time
// difference), 0 when the recorded difference is below 60 s; 1.0 with fewer than two scans.  When
// the factor exceeds the threshold the report is written (show: and opened).  A time stamp that
// cannot be read ("\n\aAttention: could not open %s") or a report that cannot be written (its path)
// sets *failed and gives 1.0.  recorded and file (may be null) receive new double[1..nScans]
// (time order, differences to the earliest scan, s; the caller frees them with free_dvector) --
// only on success.  The load list becomes the scans' files in time order.
double ReportTimeStampOutliers(bool show, std::uint8_t* failed, double** recorded, double** file);

// The check after a load.  Equilibrium mode: every scan counts as corrected.  Mixed tags: "Attention:
// some scans time corrected, others not".  No time information: offers to type a factor.  A factor
// above the threshold asks "save corrected files and reload?"; Yes writes the corrected copies and
// the list "list_corr" + extension and returns true (the caller reloads the load list, which now
// names the copies).  The loaded scans change only when every copy was written.
bool CheckTimeStamps();

// Command 922: every scan's time, recorded time and omega^2 t from its file time's difference to a
// reference scan the user picks ("using #%d (%s) as reference for t (%f), w^2t", "pick file #",
// caption "FIX TIME AND W2T").  True when the user then wants the data saved ("save new data?").
bool RestoreTimeAndW2tFromFileTimes();
