#pragma once
// Globals of the size distributions: which continuous model or boundary analysis is selected,
// the grid and its parameters, the arrays of one distribution, the regularization and prior
// state, the distribution plot and its tools, the ls-g*(s) extrapolation and the Monte-Carlo
// runs.  Defined in distrib/globals.cpp.  The comment after a declaration gives the value at
// program start.  (The rod and worm-like-chain parameters are numerics' globals.)
//
// Arrays are 1-based and null until a set-up makes them.
//
// Thread: GUI thread; the normal-equation workers read the grid and write only their own rows.

#include <cstdint>
#include <string>

// Entries 1..10 of the prior tables (element 0 unused).
constexpr int kPriorPeakSlots = 11;

// ===== Model flags of the continuous family and of the boundary analyses ===================
// Cleared by TXLAWindow::ResetModelFlags, all but bMCDinS.
extern std::uint8_t bContinuousModel;           // 0
extern std::uint8_t bMCDinS;                    // 0: the distribution is over s
extern std::uint8_t bCsPlusNonidealDiscrete;    // 0
extern std::uint8_t bCsWithMsTable;             // 0
extern std::uint8_t bCsPlusDiscrete;            // 0
extern std::uint8_t bCsPlusDiscreteD;           // 0
extern std::uint8_t bElectrophoresisCv;         // 0
extern std::uint8_t bCsConformationalChange;    // 0
extern std::uint8_t bCsBimodalFf0;              // 0
extern std::uint8_t bCsBimodalFf0PlusDiscrete;  // 0
extern std::uint8_t bCsFixFf0FloatVbar;         // 0
extern std::uint8_t bCsScalingLaw;              // 0
extern std::uint8_t bFMScalingLaw;              // 0
extern std::uint8_t bCsWormlikeChain;           // 0
extern std::uint8_t bCsff0;                     // 0
extern std::uint8_t bCsff0PlusDiscrete;         // 0
extern std::uint8_t bCsInvariantD;              // 0
extern std::uint8_t bCsLinearRods;              // 0
extern std::uint8_t bCMInvariantD;              // 0
extern std::uint8_t bCMWithVbarPrior;           // 0
extern std::uint8_t bCMPowerLaw;                // 0
extern std::uint8_t bDLSIRh;                    // 0
extern std::uint8_t bDLSID;                     // 0
extern std::uint8_t bDLSIRhTimeCourse;          // 0
extern std::uint8_t bLsGStar;                   // 0
extern std::uint8_t bLsGStarPlusDiscrete;       // 0
extern std::uint8_t bZoneCs;                    // 0
extern std::uint8_t bZoneLsGStar;               // 0
extern std::uint8_t bElectrophoresisLsG;        // 0
extern std::uint8_t bBoundaryAnalysis;          // 0
extern std::uint8_t bVanHoldeWeischet;          // 0
extern std::uint8_t bLsGExtrapolation;          // 0
extern std::uint8_t bVhwFlotation;              // 0: van Holde-Weischet for flotation
// Axes of the two-dimensional plot.
extern std::uint8_t b2DShowM;     // 0: s and M
extern std::uint8_t b2DShowD;     // 0: s and D
extern std::uint8_t b2DShowMFf0;  // 0: M and f/f0
extern std::uint8_t b2DShowRh;    // 0: s and the Stokes radius

// ===== Grid and model parameters ============================================================
extern float MCDsmin;                  // 10000: lower grid end (S, or Da for the c(M) models)
extern float MCDsmax;                  // 500000: upper grid end
extern float xMCDResolution;           // 100: requested number of grid points
extern int nMCDGridPoints;             // 0: working number of grid points
extern std::uint8_t bMCDLogGrid;       // 0: logarithmic spacing
extern std::uint8_t bMCDGridFromFile;  // 0: grid from the "sdist" file
extern float ff0min;                   // 1: lower end of the f/f0 axis
extern float ff0max;                   // 2: upper end
extern float ff0resolution;            // 10: number of f/f0 values
extern int nFf0Grid;                   // 0: integer of ff0resolution, set with the grid
extern int nMCDsResolution2D;          // 0: points of the two-dimensional grid
extern float xCsff0GridTotal;          // 0: ff0resolution * xMCDResolution
extern float xRegConfidenceLevel;      // 0.95: confidence level P of the regularization
extern float xReg2DWeight;             // 0: weight of the f/f0 term of the c(s,ff0) regularization
extern float xBimodalSLow;             // 10 S: lower end of the second-f/f0 interval
extern float xBimodalSHigh;            // 20 S: upper end
extern float xFf0Second;               // 2: f/f0 inside that interval
extern float xConfChangeM;             // 200000 g/mol: molar mass inside the conformational-change interval
extern float xConfChangeSMin;          // 7 S
extern float xConfChangeSMax;          // 10 S
extern float xCvConstantD;             // 0: the constant D of the c(v) model (1e-7 cm^2/s)
extern float xDiscreteM;               // 350 Da: M of the extra discrete component
extern float xDiscreteS;               // 0 S: its s
extern float xDiscreteD;               // 1 (1e-7 cm^2/s): its D
extern float xInvariantD;              // 0: D of the invariant-D model (1e-7 cm^2/s)
extern float xScalingKs;               // 0.003 1/S: scaling-law prefactor
extern float xScalingBs;               // 0.667: scaling-law exponent
extern float xDLSTimeInterval;         // 0 min: interval of the I(Rh,t) time course
// The c(s) model with a non-ideal discrete component estimates the total concentration from the
// data (1) or from the current fit (0).
extern std::uint8_t bCtotFromData;  // 0

// Spacing of the light-scattering grid; one of the three is set.
extern std::uint8_t bDLSGridLogRh;      // 1: "equidistant log(Rh) grid"
extern std::uint8_t bDLSGridLogInvTau;  // 0: "equidistant log(1/tau) grid" (log D)
extern std::uint8_t bDLSGridInvTau;     // 0: "equidistant 1/tau grid" (D)
// Densities of the light-scattering distributions per nm (10^-7 cm^2/s) instead of per decade.
extern std::uint8_t bDLSIntegrateLinear;  // 0
// The I(Rh,t) time course: it waits for a key after every interval (space goes on, "r" goes on
// without further waits, "s" stops), the number of its intervals, its distributions (one row of
// nMCDGridPoints densities per interval) and the mid-times of the intervals (s).  The run makes
// and releases the arrays.
extern std::uint8_t bDLSStepMode;     // 0
extern std::uint8_t bDLSAwaitingKey;  // 0: 1 while the course waits for that key
extern int nDLSIntervals;             // 0
extern float** pDLSSizeMatrix;        // [1..nDLSIntervals][1..nMCDGridPoints] or null
extern float* pDLSIntervalTimes;      // [1..nDLSIntervals] or null

// Fit flags of the model holders.
extern int bFitFf0Second;       // 0: the second f/f0 of the bimodal models is floated
extern int bFitCvConstantD;     // 0
extern int bFitDiscreteM;       // 0
extern int bFitDiscreteS;       // 0
extern int bFitFloatingVbar;    // 0
extern int bFitInvariantD;      // 0
extern int bFitScalingKs;       // 0
extern int bFitScalingBs;       // 0
extern int bFitWlcPersistence;  // 0
extern int bFMNoDiffusion;      // 0: the f(M) model without diffusional deconvolution

// ===== Arrays of one distribution ===========================================================
extern float* pMCDGrid;            // [1..nMCDGridPoints] abscissa of the kernels
extern float* pMCDGridAlt;         // second abscissa (molar mass of each grid s, ...)
extern float* pMCDValues;          // the distribution
extern float* pMCDValues2;         // the second distribution (Tikhonov, when both are shown)
extern double* pMCDPrior;          // the prior of the regularization
extern double* pMCDPriorAbscissa;  // its abscissa
// Two-dimensional models: [1..nMCDsResolution2D] per point s, f/f0, M, D (cm^2/s), Stokes radius
// (nm) and the distribution; [1..nFf0Grid] the f/f0 values.
extern float* pMCD2DS;
extern float* pMCD2DFf0;
extern float* pMCD2DM;
extern float* pMCD2DD;
extern float* pMCD2DRh;
extern float* pMCD2DValues;
extern float* pMCDff0Grid;
extern float* pMCDff0Aux;  // [1..nFf0Grid] per-f/f0 vector of the prior and the 2-D penalty

// Grid parameters at the last set-up (SetupContiGrid), compared by NeedKernelRecalculation, and
// whether the coming run must compute its kernels and normal equations.
extern float xMCDResolutionUsed;       // 0
extern int nMCDsResolution2DUsed;      // 0
extern float ff0resolutionUsed;        // 0
extern float MCDsminUsed;              // 0
extern float MCDsmaxUsed;              // 0
extern float ff0minUsed;               // 0
extern float ff0maxUsed;               // 0
extern std::uint8_t bMCDKernelRecalc;  // 1

// ===== Kernel block (kernel_storage.h) ======================================================
// ppMCDKernel[i][j][r]: the signal of grid species i (unit loading) in scan j at common-grid
// radius r, i = 1..nKernelBlockRows, j = 1..nScans, r = 1..nGridPoints (element 0 of a profile is
// never read).  All profiles lie in one zero-filled block hKernelBlock, grid point after grid
// point, each grid point's scans 1..S in order, R + 1 floats per profile.  Null when absent.
extern float* hKernelBlock;
extern float*** ppMCDKernel;
extern int nKernelBlockRows;   // 0: the n the block was made for
extern int nKernelBlockScans;  // 0: its S
extern int nKernelBlockRadii;  // 0: its R

// ===== Normal-equation block (kernel_storage.h) =============================================
// One zero-filled block hNeqBlock of (n+1)(S+1) + (n+1)(R+1) + (n+1)(3n+10) doubles holding, in
// this order: ppRIKernelMean (n rows of S+1), ppTIKernelMean (n rows of R+1), pRIDataMean (S+1),
// pTIDataMean (R+1), then 3n+10 slots of n+1: pNeqRhs, the n rows of ppNeqMatrix, the n rows of
// ppNeqRegMatrix, pMCDSolution, pNeqGradient, the n rows of ppNeqWorkMatrix, pNeqWorkRhs,
// pNeqWorkDiag, pNeqWorkZ, pNeqTrial, pBaselineKernelMean, pNeqMaxEntWork, pMCDSolution2.  All
// indices run from 1.  Every member is null while no block exists.
extern double* hNeqBlock;
extern int nNeqBlockRows;         // 0: the n it was made for
extern double** ppRIKernelMean;   // [i][j]: kernel i's mean over the fit range in scan j
extern double** ppTIKernelMean;   // [i][r]: kernel i's mean over the scans at radius r
extern double* pRIDataMean;       // [j]: the data's mean over the fit range in scan j
extern double* pTIDataMean;       // [r]: the data's mean over the scans at radius r
extern double* pNeqRhs;           // b
extern double** ppNeqMatrix;      // A (symmetric, both triangles)
extern double** ppNeqRegMatrix;   // B = A + penalty, the matrix the solvers work on
extern double* pMCDSolution;      // x
extern double* pNeqGradient;      // w = b - Bx of NNLS
extern double** ppNeqWorkMatrix;  // passive matrix and its Cholesky factor; max-ent curvature
extern double* pNeqWorkRhs;
extern double* pNeqWorkDiag;
extern double* pNeqWorkZ;
extern double* pNeqTrial;
extern double* pBaselineKernelMean;  // [i]: kernel i's mean over every fitted data point
extern double* pNeqMaxEntWork;
extern double* pMCDSolution2;  // the Tikhonov solution kept when both regularizations are shown
extern int* pNeqPassive;       // [1..n] NNLS passive marks, beside the block
extern int* pNeqPassiveList;   // [1..n] NNLS: the passive indices in order
extern int* pNeqFactoredList;  // [1..n] NNLS: the indices of the factor's valid rows
// Scalars of the normal equations.
extern double xSumSqData;    // 0: sum of the squared (centred) data over the fit range
extern double xSumData;      // 0: sum of the data
extern double xNDataValues;  // 0: number of data values summed
extern double xDataMean;     // 0: their mean

// ===== Kernels of one run (kernels.h, step_boundary.h) ======================================
extern int nCurrentKernel;        // 1: the grid point the profile stores write
extern double xCurrentM;          // 0: molar mass of the grid point being derived
extern double xStepBoundaryRate;  // 0 1/s: rate k of the non-diffusing boundary
extern double* pKernelS;          // [1..N] s (S) of each grid species, made per run
extern double* pKernelD;          // [1..N] D (cm^2/s)
extern double* pKernelVbar;       // [1..N] vbar (ml/g)
extern std::uint8_t bMsTableRun;  // 0: the run is one of the c(s)-with-M(s)-table model
// The largest s (S) a species can have and still be seen before its boundary passes the last
// fitted radius in the first scan: ln(r_fit,last / Meniscus) 1e13 / (omega^2 t of that scan).
extern double xMaxObservableS;  // 0
// Markers of a transformed abscissa (Stokes radius, s20,w): cleared by every run.
extern std::uint8_t bMCDGridInRh;            // 0
extern std::uint8_t bMCDTransformed;         // 0
extern std::uint8_t bSyntheticDistribution;  // 0: the grid and distribution came from a file
// The distribution of synthetic data read from a file (synthetic_distribution.h): whether the user
// declared it normalized, and the sum, trapezoid area and their ratio by which its values were
// divided to become amplitudes (the scale of the last load whose area was positive).
extern std::uint8_t bSyntheticNormalized;  // 0
extern double xSyntheticSum;               // 0
extern double xSyntheticArea;              // 0
extern double xSyntheticScale;             // 1
extern std::uint8_t bContiFitFinalRun;     // 0: the final evaluation of a continuous fit

// ===== Normal equations and regularization (normal_equations.h, tikhonov.h, maxent.h) =======
// The fixed-component form (a first grid point of fixed amplitude, the buffer mismatch).
extern std::uint8_t bMCDFirstFixed;  // 0
extern double xMCDFirstFixedValue;   // 0
extern int nMCDRegPoints;            // 0: variables of the regularization (grid points, one less fixed)
extern int nContiFirstScan;          // 1: the scans of the light-scattering time course
extern int nContiLastScan;           // 1
extern double xChi2Unregularized;    // 0: chi^2 of the unregularized solution
extern double xContiSSR;             // 0: chi^2 of the solution in pMCDSolution
extern double xRegAlphaScale;        // 0: trace(A) / (6n - 12)
extern std::uint8_t bUseFf0Prior;    // 0: the f/f0 prior (pMCDff0Aux) weights the 2-D penalty
// Maximum entropy: the ratio searched for, whether the prior was used, and the counts of the last
// call's alpha trials and damped Newton steps.
extern double xMaxEntTargetRatio;     // 0
extern std::uint8_t bMaxEntUsePrior;  // 0
extern int nMaxEntAlphaTrials;        // 0
extern int nMaxEntNewtonSteps;        // 0
// Regularizations that failed during a Monte-Carlo run (no box then; the run reports them).
extern int nMCRegularizationFailures;  // 0

// ===== Non-linear fit of the continuous models (conti_fit.h, conti_fit_params.h) ============
// Where the meniscus, the bottom and the zone parameter stand in the packed vector (1-based; 0:
// not packed), recorded by every packing.
extern int nContiMeniscusIndex;  // 0
extern int nContiBottomIndex;    // 0
extern int nContiZoneIndex;      // 0
// Meniscus and bottom (cm) for which the unpacking last built the Lamm grid of the global
// solvers; 0: not yet.  Kept for the program's lifetime.
extern float xContiGridMeniscus;  // 0
extern float xContiGridBottom;    // 0

// ===== Run state, regularization and priors =================================================
extern std::uint8_t bInContiSimplex;     // 0: re-simulation inside the continuous fit
extern std::uint8_t bMonteCarloRunning;  // 0
// Set by a RunContiSed that reached its regularization (a solved system), cleared at its start.
extern std::uint8_t bContiSystemSolved;      // 0
extern std::uint8_t bUsePriorProbabilities;  // 0: the regularization uses pMCDPrior
extern std::uint8_t bPriorDefined;           // 0: a prior was defined (commands 529, 633)

// ===== Prior probabilities (priors.h) =======================================================
// The file prior in use (empty: none) and the last file chosen, which a file prior put aside
// keeps so that it can be taken into use again (bPriorFileChosen clear: no file was ever chosen).
extern std::string szPriorFileName;        // ""
extern std::string szRememberedPriorFile;  // ""
extern std::uint8_t bPriorFileChosen;      // 0
// Where the prior comes from when no file is in use: the stored curve made from the discrete
// species of a distribution (command 633), or the one imported from a boundary table.
extern std::uint8_t bPriorFromDiscreteSpecies;  // 0
extern std::uint8_t bBoundaryPriorImported;     // 0
extern std::uint8_t bPriorPeaksToDialog;        // 0: command 633 fills the peak table only
extern int nPriorDialogPeaks;                   // 0: species the last command 633 entered
extern std::uint8_t bDiscretePriorOneShot;      // 0: the next Run ends the discrete-species prior
// The peak table [1..10]: location (unit of the prior abscissa), width (-1 free, 0 delta, else a
// Gaussian), amplitude.  Start: every entry cleared (0, -1, 0).
extern double aPriorPeakLocation[kPriorPeakSlots];
extern double aPriorPeakWidth[kPriorPeakSlots];
extern double aPriorPeakAmplitude[kPriorPeakSlots];
// The f/f0 Gaussians [1..10] of the two-dimensional models: location, half-width, enhancement.
extern double aFf0PriorLocation[kPriorPeakSlots];
extern double aFf0PriorHalfWidth[kPriorPeakSlots];
extern double aFf0PriorEnhancement[kPriorPeakSlots];
// The stored prior curve [1..nPriorCurvePoints] (made with new double[n + 1]; null when none).
extern double* pPriorCurveX;
extern double* pPriorCurveY;
extern int nPriorCurvePoints;  // 0

// ===== Distribution plot and its tools ======================================================
extern int nDistPlotTop;                  // 630: top of the pane (units of 1000)
extern int nDistPlotBottom;               // 950: bottom of the pane
extern std::uint8_t bQuietDistPlotSetup;  // 0: suppresses the recalculation note
// Releasing the distribution (FreeContiModelArrays) lays out and redraws the other panes while
// this holds; a release whose caller lays them out itself says so by its PaneRedraw::Later.
extern std::uint8_t bRelayoutOnFree;   // 1
extern std::uint8_t bDistPlotShowsM;   // 0: the plot shows the c(s)-with-M(s)-table result over M
extern std::uint8_t bPeakInfoShown;    // 0
extern std::uint8_t bPeakInfoBoxOpen;  // 0
// Range selection on the distribution plot.
extern std::uint8_t bIntegrationRangeRequest;  // 0
extern std::uint8_t bRangeSelectionArmed;      // 0
extern std::uint8_t bRangeZoom;                // 0
// A zoom of the distribution plot that the realtime update applies again after each new run,
// and its abscissa limits.
extern std::uint8_t bDistZoomKept;  // 0
extern float xDistZoomLow;          // 0
extern float xDistZoomHigh;         // 0
// Integration ranges from a file (command 644, preference entry 10; distribution_ranges.h): the
// path of the two-column range file read from the pointer file, and its rows (lower, upper limit).
extern std::uint8_t bIntegrationRangesFromFile;  // 0
extern std::uint8_t bIntegrationRangesLoaded;    // 0
extern char szIntegrationRangeDataFile[260];     // ""
extern float** ppIntegrationRanges;              // [1..nIntegrationRanges][1..2], null when none
extern int nIntegrationRanges;                   // 0
// The peak table of the distribution (distribution_peaks.h), slots 1..10: the weight-average
// abscissa, area and fraction of the total area of each peak, and the grid index of its maximum.
// Before a peak is labelled its slot holds the abscissa and height of its maximum.
extern float pPeakSw[11];
extern float pPeakArea[11];
extern float pPeakFraction[11];
extern int pPeakIndex[11];
// The second-axis limits of a 2-D integration and its results (integrate_distribution.h).
extern float x2DRangeLow;       // 0
extern float x2DRangeHigh;      // 0
extern float xMCD2DMeanM;       // 0: Da
extern float xMCD2DStdM;        // 0
extern float xMCD2DMeanRh;      // 0: nm
extern float xMCD2DStdRh;       // 0
extern float xMCD2DMeanFf0;     // 0
extern float xMCD2DMassFromSD;  // 0: Da, from the mean s and D

// ===== Monte-Carlo statistics of a distribution (monte_carlo.h) ============================
// The tables of the last run: rows of stored distributions [1..nMCAllocatedRows][1..w] (w the
// width of a stored distribution: the 2-D points for the 2-D models, else the grid points), the
// marginal c(s) of the 2-D models [1..nMCAllocatedRows][1..nMCDGridPoints], and per grid point the
// mean and the band limits [1..w].  nMCRows: the replicates whose rows the statistics read (rows
// 1..nMCRows; fewer than asked after a stop).  Null while no tables exist.
extern int nMCRows;               // 0
extern int nMCAllocatedRows;      // 0: N + 1 rows of the tables made
extern int nMCTableWidth;         // 0: w of the tables made
extern float** ppMCDistRows;      // null
extern float** ppMCMarginalRows;  // null
extern float* pMCMean;            // null
extern float* pMCLower;           // null
extern float* pMCUpper;           // null
extern float xMCNoiseRmsd;        // 0: rmsd of the unregularized best fit, the sigma of the noise
extern int nMCReplicate;          // 0: the replicate being made (0: the best fit)
// The statistics of the integrated weight-average s and signal of the last range (batch fitting
// reads them): mean, standard deviation, lower and upper limit of the 68% interval.
extern float xMCSwMean, xMCSwStdDev, xMCSwLow, xMCSwHigh;          // 0
extern float xMCAreaMean, xMCAreaStdDev, xMCAreaLow, xMCAreaHigh;  // 0

// ===== Boundary analyses ====================================================================
extern std::uint8_t bShowAnalysisPlot;    // 0: that plot replaces the panes
extern std::uint8_t bWantAnalysisPlot;    // 0: show the plot of the analysis after its run
extern int nBoundaryFractions;            // 20: area fractions of the ls-g*(s) extrapolation
extern int nScansPerSet;                  // 3: scans per ls-g*(s) of the extrapolation
extern std::uint8_t bSeparateScanSets;    // 1: consecutive sets of scans; 0: a sliding frame
extern std::uint8_t bExtrapResultAsDGds;  // 0: the extrapolated result is shown as dG/ds
extern int nExtrapTimes;                  // 0: scan times in the extrapolation plot
extern float* pExtrapX;                   // [1..nExtrapTimes + 1] 1/sqrt(t), 0 last
extern float** ppExtrapLines;             // [1..nBoundaryFractions][1..nExtrapTimes + 1]
extern float** ppExtrapValues;            // [1..nBoundaryFractions][1..nExtrapTimes]
extern int nSetsDone;                     // 0: rows of ppSetDistribution
extern float* pSetGrid;                   // copy of the grid of the set distributions
extern float** ppSetDistribution;         // [1..nSetsDone][1..nMCDGridPoints]
extern int nSetDistributionRows;          // 0: rows allocated in ppSetDistribution
// The analysis arrays of both boundary analyses (boundary_analysis.h), one zero-filled block:
// per scan 1..nAnalysisScans and fraction 1..nAnalysisFractions a radius, a model radius and a
// work value (the logarithmic boundary position, or the apparent s of van Holde-Weischet), per
// scan a plateau, per fraction the extrapolation line s(t) = intercept + slope / sqrt(t) (S).
extern int nAnalysisScans;                  // 0
extern int nAnalysisFractions;              // 0
extern float** ppFractionRadius;            // null
extern float** ppModelFractionRadius;       // null
extern float** ppFractionWork;              // null
extern float* pScanPlateau;                 // null
extern float* pFractionIntercept;           // null
extern float* pFractionSlope;               // null
extern float xLoadingConc;                  // 1: mean area of the set distributions, then fitted
extern int nVhwFractions;                   // 0: boundary fractions of the last van Holde-Weischet run
extern std::uint8_t bVhwResolutionLowered;  // 0: the last van Holde-Weischet run lowered N
// Time-dependent s and M (command 266): scans per set of the moving mode.
extern int nScansPerTimeSet;  // 4
