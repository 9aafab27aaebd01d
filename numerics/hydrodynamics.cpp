/*
 * Relates s, M, D and friction for compact spheres and for particles of a given frictional ratio,
 * and turns frictional ratios into axial ratios. The routes from s to M check vbar and then share
 * one kernel, differing in where f/f0, viscosity and buoyancy come from. The routes from M go
 * through CalculateRadius to a friction coefficient or to D, and f/f0 from M and s feeds the axial
 * ratios. Solvent globals are read here but not assigned.
 */
#include "numerics/hydrodynamics.h"

#include <cmath>

#include "numerics/globals.h"
#include "numerics/physics.h"

using numerics_detail::RelationGuard;

namespace {

double Kelvin(float temperatureC) { return static_cast<double>(temperatureC) + 273.15; }

// Molar mass of a particle whose friction is phi times that of its compact sphere (eta in Pa s,
// buoyancy the factor 1 - v rho).
double SphereMassKernel(float s, double phi, double eta, double vbar, double buoyancy) {
  // The logarithm needs vbar > 0, which the callers test first. The factor 1e-6 turns ml into m^3,
  // so k times the cube root of one particle's mass in g is its sphere radius in m; vbar = 0.73
  // gives k = 0.005586.
  const double k = std::exp(std::log(3.0 * vbar * 1e-6 / (4.0 * PI)) / 3.0);
  // x is the particle mass in g to the power 2/3. The factor 1000 turns kg/s into g/s and 1e-13
  // turns S into seconds. The logarithm below needs x > 0, so s and buoyancy must have the same
  // sign; a floating particle has both negative.
  const double x = phi * 6.0 * PI * eta * 1000.0 * k * (s * 1e-13) / buoyancy;
  if (x == 0) return 0.0;
  return std::exp(1.5 * std::log(x)) * AVOGADRO;
}

// The factor 1e4 turns m^2/s into cm^2/s. The radius must not be zero; both callers return before
// this call for a radius <= 0.
double StokesD(double temperatureK, double eta, double radius) {
  return temperatureK * BOLTZMANN * 1e4 / (6.0 * PI * eta * radius);
}

double F0AtViscosity(float mass, float vbar, double relVisc) {
  // Tested before CalculateRadius is called, so a mass or vbar that is not positive gives 0 here
  // without reaching that function.
  if (mass <= 0 || vbar <= 0) return 0.0;
  return 6.0 * PI * STANDARDVISCOSITY * relVisc * CalculateRadius(mass, vbar) * 1000.0;
}

// Perrin's ellipsoids, after the hydration has taken its share of f/f0.
float AxialRatio(float frictionalRatio, float vbar, float hydration, float density, bool oblate) {
  // For vbar = 0.73, hydration = 0.3 and density = 1, q = 1.03 / 0.73 = 1.411 with cube root
  // 1.1216. An f/f0 of 1.2 then leaves g = 0.0699, for an axial ratio of about 2.45 (oblate) or
  // 2.38 (prolate).
  const double q = (static_cast<double>(vbar) + static_cast<double>(hydration) * density) / vbar;
  if (q <= 0) {
    RelationGuard(oblate ? "(vbar+hydration*density)/vbar <= 0 in function CalculateOblateRatio"
                         : "(vbar+hydration*density)/vbar <= 0 in function CalculateProlateRatio");
    return 0.0f;
  }
  const double g = frictionalRatio / std::exp(std::log(q) / 3.0) - 1.0;
  // Hydration alone already accounts for f/f0, as with f/f0 = 1.1 in the same solvent (g =
  // -0.019). The 0 marks that no shape is left to compute, since both polynomials approach 1 for
  // small g, and it keeps a negative g out of the square root.
  if (g <= 0) return 0.0f;
  const double g2 = g * g, g3 = g2 * g, g4 = g3 * g, rg = std::sqrt(g);
  if (oblate)
    return static_cast<float>(1 + 3.009376 * rg + 8.413897 * g + 13.34978 * g2 - 3.18903 * g3 +
                              0.106307 * g4);
  return static_cast<float>(1 + 2.939184 * rg + 8.027775 * g + 8.55676 * g2 - 0.505951 * g3 + 0.0361508 * g4);
}

}  // namespace

double CalculateM(float s) {
  if (VBAR <= 0) {
    RelationGuard("VBAR <= 0 in function CalculateM");
    return 0.0;
  }
  if (s == 0) return 0.0;
  return SphereMassKernel(s, xFrictionalRatio, static_cast<double>(STANDARDVISCOSITY) * RELVISCOSITY, VBAR,
                          1.0 - VBARRHO);
}

float CalculateMff02(float s, float frictionalRatio) {
  // Tested before VBAR, the reverse of the order in CalculateM, so s = 0 stays silent here even
  // when VBAR <= 0.
  if (s == 0) return 0.0f;
  if (VBAR <= 0) {
    RelationGuard("VBAR <= 0 in function CalculateMff02");
    return 0.0f;
  }
  return static_cast<float>(SphereMassKernel(
      s, frictionalRatio, static_cast<double>(STANDARDVISCOSITY) * RELVISCOSITY, VBAR, 1.0 - VBARRHO));
}

float CalculateMassFromSedcoeffSphere(float s, float relVisc, float vbar, float density) {
  if (s == 0) return 0.0f;
  if (vbar <= 0) {
    RelationGuard("vbar <= 0 in function CalculateMassFromSedcoeffSphere");
    return 0.0f;
  }
  return static_cast<float>(SphereMassKernel(s, 1.0, static_cast<double>(STANDARDVISCOSITY) * relVisc, vbar,
                                             1.0 - static_cast<double>(vbar) * density));
}

float S20ToStokesRadius(float s20w, float vbar20) {
  if (vbar20 <= 0) {
    RelationGuard("vbar20 <= 0 in function S20ToStokesRadius");
    return 0.0f;
  }
  // The mass is only a stepping stone: the kernel finds M for f/f0 = xFrictionalRatio in water,
  // CalculateRadius turns it into the compact radius, and the same f/f0 scales that up to the
  // Stokes radius.
  const double mass = SphereMassKernel(s20w, xFrictionalRatio, STANDARDVISCOSITY, vbar20,
                                       1.0 - static_cast<double>(vbar20) * STANDARDDENSITY);
  return static_cast<float>(xFrictionalRatio *
                            static_cast<double>(CalculateRadius(static_cast<float>(mass), vbar20)));
}

float DFromStokesRadius(float radius, float temperatureC) {
  if (radius <= 0) return 0.0f;
  return static_cast<float>(
      StokesD(Kelvin(temperatureC), static_cast<double>(STANDARDVISCOSITY) * RELVISCOSITY, radius));
}

float StokesEinsteinD(float radius, float temperatureC) { return DFromStokesRadius(radius, temperatureC); }

float DFromMff0(float mass, float temperatureC, float frictionalRatio) {
  if (mass == 0) return 1e-4f;
  const double denominator = 6.0 * PI * STANDARDVISCOSITY * RELVISCOSITY * frictionalRatio *
                             static_cast<double>(CalculateRadius(mass, VBAR));
  // Catches a zero radius as well as a zero viscosity or frictional ratio, any of which would make
  // the division below fail.
  if (denominator == 0) return 1e-4f;
  return static_cast<float>(Kelvin(temperatureC) * BOLTZMANN * 1e4 / denominator);
}

float DFromM(float mass, float temperatureC) { return DFromMff0(mass, temperatureC, xFrictionalRatio); }

float FrictionFromMS(float mass, float s, float vbar, float density) {
  if (s == 0) return 0.0f;
  // For M = 66000, s = 4.3, vbar = 0.73 and density = 1 this is 0.27 * 66000 / NA / 4.3e-13, about
  // 6.88e-8 g/s.
  return static_cast<float>((1.0 - static_cast<double>(vbar) * density) *
                            (mass / static_cast<double>(AVOGADRO)) / (s * 1e-13));
}

float F0FromM(float mass, float vbar) { return static_cast<float>(F0AtViscosity(mass, vbar, RELVISCOSITY)); }

float FrictionalRatioFromMS(float mass, float s, float vbar, float density, float relVisc) {
  // Either zero would make f0 zero, and the quotient below divides by it.
  if (mass == 0 || vbar == 0) return 0.0f;
  // f0 at the given viscosity directly: the global RELVISCOSITY stays as it is for readers on
  // other threads.
  const float f0 = static_cast<float>(F0AtViscosity(mass, vbar, relVisc));
  return FrictionFromMS(mass, s, vbar, density) / f0;
}

float SFromMSphere(float mass, float vbar, float temperatureC, float density, float relVisc) {
  const double r0 = CalculateRadius(mass, vbar);
  if (r0 <= 0) return 0.0f;
  // tk cancels between D and RT, so apart from rounding the temperature does not change the
  // resulting s.
  const double tk = Kelvin(temperatureC);
  const double d = StokesD(tk, static_cast<double>(STANDARDVISCOSITY) * relVisc, r0);
  return static_cast<float>((1.0 - static_cast<double>(vbar) * density) * 1e13 * mass * d /
                            (RGAS * tk));
}

float DFromMSFriction(float mass, float s, float vbar, float temperatureC, float density, float relVisc) {
  // Mass, s and vbar must not be zero: the ratio would then be 0, and it stands in the denominator
  // below.
  const double ratio = FrictionalRatioFromMS(mass, s, vbar, density, relVisc);
  const double r0 = CalculateRadius(mass, vbar);
  return static_cast<float>(Kelvin(temperatureC) * BOLTZMANN * 1e4 /
                            (r0 * ratio * 6.0 * PI * STANDARDVISCOSITY * relVisc));
}

float CalculateOblateRatio(float frictionalRatio, float vbar, float hydration, float density) {
  return AxialRatio(frictionalRatio, vbar, hydration, density, true);
}

float CalculateProlateRatio(float frictionalRatio, float vbar, float hydration, float density) {
  return AxialRatio(frictionalRatio, vbar, hydration, density, false);
}

float CalculateOblateRatioFromMS(float mass, float s, float vbar, float hydration, float density,
                                 float relVisc) {
  // Density serves twice, in the buoyancy behind f/f0 and in the swelling. With a positive
  // swelling, zero mass or s gives f/f0 = 0, hence g = -1 and an axial ratio of 0.
  return CalculateOblateRatio(FrictionalRatioFromMS(mass, s, vbar, density, relVisc), vbar, hydration,
                              density);
}

float CalculateProlateRatioFromMS(float mass, float s, float vbar, float hydration, float density,
                                  float relVisc) {
  return CalculateProlateRatio(FrictionalRatioFromMS(mass, s, vbar, density, relVisc), vbar, hydration,
                               density);
}
