#pragma once
// Sorting fluorescence scans to disk: copies of the scans into the sub-folder "sorted" of the data
// folder, each named after its settings (group key, file_name_tables.h) and keeping its source's
// access and modification times, optionally with one list file per group at a chosen spacing in
// time, leaving out a reference cell and scans whose signal is too low or too noisy.  Nothing of
// the loaded data changes (the scans read here join no set); the load list is rebuilt from the
// loaded scans.
//
// Messages: "could not copy file to new destination %s" (OK box, empty caption) ends the copying;
// progress texts are drawn at (50, 50 + cell).
//
// GUI thread.

class ScanSetView;

struct FluorescenceSortSettings {
  bool makeLists = false;
  float tMin = 0, tMax = 0;  // s
  int target = 100;          // scans per list; lists only when above 0
  int excludedCell = 4;
  bool thresholdTest = false;
  float rMin = 6.5f, rMax = 7.0f;  // cm
  float minSignal = 0, maxNoise = 100;
};

// Every qualifying file of the data folder (names "A0..." or "B0...", an extension whose second
// character is "F", larger than half the first file of the folder), in name order.  A file that
// cannot be read as a scan ends the sort (copies made so far stay, no list files).  Returns the
// number of copies made.  Nothing without fluorescence data.
int SortFluorescenceFolder(const FluorescenceSortSettings& settings);

// Every loaded scan, in time order, without filter, drawing or lists; scans is the view of the
// loaded set, whose files the list names.  Returns the number of copies.
int SortLoadedFluorescenceData(const ScanSetView& scans);

// The threshold test of one scan (points 1..n): from the first point at or beyond rMin, while the
// radius is at most rMax and the point is not the last, every signal at least minSignal and every
// third-column value at most maxNoise.  True when the scan passes.
bool PassesSignalThreshold(int n, const float* radius, const float* signal, const float* third, float rMin,
                           float rMax, float minSignal, float maxNoise);
