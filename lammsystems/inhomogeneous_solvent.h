#pragma once
// The inhomogeneous solvent of the global-state Lamm solvers: the local viscosity and buoyancy
// factors on the solute grid, the sedimenting co-solute's own Lamm solution stepped in lockstep with
// the solute (on lamm's CosoluteGradient, the same sub-solver the solver object uses), the mean
// factors of the solvent at 1 atm, and the readers of the coefficient files.  The laws themselves
// are lamm/solvent_laws.h.
//
// Two cases (the settings in lammsystems/globals.h): a compressible solvent (bCompressibleSolvent,
// static gradient: the density rises with the pressure of the spinning column), or a sedimenting
// co-solute (bApparentVbar with bSimulateCosolute, dynamic gradient: the solvent's density and
// viscosity follow the co-solute's local concentration, which changes with time).  Nothing here
// acts while bInhomogeneousSolvent is clear: no co-solute steps, no factor updates, no output of
// the co-solute profile, and unit mean factors.
//
// Use by a solver, within one solution:
//   1. set-up: InitLocalSolventFactors(r) with the solute grid r[1..nLammGrid]; then, with
//      bSimulateCosolute, InitCosoluteGradient() - on false the solution must not run (the message
//      is shown and nLammError set);
//   2. before every solute step: xCosoluteTime = xLammTime;
//   3. after the step: StepCosoluteGradient(); then UpdateLocalSolventFactors(r) and the solver
//      rebuilds its matrices from the new factors.
//
// Units: radius cm, co-solute concentration M, s in S, D in cm^2/s, density g/ml, viscosity Pa s,
// compressibility 1/MPa, rotor speed rpm.  Arrays 1-based.
//
// Thread: GUI thread, like every global-state solver; one solution at a time.

class CosoluteGradient;

// Sets up the co-solute: its arrays for nCosoluteGrid points on the uniform grid from Meniscus to
// Bottom (pCosoluteRadius), the profile xCosoluteLoadingConc (0 within xZoneParam of the meniscus in
// zone centrifugation), a non-ideal co-solute's tables (ReadNonIdealTables) and node coefficients,
// the clock at 0 and the first step factorising anew.  Without bInhomogeneousSolvent nothing is set
// up and true is returned.  False when it cannot be set up (fewer than 2 points: the count is 0
// until the dialog has run; or no memory): "the co-solute gradient needs at least 2 grid points"
// or "not enough memory for the co-solute gradient" in the error box, nLammError = 1, and nothing
// left to step.
bool InitCosoluteGradient();

// Advances the co-solute from xCosoluteTime to xLammTime (xCosoluteDt; xCosolutePrevDt keeps the
// previous length); a zero-length step changes nothing.  While the rotor accelerates (rampOmega,
// without it bRampOmega, and bAccelerating) xCurrentRpm becomes StepOmegaGlobal over the step and the
// factorisation is made anew; otherwise it is kept while the length and speed stay.  A zero pivot shows
// "Error 1 in tridag" or "Error 2 in tridag", sets nLammError and leaves the profile of the step's start.
// Nothing without a set-up co-solute or without bInhomogeneousSolvent.  Afterwards xCosoluteTime
// = xLammTime.
void StepCosoluteGradient(bool rampOmega);
void StepCosoluteGradient();

// The co-solute set up by InitCosoluteGradient, null when none is (for the output and the tests).
const CosoluteGradient* GlobalCosoluteGradient();

// Makes the four local-factor arrays for nLammGrid points (anew when the size changed) and fills
// them for radii r[1..nLammGrid]: compressible solvent: viscosity factor 1/xSolventRelViscosity,
// buoyancy factor (1 - VBAR rho_i)/(1 - VBAR STANDARDDENSITY) with rho_i the compressed density of
// xSolventDensity1atm; co-solute (bApparentVbar): the solvent at xCosoluteLoadingConc, with
// bAddH2OCompressibility plus water's compression, and xApparentVbar in the buoyancy; otherwise, or
// without bInhomogeneousSolvent, both factors 1.
void InitLocalSolventFactors(const double* r);

// With bInhomogeneousSolvent, bApparentVbar, bSimulateCosolute, a set-up co-solute and factor
// arrays of nLammGrid points: the co-solute profile interpolated linearly onto r (every point is
// written, from 2 co-solute points on) and the factors of the local solvent.
void UpdateLocalSolventFactors(const double* r);

// x times the mean factors of the solvent at 1 atm (at c0 for the co-solute):
// compressible: x (1 - VBAR xSolventDensity1atm)/(1 - VBAR STANDARDDENSITY)/xSolventRelViscosity;
// co-solute: the same with xApparentVbar in the numerator; otherwise (or with the model off) x.
double ScaleByMeanSolventFactors(double x);

// The solvent at co-solute molarity c with the loaded coefficient vectors (water at 20 C without).
double CosoluteViscosity(double c);  // Pa s
double CosoluteDensity(double c);    // g/ml

// out[1..nLammGrid] = the density of a solvent of density rho0 at 1 atm and compressibility kappa
// (1/MPa) at radii r, under the pressure at the rotor speed of scan 1's header (0 without scans).
void CompressedSolventDensity(double* out, const double* r, double rho0, double kappa);

// Empties pNonidealSCoeffs and pNonidealDCoeffs; unless bCsClCosolute is set, reads them (in
// double) from szSnonidFile and szDnonidFile.  A file that cannot be opened leaves its vector
// empty after "\nAttention: could not open <path>".
void ReadNonIdealTables();
// The same with the CsCl choice of the caller: the concentration-dependent solvers pass their
// macromolecule's own (bNonidealCsClActive), never the co-solute's.
void ReadNonIdealTables(bool csclLaws);
