#pragma once
// One species in the 6.0-7.2 cm column of the accuracy tests: the diffusion coefficient of a
// compact particle, the options at their start values or refined, a solution scanned on radii
// every 0.002 cm with its smallest value and amount, and the difference of two solutions inside
// the fit limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "tests/lamm/lamm_fixture.h"

namespace lammtest {

constexpr double kColumnM = 6.0, kColumnB = 7.2;
constexpr int kColumnRadii = 601;  // output radii every 0.002 cm

inline double Omega2(double rpm) { return std::pow(rpm * kPi / 30, 2); }

// D (cm^2/s) of a particle with f/f0 1.5 and vbar 0.73 ml/g in water at 20 C that sediments with
// s (S): s = M (1 - vbar rho)/(NA f), f = 1.5 * 6 pi eta (3 M vbar/(4 pi NA))^(1/3), D = RT/(NA f).
// A floating species (s < 0) gets the D of the particle of the same size that moves with |s|.
inline double CompactParticleD(double s) {
  s = std::fabs(s);
  const double NA = 6.02214076e23, R = 8.314462618e7, T = 293.15, eta = 0.01002, rho = 0.99823, vbar = 0.73;
  const double buoyancy = 1 - vbar * rho;
  const double k = NA * 1.5 * 6 * kPi * eta * std::cbrt(3 * vbar / (4 * kPi * NA)) / buoyancy;
  const double M = std::pow(s * 1e-13 * k, 1.5);
  return s * 1e-13 * R * T / (M * buoyancy);
}

// The options as the program starts with them, with one engine chosen.
inline Options StartValues(bool movingHat) {
  Options o;
  o.CLbAutoAlgorithm = false;
  o.CLbMovingHat = movingHat;
  o.CLbClaverie = !movingHat;
  return o;
}

// The reference: the static grid with `factor` times the points per sigma and grid limits (and so
// that many times shorter steps).
inline Options Refined(int factor) {
  Options o = StartValues(false);
  o.CLxMaxDcPerC *= factor;
  o.CLnMinGrid *= factor;
  o.CLnMaxGrid *= factor;
  return o;
}

struct FitLimits {
  double left, right;  // cm
};

struct Solution {
  Scans scans;
  int grid = 0;
  double lowest = 0;  // smallest value of any scan or of the final grid profile
  double amount = 0, initialAmount = 0;
};

// One species loaded at 1 in the column, scanned at the given times after a ramp of `ramp` seconds
// (0: at speed from the start); the solution must succeed.
inline Solution SolveSpecies(const std::vector<double>& times, double rpm, double ramp, double s, double D,
                             FitLimits fit, const Options& o, const char* name) {
  Solution sol{Scans(times, rpm, ramp, kColumnRadii, kColumnM, kColumnB)};
  CLammIdeal L;
  L.CLbInWorkerThread = true;  // the solutions of a case run side by side; none polls the keyboard
  Load(L, sol.scans, s, D, kColumnM, kColumnB, 1.0, o);
  L.LoadSpeciesAndGeometry(s, D, kColumnM, kColumnB, 1.0, static_cast<float>(fit.left),
                           static_cast<float>(fit.right));
  L.CLbTrackTotalAmount = 1;
  EXPECT_EQ(L.Solve(), 0) << name;
  sol.grid = L.CLnGrid;
  sol.amount = L.CLxTotalAmount;
  sol.initialAmount = 1.2 * kPi / 90 * (kColumnB * kColumnB - kColumnM * kColumnM) / 2;
  for (int i = 1; i <= L.CLnGrid; ++i) sol.lowest = std::min(sol.lowest, L.CLpC[i]);
  for (int j = 1; j <= sol.scans.n; ++j)
    for (int i = 1; i <= sol.scans.points; ++i)
      sol.lowest = std::min(sol.lowest, static_cast<double>(sol.scans.rows[j][i]));
  return sol;
}

// Largest difference inside the fit limits over all scans.
inline double MaxError(const Solution& a, const Solution& b, FitLimits fit) {
  double worst = 0;
  for (int j = 1; j <= a.scans.n; ++j)
    for (int i = 1; i <= a.scans.points; ++i) {
      const double r = a.scans.radius[i];
      if (r < fit.left - 1e-6 || r > fit.right + 1e-6) continue;
      worst = std::max(worst, std::fabs(static_cast<double>(a.scans.rows[j][i]) - b.scans.rows[j][i]));
    }
  return worst;
}

}  // namespace lammtest
