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

#include <cstdint>
#include <vector>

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
// Tests: false keeps the wide paths to four points at a time (AVX) where the processor has
// AVX-512; returns the previous setting.
bool SetMonotoneCubicAvx512(bool on);

// The Hermite weights at place t (0 to 1) of an old interval: of its left value (a), its left slope
// times its width (b), its right value (d) and its right slope times its width (e).  The cubic
// there is a Y_k + b s_k h + d Y_k+1 + e s_k+1 h, summed in that order; every form of the monotone
// cubic takes its weights from here (or, in vector registers, by these operations in this order),
// so that they all give its bits.
struct HermiteWeights {
  double a, b, d, e;
};
inline HermiteWeights HermiteWeightsAt(double t) {
  const double t2 = t * t, t3 = t2 * t;
  return {2 * t3 - 3 * t2 + 1, t3 - 2 * t2 + t, -2 * t3 + 3 * t2, t3 - t2};
}

// InterpolateMonotoneCubicFD for many curves on the same old abscissae X[1..N] and new points
// x[1..m] (a Lamm solution on its fixed grid put onto a scan's radii at every scan time): each new
// point's old interval and the Hermite weights of its position there are found once; a curve then
// costs its slopes and four products per point.  Every value is the bits InterpolateMonotoneCubicFD
// gives.  The plan serves new points ascending inside a strictly ascending old range; for others
// InterpolateMonotoneCubicFD is called.  The plan keeps copies of both abscissa arrays, so a caller
// may reuse or change its arrays; it is not shared between threads.
class MonotoneCubicPlan {
 public:
  // y[1..m] = InterpolateMonotoneCubicFD(m, x, y, N, X, Y), through the plan for (m, x, N, X),
  // made anew when it was made for other abscissae.
  void Interpolate(int m, const float* x, float* y, int N, const double* X, const double* Y);
  // True when the plan is made for these abscissae (the same bits).
  bool MadeFor(int m, const float* x, int N, const double* X) const;

 private:
  bool Make(int m, const float* x, int N, const double* X);
  void Apply(const double* Y, float* y);
  bool served_ = false;  // the abscissae below can take the plan
  std::vector<float> x_;
  std::vector<double> X_;
  std::vector<int> interval_;         // old interval [X_k, X_k+1] of each new point
  std::vector<double> position_;      // its place there, 0 to 1
  std::vector<double> weights_;       // the four Hermite weights of each new point's place
  std::vector<int> groupBase_;        // first old point of each group of eight new points, or -1
  std::vector<std::uint8_t> offset_;  // each new point's interval from its group's first old point
  std::vector<double> s0_, t_;        // per curve: old points' slopes times their intervals' widths
  int slopeFrom_ = 0, slopeTo_ = 0;   // the old points whose slopes are used
};

// Interpolates only the new points that lie inside the old range X[1]..X[N]; the points before
// and after it keep their values.  There is no minimum number of points (but N >= 2); nothing is
// written when the two ranges do not overlap.
void InterpolateInsideDD(int m, const double* x, double* y, int N, const double* X, const double* Y);
