#pragma once
// Globals of the equilibrium tools and of the Fenk mode: the equilibrium-analysis model flags, the
// test of approach to equilibrium, the M* screen, and the parameters, simulation and display of
// the rotor-speed planning.  Defined in equilibrium/globals.cpp.  The comment after a declaration
// gives the value at program start.
//
// Thread: GUI thread.

#include <cstdint>
#include <string>
#include <vector>

class CApproachToEqSim;
class CRotorSpeedProfile;

// ===== The test of approach to equilibrium ==================================================
// (The flags of the equilibrium analyses, bEquilibriumAnalysis and bEquilibriumABAnalysis, are
// declared with the discrete family whose parameters they use: fit/globals.h.)
extern std::uint8_t bApproachToEqTest;       // 0: Run and Fit go to the test of approach to equilibrium
extern std::uint8_t bEqTestPlotsMade;        // 0: its plots and result arrays exist (they hold the panes)
extern std::uint8_t& bEqTestScreen;          // the same flag
extern std::uint8_t bEqTestSeriesSelection;  // 0: its series are being chosen
// The answers of the start questions of the realtime update in the test's form: new series are
// taken with the default fit limits without questions, and the files of all cells are loaded.
extern std::uint8_t bEqTestKeepGoing;    // 0
extern std::uint8_t& bEqTestAutoAccept;  // the same flag
extern std::uint8_t bEqTestAllCells;     // 0
// The series, the declined and accepted pairs, the extension table and the per-series results
// are one object, EqTestTables() (equilibrium/eq_test_state.h).

// ===== M* screen ============================================================================
extern std::uint8_t bMStarScreen;         // 0: the M* screen is shown
extern std::uint8_t bMStarData;           // 0: the M* arrays exist (one screen for all scans)
extern std::uint8_t bMStarEnteredBefore;  // 0: entered since c(M) smoothing last changed
extern std::uint8_t bMeniscusDragArmed;   // 0: the next right-button band sets the meniscus range
extern std::uint8_t bBottomDragArmed;     // 0: the next right-button band sets the bottom range
extern std::uint8_t bMwappVersusSignal;   // 1: Mw,app plotted against the total signal
extern std::uint8_t bAskCMRange;          // 1: the c(M) smoothing run asks its molar-mass range

// ===== M* transformation (equilibrium/mstar_transform.h) ====================================
// The per-set tables are one object, MStar() (equilibrium/mstar_tables.h).
// Settings, kept while the program runs.
extern int nSGHalfWidth;                   // 20 points of the 1000-point grid (shown as 2.0 %)
extern int nSGOrder;                       // 1 (moving average)
extern int nMwappBoxHalfWidth;             // 10 data points (shown as 1.0 %)
extern int nMeniscusExtrapOrder;           // 2
extern int nBottomExtrapOrder;             // 2
extern float pMeniscusExtrapRange[2];      // cm, set at every entry
extern float pBottomExtrapRange[2];        // cm, set at every entry
extern std::uint8_t bMeniscusSignalFixed;  // 0: the meniscus signals were typed in
extern std::uint8_t bMwappFromDcDr;        // 1: the shown Mw,app is the dc/dr form
extern std::uint8_t bCMSmoothing;          // 0: the fitted curves of a c(M) fit stand beside the data
extern std::uint8_t bMStarArraysResized;   // 0: the preparation reallocated the per-point arrays

// ===== Fenk parameters (the Fenk parameter file, in its order) ==============================
extern float xFinalRpm;                  // 15000 rpm: final (equilibrium) speed
extern float xInitialRpm;                // 0 rpm: speed of an initial equilibrium, 0 = from rest
extern float xAccelUp;                   // 280 rpm/s
extern float xAccelDown;                 // 280 rpm/s
extern float xStepInterval;              // 900 s: base interval of the profile's time grid
extern float xOverspeedTime;             // 30000 s: duration of the optimized part
extern float xBottom;                    // 7.2 cm
extern float xMeniscus;                  // 6.75 cm
extern float xRightLimit;                // 7.15 cm
extern float xLeftLimit;                 // 6.77 cm
extern int nSimSpecies;                  // 1
extern float xVbar1;                     // 0 ml/g (0 = VBAR)
extern float xSimTemperature;            // 20 deg C
extern float xEpsilon;                   // 0.001: target rms difference / loading signal
extern int nSpeedParams;                 // 5
extern float xMaxOverConc;               // 1.5
extern std::uint8_t bDistributionModel;  // 0
extern std::uint8_t bUseLoadedScans;     // 0
extern int nRepeats;                     // 1
extern std::uint8_t bSaveScans;          // 1
extern std::uint8_t bSaveEqu;            // 1
extern float xDensity;                   // 0 g/ml (0 = fBufferDensity)
extern float xViscosity;                 // 0 (0 = RELVISCOSITY * STANDARDVISCOSITY)
extern float xS1;                        // 4.31 S
extern float xM1;                        // 65000 Da
extern float xFf01;                      // 1.4
extern std::uint8_t bUseFf01;            // 1
extern std::uint8_t bSecondSpecies;      // 0
extern float xFraction2;                 // 0
extern float xS2;                        // 6.5 S
extern float xM2;                        // 130000 Da
extern float xVbar2;                     // 0 ml/g
extern float xFf02;                      // 1.4
extern std::uint8_t bUseFf02;            // 1
extern float xD1;                        // 0 cm^2/s (the file holds D * 1e7)
extern float xD2;                        // 0 cm^2/s
extern float xBestValue;                 // 0 h
extern float xRoundRpm;                  // 1 rpm
extern std::uint8_t bExponentialLaw;     // 1
extern std::uint8_t bContinueHistory;    // 0
extern float xInitialStep;               // 0 cm
// The recorded rotor-speed history (side files of the parameter file).
extern float xHistoryDuration;               // 0 s
extern CRotorSpeedProfile* pHistoryProfile;  // null
// Dialog run flags, not stored.
extern std::uint8_t bJustRunFile;     // 0
extern std::uint8_t bLoadNewHistory;  // 0
// Speed-law parameters of the current profile: [1..nSpeedParams], null until needed.
extern float* pSpeedParams;
// The parameter file last loaded by command 940; "" after start-up.
extern std::string szParamFileName;
// The speed-step file of the current Fenk result, whose folder receives all results of a run
// (BackupOptimizedSpeedSteps, fenk_params.h); "" until the first one is made.
extern std::string szFenkResultPath;
// The rotor speed file picked to be run instead of an optimized profile (bJustRunFile).
extern std::string szRotorSpeedFile;

// ===== Fenk mode: simulation and display ====================================================
extern CApproachToEqSim* pFenkSim;      // null until the Fenk mode's start-up makes it
extern std::string szFenkTeqConstText;  // "teq constant speed: ..."
extern std::string szFenkTeqText;       // "teq Fenk: ..."
extern std::string szFenkInitialText;   // "initial condition ..."
// What the Fenk mode holds and shows: a profile loaded by command 929, a simulated profile in
// pFenkSim, a constant-speed reference in pConstSpeedSim; the time plot shows differences to
// equilibrium (set by the paint once a result exists).
extern std::uint8_t bProfileLoaded;    // 0
extern std::uint8_t bProfileResult;    // 0
extern std::uint8_t bConstResult;      // 0
extern std::uint8_t bShowDifferences;  // 0
extern std::string szHistoryFile;      // the history file picked by the parameter command
// The scales of the time plot: the top of the difference axis and the speed drawn there.
extern float xPlotDiffMax;  // 0.1
extern float xPlotRpmMax;   // 35000 rpm, or 1.1 times the highest speed of a loaded profile

// ===== Minimize time to equilibrium (analysis build) ========================================
// The result speed-step file of the command; its folder receives all results of the run.
extern std::string szResultPath;
// The default Fenk parameter file has been read (and saved) by the command once.
extern std::uint8_t bFenkParamsRead;  // 0
