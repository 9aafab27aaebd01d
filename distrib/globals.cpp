/*
 * Gives the size-distribution globals their storage and start values and registers them with the
 * program's start-state mechanism. Set-ups and solvers fill these variables, and code such as the
 * fitted-curve functions reads them back, so they are the shared state between the steps of a run
 * rather than arguments passed along. Heap arrays start as null pointers beside counts of 0, and
 * readers check both before indexing. The registration stands last because static initialization
 * runs from top to bottom within a source file: every variable above it has its start value by
 * then. Its list takes values only, while heap memory is handled by the second function.
 */
#include "distrib/globals.h"

#include "distrib/boundary_analysis.h"
#include "distrib/distribution_arrays.h"
#include "distrib/distribution_ranges.h"
#include "distrib/kernel_storage.h"
#include "distrib/monte_carlo.h"
#include "distrib/neq_assembly.h"
#include "distrib/priors.h"
#include "distrib/time_dependent_sm.h"
#include "platform/core/start_state.h"

// The model flags are separate bytes, not one enumeration, so nothing in these definitions stops
// two from being set together. Code that selects a model has to clear the others itself.
std::uint8_t bContinuousModel = 0;
std::uint8_t bMCDinS = 0;
std::uint8_t bCsPlusNonidealDiscrete = 0;
std::uint8_t bCsWithMsTable = 0;
std::uint8_t bCsPlusDiscrete = 0;
std::uint8_t bCsPlusDiscreteD = 0;
std::uint8_t bElectrophoresisCv = 0;
std::uint8_t bCsConformationalChange = 0;
std::uint8_t bCsBimodalFf0 = 0;
std::uint8_t bCsBimodalFf0PlusDiscrete = 0;
std::uint8_t bCsFixFf0FloatVbar = 0;
std::uint8_t bCsScalingLaw = 0;
std::uint8_t bFMScalingLaw = 0;
std::uint8_t bCsWormlikeChain = 0;
std::uint8_t bCsff0 = 0;
std::uint8_t bCsff0PlusDiscrete = 0;
std::uint8_t bCsInvariantD = 0;
std::uint8_t bCsLinearRods = 0;
std::uint8_t bCMInvariantD = 0;
std::uint8_t bCMWithVbarPrior = 0;
std::uint8_t bCMPowerLaw = 0;
std::uint8_t bDLSIRh = 0;
std::uint8_t bDLSID = 0;
std::uint8_t bDLSIRhTimeCourse = 0;
std::uint8_t bLsGStar = 0;
std::uint8_t bLsGStarPlusDiscrete = 0;
std::uint8_t bZoneCs = 0;
std::uint8_t bZoneLsGStar = 0;
std::uint8_t bElectrophoresisLsG = 0;
std::uint8_t bBoundaryAnalysis = 0;
std::uint8_t bVanHoldeWeischet = 0;
std::uint8_t bLsGExtrapolation = 0;
std::uint8_t bVhwFlotation = 0;
std::uint8_t b2DShowM = 0;
std::uint8_t b2DShowD = 0;
std::uint8_t b2DShowMFf0 = 0;
std::uint8_t b2DShowRh = 0;

float MCDsmin = 10000;
float MCDsmax = 500000;
float xMCDResolution = 100;
// Stays 0 until a grid exists. CalculateScanRangeFit takes it as its number of kernels, and
// SystemReady demands at least 1, so with 0 that function returns without changing the baseline or
// any fit.
int nMCDGridPoints = 0;
std::uint8_t bMCDLogGrid = 0;
std::uint8_t bMCDGridFromFile = 0;
float ff0min = 1;
float ff0max = 2;
float ff0resolution = 10;
int nFf0Grid = 0;
int nMCDsResolution2D = 0;
// A derived value that starts at 0 and not at the product of the start values, which would be 10 *
// 100 = 1000. It is meaningful only after it has been computed.
float xCsff0GridTotal = 0;
// Starts at 1 while the next two start at 0, which gives the three spacing flags their one set
// member from the beginning. Code that sets another has to clear this one.
std::uint8_t bDLSGridLogRh = 1;
std::uint8_t bDLSGridLogInvTau = 0;
std::uint8_t bDLSGridInvTau = 0;
std::uint8_t bDLSIntegrateLinear = 0;
std::uint8_t bDLSStepMode = 0;
std::uint8_t bDLSAwaitingKey = 0;
int nDLSIntervals = 0;
float** pDLSSizeMatrix = nullptr;
float* pDLSIntervalTimes = nullptr;
float xRegConfidenceLevel = 0.95f;
float xReg2DWeight = 0;
float xBimodalSLow = 10;
float xBimodalSHigh = 20;
float xFf0Second = 2;
float xConfChangeM = 200000;
float xConfChangeSMin = 7;
float xConfChangeSMax = 10;
float xCvConstantD = 0;
float xDiscreteM = 350;
float xDiscreteS = 0;
float xDiscreteD = 1;
float xInvariantD = 0;
float xScalingKs = 0.003f;
float xScalingBs = 0.667f;
float xDLSTimeInterval = 0;
std::uint8_t bCtotFromData = 0;
int bFitFf0Second = 0;
int bFitCvConstantD = 0;
int bFitDiscreteM = 0;
int bFitDiscreteS = 0;
int bFitFloatingVbar = 0;
int bFitInvariantD = 0;
int bFitScalingKs = 0;
int bFitScalingBs = 0;
int bFitWlcPersistence = 0;
int bFMNoDiffusion = 0;

float* pMCDGrid = nullptr;
float* pMCDGridAlt = nullptr;
float* pMCDValues = nullptr;
float* pMCDValues2 = nullptr;
double* pMCDPrior = nullptr;
double* pMCDPriorAbscissa = nullptr;
float* pMCD2DS = nullptr;
float* pMCD2DFf0 = nullptr;
float* pMCD2DM = nullptr;
float* pMCD2DD = nullptr;
float* pMCD2DRh = nullptr;
float* pMCD2DValues = nullptr;
float* pMCDff0Grid = nullptr;
float* pMCDff0Aux = nullptr;

// The parameters of the last set-up start at 0, which differs from requests such as xMCDResolution
// = 100 or MCDsmax = 500000. Before the first set-up they therefore do not pass for a grid already
// made with those values.
float xMCDResolutionUsed = 0;
int nMCDsResolution2DUsed = 0;
float ff0resolutionUsed = 0;
float MCDsminUsed = 0;
float MCDsmaxUsed = 0;
float ff0minUsed = 0;
float ff0maxUsed = 0;
// Starts at 1, unlike most flags here, because no kernels exist at program start and the first run
// has to compute them.
std::uint8_t bMCDKernelRecalc = 1;

float* hKernelBlock = nullptr;
// Profiles are read from element 1 to R, and AddKernels loads four floats at once only while r + 3
// <= R, so it stays inside a profile. With R = 10 it takes radii 1..4 and 5..8 together, then 9
// and 10 singly.
float*** ppMCDKernel = nullptr;
// An upper bound for the kernel index, not the number in use: SystemReady accepts any n from 1 up
// to this value, provided the normal-equation block is also large enough.
int nKernelBlockRows = 0;
int nKernelBlockScans = 0;
int nKernelBlockRadii = 0;

// For n = 2, S = 3 and R = 4 the block has 3 * 4 + 3 * 5 + 3 * 16 = 75 doubles. The vectors and
// matrix rows laid out in it are not separate allocations and live only as long as the block. That
// is why SystemReady tests this one pointer and not pMCDSolution or the means.
double* hNeqBlock = nullptr;
int nNeqBlockRows = 0;
double** ppRIKernelMean = nullptr;
double** ppTIKernelMean = nullptr;
double* pRIDataMean = nullptr;
double* pTIDataMean = nullptr;
double* pNeqRhs = nullptr;
double** ppNeqMatrix = nullptr;
double** ppNeqRegMatrix = nullptr;
// The fit functions leave out entries that are exactly 0 when they sum kernels, so a sparse
// solution costs less. With bMCDFirstFixed set, CalculateppAFit skips entry 1 in the kernel sum
// and adds kernel 1 with weight 1 instead.
double* pMCDSolution = nullptr;
double* pNeqGradient = nullptr;
double** ppNeqWorkMatrix = nullptr;
double* pNeqWorkRhs = nullptr;
double* pNeqWorkDiag = nullptr;
double* pNeqWorkZ = nullptr;
double* pNeqTrial = nullptr;
// Used for the baseline: with a data mean of 0.5, one kernel of amplitude 0.2 and a kernel mean of
// 0.4, the baseline is 0.5 - 0.2 * 0.4 = 0.42. With TI and RI noise together, the same means
// centre the TI part.
double* pBaselineKernelMean = nullptr;
double* pNeqMaxEntWork = nullptr;
double* pMCDSolution2 = nullptr;
int* pNeqPassive = nullptr;
int* pNeqPassiveList = nullptr;
int* pNeqFactoredList = nullptr;
double xSumSqData = 0;
double xSumData = 0;
double xNDataValues = 0;
// Subtracted from the TI noise when RI noise is fitted too, since the scan means already contain
// it. For data that are 0.3 everywhere and no kernels, t = 0.3 - 0.3 = 0 and u = 0.3, so the fit
// is 0.3; without the subtraction it would be 0.6.
double xDataMean = 0;

int nCurrentKernel = 1;
double xCurrentM = 0;
double xStepBoundaryRate = 0;
double* pKernelS = nullptr;
double* pKernelD = nullptr;
double* pKernelVbar = nullptr;
std::uint8_t bMsTableRun = 0;
double xMaxObservableS = 0;
std::uint8_t bMCDGridInRh = 0;
std::uint8_t bMCDTransformed = 0;
std::uint8_t bSyntheticDistribution = 0;
std::uint8_t bSyntheticNormalized = 0;
double xSyntheticSum = 0;
double xSyntheticArea = 0;
// Starts at 1 because it is a divisor: 1 leaves amplitudes unchanged, and 0 could not be divided
// by.
double xSyntheticScale = 1;
std::uint8_t bContiFitFinalRun = 0;

std::uint8_t bMCDFirstFixed = 0;
double xMCDFirstFixedValue = 0;
int nMCDRegPoints = 0;
// CalculateScanRangeFit clips the range to 1..nScans: with 20 scans, a range of 15..30 fits scans
// 15..20. If the first exceeds the last, no scan is fitted, but the baseline is still set.
int nContiFirstScan = 1;
int nContiLastScan = 1;
double xChi2Unregularized = 0;
double xContiSSR = 0;
double xRegAlphaScale = 0;
std::uint8_t bUseFf0Prior = 0;
double xMaxEntTargetRatio = 0;
std::uint8_t bMaxEntUsePrior = 0;
int nMaxEntAlphaTrials = 0;
int nMaxEntNewtonSteps = 0;
int nMCRegularizationFailures = 0;

std::uint8_t bInContiSimplex = 0;
std::uint8_t bMonteCarloRunning = 0;
std::uint8_t bContiSystemSolved = 0;
std::uint8_t bUsePriorProbabilities = 0;
std::uint8_t bPriorDefined = 0;

std::string szPriorFileName;
std::string szRememberedPriorFile;
std::uint8_t bPriorFileChosen = 0;
std::uint8_t bPriorFromDiscreteSpecies = 0;
std::uint8_t bBoundaryPriorImported = 0;
std::uint8_t bPriorPeaksToDialog = 0;
int nPriorDialogPeaks = 0;
std::uint8_t bDiscretePriorOneShot = 0;
double aPriorPeakLocation[kPriorPeakSlots] = {};
// All eleven values are written out because -1 means a free width, while an omitted entry would
// become 0, which means a delta peak. If kPriorPeakSlots grows, add a -1 for each new slot; if it
// shrinks, this line no longer compiles.
double aPriorPeakWidth[kPriorPeakSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
double aPriorPeakAmplitude[kPriorPeakSlots] = {};
double aFf0PriorLocation[kPriorPeakSlots] = {};
double aFf0PriorHalfWidth[kPriorPeakSlots] = {};
double aFf0PriorEnhancement[kPriorPeakSlots] = {};
// Allocated with new[], so the curve has to be released with delete[]. nPriorCurvePoints has to
// change together with both pointers, since it is the only record here of their length.
double* pPriorCurveX = nullptr;
double* pPriorCurveY = nullptr;
int nPriorCurvePoints = 0;

int nDistPlotTop = 630;
int nDistPlotBottom = 950;
std::uint8_t bQuietDistPlotSetup = 0;
std::uint8_t bRelayoutOnFree = 1;
std::uint8_t bDistPlotShowsM = 0;
std::uint8_t bPeakInfoShown = 0;
std::uint8_t bPeakInfoBoxOpen = 0;
std::uint8_t bIntegrationRangeRequest = 0;
std::uint8_t bRangeSelectionArmed = 0;
std::uint8_t bRangeZoom = 0;
std::uint8_t bDistZoomKept = 0;
float xDistZoomLow = 0;
float xDistZoomHigh = 0;
std::uint8_t bIntegrationRangesFromFile = 0;
std::uint8_t bIntegrationRangesLoaded = 0;
// Holds a path of at most 259 characters plus the terminating zero.
char szIntegrationRangeDataFile[260] = "";
float** ppIntegrationRanges = nullptr;
int nIntegrationRanges = 0;
// Despite the prefix, these four are fixed arrays and not pointers. They can therefore stand in
// the value list below and need no release; element 0 is spare, so that slots 1..10 index
// directly.
float pPeakSw[11] = {};
float pPeakArea[11] = {};
float pPeakFraction[11] = {};
int pPeakIndex[11] = {};
float x2DRangeLow = 0;
float x2DRangeHigh = 0;
float xMCD2DMeanM = 0;
float xMCD2DStdM = 0;
float xMCD2DMeanRh = 0;
float xMCD2DStdRh = 0;
float xMCD2DMeanFf0 = 0;
float xMCD2DMassFromSD = 0;

std::uint8_t bShowAnalysisPlot = 0;
std::uint8_t bWantAnalysisPlot = 0;
int nBoundaryFractions = 20;
int nScansPerSet = 3;
int nScansPerTimeSet = 4;
std::uint8_t bSeparateScanSets = 1;
std::uint8_t bExtrapResultAsDGds = 0;
int nExtrapTimes = 0;
float* pExtrapX = nullptr;
float** ppExtrapLines = nullptr;
float** ppExtrapValues = nullptr;
int nSetsDone = 0;
float* pSetGrid = nullptr;
float** ppSetDistribution = nullptr;
int nSetDistributionRows = 0;
int nAnalysisScans = 0;
int nAnalysisFractions = 0;
float** ppFractionRadius = nullptr;
float** ppModelFractionRadius = nullptr;
float** ppFractionWork = nullptr;
float* pScanPlateau = nullptr;
float* pFractionIntercept = nullptr;
float* pFractionSlope = nullptr;
float xLoadingConc = 1.0f;
int nVhwFractions = 0;
std::uint8_t bVhwResolutionLowered = 0;

int nContiMeniscusIndex = 0;
int nContiBottomIndex = 0;
int nContiZoneIndex = 0;
float xContiGridMeniscus = 0;
float xContiGridBottom = 0;

// Monte-Carlo statistics of a distribution.
int nMCRows = 0;
int nMCAllocatedRows = 0;
int nMCTableWidth = 0;
float** ppMCDistRows = nullptr;
float** ppMCMarginalRows = nullptr;
float* pMCMean = nullptr;
float* pMCLower = nullptr;
float* pMCUpper = nullptr;
float xMCNoiseRmsd = 0;
int nMCReplicate = 0;
float xMCSwMean = 0, xMCSwStdDev = 0, xMCSwLow = 0, xMCSwHigh = 0;
float xMCAreaMean = 0, xMCAreaStdDev = 0, xMCAreaLow = 0, xMCAreaHigh = 0;

// The start state of these globals and the release of what they own (platform/core/start_state.h).
[[maybe_unused]] static const bool kStartStateKept = platform::AddStartState(
    platform::Layer::Distrib,
    [](platform::StartState& s) {
      // Scalars, strings and fixed arrays belong in this list; a new one has to be added by hand,
      // as nothing ties the list to the definitions. Heap pointers are left out, since putting
      // back a pointer value would neither free nor recreate its memory. Counts such as
      // nKernelBlockRows are listed although their pointers are not, so counts and arrays have to
      // be reset together.
      s.keep(
          bContinuousModel, bMCDinS, bCsPlusNonidealDiscrete, bCsWithMsTable, bCsPlusDiscrete,
          bCsPlusDiscreteD, bElectrophoresisCv, bCsConformationalChange, bCsBimodalFf0,
          bCsBimodalFf0PlusDiscrete, bCsFixFf0FloatVbar, bCsScalingLaw, bFMScalingLaw, bCsWormlikeChain,
          bCsff0, bCsff0PlusDiscrete, bCsInvariantD, bCsLinearRods, bCMInvariantD, bCMWithVbarPrior,
          bCMPowerLaw, bDLSIRh, bDLSID, bDLSIRhTimeCourse, bLsGStar, bLsGStarPlusDiscrete, bZoneCs,
          bZoneLsGStar, bElectrophoresisLsG, bBoundaryAnalysis, bVanHoldeWeischet, bLsGExtrapolation,
          bVhwFlotation, b2DShowM, b2DShowD, b2DShowMFf0, b2DShowRh, MCDsmin, MCDsmax, xMCDResolution,
          nMCDGridPoints, bMCDLogGrid, bMCDGridFromFile, ff0min, ff0max, ff0resolution, nFf0Grid,
          nMCDsResolution2D, xCsff0GridTotal, bDLSGridLogRh, bDLSGridLogInvTau, bDLSGridInvTau,
          bDLSIntegrateLinear, bDLSStepMode, bDLSAwaitingKey, nDLSIntervals, xRegConfidenceLevel,
          xReg2DWeight, xBimodalSLow, xBimodalSHigh, xFf0Second, xConfChangeM, xConfChangeSMin,
          xConfChangeSMax, xCvConstantD, xDiscreteM, xDiscreteS, xDiscreteD, xInvariantD, xScalingKs,
          xScalingBs, xDLSTimeInterval, bCtotFromData, bFitFf0Second, bFitCvConstantD, bFitDiscreteM,
          bFitDiscreteS, bFitFloatingVbar, bFitInvariantD, bFitScalingKs, bFitScalingBs, bFitWlcPersistence,
          bFMNoDiffusion, xMCDResolutionUsed, nMCDsResolution2DUsed, ff0resolutionUsed, MCDsminUsed,
          MCDsmaxUsed, ff0minUsed, ff0maxUsed, bMCDKernelRecalc, nKernelBlockRows, nKernelBlockScans,
          nKernelBlockRadii, nNeqBlockRows, xSumSqData, xSumData, xNDataValues, xDataMean, nCurrentKernel,
          xCurrentM, xStepBoundaryRate, bMsTableRun, xMaxObservableS, bMCDGridInRh, bMCDTransformed,
          bSyntheticDistribution, bSyntheticNormalized, xSyntheticSum, xSyntheticArea, xSyntheticScale,
          bContiFitFinalRun, bMCDFirstFixed, xMCDFirstFixedValue, nMCDRegPoints, nContiFirstScan,
          nContiLastScan, xChi2Unregularized, xContiSSR, xRegAlphaScale, bUseFf0Prior, xMaxEntTargetRatio,
          bMaxEntUsePrior, nMaxEntAlphaTrials, nMaxEntNewtonSteps, nMCRegularizationFailures, bInContiSimplex,
          bMonteCarloRunning, bContiSystemSolved, bUsePriorProbabilities, bPriorDefined, szPriorFileName,
          szRememberedPriorFile, bPriorFileChosen, bPriorFromDiscreteSpecies, bBoundaryPriorImported,
          bPriorPeaksToDialog, nPriorDialogPeaks, bDiscretePriorOneShot, aPriorPeakLocation, aPriorPeakWidth,
          aPriorPeakAmplitude, aFf0PriorLocation, aFf0PriorHalfWidth, aFf0PriorEnhancement, nPriorCurvePoints,
          nDistPlotTop, nDistPlotBottom, bQuietDistPlotSetup, bRelayoutOnFree, bDistPlotShowsM,
          bPeakInfoShown, bPeakInfoBoxOpen, bIntegrationRangeRequest, bRangeSelectionArmed, bRangeZoom,
          bDistZoomKept, xDistZoomLow, xDistZoomHigh, bIntegrationRangesFromFile, bIntegrationRangesLoaded,
          szIntegrationRangeDataFile, nIntegrationRanges, pPeakSw, pPeakArea, pPeakFraction, pPeakIndex,
          x2DRangeLow, x2DRangeHigh, xMCD2DMeanM, xMCD2DStdM, xMCD2DMeanRh, xMCD2DStdRh, xMCD2DMeanFf0,
          xMCD2DMassFromSD, bShowAnalysisPlot, bWantAnalysisPlot, nBoundaryFractions, nScansPerSet,
          nScansPerTimeSet, bSeparateScanSets, bExtrapResultAsDGds, nExtrapTimes, nSetsDone,
          nSetDistributionRows, nAnalysisScans, nAnalysisFractions, xLoadingConc, nVhwFractions,
          bVhwResolutionLowered, nContiMeniscusIndex, nContiBottomIndex, nContiZoneIndex, xContiGridMeniscus,
          xContiGridBottom, nMCRows, nMCAllocatedRows, nMCTableWidth, xMCNoiseRmsd, nMCReplicate, xMCSwMean,
          xMCSwStdDev, xMCSwLow, xMCSwHigh, xMCAreaMean, xMCAreaStdDev, xMCAreaLow, xMCAreaHigh);
    },
    [] {
      // A new global that owns heap memory needs its release in this function, because the value
      // list does not cover it.
      FreeMCTables();
      FreeSetDistributions();
      FreeExtrapolationTables();
      FreeBoundaryAnalysisArrays();
      FreeIntegrationRanges();
      // Can do more than free memory: bRelayoutOnFree, which starts at 1, governs whether this
      // release also lays out and redraws the other panes.
      FreeContiModelArrays();
      FreeKernelMatrix(0);
      FreeNormalEquations(0);
      ReleaseNeqAssemblyStorage();
      ReleasePriorCurve();
      FreeTimeDepSeries();
    });
