#pragma once
// The one way the engines, plots and commands read the loaded scan set: ScanSetView, a read-only
// view of the per-scan arrays (radii, signal, third column, point counts, fit ranges, header
// records with the times and w2t, time order).  It holds the array pointers only, so it is cheap
// to pass by value and every accessor is the same pointer arithmetic as indexing the arrays; it
// copies no data.  LoadedScans() gives the view of the set loaded now.
//
// The writers of the set (the loaders, the synthetic-data generator, the raw-data tools and the
// transforms that change the scans by the user's command) take ScanSetEdit from EditLoadedScans();
// an analysis that only reads the scans takes the const view, so it cannot change them in place.
//
// Index base: scans 1..Count() in file order (slot 0 unused), points 1..Points(scan); time order
// only through ByTime(k).  Units: radii cm, Time s, W2t rad^2/s.
// Lifetime: a view shows the arrays of the set it was taken from; it must not be kept across a
// load or FreeScanSet (take LoadedScans() again after anything that may replace the set).
// Threads: taken on the GUI thread; workers may read through a copy while no command changes
// the set.

#include "scandata/globals.h"
#include "scandata/scan_header.h"

// The arrays a view shows (each [1..count], null when the set does not hold it).
struct ScanSetArrays {
  int count = 0;
  float** radius = nullptr;
  float** signal = nullptr;
  float** stdDev = nullptr;  // null, or a row per scan that may itself be null
  int* points = nullptr;
  int* fitFirst = nullptr;
  int* fitLast = nullptr;
  ScanHeader* headers = nullptr;
  int* order = nullptr;
};

class ScanSetView {
 public:
  ScanSetView() = default;
  explicit ScanSetView(const ScanSetArrays& a) : a_(a) {}

  int Count() const { return a_.count; }
  // Radii of scan i, cm, [1..Points(i)] ascending.
  const float* Radius(int i) const { return a_.radius[i]; }
  const float* Signal(int i) const { return a_.signal[i]; }
  // Third column (intensity data: the reference); valid only when HasStdDev().
  const float* StdDev(int i) const { return a_.stdDev[i]; }
  int Points(int i) const { return a_.points[i]; }
  // First and last point of scan i inside the fit limits.
  int FitFirst(int i) const { return a_.fitFirst[i]; }
  int FitLast(int i) const { return a_.fitLast[i]; }
  const ScanHeader& Header(int i) const { return a_.headers[i]; }
  // Elapsed time used by the analysis, s, and omega^2 t, rad^2/s.
  double Time(int i) const { return a_.headers[i].dTime; }
  double W2t(int i) const { return a_.headers[i].dW2t; }
  // File-order index of the k-th scan by time.
  int ByTime(int k) const { return a_.order[k]; }

  // Which arrays the set holds (a partly built or released set may lack some).
  bool HasRadius() const { return a_.radius != nullptr; }
  bool HasSignal() const { return a_.signal != nullptr; }
  bool HasStdDev() const { return a_.stdDev != nullptr; }
  bool HasPoints() const { return a_.points != nullptr; }
  bool HasFitRange() const { return a_.fitFirst != nullptr && a_.fitLast != nullptr; }
  bool HasHeaders() const { return a_.headers != nullptr; }
  bool HasOrder() const { return a_.order != nullptr; }
  // The arrays whole, for routines that take per-scan arrays (null when the set lacks them).
  const float* const* RadiusRows() const { return a_.radius; }
  const float* const* SignalRows() const { return a_.signal; }
  const int* PointCounts() const { return a_.points; }
  const int* FitFirsts() const { return a_.fitFirst; }
  const int* FitLasts() const { return a_.fitLast; }
  const ScanHeader* Headers() const { return a_.headers; }
  const int* Order() const { return a_.order; }

 private:
  ScanSetArrays a_;
};

// The writers' access to the same arrays: values change in place; the set's shape (counts of
// scans, allocation of the arrays) stays with the loaders and FreeScanSet.
class ScanSetEdit {
 public:
  explicit ScanSetEdit(const ScanSetArrays& a) : a_(a) {}

  int Count() const { return a_.count; }
  float* Radius(int i) const { return a_.radius[i]; }
  float* Signal(int i) const { return a_.signal[i]; }
  float* StdDev(int i) const { return a_.stdDev[i]; }
  int& Points(int i) const { return a_.points[i]; }
  int& FitFirst(int i) const { return a_.fitFirst[i]; }
  int& FitLast(int i) const { return a_.fitLast[i]; }
  ScanHeader& Header(int i) const { return a_.headers[i]; }
  int& ByTime(int k) const { return a_.order[k]; }
  bool HasStdDev() const { return a_.stdDev != nullptr; }
  ScanHeader* Headers() const { return a_.headers; }
  int* Order() const { return a_.order; }

  ScanSetView View() const { return ScanSetView(a_); }

 private:
  ScanSetArrays a_;
};

inline ScanSetArrays LoadedScanArrays() {
  ScanSetArrays a;
  a.count = nScans;
  a.radius = ppScanRadius;
  a.signal = ppScanSignal;
  a.stdDev = ppScanStdDev;
  a.points = pnScanPoints;
  a.fitFirst = pnFitFirstPoint;
  a.fitLast = pnFitLastPoint;
  a.headers = pScanHeaders;
  a.order = pnScanOrder;
  return a;
}

// The view of the set loaded now (Count() 0 and every array null when none is loaded).
inline ScanSetView LoadedScans() { return ScanSetView(LoadedScanArrays()); }
// The writers' access to the set loaded now (loaders, raw-data tools, user-commanded transforms).
inline ScanSetEdit EditLoadedScans() { return ScanSetEdit(LoadedScanArrays()); }
