#include "distrib/integrate_distribution.h"

#include <algorithm>
#include <cmath>

#include "distrib/globals.h"
#include "distrib/model_families.h"

void IntegrateDistribution(float lo, float hi, float* area, float* mean, float* total, float* stddev,
                           float* numberAvg, float* zAvg) {
  *area = *mean = *total = 0;
  const float* x = IsMolarMassFamily() ? pMCDGridAlt : pMCDGrid;
  const float* y = pMCDValues;
  const int n = nMCDGridPoints;
  if (!x || !y || n < 2) return;
  const int first = IsDiscretePointFamily() ? 2 : 1;

  // Sums in double: the moments of wide s or M ranges lose digits in float.
  double q = 0, f = 0, s2 = 0, h = 0, all = 0;
  for (int i = first; i < n; ++i) {
    const double x0 = x[i], x1 = x[i + 1];
    if (x1 == x0) continue;
    const double y0 = y[i], y1 = y[i + 1];
    all += 0.5 * (y0 + y1) * (x1 - x0);
    if (x0 >= hi || x1 <= lo) continue;
    const double beta = (y1 - y0) / (x1 - x0);
    const double alpha = y0 - beta * x0;
    const double w = std::max<double>(x0, lo), v = std::min<double>(x1, hi);
    if (v <= w) continue;
    q += 0.5 * ((alpha + beta * w) + (alpha + beta * v)) * (v - w);
    f += beta * (v * v * v - w * w * w) / 3 + alpha * (v * v - w * w) / 2;
    s2 += beta * (v * v * v * v - w * w * w * w) / 4 + alpha * (v * v * v - w * w * w) / 3;
    if (w > 0) h += alpha * (std::log(v) - std::log(w)) + beta * (v - w);
  }
  if (q == 0) return;
  const double m = f / q;
  *area = static_cast<float>(q);
  *mean = static_cast<float>(m);
  *total = static_cast<float>(all);
  if (!stddev) return;
  *stddev = static_cast<float>(std::sqrt(std::fabs(s2 / q - m * m)));
  if (!numberAvg || !zAvg) return;
  const bool positive = lo > 0 && hi > 0;
  *numberAvg = positive && h != 0 ? static_cast<float>(q / h) : 0.0f;
  *zAvg = positive && f != 0 ? static_cast<float>(s2 / f) : 0.0f;
}
