#pragma once
// Laws of an inhomogeneous solvent: the co-solute's own s and D (CsCl relations or coefficient
// polynomials), the solvent's viscosity and density at a co-solute concentration, and the density
// of a compressible solvent under the hydrostatic pressure of the spinning liquid column.
//
// Units: c in M, s in S, D in cm^2/s, viscosity in Pa s, density in g/ml, radii in cm, rotor speed
// in rpm, compressibility in 1/MPa.  Coefficient arrays are 1-based ([1..count]).
//
// Thread: any; no state.

#include <cmath>

#include "numerics/globals.h"

// Sum of coef[j] c^(j-1) for j = 1..count (0 for count <= 0 or no coefficients).
double EvalNonIdealPolynomial(const double* coef, int count, double c);

// CsCl at 25 C.  The sedimentation law's concentration variable is molarMass c (168.4 g/mol).
inline constexpr double kCsClMolarMass = 168.4;
double CsClSedimentationCoefficient(double c, double molarMass = kCsClMolarMass);  // S
double CsClDiffusionCoefficient(double c);      // cm^2/s

// eta(c) = eta_w20 (A1 + A2 1e-3 sqrt c + A3 1e-2 c + A4 1e-3 c^2 + A5 1e-4 c^3), the first
// min(count, 5) terms; eta_w20 without coefficients.
double CosoluteViscosity(const double* coef, int count, double c);
// rho(c) = B1 + B2 1e-3 sqrt c + B3 1e-2 c + B4 1e-3 c^2 + B5 1e-4 c^3 + B6 1e-6 c^4, the first
// min(count, 6) terms; rho_w20 without coefficients.
double CosoluteDensity(const double* coef, int count, double c);
namespace solvent_series {
// Sum of coef[j] term_j over the first min(count, terms) coefficients.
inline double SeriesAt(const double* coef, int count, const double* term, int terms) {
  double sum = 0.0;
  const int n = count < terms ? count : terms;
  for (int j = 1; j <= n; ++j) sum += coef[j] * term[j - 1];
  return sum;
}
// The terms of the density series; the viscosity series takes the first five.
inline void SeriesTerms(double c, double term[6], bool withRoot = true) {
  const double root = withRoot && c > 0 ? std::sqrt(c) : 0.0;
  term[0] = 1.0;
  term[1] = 1e-3 * root;
  term[2] = 1e-2 * c;
  term[3] = 1e-3 * c * c;
  term[4] = 1e-4 * c * c * c;
  term[5] = 1e-6 * c * c * c * c;
}
}  // namespace solvent_series

// Both at once, with the series' terms formed once: the same values as the two above.  Inline,
// for the loops over the nodes of a solution.
inline void CosoluteDensityAndViscosity(const double* densityCoef, int densityCount, const double* viscosityCoef,
                                        int viscosityCount, double c, double* rho, double* eta) {
  const bool density = densityCoef && densityCount > 0, viscosity = viscosityCoef && viscosityCount > 0;
  // Without a square-root coefficient its term only ever adds 0: the root is not taken.
  const bool root = (density && densityCount >= 2 && densityCoef[2] != 0) ||
                    (viscosity && viscosityCount >= 2 && viscosityCoef[2] != 0);
  double term[6] = {};
  if (density || viscosity) solvent_series::SeriesTerms(c, term, root);
  *rho = density ? solvent_series::SeriesAt(densityCoef, densityCount, term, 6) : STANDARDDENSITY;
  *eta = viscosity ? STANDARDVISCOSITY * solvent_series::SeriesAt(viscosityCoef, viscosityCount, term, 5)
                   : STANDARDVISCOSITY;
}

// Solvent density at radius r: rho0 / (1 - beta p), p = 0.5 (1000 rho0) omega^2 (r^2 - m^2) 1e-10 MPa.
double CompressedSolventDensity(double rho0, double beta, double rpm, double meniscus, double r);

// Local solvent factors at one node: the viscosity factor kappa = eta_w20 / eta and the buoyancy
// factor sigma = (1 - vbarLocal rho) / (1 - vbar rho_w20).
// Inline: the loops over the nodes keep the denominator once.
inline double BuoyancyFactor(double vbarLocal, double rho, double vbar) {
  return (1 - vbarLocal * rho) / (1 - vbar * static_cast<double>(STANDARDDENSITY));
}

#include <vector>

// Reads a coefficient file (one number per line, the rest of a line ignored; the text format of
// CVector) in double into coef[1..count]; returns count (0 when the file cannot be opened, after
// "Attention: could not open <path>" in the error box, or holds no number).
int ReadCoefficientFile(const char* path, std::vector<double>* coef);
