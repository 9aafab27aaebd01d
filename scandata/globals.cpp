/*
 * Holds the shared state of the loaded scans and gives it its start values: no set, no grid, no
 * initial-data scan and no hooks installed. Pointers and their counts are separate variables, so
 * code that replaces an array must update both together. At the end, one registration hands the
 * start-state service two functions: the first names the plain values to keep, the second releases
 * owned memory through the three free routines.
 */
#include "scandata/globals.h"

#include "platform/core/start_state.h"
#include "scandata/initial_data.h"
#include "scandata/scan_set.h"

// Scan set.
int nScans = 0;
// Scans stored with times 30, 10 and 20 s give the order 2, 3, 1 in slots 1 to 3.
int* pnScanOrder = nullptr;
char** ppScanFileName = nullptr;
float** ppScanRadius = nullptr;
float** ppScanSignal = nullptr;
// Single slots may be null even when the outer array exists, so test the scan's own pointer before
// reading.
float** ppScanStdDev = nullptr;
float** ppScanFit = nullptr;
float** ppScanSpeciesSignal = nullptr;
float** ppScanResidual = nullptr;
int* pnScanPoints = nullptr;
// Radii 5.9, 6.0, 6.5 and 7.1 with fit limits 6.0 and 7.0 give first point 2 and last point 3.
int* pnFitFirstPoint = nullptr;
int* pnFitLastPoint = nullptr;
ScanHeader* pScanHeaders = nullptr;
DlsHeader* pDLSHeaders = nullptr;

// Views and curves of the scans.
CVector** ppRadiusVec = nullptr;
// These objects look at the per-point arrays without owning them, so they must not be used after
// those arrays are freed.
CVector** ppSignalVec = nullptr;
CVector** ppFitVec = nullptr;
CVector** ppResidualVec = nullptr;
CVector** ppStdDevVec = nullptr;
CCurve** ppDataCurve = nullptr;
CCurve** ppFitCurve = nullptr;
CCurve** ppResidualCurve = nullptr;
CCurve** ppStdDevCurve = nullptr;

// Detection type and data modes.
std::uint8_t bAbsorbanceData = 0;
std::uint8_t bIntensityData = 0;
std::uint8_t bInterferenceData = 0;
std::uint8_t bFluorescenceData = 0;
std::uint8_t bElectrophoresisData = 0;
std::uint8_t bDLSData = 0;
std::uint8_t bDlsLagsInSeconds = 0;
std::uint8_t bEquilibriumData = 0;
std::uint8_t bLoadAsElectrophoresis = 0;
std::uint8_t bMixedDataTypes = 0;
double xSignalPerMgMl = 1.0;

// Paths and names of the data set.
char szDataDrive[kPathChars] = "";
char szDataDir[kPathChars] = "";
char szDataName[kPathChars] = "";
char szDataExt[kPathChars] = "";
char szLoadPath[kPathChars] = "";
char szTmpParsFile[kPathChars] = "";
char szSdistFile[kPathChars] = "";
char szNotesFile[kPathChars] = "";
char szSelectionDrive[kPathChars] = "";
char szSelectionDir[kPathChars] = "";
std::uint8_t bUseListFileFolder = 0;
std::uint8_t bOldFilenameConvention = 0;

// Change and state flags.
std::uint8_t bChangedSinceRun = 1;
std::uint8_t bFitAvailable = 0;
std::uint8_t bSRangeWarningAccepted = 0;
std::uint8_t bUserInterrupted = 0;
std::uint8_t bLoadingScans = 0;

// Load list.
char** ppTmpFileName = nullptr;
int nTmpFileNames = 0;
int nLoadEveryNth = 1;

// Reader and loader options.
std::uint8_t bRemoveSpikes = 1;
float xSpikeLevelAbsorbance = 0.4f;
float xSpikeLevelFluorescence = 100.0f;
// A working copy that the next read of an absorbance or fluorescence file overwrites; a lasting
// change belongs in one of the two levels above.
float xSpikeLevel = 0.4f;
std::uint8_t bNColumnFormat = 0;
int nDataFileColumns = 2;
float xRadialResolution = 0.001f;

// Cell geometry and fit limits.
float Meniscus = 0;
float Bottom = 0;
float FitLeftLim = 0;
float FitRightLim = 0;
// Example: with FitLeftLim and this value both 6.1 the limit follows the meniscus; once the user
// sets 6.2 the two differ and the limit stays put.
float xAutoFitLeftLim = 0;
float xAutoFitRightLim = 0;
std::uint8_t blocalVaryMeniscusWarned = 0;

// Common radial grid.
int nGridPoints = 0;
float* pGridRadius = nullptr;
float** ppGridSignal = nullptr;
// Decides ownership of the grid arrays: at 0 they are the scans' own arrays, and freeing them as
// grid copies would free scan data.
std::uint8_t bGridInterpolated = 0;
float* pGridMeanOverScans = nullptr;
float* pScanMeanOverGrid = nullptr;
float* pTINoise = nullptr;
float* pTINoiseSubtracted = nullptr;
float* pRINoise = nullptr;
float xGridSignalSum = 0;
// With 50 scans and 200 grid points in the fit range this is 10000, the divisor that turns
// xGridSignalSum into an overall mean.
float xNGridValues = 0;
int nGridFitFirst = 0;
int nGridFitLast = 0;

// Per-component noise work arrays.
float** ppComponentGridSignal[5] = {};
float* pComponentGridWork[5] = {};
float* pComponentScanWork[5] = {};
// Kept apart from nScans and nGridPoints, which may have changed by the time the arrays are freed
// with their original bounds.
int nNoiseWorkScans = 0;
int nNoiseWorkPoints = 0;

// Initial-data scan.
float* pInitScanRadius = nullptr;
float* pInitScanSignal = nullptr;
float* pInitScanStdDev = nullptr;
// Also the upper bound with which the three arrays above are freed, so it may change only after
// they are released.
int nInitScanPoints = 0;
std::uint8_t bInitialScanLoaded = 0;
// Order 1 draws a straight line through two block means; each further order needs one more block.
int nInitPolyOrder = 1;
// Scales the range that feeds the left extrapolation: meniscus 6.0 and limit 6.1 use data up to
// 6.2 at factor 1, up to 6.3 at factor 2.
float xInitExtrapolationFactor = 1.0f;
ScanHeader InitScanHeader;

// Rotor speed steps.
std::uint8_t bVariableSpeed = 0;
CRotorSpeedProfile* pRotorSpeedProfile = nullptr;
std::uint8_t bMixedSpeedSeries = 0;
std::uint8_t bRisingSpeedSteps = 0;

// Hooks of the layers above.
ScanVoidHook pfnFreeNonlinearDetectionArrays = nullptr;
void (*pfnReapplyNonlinearDetection)(int mode) = nullptr;
ScanVoidHook pfnDestroyDataPlots = nullptr;
// Must be called before anything is freed, since its receivers may still look at the scans while
// letting go of them.
ScanVoidHook pfnScanSetReleasing = nullptr;
ScanVoidHook pfnShowNoiseSubtraction = nullptr;
bool (*pfnSerialFitRunning)() = nullptr;
bool (*pfnComponentIncluded)(int c) = nullptr;
ScanVoidHook pfnExtrapolateInitialDataLeft = nullptr;
ScanVoidHook pfnExtrapolateInitialDataRight = nullptr;

// The start state of these globals and the release of what they own (platform/core/start_state.h).
[[maybe_unused]] static const bool kStartStateKept = platform::AddStartState(
    platform::Layer::Scandata,
    [](platform::StartState& s) {
      // Lists the values but no pointers; a new plain global of this file belongs here too. The
      // registration stands below the definitions because objects of one source file are
      // initialized in order, so InitScanHeader is already constructed.
      s.keep(nScans, bAbsorbanceData, bIntensityData, bInterferenceData, bFluorescenceData,
             bElectrophoresisData, bDLSData, bDlsLagsInSeconds, bEquilibriumData, bLoadAsElectrophoresis,
             bMixedDataTypes, xSignalPerMgMl, szDataDrive, szDataDir, szDataName, szDataExt, szLoadPath,
             szTmpParsFile, szSdistFile, szNotesFile, szSelectionDrive, szSelectionDir, bUseListFileFolder,
             bOldFilenameConvention, bChangedSinceRun, bFitAvailable, bSRangeWarningAccepted,
             bUserInterrupted, bLoadingScans, nTmpFileNames, nLoadEveryNth, bRemoveSpikes,
             xSpikeLevelAbsorbance, xSpikeLevelFluorescence, xSpikeLevel, bNColumnFormat, nDataFileColumns,
             xRadialResolution, Meniscus, Bottom, FitLeftLim, FitRightLim, xAutoFitLeftLim, xAutoFitRightLim,
             blocalVaryMeniscusWarned, nGridPoints, bGridInterpolated, xGridSignalSum, xNGridValues,
             nGridFitFirst, nGridFitLast, nNoiseWorkScans, nNoiseWorkPoints, nInitScanPoints,
             bInitialScanLoaded, nInitPolyOrder, xInitExtrapolationFactor, InitScanHeader, bVariableSpeed,
             bMixedSpeedSeries, bRisingSpeedSteps);
    },
    [] {
      // Arrays go through their owners' routines. FreeInitialData still needs the matching
      // nInitScanPoints when it runs.
      FreeScanSet();
      FreeInitialData();
      FreeFileList();
    });
