#pragma once
// Puts scans into the global scan set the way the loaders do (every per-scan array, views and
// curves, time order), so that the set, grid and clamp routines can be tested on their own.

#include <string>
#include <vector>

struct TestScan {
  std::string name;          // file name stored for the scan
  double time = 0;           // elapsed time, s
  std::vector<float> r, y;   // radius (cm) and signal
  std::vector<float> third;  // empty: no third column
};

// Frees any set, then installs the scans (file order as given) with pnScanOrder sorted by time.
void InstallScanSet(const std::vector<TestScan>& scans);

// n points from r0 in steps of dr with signal a + b r.
TestScan LinearScan(const std::string& name, double time, int n, float r0, float dr, float a, float b);

// Resets every scan-data global that the tests touch to its start value (after FreeScanSet).
void ResetScanDataGlobals();
