#pragma once
// Transforms that make a simulated radial profile look like what the optics record.  Here: the
// finite radial resolution of the absorbance optics, used by the distribution kernels and the
// non-diffusing boundaries.
//
// Arrays are 1-based float arrays of the caller, changed in place.  Radii in cm, ascending.
// Thread: no state; any thread.

// Replaces each absorbance A[i] by -log10 of the mean transmission 10^-A[j] over every point j
// with r[i] - width/2 <= r[j] <= r[i] + width/2 (point i counted once), or by 0 when that mean is
// not positive.  The averages are taken over the input values (computed on a copy); a point alone
// in its window keeps its value.  A width that is not positive changes nothing.
void AverageOverRadialResolution(int n, float width, const float* r, float* A);
