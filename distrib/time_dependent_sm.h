#pragma once
// How the apparent s and M of a discrete model change during a run: the current model is fitted
// again to growing or moving sets of the scans (the fit's scan subset, by time-order position),
// and component 1's M (fit-vector entry 1; D in the D-and-s mode) and s (entry 5) are recorded
// against each set's time.  The two series go to files in the data folder and to the window's
// plot of M against time (pfnPlotTimeDependentSM), which serves the clipboard copy of the command.
//
// Thread: GUI thread (the fits run on it).

#include <cstdint>
#include <functional>
#include <vector>

// The series of the last analysis, n - 1 values for n scans (empty before any): time (s), M, s.
extern std::vector<float> pTimeDepTime, pTimeDepM, pTimeDepS;
// Set while the increasing mode was the last run (it picks the file names).
extern std::uint8_t bIncreasingSets;
// The window's plot of the series (pTimeDepPlot); empty in engine tests and batch tools.
extern std::function<void()> pfnPlotTimeDependentSM;

// Both modes prepare alike: xFitTolerance becomes 0.001 (and stays), the fit vector is saved,
// saving during fits is off and the scan subset on.  Every set starts from the saved vector and is
// fitted twice (pfnFitDiscreteModel).  Afterwards the fit vector is restored, the series are
// written and plotted, the subset is off, the first scan is the initial-data scan again, saving
// during fits is on and the fit-done sound plays.
// Increasing sets: positions 1..i for i = 2..n at t(i); the initial-data scan stays as loaded.
// Moving sets of m = nScansPerTimeSet: the first scan becomes the initial-data scan, positions
// 1..i for i = 2..min(m, n) at (t(1) + t(i)) / 2, then i..i + m for i = 1..n - m, each with its
// first scan as the initial-data scan, at (t(i) + t(i + m)) / 2.
// Fewer than two scans: refused with a message, nothing fitted.  True when the analysis ran.
bool FitTimeDepIncreasingSets();
bool FitTimeDepMovingSets();

// Writes (time, M) and (time, s), count points, as "%e %e" lines into the data folder: "MW(t).dat"
// and "S(t).dat" after increasing sets, "MWdcdt.dat" and "Sdcdt.dat" after moving sets.  A file
// that cannot be written is reported and the other is still written.  1 when both were written.
int WriteTimeDependentSM(const float* times, const float* M, const float* s, int count);

// Releases the three series.
void FreeTimeDepSeries();
