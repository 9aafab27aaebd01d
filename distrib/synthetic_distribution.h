#pragma once
// A distribution given as a two-column text file, made the current distribution of the selected
// continuous model so that synthetic data can be simulated from it (synthetic_data.h): the file's
// abscissa becomes the grid (s in S for the s-type models, molar mass in g/mol for the c(M)
// family) and its values the amplitudes.  The run then computes only the kernels of this grid
// and sums the fitted curves (bSyntheticDistribution, conti_run.h).
//
// Thread: GUI thread.

#include <string>
#include <vector>

// The rows of a distribution file: abscissa x and value c, 0-based, in file order.
struct SyntheticDistribution {
  std::vector<double> x;
  std::vector<double> c;
};

// Reads columns 1 (x) and 2 (c) of path.  Columns are separated by blanks, tabs, ',' or ';';
// anything after column 2 is skipped; blank lines are skipped.  False, with nothing in *out,
// when the file cannot be read, a non-blank line does not begin with two finite numbers, there
// are fewer than two rows, or the abscissa does not increase strictly from row to row.
bool ReadSyntheticDistribution(const std::string& path, SyntheticDistribution* out);

// Makes d the current distribution: releases the previous distribution arrays (FreeContiModelArrays),
// allocates the grid, value and prior arrays for its rows (nMCDGridPoints = rows), sets the values
// (pMCDValues = c, pMCDValues2 = 0) and the abscissa (pMCDGrid = x for the s-type models,
// pMCDGridAlt = x for the c(M) family, the other array 0), divides the values by xSyntheticScale
// when bSyntheticNormalized is set, makes the distribution plot and allocates the kernel and
// normal-equation blocks for the rows, nScans scans and the point count of scan 1's header.
// Normalization: xSyntheticSum = sum of c, xSyntheticArea = the trapezoid integral of c over x;
// with a positive area xSyntheticScale = sum / area, otherwise the previous scale stays.
// False, with nothing released, for the two-dimensional models (c(s,f/f0)) and without scans;
// false when an allocation fails (no block left).
bool InstallDistributionForSimulation(const SyntheticDistribution& d);

// ReadSyntheticDistribution and InstallDistributionForSimulation.
bool LoadDistributionForSimulation(const std::string& path);
