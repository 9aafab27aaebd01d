/*
 * Sorts loaded scans into groups and series, and measures how much two scans differ.
 * GroupEquilibriumScans walks the set once per group and hands each series to a callback, whose
 * receiver can call InTimeOrder for a list that ends with the reference scan.
 * RmsdBetweenScansInRange reads both scans through EqScanValues, so intensity data are compared as
 * absorbance. Scan and point numbers start at 1, and the vectors returned carry a filler at place
 * 0. The file names and bVariableSpeed come from globals, the remaining data from the ScanSetView
 * passed in.
 */
#include "equilibrium/eq_scan_series.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "numerics/interpolation.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set_view.h"

namespace {

// Guards the routines that read points: the number must lie in 1..Count() and radius, signal and
// header arrays must be present. The standard-deviation array is optional and tested where it is
// used.
bool ValidScan(const ScanSetView& scans, int scan) {
  return scan >= 1 && scan <= scans.Count() && scans.HasPoints() && scans.HasRadius() && scans.HasSignal() &&
         scans.HasHeaders();
}

// Takes the third character, so ".RI1" gives 'i'; shorter extensions give 0. The cast matters
// because tolower is undefined for negative char values.
char LetterAfterType(const std::string& extension) {
  return extension.size() >= 3 ? static_cast<char>(std::tolower(static_cast<unsigned char>(extension[2])))
                               : 0;
}

// A missing table or entry becomes an empty name, since a std::string must not be built from a
// null pointer. The index is not checked here; callers pass 1..Count().
std::string FileName(int scan) {
  return ppScanFileName && ppScanFileName[scan] ? ppScanFileName[scan] : std::string();
}

// The first letter of a scan's file name (without folder), lower case.
char FirstLetter(int scan) {
  const std::string name = SplitPath(FileName(scan)).name;
  return name.empty() ? 0 : static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
}

int ChannelOffset(char letter) {
  switch (letter) {
    case 'i':
      return 10000;
    case 'm':
      return 20000;
    case 'o':
      return 30000;
    default:
      return -1;
  }
}

// Fractions of a second are dropped, so scans at 100.2 s and 100.9 s count as simultaneous when
// the latest scan is chosen.
long WholeSeconds(const ScanSetView& scans, int scan) { return static_cast<long>(scans.Time(scan)); }

}  // namespace

std::string ScanExtension(const ScanSetView& scans, int scan) {
  if (scan < 1 || scan > scans.Count()) return "";
  return SplitPath(FileName(scan)).ext;
}

bool IsIntensityExtension(const std::string& extension) { return LetterAfterType(extension) == 'i'; }
bool IsInterferenceExtension(const std::string& extension) { return LetterAfterType(extension) == 'p'; }

// The value 10 stands for a point without a usable logarithm; the negated tests catch NaN too.
// Readings of 1000 and 100 give log10(10) = 1.
float EqIntensityAbsorbance(float s, float i) {
  if (!(s > 0) || !(i > 0)) return 10.0f;
  return static_cast<float>(std::log10(static_cast<double>(s) / i));
}

// The loaders keep an intensity file's third column as the signal and its second as the
// standard-deviation array (scandata/globals.h).
std::vector<float> EqScanValues(const ScanSetView& scans, int scan) {
  if (!ValidScan(scans, scan)) return {0.0f};
  const int n = scans.Points(scan);
  std::vector<float> v(static_cast<std::size_t>(n) + 1, 0.0f);
  const bool intensity = IsIntensityExtension(ScanExtension(scans, scan));
  const float* second = scans.HasStdDev() ? scans.StdDev(scan) : nullptr;
  // An intensity scan without its second column gets 10 at every point, and EqScanPointValid
  // reports those points as invalid.
  for (int p = 1; p <= n; ++p)
    v[p] = intensity ? (second ? EqIntensityAbsorbance(scans.Signal(scan)[p], second[p]) : 10.0f)
                     : scans.Signal(scan)[p];
  return v;
}

// Tests the raw columns again instead of looking for 10 in the converted values, because a scan of
// another type may hold that number as a real signal. Only points of intensity scans can be
// invalid.
bool EqScanPointValid(const ScanSetView& scans, int scan, int p) {
  if (!ValidScan(scans, scan) || !IsIntensityExtension(ScanExtension(scans, scan))) return true;
  const float* second = scans.HasStdDev() ? scans.StdDev(scan) : nullptr;
  return second && scans.Signal(scan)[p] > 0 && second[p] > 0;
}

void EqScanFitRange(const ScanSetView& scans, int scan, int* first, int* last) {
  const int n = ValidScan(scans, scan) ? scans.Points(scan) : 0;
  // A missing or unusable limit falls back to the full scan: with 500 points, a stored range of 0
  // to 0 becomes 1 to 500. A scan that fails ValidScan yields 1 to 0, an empty range.
  int a = scans.HasFitRange() ? scans.FitFirst(scan) : 1;
  int b = scans.HasFitRange() ? scans.FitLast(scan) : n;
  if (a < 1) a = 1;
  if (b <= 0 || b > n) b = n;
  *first = a;
  *last = b;
}

float RmsdBetweenScansInRange(const ScanSetView& scans, int scan, int reference, int a, int b,
                              std::vector<float>* radii, std::vector<float>* diffs) {
  // The outputs are reset before the early returns, so a caller gets just the filler when nothing
  // can be compared.
  if (radii) radii->assign(1, 0.0f);
  if (diffs) diffs->assign(1, 0.0f);
  if (!ValidScan(scans, scan) || !ValidScan(scans, reference) || scan == reference) return 0;
  const int n = scans.Points(reference);
  if (n <= 0) return 0;
  if (a > b) std::swap(a, b);
  a = std::clamp(a, 1, n);
  b = std::clamp(b, 1, n);
  const std::vector<float> ref = EqScanValues(scans, reference);
  const std::vector<float> own = EqScanValues(scans, scan);
  // Where the interpolation writes nothing (too few points, no overlap) the scan counts as equal to
  // the reference.
  std::vector<float> onRef(ref);
  InterpolateCurve(n, scans.Radius(reference), onRef.data(), scans.Points(scan), scans.Radius(scan),
                   own.data());
  // Removing the mean difference makes a constant offset between the scans count as no change.
  // Differences of 0.02, 0.03 and 0.04 have the mean 0.03 and give sqrt(0.0002 / 3), about 0.0082.
  const int count = b - a + 1;
  std::vector<double> d(static_cast<std::size_t>(count) + 1, 0.0);
  double mean = 0;
  for (int i = a; i <= b; ++i) {
    d[i - a + 1] = static_cast<double>(onRef[i]) - ref[i];
    mean += d[i - a + 1];
  }
  mean /= count;
  double sum = 0;
  for (int k = 1; k <= count; ++k) sum += (d[k] - mean) * (d[k] - mean);
  // The difference curve is returned only when both vectors are supplied.
  if (radii && diffs) {
    for (int i = a; i <= b; ++i) {
      radii->push_back(scans.Radius(reference)[i]);
      diffs->push_back(static_cast<float>(d[i - a + 1] - mean));
    }
  }
  if (sum == 0) return 0;
  return static_cast<float>(std::sqrt(sum / count));
}

// The range comes from the reference alone, so exchanging the two scans can change the result.
float RmsdBetweenScans(const ScanSetView& scans, int scan, int reference) {
  int a = 1, b = 0;
  EqScanFitRange(scans, reference, &a, &b);
  return RmsdBetweenScansInRange(scans, scan, reference, a, b);
}

// Reads the leading digits of the name without its folder: "00012" gives 12, and a name that
// starts with a letter gives 0. Capping at each step keeps long digit runs from overflowing.
int ScanFileNumber(const std::string& fileName) {
  const std::string name = SplitPath(fileName).name;
  long long value = 0;
  for (char c : name) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = std::min<long long>(value * 10 + (c - '0'), 2147483647LL);
  }
  return static_cast<int>(value);
}

// The latest scan is set aside and appended instead of being sorted in, because it was chosen by
// whole seconds. If scan 3 at 100.2 s and scan 4 at 100.9 s form a series, latest stays 3 and the
// list is {0, 4, 3}.
std::vector<int> EqScanSeries::InTimeOrder(const ScanSetView& scans) const {
  std::vector<int> earlier;
  for (std::size_t k = 1; k < members.size(); ++k)
    if (members[k] != latest) earlier.push_back(members[k]);
  // Stable: scans of the same time keep their loading order, as the exchange sort leaves them.
  std::stable_sort(earlier.begin(), earlier.end(),
                   [&scans](int x, int y) { return scans.Time(x) < scans.Time(y); });
  std::vector<int> list(1, 0);
  list.insert(list.end(), earlier.begin(), earlier.end());
  list.push_back(latest);
  return list;
}

void GroupEquilibriumScans(const ScanSetView& scans, float tolerance,
                           const std::function<void(const EqScanGroup&, const EqScanSeries&)>& series,
                           const std::function<void(const EqScanGroup&)>& groupEnd) {
  // Without scans or headers no callback is made, which BuildEqTestSeries sees as zero series.
  const int count = scans.Count();
  if (count <= 0 || !scans.HasHeaders()) return;
  // Keys: floor(wavelength) + 1000 cell + the channel offset, which stays 0 until a scan named
  // for a channel is met and then follows the names (a scan with another first letter keeping the
  // previous scan's offset).
  std::vector<long> key(static_cast<std::size_t>(count) + 1, 0);
  std::vector<std::uint8_t> channelsFrom(static_cast<std::size_t>(count) + 1, 0);
  int offset = 0;
  bool inUse = false;
  // For example, cell 2 at 280.6 nm has the key 2280, and 22280 once a name starting with 'm' has
  // set the offset.
  for (int m = 1; m <= count; ++m) {
    const int own = ChannelOffset(FirstLetter(m));
    if (own > 0) {
      inUse = true;
      offset = own;
    }
    channelsFrom[m] = inUse ? 1 : 0;
    key[m] =
        static_cast<long>(std::floor(scans.Header(m).fWavelength)) + 1000L * scans.Header(m).nCell + offset;
  }
  const float variableRpm = scans.Header(count).fRpm;
  std::vector<long> stored;
  for (int m = 1; m <= count; ++m) {
    // A key near one already stored opens no new group. Nearness is measured from the scan that
    // opened the group, so 280, 284 and 288 nm in this order with tolerance 5 give one group at
    // 280 and another at 288.
    const bool old = std::any_of(stored.begin(), stored.end(),
                                 [&](long k) { return k - tolerance <= key[m] && key[m] <= k + tolerance; });
    if (old) continue;
    stored.push_back(key[m]);
    EqScanGroup group;
    group.firstScan = m;
    group.cell = scans.Header(m).nCell;
    group.wavelength = scans.Header(m).fWavelength;
    group.channel = channelsFrom[m] ? FirstLetter(m) : 0;
    auto inGroup = [&](int k) {
      if (std::labs(key[k] - key[m]) <= tolerance) return true;
      if (scans.Header(k).nCell != group.cell) return false;
      if (channelsFrom[m] && FirstLetter(k) != FirstLetter(m)) return false;
      return std::fabs(scans.Header(k).fWavelength - group.wavelength) <= tolerance;
    };
    // With variable speed every scan is given the rpm of the last loaded scan, so a group forms a
    // single series whatever its own speeds were.
    auto speedOf = [&](int k) { return bVariableSpeed ? variableRpm : scans.Header(k).fRpm; };
    std::vector<long> speeds;
    for (int k = m; k <= count; ++k) {
      if (!inGroup(k)) continue;
      // Speeds are compared as whole rpm: 10000.2 and 10000.9 belong to the same series.
      const long whole = static_cast<long>(speedOf(k));
      if (std::find(speeds.begin(), speeds.end(), whole) != speeds.end()) continue;
      speeds.push_back(whole);
      EqScanSeries s;
      s.rpm = speedOf(k);
      s.members = {0, k};
      s.latest = k;
      for (int j = k + 1; j <= count; ++j) {
        if (!inGroup(j)) continue;
        if (!bVariableSpeed && static_cast<long>(speedOf(j)) != whole) continue;
        s.members.push_back(j);
        // Only a strictly later second replaces the latest scan, so among equals the one loaded
        // first stays.
        if (WholeSeconds(scans, j) > WholeSeconds(scans, s.latest)) s.latest = j;
      }
      // The group and series are locals passed by reference, so a receiver has to copy what it
      // wants to keep. This callback must be set; groupEnd may be empty.
      series(group, s);
    }
    if (groupEnd) groupEnd(group);
  }
}
