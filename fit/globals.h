#pragma once
// Globals of models, parameters and fitting: the fit-parameter vector with the component arrays
// behind it, the flags of the discrete-species family and the options the evaluation reads, the
// fluorescence signal model, the state of the fit engines and of batch fitting.  Defined in
// fit/globals.cpp.  The comment after a declaration gives the value at program start.
//
// Arrays are 1-based; the vector and the component arrays are made by InitModelParameters at
// start-up (fit/model_parameters.h) and live until the program ends.  Fit flags are ints: 0 fixed,
// any other value floated.
//
// Thread: GUI thread.  The evaluation unpacks the vector before it starts worker threads, which
// then only read.

#include <cstdint>
#include <string>

// nCurrentComponent and bKeepFinalProfile, which the global solvers' per-step output reads.
#include "lamm/lamm_engine_options.h"
#include "lammsystems/globals.h"

// ===== The fit-parameter vector and the model values behind it =============================
inline constexpr int nComponents = 4;
inline constexpr int nFitParams = 34;
extern float* pFitParams;  // [1..34] values, null until InitModelParameters
extern int* pbFitParams;   // [1..34] fit flags

// Per component 1..nComponents.
extern int* pbComponentIncluded;  // component c is part of the model
extern float* pConc;              // loading signal (signal units)
extern int* pbFitConc;
extern float* pMorD;  // M in g/mol when bFitMAndS is set, otherwise D in 1e-7 cm^2/s
extern int* pbFitMorD;
extern float* pS;  // s in S
extern int* pbFitS;
extern float* pCompExtra;  // the fourth per-component value
extern int* pbFitCompExtra;

// Scalars of the vector and their fit flags (Meniscus and Bottom themselves: scandata/globals.h).
extern int blocalVaryMeniscus;  // 0: entry 13 floated
extern int blocalVaryBottom;    // 0: entry 14 floated
extern float xBaseline;         // 0: entry 15, signal units
extern int bFitBaseline;        // 0
extern float xSpareParam20;     // 0
extern float xSpareParam21;     // 0
extern float xSpareParam22;     // 0
extern int bFitSpareParam20;    // 0
extern int bFitSpareParam21;    // 0
extern int bFitSpareParam22;    // 0
// xZoneParam (entry 23, the lamella width of the zone models) is in lammsystems/globals.h.
extern int bFitZoneParam;              // 0
extern float xSimStartTime;            // 0 s: simulation start time (entry 24)
extern std::uint8_t bFitSimStartTime;  // 0
extern std::uint8_t bSedTimeOffset;    // 0: the simulation starts at xSimStartTime
// The start time's fit flag under the name of the window's command 255 "Fit t0 of sedimentation".
inline std::uint8_t& bFitT0 = bFitSimStartTime;

// Entries 25..34: the terms of the multiple-species non-ideal model; ExtraParams[k] feeds entry k.
struct ExtraFitParam {
  int bFit = 0;
  float x = 0;
};
extern ExtraFitParam ExtraParams[35];     // [25..34]: x = 6.5, 0, 0, 1, 1, 0, 0, 1, 1, 0
extern float xMultiSpeciesExtinction[4];  // [1..3] = 1: signal per weight concentration
extern std::uint8_t bSyntheticBoundary;   // 0

// "Local" or "global" choices kept by the parameter file; no evaluation reads them.
extern std::uint8_t bLocalBaseline;  // 1
extern std::uint8_t bLocalBottom;    // 1
extern std::uint8_t bLocalMeniscus;  // 1
extern std::uint8_t bLocalConc;      // 1

// Bounds of the fitted meniscus and bottom (cm): set around the current meniscus and bottom
// (SetAutoMeniscusBottomLimits, fit/meniscus_bottom_bounds.h) unless the user entered them.
extern float MINMENISCUS;                       // 5.8
extern float MAXMENISCUS;                       // 6.6
extern float MINBOTTOM;                         // 7.1
extern float MAXBOTTOM;                         // 7.3
extern std::uint8_t bUserMeniscusBottomLimits;  // 0: the user entered the bounds (command 240)

// ===== Flags of the discrete-species family and the options the evaluation reads ============
extern std::uint8_t bDiscreteSpecies;         // 1: the discrete-species family is selected
extern std::uint8_t bDlsStokesRadii;          // 0: discrete Stokes radii of light-scattering data
extern std::uint8_t bCumulantAnalysis;        // 0: cumulants of light-scattering data
extern std::uint8_t bFitMAndS;                // 1: components by M and s, else by D and s
extern std::uint8_t bConcentrationsByNNLS;    // 0: amplitudes solved by NNLS
extern std::uint8_t blocalAutoVaryBaseline;   // 0: baseline solved linearly
extern std::uint8_t blocalFitTimeIndepNoise;  // 0: time-invariant noise fitted
// What a model's own fit adds to the fit report (its parameter uncertainty); empty when none.
extern std::string szModelFitReport;
// The fit report's line on the refinement of the simplex's end point: the discrete fits' Marquardt-
// Levenberg polish (simplex_polish.h), the continuous fits' restarts at the noise's tolerance
// (distrib/conti_fit.h); empty when the last fit had none.
extern std::string szFitPolishReport;
extern std::uint8_t blocalFitRINoise;   // 0: radially invariant noise fitted
extern std::uint8_t bFaxenMode;         // 0: Faxen approximation instead of Lamm solutions
extern std::uint8_t bGeneratingSeries;  // 0: Generate Series is writing its data sets
// Equilibrium analyses of discrete species (solved by the equilibrium tools with this family's
// parameters; the vector's mapping and the linear options read them).
extern std::uint8_t bEquilibriumAnalysis;    // 0: equilibrium analysis of discrete species (284)
extern std::uint8_t bEquilibriumABAnalysis;  // 0: its A + B <-> AB preset (523)

// ===== Fluorescence signal model ============================================================
extern std::uint8_t bRadialConvolution;     // 0
extern float xConvolutionWidth;             // 0 cm
extern std::uint8_t bFitConvolutionWidth;   // 0
extern float xConvolutionStdRange;          // 2 standard deviations
extern std::uint8_t bJODepletion;           // 0: Johnston-Ogston depletion
extern float xJOs;                          // 3 S
extern float xJOD;                          // 3e-7 cm^2/s
extern float xJOAmplitude;                  // 0.5
extern float xJOLogKs;                      // -3
extern std::uint8_t bFitJOs;                // 0
extern std::uint8_t bFitJOD;                // 0
extern std::uint8_t bFitJOAmplitude;        // 0
extern std::uint8_t bFitJOks;               // 0
extern std::uint8_t bExcitationShadow;      // 0
extern float xShadowConeRadius;             // 0 cm
extern std::uint8_t bFitShadowCone;         // 0
extern std::uint8_t bTemporalSignalChange;  // 0: linear drift or exponential change is on
extern std::uint8_t bLinearDrift;           // 0
extern float xLinearDriftRate;              // 0 per hour
extern std::uint8_t bFitLinearDrift;        // 0
extern std::uint8_t bPhotophysicsExp;       // 0
extern float xPhotophysicsRate;             // 0 per hour
extern std::uint8_t bFitPhotophysicsRate;   // 0
extern float xPhotophysicsLimit;            // 1 (fraction)
extern std::uint8_t bFitPhotophysicsLimit;  // 0
extern std::uint8_t bRadialMagGradient;     // 0
extern float xRadialMagFactor;              // 1: 1 + da/dr
extern std::uint8_t bFitRadialMagGradient;  // 0
extern std::uint8_t bNonlinearDetection;    // 0
extern float xNonlinearPower;               // 1
extern float xNonlinearBaseline;            // 0
extern std::uint8_t bFitNonlinearPower;     // 0
extern std::uint8_t bShowTransformed;       // 0

// ===== Evaluation of the discrete models (discrete_evaluation.h, linear_amplitudes.h) ========
// The state that an evaluation leaves for the linear step, the global solvers' per-step output
// and the fit report: engine state, one object reached through DiscreteEval().
struct DiscreteEvaluationState {
  int nOutputMode = 0;                     // 1 after an evaluation (output scans by pnScanOrder)
  int nFirstSimulatedScan = 1;             // time-order position of the first simulated scan
  float xCurrentFraction = 1;              // fraction of the total carried by that component
  std::uint8_t bConstantSpecies = 0;       // the component simulated last had s = 0 and D = 0
  float pComponentAmplitude[5] = {};       // [1..4]: loading signal of each component's run
  std::uint8_t bDiscretizationWarned = 0;  // the grid warning was shown in the running fit
  // The rotor option and data kind the evaluation under way simulates the scans with: the stored
  // ones, or those its caller gave (synthetic data).  Set at the start of every evaluation; the
  // solutions of both paths take them from here.
  LammOutputOptions output;
  // The global path's own (global_evaluation.h): the rate s omega^2 (1/s) of a species simulated
  // by a closed-form boundary, the frictional ratio of the species being sized, and the results of
  // the automatic grid size (diffusion length in cm, the point counts of the moving and the static
  // grid, the first fitted radius in cm).
  double xSOmega2 = 0;
  float xCurrentFf0 = 0;
  float xDiffusionLength = 0;
  float xMovingGridPoints = 0;
  float xStaticGridPoints = 0;
  float xFirstFitRadius = 0;
  // What the light-scattering kernel of a discrete component reads (the distributions' kernel
  // routine): its amplitude, and for the cumulant model the mean D (cm^2/s) and the second and
  // third cumulants of D ((cm^2/s)^2, (cm^2/s)^3).
  double xDlsAmplitude = 1;
  double xCumulantMeanD = 0;
  double xCumulantMu2 = 0;
  double xCumulantMu3 = 0;
};
extern DiscreteEvaluationState gDiscreteEvaluation;  // reached through DiscreteEval()
inline DiscreteEvaluationState& DiscreteEval() { return gDiscreteEvaluation; }

// Work arrays of the amplitude fit (linear_amplitudes.h): fixed size, never freed; four entries
// suffice since a model has at most four components.  Reached through LinearWork().
struct LinearAmplitudeWork {
  int nLinComponents = 0;               // number of amplitudes solved
  int pnLinComponents[5] = {};          // [1..nLinComponents]: the components solved, ascending
  float** ppLinNormalMatrix = nullptr;  // [1..4][1..4] normal matrix (rows of a static block)
  float pLinRightSide[5] = {};          // [1..4] right-hand side; receives the amplitudes
  float pLinCompMean[5] = {};           // [1..4] by component: mean unit signal over the fit range
};
extern LinearAmplitudeWork gLinearAmplitudeWork;  // reached through LinearWork()
inline LinearAmplitudeWork& LinearWork() { return gLinearAmplitudeWork; }

// ===== Nonlinear detection (nonlinear_detection.h) ==========================================
// Two versions of every scan's data and model, as measured and transformed, made together for
// nNonlinScans scans of pnNonlinPoints[scan] points each (the counts they were made with), and
// what the transform last applied.  Kept between commands (the window shows either version), in
// one object reached through NonlinDetection(); FreeNonlinearDetectionArrays releases the arrays.
struct NonlinearDetectionState {
  float** pNonlinRawData = nullptr;  // [1..nScans] -> [1..points]
  float** pNonlinRawModel = nullptr;
  float** pNonlinTransData = nullptr;
  float** pNonlinTransModel = nullptr;
  int nNonlinScans = 0;
  int* pnNonlinPoints = nullptr;         // [1..nNonlinScans]
  double xAppliedNonlinPower = 1;        // power of the transform in pNonlinTransData
  double xAppliedNonlinBaseline = 0;     // its baseline
  std::uint8_t bShowingTransformed = 0;  // the scan arrays hold the transformed versions
  float xTransformedRmsd = 0;
  float xUntransformedRmsd = 0;
  std::uint8_t bNonlinKeepGrid = 0;    // applying leaves the common grid alone
  std::uint8_t bNonlinRefreshing = 0;  // an evaluation is applying the transform
};
extern NonlinearDetectionState gNonlinearDetection;  // reached through NonlinDetection()
inline NonlinearDetectionState& NonlinDetection() { return gNonlinearDetection; }

// ===== Fit engines ==========================================================================
// Method: exactly one of the three is set.
extern std::uint8_t bSimplexFit;               // 1
extern std::uint8_t bSimulatedAnnealing;       // 0
extern std::uint8_t bMarquardtLevenberg;       // 0
extern float xRmsd;                            // 0: rmsd of the last evaluation or best point
extern float xSimplexRandomization;            // 0.01
extern std::uint8_t bSaveBestParamsDuringFit;  // 1
// The random sequence of the fit searches: each simplex or annealing fit seeds gasdev with
// nFitSeedRequested, or with a fresh seed when that is 0, and records it in nLastFitSeed, so that
// a fit can be repeated exactly by requesting the seed its report shows.
extern std::uint32_t nFitSeedRequested;  // 0
extern std::uint32_t nLastFitSeed;       // 0
// Simulated annealing.
extern float xSAStartTemp;       // 2
extern int nSANumberOfTemps;     // 10
extern int nSAItMax;             // 500
extern std::uint8_t bSAFinalML;  // 1
extern std::uint8_t bSARefine;   // 0

// The progress of the running (or last) fit search: its counters, the rmsd at its start and the
// best so far, the annealing temperature, and the marks of the search.  The fit information of
// the window shows them; one object reached through FitRun().
struct FitRunState {
  float xStartRmsd = 0;
  float xBestRmsd = 0;
  float xNFitPoints = 0;
  int nFitEvalCount = 0;
  int nSimCount = 0;
  int nFitStepCount = 0;
  std::uint8_t bFitInProgress = 0;
  // The ls-g*(s) extrapolation refines its lines by a fit ("fit boundary fractions"); the fit
  // information is not shown meanwhile.
  std::uint8_t bFitBoundaryFractions = 0;
  std::uint8_t bAbortFit = 0;  // the running fit is to stop
  std::uint8_t bSimErrorReported = 0;
  std::uint8_t bSimplexCollapsed = 0;  // the last simplex run ended with coinciding vertices
  // Meniscus and bottom (cm) for which the objective last built the global Lamm grid; 0 before
  // the first build of a fit (simplex_objective.h).
  float xGridMemoMeniscus = 0;
  float xGridMemoBottom = 0;
  float xSATemperature = 2;  // the annealing's present temperature
  int nAnnealSeed = -3;  // the state word of ran1 shared by the annealing runs (each fit restarts it from -3)
  // A fit over a subset of the scans (the time-dependent fits set it around each of their fits):
  // time-order positions nSubsetFirstScan..nSubsetLastScan count in the rmsd while bScanSubsetFit
  // is set.
  std::uint8_t bScanSubsetFit = 0;
  int nSubsetFirstScan = 1;
  int nSubsetLastScan = 0;
  // The fit drivers write the per-data-set parameter file; the fits over growing or moving scan
  // sets clear it while they run.
  std::uint8_t bSaveFitParamsAllowed = 1;
};
extern FitRunState gFitRun;  // reached through FitRun()
inline FitRunState& FitRun() { return gFitRun; }

// Marquardt-Levenberg state of the running search (marquardt_levenberg.h), reached through
// MarquardtRun(): damping, chi-square, the rmsd and point count of the last curvature, whether the
// last step was too small to try, and per packed coordinate [1..n] the factor that makes a
// parameter's trial value for its numeric derivative and the absolute step used when that product
// is 0 (null while the engine's work arrays do not exist; FreeMLArrays releases them).
struct MarquardtState {
  double xMLLambda = 0;
  double xMLChiSquare = 0;
  double xMLTestRmsd = 0;
  double xMLPointCount = 0;
  std::uint8_t bMLStepTooSmall = 0;
  float* pMLDerivFactor = nullptr;
  float* pMLDerivDelta = nullptr;
};
extern MarquardtState gMarquardt;  // reached through MarquardtRun()
inline MarquardtState& MarquardtRun() { return gMarquardt; }

// The parameter dialog (command 212) was closed with OK.
extern std::uint8_t bParamsDialogAccepted;  // 0

// ===== Error surfaces and confidence limits (error_surfaces.h) ================================
// The grid of the last surface or profile: rows 1..nErrorGridPoints of (p, q, rmsd) for the
// surfaces, (log10 K, rmsd) for the profile; a row with both first columns 0 is unfilled.  The
// surfaces free it at their end, the profile keeps it until the next run of a file tool.  Reached
// through ErrorGrid(); FreeErrorGrid releases it.
struct ErrorSurfaceGrid {
  float** ppErrorGrid = nullptr;
  int nErrorGridPoints = 0;   // rows of ppErrorGrid
  int nErrorGridColumns = 0;  // its columns (3 or 2), the bound it is freed with
  int nErrorGridIndex = 0;    // the row being filled, 0 between runs
  int nErrorProgressRow = 0;  // text row (1..15) of the last progress line, kept across runs
};
extern ErrorSurfaceGrid gErrorSurfaceGrid;  // reached through ErrorGrid()
inline ErrorSurfaceGrid& ErrorGrid() { return gErrorSurfaceGrid; }

// ===== Batch fitting ========================================================================
// The state of the running batch of fits, reached through SerialFitRun().
struct SerialFitState {
  std::uint8_t bSerialFitRunning = 0;  // messages become codes in nSerialFitError
  int nSerialFitError = 0;
  std::uint8_t bSeriesInterrupted = 0;
  std::uint8_t bFitInterrupted = 0;  // the last fit ended on a stop (tested after each batch fit)
  std::uint8_t bSerialRestoreParams = 0;
  std::uint8_t bSerialMonteCarlo = 0;
};
extern SerialFitState gSerialFit;  // reached through SerialFitRun()
inline SerialFitState& SerialFitRun() { return gSerialFit; }
