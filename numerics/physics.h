#pragma once
// Closed-form relations between molar mass, partial specific volume, radius, sedimentation and
// diffusion coefficient (Svedberg equation), and the conversions of s to and from standard
// conditions (water at 20 C).  Friction-based relations (Stokes-Einstein, frictional ratios,
// ellipsoids) are in hydrodynamics.h.
//
// Units: M in g/mol, vbar in ml/g, density in g/ml, radii in m, s in S, D in cm^2/s, T in degrees
// C (absolute temperature T + 273.15), viscosities in Pa s (eta0 = STANDARDVISCOSITY).  The gas
// constant of these relations is 8.31451e7 erg/(mol K).  Arguments and results are single
// precision (computed in double), except where a routine says double.
//
// Invalid input: a routine with a guard shows the error box "<condition> in function <name>"
// (batch fits: code kFailRelationInput to the batch hook, numerics/globals.h) and returns 0;
// unguarded arithmetic returns what it gives (a zero denominator: an infinity).
//
// Globals read: VBAR, VBARRHO, fBufferDensity, RELVISCOSITY, the mass-relation coefficients.
// Threads: no state; any thread (the boxes go through ErrorBox).

// Radius (m) of the compact sphere of molar mass M and partial specific volume v:
// (3 c / (4 pi))^(1/3), c = v (M / NA) 1e-6 m^3; 0 when c <= 0.
// M == 0 or v == 0: box "(mass == 0)||(vbar== 0) in function CalculateRadius", 0.
float CalculateRadius(float mass, float vbar);
// Molar mass of a sphere of radius r (m): 4/3 pi (100 r)^3 / v NA; 0 for r <= 0 or v <= 0.
float MassFromRadius(float radius, float vbar);

// Svedberg equation with the buoyancy factor 1 - VBARRHO, T in C.
// s = (1 - VBARRHO) 1e13 M D / (R T).  No guard.
float SFromMD(float mass, float d, float temperatureC);
// M = s 1e-13 R T / (D (1 - VBARRHO)); 0 for D <= 0.
float MFromSD(float s, float d, float temperatureC);
// D = |s 1e-13 R T / (M (1 - VBARRHO))|; 1e-4 (no box) when M == 0 or s == 0, so that kernels
// built from it stay finite.
float DFromMS(float mass, float s, float temperatureC);

// s in a solvent of viscosity eta (Pa s), density rho, for a solute of vbar v (v20 at 20 C in
// water) to standard conditions: s (1 - v20 rho0) eta / ((1 - v rho) eta0), and back.
float ConvertSToS20w(float s, float eta, float density, float vbar, float vbar20);
float ConvertS20wToS(float s20w, float eta, float density, float vbar, float vbar20);
// The same for the current solvent: eta = eta0 RELVISCOSITY, rho = fBufferDensity, v = v20 = VBAR.
float S20wFromS(float s);
float SFromS20w(float s20w);

// Fixed mass relations of the c(M) models.
// s = xSofMCoeffA M^xSofMCoeffB; M == 0: box "mass == 0 in function SFromM", 0.
float SFromM(float mass);
// vbar = xVbarMOffset + xVbarMIncrement (M / 10^nVbarMScale)^(1/3);
// M == 0: box "mass == 0 in function VbarFromMass", 0.
double VbarFromMass(float mass);

// Scaling law s = ks M^bs of the c(s) model with a general scaling law, and its inverse.  The
// coefficients (xScalingKs, xScalingBs) belong to the model parameters: the caller passes them.
float SFromMPowerLaw(float mass, float ks, float bs);
float MFromSPowerLaw(float s, float ks, float bs);

namespace numerics_detail {
// Guard report shared by the relations.
void RelationGuard(const char* message);
}  // namespace numerics_detail
