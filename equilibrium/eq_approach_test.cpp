/*
 * Measures how far the scans of each cell still move before they settle, by comparing them with
 * the latest scan taken under the same conditions. BuildEqTestSeries fills the series table in
 * EqTestTables(). AllocEqTestResults must then make room for exactly that many series before
 * ComputeEqTestResults runs, and SaveEqTestTimeCourses writes what was computed. The declined and
 * accepted choices survive a rebuild because they name a cell and a wavelength instead of a series
 * number. Series, scans and points count from 1, and place 0 is filler.
 */
#include "equilibrium/eq_approach_test.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "equilibrium/eq_scan_series.h"
#include "equilibrium/globals.h"
#include "platform/core/error_box.h"
#include "platform/core/replacing_file.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set_view.h"

namespace {

// A scan outside the set, or a set without headers, matches nothing. The comparison is strict: for
// an entry at 280 nm, a scan of the same cell matches at 284 nm but not at 285 nm, whereas
// GroupEquilibriumScans takes the same tolerance inclusively.
bool InList(const ScanSetView& scans, const std::vector<EqCellWavelength>& list, int scan) {
  if (scan < 1 || scan > scans.Count() || !scans.HasHeaders()) return false;
  const ScanHeader& h = scans.Header(scan);
  return std::any_of(list.begin(), list.end(), [&](const EqCellWavelength& e) {
    return e.cell == h.nCell && std::fabs(e.wavelength - h.fWavelength) < kEqSeriesTolerance;
  });
}

// Room for series 1..n in every per-series table; new places start at 0.
void GrowSeriesTables(int n) {
  // Tables grow but are not cut back, so a radial range chosen for a place survives a rebuild with
  // fewer series. The include flag is the exception to the zero start: a new place counts as
  // included.
  EqTestState& eq = EqTestTables();
  const std::size_t size = static_cast<std::size_t>(std::max(n, 0)) + 1;
  if (eq.ppEqSeriesScans.size() < size) eq.ppEqSeriesScans.resize(size);
  if (eq.pnEqSeriesScans.size() < size) eq.pnEqSeriesScans.resize(size, 0);
  if (eq.pnEqSeriesFirstPoint.size() < size) eq.pnEqSeriesFirstPoint.resize(size, 0);
  if (eq.pnEqSeriesLastPoint.size() < size) eq.pnEqSeriesLastPoint.resize(size, 0);
  if (eq.pbEqSeriesIncluded.size() < size) eq.pbEqSeriesIncluded.resize(size, 1);
  if (eq.pbEqSeriesCurrentSpeed.size() < size) eq.pbEqSeriesCurrentSpeed.resize(size, 0);
  if (eq.pEqSeriesLastPairRmsd.size() < size) eq.pEqSeriesLastPairRmsd.resize(size, 0.0f);
}

// InTimeOrder puts the latest scan at the end, so place 1 holds the first of the others, or the
// only scan. A cleared list has no place 1, so i must lie in 1..nEqSeries.
int FirstScan(int i) { return EqTestTables().ppEqSeriesScans[i][1]; }

// Receives each series from GroupEquilibriumScans. The stored list starts with a filler 0, so its
// length is one less than its size: {0, 4, 7, 9} is three scans with scan 9 as the reference. A
// lone scan still takes a place in the table.
void AppendSeries(const ScanSetView& scans, const EqScanSeries& s) {
  EqTestState& eq = EqTestTables();
  const std::vector<int> list = s.Count() <= 1 ? std::vector<int>{0, s.members[1]} : s.InTimeOrder(scans);
  ++eq.nEqSeries;
  GrowSeriesTables(eq.nEqSeries);
  eq.ppEqSeriesScans[eq.nEqSeries] = list;
  eq.pnEqSeriesScans[eq.nEqSeries] = static_cast<int>(list.size()) - 1;
  if (eq.pnEqSeriesScans[eq.nEqSeries] < 2) return;
  const int cell = scans.Header(list[1]).nCell;
  if (eq.nEqSeries == 1)
    eq.nEqSingleCell = cell;
  else if (cell != eq.nEqSingleCell)
    eq.bEqSingleCell = 0;
}

// Lists each extension once, in the order in which the series first use it, so it has to run after
// the sort by speed. The names and their smallest file numbers are appended in step and share an
// index.
void BuildExtensionTable(const ScanSetView& scans) {
  EqTestState& eq = EqTestTables();
  eq.ppszEqSeriesExt.assign(1, std::string());
  eq.pnEqExtFirstNumber.assign(1, 0);
  for (int i = 1; i <= eq.nEqSeries; ++i) {
    const std::string ext = ScanExtension(scans, FirstScan(i));
    if (std::find(eq.ppszEqSeriesExt.begin() + 1, eq.ppszEqSeriesExt.end(), ext) != eq.ppszEqSeriesExt.end())
      continue;
    eq.ppszEqSeriesExt.push_back(ext);
    int smallest = 0;
    bool any = false;
    // The search covers every loaded scan with this extension, not just the first scans of the
    // series: files numbered 12, 7 and 9 give 7.
    for (int k = 1; k <= scans.Count(); ++k) {
      if (ScanExtension(scans, k) != ext) continue;
      const int number = ScanFileNumber(ppScanFileName[k]);
      if (!any || number < smallest) smallest = number;
      any = true;
    }
    eq.pnEqExtFirstNumber.push_back(smallest);
  }
  eq.nEqSeriesExt = static_cast<int>(eq.ppszEqSeriesExt.size()) - 1;
}

}  // namespace

// Leaves the scan lists and the radial ranges as they are. Growing first makes sure that each
// present series has flags to set.
void ResetEqTestSelection() {
  EqTestState& eq = EqTestTables();
  GrowSeriesTables(eq.nEqSeries);
  std::fill(eq.pbEqSeriesIncluded.begin(), eq.pbEqSeriesIncluded.end(), 1);
  std::fill(eq.pbEqSeriesCurrentSpeed.begin(), eq.pbEqSeriesCurrentSpeed.end(), 0);
  eq.aEqExcluded.clear();
  eq.aEqAccepted.clear();
}

bool IsExcludedEqSeries(const ScanSetView& scans, int scan) {
  return InList(scans, EqTestTables().aEqExcluded, scan);
}
bool IsAcceptedEqSeries(const ScanSetView& scans, int scan) {
  return InList(scans, EqTestTables().aEqAccepted, scan);
}

// Duplicates are not filtered out; a repeated pair changes no answer of InList.
void AppendEqSeriesPair(const ScanSetView& scans, std::vector<EqCellWavelength>& list, int scan) {
  if (scan < 1 || scan > scans.Count() || !scans.HasHeaders()) return;
  list.push_back({scans.Header(scan).nCell, scans.Header(scan).fWavelength});
}

// Flags and radial ranges stay with their places, so whatever depends on a series' scans has to be
// worked out after the last exchange.
void SwapEqTestSeries(int i, int j) {
  EqTestState& eq = EqTestTables();
  std::swap(eq.ppEqSeriesScans[i], eq.ppEqSeriesScans[j]);
  std::swap(eq.pnEqSeriesScans[i], eq.pnEqSeriesScans[j]);
}

void BuildEqTestSeries(const ScanSetView& scans) {
  EqTestState& eq = EqTestTables();
  for (auto& list : eq.ppEqSeriesScans) list.clear();
  std::fill(eq.pnEqSeriesScans.begin(), eq.pnEqSeriesScans.end(), 0);
  eq.nEqSeries = 0;
  eq.bEqSingleCell = 1;
  eq.nEqSingleCell = 0;
  GroupEquilibriumScans(
      scans, kEqSeriesTolerance,
      [&scans](const EqScanGroup&, const EqScanSeries& s) { AppendSeries(scans, s); }, nullptr);
  // The steps below read the first scan of series 1, so an empty table has to leave here.
  if (eq.nEqSeries == 0) {
    eq.nEqSeriesExt = 0;
    eq.ppszEqSeriesExt.assign(1, std::string());
    eq.pnEqExtFirstNumber.assign(1, 0);
    eq.xEqTopSpeed = 0;
    return;
  }
  auto speed = [&scans](int i) { return scans.Header(FirstScan(i)).fRpm; };
  if (!bVariableSpeed) {
    // Exchange sort by ascending speed that steps back after each swap. Speeds 20000, 10000, 15000
    // become 10000, 20000, 15000 and then 10000, 15000, 20000. Equal speeds are not exchanged,
    // which keeps their grouping order and lets the loop end.
    for (int i = 1; i < eq.nEqSeries;) {
      if (speed(i) > speed(i + 1)) {
        SwapEqTestSeries(i, i + 1);
        if (i > 1) --i;
      } else {
        ++i;
      }
    }
  }
  std::fill(eq.pbEqSeriesCurrentSpeed.begin(), eq.pbEqSeriesCurrentSpeed.end(), 0);
  if (bVariableSpeed) {
    for (int i = 1; i <= eq.nEqSeries; ++i) eq.pbEqSeriesCurrentSpeed[i] = 1;
  } else {
    // The current speed is the one reached last in time, not the highest. With 20000 rpm begun at
    // 0 s and 10000 rpm at 90000 s, the sorted table starts with 10000 rpm, and the earlier 20000
    // rpm series does not replace it.
    float current = speed(1);
    double since = scans.Time(FirstScan(1));
    for (int i = 2; i <= eq.nEqSeries; ++i) {
      const double t = scans.Time(FirstScan(i));
      if (t > since && speed(i) != current) {
        current = speed(i);
        since = t;
      }
    }
    for (int i = 1; i <= eq.nEqSeries; ++i) eq.pbEqSeriesCurrentSpeed[i] = speed(i) == current ? 1 : 0;
  }
  BuildExtensionTable(scans);
  // The sort may have moved a series to another place, so its include flag is looked up again by
  // cell and wavelength.
  for (int i = 1; i <= eq.nEqSeries; ++i)
    eq.pbEqSeriesIncluded[i] = IsExcludedEqSeries(scans, FirstScan(i)) ? 0 : 1;
  // After the ascending sort the last series has the highest speed.
  eq.xEqTopSpeed = bVariableSpeed ? 0.0 : static_cast<double>(speed(eq.nEqSeries));
}

void AllocEqTestResults(int series) {
  EqTestTables().aEqTestResults.assign(static_cast<std::size_t>(std::max(series, 0)) + 1, EqSeriesResult());
  EqTestTables().nEqTestResults = series;
}

// The count -1 equals no series count, not even 0, so ComputeEqTestResults refuses to run until
// room has been made again.
void FreeEqTestResults() {
  EqTestState& eq = EqTestTables();
  eq.aEqTestResults.clear();
  eq.aEqTestResults.shrink_to_fit();
  eq.nEqTestResults = -1;
}

bool EqSeriesShown(int i) {
  EqTestState& eq = EqTestTables();
  return i >= 1 && i <= eq.nEqSeries && eq.pbEqSeriesIncluded[i] && eq.pnEqSeriesScans[i] >= 2;
}

int ComputeEqTestResults(const ScanSetView& scans) {
  EqTestState& eq = EqTestTables();
  if (eq.nEqSeries != eq.nEqTestResults) return 1;
  GrowSeriesTables(eq.nEqSeries);
  for (int i = 1; i <= eq.nEqSeries; ++i) {
    EqSeriesResult& r = eq.aEqTestResults[i];
    r = EqSeriesResult();
    // Place 0 filler for each array, so that entry j belongs to the j-th scan of the series.
    r.dtHours = r.rmsd = r.elapsedHours = r.pairRadius = r.pairDiff = r.shapeX = r.shapeY = {0.0f};
    const int n = eq.pnEqSeriesScans[i];
    if (n < 2) continue;
    const std::vector<int>& list = eq.ppEqSeriesScans[i];
    const int latest = list[n];
    // A range not chosen yet is the latest scan's fit range.
    if (eq.pnEqSeriesFirstPoint[i] <= 0 || eq.pnEqSeriesLastPoint[i] <= 0)
      EqScanFitRange(scans, latest, &eq.pnEqSeriesFirstPoint[i], &eq.pnEqSeriesLastPoint[i]);
    int a = eq.pnEqSeriesFirstPoint[i], b = eq.pnEqSeriesLastPoint[i];
    const double tLatest = scans.Time(latest) / 3600.0;
    for (int j = 1; j < n; ++j) {
      const double tj = scans.Time(list[j]) / 3600.0;
      r.elapsedHours.push_back(static_cast<float>(tj));
      // Differences count back from the reference and are normally negative: a scan at 7200 s
      // against a latest scan at 36000 s gives 2 - 10 = -8 h.
      r.dtHours.push_back(static_cast<float>(tj - tLatest));
      r.rmsd.push_back(RmsdBetweenScansInRange(scans, list[j], latest, a, b));
    }
    // The last pair is computed a second time to collect its difference curve, which the loop
    // above does not ask for.
    eq.pEqSeriesLastPairRmsd[i] =
        RmsdBetweenScansInRange(scans, list[n - 1], latest, a, b, &r.pairRadius, &r.pairDiff);
    // The shape of the latest scan over the range (the same clamping as the rmsd).
    const int points = scans.Points(latest);
    if (a > b) std::swap(a, b);
    a = std::clamp(a, 1, std::max(points, 1));
    b = std::clamp(b, 1, std::max(points, 1));
    const std::vector<float> v = EqScanValues(scans, latest);
    // The shape is centred on its mean and scaled by its span, so that scans of different signal
    // height compare: 0.2, 0.5, 0.8 become -0.5, 0, 0.5.
    double mean = 0, meanR = 0, lo = 1000, hi = -1000;
    for (int p = a; p <= b; ++p) {
      mean += v[p];
      meanR += scans.Radius(latest)[p];
      lo = std::min<double>(lo, v[p]);
      hi = std::max<double>(hi, v[p]);
    }
    const int count = b - a + 1;
    mean /= count;
    meanR /= count;
    double span = hi - lo;
    // A flat scan has no span; 1 avoids the division by zero.
    if (span == 0) span = 1;
    for (int p = a; p <= b; ++p) {
      r.shapeX.push_back(static_cast<float>(scans.Radius(latest)[p] - meanR));
      r.shapeY.push_back(
          static_cast<float>(EqScanPointValid(scans, latest, p) ? (v[p] - mean) / span : 10.0 / span));
    }
  }
  return 0;
}

int SaveEqTestTimeCourses(const std::string& path) {
  EqTestState& eq = EqTestTables();
  const PathParts parts = SplitPath(path);
  // The second bound keeps i inside aEqTestResults when the series table has been rebuilt since
  // the results were made.
  for (int i = 1; i <= eq.nEqSeries && i <= eq.nEqTestResults; ++i) {
    if (!EqSeriesShown(i)) continue;
    char suffix[16];
    // Series 3 of run.dat goes to run_3.dat. The buffer holds the underscore, the ten digits of
    // the largest int and the terminator.
    std::snprintf(suffix, sizeof suffix, "_%d", i);
    const std::string name = parts.drive + parts.dir + parts.name + suffix + parts.ext;
    platform::ReplacingFile out(name);
    if (!out) {
      ErrorBox(("\nAttention: could not open " + name).c_str(), 0);
      return 1;
    }
    const EqSeriesResult& r = eq.aEqTestResults[i];
    for (std::size_t j = 1; j < r.rmsd.size(); ++j)
      std::fprintf(out.get(), "%f %f %f\n", r.elapsedHours[j], r.dtHours[j], r.rmsd[j]);
    // A failed write ends the loop, but the files of earlier series have been committed by then.
    if (!out.Commit()) {
      ErrorBox(("\nAttention: could not write " + name).c_str(), 0);
      return 1;
    }
  }
  return 0;
}
