#pragma once
// The measure of a fit: the root-mean-square deviation between the loaded scans (ppScanSignal) and
// their fit (ppScanFit) over each scan's points inside the fit limits (pnFitFirstPoint ..
// pnFitLastPoint, 1-based, inclusive), in signal units.
//
// Callers: the fit engines after every evaluation, the painting of the fit information, the
// residual histogram and the residual bitmap of fluorescence data, the help wizard.
//
// GUI thread (it reads the scan set while no worker changes it).

#include <cstdint>

class ScanSetView;

// The time-order positions (pnScanOrder) of the scans a fit counts, from..to inclusive: the
// positions nSubsetFirstScan..nSubsetLastScan while bScanSubsetFit (FitRun()) is set (clamped to 1..nScans),
// else 2..nScans when an initial distribution is loaded (bInitialScanLoaded: the first scan is the
// initial condition, not data), else 1..nScans.
void FittedScanPositions(int* from, int* to);

// Returns the rmsd and stores it in xRmsd, the number of points in xNFitPoints (fit/globals.h).
// Scans are those of FittedScanPositions.  Sum and count are kept in single precision.
// 0 when no points are counted; 0 without storing anything when no scan set exists.  scans: the
// caller's view of the loaded set; without it, the set loaded now (the callers that hold none).
float CalculateRmsd(const ScanSetView& scans);
float CalculateRmsd();
