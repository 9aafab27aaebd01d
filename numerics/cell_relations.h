#pragma once
// Relations of the solution column in a spinning cell, for the calculators of boundaries and the
// cell: the hydrostatic pressure, the radial dilution of a non-diffusing species, and the two
// spreads of a boundary (diffusion against a spread of s).
//
// Units: radii in cm, s in S, D in cm^2/s, rotor speed in rpm, omega^2 in rad^2/s^2, omega^2 t in
// rad^2/s, time in s, density in g/ml, vbar in ml/g, T in C, pressure in bar.  Gas constant
// RGAS (numerics/globals.h).  No state; any thread.

// rpm to angular velocity (rad/s): rpm 2 pi / 60.
double AngularVelocity(double rpm);

// Pressure (bar) at radius r in a column of density rho that starts at the meniscus m:
// rho 1000 (kg/m^3) * 1/2 (r^2 - m^2) 1e-4 (m^2) * omega^2, in units of 1e5 Pa.
double ColumnPressureBar(double density, double meniscus, double radius, double omega2);

// A non-diffusing species after x = s 1e-13 omega^2 t (negative for floating species): the
// plateau relative to the loading concentration, exp(-2x), and its average from 0 to t,
// (1 - exp(-2x)) / (2x), which is 1 at x = 0 (computed without cancellation for small |x|).
double RadialDilutionPlateau(double x);
double RadialDilutionAveragePlateau(double x);

// How a boundary spreads on its way from the meniscus to the middle of the column.
struct BoundarySpreads {
  double d = 0;        // cm^2/s, from s, M and the buoyancy by the Svedberg equation
  double spreadS = 0;  // cm, from the spread delta-s/s of s: ln(r_mid / m) (delta-s/s) r_mid
  double spreadD = 0;  // cm, from diffusion: sqrt(2 D t), t the time to reach r_mid
  double ratio = 0;    // spreadD / spreadS
};
// massKDa in kg/mol.  1 - v rho = 0 gives an infinite D (the caller refuses it first).
BoundarySpreads BoundarySpreadsAtMidColumn(double meniscus, double bottom, double rpm, double massKDa,
                                           double vbar, double density, double temperatureC, double s,
                                           double relativeSpreadOfS);
