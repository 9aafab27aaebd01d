/*
 * Converts between molar mass, radius, sedimentation coefficient s, diffusion coefficient D and
 * partial specific volume. Some relations work from their arguments alone, while others also read
 * solvent or fit globals such as VBARRHO, RELVISCOSITY and xSofMCoeffA, so their results change
 * with those settings. Arithmetic runs mostly in double and is rounded to float on return.
 */
#include "numerics/physics.h"

#include <cmath>

#include "numerics/globals.h"

namespace numerics_detail {
void RelationGuard(const char* message) { ReportNumericsFailure(kFailRelationInput, message); }
}  // namespace numerics_detail

using numerics_detail::RelationGuard;

namespace {
double Kelvin(float temperatureC) { return static_cast<double>(temperatureC) + 273.15; }
}  // namespace

float CalculateRadius(float mass, float vbar) {
  if (mass == 0 || vbar == 0) {
    RelationGuard("(mass == 0)||(vbar== 0) in function CalculateRadius");
    return 0.0f;
  }
  // Volume of one molecule, taken from cm3 to m3 by 1e-6, so the radius is in metres. Mass 100000
  // with vbar 0.73 gives about 1.21e-25 m3 and a radius near 3.07e-9 m.
  const double c = static_cast<double>(vbar) * (mass / static_cast<double>(AVOGADRO)) * 1e-6;
  // The cube root below is taken through a logarithm, which needs a positive argument.
  if (c <= 0) return 0.0f;
  return static_cast<float>(std::exp(std::log(3.0 * c / (4.0 * PI)) / 3.0));
}

float MassFromRadius(float radius, float vbar) {
  if (radius <= 0 || vbar <= 0) return 0.0f;
  // Metres to centimetres, so that the volume divided by vbar in ml/g comes out in grams.
  const double rcm = 100.0 * radius;
  return static_cast<float>(4.0 / 3.0 * PI * rcm * rcm * rcm / vbar * AVOGADRO);
}

float SFromMD(float mass, float d, float temperatureC) {
  // 1e13 turns seconds into Svedberg units; MFromSD and DFromMS undo it with 1e-13.
  return static_cast<float>((1.0 - VBARRHO) * 1e13 * mass * d /
                            (RGAS * Kelvin(temperatureC)));
}

float MFromSD(float s, float d, float temperatureC) {
  if (d <= 0) return 0.0f;
  return static_cast<float>(s * 1e-13 * RGAS * Kelvin(temperatureC) / (d * (1.0 - VBARRHO)));
}

float DFromMS(float mass, float s, float temperatureC) {
  // Either zero would break the reciprocal below, so a fixed D is returned without a report.
  if (mass == 0 || s == 0) return 1e-4f;
  const double inverse = mass * (1.0 - VBARRHO) / (s * 1e-13 * RGAS * Kelvin(temperatureC));
  // The absolute value keeps D positive even when s and the buoyancy term 1 - VBARRHO have
  // opposite signs.
  return static_cast<float>(1.0 / std::fabs(inverse));
}

namespace {
// The products v rho are formed in single precision, as VBARRHO is: a buffer equal to water at
// 20 C then gives exactly the factor 1.
double S20wFactor(float eta, float density, float vbar, float vbar20) {
  const float vrho20 = vbar20 * STANDARDDENSITY, vrho = vbar * density;
  return (1.0 - vrho20) * eta / ((1.0 - vrho) * STANDARDVISCOSITY);
}
}  // namespace

float ConvertSToS20w(float s, float eta, float density, float vbar, float vbar20) {
  return static_cast<float>(s * S20wFactor(eta, density, vbar, vbar20));
}

float ConvertS20wToS(float s20w, float eta, float density, float vbar, float vbar20) {
  // Divides by the very factor ConvertSToS20w multiplies by, so the two stay inverse up to
  // rounding.
  return static_cast<float>(s20w / S20wFactor(eta, density, vbar, vbar20));
}

float S20wFromS(float s) {
  // RELVISCOSITY is relative to water at 20 C, hence the product; VBAR serves for both solvents.
  return ConvertSToS20w(s, STANDARDVISCOSITY * RELVISCOSITY, fBufferDensity, VBAR, VBAR);
}

float SFromS20w(float s20w) {
  return ConvertS20wToS(s20w, STANDARDVISCOSITY * RELVISCOSITY, fBufferDensity, VBAR, VBAR);
}

float SFromM(float mass) {
  if (mass == 0) {
    RelationGuard("mass == 0 in function SFromM");
    return 0.0f;
  }
  return static_cast<float>(xSofMCoeffA * std::pow(static_cast<double>(mass), xSofMCoeffB));
}

double VbarFromMass(float mass) {
  if (mass == 0) {
    RelationGuard("mass == 0 in function VbarFromMass");
    return 0.0;
  }
  const double scaled = mass / std::pow(10.0, nVbarMScale);
  // The exponential of a third of the logarithm is a cube root, so mass must be positive. With
  // nVbarMScale = 3, mass 8000 scales to 8 and adds twice xVbarMIncrement.
  return xVbarMOffset + xVbarMIncrement * std::exp(std::log(scaled) / 3.0);
}

float SFromMPowerLaw(float mass, float ks, float bs) {
  return static_cast<float>(ks * std::pow(static_cast<double>(mass), static_cast<double>(bs)));
}

float MFromSPowerLaw(float s, float ks, float bs) {
  // Inverts SFromMPowerLaw: with ks = 0.01 and bs = 0.5, mass 10000 gives s = 1, and s = 1 gives
  // 100 squared, 10000 again. Both ks and bs must be nonzero.
  return static_cast<float>(std::pow(static_cast<double>(s) / ks, 1.0 / bs));
}
