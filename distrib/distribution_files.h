#pragma once
// The file of a two-dimensional distribution c(s, f/f0): one line "%e %e %e %e %e %e" per 2-D grid
// point 1..nMCDsResolution2D in grid order (f/f0 outer, s inner), all points including the
// discrete species of the model with one: s (S), molar mass (Da), f/f0, D (cm^2/s), Stokes radius
// (nm), c(s, f/f0).  Command 271 writes it on request; the one-dimensional form is the plotted
// curve's two-column file (CCurve::WriteToFile).
//
// GUI thread.

#include <string>

// Writes the file (replacing one that exists only when every line was written).  False after
// "\n\aAttention: could not open <path>" (or "... could not write <path>") through ErrorBox, or
// without the 2-D arrays (no message).
bool Write2DDistributionFile(const std::string& path);

// Writes the one-dimensional form of the distribution in pMCDValues: one line "%e %e" per grid
// point 1..nMCDGridPoints, the abscissa as the plot shows it (pMCDGrid for the grid-abscissa
// models, else pMCDGridAlt), then the value (CCurve::WriteToFile, with its messages).  False
// after such a message, or without the arrays (no message).
bool WriteDistributionCurveFile(const std::string& path);
