#pragma once
// Transforms that make a simulated radial profile look like what the optics record: the Gaussian
// radial blur of the fluorescence detection cone, the shadow of the excitation beam at the cell
// bottom, and the finite radial resolution of the absorbance optics.  The global solvers' per-step
// output, the closed-form boundaries, the distribution kernels and the equilibrium profiles apply
// them to their rows.
//
// Arrays are 1-based float arrays of the caller, changed in place.  Radii in cm, ascending.
// Thread: GUI thread for the routines that read the fluorescence options and the cell geometry
// (fit/globals.h, scandata/globals.h); AverageOverRadialResolution has no state (any thread).

// Replaces y[1..n] by its Gaussian blur of width sigma = xConvolutionWidth (cm) over a half-window
// of k = xConvolutionStdRange widths.  For every point i (computed on a copy): weight 1 and value
// y[i] for the point itself; then outward and inward, point by point, weight
// exp(-(r - r[i])^2 / sigma^2) for each radius r up to and including the first at or beyond
// r[i] +- k sigma, where radii past the data ends continue with the mean spacing
// (r[n] - r[1]) / (n - 1).  Every weight counts, but only points of the data that lie inside the
// cell (Meniscus <= r <= Bottom) add their value: the profile falls off at the meniscus, at the
// bottom and at the ends of the data.  The result is the weighted mean.  Nothing is done for
// n < 2, sigma <= 0 or k <= 0.
void ConvolveRadialGaussian(int n, const float* r, float* y);

// Multiplies y[1..n] by the unshadowed fraction of the excitation beam of radius
// xShadowConeRadius (cm) at the cell bottom Bottom (lamm/excitation_shadow.h): full signal at
// Bottom - R and inside, half at the bottom, 0 at Bottom + R and beyond.  Nothing for R <= 0.
void ApplyExcitationShadow(int n, const float* r, float* y);

// Replaces each absorbance A[i] by -log10 of the mean transmission 10^-A[j] over every point j
// with r[i] - width/2 <= r[j] <= r[i] + width/2 (point i counted once), or by 0 when that mean is
// not positive.  The averages are taken over the input values (computed on a copy); a point alone
// in its window keeps its value.  A width that is not positive changes nothing.
void AverageOverRadialResolution(int n, float width, const float* r, float* A);
