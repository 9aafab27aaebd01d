#pragma once
// The entries through which the main window's Run and Fit commands reach the engines of this
// library: the Run of the continuous distributions and of the light-scattering time course, the
// non-linear fit of the continuous models, the two boundary analyses, the boundary model made
// from a g(s*) table, and the time-dependent s and M fits.
//
// An entry is empty until its engine is built; the engine's own file then fills it (the
// definition in distrib/engine_entries.cpp names the routine).  The main window binds a command
// only when an entry it reaches is filled, and tells the user which computation is missing when
// the selected model's entry is empty.  Tests install recording entries in their place.
//
// Every entry runs on the GUI thread, with the model and data globals as its input; each engine
// reports its own errors.

#include <functional>

// Run of a continuous model (c(s), c(M) and their variants): grid, kernels, normal equations,
// regularization, the distribution and the fitted curves.
extern std::function<void()> pfnRunContiSed;
// Run of the light-scattering I(Rh, t) time course.
extern std::function<void()> pfnRunContiModel;
// Fit of a continuous model's non-linear parameters.
extern std::function<void()> pfnContiSimplexFit;
// Run of the boundary analyses: the ls-g*(s) extrapolation and van Holde-Weischet.
extern std::function<void()> pfnRunLsgExtrapolation;
extern std::function<void()> pfnRunVanHoldeWeischet;
// Builds the direct boundary model from a g(s*) table: table[1..nColumns][1..nLines] as
// ReadMatrixColumns returns it (column 1 s*, then g(s*) and its error estimates); the caller owns
// and frees the table.  0 when the model was made (the fit rows hold it), else nonzero (refused
// with its message; the scans' fits are untouched).
extern std::function<int(float** table, int nColumns, int nLines)> pfnMakeBoundaryModelFromGsStar;
// The time-dependent s and M fits over sets of scans (with the experimental initial
// distribution): moving sets of nScansPerTimeSet scans (1-4, 2-5, ...) or increasing sets (1-2,
// 1-3, ...).  Each fits its sets, writes its result files and leaves its plot in pTimeDepPlot
// (plot/analysis_plots.h); true when it ran.
extern std::function<bool()> pfnFitTimeDepMovingSets;
extern std::function<bool()> pfnFitTimeDepIncreasingSets;
