#pragma once
// The I(Rh,t) time course of light-scattering data: the distribution of Stokes radii of the
// data sets averaged over consecutive time intervals, each interval's mean regularized on its own.
//
// The run sets up the grid once, then for every interval puts the mean of the interval's data
// sets in the place of data set 1 and evaluates the distribution of data set 1 alone
// (nContiFirstScan = nContiLastScan = 1) with the silent ReRunContiSed; each interval's
// distribution becomes a row of pDLSSizeMatrix and is drawn.  Data set 1 is restored bit for bit
// at the end.  The data folder then receives "radii.dat" (the grid, log10 Rh in m, one value per
// line), "times.dat" (the interval mid-times, s) and "sizes.dat" (one row per interval).
//
// Intervals (Delta = xDLSTimeInterval minutes): their number counts the data sets in time order,
// a set later than the current end (first 1.5 Delta) opening a new interval and moving the end by
// Delta.  Interval 1 holds data sets 1..L, L the first set at 1.5 Delta or later (or the last
// set); interval k > 1 the sets after the previous one up to the first at (k + 0.5) Delta or later
// (or the last); with no set left, the last set alone.  Its time is the mean of its first and last
// set's times.
//
// Interruption: a stop request during an interval ends the course after it (bUserInterrupted,
// bFitInterrupted); in step mode (bDLSStepMode, set by the run) it waits for a key after each
// interval: space goes on, "r" goes on without further waits, "s" stops.
//
// Thread: GUI thread.

// With one data set, the ordinary run (RunContiSed).  Returns false when the grid cannot be set up
// (or nothing is loaded), true otherwise (also when the user declined the g(1) question).
bool RunContiModel();
