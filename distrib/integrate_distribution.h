#pragma once
// Integration of the current distribution (pMCDValues over its abscissa, distrib/globals.h)
// between two abscissa values, with its averages.  Used by the help wizard of the main window and,
// as they are built, by the integration commands, the peak tools, the priors, the Monte-Carlo
// statistics and batch fitting.
//
// The distribution is taken as linear between grid points and every integral is exact for that
// piecewise-linear function.  The abscissa is pMCDGridAlt (molar mass) for the c(M) family and
// pMCDGrid otherwise; for the models whose grid point 1 is a discrete species the integrals start
// at point 2.  (The light-scattering scales and the moments of the two-dimensional models join
// with the distribution tools.)
//
// GUI thread.

// Integrates between lo and hi (units of the abscissa, lo < hi).  area: the partial area inside
// [lo, hi]; mean: its weight-average abscissa; total: the area of the whole distribution; all
// three 0 when the partial area is 0.  When the partial area is not 0: stddev (may be null) the
// standard deviation of the abscissa inside the range; numberAvg and zAvg (may be null; computed
// only when stddev, numberAvg and zAvg are all given) the number and z averages, 0 unless lo > 0
// and hi > 0.  Without a distribution every output is 0.
void IntegrateDistribution(float lo, float hi, float* area, float* mean, float* total,
                           float* stddev = nullptr, float* numberAvg = nullptr, float* zAvg = nullptr);
