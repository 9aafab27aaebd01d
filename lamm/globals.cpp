#include "lamm/globals.h"

// ===== Numerical options of every Lamm solution (lamm_options.cpp) ==========================
std::uint8_t bAutoFEAlgorithm = 1;
std::uint8_t bClaverieAlgorithm = 0;
std::uint8_t bMovingHatAlgorithm = 1;
float xAutoAlgorithmThreshold = 5.0f;
float xGridOptimizeLevel = 60.0f;
std::uint8_t bAutoSGrid = 1;
double xAutoSGridValue = 0.0;

std::uint8_t bShutOffBackDiffusion = 1;
double xBackDiffusionThreshold = 1e-4;

int nGridSize = 1000;
std::uint8_t bAutoGridSize = 1;
float xMaxDcPerC = 5.0f;
int nGridUpperLimit = 2000;
int nGridLowerLimit = 75;
std::uint8_t bOptimizeGridSpacing = 1;
std::uint8_t bTruncateGrid = 1;
double xTruncateThreshold = 1e-6;

std::uint8_t bTimesFromW2t = 0;
std::uint8_t bRampOmega = 1;
std::uint8_t bCheckRotorAcceleration = 1;

std::uint8_t bFixedDt = 0;
double xFixedDt = 1.0;
double xDtMaxRelIncrease = 1.0;
double xDtMinRelIncrease = 0.1;
double xDtTargetRelIncrease = 0.5;
double xLammStopThreshold = 1e-6;

std::uint8_t bExperimentalInitialDistribution = 0;
std::uint8_t bConstantInitialDistribution = 1;

std::uint8_t bSimulateTimeResolution = 0;
std::uint8_t bSimulateRadialResolution = 0;
float xScannerSpeed = 2.43f;
float xRadialConvolutionRange = 0.008f;

float xFitTolerance = 0.01f;
int nContiRememberedGrid = 1000;

int nLammThreads = 2;
std::uint8_t bDebugLammSolver = 0;
std::uint8_t bDebugLammThreads = 0;

// ===== Work arrays and radial grid of the global solvers (solver_arrays.cpp) ================
int nLammGrid = 1000;
int nLammArraysSize = 0;
int nLammArraysAllocated = 0;

std::uint8_t bTwoZoneStaticGrid = 0;
double xUniformZoneEnd = 0.0;
double xUniformZoneStep = 0.0;
std::uint8_t bNonUniformStaticGrid = 0;
std::uint8_t bBackDiffusionNegligible = 0;

double* pLammConcSaved = nullptr;
double* pLammConc = nullptr;
double* pLammRadius = nullptr;
double* pLammConcOld = nullptr;
double* pLammRhs = nullptr;
double* pLammLeftDiag = nullptr;
double* pLammTridagWork = nullptr;
double* pLammRightSub = nullptr;
double* pLammRightDiag = nullptr;
double* pLammRightSuper = nullptr;
double* pLammLeftSuper = nullptr;
double* pLammLeftSub = nullptr;
double* pLammTransportSuper = nullptr;
double* pLammTransportDiag = nullptr;
double* pLammTransportSub = nullptr;
double* pLammMassSuper = nullptr;
double* pLammMassDiag = nullptr;
double* pLammMassSub = nullptr;
double* pLammTridagWork2 = nullptr;

double* ppMovingFrameSet[kMovingFrameSet + 1] = {};
double* pLammFEWork = nullptr;
double* ppReactingSystemSet[kReactingSystemArrays + 1] = {};
double* ppAssociationSet[kAssociationArrays + 1] = {};
double* pLammConcDepWork = nullptr;

int bCosoluteArraysAllocated = 0;
int nCosoluteArraysSize = 0;
double* ppCosoluteSet[kCosoluteArrays + 1] = {};
double* ppCosoluteNonidealSet[kCosoluteNonidealArrays + 1] = {};
double* pCosoluteRadius = nullptr;

// ===== Solver object CLammIdeal and its worker threads (lamm_ideal*.cpp, lamm_threads.cpp) ===
std::uint8_t bLinearLammEquation = 0;
std::uint8_t bExternalLoadingCell = 0;
std::uint8_t bSpecialGeometry282 = 0;
std::uint8_t bElectrophoresis = 0;
