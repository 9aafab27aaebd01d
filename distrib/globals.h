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
extern std::uint8_t b2DAxisM;     // 0: s and M
extern std::uint8_t b2DAxisD;     // 0: s and D
extern std::uint8_t b2DAxisMFf0;  // 0: M and f/f0
extern std::uint8_t b2DAxisRh;    // 0: s and the Stokes radius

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
extern float xCsFf0RegWeight;          // 0: regularization parameter of the c(s,ff0) models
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
extern float xTimeCourseInterval;      // 0 min: interval of the I(Rh,t) time course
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

// ===== Run state, regularization and priors =================================================
extern std::uint8_t bInContiSimplex;            // 0: re-simulation inside the continuous fit
extern std::uint8_t bMonteCarloRunning;         // 0
extern std::uint8_t bUsePriorProbabilities;     // 0
extern std::uint8_t bDiscreteSpeciesPrior;      // 0
extern std::uint8_t bDiscreteSpeciesPriorUsed;  // 0
extern std::uint8_t bPriorDefined;              // 0: a prior was defined (commands 529, 633)

// ===== Distribution plot and its tools ======================================================
extern int nDistPlotTop;                  // 630: top of the pane (units of 1000)
extern int nDistPlotBottom;               // 950: bottom of the pane
extern std::uint8_t bQuietDistPlotSetup;  // 0: suppresses the recalculation note
extern std::uint8_t bDistPlotShowsM;      // 0: the plot shows the c(s)-with-M(s)-table result over M
extern std::uint8_t bPeakInfoShown;       // 0
extern std::uint8_t bPeakInfoBoxOpen;     // 0
// Range selection on the distribution plot.
extern std::uint8_t bIntegrationRangeRequest;  // 0
extern std::uint8_t bRangeSelectionArmed;      // 0
extern std::uint8_t bRangeZoom;                // 0
extern std::uint8_t bDistZoomKept;             // 0
// Integration ranges from a file (command 644, preference entry 10).
extern std::uint8_t bIntegrationRangesFromFile;  // 0

// ===== Boundary analyses ====================================================================
extern std::uint8_t bShowAnalysisPlot;       // 0: that plot replaces the panes
extern std::uint8_t bShowExtrapolationPlot;  // 0: s(app) against 1/sqrt(t)
extern int nBoundaryFractions;               // 20: area fractions of the ls-g*(s) extrapolation
extern int nScansPerSet;                     // 3: scans per ls-g*(s) of the extrapolation
extern int nExtrapTimes;                     // 0: scan times in the extrapolation plot
extern float* pExtrapX;                      // [1..nExtrapTimes + 1] 1/sqrt(t), 0 last
extern float** ppExtrapLines;                // [1..nBoundaryFractions][1..nExtrapTimes + 1]
extern float** ppExtrapValues;               // [1..nBoundaryFractions][1..nExtrapTimes]
extern int nSetsDone;                        // 0: rows of ppSetDistribution
extern float* pSetGrid;                      // copy of the grid of the set distributions
extern float** ppSetDistribution;            // [1..nSetsDone][1..nMCDGridPoints]
