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
