#include "fit/globals.h"

#include <string>

#include "fit/error_surfaces.h"
#include "fit/file_name_tables.h"
#include "fit/marquardt_levenberg.h"
#include "fit/nonlinear_detection.h"
#include "fit/rmsd.h"
#include "platform/core/start_state.h"

int nComponents = 4;
int nFitParams = 34;
float* pFitParams = nullptr;
int* pbFitParams = nullptr;

int* pbComponentIncluded = nullptr;
float* pConc = nullptr;
int* pbFitConc = nullptr;
float* pMorD = nullptr;
int* pbFitMorD = nullptr;
float* pS = nullptr;
int* pbFitS = nullptr;
float* pCompExtra = nullptr;
int* pbFitCompExtra = nullptr;

int blocalVaryMeniscus = 0;
int blocalVaryBottom = 0;
float xBaseline = 0;
int bFitBaseline = 0;
float xSpareParam20 = 0;
float xSpareParam21 = 0;
float xSpareParam22 = 0;
int bFitSpareParam20 = 0;
int bFitSpareParam21 = 0;
int bFitSpareParam22 = 0;
int bFitZoneParam = 0;
float xSimStartTime = 0;
std::uint8_t bFitSimStartTime = 0;
std::uint8_t bSedTimeOffset = 0;

ExtraFitParam ExtraParams[35] = {
    {}, {},        {},     {},     {},     {},     {},     {},     {},     {},     {},     {},
    {}, {},        {},     {},     {},     {},     {},     {},     {},     {},     {},     {},
    {}, {0, 6.5f}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 0},
};
float xMultiSpeciesExtinction[4] = {0, 1, 1, 1};
std::uint8_t bSyntheticBoundary = 0;

std::uint8_t bLocalBaseline = 1;
std::uint8_t bLocalBottom = 1;
std::uint8_t bLocalMeniscus = 1;
std::uint8_t bLocalConc = 1;

float MINMENISCUS = 5.8f;
float MAXMENISCUS = 6.6f;
float MINBOTTOM = 7.1f;
float MAXBOTTOM = 7.3f;
std::uint8_t bUserMeniscusBottomLimits = 0;

std::uint8_t bDiscreteSpecies = 1;
std::uint8_t bDlsStokesRadii = 0;
std::uint8_t bCumulantAnalysis = 0;
std::uint8_t bFitMAndS = 1;
std::uint8_t bConcentrationsByNNLS = 0;
std::uint8_t blocalAutoVaryBaseline = 0;
std::uint8_t blocalFitTimeIndepNoise = 0;
std::string szModelFitReport;
std::string szFitPolishReport;
std::uint8_t blocalFitRINoise = 0;
std::uint8_t bFaxenMode = 0;
std::uint8_t bGeneratingSeries = 0;
std::uint8_t bEquilibriumAnalysis = 0;
std::uint8_t bEquilibriumABAnalysis = 0;

std::uint8_t bRadialConvolution = 0;
float xConvolutionWidth = 0;
std::uint8_t bFitConvolutionWidth = 0;
float xConvolutionStdRange = 2;
std::uint8_t bJODepletion = 0;
float xJOs = 3;
float xJOD = 3e-7f;
float xJOAmplitude = 0.5f;
float xJOLogKs = -3;
std::uint8_t bFitJOs = 0;
std::uint8_t bFitJOD = 0;
std::uint8_t bFitJOAmplitude = 0;
std::uint8_t bFitJOks = 0;
std::uint8_t bExcitationShadow = 0;
float xShadowConeRadius = 0;
std::uint8_t bFitShadowCone = 0;
std::uint8_t bTemporalSignalChange = 0;
std::uint8_t bLinearDrift = 0;
float xLinearDriftRate = 0;
std::uint8_t bFitLinearDrift = 0;
std::uint8_t bPhotophysicsExp = 0;
float xPhotophysicsRate = 0;
std::uint8_t bFitPhotophysicsRate = 0;
float xPhotophysicsLimit = 1;
std::uint8_t bFitPhotophysicsLimit = 0;
std::uint8_t bRadialMagGradient = 0;
float xRadialMagFactor = 1;
std::uint8_t bFitRadialMagGradient = 0;
std::uint8_t bNonlinearDetection = 0;
float xNonlinearPower = 1;
float xNonlinearBaseline = 0;
std::uint8_t bFitNonlinearPower = 0;
std::uint8_t bShowTransformed = 0;

int nOutputMode = 0;
int nFirstSimulatedScan = 1;
float xCurrentFraction = 1;
std::uint8_t bConstantSpecies = 0;
float pComponentAmplitude[5] = {};
std::uint8_t bDiscretizationWarned = 0;
double xSOmega2 = 0;
float xCurrentFf0 = 0;
float xDiffusionLength = 0;
float xMovingGridPoints = 0;
float xStaticGridPoints = 0;
float xFirstFitRadius = 0;
double xDlsAmplitude = 1;
double xCumulantMeanD = 0;
double xCumulantMu2 = 0;
double xCumulantMu3 = 0;

int nLinComponents = 0;
int pnLinComponents[5] = {};
namespace {
float gLinNormalStorage[5][5] = {};
float* gLinNormalRows[5] = {nullptr, gLinNormalStorage[1], gLinNormalStorage[2], gLinNormalStorage[3],
                            gLinNormalStorage[4]};
}  // namespace
float** ppLinNormalMatrix = gLinNormalRows;
float pLinRightSide[5] = {};
float pLinCompMean[5] = {};

float** pNonlinRawData = nullptr;
float** pNonlinRawModel = nullptr;
float** pNonlinTransData = nullptr;
float** pNonlinTransModel = nullptr;
int nNonlinScans = 0;
int* pnNonlinPoints = nullptr;
double xAppliedNonlinPower = 1;
double xAppliedNonlinBaseline = 0;
std::uint8_t bShowingTransformed = 0;
float xTransformedRmsd = 0;
float xUntransformedRmsd = 0;
std::uint8_t bNonlinKeepGrid = 0;
std::uint8_t bNonlinRefreshing = 0;

std::uint8_t bSimplexFit = 1;
std::uint8_t bSimulatedAnnealing = 0;
std::uint8_t bMarquardtLevenberg = 0;
float xRmsd = 0;
float xStartRmsd = 0;
float xBestRmsd = 0;
float xNFitPoints = 0;
int nFitEvalCount = 0;
int nSimCount = 0;
int nFitStepCount = 0;
std::uint8_t bFitInProgress = 0;
std::uint8_t bFitBoundaryFractions = 0;
std::uint8_t bAbortFit = 0;
float xSimplexRandomization = 0.01f;
std::uint8_t bSaveBestParamsDuringFit = 1;
std::uint8_t bSimErrorReported = 0;
std::uint8_t bSimplexCollapsed = 0;
std::uint32_t nFitSeedRequested = 0;
std::uint32_t nLastFitSeed = 0;
float xGridMemoMeniscus = 0;
float xGridMemoBottom = 0;
std::uint8_t bScanSubsetFit = 0;
int nSubsetFirstScan = 1;
int nSubsetLastScan = 0;
std::uint8_t& bRmsdScanRange = bScanSubsetFit;
int& nRmsdFirstScanPos = nSubsetFirstScan;
int& nRmsdLastScanPos = nSubsetLastScan;
float xSAStartTemp = 2;
float xSATemperature = 2;
int nSANumberOfTemps = 10;
int nSAItMax = 500;
std::uint8_t bSAFinalML = 1;
std::uint8_t bSARefine = 0;
int nAnnealSeed = -3;
double xMLLambda = 0;
double xMLChiSquare = 0;
double xMLTestRmsd = 0;
double xMLPointCount = 0;
std::uint8_t bMLStepTooSmall = 0;

std::uint8_t bParamsDialogAccepted = 0;
std::uint8_t bSaveFitParamsAllowed = 1;

float** ppErrorGrid = nullptr;
int nErrorGridPoints = 0;
int nErrorGridColumns = 0;
int nErrorGridIndex = 0;
int nErrorProgressRow = 0;

std::uint8_t bSerialFitRunning = 0;
int nSerialFitError = 0;
std::uint8_t bSeriesInterrupted = 0;
std::uint8_t bFitInterrupted = 0;
std::uint8_t bSerialRestoreParams = 0;
std::uint8_t bSerialMonteCarlo = 0;

float* pMLDerivFactor = nullptr;
float* pMLDerivDelta = nullptr;

// The start state of these globals and the release of what they own (platform/core/start_state.h).
[[maybe_unused]] static const bool kStartStateKept = platform::AddStartState(
    platform::Layer::Fit,
    [](platform::StartState& s) {
      s.keep(nComponents, nFitParams, gLinNormalStorage, blocalVaryMeniscus, blocalVaryBottom, xBaseline,
             bFitBaseline, xSpareParam20, xSpareParam21, xSpareParam22, bFitSpareParam20, bFitSpareParam21,
             bFitSpareParam22, bFitZoneParam, xSimStartTime, bFitSimStartTime, bSedTimeOffset, ExtraParams,
             xMultiSpeciesExtinction, bSyntheticBoundary, bLocalBaseline, bLocalBottom, bLocalMeniscus,
             bLocalConc, MINMENISCUS, MAXMENISCUS, MINBOTTOM, MAXBOTTOM, bUserMeniscusBottomLimits,
             bDiscreteSpecies, bDlsStokesRadii, bCumulantAnalysis, bFitMAndS, bConcentrationsByNNLS,
             blocalAutoVaryBaseline, blocalFitTimeIndepNoise, szModelFitReport, szFitPolishReport,
             blocalFitRINoise, bFaxenMode, bGeneratingSeries, bEquilibriumAnalysis, bEquilibriumABAnalysis,
             bRadialConvolution, xConvolutionWidth, bFitConvolutionWidth, xConvolutionStdRange, bJODepletion,
             xJOs, xJOD, xJOAmplitude, xJOLogKs, bFitJOs, bFitJOD, bFitJOAmplitude, bFitJOks,
             bExcitationShadow, xShadowConeRadius, bFitShadowCone, bTemporalSignalChange, bLinearDrift,
             xLinearDriftRate, bFitLinearDrift, bPhotophysicsExp, xPhotophysicsRate, bFitPhotophysicsRate,
             xPhotophysicsLimit, bFitPhotophysicsLimit, bRadialMagGradient, xRadialMagFactor,
             bFitRadialMagGradient, bNonlinearDetection, xNonlinearPower, xNonlinearBaseline,
             bFitNonlinearPower, bShowTransformed, nOutputMode, nFirstSimulatedScan, xCurrentFraction,
             bConstantSpecies, pComponentAmplitude, bDiscretizationWarned, xSOmega2, xCurrentFf0,
             xDiffusionLength, xMovingGridPoints, xStaticGridPoints, xFirstFitRadius, xDlsAmplitude,
             xCumulantMeanD, xCumulantMu2, xCumulantMu3, nLinComponents, pnLinComponents, pLinRightSide,
             pLinCompMean, nNonlinScans, xAppliedNonlinPower, xAppliedNonlinBaseline, bShowingTransformed,
             xTransformedRmsd, xUntransformedRmsd, bNonlinKeepGrid, bNonlinRefreshing, bSimplexFit,
             bSimulatedAnnealing, bMarquardtLevenberg, xRmsd, xStartRmsd, xBestRmsd, xNFitPoints,
             nFitEvalCount, nSimCount, nFitStepCount, bFitInProgress, bFitBoundaryFractions, bAbortFit,
             xSimplexRandomization, bSaveBestParamsDuringFit, bSimErrorReported, bSimplexCollapsed,
             nFitSeedRequested, nLastFitSeed, xGridMemoMeniscus, xGridMemoBottom, bScanSubsetFit,
             nSubsetFirstScan, nSubsetLastScan, xSAStartTemp, xSATemperature, nSANumberOfTemps, nSAItMax,
             bSAFinalML, bSARefine, nAnnealSeed, xMLLambda, xMLChiSquare, xMLTestRmsd, xMLPointCount,
             bMLStepTooSmall, bParamsDialogAccepted, bSaveFitParamsAllowed, nErrorGridPoints,
             nErrorGridColumns, nErrorGridIndex, nErrorProgressRow, bSerialFitRunning, nSerialFitError,
             bSeriesInterrupted, bFitInterrupted, bSerialRestoreParams, bSerialMonteCarlo);
    },
    [] {
      FreeMLArrays();
      FreeErrorGrid();
      FreeNonlinearDetectionArrays();
      FreeFileNameTables();
      FreeGroupKeys();
    });
