#pragma once
// The grid of a continuous distribution and the blocks of its linear problem.
//
// SetupContiGrid builds the grid of the selected model (an s grid, linear, logarithmic or read
// from the per-data-set "sdist" file; a molar-mass grid equidistant in M^(2/3) for the c(M)
// family; s and f/f0 for the 2-D models; Stokes radius or D for light scattering), allocates the
// distribution's arrays and the kernel and normal-equation blocks for the loaded scans and their
// common grid.  The run calls it before computing the kernels; the continuous fit, the
// Monte-Carlo runs and the ls-g*(s) extrapolation call it too.  NeedKernelRecalculation tells a
// two-dimensional run whether its kernels must be computed again.
//
// Thread: GUI thread (asks questions through the dialog host).

#include "scandata/scan_set_view.h"

// What the grid is built from: a value its caller fills once (ContiGridSettingsFromGlobals, or a
// Run's ContiRunSettings::grid) and the set-up reads instead of the stored state.  A grid read from
// the "sdist" file, and a logarithmic grid that cannot be had, write what they became back to the
// stored state (xMCDResolution, MCDsmin, MCDsmax, bMCDLogGrid) as results.
struct ContiGridSettings {
  float low = 0, high = 0;        // ends: S (Da for the c(M) family; Rh in nm or D in 1e-7 cm^2/s for
                                  // light scattering): MCDsmin, MCDsmax
  float resolution = 0;           // number of grid points (its integer part): xMCDResolution
  bool logarithmic = false;       // bMCDLogGrid
  float ff0Low = 1, ff0High = 2;  // the f/f0 axis of the 2-D models: ff0min, ff0max
  float ff0Resolution = 10;       // number of f/f0 values: ff0resolution
  // For the ls-g*(s) question on the range the fit limits can show (cm).
  float meniscus = 0, fitLeft = 0, fitRight = 0;
  ScanSetView scans;  // the loaded scans (the first and last in time order)
};
ContiGridSettings ContiGridSettingsFromGlobals();

// Builds the grid and allocates everything for nMCDGridPoints = floor(xMCDResolution) points
// (2-D: times floor(ff0resolution) f/f0 values), nScans scans and nGridPoints radii.  True on
// success.  False, with nothing of the blocks allocated, when:
//  - the limits or counts admit no grid: "cannot build the distribution grid: ..." (before any
//    array is released);
//  - the model needs a solver that is not available (the buffer-mismatch correction, the step
//    boundaries of the non-diffusing models in a solvent with a sedimenting co-solute): a message
//    saying so;
//  - the "sdist" grid file cannot be read (the reader's message) or is not strictly increasing
//    or holds fewer than two values (a message);
//  - the user declines an ls-g*(s) range warning (the grid arrays are allocated then);
//  - no scans with a common grid are loaded (no message), or a block cannot be allocated
//    ("could not allocate arrays, increase memory or take fewer scans");
//  - the M(s) table of the c(s) model with an M(s) table cannot be loaded (the reader's message).
// The c(s) model with a non-ideal discrete component builds its total-concentration level table
// last (iso_concentration_table.h); when the table cannot be made, its kernels refuse the run.
// The grid is written to the "sdist" file unless it was read from it.  The previous distribution
// and its plot are released first (the panes laid out only once: by the display's plot made for the
// new grid after the ls-g*(s) question, or, when the set-up fails before, without the pane).
bool SetupContiGrid(const ContiGridSettings& grid);
bool SetupContiGrid();  // SetupContiGrid(ContiGridSettingsFromGlobals())

// Sets and returns bMCDKernelRecalc: true while a continuous fit re-evaluates (bInContiSimplex,
// without setting it), for the one-dimensional models, and for the 2-D models when the data or the
// model changed (bChangedSinceRun), a grid parameter differs from its value at the last set-up, or
// a block is missing; false otherwise.
bool NeedKernelRecalculation(const ContiGridSettings& grid);
bool NeedKernelRecalculation();  // of ContiGridSettingsFromGlobals()
