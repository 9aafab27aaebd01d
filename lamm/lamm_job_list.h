#pragma once
// The job of the Lamm workers, handed over as one value: the species they solve (s, D and vbar),
// where each species' rows are written, and how many workers share the work.  Whoever starts the work
// builds it once (LammJobListOf, then the fields it needs besides) and both the one-by-one
// solver and the side-by-side batches read it, so neither consults the stored worker count.
// Arrays are 1-based and belong to the caller; the workers only read the species' arrays and write
// the output rows and the failure entries.
//
// Built on the GUI thread and read by the workers while they run.

#include <functional>

struct LammJobList {
  int n = 0;                   // species
  double* s = nullptr;         // [1..n] S
  double* D = nullptr;         // [1..n] cm^2/s
  double* vbar = nullptr;      // [1..n] ml/g, or null for the template's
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
  int threads = 1;               // workers (nLammThreads), at least 1; never more than the work needs
  int* failedSpecies = nullptr;  // optional [1..n]: the Solve code of each species that failed
  // Optional: called on a worker with i once species i's rows are final (neither failed nor stopped).
  const std::function<void(int)>* speciesDone = nullptr;
};

// The list of n species s, D, vbar into outputs on common radii, on the stored worker count
// (nLammThreads); the caller completes the rest.
LammJobList LammJobListOf(int n, double* s, double* D, double* vbar, float*** outputs, float* commonRadius,
                          int nCommon);
