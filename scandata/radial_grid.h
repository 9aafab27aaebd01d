#pragma once

#include <string>
// The common radial grid of the loaded scans and the fit limits.
//
// The systematic-noise fits and the continuous distributions work on one radial grid shared by
// all scans (globals.h, "Common radial grid").  Interference scans that share their radii use the
// earliest scan's own arrays; every other set (absorbance, intensity, fluorescence,
// electrophoresis, or interference scans with different radii) is interpolated onto a grid of
// step xRadialResolution.  The clamps keep FitLeftLim / FitRightLim inside the data and the cell
// and translate them into point ranges (pnFitFirstPoint, pnFitLastPoint, nGridFitFirst,
// nGridFitLast), refreshing the means that the noise fits cache.
//
// Callers: the loaders after every load, and every routine that changes the scans' radii or
// count, the meniscus, the bottom or a fit limit.  Thread: GUI thread only.

// Builds the grid, the gridded signals, the cached means and zeroed TI / RI noise vectors, then
// applies the non-zero fit limits and allocates the per-component noise work arrays.
// A grid step below 0.001 cm (or not a number) is taken as 0.001 cm.
// Returns 0 on success; 1 when no grid can be built (no scans, a scan without points, or radii
// whose grid would exceed kMaxGridPoints: reported through ErrorBox); the grid is then absent
// (nGridPoints = 0).
int BuildCommonRadialGrid();
inline constexpr int kMaxGridPoints = 10000000;

// Brings the gridded signals and the means the noise fits cache up to date after the scans' signal
// values changed in place (their radii and counts did not): an interpolated grid is interpolated
// anew onto its radii, a shared grid holds the scans' arrays already.  The noise vectors and the
// per-component work arrays keep their contents, and nothing is allocated.  A grid that no longer
// fits the set (none, another scan count, a shared grid whose scan changed) is built anew by
// BuildCommonRadialGrid.  Returns 0, or BuildCommonRadialGrid's status.
int RefreshGridSignals();

// Recomputes the grid means and the cached sums (pGridMeanOverScans, xGridSignalSum, xNGridValues,
// pScanMeanOverGrid) from the gridded signals as they are.  Nothing without a grid.
void RefreshGridMeans();

// Frees the grid arrays built for a set of scanCount scans and the noise work arrays; a grid
// that shares a scan's arrays leaves them alone.  No effect when nothing is allocated.
void FreeCommonRadialGrid(int scanCount);

// Clamp FitLeftLim (FitRightLim) to the data and the cell, recompute the scans' fit ranges, the
// grid fit range and the cached means.  The right clamp reports each scan that ends inside the
// right limit through ErrorBox ("possible problem with right limit in file %s\nsetting right
// limit to %1.3f"), except while a serialized fit runs.  Both set bChangedSinceRun.
void ApplyLeftFitLimit();
void ApplyRightFitLimit();
// The evaluations' start: an unset fit limit (0) takes the meniscus (the bottom) and is clamped as
// above; a set limit stays as it is.
void FitLimitsDefaultToCell();
// The automatic fit limits: Meniscus + 0.005 cm and Bottom - 0.15 cm, clamped as above and
// remembered in xAutoFitLeftLim / xAutoFitRightLim.  Each side only when its flag is set.
void PlaceAutomaticFitLimits(bool left, bool right);
// After a typed meniscus or bottom: each fit limit that is still the automatic one is placed
// again by the rule; limits the user set stay.
void FitLimitsFollowCell();
// Before a computation that simulates the cell: a fit limit outside [Meniscus, Bottom] is moved to
// the meniscus (left) or the bottom (right) and clamped as above.  Returns the one message that
// names the limits moved and the meniscus or bottom they crossed, empty when none was (and for
// light-scattering data or an unset cell).
std::string MoveFitLimitsIntoCell();

// The per-component gridded-signal and work arrays of the included discrete components
// (pfnComponentIncluded), zeroed, sized nScans x nGridPoints.
void AllocSystematicNoiseArrays();
void FreeSystematicNoiseArrays();
