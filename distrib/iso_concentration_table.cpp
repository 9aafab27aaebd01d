// The build of the total-concentration level table: the noise-free values of every scan, their
// level radii, the early-time fit of each level's displacement and the table over time.

#include "distrib/iso_concentration_table.h"

#include <algorithm>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lammsystems/ctot_table.h"
#include "numerics/interpolation.h"
#include "numerics/matrix_file.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "scandata/scan_header.h"
#include "scandata/scan_set_view.h"

namespace {

// Which fitted noise the values are read without.
struct NoiseChoice {
  bool ti = false, ri = false, baseline = false;
};

NoiseChoice ChosenNoise() {
  NoiseChoice n;
  const bool ti = blocalFitTimeIndepNoise && pTINoise && pGridRadius && nGridPoints > 0;
  const bool ri = blocalFitRINoise && pRINoise;
  if (blocalFitTimeIndepNoise || blocalFitRINoise) {
    n.ti = ti;
    n.ri = ri;
  } else {
    n.baseline = blocalAutoVaryBaseline != 0;
  }
  return n;
}

// One scan's values without the noise and their radii, over its points first..last.
struct ScanValues {
  std::vector<float> r, v;  // 0-based
};

int ScanAt(const ScanSetView& scans, int pos) { return scans.HasOrder() ? scans.ByTime(pos) : pos; }

// The values in the order the noise would have been taken out of the data (the RI offset, then the
// TI profile, or the baseline), in single precision as the data are held.
ScanValues ReadScan(const ScanSetView& scans, int s, const NoiseChoice& noise) {
  ScanValues out;
  const float ri = noise.ri ? pRINoise[s] : 0.0f;
  const float base = noise.baseline ? xBaseline : 0.0f;
  if (bCtotFromData) {
    const int first = std::max(1, nGridFitFirst), last = std::min(nGridPoints, nGridFitLast);
    for (int k = first; k <= last; ++k) {
      float v = ppGridSignal[s][k];
      if (noise.ri) v = v + -ri;
      if (noise.ti) v = v + -pTINoise[k];
      if (noise.baseline) v = v + -base;
      out.r.push_back(pGridRadius[k]);
      out.v.push_back(v);
    }
    return out;
  }
  const int n = scans.Points(s);
  std::vector<float> ti(static_cast<std::size_t>(n) + 1, 0.0f);
  if (noise.ti) InterpolateCurve(n, scans.Radius(s), ti.data(), nGridPoints, pGridRadius, pTINoise);
  const int first = std::max(1, scans.FitFirst(s)), last = std::min(n, scans.FitLast(s));
  for (int p = first; p <= last; ++p) {
    float v = ppScanFit[s][p];
    if (noise.ri) v = v + -ri;
    if (noise.ti) v = v + -ti[static_cast<std::size_t>(p)];
    if (noise.baseline) v = v + -base;
    out.r.push_back(scans.Radius(s)[p]);
    out.v.push_back(v);
  }
  return out;
}

// Each level's radius in one scan: the first point at or above it, no interpolation.
void LevelRadii(const ScanValues& scan, double* radius) {
  const int L = IsoConcTable().nCtotLevels;
  const double* level = IsoConcTable().pCtotLevels;
  int j = 1;
  const std::size_t n = scan.v.size();
  if (n > 0)
    while (j <= L && level[j] < scan.v[0]) radius[j++] = Meniscus;
  for (std::size_t p = 0; p < n && j <= L; ++p)
    while (j <= L && scan.v[p] >= level[j]) radius[j++] = scan.r[p];
  for (; j <= L; ++j) radius[j] = Bottom;
}

double ScanTime(const ScanSetView& scans, int pos) { return scans.Time(ScanAt(scans, pos)); }

// The early displacement of one level: x = level radius - Meniscus over the scans up to three
// times the first scan's time, the points that keep moving outward without a jump.
struct EarlyFit {
  int n = 0;
  double mean = 0;
  double a = 0, b = 0;  // parabola a t + b t^2
  double line = 0;      // a1 t
  bool parabola = false, lineValid = false;
};

EarlyFit FitEarlyLevel(const ScanSetView& scans, int level) {
  EarlyFit f;
  const double m = Meniscus, bottom = Bottom;
  const double tFirst = ScanTime(scans, 1);
  double t2 = 0, t3 = 0, t4 = 0, tx = 0, t2x = 0, sum = 0;
  double last = 0, secondLast = 0;
  int count = 0;
  for (int k = 1; k <= scans.Count() && ScanTime(scans, k) <= 3 * tFirst; ++k) {
    const double t = ScanTime(scans, k);
    const double x = IsoConcTable().ppScanLevelRadius[k][level] - m;
    sum += x;
    ++count;
    const bool moving = x > 1e-10 && x + m < bottom - 1e-10 && x > last;
    const bool smooth = secondLast == 0 || x - last < 2 * (last - secondLast);
    if (!moving || !smooth) continue;
    t2 += t * t;
    t3 += t * t * t;
    t4 += t * t * t * t;
    tx += t * x;
    t2x += t * t * x;
    secondLast = last;
    last = x;
    ++f.n;
  }
  f.mean = count > 0 ? sum / count : 0.0;
  if (t2 > 0) {
    f.line = tx / t2;
    f.lineValid = true;
  }
  const double D = t2 * t4 - t3 * t3;
  // A determinant lost to round-off (all points at nearly one time) leaves the line.
  if (f.lineValid && D > 1e-12 * t2 * t4) {
    f.a = (tx * t4 - t2x * t3) / D;
    f.b = (t2x * t2 - tx * t3) / D;
    f.parabola = true;
  }
  return f;
}

double EarlyRadius(const EarlyFit& f, double t) {
  const double m = Meniscus;
  if (f.n > 5 && f.parabola && f.b != 0 && -f.a / (2 * f.b) < 0) return m + f.a * t + f.b * t * t;
  if (f.n >= 2 && f.lineValid) return m + f.line * t;
  return (Bottom - m) * 0.5 > f.mean ? m : static_cast<double>(Bottom);
}

void FillTimes(const ScanSetView& scans) {
  const double tLast = ScanTime(scans, scans.Count()), tFirst = ScanTime(scans, 1);
  const int N = nCtotTimes, L = IsoConcTable().nCtotLevels;
  for (int j = 1; j <= N; ++j) IsoConcTable().pCtotTimes[j] = j * tLast / N;
  int j = 1;
  std::vector<EarlyFit> fits(static_cast<std::size_t>(L) + 1);
  for (int i = 1; i <= L; ++i) fits[static_cast<std::size_t>(i)] = FitEarlyLevel(scans, i);
  for (; j <= N && IsoConcTable().pCtotTimes[j] <= tFirst; ++j)
    for (int i = 1; i <= L; ++i)
      IsoConcTable().ppTimeLevelRadius[j][i] =
          EarlyRadius(fits[static_cast<std::size_t>(i)], IsoConcTable().pCtotTimes[j]);
  for (; j <= N; ++j) {
    // One scan leaves no interval to interpolate in (the table's last time can round past its
    // time): its level radii hold.
    if (scans.Count() < 2) {
      for (int i = 1; i <= L; ++i) IsoConcTable().ppTimeLevelRadius[j][i] = IsoConcTable().ppScanLevelRadius[1][i];
      continue;
    }
    const double t = IsoConcTable().pCtotTimes[j];
    int k = 1;
    while (k < scans.Count() && !(ScanTime(scans, k) > t)) ++k;
    if (k < 2) k = 2;
    const double t0 = ScanTime(scans, k - 1), t1 = ScanTime(scans, k);
    // Two scans at one time leave no interval: the later one holds.
    const double w = t1 != t0 ? (t - t0) / (t1 - t0) : 1.0;
    const double *lo = IsoConcTable().ppScanLevelRadius[k - 1], *hi = IsoConcTable().ppScanLevelRadius[k];
    for (int i = 1; i <= L; ++i) IsoConcTable().ppTimeLevelRadius[j][i] = lo[i] + (hi[i] - lo[i]) * w;
  }
}

std::string TempPath(const char* name) { return szTempFolder + name; }

}  // namespace

int BuildIsoConcentrationTable(const ScanSetView& loaded) {
  const int count = loaded.Count();
  if (count < 1 || !loaded.HasHeaders() || (bCtotFromData && (!ppGridSignal || !pGridRadius)) ||
      (!bCtotFromData &&
       (!ppScanFit || !loaded.HasRadius() || !loaded.HasFitRange() || !loaded.HasFitRange())))
    return 1;
  if (!IsoConcTable().bCtotTableAllocated || IsoConcTable().nCtotTableScans != count ||
      IsoConcTable().nCtotTableGrid != GlobalGrid().points)
    if (!AllocIsoConcentrationTable()) return 1;
  const int L = IsoConcTable().nCtotLevels;

  const NoiseChoice noise = ChosenNoise();
  std::vector<ScanValues> scans(static_cast<std::size_t>(count) + 1);
  for (int k = 1; k <= count; ++k)
    scans[static_cast<std::size_t>(k)] = ReadScan(loaded, ScanAt(loaded, k), noise);

  // With the solved baseline taken out, the lowest level is 0.
  const double cMin = noise.baseline ? 0.0 : static_cast<double>(xBaseline);
  double cMax = cMin;
  for (int k = 1; k <= count; ++k)
    for (float v : scans[static_cast<std::size_t>(k)].v) cMax = std::max(cMax, static_cast<double>(v));
  IsoConcTable().xCtotLevelStep = (cMax - cMin) / L;
  for (int j = 1; j <= L; ++j) IsoConcTable().pCtotLevels[j] = cMin + (j - 1) * IsoConcTable().xCtotLevelStep;

  for (int k = 1; k <= count; ++k)
    LevelRadii(scans[static_cast<std::size_t>(k)], IsoConcTable().ppScanLevelRadius[k]);
  WriteDMatrixRows(IsoConcTable().ppScanLevelRadius, 1, count, 1, L,
                   TempPath("ppBoundaryFracts.dat").c_str());
  FillTimes(loaded);
  WriteDMatrixRows(IsoConcTable().ppTimeLevelRadius, 1, nCtotTimes, 1, L,
                   TempPath("ppNonIdCtotTable.dat").c_str());
  return 0;
}

// For the continuous run and the non-ideal c(s) kernels, which build the table with no scans at hand.
int BuildIsoConcentrationTable() { return BuildIsoConcentrationTable(LoadedScans()); }
