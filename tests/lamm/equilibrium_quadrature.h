#pragma once
// Sedimentation equilibrium of one ideal species in a solvent whose buoyancy changes along the
// column, by quadrature: the flux s(r) omega^2 r c - D(r) dc/dr vanishes with s and D both scaled
// by the viscosity factor and s by the buoyancy factor b(r), so
// c(r) = c(m) exp(sigma int_m^r b(x) x dx), sigma = s 1e-13 omega^2 / D, with c(m) such that
// int r c dr = (b^2 - m^2) / 2 (loaded at 1).  Trapezoids of 1e-5 cm; linear between their nodes.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "tests/lamm/single_species.h"

namespace lammtest {

inline std::vector<double> EquilibriumByQuadrature(const std::vector<float>& radii, double m, double b,
                                                   double s, double D, double rpm,
                                                   const std::function<double(double)>& buoyancy) {
  const double sigma = s * 1e-13 * Omega2(rpm) / D;
  const int steps = static_cast<int>(std::lround((b - m) / 1e-5));
  const double h = (b - m) / steps;
  std::vector<double> x(steps + 1), f(steps + 1);
  double integral = 0, amount = 0;
  for (int k = 0; k <= steps; ++k) {
    x[k] = m + k * h;
    if (k > 0) integral += 0.5 * h * (buoyancy(x[k - 1]) * x[k - 1] + buoyancy(x[k]) * x[k]);
    f[k] = std::exp(sigma * integral);
    if (k > 0) amount += 0.5 * h * (x[k - 1] * f[k - 1] + x[k] * f[k]);
  }
  const double cm = (b * b - m * m) / 2 / amount;
  std::vector<double> c(radii.size(), 0.0);
  for (std::size_t i = 1; i < radii.size(); ++i) {
    const double t = (radii[i] - m) / h;
    const int k = std::clamp(static_cast<int>(t), 0, steps - 1);
    const double w = t - k;
    c[i] = cm * ((1 - w) * f[k] + w * f[k + 1]);
  }
  return c;
}

}  // namespace lammtest
