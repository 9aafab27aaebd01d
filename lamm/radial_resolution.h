#pragma once
// The finite radial resolution of the absorbance optics, applied to simulated profiles by the
// global solvers' per-step output and the evaluations (fit/detection_transforms.h).
//
// Arrays are 1-based float arrays of the caller, changed in place.  Radii in cm, ascending.
// Thread: any; no state.

// Replaces each absorbance A[i] by -log10 of the mean transmission 10^-A[j] over every point j
// with r[i] - width/2 <= r[j] <= r[i] + width/2 (point i counted once), or by 0 when that mean is
// not positive.  The averages are taken over the input values (computed on a copy); a point alone
// in its window keeps its value.  A width that is not positive changes nothing.
void AverageOverRadialResolution(int n, float width, const float* r, float* A);
