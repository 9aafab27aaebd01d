#pragma once
// The series of an equilibrium run: per cell, wavelength and rotor speed the time series of scans
// whose last member is the equilibrium scan, and the offset-corrected rms difference between two
// scans by which the approach to equilibrium is judged.  Shared by the sorting of equilibrium
// scans to disk (equilibrium/eq_sorting.h) and the test of approach to equilibrium
// (equilibrium/eq_approach_test.h).
//
// Scans are addressed by their index in the loaded set (1..nScans, loading order); times are the
// scans' elapsed times (s), speeds rpm, wavelengths nm, radii cm.
//
// Every routine reads the scan set it is handed (scans), the set its command took.
//
// Thread: GUI thread.

#include <functional>
#include <string>
#include <vector>

#include "scandata/scan_set_view.h"

// The extension of a scan's file name with its point (".RA1"); "" without one.
std::string ScanExtension(const ScanSetView& scans, int scan);
// Intensity files have "i" or "I" as the letter after the type letter (".RI1"), interference
// files "p" or "P" (".IP1").
bool IsIntensityExtension(const std::string& extension);
bool IsInterferenceExtension(const std::string& extension);

// Absorbance from the two intensities of a point: log10(s / i), 10 unless both are positive.
float EqIntensityAbsorbance(float s, float i);

// The values of a scan as the equilibrium tools compare them, 1-based (entry 0 unused): the signal,
// for intensity files the absorbance log10(s / i) of the file's two intensity columns (i the
// second file column, s the third), 10 where not both are positive.
std::vector<float> EqScanValues(const ScanSetView& scans, int scan);
// Whether point p of an intensity scan has both intensities positive (always true otherwise).
bool EqScanPointValid(const ScanSetView& scans, int scan, int p);

// The fit range of a scan as point indices: its fit-limit indices, the first at least 1, the last
// its point count when the index is not positive or beyond it.
void EqScanFitRange(const ScanSetView& scans, int scan, int* first, int* last);

// The offset-corrected rms difference of a scan against a reference scan over the reference's
// points a..b: the scan's values interpolated linearly onto the reference's radii, differences
// d = scan - reference, m their mean, sqrt(sum (d - m)^2 / N), N = b - a + 1.  Limits beyond the
// reference's points are clamped to them and limits in the wrong order are swapped, so N >= 1.
// 0 when the reference has no points, the scans are the same, either index lies outside
// 1..nScans, or the sum is 0.  When radii and diffs are given they receive (1-based, entries
// 1..N) the reference's radius and d - m at each point of the range (emptied when 0 is returned
// early).
float RmsdBetweenScansInRange(const ScanSetView& scans, int scan, int reference, int a, int b,
                              std::vector<float>* radii = nullptr, std::vector<float>* diffs = nullptr);
// The same over the reference's fit range (EqScanFitRange).
float RmsdBetweenScans(const ScanSetView& scans, int scan, int reference);

// The file name of a scan without folder and extension read as an integer (its leading digits;
// 0 when it does not begin with one).
int ScanFileNumber(const std::string& fileName);

// One group of scans: one cell, wavelengths within the tolerance of its first scan (keyed by the
// first scan met), and, once six-channel names have been met (a first letter "i", "m" or "o" for
// the inner, middle and outer channel), one channel.
struct EqScanGroup {
  int firstScan = 0;  // the scan that opened the group
  int cell = 0;
  float wavelength = 0;  // nm, of the first scan
  char channel = 0;      // 'i', 'm' or 'o' while channel names are in use, else 0
};
// One series of a group: scans of one rotor speed (with a variable rotor speed every scan of the
// group) as collected in loading order starting with the first scan of that speed, and the
// latest scan in time (the first of several with the same whole second).
struct EqScanSeries {
  std::vector<int> members;  // 1-based list as collected (entry 0 unused), the latest among them
  int latest = 0;
  float rpm = 0;  // the series' speed (with a variable rotor speed: the last loaded scan's)
  // The members other than the latest in ascending elapsed time, then the latest; 1-based.
  std::vector<int> InTimeOrder(const ScanSetView& scans) const;
  int Count() const { return static_cast<int>(members.size()) - 1; }
};

// Walks the loaded scans group by group (in the order their first scans were loaded) and each
// group's series by speed (in the order each speed was first met); calls series for every series
// and groupEnd after each group's last series.  A scan belongs to a group when its cell (and
// channel) matches and its wavelength lies within the tolerance of the group's first scan, both
// ends included, or its key lies within the tolerance of the group's key, so that every scan is
// in at least one group.
void GroupEquilibriumScans(const ScanSetView& scans, float tolerance,
                           const std::function<void(const EqScanGroup&, const EqScanSeries&)>& series,
                           const std::function<void(const EqScanGroup&)>& groupEnd);
