/*
 * Solves the normal equations in closed form from one pass of sums, then takes the squared
 * residuals in a second pass.
 */
#include "numerics/straight_line.h"

float FitStraightLine(float* a, float* b, const float* x, const float* y, int n) {
  if (n < 2 || !x || !y) return -1.0f;
  bool spread = false;
  // Comparing the abscissae themselves settles whether d can be zero before rounding in the sums
  // could hide it.
  for (int i = 2; i <= n && !spread; ++i) spread = x[i] != x[1];
  if (!spread) return -1.0f;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 1; i <= n; ++i) {
    sx += x[i];
    sy += y[i];
    sxx += static_cast<double>(x[i]) * x[i];
    sxy += static_cast<double>(x[i]) * y[i];
  }
  const double d = n * sxx - sx * sx;
  const double intercept = (sy * sxx - sxy * sx) / d;
  const double slope = (n * sxy - sy * sx) / d;
  double ssr = 0;
  for (int i = 1; i <= n; ++i) {
    const double r = y[i] - (slope * x[i] + intercept);
    ssr += r * r;
  }
  if (a) *a = static_cast<float>(intercept);
  if (b) *b = static_cast<float>(slope);
  return static_cast<float>(ssr);
}
