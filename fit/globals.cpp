/*
 * Defines the model, parameter and fit-engine globals with their values at program start, and
 * registers them with the start-state service together with the function that releases their heap
 * arrays. Evaluations and fits share this state directly or through accessors such as
 * DiscreteEval() and FitRun(). The parameter vector and component arrays begin as null pointers,
 * so InitModelParameters has to run before any code indexes them.
 */
#include "fit/globals.h"

#include <string>

#include "fit/error_surfaces.h"
#include "fit/file_name_tables.h"
#include "fit/marquardt_levenberg.h"
#include "fit/nonlinear_detection.h"
#include "fit/rmsd.h"
#include "platform/core/start_state.h"

float* pFitParams = nullptr;
int* pbFitParams = nullptr;

int* pbComponentIncluded = nullptr;
float* pConc = nullptr;
int* pbFitConc = nullptr;
// The unit depends on bFitMAndS, so changing that flag without converting the values changes their
// meaning: 50000 is a mass in g/mol with it set, but a D of 5e-3 cm^2/s with it clear.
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

// The position in this list is the entry number. The first 25 empty pairs fill indices 0 to 24, so
// 6.5 lands in entry 25 and the first 1 in entry 28; adding or dropping a pair shifts every later
// default.
ExtraFitParam ExtraParams[35] = {
    {}, {},        {},     {},     {},     {},     {},     {},     {},     {},     {},     {},
    {}, {},        {},     {},     {},     {},     {},     {},     {},     {},     {},     {},
    {}, {0, 6.5f}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 0},
};
// Index 0 is padding for the 1-based species index.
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
// In cm^2/s, unlike pMorD, where the same D would be written as 3.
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
// The factor is 1 + da/dr, so 1 stands for a zero gradient.
float xRadialMagFactor = 1;
std::uint8_t bFitRadialMagGradient = 0;
std::uint8_t bNonlinearDetection = 0;
float xNonlinearPower = 1;
float xNonlinearBaseline = 0;
std::uint8_t bFitNonlinearPower = 0;
std::uint8_t bShowTransformed = 0;

namespace {
// Row 0 and column 0 are padding for 1-based access: ppLinNormalMatrix[2][3] is
// gLinNormalStorage[2][3]. The row 0 pointer is null and must not be followed.
float gLinNormalStorage[5][5] = {};
float* gLinNormalRows[5] = {nullptr, gLinNormalStorage[1], gLinNormalStorage[2], gLinNormalStorage[3],
                            gLinNormalStorage[4]};
}  // namespace

// The engine objects of the fits (fit/globals.h).
DiscreteEvaluationState gDiscreteEvaluation;
// The matrix pointer refers to static rows, so it must never be freed, and a copy of this struct
// shares the same matrix.
LinearAmplitudeWork gLinearAmplitudeWork{.ppLinNormalMatrix = gLinNormalRows};
NonlinearDetectionState gNonlinearDetection;
// The default scan subset, 1 to 0, is empty. It has no effect while bScanSubsetFit is 0, so set
// both bounds before raising that flag.
FitRunState gFitRun;
MarquardtState gMarquardt;
ErrorSurfaceGrid gErrorSurfaceGrid;
SerialFitState gSerialFit;

std::uint8_t bSimplexFit = 1;
std::uint8_t bSimulatedAnnealing = 0;
std::uint8_t bMarquardtLevenberg = 0;
float xRmsd = 0;
float xSimplexRandomization = 0.01f;
std::uint8_t bSaveBestParamsDuringFit = 1;
std::uint32_t nFitSeedRequested = 0;
std::uint32_t nLastFitSeed = 0;
float xSAStartTemp = 2;
int nSANumberOfTemps = 10;
int nSAItMax = 500;
std::uint8_t bSAFinalML = 1;
std::uint8_t bSARefine = 0;

std::uint8_t bParamsDialogAccepted = 0;

// The start state of these globals and the release of what they own (platform/core/start_state.h).

[[maybe_unused]] static const bool kStartStateKept = platform::AddStartState(
    platform::Layer::Fit,
    [](platform::StartState& s) {
      // This list is kept by hand, so a new global with a start value has to be added here.
      // gLinNormalStorage is named beside gLinearAmplitudeWork because the struct holds only a
      // pointer to the matrix, not its numbers. The parameter vector and component arrays are left
      // out, as they live until the program ends.
      s.keep(gDiscreteEvaluation, gLinearAmplitudeWork, gNonlinearDetection, gFitRun, gMarquardt,
             gErrorSurfaceGrid, gSerialFit, gLinNormalStorage, blocalVaryMeniscus, blocalVaryBottom,
             xBaseline, bFitBaseline, xSpareParam20, xSpareParam21, xSpareParam22, bFitSpareParam20,
             bFitSpareParam21, bFitSpareParam22, bFitZoneParam, xSimStartTime, bFitSimStartTime,
             bSedTimeOffset, ExtraParams, xMultiSpeciesExtinction, bSyntheticBoundary, bLocalBaseline,
             bLocalBottom, bLocalMeniscus, bLocalConc, MINMENISCUS, MAXMENISCUS, MINBOTTOM, MAXBOTTOM,
             bUserMeniscusBottomLimits, bDiscreteSpecies, bDlsStokesRadii, bCumulantAnalysis, bFitMAndS,
             bConcentrationsByNNLS, blocalAutoVaryBaseline, blocalFitTimeIndepNoise, szModelFitReport,
             szFitPolishReport, blocalFitRINoise, bFaxenMode, bGeneratingSeries, bEquilibriumAnalysis,
             bEquilibriumABAnalysis, bRadialConvolution, xConvolutionWidth, bFitConvolutionWidth,
             xConvolutionStdRange, bJODepletion, xJOs, xJOD, xJOAmplitude, xJOLogKs, bFitJOs, bFitJOD,
             bFitJOAmplitude, bFitJOks, bExcitationShadow, xShadowConeRadius, bFitShadowCone,
             bTemporalSignalChange, bLinearDrift, xLinearDriftRate, bFitLinearDrift, bPhotophysicsExp,
             xPhotophysicsRate, bFitPhotophysicsRate, xPhotophysicsLimit, bFitPhotophysicsLimit,
             bRadialMagGradient, xRadialMagFactor, bFitRadialMagGradient, bNonlinearDetection,
             xNonlinearPower, xNonlinearBaseline, bFitNonlinearPower, bShowTransformed, bSimplexFit,
             bSimulatedAnnealing, bMarquardtLevenberg, xRmsd, xSimplexRandomization, bSaveBestParamsDuringFit,
             nFitSeedRequested, nLastFitSeed, xSAStartTemp, nSANumberOfTemps, nSAItMax, bSAFinalML, bSARefine,
             bParamsDialogAccepted);
    },
    [] {
      // The release works from the pointers and sizes still held in the engine objects; the error
      // grid, for example, is freed with its stored column count. Resetting those objects first
      // would lose the arrays.
      FreeMLArrays();
      FreeErrorGrid();
      FreeNonlinearDetectionArrays();
      FreeFileNameTables();
      FreeGroupKeys();
    });
