#pragma once
// The experimental initial-data scan (scandata/globals.h: pInitScanRadius, pInitScanSignal,
// pInitScanStdDev, nInitScanPoints, InitScanHeader): a scan taken as the loading of the
// simulations.  Its loader and its extension beyond the fit limits join this unit with the
// command that sets it; the Exit command releases it.  Without one loaded, the model evaluation
// takes the first scan of the set as the initial-data scan (fit/global_evaluation.h).
//
// Thread: GUI thread only.

// Frees each of the three arrays that exists (vector() arrays 1..nInitScanPoints), nulls the
// pointers and sets nInitScanPoints to 0.  Nothing to do without an initial-data scan.
void FreeInitialData();

// Command 202's reading: path becomes the initial-data scan (radial averaging as the loaders').
// Without a loaded set: "please load data files first", nothing read.  An unreadable file: its
// path ("LOAD ERROR"), no initial-data scan.  With bCheckElapsedTime on, a time tag that differs
// from scan 1's gives "<path>\n time stamp correction discrepancy with previous data!" ("LOAD
// ERROR") and the scan loads all the same.  A scan taken at exactly the earliest scan's time sets
// bInitialScanLoaded and that scan's fit becomes a copy of its signal.  The fit limits are then
// applied again, which extends the scan.  Returns 1 when the scan was read.
int LoadInitialData(const char* path);

// The extension of the initial-data scan beyond the fit limits, in place (each starts from what
// the previous one left), by the polynomial of order nInitPolyOrder through the means of
// nInitPolyOrder + 1 blocks of points inside the limit.  Left: the blocks span FitLeftLim ..
// FitLeftLim + (FitLeftLim - Meniscus) * xInitExtrapolationFactor, every point up to the first at
// or beyond FitLeftLim is replaced, and the extended part never rises toward the meniscus.  Right:
// the blocks span FitRightLim down to FitRightLim - 3 (Bottom - FitRightLim); every point from the
// last at or below FitRightLim on is replaced.  Values below baseline are raised to it.  Only when
// the limit lies inside the cell; intensity data: "initial extrapolation not implemented yet!"
// ("ERROR").  With fewer points between limit and target than blocks, the scan stays as it is.
// The caller decides whether the experimental initial distribution is in use.
void ExtrapolateInitialDataLeft(float baseline);
void ExtrapolateInitialDataRight(float baseline);

// The scan at time-order position 1 (LoadFirstScanAsInitial) or k (LoadSetInitialScan) becomes the
// initial-data scan: a copy of its radii and signal, its header (with the times from omega^2 t
// when the loaders take them so, elapsed time omega^2 t / omega^2), and that scan's fit becomes
// its own signal; the copy is then extended to the fit limits (the installed extension hooks).
// LoadFirstScanAsInitial sets bInitialScanLoaded (the initial scan is the set's first scan),
// LoadSetInitialScan clears it.  Nothing happens for a position outside 1..nScans.
void LoadFirstScanAsInitial();
void LoadSetInitialScan(int k);
