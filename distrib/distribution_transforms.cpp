/*
 * Rewrites the global distribution arrays in place: a new abscissa with matching heights, heights
 * divided by a polynomial, or a running integral. The transforms that can refuse finish their
 * checks before the first write, which is what keeps a refused call without effect. Each one works
 * on what the arrays hold at that moment, so calls add up and their order matters: the Stokes
 * radius step takes the grid as s20,w, and a second integral would integrate the first. Points run
 * from 1 to n, hence local vectors of n + 1 elements with index 0 unused.
 */
#include "distrib/distribution_transforms.h"

#include <cmath>
#include <vector>

#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "numerics/cvector.h"
#include "numerics/hydrodynamics.h"
#include "numerics/physics.h"
#include "platform/core/preference_files.h"

namespace {

// Two points are the least that CellWidthArea can take, since it reads g[2] and g[n - 1].
bool DistributionExists() { return pMCDGrid && pMCDValues && nMCDGridPoints >= 2; }

// The cell-width area of v over g, 1..n: half a step at each end, half the neighbours' distance
// inside (the trapezoid rule).
double CellWidthArea(const double* g, const float* v, int n) {
  // For g = 1, 2, 3 and v = 1 the ends give 0.5 each and the middle 1, together the width 2.
  double a = 0.5 * v[1] * (g[2] - g[1]) + 0.5 * v[n] * (g[n] - g[n - 1]);
  for (int i = 2; i < n; ++i) a += 0.5 * (g[i + 1] - g[i - 1]) * v[i];
  return a;
}

// The values of one distribution over the Stokes radius: the Jacobian 2 Rh, then the area of the
// distribution over s.  False when the scale is not finite.
bool ValuesOverRh(const double* s, const double* rh, int n, const float* v, std::vector<float>* out) {
  out->assign(static_cast<std::size_t>(n) + 1, 0.0f);
  std::vector<float> jacobian(static_cast<std::size_t>(n) + 1, 0.0f);
  // The constant between s and Rh^2 is left out here; the scale below makes up for it. With s = 1,
  // 4, rh = 1, 2 and v = 1, 1 the products are 2, 4, both areas are 3 and the scale is 1.
  for (int i = 1; i <= n; ++i) jacobian[static_cast<std::size_t>(i)] = static_cast<float>(v[i] * 2 * rh[i]);
  const double before = CellWidthArea(s, v, n);
  const double after = CellWidthArea(rh, jacobian.data(), n);
  double scale = 1;
  // A distribution of zeros has both areas 0 and keeps scale 1. Area over s but none over Rh has
  // no factor that could restore it.
  if (after != 0)
    scale = before / after;
  else if (before != 0)
    return false;
  if (!std::isfinite(scale)) return false;
  for (int i = 1; i <= n; ++i)
    (*out)[static_cast<std::size_t>(i)] = static_cast<float>(jacobian[static_cast<std::size_t>(i)] * scale);
  return true;
}

}  // namespace

bool TransformDistributionToS20w(float vbar, float vbar20, float viscosity, float density) {
  if (!(IsSTypeModel() || bBoundaryAnalysis) || !DistributionExists()) return false;
  // Converting s = 1 yields the factor itself.
  const float f = ConvertSToS20w(1, viscosity, density, vbar, vbar20);
  if (!std::isfinite(f) || !(f > 0)) return false;
  for (int i = 1; i <= nMCDGridPoints; ++i) {
    // With f = 1.05 a point at 4 S and height 2.1 moves to 4.2 S and height 2.0.
    pMCDGrid[i] *= f;
    pMCDValues[i] /= f;
    if (pMCDValues2) pMCDValues2[i] /= f;
  }
  SetDistributionAbscissaTitle("s20 [S]");
  RedrawDistributionDisplay();
  return true;
}

bool TransformDistributionToRh(float vbar20) {
  if (!DistributionExists()) return false;
  const int n = nMCDGridPoints;
  std::vector<double> s(static_cast<std::size_t>(n) + 1), rh(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    s[static_cast<std::size_t>(i)] = pMCDGrid[i];
    const double r = S20ToStokesRadius(pMCDGrid[i], vbar20) * 1e9;
    if (!std::isfinite(r)) return false;
    rh[static_cast<std::size_t>(i)] = r;
  }
  std::vector<float> values, values2;
  if (!ValuesOverRh(s.data(), rh.data(), n, pMCDValues, &values)) return false;
  const bool both = bRegShowBoth && pMCDValues2;
  // The second curve is computed before the first is stored, so that its failure cannot leave a
  // half-converted distribution.
  if (both && !ValuesOverRh(s.data(), rh.data(), n, pMCDValues2, &values2)) return false;
  for (int i = 1; i <= n; ++i) {
    pMCDGrid[i] = static_cast<float>(rh[static_cast<std::size_t>(i)]);
    pMCDValues[i] = values[static_cast<std::size_t>(i)];
    if (both) pMCDValues2[i] = values2[static_cast<std::size_t>(i)];
  }
  SetDistributionAbscissaTitle("Rh [nm]");
  RedrawDistributionDisplay();
  bMCDGridInRh = 1;
  return true;
}

bool CorrectForSizeDependentSignal(const std::string& path) {
  if (!DistributionExists()) return false;
  CVector coefficients;
  coefficients.ReadFromFile(path.c_str());
  if (coefficients.count == 0) return false;
  const int n = nMCDGridPoints;
  std::vector<double> a(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    const double r = pMCDGrid[i];
    double sum = 0, power = 1;
    for (std::uint32_t j = 0; j < coefficients.count; ++j) {
      // power is R^j, starting at 1 for a0. Coefficients 1 and 0.5 at R = 4 give 1 + 2 = 3, so a
      // value of 6 becomes 2.
      sum += coefficients.data[j] * power;
      power *= r;
    }
    if (!std::isfinite(sum) || !(sum > 0)) return false;
    a[static_cast<std::size_t>(i)] = sum;
  }
  const bool both = bRegShowBoth && pMCDValues2;
  for (int i = 1; i <= n; ++i) {
    pMCDValues[i] = static_cast<float>(pMCDValues[i] / a[static_cast<std::size_t>(i)]);
    if (both) pMCDValues2[i] = static_cast<float>(pMCDValues2[i] / a[static_cast<std::size_t>(i)]);
  }
  return true;
}

void TransformToIntegralDistribution() {
  if (IsLightScatteringModel() || !pMCDValues) return;
  const float* x = IsMolarMassFamily() ? pMCDGridAlt : pMCDGrid;
  const int n = nMCDGridPoints;
  const int c = IsDiscretePointFamily() ? 2 : 1;
  if (!x || n < c) return;
  double integral = 0;
  // The loop overwrites the densities it integrates, so the previous one is kept aside. For x = 1,
  // 2, 4 and values 2, 4, 0 the results are 0, 3, 7.
  float previous = pMCDValues[c];
  pMCDValues[c] = 0;
  for (int j = c + 1; j <= n; ++j) {
    const float v = pMCDValues[j];
    integral += 0.5 * (static_cast<double>(previous) + v) * (static_cast<double>(x[j]) - x[j - 1]);
    pMCDValues[j] = static_cast<float>(integral);
    previous = v;
  }
  RedrawDistributionDisplay();
}
