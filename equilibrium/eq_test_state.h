#pragma once
// The state of the test of approach to equilibrium (equilibrium/eq_approach_test.h) while its mode
// lasts: the series table built from the loaded scans, the user's declined and accepted pairs, the
// extension table the realtime update reads, and the per-series results the plots view.  One
// object for the program, reached through EqTestTables() (defined in equilibrium/globals.cpp); a
// start-state restore puts it back to its empty state.  The mode's flags (bApproachToEqTest,
// bEqTestPlotsMade, ...) stay in equilibrium/globals.h.
//
// GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

// A (cell, wavelength) pair of the declined or accepted list.
struct EqCellWavelength {
  int cell = 0;
  float wavelength = 0;  // nm
};

// The results of one series, each array 1-based (entry 0 unused).
struct EqSeriesResult {
  std::vector<float> dtHours;       // per earlier scan: t_j/3600 - t_L/3600 (negative)
  std::vector<float> rmsd;          // per earlier scan: rmsd against the latest scan over the range
  std::vector<float> elapsedHours;  // per earlier scan: its elapsed time
  std::vector<float> pairRadius;    // the range's radii of the latest scan
  std::vector<float> pairDiff;      // offset-corrected difference of the last two scans there
  std::vector<float> shapeX;        // radius - mean radius over the range
  std::vector<float> shapeY;        // relative signal (value - mean) / span of the latest scan
};

struct EqTestState {
  // The series, 1-based (entry 0 unused), grown as needed: per series the scan indices (earlier
  // scans in ascending time, the latest last) and their count, the radial range as point indices
  // into the latest scan, whether it is shown and saved, and whether its rotor speed is the most
  // recent one (drawn with markers).
  int nEqSeries = 0;
  std::vector<std::vector<int>> ppEqSeriesScans;
  std::vector<int> pnEqSeriesScans;
  std::vector<int> pnEqSeriesFirstPoint;
  std::vector<int> pnEqSeriesLastPoint;
  std::vector<std::uint8_t> pbEqSeriesIncluded;
  std::vector<std::uint8_t> pbEqSeriesCurrentSpeed;
  std::vector<float> pEqSeriesLastPairRmsd;
  double xEqTopSpeed = 0;          // rpm: the highest speed of all series (0: variable speed)
  std::uint8_t bEqSingleCell = 0;  // every series of two or more scans is of one cell
  int nEqSingleCell = 0;           // that cell
  // The (cell, wavelength) pairs the user declined and those whose limits were accepted.
  std::vector<EqCellWavelength> aEqExcluded;
  std::vector<EqCellWavelength> aEqAccepted;
  // The distinct file-name extensions of the series and for each the smallest file number among
  // the loaded scans with it ([1..nEqSeriesExt], entry 0 unused); the realtime update looks for
  // further numbered files with them.
  int nEqSeriesExt = 0;
  std::vector<std::string> ppszEqSeriesExt;
  std::vector<int> pnEqExtFirstNumber;
  // The results of every series ([1..nEqTestResults]); made anew at each test.
  std::vector<EqSeriesResult> aEqTestResults;
  int nEqTestResults = -1;  // -1 while none are allocated
};

// The program's test state.
EqTestState& EqTestTables();
