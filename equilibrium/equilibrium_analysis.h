#pragma once
// The equilibrium analysis (models 284 and 523): a set of sedimentation-equilibrium scans, taken
// at one or several rotor speeds and temperatures, fitted with the ideal single-species profile of
// one buoyant molar mass.  Every scan i gets its own non-negative amplitude x_i; the time-invariant
// noise TI(r) (one offset per radius, shared by all scans) and the radially invariant noise RI_i
// (one offset per scan) are eliminated algebraically:
//   data_i(r) = x_i exp(Mb omega_i^2 (r^2 - r_m^2) / (2 R (T_i + 273.15))) + RI_i + TI(r),
// r_m = (Meniscus + Bottom) / 2, omega_i = rpm_i 2 pi / 60, R = 8.314472e7 erg/(mol K).
// Run solves the linear part for the current buoyant mass; Fit varies the molar mass (or D) of
// component 1 by a restarted Nelder-Mead simplex on the rmsd of Run.
//
// The linear algebra uses the continuous distributions' blocks (kernel_storage.h) with one
// variable per scan: the kernel of scan i in ppMCDKernel[i][i] on the common grid (the normal
// equations evaluate the fit range and one point beyond each end; the curves the rest), its mean
// over the fit range in
// ppRIKernelMean[i][i], the data means in pRIDataMean, pTIDataMean and xDataMean, the normal
// equations in ppNeqMatrix (copied into ppNeqRegMatrix for NNLS), pNeqRhs, pMCDSolution and
// xSumSqData.  Centring of data and kernels happens on the fly; the loaded scans and their grid
// signals are only read.
//
// Results: the amplitudes (pMCDSolution), pTINoise, pRINoise, the fitted curves ppScanFit and the
// species curves ppScanSpeciesSignal of every scan, xRmsd, baseline 0 (fit entry 15, xBaseline),
// bFitAvailable.  Run leaves nMCDGridPoints = xMCDResolution = nScans and bEquilibriumAnalysis
// set; without time-invariant noise pTINoise is 0 and each scan has its own offset only.
//
// Messages (platform::MessageBox, empty caption unless said), each before anything changes:
// "set Meniscus and Bottom first" (either 0), "Meniscus must lie below Bottom" and, with component
// 1 given by D and s, "D of component 1 is 0: no buoyant molar mass" (not repeated inside a fit,
// where such a vertex only gets rmsd 1e10).
//
// Status lines of the fit (platform::ShowStatusText) at (10, 70), (10, 90), (10, 110).
// Thread: GUI thread; the fit polls the keyboard at every evaluation.

#include <string>
#include <vector>

#include "scandata/scan_set_view.h"

// Status of Run.
enum EqAnalysisStatus : int {
  kEqAnalysisOk = 0,
  kEqAnalysisNothing = 1,     // no scans or no usable grid: nothing done, no message
  kEqAnalysisRefused = 2,     // one of the messages above: nothing allocated or changed
  kEqAnalysisNoMemory = 3,    // the blocks could not be had (the allocator's message)
  kEqAnalysisNnlsFailed = 4,  // amplitudes 0, xRmsd = 1e10
};

// What a Run or Fit of the analysis works on: a value its command builds once from the stored
// state (EqAnalysisSettingsFromGlobals) and the engine reads instead of the globals; the engine
// writes back only its results (and switches the stored time-invariant noise box off where the
// scans cannot determine it, as said below).
struct EqAnalysisSettings {
  float meniscus = 0, bottom = 0;  // cm: refusals, and the reference radius at their midpoint
  // An evaluation of Fit: the blocks as they are, no allocation, no curves, no messages.
  bool fitEvaluation = false;
  ScanSetView scans;  // the loaded scans (headers: speeds, temperatures, cells; radii, signal)
};
EqAnalysisSettings EqAnalysisSettingsFromGlobals();

// Run.  The command's form refuses (the messages above) on the stored state as it stands, then
// unpacks the fit vector into it (CopyFitVectorToParams, the time-invariant noise box kept) and
// runs on the settings read from it.  Outside a fit's
// evaluation the Run makes the blocks, solves, computes the curves and releases the blocks again;
// as an evaluation it runs on the blocks as they are (kEqAnalysisNoMemory when they do not exist).
int RunEquilibriumAnalysis();
int RunEquilibriumAnalysis(const EqAnalysisSettings& settings);
// Run on the blocks as they are, as an evaluation of Fit does, on the stored state's settings.
int RunEquilibriumAnalysisInPlace();
// The amplitudes x_i of the last solution [1..nScans] (element 0 unused), kept after the blocks
// are released; empty before the first solution.
const std::vector<double>& EqAnalysisAmplitudes();

// Fit: component 1's M (or D) floated when fit-vector entry 1 is flagged 1; otherwise the blocks
// are released at once and no parameter and no curve changes.  After the restarted simplex a
// golden-section search takes the parameter to the least rmsd (to 1e-4 of its value), so that the
// end does not depend on the start; the parameter's 1 sigma then comes from the curvature of the
// sum of squares of the scans' measured points (not of the common grid's interpolated values) and
// their residual variance (LastEqFitResult, and the line of the fit report szModelFitReport).  A
// key press ends the fit after the current simplex with the best parameter found set and its
// curves computed.  Returns 0, or 1 when nothing was fitted (refused, not flagged, no memory).
int FitEquilibriumAnalysis();  // on EqAnalysisSettingsFromGlobals()
int FitEquilibriumAnalysis(const EqAnalysisSettings& settings);

// The end of the last Fit: the parameter (M in g/mol, or D in 1e-7 cm^2/s), its 1 sigma (0 when
// the rmsd shows no minimum there or the measured points leave no degree of freedom), the rmsd (of
// the common grid, as the fit minimizes it), and whether time-invariant noise was fitted.
struct EqFitResult {
  double parameter = 0, sigma = 0, rmsd = 0;
  bool timeInvariantNoise = false;
};
const EqFitResult& LastEqFitResult();

// Time-invariant noise follows blocalFitTimeIndepNoise (the parameter dialog's box), where the
// scans can determine it: at least two scans at different rotor speeds or of different cells.
// Elsewhere it would take up the profile itself (one scan: rmsd 0 at every mass), so Run and Fit
// switch it off with the message "<why> - fitted without it".  False with *why when they cannot.
bool EqTimeInvariantNoiseDeterminable(std::string* why);  // of the loaded scans
bool EqTimeInvariantNoiseDeterminable(const ScanSetView& scans, std::string* why);

// The blocks for nScans variables on the common grid; false (the kernel block released again)
// when either cannot be had.
bool AllocEquilibriumAnalysis();
// The fitted curves and noise of the last solution (ComputeEqFitCurves), then both blocks
// released and bFitAvailable set.  ComputeEqFitCurves: RI_i = data mean_i - x_i kernel mean_i;
// TI(r) = grid mean(r) - overall mean - sum_j (K_j(r) - kernel mean_j) x_j / n at every grid
// point, the points just outside the fit range replaced by the linear extrapolation of its two end
// points; each scan's curve TI + RI_i + x_i K_i interpolated onto its own radii, and its species
// curve K_i.  Beyond the fit range the kernels are evaluated for the curves, so that they show the
// model there as well.
void FreeEquilibriumAnalysis();  // on EqAnalysisSettingsFromGlobals()
void FreeEquilibriumAnalysis(const EqAnalysisSettings& settings);
void ComputeEqFitCurves();
void ComputeEqFitCurves(const EqAnalysisSettings& settings);

// exp(Mb omega^2 / (2 R (T + 273.15)) (r^2 - r0^2)) with omega = rpm 2 pi / 60, R = 8.314472e7
// erg/(mol K); r, r0 in cm, Mb in g/mol, T in deg C; the exponent is capped at 80 so that a stored
// single-precision kernel never overflows.
double EquilibriumExponential(double r, double buoyantMass, double rpm, double temperatureC, double r0);

// The normal equations of the amplitudes with both noises eliminated, from the kernels and grid
// signals in place, and the rmsd sqrt((S - 2 x.b + x'Ax) / (N nScans)) of a solution x (a rounding
// below 0 taken as 0).
void BuildEqNormalEquations();
double EqRmsdFromNormalEquations();

// The three status lines: "s%d, step #%d        " (nFitStepCount, nFitEvalCount),
// "sosq=%e             " (xRmsd), "buoyant molar mass = %.0f        " (component 1 at the
// temperature of the last scan).
void ShowEquilibriumFitStatus();
// The buoyant molar mass (g/mol) of component 1 at temperature T (deg C): M (1 - VBARRHO), or
// s 1e-6 8.31451e7 (T + 273.15) / D in the D-and-s mode (not finite for D = 0).
double EqComponentBuoyantMass(double temperatureC);

// The fit's parameter access: 1 when fit-vector entry 1 is flagged 1 (then, with a vertex, its
// element 1 = pMorD[1], also written into entry 1), else 0.  Set writes element 1 into entry 1 and
// pMorD[1] (nothing when the flag is not 1).
int GetEqFitParams(int n, float* vertex);
void SetEqFitParams(const float* vertex);
// The objective of the simplex: the rmsd of Run at the vertex (1e10 after a key press, which
// ends the fit, or when Run produced none).
float EqFitObjective(float* vertex);  // an evaluation on the stored state's settings
float EqFitObjective(float* vertex, const EqAnalysisSettings& evaluation);
