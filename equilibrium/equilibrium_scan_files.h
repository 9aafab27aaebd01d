#pragma once
// Scan files of the equilibrium tools.
//
// Thread: GUI thread only (reads the scan set).

#include <string>

// Writes the model profile of the latest scan in time (its radii and fitted values, no third
// column) as a scan file at path with the comment "equilibrium", the scan's own header and
// time-stamp flag; with the simulation run on to equilibrium (bKeepFinalProfile) the last scan's
// fit is the final profile.  0: written; 1: no scans or the file could not be written (reported
// by the writer).
int SaveLastScanAsEquilibrium(const std::string& path);
