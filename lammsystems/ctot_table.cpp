// The storage of the total-concentration level table and the profile at a time.

#include "lammsystems/ctot_table.h"

#include <algorithm>
#include <new>
#include <vector>

#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "scandata/globals.h"

namespace {

// Holds the values of both tables, the times, the levels and the level radii; the table's pointers
// only point into it. Null means that no table exists, which FreeIsoConcentrationTable tests
// first.
double* gBlock = nullptr;
std::size_t gLimit = 0;
// Backs pCtotProfile. An assign may move the storage, so a pointer to the profile is good only
// until the next call.
std::vector<double> gProfile;

}  // namespace

void SetCtotTableAllocationLimit(std::size_t maxValues) { gLimit = maxValues; }

bool AllocIsoConcentrationTable() {
  FreeIsoConcentrationTable();
  if (nScans < 1) return false;
  const int L = std::max(1, std::min(100, GlobalGrid().points));
  const std::size_t row = static_cast<std::size_t>(L) + 1;
  // With 3 scans and L = 100 this gives 103 rows of 101 values; the total below is then 10403 +
  // 101 + 202 = 10706 doubles.
  const std::size_t rows = static_cast<std::size_t>(nScans) + nCtotTimes;
  // The rows of both tables, the times, the levels and the level radii at a time.
  const std::size_t total = rows * row + (nCtotTimes + 1) + 2 * row;
  if (gLimit != 0 && total > gLimit) return false;
  // The three allocations are tested together. Deleting a null pointer does nothing, so whichever
  // ones succeeded are released without telling them apart.
  double* block = new (std::nothrow) double[total]();
  double** scanRows = new (std::nothrow) double*[static_cast<std::size_t>(nScans) + 1]();
  double** timeRows = new (std::nothrow) double*[nCtotTimes + 1]();
  if (!block || !scanRows || !timeRows) {
    delete[] block;
    delete[] scanRows;
    delete[] timeRows;
    return false;
  }
  // The block is cut up in the order in which its size was summed; an array added here must also
  // be counted in total, or the last one runs past the end.
  double* next = block;
  for (int k = 1; k <= nScans; ++k, next += row) scanRows[k] = next;
  for (int j = 1; j <= nCtotTimes; ++j, next += row) timeRows[j] = next;
  IsoConcTable().pCtotTimes = next;
  next += nCtotTimes + 1;
  IsoConcTable().pCtotLevels = next;
  next += row;
  IsoConcTable().pLevelRadiusAtT = next;
  gBlock = block;
  IsoConcTable().ppScanLevelRadius = scanRows;
  IsoConcTable().ppTimeLevelRadius = timeRows;
  IsoConcTable().nCtotLevels = L;
  IsoConcTable().nCtotTableScans = nScans;
  IsoConcTable().nCtotTableGrid = GlobalGrid().points;
  IsoConcTable().xCtotLevelStep = 0;
  IsoConcTable().bCtotTableAllocated = 1;
  return true;
}

void FreeIsoConcentrationTable() {
  if (!gBlock || !IsoConcTable().ppScanLevelRadius || !IsoConcTable().ppTimeLevelRadius) return;
  delete[] gBlock;
  delete[] IsoConcTable().ppScanLevelRadius;
  delete[] IsoConcTable().ppTimeLevelRadius;
  gBlock = nullptr;
  IsoConcTable().ppScanLevelRadius = IsoConcTable().ppTimeLevelRadius = nullptr;
  IsoConcTable().pCtotTimes = IsoConcTable().pCtotLevels = IsoConcTable().pLevelRadiusAtT =
      IsoConcTable().pCtotProfile = nullptr;
  // The swap gives the storage back, which clear() need not do.
  std::vector<double>().swap(gProfile);
  IsoConcTable().nCtotLevels = IsoConcTable().nCtotTableScans = IsoConcTable().nCtotTableGrid = 0;
  IsoConcTable().xCtotLevelStep = 0;
  IsoConcTable().bCtotTableAllocated = 0;
}

bool InterpolateCtotProfileAt(double t, const double* radii, int n) {
  if (!IsoConcTable().bCtotTableAllocated || !radii || n < 1) return false;
  const int N = nCtotTimes, L = IsoConcTable().nCtotLevels;
  // p stops at the first table time later than t, or at N. With times 10, 20, 30 and so on, t = 25
  // gives p = 3, tLo = 20 and w = 0.5.
  int p = 1;
  while (p < N && !(IsoConcTable().pCtotTimes[p] > t)) ++p;
  const double tLo = p == 1 ? 0.0 : IsoConcTable().pCtotTimes[p - 1];
  const double span = IsoConcTable().pCtotTimes[p] - tLo;
  // Table times that coincide (a last scan at time 0) leave no interval: the later row holds.
  const double w = span != 0 ? (t - tLo) / span : 1.0;
  const double* hi = IsoConcTable().ppTimeLevelRadius[p];
  for (int i = 1; i <= L; ++i) {
    const double lo = p == 1 ? static_cast<double>(Meniscus) : IsoConcTable().ppTimeLevelRadius[p - 1][i];
    IsoConcTable().pLevelRadiusAtT[i] = lo + (hi[i] - lo) * w;
  }
  gProfile.assign(static_cast<std::size_t>(n) + 1, 0.0);
  IsoConcTable().pCtotProfile = gProfile.data();
  const double* R = IsoConcTable().pLevelRadiusAtT;
  const double* c = IsoConcTable().pCtotLevels;
  // q only moves forward because the radii ascend, so one pass serves all points. With levels 1.0
  // at 6.0 cm and 1.1 at 6.2 cm, r = 6.05 stops at the second level and gives 1.0 + 0.1 * 0.05 /
  // 0.2 = 1.025.
  int q = 1;
  for (int k = 1; k <= n; ++k) {
    const double r = radii[k];
    while (q <= L && R[q] <= r) ++q;
    double value;
    if (q > L)
      value = c[L];
    else if (q == 1)
      value = c[1];
    else if (!(R[q] > R[q - 1]))
      value = c[q];
    else
      value = c[q - 1] + IsoConcTable().xCtotLevelStep * (r - R[q - 1]) / (R[q] - R[q - 1]);
    IsoConcTable().pCtotProfile[k] = value;
  }
  return true;
}

bool InterpolateCtotProfile(double t) {
  return InterpolateCtotProfileAt(t, pLammRadius, GlobalGrid().points);
}
