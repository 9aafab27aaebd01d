#pragma once
// Linear interpolation between grids, with Ravlen's own end rules.
//
// All routines take (m, x, y, N, X, Y): m new abscissae x[1..m] and the result y[1..m], and an
// old curve of N points X[1..N], Y[1..N]; arrays are 1-based and both abscissa arrays ascending.
// Nothing is written when m < 5 or N < 5, when the new range lies wholly outside the old one, or
// when x[5] > X[N-4].  Before the old range the new points lie on the line through the first two
// old points, unless the new grid starts more than one old step early: then they get the mean of
// Y[1..10] (Y[1] for N <= 10).  After the old range the same holds with the last two points and
// the mean of the last ten.
//
// Threads: no state; the Lamm-solver workers call these on their own arrays.

void InterpolateCurve(int m, const float* x, float* y, int N, const float* X, const float* Y);
void InterpolateCurveFD(int m, const float* x, float* y, int N, const double* X, const double* Y);
// As InterpolateCurveFD, adding the interpolated values to y.
void AddInterpolatedCurveFD(int m, const float* x, float* y, int N, const double* X, const double* Y);
void InterpolateCurveDF(int m, const double* x, double* y, int N, const float* X, const float* Y);
void InterpolateCurveDD(int m, const double* x, double* y, int N, const double* X, const double* Y);

// As InterpolateCurveFD, but the new points inside the old range X[1]..X[N] get the monotone
// piecewise-cubic (Fritsch-Carlson) interpolant of the old points instead of the straight line:
// third-order accurate where the curve is smooth, and never beyond the two neighbouring old values,
// so it keeps monotone stretches monotone and non-negative data non-negative.
// The cubic's values of a run of new points in one old interval are computed four at a time where
// the processor has AVX, each the same bits as the point-by-point formula.
void InterpolateMonotoneCubicFD(int m, const float* x, float* y, int N, const double* X, const double* Y);
// Tests: false computes every point alone (the point-by-point form); returns the previous setting.
bool SetWideMonotoneCubic(bool on);

// Interpolates only the new points that lie inside the old range X[1]..X[N]; the points before
// and after it keep their values.  There is no minimum number of points (but N >= 2); nothing is
// written when the two ranges do not overlap.
void InterpolateInsideDD(int m, const double* x, double* y, int N, const double* X, const double* Y);
