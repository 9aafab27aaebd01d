/*
 * Evaluates closed formulas for a spinning column without checking its input; both boundary
 * spreads follow from the logarithmic path a boundary covers to mid-column.
 */
#include "numerics/cell_relations.h"

#include <cmath>

#include "numerics/globals.h"

double AngularVelocity(double rpm) { return rpm * 0.10471975511965977; }

double ColumnPressureBar(double density, double meniscus, double radius, double omega2) {
  return density * 1000 * 0.5 * ((radius * radius - meniscus * meniscus) * 1e-4) * omega2 * 1e-5;
}

double RadialDilutionPlateau(double x) { return std::exp(-2 * x); }

double RadialDilutionAveragePlateau(double x) {
  // 0/0 would give NaN here, so the limit 1 is returned directly.
  if (x == 0) return 1;
  return -std::expm1(-2 * x) / (2 * x);
}

BoundarySpreads BoundarySpreadsAtMidColumn(double meniscus, double bottom, double rpm, double massKDa,
                                           double vbar, double density, double temperatureC, double s,
                                           double relativeSpreadOfS) {
  BoundarySpreads b;
  const double middle = meniscus + (bottom - meniscus) / 2;
  const double omega = AngularVelocity(rpm);
  const double rt = (temperatureC + 273.15) * RGAS;
  b.d = s * 1e-13 * rt / ((1 - vbar * density) * massKDa * 1000);
  // Since ln(r/m) = s omega^2 t, the path also fixes the time; from 6.0 to 7.2 cm the middle is
  // 6.6 and the path ln 1.1 = 0.0953.
  const double path = std::log(middle / meniscus);
  const double time = path / (omega * omega * s * 1e-13);
  b.spreadD = std::sqrt(2 * b.d * time);
  b.spreadS = path * relativeSpreadOfS * middle;
  b.ratio = b.spreadD / b.spreadS;
  return b;
}
