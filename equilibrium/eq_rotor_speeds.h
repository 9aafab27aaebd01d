#pragma once
// Planning of a multi-speed sedimentation-equilibrium experiment for a range of molar masses (the
// command "Estimate Equilibrium Rotor Speeds"): three rotor speeds, the equilibrium profiles of
// the lowest and highest mass and of their average at each speed, and an estimate of the time the
// first equilibrium takes at 4 C.  No scans are needed.
//
// Physics.  At equilibrium a species of molar mass M with buoyancy factor phi = 1 - vbar rho is
// distributed as c(r) ~ exp(a (r^2 - r0^2)) with a = phi M omega^2 / (2RT) (1/cm^2).  A profile
// of unit loading concentration has the area-weighted mean 1 between meniscus m and bottom b:
//   c(r) = exp(a (r^2 - r0^2)) / mean,  mean = [exp(a (b^2 - r0^2)) - exp(a (m^2 - r0^2))] /
//          (a (b^2 - m^2)),
// so c(b)/c(m) = exp(a (b^2 - m^2)).  The speeds are chosen by that ratio: the first brings the
// highest mass to c(b)/c(m) = 5, the second the lowest to 10 (each rounded down to a multiple of
// 100 rpm), the third is the first multiple of 1000 rpm up to 60000 rpm at which the lowest mass
// keeps at most 0.01 of its loading concentration at the meniscus (0 when none does).
//
// Time to equilibrium at constant speed (each mass; the estimate is the larger): s of a sphere of
// the mass at 4 C with the viscosity factor 1.6, divided by the frictional ratio 1.3 of a
// moderately globular protein, D from the Svedberg relation, alpha = 2RT / (phi M omega^2
// (b^2 - m^2)), B = 1 + 1 / (4 pi^2 alpha^2),
//   t = -(b - m)^2 / (pi^2 D B) ln(0.01 pi^2 B^2 / (4 (cosh(1 / (2 alpha)) + 1)))  (s).
//
// Units: M in g/mol, radii in cm, rpm with omega = rpm 2 pi / 60, vbar in ml/g, density in g/ml,
// 2RT = 1.662902e8 (T + 273.15) erg/mol with T = 4 C.  Arithmetic in double precision; inputs and
// results are single precision.
//
// Globals read: VBAR, fBufferDensity (the buoyancy factor, s of the sphere) and VBARRHO (the
// Svedberg relation DFromMS, numerics/physics.h), which must equal their product.
// Threads: no state of its own; any thread.

#include <string>

// Status of the inputs (0 = usable).  A speed needs a positive mass, a bottom beyond a meniscus
// at a positive radius, and a solute that sediments (phi > 0): otherwise the formulas give the
// root of a negative number or divide by zero.
enum EqRotorSpeedStatus : int {
  kEqSpeedOk = 0,
  kEqSpeedLowMassNotPositive = 1,
  kEqSpeedHighMassNotPositive = 2,
  kEqSpeedMeniscusNotPositive = 3,
  kEqSpeedBottomNotBeyondMeniscus = 4,
  kEqSpeedNoBuoyancy = 5,
};

struct EqRotorSpeedInput {
  float massLow = 0;      // g/mol, lowest molar mass of interest
  float massHigh = 0;     // g/mol, highest molar mass of interest
  float bottom = 7.2f;    // cm
  float meniscus = 6.7f;  // cm
};

inline constexpr int kEqSpeedPoints = 100;  // radii from meniscus to bottom, evenly spaced
inline constexpr int kEqSpeedCurves = 9;
inline constexpr float kEqSpeedTemperatureC = 4.0f;

struct EqRotorSpeedPlan {
  EqRotorSpeedInput input;
  float rpm[3] = {0, 0, 0};  // rpm, whole numbers; rpm[2] = 0: no speed up to 60000 rpm depletes
  // radii[j], j = 0..99: meniscus + j (bottom - meniscus) / 99.
  float radii[kEqSpeedPoints] = {};
  // Unit-loading profiles, in this order: the highest mass at the three speeds, the lowest mass
  // at the three speeds, their point-wise averages at the three speeds.
  float profiles[kEqSpeedCurves][kEqSpeedPoints] = {};
  float hours = 0;  // time to the first equilibrium at rpm[0] (the slower of the two masses)
};

// The checks of what the command knows at each step (the solvent, each mass, the cell); 0 or the
// refusal's status.
int CheckEqSpeedMass(float mass, bool lowest);
int CheckEqSpeedCell(float meniscus, float bottom);
int CheckEqSpeedBuoyancy();  // 1 - fBufferDensity VBAR > 0
// All of them, the first failure.
int CheckEqRotorSpeedInput(const EqRotorSpeedInput& input);
// The message of a refusal, naming the value that was refused ("" for kEqSpeedOk).
std::string EqRotorSpeedRefusal(int status, const EqRotorSpeedInput& input);

// The plan for the input; the status of CheckEqRotorSpeedInput (plan unchanged on failure).
int EstimateEqRotorSpeeds(const EqRotorSpeedInput& input, EqRotorSpeedPlan* plan);

// Unit-loading equilibrium concentration at radius r (cm) of a species with coefficient
// a = phi M omega^2 / 2RT (1/cm^2) between meniscus m and bottom b.  Computed relative to the
// largest exponent of the cell, so that very steep profiles stay finite; a = 0 gives 1 exactly.
double UnitLoadingEqConcentration(double a, double r, double meniscus, double bottom);

// Seconds a species of molar mass M needs to come within 1% of equilibrium at constant speed rpm
// at 4 C (the relation above) in the input's cell.
double SecondsToEquilibrium(float mass, float rpm, const EqRotorSpeedInput& input);

// The report the command shows: the three speeds, what the plot holds, the time estimate in
// hours and the recommendation to consider overspeeding.
std::string EqRotorSpeedReport(const EqRotorSpeedPlan& plan);
