/*
 * Turns a mass range and a cell geometry into three rotor speeds, their equilibrium profiles and a
 * waiting time. EstimateEqRotorSpeeds checks the input first, since the speed formula takes a root
 * and divides by the mass, the buoyancy and the cell span. It then picks the speeds, evaluates
 * UnitLoadingEqConcentration at each radius and takes the slower mass from SecondsToEquilibrium.
 * The buoyancy comes from globals at each call, so these must not change while a plan is being
 * made. EqRotorSpeedReport only words a finished plan.
 */
#include "equilibrium/eq_rotor_speeds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/physics.h"

namespace {

constexpr double kTwoRPerKelvin = 1.662902e8;             // 2R, erg/(mol K)
constexpr double kRadPerSecPerRpm = 0.10471975511965977;  // 2 pi / 60
constexpr double kBottomToMeniscusRatioHigh = 5;          // first speed, highest mass
constexpr double kBottomToMeniscusRatioLow = 10;          // second speed, lowest mass
constexpr double kDepletionLevel = 0.01;                  // of the loading concentration, at the meniscus
constexpr double kSphereViscosityFactor = 1.6;
constexpr double kGlobularFrictionalRatio = 1.3;

// At 4 C this is 1.662902e8 * 277.15, about 4.609e10 erg/mol.
double TwoRT() { return kTwoRPerKelvin * (kEqSpeedTemperatureC + 273.15); }

double Buoyancy() { return 1.0 - static_cast<double>(fBufferDensity) * VBAR; }

// The radii are widened before squaring, so the difference of two close squares keeps its digits.
// The default cell gives 51.84 - 44.89 = 6.95 cm^2.
double CellSpan(const EqRotorSpeedInput& in) {
  const double m = in.meniscus, b = in.bottom;
  return b * b - m * m;
}

// a = phi M omega^2 / 2RT (1/cm^2).
double ProfileCoefficient(float mass, float rpm) {
  // Worked example: buoyancy 0.27, 50000 g/mol and 10000 rpm give omega = 1047.2 1/s and a = 0.321
  // 1/cm^2. Over the default span of 6.95 cm^2 the exponent is 2.23, so c(b)/c(m) is about 9.3.
  const double omega = rpm * kRadPerSecPerRpm;
  return Buoyancy() * mass * omega * omega / TwoRT();
}

// The speed (rpm, rounded down to a multiple of 100) at which a species of this mass has
// c(b)/c(m) = ratio.
float SpeedForRatio(double ratio, float mass, const EqRotorSpeedInput& in) {
  // Solves ln(ratio) = a (b^2 - m^2) for omega. For ratio 5, buoyancy 0.27, 50000 g/mol and the
  // default cell, omega is about 889 1/s or 8490 rpm, which is rounded down to 8400. A mass so
  // large that it needs less than 100 rpm gives 0.
  const double omega = std::sqrt(std::log(ratio) * TwoRT() / (Buoyancy() * CellSpan(in) * mass));
  return static_cast<float>(std::floor(omega / kRadPerSecPerRpm / 100.0) * 100.0);
}

// The first multiple of 1000 rpm up to 60000 rpm at which the lowest mass keeps at most 1% of its
// loading concentration at the meniscus; 0 when none does.
float DepletionSpeed(const EqRotorSpeedInput& in) {
  // The meniscus concentration falls as the speed rises, so the first hit is the lowest speed that
  // qualifies. With u = a (b^2 - m^2) it equals u / (exp(u) - 1), which drops to 0.01 near u =
  // 6.5. For buoyancy 0.27, 50000 g/mol and the default cell, 17000 rpm just misses and 18000 rpm
  // is returned.
  for (int i = 1; i <= 60; ++i) {
    const float rpm = 1000.0f * static_cast<float>(i);
    const double a = ProfileCoefficient(in.massLow, rpm);
    if (UnitLoadingEqConcentration(a, in.meniscus, in.meniscus, in.bottom) <= kDepletionLevel) return rpm;
  }
  return 0.0f;
}

// ln(cosh(z) + 1) = ln 2 + 2 ln cosh(z / 2), with ln cosh(y) = |y| + log1p(exp(-2|y|)) - ln 2:
// finite for any z.
double LogCoshPlusOne(double z) {
  // Calling cosh directly would overflow a double for arguments beyond about 710. At z = 0 the sum
  // reduces to ln 2, as it should.
  const double y = std::fabs(z / 2);
  return std::log(2.0) + 2.0 * (y + std::log1p(std::exp(-2.0 * y)) - std::log(2.0));
}

// The format must hold exactly one conversion for a double. Text beyond 255 characters would be
// cut.
void Format(std::string& out, const char* format, double value) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, value);
  out += buffer;
}

}  // namespace

// A NaN fails the comparison and is refused like a mass of zero or less.
int CheckEqSpeedMass(float mass, bool lowest) {
  if (mass > 0) return kEqSpeedOk;
  return lowest ? kEqSpeedLowMassNotPositive : kEqSpeedHighMassNotPositive;
}

// The negated comparisons also refuse NaN, which a plain test for <= 0 would let through.
int CheckEqSpeedCell(float meniscus, float bottom) {
  if (!(meniscus > 0)) return kEqSpeedMeniscusNotPositive;
  if (!(bottom > meniscus)) return kEqSpeedBottomNotBeyondMeniscus;
  return kEqSpeedOk;
}

int CheckEqSpeedBuoyancy() { return Buoyancy() > 0 ? kEqSpeedOk : kEqSpeedNoBuoyancy; }

// Each test relies on kEqSpeedOk being 0. The solvent comes first because no change of masses or
// radii can cure it.
int CheckEqRotorSpeedInput(const EqRotorSpeedInput& in) {
  if (int s = CheckEqSpeedBuoyancy()) return s;
  if (int s = CheckEqSpeedMass(in.massLow, true)) return s;
  if (int s = CheckEqSpeedMass(in.massHigh, false)) return s;
  return CheckEqSpeedCell(in.meniscus, in.bottom);
}

std::string EqRotorSpeedRefusal(int status, const EqRotorSpeedInput& in) {
  char text[400];
  switch (status) {
    case kEqSpeedLowMassNotPositive:
    case kEqSpeedHighMassNotPositive:
      std::snprintf(text, sizeof text,
                    "%s Mw of interest of %g Da is not a molar mass:\nplease enter a mass above 0",
                    status == kEqSpeedLowMassNotPositive ? "lowest" : "highest",
                    static_cast<double>(status == kEqSpeedLowMassNotPositive ? in.massLow : in.massHigh));
      return text;
    case kEqSpeedMeniscusNotPositive:
      std::snprintf(text, sizeof text,
                    "meniscus at %g cm is not a radius in the rotor:\nplease enter a radius above 0",
                    static_cast<double>(in.meniscus));
      return text;
    case kEqSpeedBottomNotBeyondMeniscus:
      std::snprintf(
          text, sizeof text,
          "bottom at %g cm is not beyond the meniscus at %g cm:\nno solution column to bring to equilibrium",
          static_cast<double>(in.bottom), static_cast<double>(in.meniscus));
      return text;
    case kEqSpeedNoBuoyancy:
      std::snprintf(text, sizeof text,
                    "buoyancy factor 1 - vbar*rho = %g (vbar %g ml/g, density %g g/ml):\nthe solute does not "
                    "sediment, there are no equilibrium speeds to plan",
                    Buoyancy(), static_cast<double>(VBAR), static_cast<double>(fBufferDensity));
      return text;
    default:
      return "";
  }
}

double UnitLoadingEqConcentration(double a, double r, double meniscus, double bottom) {
  const double span = bottom * bottom - meniscus * meniscus;
  const double u = a * span;  // ln c(b)/c(m)
  // u is 0 at rest, as for a third speed of 0 when no speed depletes the meniscus. The profile is
  // then flat, and the quotients below would be 0 / 0.
  if (u == 0) return 1.0;
  // Relative to the cell's largest exponent: at the bottom for a sedimenting species, at the
  // meniscus for a floating one.  The normalisation u / (1 - exp(-|u|)) then never overflows.
  if (u > 0) return std::exp(a * (r * r - bottom * bottom)) * u / -std::expm1(-u);
  // Here u and expm1(u) are both negative, so the quotient is positive. In either branch expm1
  // keeps the digits that 1 - exp would lose when u is small.
  return std::exp(a * (r * r - meniscus * meniscus)) * u / std::expm1(u);
}

double SecondsToEquilibrium(float mass, float rpm, const EqRotorSpeedInput& in) {
  const float s = static_cast<float>(SFromMSphere(mass, VBAR, kEqSpeedTemperatureC, fBufferDensity,
                                                  static_cast<float>(kSphereViscosityFactor)) /
                                     kGlobularFrictionalRatio);
  const double d = DFromMS(mass, s, kEqSpeedTemperatureC);
  // 1/alpha = phi M omega^2 (b^2 - m^2) / 2RT = ln c(b)/c(m) at equilibrium; 0 at rest.
  const double inverseAlpha = ProfileCoefficient(mass, rpm) * CellSpan(in);
  // From here on b is the dimensionless B of the time formula, not the bottom radius.
  const double pi2 = PI * PI;
  const double b = 1.0 + inverseAlpha * inverseAlpha / (4.0 * pi2);
  const double column = static_cast<double>(in.bottom) - in.meniscus;
  // The subtraction divides by cosh + 1 inside the logarithm without forming the cosh. The result
  // is negative, hence the leading minus in the return: at rest it is ln(0.0247) - ln 2, about
  // -4.4.
  const double logTerm = std::log(0.01 * pi2 * b * b / 4.0) - LogCoshPlusOne(inverseAlpha / 2.0);
  return -column * column / (pi2 * d * b) * logTerm;
}

int EstimateEqRotorSpeeds(const EqRotorSpeedInput& in, EqRotorSpeedPlan* plan) {
  if (int status = CheckEqRotorSpeedInput(in)) return status;
  // The plan is built in a local copy and handed over at the end, so a refused input leaves the
  // caller's plan untouched.
  EqRotorSpeedPlan p;
  p.input = in;
  p.rpm[0] = SpeedForRatio(kBottomToMeniscusRatioHigh, in.massHigh, in);
  p.rpm[1] = SpeedForRatio(kBottomToMeniscusRatioLow, in.massLow, in);
  p.rpm[2] = DepletionSpeed(in);

  const double m = in.meniscus, b = in.bottom;
  for (int j = 0; j < kEqSpeedPoints; ++j) {
    // The profiles at the radii as stored, so that each plotted point lies on its curve.
    p.radii[j] = static_cast<float>(std::min(b, m + j * (b - m) / (kEqSpeedPoints - 1)));
    const double r = p.radii[j];
    // One pass per speed fills three curves: k for the highest mass, 3 + k for the lowest and 6 +
    // k for their average.
    for (int k = 0; k < 3; ++k) {
      const double high = UnitLoadingEqConcentration(ProfileCoefficient(in.massHigh, p.rpm[k]), r, m, b);
      const double low = UnitLoadingEqConcentration(ProfileCoefficient(in.massLow, p.rpm[k]), r, m, b);
      p.profiles[k][j] = static_cast<float>(high);
      p.profiles[3 + k][j] = static_cast<float>(low);
      p.profiles[6 + k][j] = static_cast<float>((high + low) / 2);
    }
  }

  // Both masses are timed at the first speed, and the slower one sets the estimate.
  const double seconds = std::max(SecondsToEquilibrium(in.massLow, p.rpm[0], in),
                                  SecondsToEquilibrium(in.massHigh, p.rpm[0], in));
  p.hours = static_cast<float>(seconds / 3600.0);
  *plan = p;
  return kEqSpeedOk;
}

// The ratios printed are the targets 5 and 10, not those at the rounded speeds: 8400 rpm in place
// of 8490 gives about 4.8. The 4 C in the text is fixed wording and has to follow any change of
// kEqSpeedTemperatureC.
std::string EqRotorSpeedReport(const EqRotorSpeedPlan& plan) {
  std::string text;
  Format(text, "first rotor speed of %.0f rpm brings highest Mw in c(b)/c(m) = ", plan.rpm[0]);
  Format(text, "%.1f", kBottomToMeniscusRatioHigh);
  Format(text, "\nsecond rotor speed of %.0f rpm brings lowest Mw in c(b)/c(m) = ", plan.rpm[1]);
  Format(text, "%.1f", kBottomToMeniscusRatioLow);
  Format(text, "\nthird rotor speed of %.0f rpm brings lowest Mw close to meniscus depletion", plan.rpm[2]);
  text +=
      "\n\nWhat we see in the plot are the distributions for the lowest Mw (blue),\nthe highest Mw (red), "
      "and the "
      "average (black)\n(all normalized to unit loading concentration).";
  Format(text,
         "\n\nAt 4C, moderately globular proteins would need at least %.0f h to reach the first equilibrium "
         "at a "
         "constant rotor speed",
         plan.hours);
  text +=
      "\n\nConsider smart overspeeding (Minimize Time to Equilibrium): a rotor speed profile that starts "
      "above "
      "the final speed reaches the same equilibrium in a fraction of this time.";
  return text;
}
