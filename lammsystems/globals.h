#pragma once
// Globals of the interacting and non-ideal systems: the model flags of the families that the
// global Lamm solvers simulate (self-association, non-ideal sedimentation, A + B <-> AB, the
// special geometries), their parameters, the inhomogeneous-solvent switches and the buffer
// mismatch.  Defined in lammsystems/globals.cpp.  The comment after a declaration gives the value
// at program start.
//
// Units: s in S, M in g/mol, D in 1e-7 cm^2/s while a model holds it (the solvers convert in
// place to cm^2/s), radii and lengths in cm.
//
// Thread: GUI thread; the global solvers run there too.  No worker thread writes these.

#include <cstdint>
#include <vector>

#include "lamm/globals.h"
#include "lamm/model_properties.h"

class LammLiveView;

// ===== Model flags of the families solved here (one byte each, 1 = selected) ===============
// Every model command clears them (TXLAWindow::ResetModelFlags) before it sets its own.
extern std::uint8_t bMonomerDimer;          // 0: rapid monomer-dimer (command 197)
extern std::uint8_t bMonomerTrimer;         // 0: rapid monomer-trimer (229)
extern std::uint8_t bMonomer148;            // 0: monomer-tetramer-octamer (520)
extern std::uint8_t bMonomer124;            // 0: monomer-dimer-tetramer (228)
extern std::uint8_t bAssocNonideal;         // 0: monomer-dimer with non-ideality log10(ks)
extern std::uint8_t bNonidealSingle;        // 0: non-ideal sedimentation of one species (227)
extern std::uint8_t bNonidealMultiSpecies;  // 0: non-ideal sedimentation of up to three species (893)
extern std::uint8_t bNonidealComponent1;    // 0: component 1 of the discrete model sediments non-ideally
extern std::uint8_t bABComplex;             // 0: A + B <-> AB (267)
// One of the four self-association models: the catalog's SelfAssociation column.
inline bool SelfAssociationModel() { return SelectedModelHas(ModelProperty::SelfAssociation); }
// Band loading (246, 511, 510).  The other special geometries (bLinearLammEquation,
// bExternalLoadingCell, bSpecialGeometry282, bElectrophoresis) are in lamm/globals.h.
extern std::uint8_t bZoneCentrifugation;  // 0
extern std::uint8_t bZoneComplement;      // 0: inverted band (buffer lamella over sample)
extern float xZoneParam;                  // 0.1 cm: lamella width (fit vector entry 23)

// Options of the non-ideal families, kept across model changes.
extern std::uint8_t bNonidealTables;     // 0: s(c) and D(c) from the coefficient tables
extern std::uint8_t bNonidealCsClLaws;   // 0: with bNonidealTables, the built-in CsCl laws
extern std::uint8_t bNonidealCoeffSign;  // 1: ks used with positive sign ("repulsive")
extern std::uint8_t bNonidealKdSign;     // 1: kD used with positive sign

// ===== Parameters of the self-association and non-ideal models ============================
extern float xNonidealS1;        // 0: s of the monomer or of the single non-ideal species
extern float xNonidealS2;        // 0: s of the oligomer (or of species 2)
extern float xNonidealD1;        // 0: M or D of the monomer or non-ideal species
extern float xNonidealD2;        // 0: M or D of the oligomer (derived)
extern float xAssocLog10K;       // 10: log10 of the association constant (two-species schemes)
extern float xAssocLoadingConc;  // 0: total loading concentration
extern float xLog10Ks;           // -8: log10 of ks (per mg/ml)
extern float xLog10Kd;           // -8: log10 of kD (per mg/ml)
// The three-species schemes (1-4-8; 1-2-4 in the same slots).
extern float xS1mer;         // 2.2
extern float xS4mer;         // 6.03
extern float xS8mer;         // 9.06
extern float xM1mer;         // 34237
extern float xM4mer;         // 0: derived from xM1mer
extern float xM8mer;         // 0: derived from xM1mer
extern float xAssocLog10K1;  // 3.155: log10 of the first association constant
extern float xAssocLog10K2;  // 7.4048: log10 of the second
// Fit flags of these holders (0 fixed, otherwise floated); the fit vector's model mapping
// (fit/model_parameters.h) copies them from the vector's flags.
extern int bFitNonidealS1;         // 0
extern int bFitNonidealS2;         // 0
extern int bFitNonidealD1;         // 0
extern int bFitAssocLog10K;        // 0
extern int bFitLog10Ks;            // 0
extern int bFitLog10Kd;            // 0
extern int bFitAssocLoadingConc;   // 0
extern int bFitAssocLog10KFirst;   // 0
extern int bFitAssocLog10KSecond;  // 0
extern int bFitM1mer;              // 0
extern int bFitS1mer;              // 0
extern int bFitS4mer;              // 0
extern int bFitS8mer;              // 0

// ===== A + B <-> AB =========================================================================
// Copied from the component arrays of the fit vector; xReactComplex0 and xReactMAB are results.
extern float xReactSignalA;   // 0.5: loading signal of A
extern float xReactSignalB;   // 0.5: loading signal of B
extern float xReactComplex0;  // 0: complex at equilibrium
extern float xReactExtA;      // 1: signal per unit concentration of A
extern float xReactExtB;      // 1: signal per unit concentration of B
extern float xReactMA;        // 100000: M (or D) of A
extern float xReactMB;        // 100000: M (or D) of B
extern float xReactMAB;       // 200000: M (or D) of AB, MA + MB
extern float xReactSA;        // 7: s of A
extern float xReactSB;        // 7: s of B
extern float xReactSAB;       // 11: s of AB
extern float xReactLogK;      // 0: log10 of the association constant
extern float xReactK;         // 1: 10^xReactLogK
extern double xReactExtAB;    // 2: signal per unit concentration of AB, xReactExtA + xReactExtB

// ===== Geometry parameters ===================================================================
extern float xElectrophoresisLength;  // 0.4 cm: column length; Bottom = Meniscus + this
extern float xOilVolume;              // 0.01 ml: oil volume of the external loading cell

// ===== Inhomogeneous solvent ================================================================
extern std::uint8_t bInhomogeneousSolvent;   // 0: the model is on
extern std::uint8_t bApparentVbar;           // 0: sedimenting co-solute (dynamic gradient)
extern std::uint8_t bSimulateCosolute;       // 0: the solvers run the co-solute, set with bApparentVbar
extern std::uint8_t bSolventGradientActive;  // 0: the gradient is set up; the buffer may not change
extern std::uint8_t bFloatVbar;              // 0: vbar is a floating parameter of the fit
extern float xApparentVbar;                  // 0.73 ml/g: vbar including solvation
// Compressible solvent (static gradient): the case switch and the solvent at 1 atm.
extern std::uint8_t bCompressibleSolvent;  // 1: "compressible solvent (static gradient)"
extern double xCompressibility;            // 0.0004591 1/MPa
extern float xSolventDensity1atm;          // 0.99823 g/ml
extern float xSolventViscosity1atm;        // 0.001002 Pa s
extern float xSolventRelViscosity;         // 1: xSolventViscosity1atm / STANDARDVISCOSITY
// The sedimenting co-solute's grid points and its concentration-dependent s(c) and D(c) tables;
// the global solvers' co-solute arrays are sized by them (lamm/solver_arrays.h).
extern int nCosoluteGrid;                // 0: set by the inhomogeneous-solvent dialog (offers 50)
extern std::uint8_t bCosoluteNonideal;   // 0: the co-solute's s and D depend on its concentration
extern std::uint8_t& bNonidealCosolute;  // the same byte as bCosoluteNonideal
// With bCosoluteNonideal: the CsCl laws instead of the "snonid.dat" / "dnonid.dat" polynomials.
// The concentration-dependent solvers set it when their own CsCl choice is on; only the dialog
// clears it.
extern std::uint8_t bCsClCosolute;           // 0
extern std::uint8_t bAddH2OCompressibility;  // 0: with the co-solute, water's compression adds density
// The per-step output draws the co-solute profile (blue) and writes it as "component 2".
extern std::uint8_t bPlotCosoluteData;  // 0
extern std::uint8_t bSaveCosoluteData;  // 0
extern double xCosoluteS;               // 0.2 S: s of the ideal co-solute
extern double xCosoluteD;               // 3e-6 cm^2/s: D of the ideal co-solute
extern double xCosoluteLoadingConc;     // 1.5 M: loading concentration c0
extern double xCsClMolarMass;           // 168.4: molarity to the CsCl laws' concentration variable
// Coefficient vectors, 1-based ([1..n], empty when none): the solvent's density and viscosity as
// functions of the co-solute molarity (loaded by the inhomogeneous-solvent dialog from
// szDensityFile, szViscosityFile), the co-solute's s(c) and D(c) polynomials (ReadNonIdealTables,
// from szSnonidFile, szDnonidFile).
extern std::vector<double> pDensityCoeffs;
extern int nDensityCoeffs;  // 0
extern std::vector<double> pViscosityCoeffs;
extern int nViscosityCoeffs;  // 0
extern std::vector<double> pNonidealSCoeffs;
extern int nNonidealSCoeffs;  // 0
extern std::vector<double> pNonidealDCoeffs;
extern int nNonidealDCoeffs;  // 0
// The co-solute's part of a running solution (InitCosoluteGradient and InitLocalSolventFactors,
// lammsystems/inhomogeneous_solvent.h, set it up; the solvers' steps advance it).  Engine state:
// no dialog or file holds it.
struct CosoluteSolution {
  // The local solvent factors on the solute grid, [1..nLocalFactorSize]: STANDARDVISCOSITY / local
  // viscosity (multiplies s and D), (1 - vbar rho_local) / (1 - VBAR STANDARDDENSITY) (multiplies
  // s), the co-solute profile on the solute grid (M) and the density of compressed water (g/ml).
  std::vector<double> pLocalViscosityFactor;
  std::vector<double> pLocalBuoyancyFactor;
  std::vector<double> pLocalCosoluteConc;
  std::vector<double> pLocalCompressionDensity;
  int nLocalFactorSize = 0;
  // The co-solute's clock: time of its profile, length of the current and of the previous step,
  // and the step length of its kept factorisation (s).
  double xCosoluteTime = 0;
  double xCosoluteDt = 0;
  double xCosolutePrevDt = 0;
  double xCosoluteLastDt = 0;
  // On the grid pCosoluteRadius (lamm/globals.h), [1..nCosoluteGrid]: the profile, the profile at
  // the start of a step and the predicted profile of a non-ideal step; views into the gradient's
  // own arrays, null while no co-solute is set up.
  double* pCosoluteConc = nullptr;
  double* pCosoluteConcOld = nullptr;
  double* pCosoluteConcPred = nullptr;
};
extern CosoluteSolution gCosoluteSolution;  // reached through CosoluteRun()
inline CosoluteSolution& CosoluteRun() { return gCosoluteSolution; }

// ===== The running solution of the global solvers ============================================
// One solution runs at a time, on the GUI thread.  The evaluation that starts it (the discrete
// evaluation's global path, the continuous run) sets the species and the clock, puts the loading
// profile into pLammConc on the grid pLammRadius (lamm/globals.h) and calls one solver; the solver
// steps, calling the per-step output after every step, which takes each scan's profile at its time
// and ends the solution after the last scan.  Afterwards the caller reads nLammError and
// nLammError2.  Times in s, rotor speeds in rpm.  The solver is handed the options of the solution
// as a value (lammsystems/global_solver_options.h: engine, fixed steps, frame, truncation, repair,
// species model).  The step controls xDtMaxRelIncrease, xDtMinRelIncrease and
// xDtTargetRelIncrease, bBackDiffusionNegligible and xLammStopThreshold are in lamm/globals.h; the output
// rows in scandata/globals.h, and bKeepFinalProfile below.  The state lives in one object, reached through
// LammRun(); its fields keep the values between solutions, since the window and the next command read them.
struct LammSolution {
  // The species being solved: s (S) and D (cm^2/s) of the species a solver or a kernel works on.
  double xCurrentS = 0;
  double xCurrentD = 0;
  LammLiveView* pLammOwnerWindow = nullptr;  // the view of the status texts and live curves
  int bLammRunning = 1;                      // the time loop runs while it is set
  int nLammIterations = 0;                   // accepted steps
  double xLammTime = 0;                      // time of the current profile
  double xLammDt = 1;                        // current step length
  double xInitialDt = 1;                     // first step of every solution (copied into xLammDt)
  double xCurrentRpm = 10000;                // rotor speed in the solver's matrices
  // Rotor acceleration from rest: linear at xAccelRate (rpm/s) until xAccelEndTime, then the
  // plateau speed (the last scan's); no acceleration phase when xAccelEndTime is below 10 s.
  double xPlateauRpm = 10000;
  double xAccelRate = 0;
  double xAccelEndTime = 0;
  std::uint8_t bAccelerating = 0;  // the rotor is still accelerating
  double xAccelDt = 1;             // longest step while accelerating
  // The output schedule: the scan at time-order position iLammOutputScan is output next, at
  // xLammOutputTime; a step must land exactly on xLammTargetTime while bLammTargetTime is set.
  int iLammOutputScan = 0;
  double xLammOutputTime = 0;
  double xLammTargetTime = 0;
  int bLammTargetTime = 0;
  double xMaxLammDt = 1000;  // longest step of the adaptive solvers
  int nLammError = 0;        // the solution met a singular tridiagonal system
  int nLammError2 = 0;       // the solution's step control gave up (grid too coarse)
  // The solution was refused (lamm/run_guard.h: more steps than any sound model needs);
  // nLammError2 is set with it, and LastLammRefusal names the parameter.
  std::uint8_t bLammStepLimitReached = 0;
  // The component (1..4) being simulated: its rows, signal table and curve colour (the per-step
  // output reads it; also named iCurrentSpecies).
  int nCurrentComponent = 0;
  // What the steps hand on: the change of the last step (the solver's own measure; divided by the
  // step length after the per-step output, 1/s), the amount in a 2-degree sector of 1.2 cm path
  // after the last accepted step (with bTrackTotalAmount, lamm/globals.h, also named
  // bComputeTotalAmount).
  float xLammChange = 1;
  double xLammTotalAmount = 0;
  // The step length (s) the step matrices were formed for (0: form them anew) and the mark of
  // coefficient matrices re-assembled outside the step (a new factorisation is due).
  double xLammLastStepDt = 0;
  int bLammMatricesChanged = 1;
  // The reacting system's flux table takes the keyboard; the per-step output then polls no key.
  std::uint8_t bFluxTableOwnsKeys = 0;
  // Static-grid solutions: no grid truncation for this species (cleared by the solver at its end),
  // and the repair of a negative concentration at the first grid point for a solution run on the
  // stored options (an evaluation's last retry hands it in the options instead).
  std::uint8_t bSuppressTruncation = 0;
  std::uint8_t bRepairMeniscusConc = 0;
};
extern LammSolution gLammSolution;  // reached through LammRun()
inline LammSolution& LammRun() { return gLammSolution; }

// Run on after the last scan until a stop rule ends it, leaving the final profile (hidden command
// 223); bSimulateToEquilibrium is the same flag.
extern std::uint8_t bKeepFinalProfile;  // 0
extern std::uint8_t& bSimulateToEquilibrium;

// ===== The moving frame of the global moving-frame solvers ======================================
// Set at the start of a solution and at every re-establishment of the frame (moving_frame_solver.h);
// the concentration-dependent and reacting-system solvers on the same frame read it too.
struct MovingFrame {
  double xSedRate = 0;              // omega^2 s 1e-13 (1/s) of xCurrentRpm and xCurrentS
  double xFrameRate = 0;            // k = omega^2 s_grid 1e-13 (1/s), fixed within a solution
  double xFrameStartTime = 0;       // t0 (s), when the current frame was established
  double xFramePeriod = 0;          // P (s), in which a node advances by one grid ratio
  double xFrameDt = 0;              // the fixed step (s), at most P
  std::uint8_t bFrameStepMode = 0;  // whole-period mode (the step reached P)
  int nFrameShifts = 0;             // re-establishments in this solution
};
extern MovingFrame gMovingFrame;  // reached through LammFrame()
inline MovingFrame& LammFrame() { return gMovingFrame; }

// ===== Buffer mismatch ======================================================================
extern std::uint8_t bBufferSedCorrection;  // 0: the correction is on
extern std::uint8_t bBufMeniscusDiff;      // 0: the menisci of the two sectors differ
extern double xBufMeniscusDiff;            // 0.1 cm: meniscus of the sample minus the reference
extern double xBufSignal;                  // 30: loading signal of the buffer component
// The sign of the entered buffer signal: its excess lies in the sample sector (positive) or in
// the reference sector (negative); xBufSignal keeps the magnitude.
extern std::uint8_t bBufSignalPositive;       // 1
extern std::uint8_t bBufSignalNegative;       // 0
extern double xBufSignalSign;                 // +1 (-1 for an excess in the reference)
extern std::uint8_t bSubtractBufferMismatch;  // 0: the signal is subtracted from the scans instead
// The sedimenting buffer component of the sample sector (D in 1e-7 cm^2/s, buoyant molar mass
// M(1 - vbar rho) in g/mol, s in S), the sample's buffer concentration relative to the
// reference, and a different buffer in the reference sector with its own values.
extern double xBufD;                 // 86
extern double xBufMb;                // 60
extern double xBufS;                 // 0.21
extern double xBufConcRatio;         // 1
extern std::uint8_t bBufRefDiffers;  // 0
extern double xBufRefD;              // 200
extern double xBufRefMb;             // 100
extern double xBufRefS;              // 0.1
// The note that the correction is meant for interference data was shown in this program run.
extern std::uint8_t bBufDataNoteShown;  // 0
// Floating flags of the buffer parameters [0..6]: molar mass, s, signal, meniscus difference,
// concentration ratio, reference molar mass, reference s (0, 0, 1, 0, 0, 0, 0).
extern std::uint8_t pbBufFit[7];
// The buffer signal floats: solved as a linear amplitude in a distribution.  The signal's flag,
// pbBufFit[2], under the name the distributions use.
extern std::uint8_t& bFitBufferSignal;
