#pragma once
// The least-squares straight line through points: the power-law calibration of the c(M) models
// fits log10 s against log10 M with it, and the boundary-element reader of the hydrodynamics
// interfaces fits its extrapolations.
//
// Threads: no state; any thread.

// The line y = a + b x through x[1..n], y[1..n] (1-based, the caller's arrays) by least squares:
// with the sums Sx, Sy, Sxx, Sxy and D = n Sxx - Sx^2, a = (Sy Sxx - Sxy Sx) / D and
// b = (n Sxy - Sy Sx) / D (sums in double precision).  Returns the sum of the squared residuals
// sum (y - (b x + a))^2, 0 for points on a line.  Fewer than two points, or abscissae that are all
// equal (no line is defined: D = 0), return -1 and leave *a and *b as they were.
float FitStraightLine(float* a, float* b, const float* x, const float* y, int n);
