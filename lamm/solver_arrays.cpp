#include "lamm/solver_arrays.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "lamm/globals.h"
#include "numerics/roots.h"
#include "scandata/globals.h"

namespace {

LammArrayModel gModel;

bool ReactingSystemModel() { return gModel.reactingSystem && gModel.reactingSystem(); }
bool ConcentrationDependentModel() {
  return gModel.concentrationDependent && gModel.concentrationDependent();
}

// The main set: fifteen arrays of their own and the four that share one block.
double** const kSingleArrays[] = {
    &pLammConcSaved, &pLammConc,       &pLammRadius,         &pLammConcOld,       &pLammRhs,
    &pLammLeftDiag,  &pLammTridagWork, &pLammRightSub,       &pLammRightDiag,     &pLammRightSuper,
    &pLammLeftSuper, &pLammLeftSub,    &pLammTransportSuper, &pLammTransportDiag, &pLammTransportSub,
};
double** const kMassBlockArrays[] = {&pLammMassSuper, &pLammMassDiag, &pLammMassSub, &pLammTridagWork2};

// The shared blocks, and which model blocks the current allocation was asked for.
double* gMassBlock = nullptr;
double* gMovingFrameBlock = nullptr;
double* gReactingSystemBlock = nullptr;
double* gAssociationBlock = nullptr;
bool gMovingFrameWanted = false;
bool gReactingSystemWanted = false;
bool gAssociationWanted = false;

double* gCosoluteBlock = nullptr;
double* gCosoluteNonidealBlock = nullptr;

// k arrays of n + 1 doubles in one zero-filled block; null when it cannot be had.
double* AllocBlock(int k, int n) {
  return static_cast<double*>(
      std::calloc(static_cast<std::size_t>(k) * (static_cast<std::size_t>(n) + 1), sizeof(double)));
}

void ReleaseBlock(double*& block) {
  std::free(block);
  block = nullptr;
}

// Points the entries 1..k of set at the consecutive arrays of block (n + 1 doubles each).
void SplitBlock(double* block, int k, int n, double** set) {
  for (int j = 0; j < k; ++j) set[j + 1] = block ? block + static_cast<std::size_t>(j) * (n + 1) : nullptr;
}

void SetMovingFramePointers(int n) {
  double* arrays[kMovingFrameArrays + 1] = {};
  SplitBlock(gMovingFrameBlock, kMovingFrameArrays, n, arrays);
  for (int j = 1; j <= 10; ++j) ppMovingFrameSet[j] = arrays[j];
  // The moving-frame solvers address the left step matrix of the main set through their own set.
  ppMovingFrameSet[11] = gMovingFrameBlock ? pLammLeftSub : nullptr;
  ppMovingFrameSet[12] = gMovingFrameBlock ? pLammLeftDiag : nullptr;
  ppMovingFrameSet[13] = gMovingFrameBlock ? pLammLeftSuper : nullptr;
  for (int j = 11; j <= kMovingFrameArrays; ++j) ppMovingFrameSet[j + 3] = arrays[j];
  pLammFEWork = ppMovingFrameSet[10];
}

void AllocateAll(int n) {
  for (double** p : kSingleArrays) *p = AllocBlock(1, n);
  gMassBlock = AllocBlock(4, n);
  for (int j = 0; j < 4; ++j)
    *kMassBlockArrays[j] = gMassBlock ? gMassBlock + static_cast<std::size_t>(j) * (n + 1) : nullptr;

  gReactingSystemWanted = ReactingSystemModel();
  if (gReactingSystemWanted) gReactingSystemBlock = AllocBlock(kReactingSystemArrays, n);
  SplitBlock(gReactingSystemBlock, kReactingSystemArrays, n, ppReactingSystemSet);

  gMovingFrameWanted = bMovingHatAlgorithm != 0;
  if (gMovingFrameWanted) gMovingFrameBlock = AllocBlock(kMovingFrameArrays, n);
  SetMovingFramePointers(n);

  gAssociationWanted = ConcentrationDependentModel();
  if (gAssociationWanted) gAssociationBlock = AllocBlock(kAssociationArrays, n);
  SplitBlock(gAssociationBlock, kAssociationArrays, n, ppAssociationSet);
  pLammConcDepWork = ppAssociationSet[kAssociationArrays];
}

bool EveryWantedArrayExists() {
  for (double** p : kSingleArrays)
    if (!*p) return false;
  if (!gMassBlock) return false;
  if (gReactingSystemWanted && !gReactingSystemBlock) return false;
  if (gMovingFrameWanted && !gMovingFrameBlock) return false;
  if (gAssociationWanted && !gAssociationBlock) return false;
  return true;
}

// ---- Grids --------------------------------------------------------------------------------------

// The two-zone static grid from m to b: r = m + (i - 1) h up to the first point beyond x, then
// steps h sqrt(((r - m)/(x - m)) (x / r)) that grow slowly beyond x.  The point that reaches b, or
// point nMax, is b.  Returns the number of points and, when r is given, writes them to r[1..].
// AdaptStaticGridSize counts with it and BuildLammGrid builds with it, so that the bottom falls
// on the last index of the arrays sized by the count.
int TwoZoneWalk(double m, double b, double x, double h, int nMax, double* r) {
  auto put = [r](int i, double value) {
    if (r) r[i] = value;
  };
  put(1, m);
  int i = 1;
  double last = m;
  while (last <= x) {
    ++i;
    const double next = m + (i - 1) * h;
    if (next >= b || i >= nMax) {
      put(i, b);
      return i;
    }
    put(i, next);
    last = next;
  }
  for (;;) {
    const double step = h * std::sqrt(((last - m) / (x - m)) * (x / last));
    ++i;
    if (last + step >= b || i >= nMax) {
      put(i, b);
      return i;
    }
    last += step;
    put(i, last);
  }
}

void BuildUniformStaticGrid(double m, double b, int n) {
  for (int i = 1; i <= n; ++i) pLammRadius[i] = m + (i - 1) * (b - m) / (n - 1);
}

// Parameters of GridGrowthResidual, set by RefineStaticGridTowardBottom.
double gGrowthStart = 0.0;  // r_k, cm
double gGrowthStep = 0.0;   // h_k, cm
int gGrowthSteps = 0;       // n - k
double gGrowthEnd = 0.0;    // bottom, cm
double gGrowthLimit = 0.0;  // beyond this radius the sum is not continued (only its sign matters there)

}  // namespace

LammArrayModel SetLammArrayModel(LammArrayModel model) {
  LammArrayModel previous = std::move(gModel);
  gModel = std::move(model);
  return previous;
}

bool AllocLammArrays() {
  // Arrays made for a smaller grid would be overrun by the grid build and the solvers.
  if (nLammArraysAllocated && nLammGrid > nLammArraysSize) FreeLammArrays();
  if (!nLammArraysAllocated) {
    if (nLammGrid < 2) return false;
    AllocateAll(nLammGrid);
    nLammArraysSize = nLammGrid;
    nLammArraysAllocated = 1;
  }
  if (!EveryWantedArrayExists()) {
    FreeLammArrays();
    return false;
  }
  BuildLammGrid();
  return true;
}

void FreeLammArrays() {
  // Also frees what a failed allocation left behind before the arrays counted as allocated.
  for (double** p : kSingleArrays) {
    std::free(*p);
    *p = nullptr;
  }
  ReleaseBlock(gMassBlock);
  for (double** p : kMassBlockArrays) *p = nullptr;
  ReleaseBlock(gMovingFrameBlock);
  ReleaseBlock(gReactingSystemBlock);
  ReleaseBlock(gAssociationBlock);
  for (double*& p : ppMovingFrameSet) p = nullptr;
  for (double*& p : ppReactingSystemSet) p = nullptr;
  for (double*& p : ppAssociationSet) p = nullptr;
  pLammFEWork = nullptr;
  pLammConcDepWork = nullptr;
  gMovingFrameWanted = gReactingSystemWanted = gAssociationWanted = false;
  nLammArraysAllocated = 0;
}

bool ResizeLammArrays(int n) {
  if (!nLammArraysAllocated) return false;
  FreeLammArrays();
  nLammGrid = n;
  return AllocLammArrays();
}

void BuildLammGrid() {
  if (!nLammArraysAllocated || !pLammRadius || bDLSData) return;
  if (nLammGrid > nLammArraysSize) {
    AllocLammArrays();  // reallocates for the larger grid and builds it
    return;
  }
  bNonUniformStaticGrid = 0;
  const int n = nLammGrid;
  if (n < 2) return;
  const double m = Meniscus;
  const double b = Bottom;
  if (bMovingHatAlgorithm) {
    const double ratio = b / m;
    const double q = std::pow(ratio, 1.0 / (n - 1));
    pLammRadius[1] = m;
    pLammRadius[2] = m * std::pow(ratio, (xAutoSGridValue >= 0.0 ? 0.5 : 1.5) / (n - 1));
    for (int i = 3; i <= n - 1; ++i) pLammRadius[i] = pLammRadius[i - 1] * q;
    pLammRadius[n] = b;
  } else if (!bClaverieAlgorithm) {
    for (int i = 1; i <= n; ++i) pLammRadius[i] = m + (i - 0.5) * (b - m) / n;
  } else if (bTwoZoneStaticGrid && xUniformZoneStep > 0.0 && xUniformZoneEnd > m && xUniformZoneEnd < b) {
    const int points = TwoZoneWalk(m, b, xUniformZoneEnd, xUniformZoneStep, n, pLammRadius);
    if (points == n) {
      bNonUniformStaticGrid = 1;
    } else {
      BuildUniformStaticGrid(m, b, n);  // a walk of another length would leave points undefined
    }
  } else {
    BuildUniformStaticGrid(m, b, n);
  }
}

int AdaptStaticGridSize(float x) {
  const float m = Meniscus;
  const float b = Bottom;
  if (m == 0.0f || b == 0.0f || x <= m || x >= b || nLammGrid < 50 || bMovingHatAlgorithm ||
      !bClaverieAlgorithm) {
    ResizeLammArrays(nLammGrid);
    return nLammGrid;
  }
  const double h = (static_cast<double>(b) - m) / (nLammGrid - 1);
  const int count = TwoZoneWalk(m, b, x, h, nLammGrid, nullptr);
  if (nLammArraysAllocated) FreeLammArrays();
  if (count < 50) {
    nLammGrid = 50;
    bTwoZoneStaticGrid = 0;
    AllocLammArrays();
  } else {
    nLammGrid = count;
    bTwoZoneStaticGrid = 1;
    xUniformZoneEnd = x;
    xUniformZoneStep = h;
    AllocLammArrays();
    bTwoZoneStaticGrid = 0;
  }
  return nLammGrid;
}

double GridGrowthResidual(double g) {
  double r = gGrowthStart;
  double step = gGrowthStep;
  for (int j = 0; j < gGrowthSteps && r <= gGrowthLimit; ++j) {
    step *= g;
    r += step;
  }
  return gGrowthEnd - r;
}

bool RefineStaticGridTowardBottom(double x) {
  if (!nLammArraysAllocated || !pLammRadius || bBackDiffusionNegligible || !bNonUniformStaticGrid)
    return false;
  const int n = nLammGrid;
  const double m = Meniscus;
  const double b = Bottom;
  const double innerLimit = m + 0.1 * (b - m);
  double start = innerLimit;
  if (x > 10.0) {
    // Where the equilibrium profile exp(x r^2) has fallen to e^-10 of its value at the bottom.
    const double fraction = 1.0 - 10.0 / (x * b * b);
    if (fraction > 0.0) start = b * std::sqrt(fraction);
  }
  if (start < innerLimit) start = innerLimit;

  // Work on a copy: a grid that cannot be refined stays as it was.
  std::vector<double> r(pLammRadius, pLammRadius + n + 1);
  int k = n;
  for (int i = 2; i <= n; ++i) {
    r[i] = m + 1.1 * (r[i] - m);
    if (r[i] > start) {
      k = i;
      break;
    }
  }
  // The stretched part must leave room for at least one more point before the bottom.
  if (k >= n || r[k] >= b) return false;

  gGrowthStart = r[k];
  gGrowthStep = r[k] - r[k - 1];
  gGrowthSteps = n - k;
  gGrowthEnd = b;
  gGrowthLimit = b + 10.0 * (b - m);
  if (!(GridGrowthResidual(0.0) > 0.0 && GridGrowthResidual(10.0) < 0.0)) return false;
  int status = kRootOk;
  const double g = zbrent(GridGrowthResidual, 0.0, 10.0, 1e-6, &status);
  if (status != kRootOk || !(g > 0.0)) return false;

  double step = gGrowthStep;
  for (int i = k + 1; i <= n; ++i) {
    step *= g;
    r[i] = r[i - 1] + step;
  }
  r[n] = b;
  for (int i = 2; i <= n; ++i)
    if (!(r[i] > r[i - 1])) return false;
  std::copy(r.begin() + 1, r.end(), pLammRadius + 1);
  return true;
}

bool AllocCosoluteArrays() {
  const int points = gModel.cosoluteGrid ? gModel.cosoluteGrid() : 0;
  const bool nonideal = gModel.cosoluteNonideal && gModel.cosoluteNonideal();
  if (bCosoluteArraysAllocated && nCosoluteArraysSize != points) FreeCosoluteArrays();
  if (points < 2) {
    FreeCosoluteArrays();
    return false;
  }
  if (!bCosoluteArraysAllocated) {
    gCosoluteBlock = AllocBlock(kCosoluteArrays, points);
    if (nonideal) gCosoluteNonidealBlock = AllocBlock(kCosoluteNonidealArrays, points);
    SplitBlock(gCosoluteBlock, kCosoluteArrays, points, ppCosoluteSet);
    SplitBlock(gCosoluteNonidealBlock, kCosoluteNonidealArrays, points, ppCosoluteNonidealSet);
    pCosoluteRadius = ppCosoluteSet[1];
    if (!gCosoluteBlock || (nonideal && !gCosoluteNonidealBlock)) {
      FreeCosoluteArrays();
      return false;
    }
  }
  const double m = Meniscus;
  const double b = Bottom;
  for (int i = 1; i <= points; ++i) pCosoluteRadius[i] = m + (i - 1) * (b - m) / (points - 1);
  bCosoluteArraysAllocated = 1;
  nCosoluteArraysSize = points;
  return true;
}

void FreeCosoluteArrays() {
  ReleaseBlock(gCosoluteBlock);
  ReleaseBlock(gCosoluteNonidealBlock);
  for (double*& p : ppCosoluteSet) p = nullptr;
  for (double*& p : ppCosoluteNonidealSet) p = nullptr;
  pCosoluteRadius = nullptr;
  bCosoluteArraysAllocated = 0;
  nCosoluteArraysSize = 0;
}
