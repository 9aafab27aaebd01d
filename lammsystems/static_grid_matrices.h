#pragma once
// The banded finite-element system of the global static-grid solver (static_grid_solver.h):
// M dc/dt = K c with M_ji = integral r phi_i phi_j and K_ji = omega^2 s S_ji - D T_ji (row j,
// column i; S and T the sedimentation and diffusion integrals of static_grid_integrals.h), its
// Crank-Nicolson step matrices and the band solves that keep their factors.
//
// Bands (lamm/globals.h), rows 1..e of the active end e: M in pLammMassSub/Diag/Super, K in
// pLammTransportSub/Diag/Super, the implicit side M - dt/2 K in pLammLeftSub/Diag/Super, the
// explicit side M + dt/2 K in pLammRightSub/Diag/Super; row j holds the coefficients of c_(j-1),
// c_j, c_(j+1); the lower entry of row 1 and the upper entry of row e are 0.  The kept factors
// are in pLammTridagWork (gamma) and pLammTridagWork2 (pivots), lammsystems/band_entries.h.
//
// Reads xCurrentS, xCurrentD, xCurrentRpm, bNonUniformStaticGrid, bInhomogeneousSolvent
// with the local factors, bBackDiffusionNegligible (the bottom's back-diffusion shut off) and the
// special-geometry flags.  Thread: GUI thread.

// The assembly markers: the last row of the current bands, the end of the last full assembly, the
// bands changed since the last factorisation, and the rate omega^2 s (1/s) of the plateau, which a
// sector assembly renews while the rotor's acceleration is simulated (rampOmega; the forms without
// it: bRampOmega).
struct StaticGridBands {
  int assembledEnd = 0;
  int largestAssembledEnd = 0;
  bool changed = true;
  double omega2s = 0;
};
StaticGridBands& StaticGridBandState();

// omega^2 s (1/s) for rpm and s (S).
double SedimentationRate(double rpm, double s);

// M and K of rows 1..min(e, n), sector geometry: on the uniform grid of a homogeneous solvent the
// closed forms on h = (Bottom - Meniscus)/(n - 1), else the element integrals (with the local
// factors in an inhomogeneous solvent); with bBackDiffusionNegligible, row e's lower entry of K
// gains D q and its diagonal loses D q + omega^2 s p.
void AssembleClaverieMatrices(int e, bool rampOmega);
void AssembleClaverieMatrices(int e);
// Brings the bands to the active end e, recomputing only the rows whose form changes (a full
// assembly when e lies beyond the largest assembled end).
void ReassembleClaverieEnd(int e, bool rampOmega);
void ReassembleClaverieEnd(int e);
// M and K of rows 1..n for the special geometries (speed factor omega^2 s, or s 1e-4 cm/s for
// electrophoresis); returns n.
int AssembleSpecialGeometryMatrices(bool rampOmega);
int AssembleSpecialGeometryMatrices();
// Implicit and explicit step bands of rows 1..min(e, n).
void BuildStepMatrices(double dt, int e);
// out = band x over rows 1..e; with first > 3 the rows 1..first - 2 give 0.
void TridiagMultiply(const double* lower, const double* diag, const double* upper, const double* x,
                     double* out, int e, int first = 1);
