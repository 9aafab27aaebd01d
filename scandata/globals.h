#pragma once
// Globals of the scan-data subsystem: the loaded scan set, its header records, views and plot
// curves, the detection type of the data, the data-set paths, the load list, the options of the
// scan-file reader, the cell geometry and fit limits, the common radial grid with the systematic
// noise vectors, the initial-data scan, and the hooks through which the layers above take part
// in releasing the set and building the grid.
//
// Index base: every per-scan array has nScans + 1 slots and is addressed 1..nScans in file
// order (slot 0 unused); every per-point array is a 1-based float vector 1..n from vector()
// (numerics/nrutil.h).  Time order is reached only through pnScanOrder.
// Units: radii cm, times s, w2t rad^2/s, rotor speeds rpm, temperatures deg C.
// Owner: the loaders of this subsystem allocate the set and FreeScanSet (scan_set.h) releases
// it; BuildCommonRadialGrid / FreeCommonRadialGrid (radial_grid.h) own the grid arrays.  The
// model evaluation and the raw-data tools change the per-point arrays in place.
// Threads: written on the GUI thread; the Lamm workers and the distribution workers read them
// while no command changes them.
// Readers: everything outside the code that allocates and fills the set reads the scans through
// LoadedScans() and writes them through EditLoadedScans() (scan_set_view.h), never these arrays.

#include <cstdint>

#include "scandata/scan_header.h"

class CVector;
class CCurve;
class CRotorSpeedProfile;

// Largest number of scans in one set.
inline constexpr int kMaxScans = 1000;
// Size of every file-name and path buffer of the set (longer paths are not supported).
inline constexpr int kPathChars = 260;

// Scan set: count, time order, names and per-point arrays (all 1-based by scan, then by point).
extern int nScans;                   // scans loaded; 0 when no set is loaded
extern int* pnScanOrder;             // [1..nScans] file-order index of the k-th scan by dTime
extern char** ppScanFileName;        // [1..nScans] new char[kPathChars]: name + extension
extern float** ppScanRadius;         // [1..nScans][1..n] radii, cm, ascending
extern float** ppScanSignal;         // [1..nScans][1..n] measured signal (intensity: 3rd column)
extern float** ppScanStdDev;         // [1..nScans][1..n] or null: 3rd column (intensity: 2nd)
extern float** ppScanFit;            // [1..nScans][1..n] fitted or simulated signal; 0 after load
extern float** ppScanSpeciesSignal;  // [1..nScans][1..n] one simulated species before it is added
extern float** ppScanResidual;       // [1..nScans][1..n] data minus fit; = signal after a load
extern int* pnScanPoints;            // [1..nScans] points n of each scan
extern int* pnFitFirstPoint;         // [1..nScans] first point with radius >= FitLeftLim
extern int* pnFitLastPoint;          // [1..nScans] last point with radius <= FitRightLim
extern ScanHeader* pScanHeaders;     // new ScanHeader[nScans + 1]
extern DlsHeader* pDLSHeaders;       // new DlsHeader[nScans + 1]; light-scattering loader fills it

// Non-owning CVector views of the per-point arrays and the curves over them (per scan, may be
// null); FreeScanSet deletes the objects, never the arrays they show.
extern CVector** ppRadiusVec;
extern CVector** ppSignalVec;
extern CVector** ppFitVec;
extern CVector** ppResidualVec;
extern CVector** ppStdDevVec;     // intensity data only
extern CCurve** ppDataCurve;      // (radius, signal)
extern CCurve** ppFitCurve;       // (radius, fit); valid while bFitAvailable
extern CCurve** ppResidualCurve;  // (radius, residual)
extern CCurve** ppStdDevCurve;    // (radius, third column); intensity data only

// Detection type of the data set (set by ReadScanFile from each file's letter; F files carry
// the absorbance flag too) and the data modes set by the load commands.
extern std::uint8_t bAbsorbanceData;
extern std::uint8_t bIntensityData;
extern std::uint8_t bInterferenceData;
extern std::uint8_t bFluorescenceData;
extern std::uint8_t bElectrophoresisData;    // electrophoresis header form; signal -> absorbance
extern std::uint8_t bDLSData;                // light-scattering data occupy the scan set
extern std::uint8_t bDlsLagsInSeconds;       // 0: the ".dlsdat" writers get lags in s, not log10 s
extern std::uint8_t bEquilibriumData;        // sedimentation-equilibrium mode (no pre-averaging)
extern std::uint8_t bLoadAsElectrophoresis;  // 0: the next Load New Files reads electrophoresis data
extern std::uint8_t bMixedDataTypes;         // 0: the last load mixed interference with other files
extern double xSignalPerMgMl;                // signal per mg/ml: 3.3 interference, else 1.0

// Paths and names of the data set (kPathChars buffers, '/' separators; the drive part is
// empty on POSIX).
extern char szDataDrive[kPathChars];
extern char szDataDir[kPathChars];      // folder with trailing separator
extern char szDataName[kPathChars];     // name of the current data file, no extension
extern char szDataExt[kPathChars];      // extension with its point, e.g. ".RA1"
extern char szLoadPath[kPathChars];     // first entry of the last load (folder or single file)
extern char szTmpParsFile[kPathChars];  // per-data-set parameter file
extern char szSdistFile[kPathChars];    // distribution-grid file "sdist" + extension
extern char szNotesFile[kPathChars];    // notes file of the data set
// Drive and folder of the file picked in the open dialog (a list file's own folder), and whether
// the loader takes the listed scans from there instead of the folder the list names.
extern char szSelectionDrive[kPathChars];
extern char szSelectionDir[kPathChars];
extern std::uint8_t bUseListFileFolder;  // 1 only while Load New Files loads from such a list
// Names of derived files: the data file's own name with a fixed extension instead of a fixed name
// with the data extension (command 243).
extern std::uint8_t bOldFilenameConvention;  // 0

// Change and state flags of the data set.
extern std::uint8_t bChangedSinceRun;        // 1 after any change of data, limits or model
extern std::uint8_t bFitAvailable;           // a computed fit exists and is drawn
extern std::uint8_t bSRangeWarningAccepted;  // s-range warning accepted for this data set
extern std::uint8_t bUserInterrupted;        // a load, run or fit ended on a stop request
extern std::uint8_t bLoadingScans;           // a loader's file dialog or prompt is open

// Load list: full paths from which the set is (re)loaded; survives FreeScanSet.
extern char** ppTmpFileName;  // [1..nTmpFileNames] new char[kPathChars] each
extern int nTmpFileNames;
extern int nLoadEveryNth;  // load only every n-th file of a selection (>= 1)

// Options of the scan-file reader (read on every ReadScanFile call) and of the loaders.
extern std::uint8_t bRemoveSpikes;     // remove isolated spikes in absorbance/fluorescence rows
extern float xSpikeLevelAbsorbance;    // spike level of R and W files
extern float xSpikeLevelFluorescence;  // spike level of F files
extern float xSpikeLevel;              // level in force (copied from one of the two per read)
extern std::uint8_t bNColumnFormat;    // data lines hold nDataFileColumns values
extern int nDataFileColumns;           // values per data line in that format
extern float xRadialResolution;        // cm; radial averaging width and common-grid step

// Cell geometry and fit limits, cm (0 = not set; the loaders choose defaults).
extern float Meniscus;
extern float Bottom;
extern float FitLeftLim;
extern float FitRightLim;
// The fit limits the automatic rule placed last (0: none).  A limit that still holds its value is
// an automatic one and follows the meniscus or bottom when they are typed (FitLimitsFollowCell);
// any other value was set by the user.
extern float xAutoFitLeftLim;
extern float xAutoFitRightLim;
extern std::uint8_t blocalVaryMeniscusWarned;  // meniscus/bottom bounds asked once for this set

// Common radial grid of the set (radial_grid.h); all null / 0 when no grid exists.
extern int nGridPoints;
extern float* pGridRadius;              // [1..nGridPoints] cm; a scan's own array unless interpolated
extern float** ppGridSignal;            // [1..nScans] -> [1..nGridPoints] signal on the grid
extern std::uint8_t bGridInterpolated;  // 1: grid arrays are own copies; 0: the scans' arrays
extern float* pGridMeanOverScans;       // [1..nGridPoints] mean over scans
extern float* pScanMeanOverGrid;        // [1..nScans] mean over the grid fit range
extern float* pTINoise;                 // [1..nGridPoints] fitted time-invariant noise
extern float* pTINoiseSubtracted;       // [1..nGridPoints] TI noise already removed from the data
extern float* pRINoise;                 // [1..nScans] radially invariant noise (one offset per scan)
extern float xGridSignalSum;            // nScans * sum of pGridMeanOverScans over the fit range
extern float xNGridValues;              // nScans * grid points in the fit range
extern int nGridFitFirst;               // first grid index inside the fit limits
extern int nGridFitLast;                // last grid index inside the fit limits

// Per-component noise work arrays of the four discrete components (index 1..4; slot 0 unused):
// ppComponentGridSignal[c][scan][1..nGridPoints], pComponentGridWork[c][1..nGridPoints],
// pComponentScanWork[c][1..nScans]; present when the component was included at allocation.
extern float** ppComponentGridSignal[5];
extern float* pComponentGridWork[5];
extern float* pComponentScanWork[5];
extern int nNoiseWorkScans;  // counts they were allocated with (used to free them)
extern int nNoiseWorkPoints;

// Experimental initial-data scan (1-based, nInitScanPoints points; 0 when none).
extern float* pInitScanRadius;  // cm
extern float* pInitScanSignal;
extern float* pInitScanStdDev;  // may be null
extern int nInitScanPoints;
// The first scan in time order is the initial condition of the simulations, not data (set by the
// evaluation that takes it; the rmsd then leaves it out).
extern std::uint8_t bInitialScanLoaded;  // 0
extern ScanHeader InitScanHeader;
// Extension of the initial-data scan beyond the fit limits (command 219): the order of the
// extrapolating polynomial and the factor of the extrapolation distance on the meniscus side.
extern int nInitPolyOrder;              // 1
extern float xInitExtrapolationFactor;  // 1

// Rotor speed steps of the set: the set has a valid speed profile, and the profile (null: none;
// replaced at every load that needs one, deleted by whoever replaces or drops it).
extern std::uint8_t bVariableSpeed;
extern CRotorSpeedProfile* pRotorSpeedProfile;
// The speed history of the loaded scans as classified at load (ClassifyRotorSpeedHistory): scans
// of several experiments rather than one stepped run, and speeds that only rise in time.
extern std::uint8_t bMixedSpeedSeries;
extern std::uint8_t bRisingSpeedSteps;

// Hooks installed by the layers above; each may be null, which means "nothing to do" (or, for
// the queries, "no").
// Models: release and re-apply the nonlinear detection transform of the scans.
using ScanVoidHook = void (*)();
extern ScanVoidHook pfnFreeNonlinearDetectionArrays;
extern void (*pfnReapplyNonlinearDetection)(int mode);
// Plots: destroy the data, residual and residual-histogram panes (and null their pointers).
extern ScanVoidHook pfnDestroyDataPlots;
// The window: the set is about to be released (FreeScanSet calls it first, while every scan is
// still there); whatever shows or views the scans in place of the panes lets go of them.
extern ScanVoidHook pfnScanSetReleasing;
// Plots: show the scans after fitted noise was taken out of them (noise_subtraction.h): a new
// display range around the data inside the fit limits, the residuals and their histogram.
extern ScanVoidHook pfnShowNoiseSubtraction;
// Batch fitting: true while a serialized fit runs (message boxes are then suppressed).
extern bool (*pfnSerialFitRunning)();
// Models: true when discrete component c (1..4) is part of the model.
extern bool (*pfnComponentIncluded)(int c);
// Initial data: extend the initial-data scan beyond the new left or right fit limit.
extern ScanVoidHook pfnExtrapolateInitialDataLeft;
extern ScanVoidHook pfnExtrapolateInitialDataRight;
