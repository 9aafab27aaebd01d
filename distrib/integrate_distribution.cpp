/*
 * Computes area and averages of a distribution between two limits. For two-dimensional models, a
 * weighted sum over selected points first fills the xMCD2D globals. The one-dimensional part then
 * walks the grid segment by segment, clips each to the limits, adds closed-form moments of the
 * straight line through its ends, and forms the averages from the moments at the end.
 */
#include "distrib/integrate_distribution.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "numerics/globals.h"
#include "numerics/physics.h"

namespace {

// The selection of the 2-D distribution inside [lo, hi] on the first axis of the display and
// [x2DRangeLow, x2DRangeHigh] on its second: the means of M, Stokes radius and f/f0, M from the
// mean s and D, and the spreads of M and Stokes radius, weighted by c(s, f/f0).
void IntegrateTwoDimensional(float lo, float hi) {
  // Cleared first, so that the return on an empty selection leaves zeros and not the values of an
  // earlier range.
  xMCD2DMeanM = xMCD2DMeanRh = xMCD2DMeanFf0 = xMCD2DMassFromSD = 0;
  xMCD2DStdM = xMCD2DStdRh = 0;
  const int n = nMCDsResolution2D;
  const float* first = b2DShowMFf0 ? pMCD2DM : pMCD2DS;
  const float* second = pMCD2DFf0;
  // M wins over Stokes radius, and that over D; f/f0 remains when no flag is set.
  if (b2DShowM)
    second = pMCD2DM;
  else if (b2DShowRh)
    second = pMCD2DRh;
  else if (b2DShowD)
    second = pMCD2DD;
  std::vector<int> selected;
  for (int j = 1; j <= n; ++j)
    if (lo <= first[j] && first[j] <= hi && x2DRangeLow <= second[j] && second[j] <= x2DRangeHigh)
      selected.push_back(j);
  double sumC = 0, sumM = 0, sumRh = 0, sumFf0 = 0, sumS = 0, sumD = 0;
  for (int j : selected) {
    const double c = pMCD2DValues[j];
    sumC += c;
    sumM += pMCD2DM[j] * c;
    sumRh += pMCD2DRh[j] * c;
    sumFf0 += pMCD2DFf0[j] * c;
    sumS += pMCD2DS[j] * c;
    sumD += pMCD2DD[j] * c;
  }
  // Guards the divisions below; an empty selection or a NaN sum ends here as well.
  if (!(sumC > 0)) return;
  const double meanM = sumM / sumC, meanRh = sumRh / sumC;
  xMCD2DMeanM = static_cast<float>(meanM);
  xMCD2DMeanRh = static_cast<float>(meanRh);
  xMCD2DMeanFf0 = static_cast<float>(sumFf0 / sumC);
  if (sumD > 0)
    xMCD2DMassFromSD =
        MFromSD(static_cast<float>(sumS / sumC), static_cast<float>(sumD / sumC), xTemperatureK - 273.15f);
  // A second pass is needed because the deviations refer to the finished means. M of 10 and 20
  // with c of 1 and 3 gives a mean of 17.5 and a spread of sqrt(75 / 4) = 4.33.
  double spreadM = 0, spreadRh = 0;
  for (int j : selected) {
    const double c = pMCD2DValues[j];
    spreadM += (pMCD2DM[j] - meanM) * (pMCD2DM[j] - meanM) * c;
    spreadRh += (pMCD2DRh[j] - meanRh) * (pMCD2DRh[j] - meanRh) * c;
  }
  xMCD2DStdM = static_cast<float>(std::sqrt(spreadM / sumC));
  xMCD2DStdRh = static_cast<float>(std::sqrt(spreadRh / sumC));
}

bool TwoDimensionalArraysExist() {
  return pMCD2DS && pMCD2DM && pMCD2DFf0 && pMCD2DD && pMCD2DRh && pMCD2DValues && nMCDsResolution2D > 0;
}

}  // namespace

void IntegrateDistribution(float lo, float hi, float* area, float* mean, float* total, float* stddev,
                           float* numberAvg, float* zAvg) {
  *area = *mean = *total = 0;
  // Runs ahead of the checks on the one-dimensional arrays, so its results do not depend on them.
  if (IsTwoDimensionalModel() && TwoDimensionalArraysExist()) IntegrateTwoDimensional(lo, hi);

  const bool lightScattering = IsLightScatteringModel();
  const float* grid = IsMolarMassFamily() ? pMCDGridAlt : pMCDGrid;
  if (lightScattering) grid = bDLSID ? pMCDGridAlt : pMCDGrid;
  const float* y = pMCDValues;
  const int n = nMCDGridPoints;
  if (!grid || !y || n < 2) return;
  const int first = !lightScattering && IsDiscretePointFamily() ? 2 : 1;
  // Light scattering: the grid holds log10 of Rh (m) or D (cm^2/s); nm or 10^-7 cm^2/s on the
  // linear scale.
  const double decade = bDLSID ? 7 : 9;
  // A copy in double, so the conversion below leaves the shown grid alone.
  std::vector<double> x(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) x[static_cast<std::size_t>(i)] = grid[i];
  double a = lo, b = hi;
  const bool linear = lightScattering && bDLSIntegrateLinear;
  // The limits are converted with the grid to stay comparable: a log10 Rh of -8.3 becomes 10^0.7,
  // about 5.01 nm.
  if (linear) {
    for (int i = 1; i <= n; ++i)
      x[static_cast<std::size_t>(i)] = std::pow(10.0, x[static_cast<std::size_t>(i)] + decade);
    a = std::pow(10.0, a + decade);
    b = std::pow(10.0, b + decade);
  }

  // Sums in double: the moments of wide s or M ranges lose digits in float.
  double q = 0, f = 0, s2 = 0, h = 0, all = 0;
  for (int i = first; i < n; ++i) {
    const double x0 = x[static_cast<std::size_t>(i)], x1 = x[static_cast<std::size_t>(i) + 1];
    // Repeated abscissa values have no width and would divide by zero in the slope.
    if (x1 == x0) continue;
    const double y0 = y[i], y1 = y[i + 1];
    // Added before the limits are tested, since the total covers segments outside them too.
    all += 0.5 * (y0 + y1) * (x1 - x0);
    if (x0 >= b || x1 <= a) continue;
    const double beta = (y1 - y0) / (x1 - x0);
    const double alpha = y0 - beta * x0;
    // A segment from 2 to 4 with a lower limit of 3 contributes only from 3 to 4, on the same
    // line.
    const double w = std::max(x0, a), v = std::min(x1, b);
    if (v <= w) continue;
    q += 0.5 * ((alpha + beta * w) + (alpha + beta * v)) * (v - w);
    // f, s2 and h are the integrals of x*y, x^2*y and y/x. For y = 1 from 1 to 3, q = 2, f = 4, s2
    // = 8.67 and h = 1.10, so the mean is 2, the number average 1.82 and the z average 2.17.
    f += beta * (v * v * v - w * w * w) / 3 + alpha * (v * v - w * w) / 2;
    s2 += beta * (v * v * v * v - w * w * w * w) / 4 + alpha * (v * v * v - w * w * w) / 3;
    // The logarithm needs w above 0. With lo > 0 this always holds, so no part is missing from a
    // reported number average.
    if (w > 0) h += alpha * (std::log(v) - std::log(w)) + beta * (v - w);
  }
  if (q == 0) return;
  const double m = f / q;
  *area = static_cast<float>(q);
  *mean = static_cast<float>(lightScattering && !linear ? std::pow(10.0, m + decade) : m);
  *total = static_cast<float>(all);
  // Rounding can push s2 / q - m * m slightly below 0 for a narrow range, which fabs keeps out of
  // the square root.
  if (!stddev) return;
  *stddev = lightScattering ? 0.0f : static_cast<float>(std::sqrt(std::fabs(s2 / q - m * m)));
  if (!numberAvg || !zAvg) return;
  const bool positive = !lightScattering && lo > 0 && hi > 0;
  *numberAvg = positive && h != 0 ? static_cast<float>(q / h) : 0.0f;
  *zAvg = positive && f != 0 ? static_cast<float>(s2 / f) : 0.0f;
}
