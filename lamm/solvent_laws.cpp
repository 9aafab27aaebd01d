/*
 * Evaluates property laws of a co-solute and its solvent, and reads coefficients from text into
 * the same 1-based layout. Index 0 is a placeholder that the sums skip. Without coefficients the
 * polynomial gives 0, while the viscosity and density series fall back to their standard values.
 */
#include "lamm/solvent_laws.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "numerics/globals.h"
#include "platform/core/error_box.h"
#include "platform/core/file_reading.h"

double EvalNonIdealPolynomial(const double* coef, int count, double c) {
  if (!coef || count <= 0) return 0.0;
  // Horner from the highest power down.
  double sum = 0.0;
  // Coefficients 2 and 3 at c = 4 give 3, then 3 * 4 + 2 = 14.
  for (int j = count; j >= 1; --j) sum = sum * c + coef[j];
  return sum;
}

double CsClSedimentationCoefficient(double c, double molarMass) {
  const double w = molarMass * c;
  return 0.596 - 0.000322 * w - 0.0633 * std::exp(-0.00399 * w);
}

double CsClDiffusionCoefficient(double c) {
  const double root = c > 0 ? std::sqrt(c) : 0.0;
  return 1e-5 * (2.04 - 0.01 * std::exp(-18.1 * c) + 0.507 * c - 0.0341 * c * c - 0.614 * root);
}

using solvent_series::SeriesAt;
using solvent_series::SeriesTerms;

double CosoluteViscosity(const double* coef, int count, double c) {
  const double eta20 = STANDARDVISCOSITY;
  if (!coef || count <= 0) return eta20;
  double term[6];
  SeriesTerms(c, term);
  return eta20 * SeriesAt(coef, count, term, 5);
}

double CosoluteDensity(const double* coef, int count, double c) {
  if (!coef || count <= 0) return STANDARDDENSITY;
  double term[6];
  SeriesTerms(c, term);
  return SeriesAt(coef, count, term, 6);
}

double CompressedSolventDensity(double rho0, double beta, double rpm, double meniscus, double r) {
  if (beta == 0) return rho0;
  const double omega = 2 * PI * rpm / 60.0;
  // The factor 1e-10 joins 1e-4 (cm^2 to m^2) and 1e-6 (Pa to MPa). The pressure is zero at the
  // meniscus.
  const double p = 0.5 * (1000 * rho0) * omega * omega * (r * r - meniscus * meniscus) * 1e-10;
  return rho0 / (1 - beta * p);
}

int ReadCoefficientFile(const char* path, std::vector<double>* coef) {
  coef->clear();
  FILE* f = platform::OpenFileForReading(path, "r");
  if (!f) {
    const std::string text = std::string("\nAttention: could not open ") + path;
    ErrorBox(text.c_str(), 0);
    return 0;
  }
  std::vector<double> values(1, 0.0);
  char rest[100];
  double value;
  while (std::fscanf(f, "%lf", &value) == 1) {
    values.push_back(value);
    // The value is stored before this read, so a last line without a newline still counts.
    if (!std::fgets(rest, sizeof rest, f)) break;
  }
  std::fclose(f);
  // A size of 1 means only the placeholder is there, and coef then stays empty.
  if (values.size() > 1) *coef = std::move(values);
  return static_cast<int>(coef->empty() ? 0 : coef->size() - 1);
}
