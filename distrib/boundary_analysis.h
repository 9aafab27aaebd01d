#pragma once
// What the two boundary analyses share: the ls-g*(s) extrapolation (lsg_extrapolation.h) and van
// Holde-Weischet (van_holde_weischet.h) both take the s of boundary fractions in several scans or
// sets of scans, fit each fraction's s linearly against 1/sqrt(t) and read the intercept at
// infinite time.  Here: the tabulated integral and its inverse, the straight-line fit, the layout
// of the scan sets, the analysis arrays (distrib/globals.h) and the tables of the analysis plot.
//
// Arrays are 1-based.  Thread: GUI thread.

#include <cstddef>
#include <vector>

class ScanSetView;

// The time of scan i (file order, s) in the terms of the analyses' omega^2 t: the header's
// omega^2 t over w2 (the omega^2 the analysis divides by) when the scan carries omega^2 t, else
// its analysis time dTime.  A rotor ramp makes the recorded time run ahead of omega^2 t / omega^2
// (by 2T/3 for a linear ramp of T s), which would put every s* low by that share.
double BoundaryAnalysisTime(const ScanSetView& scans, int i, double w2);

// Trapezoid integral of the tabulated y(x), x[1..n] increasing, from a to b, with linear
// interpolation at both limits.  Limits outside the table are clipped to it; a > b gives the
// negative of the integral from b to a; a = b, a >= x[n] or b <= x[1] give 0.
float IntegrateTabulated(const float* x, const float* y, float a, float b, int n);

// The abscissa at which the integral of y from a (IntegrateTabulated) reaches target: exact for y
// linear on each segment (constant segments too).  A target the integral never exceeds gives
// x[n].
float InverseCumulativeIntegral(float target, const float* x, const float* y, float a, int n);

// Unweighted least-squares line y = intercept + slope x through (x[i], y[i]), i = 1..n
// (FitStraightLine, numerics/straight_line.h).  False (intercept and slope untouched) when the
// abscissas do not determine a line (n < 2 or all x equal).
bool FitExtrapolationLine(const float* x, const float* y, int n, float* intercept, float* slope);

// The sets of scans of the ls-g*(s) extrapolation: m scans per set (raised to 2 when smaller),
// consecutive blocks (separate) or a window sliding by one scan.  first[i] is the time-order
// position of set i's first scan (first[0] unused); the scans after the last full set are unused.
struct ScanSets {
  int perSet = 2;
  std::vector<int> first;
  int count() const { return static_cast<int>(first.size()) - 1; }
};
ScanSets LayOutScanSets(int nScans, int perSet, bool separate);

// The analysis arrays for nScans rows and K fractions (releasing present ones first), zero-filled.
// On failure the error box "could not allocate arrays, increase memory or take fewer scans",
// nothing allocated, false.
bool AllocLsgExtrapolation(int K);
bool AllocBoundaryAnalysisArrays(int rows, int K);
// The allocation of their block (zero-filled, freed with std::free), replaceable by tests that need
// a refused request; null: std::calloc.  Returns the previous one.
using BoundaryArraysAllocator = void* (*)(std::size_t count, std::size_t size);
BoundaryArraysAllocator SetBoundaryArraysAllocator(BoundaryArraysAllocator allocator);
// Releases the analysis arrays and clears their pointers; nothing when none exist.
void FreeBoundaryAnalysisArrays();

// The tables of the analysis plot (nExtrapTimes, pExtrapX, ppExtrapLines, ppExtrapValues,
// nBoundaryFractions = K): row i of s (1..n) at x_i = 1/sqrt(t_i), x_(n+1) = 0; each fraction's
// plotted values s[i][j] and its line slope_j x + intercept_j at every x, the intercept last.
// False (nothing made) when n or K is below 1 or a time is not positive.
bool MakeExtrapolationTables(const float* times, float* const* s, int n, int K, const float* intercepts,
                             const float* slopes);
// Releases those tables (nExtrapTimes 0).
void FreeExtrapolationTables();

// The set distributions of the extrapolation: rows 1..rows of ppSetDistribution and pSetGrid,
// columns 1..columns, zeroed (releasing present ones first); nSetsDone 0.
bool AllocSetDistributions(int rows, int columns);
// The columns (grid points) the set distributions were made with; 0 when there are none.  The grid
// of the distribution (nMCDGridPoints) may have changed since, with another model or data set.
int SetDistributionColumns();
// Releases the set distributions (ppSetDistribution, pSetGrid, nSetsDone 0), their curves in the
// distribution plot first.
void FreeSetDistributions();
