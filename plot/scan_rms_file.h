#pragma once
// "ScanRms.dat": the rms residual of every scan inside its fit range, one line per scan in time
// order, "<file name> \t<rms %e>"; and nWorstScan, the scan with the largest rms residual, which
// Exclude Worst Scan removes.  UpdateResidualPlot writes the file with every update of the
// residuals while bWriteScanRms is set.
//
// The file goes into the folder of the loaded scans (szDataDrive, szDataDir), or into the
// program's temp folder when that one cannot take it (a read-only data folder, a CD); never into
// the current working folder, which need not be the user's.  When neither can take it the error
// box "could not open ScanRms file" (caption "ERROR") is shown once and the file is not written
// again in this run (bWriteScanRms = 0).
//
// GUI thread only.

#include <string>

// Writes the file (and nWorstScan).  The list stops at the first scan without fit points (the info
// sound plays); the lines before it stay.  Returns the path written, "" when none was.
std::string WriteScanRmsFile();

// The name of the file.
inline constexpr const char* kScanRmsFileName = "ScanRms.dat";
