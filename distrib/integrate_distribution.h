#pragma once
// Integration of the current distribution (pMCDValues over its abscissa, distrib/globals.h)
// between two abscissa values, with its averages.  Used by the help wizard of the main window and,
// as they are built, by the integration commands, the peak tools, the priors, the Monte-Carlo
// statistics and batch fitting.
//
// The distribution is taken as linear between grid points and every integral is exact for that
// piecewise-linear function.  The abscissa is pMCDGridAlt (molar mass) for the c(M) family and
// pMCDGrid otherwise; for the models whose grid point 1 is a discrete species the integrals start
// at point 2.  Light-scattering distributions integrate over log10 of Rh (pMCDGrid, m) or of D
// (pMCDGridAlt for I(D), cm^2/s), or with bDLSIntegrateLinear over Rh in nm or D in 10^-7 cm^2/s
// (the grid and lo, hi converted); on the log scale the mean comes back as nm or 10^-7 cm^2/s.
//
// Two-dimensional models (when their 2-D arrays exist), besides: the points of pMCD2DValues
// whose first-axis value of the shown display lies in [lo, hi] and whose second-axis value lies
// in [x2DRangeLow, x2DRangeHigh] (s with f/f0, M, Stokes radius or D; M with f/f0 for "plot
// M-ff0") give xMCD2DMeanM, xMCD2DMeanRh, xMCD2DMeanFf0 (means weighted by c), xMCD2DMassFromSD
// (MFromSD of the mean s and mean D at xTemperatureK, 0 when the D sum is not positive),
// xMCD2DStdM and xMCD2DStdRh (standard deviations); all 0 when the selection's sum of c is not
// positive.
//
// GUI thread.

// Integrates between lo and hi (units of the abscissa, lo < hi).  area: the partial area inside
// [lo, hi]; mean: its weight-average abscissa; total: the area of the whole distribution; all
// three 0 when the partial area is 0.  When the partial area is not 0: stddev (may be null) the
// standard deviation of the abscissa inside the range (0 for light scattering); numberAvg and zAvg
// (may be null; computed only when stddev, numberAvg and zAvg are all given) the number and z
// averages, 0 unless lo > 0 and hi > 0 (and always 0 for light scattering).  Without a
// distribution every output is 0.  The distribution is only read.
void IntegrateDistribution(float lo, float hi, float* area, float* mean, float* total,
                           float* stddev = nullptr, float* numberAvg = nullptr, float* zAvg = nullptr);
