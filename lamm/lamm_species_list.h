#pragma once
// A list of species for the Lamm workers (lamm_threads.h, lamm_lanes.h) as one value: what the
// lists solve, where the rows go and on how many workers.  The caller fills it once where its work
// starts (LammSpeciesListOf, then its own fields) and the launchers read it instead of the stored
// worker count.  Arrays are 1-based and the caller's; the launchers only read the species' arrays
// and write the output rows and the failure entries.
//
// Thread: filled and handed over on the GUI thread.

#include <functional>

struct LammSpeciesList {
  int n = 0;                 // species
  double* s = nullptr;       // [1..n] S
  double* D = nullptr;       // [1..n] cm^2/s
  double* vbar = nullptr;    // [1..n] ml/g, or null for the template's
  float*** outputs = nullptr;  // [1..n]: each the species' rows float*[1..nScans]
  // Common radii [1..nCommon] (cm), or null/0 for the scans' own radii scanRadius[1..nScans] with
  // their counts scanPoints[1..nScans] (the list solver only).
  float* commonRadius = nullptr;
  int nCommon = 0;
  float** scanRadius = nullptr;
  int* scanPoints = nullptr;
  // Initial profiles (the list solver only): m points of radii profileRadius[1..m] (cm),
  // profiles[1..n] each float[1..m]; m = 0 for the template's loading.
  int profilePoints = 0;
  float* profileRadius = nullptr;
  float** profiles = nullptr;
  int threads = 1;  // workers (nLammThreads), at least 1; never more than the work needs
  int* failedSpecies = nullptr;  // optional [1..n]: the Solve code of each species that failed
  // Optional: called on a worker with i once species i's rows are final (neither failed nor stopped).
  const std::function<void(int)>* speciesDone = nullptr;
};

// The list of n species s, D, vbar into outputs on common radii, on the stored worker count
// (nLammThreads); the caller completes the rest.
LammSpeciesList LammSpeciesListOf(int n, double* s, double* D, double* vbar, float*** outputs,
                                  float* commonRadius, int nCommon);
