#pragma once
// Friction-based hydrodynamic relations: the molar mass of a particle of a given frictional
// ratio f/f0 from its s, Stokes-Einstein diffusion, friction coefficients and frictional ratios,
// and the axial ratios of hydrated ellipsoids of revolution.
//
// Units and conventions as in physics.h: M in g/mol, vbar in ml/g, density in g/ml, radii in m,
// s in S, D in cm^2/s, T in degrees C, friction coefficients in g/s, eta0 = STANDARDVISCOSITY
// (Pa s), relative viscosities relative to eta0.  Guards show "<condition> in function <name>"
// (batch fits: code kFailRelationInput to the batch hook) and return 0; the D relations return
// the fallback 1e-4 cm^2/s without a message.
//
// Sphere-mass kernel: a particle with f/f0 = phi sediments with s = M (1 - v rho) / (NA f) and
// f = phi 6 pi eta r0(M, v) 1000, which solves to M = X^1.5 NA with
// X = phi 6 pi eta 1000 K(v) s 1e-13 / (1 - v rho), K(v) = (3 v 1e-6 / (4 pi))^(1/3).
//
// Globals read: VBAR, VBARRHO, RELVISCOSITY, xFrictionalRatio (where said).
// Threads: no state; any thread.

// M (double) of a particle of f/f0 = xFrictionalRatio with sedimentation coefficient s in the
// current solvent (eta0 RELVISCOSITY, buoyancy 1 - VBARRHO).  VBAR <= 0: box "VBAR <= 0 in
// function CalculateM", 0; s == 0: 0.
double CalculateM(float s);
// The same with the given f/f0.  s == 0: 0 without a box; VBAR <= 0: box "VBAR <= 0 in function
// CalculateMff02", 0.
float CalculateMff02(float s, float frictionalRatio);
// M of the compact sphere (f/f0 = 1) in a solvent of relative viscosity relVisc and density rho.
// s == 0: 0; v <= 0: box "vbar <= 0 in function CalculateMassFromSedcoeffSphere", 0.
float CalculateMassFromSedcoeffSphere(float s, float relVisc, float vbar, float density);
// Stokes radius (m) of a particle of f/f0 = xFrictionalRatio with s20,w in water at 20 C:
// phi r0(M, v20).  v20 <= 0: box "vbar20 <= 0 in function S20ToStokesRadius", 0.
float S20ToStokesRadius(float s20w, float vbar20);

// Stokes-Einstein: D = T kB 1e4 / (6 pi eta0 RELVISCOSITY r), r in m; 0 for r <= 0.
float DFromStokesRadius(float radius, float temperatureC);
float StokesEinsteinD(float radius, float temperatureC);  // the same relation
// D of the particle of molar mass M with f/f0 = xFrictionalRatio (DFromM) or the given f/f0,
// r0 from VBAR.  M == 0 or a zero denominator: 1e-4.
float DFromM(float mass, float temperatureC);
float DFromMff0(float mass, float temperatureC, float frictionalRatio);

// Friction coefficient (g/s) implied by M and s: (1 - v rho) (M / NA) / (s 1e-13); s == 0: 0.
float FrictionFromMS(float mass, float s, float vbar, float density);
// Friction coefficient (g/s) of the compact sphere: 6 pi eta0 RELVISCOSITY r0(M, v) 1000;
// 0 for M <= 0 or v <= 0.
float F0FromM(float mass, float vbar);
// f/f0 from M and s at relative viscosity relVisc (RELVISCOSITY is not touched).
// M == 0 or v == 0: 0.
float FrictionalRatioFromMS(float mass, float s, float vbar, float density, float relVisc);
// s of the compact sphere of M in the given solvent; 0 after the box of CalculateRadius.
float SFromMSphere(float mass, float vbar, float temperatureC, float density, float relVisc);
// D of the particle of molar mass M and sedimentation coefficient s: T kB 1e4 / (r0 f/f0 6 pi
// eta0 relVisc).  No guard.
float DFromMSFriction(float mass, float s, float vbar, float temperatureC, float density, float relVisc);

// Axial ratio a/b of the hydrated oblate or prolate ellipsoid of frictional ratio f/f0: the
// swelling q = (v + h rho) / v leaves g = f/f0 / q^(1/3) - 1 for the shape; g <= 0 gives 0,
// otherwise a polynomial in g and sqrt(g) fitted to Perrin's relations.  q <= 0: box
// "(vbar+hydration*density)/vbar <= 0 in function CalculateOblateRatio" (resp. Prolate), 0.
float CalculateOblateRatio(float frictionalRatio, float vbar, float hydration, float density);
float CalculateProlateRatio(float frictionalRatio, float vbar, float hydration, float density);
// The same with f/f0 = FrictionalRatioFromMS(M, s, v, rho, relVisc).
float CalculateOblateRatioFromMS(float mass, float s, float vbar, float hydration, float density,
                                 float relVisc);
float CalculateProlateRatioFromMS(float mass, float s, float vbar, float hydration, float density,
                                  float relVisc);
