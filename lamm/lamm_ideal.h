#pragma once
// CLammIdeal: one finite-element solution of the Lamm equation in a sector-shaped cell.
//
// One sedimenting species (s in S, D in cm^2/s, loading concentration c0), or one
// concentration-dependent system, is simulated from a start time through the times of the loaded
// scans; the profile at each scan time is interpolated onto the scan's radii and written (or, in
// per-scan mode, added) into the caller's output rows.  The discrete-species evaluation makes one
// object per species; the distributions and the approach-to-equilibrium simulation load one
// object as a template and solve lists of (s, D) with the worker threads of lamm_threads.h.
//
// Calling order (bracketed steps optional):
//   1. construct;  2. SetModelIdeal (or LoadNonIdeality after step 6);
//   3. LoadSpeciesAndGeometry;  4. [SkipAccelerationCheck];
//   5. [LoadRadialSignalGradient, LoadSignalDrift, LoadExcitationShadow, LoadRadialResolution];
//   6. LoadOutput;  7. LoadDiscretization;
//   8. [LoadStartTime] [LoadInitialTimeStep] [LoadRotorSpeedProfile | LoadSpeedSchedule]
//      [LoadBandLoading] [LoadInitialProfile];
//   9. LoadSolvent;  10. [LoadInhomogeneousSolvent [LoadCosoluteSedimentation]];
//   11. [SetScanStartRadius];  12. Solve;  13. delete.
// A worker replaces steps 2-11 by CopySettings from a template, LoadSpeciesJob, LoadSolvent and
// [LoadInitialProfile].  The loaders only store and check; every computation happens in Solve.
//
// Solve returns 0 success, 1 grid arrays not allocated, 2 grid too coarse, 3 singular tridiagonal
// system, 4 invalid or missing parameters, 5 rotor acceleration too slow, 6 non-ideality
// parameters invalid, 7 refused: the run would need more time steps than any sound model does
// (run_guard.h; the message names D or s).  Parameter errors are also shown in the error box
// (ErrorBox, any thread); a refusal only outside fits (CLbInFit, CLbInDistributionSimplex), where
// the caller reports LastLammRefusal (run_guard.h) once.
//
// Arrays are 1-based.  The object owns what it allocates (grid and work arrays, the species
// result matrix, signal factors and convolution kernel, initial profile, component and schedule
// arrays, co-solute strings and tables, its scan-order list when it made it).  It never owns the
// output rows, scan headers, radii, point counts, the view or the plot: they belong to the caller
// and must outlive the solution.
//
// Accuracy (lamm_options.h): at the start values of the options a single species is within 1e-3
// of its loading inside the fit limits, at the fine setting within 1e-4.  The static engine's grid
// is resolved where the scans see sharp features (radial_grids.h), its steps follow an
// error estimate; both engines damp the start and the ends of accelerations; a run stops early at
// equilibrium only when less than CLxEquilibriumDistance of change is still to come, and the scans
// after an early stop get the final profile (after a depletion stop, per-scan rows stay empty).
//
// Threads: an object belongs to one thread.  It touches no window: status texts and the live
// profile go to a LammLiveView on the GUI thread (lamm_live_view.h); error boxes go through
// ErrorBox; a user interruption shows as the atomic stop byte bStopRequest.  Objects on worker
// threads (CLbInWorkerThread) never poll the keyboard.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lamm/cosolute_gradient.h"
#include "lamm/equilibrium_stop.h"
#include "lamm/hat_lanes_solve.h"
#include "lamm/lamm_live_view.h"
#include "lamm/lamm_numerical_options.h"
#include "lamm/period_step_operator.h"
#include "lamm/radial_grids.h"
#include "lamm/run_guard.h"
#include "lamm/solver_loader_settings.h"
#include "lamm/tridiagonal_lanes.h"
#include "numerics/interpolation.h"
#include "platform/core/latest_value.h"

struct ScanHeader;
namespace claverie_passes {
struct StepSweep;
struct ThirdDifferenceRows;
}  // namespace claverie_passes
class CRotorSpeedProfile;

// The object's fields, in four groups.  CopySettings gives a worker's copy the first three as a
// whole (struct copies): the numerical options and output targets (lamm_numerical_options.h) and
// the settings below.  The work state is the object's own and is never copied.  Every field
// belongs to exactly one group (checked at compile time in lamm_ideal.cpp), so a field added to
// the object is copied, or not, by the group it is added to.

// 1-based arrays the object owns (index 0 unused); copies are deep.
using LammDoubles = std::vector<double>;

// Settings of one solution beside its numerical options and output targets.
struct CLammSettings {
  // Species and cell.
  double CLxC0 = 0, CLxBottom = 0, CLxMeniscus = 0;
  double CLxS = 0;                                   // S; negative: flotation
  double CLxD = 0;                                   // cm^2/s
  double CLxLeftFitLimit = 0, CLxRightFitLimit = 0;  // cm

  // Checks of the loaders.
  bool CLbGeometryValid = false;
  bool CLbRightLimitInCell = false;
  bool CLbLeftLimitInCell = false;
  int CLnGeometryError = 0;
  bool CLbModelSet = false;
  bool CLbDiscretizationLoaded = false;
  bool CLbOutputLoaded = false;
  bool CLbCheckAcceleration = true;

  // Where the output goes: per-scan radii (from the output targets) and the worker thread's number.
  bool CLbPerScanRadii = false;
  int CLnThread = 0;

  // Signal corrections of the output scans (the factors and the kernel are made per object).
  double CLxTimeOffset = 0;  // s added to every scan time
  bool CLbRadialSignalGradient = false;
  double CLxRadialSignalSlope = 0;  // per cm
  bool CLbSignalDrift = false;
  bool CLbExpSignalDecay = false;
  double CLxExpDecayRate = 0;  // 1/s
  double CLxDecayPlateau = 1;
  bool CLbLinearSignalDrift = false;
  double CLxLinearDriftRate = 0;  // 1/s
  bool CLbRadialConvolution = false;
  double CLxConvolutionWidth = 0;  // cm
  double CLxConvolutionRange = 2;
  int CLnConvolutionGrid = -1;  // 1 equidistant common radii, 2 not, -1 untested
  bool CLbExcitationShadow = false;
  double CLxShadowRadius = 0;      // cm
  double CLxCompositeSteps = 100;  // sub-steps of a time-resolved scan

  // Solvent.
  float CLxTemperature = 20;  // deg C
  float CLxViscosity = 1;
  float CLxDensity = 1;
  float CLxVbar = 0.73f;
  float CLxVbarRho = 0.73f;

  // Inhomogeneous solvent and co-solute.
  double CLpDensityGradientCoef[4] = {1, 1, 1, 1};
  bool CLbInhomogeneousSolvent = false;
  bool CLbSolventSwitch1 = false;
  bool CLbCompressibleSolvent = true;
  bool CLbSolventSwitch3 = false;
  double CLxCompressibility = 0;  // 1/MPa
  float CLxApparentVbar = 0.73f;
  float CLxDensity1Atm = 0.99823f, CLxViscosity1Atm = 0.001002f, CLxRelViscosity1Atm = 1.0f,
        CLxSolventConst4 = 0.7287079f;
  bool CLbSedimentingCosolute = false;
  bool CLbDynamicGradient = false;
  bool CLbAddWaterCompressibility = false;
  bool CLbCosoluteNonideal = false;
  bool CLbCosoluteCsCl = false;
  bool CLbReadCosoluteTable = false;
  int CLnCosoluteGrid = 0;
  double CLxCosoluteS = 0, CLxCosoluteD = 0, CLxCosoluteC0 = 0;
  std::string CLpCosoluteFolder, CLpCosoluteSFile, CLpCosoluteDFile;
  LammDoubles CLpViscosityCoef;  // [1..CLnViscosityCoef]
  int CLnViscosityCoef = 0;
  LammDoubles CLpDensityCoef;  // [1..CLnDensityCoef]
  int CLnDensityCoef = 0;
  LammDoubles CLpCosoluteSCoef;  // [1..CLnCosoluteSCoef]
  int CLnCosoluteSCoef = 0;
  LammDoubles CLpCosoluteDCoef;  // [1..CLnCosoluteDCoef]
  int CLnCosoluteDCoef = 0;
  bool CLbShowCosolute = true, CLbSaveCosoluteScans = true;

  // Concentration-dependent model.
  bool CLbConcDepEngine = false;
  bool CLbIdealModel = false;
  bool CLbNonIdealModel = false;
  bool CLbAssociationModel = false;
  bool CLbConcDepModel = false;
  bool CLbNonIdealityOK = true;
  bool CLbMultiComponent = false;
  int CLnComponents = 0;
  LammDoubles CLpComponentC0;  // [1..CLnComponents]
  LammDoubles CLpComponentS;
  LammDoubles CLpComponentD;
  LammDoubles CLpComponentWeight;
  float CLxLog10Ks = -8, CLxLog10Kd = -8;
  double CLxKs = 1e-8, CLxKd = 1e-8;
  bool CLbKsNegative = true, CLbKdNegative = true;
  double CLxNonIdealScale = 3.3;
  double CLxConcDepS = 0, CLxConcDepD = 0, CLxConcDepC0 = 0;
  // The automatic grid size asked for when the model was loaded (the loader turns the object's own
  // automatic size off): the concentration-dependent engine then runs on the resolved grid.
  bool CLbConcDepAutoGrid = false;

  // Band loading and the initial profile.
  bool CLbBandLoading = false;
  float CLxBandWidth = 0.1f;  // cm
  bool CLbBandComplement = false;
  bool CLbInitialProfile = false;
  LammDoubles CLpInitialProfileC;  // [1..CLnInitialProfile]
  LammDoubles CLpInitialProfileR;  // cm
  int CLnInitialProfile = 0;

  // Start time, first step and speed schedule of the rotor model (lamm_rotor.cpp).
  double CLxStartTime = 0;  // s
  bool CLbFixedInitialDt = false;
  double CLxFixedInitialDt = 0;  // s
  double CLxPlateauRpm = 10000;
  bool CLbSpeedSchedule = false;
  int CLnScheduleSteps = 0;
  LammDoubles CLpScheduleStart;    // [1..CLnScheduleSteps] s
  LammDoubles CLpScheduleRampEnd;  // s
  LammDoubles CLpScheduleRpm;      // rpm
  LammDoubles CLpScheduleAccel;    // rpm/s

  // Debug log of the solution (the log file itself is work state).
  bool CLbDebug = false;
};

// What one solution computes and allocates for itself.
// The last answer of the static grid's EqualStepsToCheckTime past its early returns and what it
// was computed from (the time, the length asked for, the check time and the kept lengths): a
// step's end asks for the length the next step's start asks for again.
struct EqualStepsMemo {
  double t = 0, dt = 0, check = 0, slot0 = 0, slot1 = 0, result = 0;
  bool valid = false;
};

struct CLammWorkState {
  // Solution.
  double* CLpOutputProfile = nullptr;  // [1..n] profile handed to the output scans
  double* CLpC = nullptr;              // [1..n] concentration, units of c0
  double* CLpR = nullptr;              // [1..n] radii, cm
  double CLxT = 0;                     // s
  // Time values exchanged with the co-solute sub-solver.
  double CLxCosoluteTime = 0, CLxCosoluteDt = 0, CLxCosolutePrevDt = 0, CLxCosoluteStepDt = 0,
         CLxCosoluteFactorDt = 0;
  int CLbCosoluteRefactor = 1;

  // Signal factors and convolution kernel of this object's scans.
  double* CLpSignalFactor = nullptr;
  int CLnSignalFactor = 0;
  bool CLbSignalFactorValid = false;
  int CLnKernelFirst = 0, CLnKernelLast = 0;
  float* CLpConvolutionKernel = nullptr;
  int CLnConvolutionKernel = 0;

  // Threads and the output in progress.
  bool CLbInWorkerThread = false;
  bool CLbInterrupted = false;
  // The bound on the run's cost (run_guard.h), made afresh by every run; set when it refused.
  LammRunGuard CLRunGuard;
  bool CLbStepLimitReached = false;
  bool CLbOwnScanOrder = false;         // CLpScanOrder was made by this object
  float** CLppSpeciesResult = nullptr;  // [1..nScans][1..CLnSpeciesResultPoints]
  int CLnSpeciesResultScans = 0, CLnSpeciesResultPoints = 0;
  int CLnNextOutput = 1;
  double CLxNextOutputTime = 0;
  // Where a solution on a worker thread hands its status lines (set by the list launcher, which
  // owns the channel); without one a worker shows none.
  platform::LatestValue<LammStatusValues>* CLpStatusChannel = nullptr;

  // Grid bookkeeping.
  int CLbArraysAllocated = 0;
  int CLnGrid = 0;
  int CLnAllocatedGrid = 0;  // points of the allocated block
  std::unique_ptr<double[]> CLpArrayBlock;

  // Adapted and bottom-refined static grid.
  bool CLbAdaptedGrid = false;
  double CLxAdaptRadius = 0, CLxAdaptStep = 0;
  double CLxGridRadius = 0, CLxGridStep = 0;
  bool CLbAdaptedGridDone = false;
  double CLxRefineStart = 0;
  int CLnRefineIndex = 0;
  double CLxRefineFirstStep = 0, CLxRefineGrowth = 0, CLxRefineSigma = 0;
  bool CLbRootFailed = false;  // the last zbrent did not find a root
  // The resolved static grid of a sedimenting or floating species (radial_grids.h): its spacing at
  // each radius follows the narrowest feature that passes there while the scans are taken.
  ResolvedGridScales CLxGridScales;
  bool CLbResolvedGrid = false;  // build the resolved static grid on the next allocation
  int CLnResolvedGridCount = 0;  // points of CLxGridScales' grid as just counted (0: not known)

  // Co-solute grid and profile, null while no co-solute runs (they point into CLpCosolute).
  double* CLpCosoluteR = nullptr;
  double* CLpCosoluteC = nullptr;
  std::unique_ptr<CosoluteGradient> CLpCosolute;
  // Local-factor state: the co-solute and the compressed solvent density at the engine's nodes.
  int CLnSolventFactorSize = 0;
  LammDoubles CLpCosoluteOnGrid;     // [1..n] M
  LammDoubles CLpCompressedDensity;  // [1..n] g/ml
  double CLxSolventCorrectedS = 0;   // S

  // Time stepping and stopping.
  double CLxTotalAmount = 0;
  int CLnSteps = 0;
  double CLxDt = 1;
  bool CLbRunning = false;
  bool CLbOutputDue = false;
  double CLxNextCheckTime = 0;
  float CLxStepChange = 0;
  double CLxInitialDt = 1;
  // Rotor acceleration.
  double CLxMaxDtAccel = 10;    // s
  double CLxAccelDuration = 0;  // s
  bool CLbAccelerating = false;
  double CLxOmegaStep = 0;  // rpm of the current step
  double CLxAccelRate = 0;  // rpm/s
  int CLnSpeedStep = 1;
  bool CLbScheduleAtPlateau = false, CLbScheduleEnded = false;
  bool CLbNoMeniscusTruncation = false;
  bool CLbNoBottomTruncation = false;
  bool CLbShutOffBackDiffusion = false;
  bool CLbRetryMode = false;
  bool CLbEventMark = false;  // a step was clamped to a ramp end or step start (one step routine)

  // Concentration-dependent model: the weighted profile of each component.
  double** CLppComponentProfile = nullptr;  // [1..n][1..grid]
  int CLnComponentProfileGrid = 0;
  int CLnComponentProfiles = 0;  // n of CLppComponentProfile

  // Time-resolution composite of one scan.
  bool CLbCompositeInProgress = false;
  double CLxScanDuration = 0, CLxCompositeTime = 0;
  double CLxCompositeInterval = 0;
  int CLnCompositeBand = 0, CLnCompositeDone = 0, CLnCompositeStep = 0;
  bool CLbAdvanceScan = true;
  double CLxCompositeRadius = 0;

  // Grid and engine choice of the current run.
  bool CLbStaticProfile = false;
  double CLxOmega2S = 0;  // 1/s
  float CLxRetryGridMovingHat = 0, CLxRetryGridStatic = 0;
  float CLxRefineRadius = 0;
  bool CLbAdaptedGridWanted = false;
  bool CLbStoppedEarly = false;
  bool CLbStoppedAtEquilibrium = false;  // the early stop was the one at equilibrium
  // The recent quiet steps of the stop at equilibrium (lamm/equilibrium_stop.h).
  QuietStepRecord CLQuietSteps;

  // Debug log file.
  std::string CLpDebugFileName;
  bool CLbDebugFileStarted = false;
  std::string CLpDebugText;

  // Error flags of the engines.
  int CLnGridError = 0;
  int CLnSingular = 0;

  // Engines' shared state.
  double* CLpCOld = nullptr;  // [1..n] concentrations at the start of the step
  int CLnDepletionIndex = 0;
  float CLxDepletionLevel = 0;
  int CLnLowActive = 1;
  double* CLpRhs = nullptr;  // right-hand side of a step
  double* CLpGam = nullptr;  // elimination factors of the moving hat's tridiagonal solves
  // Start-up damping: after a discontinuity (the start of a run, the end of an acceleration, a new
  // speed step) the next kDampedSteps steps are made as two fully implicit half steps each, which
  // damp the oscillations Crank-Nicolson leaves at sharp fronts.  (The re-basing of the moving grid
  // needs none: it only moves a resolved profile by one node.)
  int CLnDampedSteps = 0;
  // Error estimate of the static engine's steps: the solutions at the two accepted steps before
  // CLpCOld and their times; CLnStepHistory counts the valid ones (0..2).  The third divided
  // difference of four successive solutions estimates the local error of the next step.
  double* CLpCHist1 = nullptr;
  double* CLpCHist2 = nullptr;
  double CLxHistT1 = 0, CLxHistT2 = 0;
  int CLnHistFrom1 = 0, CLnHistTo1 = 0, CLnHistFrom2 = 0, CLnHistTo2 = 0;  // valid rows of each
  int CLnStepHistory = 0;
  double CLxErrorStepDt = 0;      // step length the error estimate allows next (0: none yet)
  double CLxLastErrorStepDt = 0;  // the estimate of the step before
  double CLxNaturalDt = 0;        // step length before it was shortened to an output time
  double CLxLoadingScale = 1;     // the largest initial concentration
  double CLxErrorAllowance = 0;   // the whole run's allowance for the step errors, in units of c
  double CLxErrorDuration = 1;    // s, the run's duration over which it is spread

  // Moving-hat engine.
  double* CLpHatR = nullptr;  // [1..n] reference radii
  double* CLpHatMSub = nullptr;
  double* CLpHatMDiag = nullptr;
  double* CLpHatMSuper = nullptr;
  double* CLpHatSSub = nullptr;
  double* CLpHatSDiag = nullptr;
  double* CLpHatSSuper = nullptr;
  double* CLpHatQsSub = nullptr;
  double* CLpHatQsDiag = nullptr;
  double* CLpHatQsSuper = nullptr;
  double* CLpHatCSub = nullptr;
  double* CLpHatCDiag = nullptr;
  double* CLpHatCSuper = nullptr;
  double* CLpLeftSub = nullptr;  // left step matrix (both engines)
  double* CLpLeftDiag = nullptr;
  double* CLpLeftSuper = nullptr;
  double* CLpRightSub = nullptr;  // right step matrix (both engines; B_T of the full period)
  double* CLpRightDiag = nullptr;
  double* CLpRightSuper = nullptr;
  double* CLpPeriodPivot = nullptr;  // factorisation of L_T
  double* CLpPeriodMult = nullptr;
  double* CLpPeriodSub = nullptr;
  PeriodStepOperator CLHatPeriodStep;  // the whole-period step c -> L_T^-1 B_T c, made with L_T's factors
  TridiagonalLanes CLHatLanes;         // the solves of the steps that are not whole periods
  HatLanesSolver CLHatWideLanes;       // the same lanes in vector registers, where the processor has them
  double CLxSpeciesRate = 0;           // omega^2 s, 1/s
  double CLxHatRate = 0;               // k, 1/s
  double CLxHatResetTime = 0;
  double CLxHatPeriod = 0;
  double CLxHatRatio = 0;
  double CLxHatDt = 0;
  double CLxHatStartDt = 0;  // s, the longest next step of the start (twice the last)
  double CLxHatFirstDt = 0;  // s, the first step of the run
  bool CLbHatPeriodMode = false;
  bool CLbHatStart = false, CLbHatFirst = false, CLbHatToBoundary = false, CLbHatAtBoundary = false,
       CLbHatFullPeriod = false;
  // End-row entries: index 0..7 = (1,1), (1,2), (2,1), (2,2), (n-1,n-1), (n-1,n), (n,n-1), (n,n).
  double CLpEndM[8] = {}, CLpEndS[8] = {}, CLpEndQs[8] = {}, CLpEndC[8] = {};
  double CLpEndMAt[8] = {}, CLpEndSAt[8] = {}, CLpEndQsAt[8] = {}, CLpEndCAt[8] = {};
  // End-row entries already computed in this run, by what they depend on (the end elements' nodes,
  // the rates and the entries' kind): the steps of a run meet the same end positions again and
  // again (the period's start and end, a scan time once from each side).
  struct HatEndSlot {
    double key[10] = {};
    double m[8] = {}, s[8] = {}, qs[8] = {}, c[8] = {};
    bool used = false;
  };
  HatEndSlot CLHatEndCache[4];
  int CLnHatEndCacheNext = 0;
  // Weights of the re-based grid.
  double CLxHatW1 = 0, CLxHatW2 = 0, CLxHatWl2 = 0, CLxHatWl3 = 0, CLxHatWrN2 = 0, CLxHatWrN1 = 0,
         CLxHatWN1 = 0, CLxHatWN = 0;

  // Static-grid engine.
  int CLnHighActive = 0;
  int CLnLowActiveMax = 0;
  int CLnHighActiveStep = 0;
  bool CLbTruncating = false;
  bool CLbLowerIndexFixed = false;
  double CLxTruncateLevel = 0;
  double CLxC1Start = 0;
  double CLxPlateauC = 0, CLxPlateauTime = 0;
  double CLxPlateauRate = 0;
  double CLxMaxDt = 0;
  double CLxPrevDt = 0;
  int CLnStepRetries = 0;
  int CLnRejectedSteps = 0;  // steps of the run made again shorter for their relative change
  // The row whose part set the last relative change: the next step's first guess of its largest.
  int CLnChangeRow = 0;
  // The reference level of the last relative change: where the next step's sweep expects it.
  double CLxChangeRef = 0;
  // The sweep's marks of the rows that may set the relative change, a byte per eight rows.
  std::vector<unsigned char> CLvChangeMarks;
  mutable EqualStepsMemo CLEqualSteps;
  double CLxFactorDt = 0;
  bool CLbMatricesChanged = false, CLbMatricesRebuilt = false;
  int CLnMatrixSize = 0, CLnMatrixSizeMax = 0;
  double* CLpStaticMSub = nullptr;
  double* CLpStaticMDiag = nullptr;
  double* CLpStaticMSuper = nullptr;
  double* CLpStaticASub = nullptr;
  double* CLpStaticADiag = nullptr;
  double* CLpStaticASuper = nullptr;
  double* CLpViscosityFactor = nullptr;  // [1..n] kappa of the inhomogeneous solvent
  double* CLpBuoyancyFactor = nullptr;   // [1..n] sigma of the inhomogeneous solvent
  // The geometry of the static grid's elements, kStaticElementTerms values per element k =
  // [r_k, r_(k+1)] (k = 1..CLnStaticElementGrid - 1): what the transport matrix of an
  // inhomogeneous solvent needs besides the local factors, so that the matrix can follow factors
  // that change every step at the cost of a few products per element.
  LammDoubles CLpStaticElementGeometry;
  int CLnStaticElementGrid = 0;  // grid size the geometry belongs to (0: none)
  int CLnTinySteps = 0;
  // Consecutive steps of the run whose length the error estimate held at the floor of the step
  // length (StepFloor), and whether the last step's successor is one of them.
  int CLnFloorSteps = 0;
  bool CLbHeldAtFloor = false;
  // The factorisations of the left matrix for the last two step lengths, each with its right
  // matrix: a step cut short to end on a scan time is followed by the length before it, whose
  // factors are then still at hand.  Both are dropped when the matrices change.  Their arrays lie
  // in one block made for the grid size by PrepareStaticFactorSlots.
  struct StaticFactorSlot {
    double dt = 0;                                                // s; 0: no factorisation
    double *bSub = nullptr, *bDiag = nullptr, *bSuper = nullptr;  // right matrix
    double *inv = nullptr, *subInv = nullptr, *gam = nullptr;     // 1/pivot, sub-diagonal/pivot, multiplier
    // The substitutions four rows at a time: what a row's unknown owes to the one 2, 3 and 4 rows
    // before it (forward: products of -subInv over rows k-1..k, k-2..k, k-3..k) and after it (back:
    // products of -gam over rows k+1..k+2, ..k+3, ..k+4).
    double *fwd2 = nullptr, *fwd3 = nullptr, *fwd4 = nullptr;
    double *back2 = nullptr, *back3 = nullptr, *back4 = nullptr;
    // The same factors laid out for the substitutions 32 rows at a time (claverie_blocks32.h), for
    // wide32Halves halves of blocks (two to a block).
    double *wide32Fwd = nullptr, *wide32Back = nullptr;
    int wide32Halves = 0;
  };
  StaticFactorSlot CLStaticFactors[2];
  int CLnStaticFactorSlot = 0;  // the slot of the step being made
  int CLnFactorisations = 0;    // factorisations of the left matrix in this run of the static grid
  // The fixed grid's profile onto the scans' common radii: intervals and weights found once.
  MonotoneCubicPlan CLOutputPlan;
  LammDoubles CLpStaticFactorBlock;
  int CLnStaticFactorGrid = 0;  // grid size the block was made for (0: none)
};

class CLammIdeal : public LammNumericalOptions,
                   public LammOutputTargets,
                   public CLammSettings,
                   public CLammWorkState {
 public:
  CLammIdeal();
  ~CLammIdeal();
  CLammIdeal(const CLammIdeal&) = delete;
  CLammIdeal& operator=(const CLammIdeal&) = delete;

  // ---- loaders and option setters (lamm_ideal.cpp) -------------------------------------------
  void SetModelIdeal();
  // s (S, any sign), D (cm^2/s), meniscus and bottom (cm), c0, and the two fit limits (cm, either
  // order).  Records validity in CLbGeometryValid / CLnGeometryError.
  void LoadSpeciesAndGeometry(double s, double D, double meniscus, double bottom, double c0, float fitLimit1,
                              float fitLimit2);
  void SkipAccelerationCheck();
  // Signal multiplied by 1 + (r - meniscus) * (x - 1) per cm.
  void LoadRadialSignalGradient(bool on, float x);
  // Rates per hour; the plateau of the exponential decay (1 when that decay is off).
  void LoadSignalDrift(bool on, bool linear, float linearRatePerHour, bool exponential,
                       float decayRatePerHour, float plateau);
  void LoadExcitationShadow(bool on, float beamRadius);
  // Gaussian convolution of the output scans; on only for a width above 0.001 cm.
  void LoadRadialResolution(bool on, float width, float range);
  // Output targets (lamm_numerical_options.h).  Records CLbOutputLoaded: valid with headers, rows
  // and scans, and in per-scan mode (no common radii) with the scans' radii and counts.  A missing
  // scan order with scans becomes the identity, made and owned by the object.
  void LoadOutput(const LammOutputTargets& targets);
  // Numerical options (lamm_numerical_options.h).  Grid limits, points per sigma and the
  // back-diffusion level are taken only when positive; both engines set selects the static grid.
  // Records CLbDiscretizationLoaded: invalid when f/f0 <= 0 with D > 0.
  void LoadDiscretization(const LammNumericalOptions& options);
  void LoadStartTime(double t0);
  void LoadInitialTimeStep(double dt);
  void LoadRotorSpeedProfile(const CRotorSpeedProfile& profile);
  // n steps: start times (s), speeds (rpm), accelerations (rpm/s), 1-based.  checkMode <= 0 none,
  // 1 compare the scans' speeds with the schedule, 2 overwrite them.
  void LoadSpeedSchedule(int n, const float* startTimes, const float* speeds, const float* accelerations,
                         int checkMode);
  void LoadBandLoading(bool band, float width, bool complement);
  // m points: radii (cm) and values.  False (and nothing loaded) for a multi-component model, a
  // missing array, or radii that do not cover [meniscus, bottom].
  bool LoadInitialProfile(int m, const float* radii, const float* values);
  // Temperature in deg C, vbar ml/g, density g/ml, viscosity relative to water at 20 C.
  void LoadSolvent(double temperature, double vbar, double density, double viscosity);
  void LoadInhomogeneousSolvent(const InhomogeneousSolventSettings& solvent);
  void LoadCosoluteSedimentation(const CosoluteSedimentationSettings& cosolute);
  // Concentration-dependent model (arrays 1-based, n components).
  void LoadNonIdeality(const NonIdealitySettings& model);
  void SetScanStartRadius(float r);
  // One entry of a species list: s, D and its output rows (radii as in LoadOutput).
  void LoadSpeciesJob(double s, double D, float** outputRows, float* commonRadius, int nCommon,
                      const float* const* scanRadius, const int* scanPoints);
  // Every setting of the template (its numerical options, output targets and CLammSettings, with
  // the arrays duplicated and the scan order shared); none of its work state (grid, time, engine
  // state, error flags, worker flag, debug file).
  void CopySettings(const CLammIdeal& tmpl);

  // ---- solving (lamm_solve.cpp) --------------------------------------------------------------
  int Solve();
  void RunEngine();
  void ChooseEngine();
  void LimitAccelStep();
  void SetupGrid();
  void SetInitialCondition();
  void SolveNoDiffusion();
  // The analytic profile of one scan without diffusion: c0, time (s), rotor speed (rpm), omega^2 t
  // of the scan; radii[1..n] in, row[1..n] out.
  void NoDiffusionBoundary(float c0, double time, double rpm, double w2t, const float* radii, float* row,
                           int n);
  void OutputStaticProfile();
  bool KeyPressed();
  // The concentration-dependent engine.  It belongs to the solvers of interacting systems, which
  // install it with SetConcDepEngine; without one the solution reports a grid error.
  void SolveConcDep();
  using ConcDepEngine = void (*)(CLammIdeal&);
  static void SetConcDepEngine(ConcDepEngine engine);
  // Whether an engine is installed.
  static bool HasConcDepEngine();

  // ---- rotor (lamm_rotor.cpp) ----------------------------------------------------------------
  void SetupAcceleration();
  double StepOmega(double t, double dt);  // rpm
  void UpdateSpeedStep(double t);
  double SpeedAt(double t) const;  // rpm
  bool BackDiffusionNegligible(double s, double D);

  // ---- grids (lamm_grid.cpp) -----------------------------------------------------------------
  bool AllocArrays();
  void FreeArrays();
  void FreeAllArrays();
  bool SetGridSize(int n);
  void BuildGrid();
  int AdaptStaticGrid(float x);
  bool RefineGridTowardBottom(double sigma);
  double GrowthResidual(double g) const;
  double zbrent(double x1, double x2, double tol);
  bool AllocGradientArrays();
  // Points of the co-solute's grid: the requested count, or more where its own layers at the
  // meniscus and bottom would otherwise span only a few cells (at the top speed of the run, or
  // atRpm if that is higher).
  int CosoluteGridPoints(double atRpm = 0) const;
  void FreeGradientArrays();
  // The resolved static grid (radial_grids.h, lamm_resolved_grid.cpp).  FillGridScales:
  // CLxGridScales from the species, the rotor, the scan times and CLxMaxDcPerC (points per
  // width).  ResolveStaticGrid: counts the points of that grid (widening or narrowing all spacings
  // so that the count stays within CLnMinGrid..CLnMaxGrid), allocates it and builds it; returns the
  // number of points, 0 when the allocation failed.  BuildResolvedGridOfSize: fills r[1..n].
  void FillGridScales();
  // Where the solvent follows a sedimenting co-solute, the scales' solvent length and its place:
  // the narrowest feature of the species' local equilibrium profile in the co-solute's profile at
  // the last scan (run ahead here at the plateau speed); 0 otherwise.
  void NarrowGridScalesForTheGradient(ResolvedGridScales& g) const;
  int ResolveStaticGrid();
  void BuildResolvedGridOfSize(int n, double* r);
  // The number of points the moving grid needs for the scales of CLxGridScales.
  double MovingHatGridSize() const;
  // The resolved static grid of the concentration-dependent engine (lamm_conc_dep_grid.cpp): the
  // scales at the largest s and the smallest D/s its rule reaches over 0 .. 20 times the loading,
  // allocated and built as ResolveStaticGrid does; returns the count, 0 when the model gives no
  // sedimentation to resolve (the arrays are then left as they are).
  int ResolveConcDepGrid();

  // ---- element integrals (lamm_element_integrals.cpp) ----------------------------------------
  double HatMass(int i, int j) const;
  double HatStiffness(int i, int j) const;
  double HatSedimentation(int i, int j) const;
  double HatGridMotion(int i, int j) const;
  double HatCoMoving(int i, int j) const;
  double HatNodeWeight(int i) const;
  double StaticMass(int i, int j, int n) const;
  double StaticStiffness(int i, int j, int n) const;
  double StaticSedimentation(int i, int j, int n) const;
  double NodeVolumeWeight(int i, int n) const;
  double VarStiffness(int i, int j, const double* grid, int n) const;
  double VarSedimentation(int i, int j, const double* grid, int n) const;
  double VarShutOffDiffusion(const double* grid, int n) const;
  double VarShutOffSedimentation(const double* grid, int n) const;
  // Per element of CLpR[1..CLnGrid]: the integrals of r phi_a, r phi_b over h^2 (stiffness with a
  // linear kappa) and of r^2 phi_a^(3-q) phi_b^q over h, q = 0..3 (sedimentation with a linear
  // kappa times a linear sigma), into CLpStaticElementGeometry.
  static constexpr int kStaticElementTerms = 6;
  void BuildStaticElementGeometry();
  double MassIntegral(int i, int j) const;
  double DiffusionTripleIntegral(int i, int j, int k) const;
  double SedimentationTripleIntegral(int i, int j, int k) const;

  // ---- per-step output and logs (lamm_output.cpp) --------------------------------------------
  void CLEachIterationOutput(double ri);
  void SmoothOutputProfile(int n, double width, const double* radii, double* values);
  void SmoothScanRow(int n, float width, const float* radii, float* values);
  void DebugLog(const char* text);

  // ---- signal corrections (lamm_signal.cpp) --------------------------------------------------
  bool ScanSignalFactor(double t, int n, const float* radii, double rpm, double s);
  void ApplyExcitationShadow(float* row, const float* radii, int n, float bottom, float beamRadius);
  void TestEquidistantRadii();
  void PrepareConvolutionKernel();
  void ConvolveScanRow(float* row, const float* radii, int n, float width, float range, float meniscus,
                       float bottom);
  // Radial gradient, drift, shadow and convolution of one scan (file-order index) on its row.
  void CorrectScan(int scan, float* row, const float* radii, int n);
  bool AnyScanCorrection() const;

  // ---- moving-hat engine (lamm_moving_hat.cpp) -----------------------------------------------
  void SolveMovingHat();
  double StepMovingHat();
  void AcceptStepMovingHat();
  void AdvanceMovingHat(double dt);
  // The next step of the start of a run (s).
  double StartStepMovingHat();
  // CLpCOld = CLpC before a step (the two arrays trade places: CLpC's values are then stale until
  // the step has written them).
  void KeepStepStartMovingHat();
  // One step of length dt from reference time tau (s since the last re-basing) with the theta
  // method (1/2 Crank-Nicolson, 1 fully implicit), from[1..n] into to[1..n] (they may be the same).
  void HatStep(double tau, double dt, double theta, const double* from, double* to);
  void InitHatGrid();
  void BuildHatMatrices();
  void UpdateHatSpeed();
  void HatEndRows();
  void HatEndRowsAt(double tau);
  void PrepareHatPeriodStep();
  void SolveHatPeriodStep(const double* rhs, double* result);
  void ShiftHatGrid();
  void SetHatEndpoints(double tau);
  void UpdateGridRadii();
  double TotalAmountMovingHat();
  void LimitPileUp();
  void tridagMovingHat(const double* sub, const double* diag, const double* super, const double* rhs,
                       double* result, int n);
  static void TridiagProduct(const double* sub, const double* diag, const double* super, const double* c,
                             double* result, int n);
  static void TridiagCombineProduct(const double* mSub, const double* mDiag, const double* mSuper, double a,
                                    const double* aSub, const double* aDiag, const double* aSuper, double b,
                                    const double* c, double* result, int n);
  void InitDepletionStop();
  bool DepletionReached();
  // The stop at equilibrium after a step of length prev (s) with the change value change; true
  // (with CLbStoppedEarly and CLbStoppedAtEquilibrium set) when the run may end.
  bool EquilibriumReached(double prev, double change);
  // Shortens dt to the end of the acceleration phase, of a schedule ramp or to the next schedule
  // step (the mark CLbEventMark bars a second clamp of that kind within one step routine).
  double LimitStepToEvents(double dt);

  // ---- static-grid engine (lamm_claverie.cpp) ------------------------------------------------
  void SolveClaverie();
  double StepClaverie();
  void AdvanceClaverie(double dt);
  // An accepted step's bookkeeping; a sweep made of the step's rows hands on its third difference.
  void AcceptStepClaverie(const claverie_passes::StepSweep* swept = nullptr);
  double RelativeChangeClaverie();
  // The same with the largest c over the window already known (a negative value: not known), and
  // the rows a sweep of the step marked (when it was made).
  double RelativeChangeClaverie(double largest, const claverie_passes::StepSweep* swept = nullptr);
  // The passes over a solved step's rows in one sweep (claverie_passes::HasStepSweep): the bound
  // over boundFrom..boundTo (true when within it), the largest value, the rows that may set the
  // relative change and the third difference the accepted step's estimate takes.
  // Without change, the rows that may set the relative change are not marked (a step accepted
  // without it).
  bool SweepStepClaverie(double dt, int boundFrom, int boundTo, claverie_passes::StepSweep& sweep,
                         bool change = true);
  // The rows and spacings of the third difference of a step of length dt ending at t1 over the
  // rows from..to of its window, and the rows it is taken over; false when there is no estimate.
  bool ThirdDifferenceSetup(double t1, double dt, int from, int to,
                            claverie_passes::ThirdDifferenceRows& rows, int& lo, int& hi) const;
  // The first row of the accepted step's estimate (below it the rows were dropped from the window).
  int ErrorRowsFrom() const { return CLnLowActive < 4 ? 1 : CLnLowActive - 2; }
  // Early in a run without a loaded shape, a value below minus the truncation level rejects a step.
  bool NegativeValuesStopSteps() const { return !CLbBandLoading && !CLbInitialProfile && CLxT < 10; }
  void BuildStaticMatrices(int n);
  void ResizeStaticMatrices(int n);
  // After the local solvent factors changed: the transport matrix of the inhomogeneous solvent
  // from the stored element geometry (the mass matrix stays); a full BuildStaticMatrices(n) when
  // the geometry or the window size does not fit.  Agrees with BuildStaticMatrices(n) to rounding.
  void RebuildStaticTransport(int n);
  void FormClaverieSystem(double dt, int n);
  void ClaverieRightHandSide(const double* bSub, const double* bDiag, const double* bSuper, const double* old,
                             double* result, int n);
  void tridagClaverie(const double* lSub, const double* lDiag, const double* lSuper, const double* rhs,
                      double* result, int n);
  void SolveFactoredClaverie(const double* rhs, double* result, int n);
  // The right-hand side B old and the solve with the stored factorisation in one pass: each row's
  // right-hand side is formed as ClaverieRightHandSide forms it, inside the forward substitution,
  // whose recurrence leaves the time for it; the same bits as the two calls.
  void SolveFactoredClaverieFrom(const double* bSub, const double* bDiag, const double* bSuper,
                                 const double* old, double* result, int n);
  // Makes the block of the two factorisations for the grid size when it was made for another
  // (both are then forgotten).
  void PrepareStaticFactorSlots();
  int UpdateLowerActiveIndex();
  int UpdateUpperActiveIndex(double t);
  void FixMeniscusValue();
  double TotalAmountStatic();
  // The step-length rules of the adaptive control: the length after a rejected step, and the
  // length that follows an accepted one.
  double RetryStepLength(double dt, double change);
  double NextStepLength(double dt, double change);
  // The largest step of the adaptive control (s).
  double ClaverieMaxDt() const;
  // After an accepted step: the error estimate of the next step from the last four solutions, and
  // the history moved on by one step.  ResetStepHistory forgets the history (after a discontinuity).
  void UpdateStepErrorEstimate(int from, int to, const claverie_passes::StepSweep* swept = nullptr);
  void ResetStepHistory();
  // A discontinuity of the solution's time derivative: damped steps follow, the history restarts.
  void MarkDiscontinuity();
  static constexpr int kDampedSteps = 2;
  // dt limited by the error estimate (or, without one, to twice the previous step).
  double ErrorLimitedStep(double dt, double previous) const;
  // The shortest step the error estimate may ask for: 1e-9 of the run (s).
  double StepFloor() const { return 1e-9 * CLxErrorDuration; }
  // True when the next step dt is the floor because the error estimate asked for less.
  bool HeldAtStepFloor(double dt) const;
  // The length (s, at most dt) of equal steps that end on the next check time, preferring a kept
  // factorisation's length; dt itself when no output is due or the step is fixed or at an event.
  double EqualStepsToCheckTime(double dt) const;
  double EqualStepsFromScratch(double dt, double remaining) const;
  // How near (s) a step's end must come to the check time to count as ending on it.
  double CheckTimeSlack() const;
  // More consecutive steps held at the floor than this fail the run as a grid error.
  static constexpr int kMaxStepsAtFloor = 100;
  // Time (s) of the scan at a position in time order, as the engines must reach it.
  double ScanOutputTime(int position) const;

  // ---- inhomogeneous solvent and co-solute hooks (lamm_solvent.cpp) --------------------------
  bool InitCosolute();
  void StepCosolute();
  void InitSolventFactors(const double* radii);
  // True when a factor changed.
  bool UpdateSolventFactors(const double* radii, double ahead = 0);
  double SolventCorrectedS(double s);
  void LoadCosoluteTable();
  // A sedimenting co-solute runs only within the inhomogeneous-solvent model.
  bool CosoluteActive() const { return CLbInhomogeneousSolvent && CLbSedimentingCosolute; }
  // The laws of this object's co-solute.
  CosoluteLaws CosoluteLawsOf() const;
  // InitCosolute for an engine: false (with the message shown and the grid error set) when the
  // co-solute cannot be set up, so the solution fails instead of running without it.
  bool StartCosolute();

 private:
  void FreeSpeciesResult();
  void AllocSpeciesResult();
  void FreeSchedule();
  void FreeComponents();
  void FreeComponentProfiles();
  void FreeInitialProfile();
  void PostStatusLines(double dt);
  void ShowLiveRow(const float* radii, const float* row, int n);
  // Rows of one scan: the row to fill (species result or output), its radii and point count.
  float* ScanRow(int scan, const float** radii, int* n);
  void FillUnreachedScans();
  // After each accepted step: false when the run must end (a stop request, or a step count beyond
  // the guard's cap); the reason is left in CLbInterrupted or CLbStepLimitReached.
  bool GuardRun();
  // The message and status of a run the guard refused: it names the parameter the grid cannot
  // follow (D or s, from the cell and the time of the first scan).  Returns 7.
  int RefuseStepCount();
  // The one message of an invalid species and geometry load: it names what is wrong (the meniscus
  // or bottom, a fit limit against them, c0 or D).
  std::string GeometryErrorText() const;
  // After a stop at equilibrium or depletion: the scans the run did not reach get the final
  // profile (per-scan rows after depletion stay without contribution).
  void FillUnreachedWithFinalProfile();
  void SetHatMatrixEntry(int i, int j, double m, double s, double qs, double c);
  void HatEntries(int i, int j, double* m, double* s, double* qs, double* c, bool coMoving) const;
  // The eight end entries of each matrix at the present end nodes, from the cache where the
  // matrices stay the same through the run.
  void HatEndEntries(bool coMoving, double* m, double* s, double* qs, double* c);
  void StaticEndRow(int n);
  void StaticInteriorRow(int i, int n);
  // A step shortened to end on an output time ends exactly there, not an ulp before it.
  void SnapToCheckTime();
  // t, or the next check time when t lies within the snap of it.
  double SnappedTime(double t) const;
};

// The static-grid engine's step-length rules, for the engine and for the solver that takes species
// side by side on its options (o's step window and factors): the length after a rejected step of
// length dt (s) with the change value change, which counts a step held at the floor in retries, and
// the length after an accepted one; both no longer than maxDt and record dt in prevDt.
double RetriedStepLength(const CLammIdeal& o, double dt, double change, double maxDt, double& prevDt,
                         int& retries);
double GrownStepLength(const CLammIdeal& o, double dt, double change, double maxDt, double& prevDt);

// The static-grid engine forms its right-hand sides and its step-error estimate four rows at a
// time with AVX where the processor has it, and its substitutions' blocks in vectors, each value
// the same bits as the plain loops.  Tests: false keeps them to the plain loops; returns the
// previous setting.
bool SetClaverieWideRows(bool on);
// The passes after each step in one sweep over the rows where the processor has AVX (on by
// default; the same bits either way).  Returns the previous setting.
bool SetClaverieStepSweep(bool on);
// The sweep takes eight rows per register where the processor has AVX-512; false keeps it to two
// halves of four (AVX), the same bits.  Returns the previous setting.
bool SetClaverieStepSweepAvx512(bool on);
// The static-grid engine's substitutions with a stored factorisation take four rows per step of
// their recurrences (the rows' own terms first, then what they owe to the row before the four):
// the same values to round-off, not the same bits.  Tests: false takes them row by row; returns
// the previous setting.
bool SetClaverieFourRowsAhead(bool on);
// The static-grid engine's factorisation forms its pivots as ratios of leading minors (no division
// in the chain from row to row) instead of by the continued fraction of the Thomas algorithm: the
// same pivots to round-off, not the same bits.  Tests: false takes the continued fraction; returns
// the previous setting.
bool SetClaverieDeterminantPivots(bool on);
// With the pivots from minors, the factorisation fills its arrays eight rows at a time alongside
// the minors' chain where the processor has AVX-512, each value the same bits as row by row, and
// the substitutions' blocks of 32 rows take AVX-512.  Tests: false keeps both to AVX; returns the
// previous setting.
bool SetClaverieFactorAvx512(bool on);
// With the pivots from minors and AVX but not AVX-512, the factorisation fills its arrays in one
// pass over the rows, a group of four rows at a time alongside the minors' chain, each value the
// same bits as the separate passes.  Tests: false keeps the separate passes;
// returns the previous setting.
bool SetClaverieFactorOnePass(bool on);
