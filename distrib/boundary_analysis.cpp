/*
 * Integrates tabulated curves and inverts that integral, lays out groups of scans, fits straight
 * lines, and owns the 1-based arrays that the boundary analyses fill and plot. The numeric
 * functions keep no state. The arrays form three groups behind global pointers: the analysis
 * block, the plot tables and the set distributions. Each group's allocator first calls the
 * matching release function, so a repeated call starts afresh and a refused one leaves that group
 * without arrays.
 */
#include "distrib/boundary_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "numerics/nrutil.h"
#include "numerics/straight_line.h"
#include "platform/core/error_box.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// y at u on the segment k..k+1.
double Interpolate(const float* x, const float* y, int k, double u) {
  // Widened before subtracting, so that the difference is taken in double and not rounded to float
  // first.
  const double dx = static_cast<double>(x[k + 1]) - x[k];
  if (dx == 0) return y[k];
  return y[k] + (static_cast<double>(y[k + 1]) - y[k]) * (u - x[k]) / dx;
}

// Adds one trapezoid per table segment, cut to the part between a and b. With x = 1, 2, 3 and y =
// 0, 2, 2, the integral from 1.5 to 3 is 0.5 * 0.5 * (1 + 2) + 0.5 * 1 * (2 + 2) = 2.75.
double Integral(const float* x, const float* y, double a, double b, int n) {
  if (n < 2 || a == b) return 0;
  if (a > b) return -Integral(x, y, b, a, n);
  if (a >= x[n] || b <= x[1]) return 0;
  a = std::max(a, static_cast<double>(x[1]));
  b = std::min(b, static_cast<double>(x[n]));
  double sum = 0;
  for (int k = 1; k < n; ++k) {
    const double lo = std::max(a, static_cast<double>(x[k]));
    const double hi = std::min(b, static_cast<double>(x[k + 1]));
    // Segments outside the limits and segments of no width are skipped, which keeps each
    // interpolation within its own segment.
    if (hi <= lo) continue;
    sum += 0.5 * (hi - lo) * (Interpolate(x, y, k, lo) + Interpolate(x, y, k, hi));
  }
  return sum;
}

// The analysis arrays' block and the size it was made for.
float* gBlock = nullptr;
BoundaryArraysAllocator gAllocator = std::calloc;
// free_vector needs the bounds that vector was given, so the sizes used for allocation are
// remembered here.
int gTableFractions = 0;  // fractions of the extrapolation tables made
int gTableTimes = 0;
int gSetColumns = 0;  // grid points of the set distributions made

}  // namespace

float IntegrateTabulated(const float* x, const float* y, float a, float b, int n) {
  return static_cast<float>(Integral(x, y, a, b, n));
}

// Walks to the first table point where the integral from a exceeds target, then solves a quadratic
// inside the segment before it.
float InverseCumulativeIntegral(float target, const float* x, const float* y, float a, int n) {
  if (n < 1) return 0;
  int k = 1;
  while (k <= n && x[k] < a) ++k;
  double F = 0;
  for (; k <= n; ++k) {
    F = Integral(x, y, a, x[k], n);
    // The test is strict: a target met exactly at x[k] is resolved in the next segment, where T =
    // 0 gives x[k] back. A stretch of zero y is therefore passed over to its far end.
    if (F > target) break;
  }
  if (k > n) return x[n];
  // The crossing lies in the segment before x[k].
  --k;
  if (k < 1) return x[1];
  // When a lies inside this segment, x[k] is below a and the reversed integral makes T count from
  // x[k]. With y = 1, x[k] = 1, a = 1.25 and target 0.5, F is -0.25, T is 0.75 and the result is
  // 1.75.
  F = Integral(x, y, a, x[k], n);
  const double dx = static_cast<double>(x[k + 1]) - x[k];
  const double dy = static_cast<double>(y[k + 1]) - y[k];
  const double T = target - F;
  // Root u of y_k u + (dy/dx) u^2 / 2 = T in the form that stays exact for a constant segment.
  const double root =
      std::sqrt(std::max(0.0, static_cast<double>(y[k]) * y[k] + 2 * (dx != 0 ? dy / dx : 0) * T));
  const double denominator = y[k] + root;
  // For y rising from 0 to 2 over dx = 1 and T = 0.25, root is 1 and u = 0.5. If y[k] and root are
  // both 0, the step is 0 instead of a division by zero.
  const double u = denominator > 0 ? 2 * T / denominator : 0;
  return static_cast<float>(x[k] + std::clamp(u, 0.0, dx));
}

bool FitExtrapolationLine(const float* x, const float* y, int n, float* intercept, float* slope) {
  return FitStraightLine(intercept, slope, x, y, n) >= 0;
}

// For 10 scans at 3 per set, separate sets start at 1, 4 and 7 and leave scan 10 out, while the
// sliding window starts at 1 to 8. With too few scans for one set the loop adds nothing and
// count() is 0.
ScanSets LayOutScanSets(int nScans, int perSet, bool separate) {
  ScanSets sets;
  sets.perSet = std::max(perSet, 2);
  const int m = sets.perSet;
  const int count = separate ? nScans / m : nScans - m + 1;
  sets.first.assign(1, 0);
  for (int i = 1; i <= count; ++i) sets.first.push_back(separate ? (i - 1) * m + 1 : i);
  return sets;
}

BoundaryArraysAllocator SetBoundaryArraysAllocator(BoundaryArraysAllocator allocator) {
  const BoundaryArraysAllocator previous = gAllocator;
  gAllocator = allocator ? allocator : std::calloc;
  return previous;
}

// One row per scan is enough for either layout of LayOutScanSets, since a set holds at least two
// scans.
bool AllocLsgExtrapolation(int K) { return AllocBoundaryAnalysisArrays(nScans, K); }

bool AllocBoundaryAnalysisArrays(int rows, int K) {
  FreeBoundaryAnalysisArrays();
  const auto refuse = [] {
    ErrorBox("could not allocate arrays, increase memory or take fewer scans", 0);
    return false;
  };
  if (rows < 1 || K < 1) return refuse();
  const std::size_t width = static_cast<std::size_t>(K) + 1, height = static_cast<std::size_t>(rows) + 1;
  const std::size_t count = 3 * height * width + height + 2 * width;
  // Height and width are at least 2 here, so count stays below 8 * height * width, and passing
  // this test means it has not wrapped around.
  if (height > std::numeric_limits<std::size_t>::max() / width / 8) return refuse();
  gBlock = static_cast<float*>(gAllocator(count, sizeof(float)));
  if (!gBlock) return refuse();
  float* at = gBlock;
  // Cuts the block into three tables of height * width, then the plateaus, intercepts and slopes.
  // For 2 rows and K = 3 that is 3 * 12 + 3 + 2 * 4 = 47 floats; row 0 of each table takes space
  // but its pointer stays null.
  for (float*** rowsOf : {&ppFractionRadius, &ppModelFractionRadius, &ppFractionWork}) {
    *rowsOf = new float*[height]();
    for (std::size_t i = 1; i < height; ++i) (*rowsOf)[i] = at + i * width;
    at += height * width;
  }
  pScanPlateau = at;
  at += height;
  pFractionIntercept = at;
  pFractionSlope = at + width;
  nAnalysisScans = rows;
  nAnalysisFractions = K;
  return true;
}

void FreeBoundaryAnalysisArrays() {
  if (!gBlock) return;
  for (float*** rowsOf : {&ppFractionRadius, &ppModelFractionRadius, &ppFractionWork}) {
    delete[] * rowsOf;
    *rowsOf = nullptr;
  }
  std::free(gBlock);
  gBlock = nullptr;
  pScanPlateau = pFractionIntercept = pFractionSlope = nullptr;
  nAnalysisScans = nAnalysisFractions = 0;
}

// A time of 100 s gives x = 0.1, so slope 2 and intercept 4 put the line at 4.2 there. Old tables
// are released before the checks, so they are gone even when the result is false.
bool MakeExtrapolationTables(const float* times, float* const* s, int n, int K, const float* intercepts,
                             const float* slopes) {
  FreeExtrapolationTables();
  if (n < 1 || K < 1) return false;
  for (int i = 1; i <= n; ++i)
    if (!(times[i] > 0)) return false;
  pExtrapX = vector(1, n + 1);
  for (int i = 1; i <= n; ++i)
    pExtrapX[i] = static_cast<float>(1.0 / std::sqrt(static_cast<double>(times[i])));
  // The extra abscissa 0 stands for infinite time, where the line equals its intercept; the
  // plotted values have no entry for it.
  pExtrapX[n + 1] = 0;
  ppExtrapLines = new float*[static_cast<std::size_t>(K) + 1]();
  ppExtrapValues = new float*[static_cast<std::size_t>(K) + 1]();
  for (int j = 1; j <= K; ++j) {
    ppExtrapLines[j] = vector(1, n + 1);
    ppExtrapValues[j] = vector(1, n);
    for (int i = 1; i <= n + 1; ++i) ppExtrapLines[j][i] = slopes[j] * pExtrapX[i] + intercepts[j];
    for (int i = 1; i <= n; ++i) ppExtrapValues[j][i] = s[i][j];
  }
  gTableFractions = K;
  gTableTimes = n;
  nExtrapTimes = n;
  nBoundaryFractions = K;
  return true;
}

void FreeExtrapolationTables() {
  if (ppExtrapLines) {
    for (int j = 1; j <= gTableFractions; ++j) {
      free_vector(ppExtrapLines[j], 1, gTableTimes + 1);
      free_vector(ppExtrapValues[j], 1, gTableTimes);
    }
    delete[] ppExtrapLines;
    delete[] ppExtrapValues;
  }
  if (pExtrapX) free_vector(pExtrapX, 1, gTableTimes + 1);
  pExtrapX = nullptr;
  ppExtrapLines = ppExtrapValues = nullptr;
  gTableFractions = gTableTimes = 0;
  nExtrapTimes = 0;
}

void FreeSetDistributions() {
  ReleaseSetDistributionCurves();
  if (ppSetDistribution) {
    // The row count comes from the global nSetDistributionRows, which must still hold the
    // allocated number when this runs.
    for (int i = 1; i <= nSetDistributionRows; ++i) free_vector(ppSetDistribution[i], 1, gSetColumns);
    delete[] ppSetDistribution;
  }
  if (pSetGrid) free_vector(pSetGrid, 1, gSetColumns);
  ppSetDistribution = nullptr;
  pSetGrid = nullptr;
  nSetDistributionRows = nSetsDone = 0;
  gSetColumns = 0;
}

int SetDistributionColumns() { return ppSetDistribution && pSetGrid ? gSetColumns : 0; }

// Made by the extrapolation's run (lsg_extrapolation.cpp) through this helper, so that the sizes
// the release needs stay here.
bool AllocSetDistributions(int rows, int columns) {
  FreeSetDistributions();
  if (rows < 1 || columns < 1) return false;
  ppSetDistribution = new float*[static_cast<std::size_t>(rows) + 1]();
  for (int i = 1; i <= rows; ++i) ppSetDistribution[i] = vector(1, columns);
  pSetGrid = vector(1, columns);
  nSetDistributionRows = rows;
  gSetColumns = columns;
  return true;
}

// With dW2t = 1e10 and w2 = 2.5e7 the time is 400 s; a zero in either falls back to dTime and
// avoids the division.
double BoundaryAnalysisTime(const ScanSetView& scans, int i, double w2) {
  const ScanHeader& h = scans.Header(i);
  return h.dW2t > 0 && w2 > 0 ? h.dW2t / w2 : h.dTime;
}
