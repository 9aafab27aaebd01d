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
// The series of the test (equilibrium/eq_approach_test.h), 1-based (entry 0 unused), grown as
// needed: per series the scan indices (earlier scans in ascending time, the latest last) and
// their count, the radial range as point indices into the latest scan, whether it is shown and
// saved, and whether its rotor speed is the most recent one (drawn with markers).
extern int nEqSeries;                                     // 0
extern std::vector<std::vector<int>> ppEqSeriesScans;     // empty
extern std::vector<int> pnEqSeriesScans;                  // empty
extern std::vector<int> pnEqSeriesFirstPoint;             // empty
extern std::vector<int> pnEqSeriesLastPoint;              // empty
extern std::vector<std::uint8_t> pbEqSeriesIncluded;      // empty
extern std::vector<std::uint8_t> pbEqSeriesCurrentSpeed;  // empty
extern std::vector<float> pEqSeriesLastPairRmsd;          // empty
extern double xEqTopSpeed;          // 0 rpm: the highest speed of all series (0: variable speed)
extern std::uint8_t bEqSingleCell;  // 0: every series of two or more scans is of one cell
extern int nEqSingleCell;           // 0: that cell
// The (cell, wavelength) pairs the user declined and those whose limits were accepted.
struct EqCellWavelength {
  int cell = 0;
  float wavelength = 0;  // nm
};
extern std::vector<EqCellWavelength> aEqExcluded;  // empty
extern std::vector<EqCellWavelength> aEqAccepted;  // empty
// The distinct file-name extensions of the series and for each the smallest file number among
// the loaded scans with it ([1..nEqSeriesExt], entry 0 unused); the realtime update looks for
// further numbered files with them.
extern int nEqSeriesExt;                          // 0
extern std::vector<std::string> ppszEqSeriesExt;  // empty
extern std::vector<int> pnEqExtFirstNumber;       // empty

// ===== M* screen ============================================================================
extern std::uint8_t bMStarScreen;       // 0: the M* screen is shown
extern std::uint8_t bMStarData;         // 0: the M* arrays exist (multi-set variant)
extern std::uint8_t bMStarPickBasis;    // 0: waiting for a band as new extrapolation basis
extern std::uint8_t bMStarPickBasisAr;  // 0: the same in the A(r) plot
extern int nMStarPaneTop;               // 0: logical units
extern int nMStarPaneBottom;            // 0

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
