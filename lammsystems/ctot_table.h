#pragma once
// The total-concentration level table of the c(s) model with a non-ideal discrete component: for
// L equally spaced concentration levels, the radius at which each scan's boundary reaches each
// level, tabulated on a regular time axis, and turned back into a total-concentration profile on
// the global solvers' radial grid at any time.  The distributions build the table
// (distrib/iso_concentration_table.h); the concentration-dependent global solvers read the
// profile once per step, at the middle of the step (conc_dep_rules.h); a new scan set frees it.
//
// Storage: one zero-filled block holds every array below (rows of L + 1 values, 1-based), with
// two arrays of row pointers.  It is sized for the scan count and the Lamm grid size at its
// allocation; a build that meets another scan count or grid size allocates it anew.  The profile
// output pCtotProfile is kept apart from the block: it follows the grid of each call, since the
// automatic grid size of the solutions may differ from the grid at allocation.
//
// Units: radii cm, times s on the scans' elapsed-time axis, levels and profile in signal units.
// Thread: GUI thread; one global solution at a time.

#include <cstddef>
#include <cstdint>

inline constexpr int nCtotTimes = 100;  // N: time points of the table

// The table and the profile of the last call, reached through IsoConcTable(): one object kept from
// the build by the distributions to the next scan set, since every solution of the fits between
// them reads it.
struct IsoConcentrationTable {
  std::uint8_t bCtotTableAllocated = 0;  // the block is present
  int nCtotLevels = 0;                   // L = min(100, nLammGrid) at allocation
  int nCtotTableScans = 0;               // the scan count the block was made for
  int nCtotTableGrid = 0;                // nLammGrid at allocation
  double** ppScanLevelRadius = nullptr;  // [1..scans][1..L]: per scan in time order
  double** ppTimeLevelRadius = nullptr;  // [1..N][1..L]: the table proper
  double* pCtotTimes = nullptr;          // [1..N]: j t_last / N
  double* pCtotLevels = nullptr;         // [1..L]: c_min + (j - 1) delta
  double xCtotLevelStep = 0;             // delta = (c_max - c_min) / L
  double* pLevelRadiusAtT = nullptr;     // [1..L]: level radii at the time last asked for
  double* pCtotProfile = nullptr;        // [1..n]: the profile of the last call (n of that call)
};
extern IsoConcentrationTable gIsoConcentrationTable;  // lammsystems/globals.cpp
inline IsoConcentrationTable& IsoConcTable() { return gIsoConcentrationTable; }

// Frees a present table, sets L = min(100, nLammGrid) (at least 1), allocates the block for
// nScans scans and the row pointers, and sets bCtotTableAllocated.  False, with the flag clear and
// nothing allocated, when the block cannot be had or there are no scans.
bool AllocIsoConcentrationTable();
// Releases block and row pointers when present, clears every pointer and the flag; else nothing.
void FreeIsoConcentrationTable();
// Test seam: a block larger than maxValues doubles fails as an allocation would (0: no limit).
void SetCtotTableAllocationLimit(std::size_t maxValues);

// The level radii at time t into pLevelRadiusAtT (linear in time between the table's points, the
// last interval extrapolated beyond t_last, every level at Meniscus at t = 0) and the profile at
// radii[1..n] (ascending) into pCtotProfile[1..n]: beyond every level the highest level, before
// the first the lowest, else linear between the two levels around the radius (a radius at a
// level's radius gets that level, the highest of coinciding ones).  False, with nothing written,
// without a table or for n < 1.
bool InterpolateCtotProfileAt(double t, const double* radii, int n);
// The same on the global solvers' grid pLammRadius[1..nLammGrid].
bool InterpolateCtotProfile(double t);
