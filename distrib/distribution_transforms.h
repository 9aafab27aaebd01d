#pragma once
// Transforms of the computed distribution (pMCDGrid, pMCDValues, pMCDValues2 of distrib/globals.h,
// densities after a Run): its s abscissa to s20,w or to the Stokes radius, the correction for a
// signal that depends on the particle size, and its running integral.  They change the arrays in
// place, as the view commands ask (app/commands/distribution_tools.cpp); the next Run computes
// them anew.  Each leaves everything as it was when it answers false.
//
// Units: s in S, Stokes radius in nm, vbar in ml/g, density in g/ml, viscosity in Pa s.
// GUI thread.

#include <string>

// The grid multiplied by f = ConvertSToS20w(1, viscosity, density, vbar, vbar20) and every value
// of pMCDValues and pMCDValues2 divided by f, so that every area stays; the plot's abscissa reads
// "s20 [S]" and the plot is rescaled and rendered (distribution_display.h).  False for models not
// over s (the c(M) family, c(v), light scattering) other than the boundary analyses, without a
// distribution, and when f is not a finite positive number (a buffer as dense as 1/vbar).
bool TransformDistributionToS20w(float vbar, float vbar20, float viscosity, float density);

// The s20,w grid becomes the Stokes radius S20ToStokesRadius(s, vbar20) * 1e9 (nm, at the f/f0 of
// xFrictionalRatio); the values take the Jacobian 2 Rh of s ~ Rh^2 and are scaled so that the
// cell-width area of the distribution stays what it was over s; pMCDValues2 likewise, with its own
// area, when both regularizations are shown.  The abscissa reads "Rh [nm]", the plot is rescaled
// and rendered, bMCDGridInRh is set.  False without a distribution, or when a radius is not finite
// or the new area of a distribution with area is not positive (grid values s <= 0, vbar20 <= 0).
bool TransformDistributionToRh(float vbar20);

// Divides every value of pMCDValues (and of pMCDValues2 when both regularizations are shown) by
// a(R) = a0 + a1 R + ... + a(K-1) R^(K-1) at its abscissa R = pMCDGrid[i], the coefficients read
// from the text file at path (one number per line, numerics/cvector.h).  False, nothing changed,
// when the file gives no coefficient (its reader has reported a file it cannot open) or a(R) is
// not positive at some grid point.  The plot is left to the caller.
bool CorrectForSizeDependentSignal(const std::string& path);

// The running trapezoid integral of pMCDValues over its abscissa (pMCDGridAlt for the c(M)
// family, else pMCDGrid) replaces it from the first member of the distribution on: 0 there, then
// I[j] = I[j-1] + (v[j-1] + v[j]) (x[j] - x[j-1]) / 2.  The discrete species of the models with
// one (grid point 1) and pMCDValues2 stay.  Nothing for light-scattering distributions.  The plot
// is rescaled and rendered.
void TransformToIntegralDistribution();
