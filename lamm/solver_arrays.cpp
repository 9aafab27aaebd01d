/*
 * Allocates and frees the work arrays shared by the global-state solvers and fills their radial
 * grid. Allocation of the main set runs through AllocWith, which makes the arrays if there are
 * none, checks that each wanted block exists and then builds the grid. Functions that change the
 * size free the arrays first, then set nLammGrid, then allocate, because AllocWith keeps arrays
 * that are already large enough. BuildLammGrid chooses the spacing from the options, the
 * remembered resolved scales and the two-zone globals, and leaves bNonUniformStaticGrid for the
 * later refinement to test. The co-solute arrays have their own size, flag and lifetime.
 */
#include "lamm/solver_arrays.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "lamm/globals.h"
#include "lamm/lamm_engine_options.h"
#include "lamm/radial_grids.h"
#include "scandata/globals.h"

namespace {

LammArrayModel gModel;

// Calling an empty std::function throws, so an accessor that is not installed is tested first and
// counts as false.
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
// Slices of gMassBlock in this order; they must not be passed to free one by one.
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
  // The factors are widened before multiplying, so a large grid cannot overflow int. The extra
  // element per array is the unused index 0 of the 1-based arrays.
  return static_cast<double*>(
      std::calloc(static_cast<std::size_t>(k) * (static_cast<std::size_t>(n) + 1), sizeof(double)));
}

void ReleaseBlock(double*& block) {
  std::free(block);
  block = nullptr;
}

// Points the entries 1..k of set at the consecutive arrays of block (n + 1 doubles each).
void SplitBlock(double* block, int k, int n, double** set) {
  // With n = 100 each array takes 101 doubles, so entry 1 starts at offset 0 and entry 2 at offset
  // 101. A null block gives null entries; set[0] is not touched.
  for (int j = 0; j < k; ++j) set[j + 1] = block ? block + static_cast<std::size_t>(j) * (n + 1) : nullptr;
}

// Arrays 1..10 of the block keep their number, and those from 11 on move up by three (array 11
// becomes entry 14) to make room for three borrowed pointers. The main set must therefore be
// allocated first, and entries 11..13 are released with it, not with this block.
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

// Expects that nothing is allocated, since it overwrites the pointers without freeing them. A
// failed allocation does not stop it: the null stays behind for EveryWantedArrayExists to find.
void AllocateAll(int n, LammArrayBlocks blocks, const LammEngineOptions& options) {
  for (double** p : kSingleArrays) *p = AllocBlock(1, n);
  gMassBlock = AllocBlock(4, n);
  for (int j = 0; j < 4; ++j)
    *kMassBlockArrays[j] = gMassBlock ? gMassBlock + static_cast<std::size_t>(j) * (n + 1) : nullptr;

  gReactingSystemWanted = ReactingSystemModel();
  // One block serves both groups: the reacting-system arrays come first and the Q arrays follow
  // directly after them.
  if (gReactingSystemWanted) gReactingSystemBlock = AllocBlock(kReactingSystemArrays + kReactingQArrays, n);
  SplitBlock(gReactingSystemBlock, kReactingSystemArrays, n, ppReactingSystemSet);
  double* q[kReactingQArrays + 1] = {};
  SplitBlock(gReactingSystemBlock
                 ? gReactingSystemBlock + static_cast<std::size_t>(kReactingSystemArrays) * (n + 1)
                 : nullptr,
             kReactingQArrays, n, q);
  pReactQLower = q[1];
  pReactQDiag = q[2];
  pReactQUpper = q[3];

  gMovingFrameWanted = options.movingFrame;
  if (gMovingFrameWanted) gMovingFrameBlock = AllocBlock(kMovingFrameArrays, n);
  SetMovingFramePointers(n);

  // The forced case only asks whether the accessor is installed and does not call it, so a model
  // that answers false still gets the block.
  gAssociationWanted = blocks == LammArrayBlocks::WithConcentrationDependence
                           ? static_cast<bool>(gModel.concentrationDependent)
                           : ConcentrationDependentModel();
  if (gAssociationWanted) gAssociationBlock = AllocBlock(kAssociationArrays, n);
  SplitBlock(gAssociationBlock, kAssociationArrays, n, ppAssociationSet);
  // An alias of the last association array, null when that block was not made.
  pLammConcDepWork = ppAssociationSet[kAssociationArrays];
}

// Compares against the flags recorded at allocation, not the model's present state, so a block
// that was never requested does not count as a failure.
bool EveryWantedArrayExists() {
  for (double** p : kSingleArrays)
    if (!*p) return false;
  if (!gMassBlock) return false;
  if (gReactingSystemWanted && !gReactingSystemBlock) return false;
  if (gMovingFrameWanted && !gMovingFrameBlock) return false;
  if (gAssociationWanted && !gAssociationBlock) return false;
  return true;
}

// The resolved static grid while one is in use.
bool gResolved = false;
// Keeps the stretch found by ResolveLammGrid, so that a later rebuild arrives at the same number
// of points.
ResolvedGridScales gResolvedScales;

// Parameters of GridGrowthResidual: those of the last refinement.
GridRefinement gRefinement;
int gRefinementSteps = 0;

}  // namespace

// Leaves existing arrays alone; the new model's blocks appear at the next allocation.
LammArrayModel SetLammArrayModel(LammArrayModel model) {
  LammArrayModel previous = std::move(gModel);
  gModel = std::move(model);
  return previous;
}

const LammArrayModel& GetLammArrayModel() { return gModel; }

namespace {

// The blocks argument matters only when arrays are made here. To change the blocks of existing
// arrays, free them first, as ResizeLammArrays does.
bool AllocWith(LammArrayBlocks blocks, const LammEngineOptions& options) {
  // Arrays made for a smaller grid would be overrun by the grid build and the solvers.
  if (nLammArraysAllocated && nLammGrid > nLammArraysSize) FreeLammArrays();
  if (!nLammArraysAllocated) {
    if (nLammGrid < 2) return false;
    AllocateAll(nLammGrid, blocks, options);
    nLammArraysSize = nLammGrid;
    // Set before the check below because BuildLammGrid does nothing while the flag is 0; if a
    // block is missing, FreeLammArrays clears it again.
    nLammArraysAllocated = 1;
  }
  if (!EveryWantedArrayExists()) {
    FreeLammArrays();
    return false;
  }
  BuildLammGrid(options);
  return true;
}

}  // namespace

bool AllocLammArrays() { return AllocLammArrays(StoredLammEngineOptions()); }

bool AllocLammArrays(const LammEngineOptions& options) {
  return AllocWith(LammArrayBlocks::OfTheModel, options);
}

void FreeLammArrays() {
  // Also frees what a failed allocation left behind before the arrays counted as allocated.
  for (double** p : kSingleArrays) {
    std::free(*p);
    *p = nullptr;
  }
  ReleaseBlock(gMassBlock);
  // These point into gMassBlock, which is already released, so they are only nulled.
  for (double** p : kMassBlockArrays) *p = nullptr;
  ReleaseBlock(gMovingFrameBlock);
  ReleaseBlock(gReactingSystemBlock);
  ReleaseBlock(gAssociationBlock);
  for (double*& p : ppMovingFrameSet) p = nullptr;
  for (double*& p : ppReactingSystemSet) p = nullptr;
  pReactQLower = pReactQDiag = pReactQUpper = nullptr;
  for (double*& p : ppAssociationSet) p = nullptr;
  pLammFEWork = nullptr;
  pLammConcDepWork = nullptr;
  gMovingFrameWanted = gReactingSystemWanted = gAssociationWanted = false;
  nLammArraysAllocated = 0;
}

bool ResizeLammArrays(int n) { return ResizeLammArrays(n, LammArrayBlocks::OfTheModel); }

bool ResizeLammArrays(int n, LammArrayBlocks blocks) {
  return ResizeLammArrays(n, blocks, StoredLammEngineOptions());
}

bool ResizeLammArrays(int n, const LammEngineOptions& options) {
  return ResizeLammArrays(n, LammArrayBlocks::OfTheModel, options);
}

// Reallocates even when n equals the current size, which zeroes the contents and picks the model
// blocks afresh. If the allocation fails, nLammGrid still holds n.
bool ResizeLammArrays(int n, LammArrayBlocks blocks, const LammEngineOptions& options) {
  if (!nLammArraysAllocated) return false;
  FreeLammArrays();
  nLammGrid = n;
  return AllocWith(blocks, options);
}

void BuildLammGrid() { BuildLammGrid(StoredLammEngineOptions()); }

void BuildLammGrid(const LammEngineOptions& options) {
  if (!nLammArraysAllocated || !pLammRadius || bDLSData) return;
  if (nLammGrid > nLammArraysSize) {
    // The nested call ends after one level, because the new arrays have nLammArraysSize equal to
    // nLammGrid.
    AllocLammArrays(options);  // reallocates for the larger grid and builds it
    return;
  }
  // Cleared up front so that only the resolved and two-zone branches set it;
  // RefineStaticGridTowardBottom refuses to work without it.
  bNonUniformStaticGrid = 0;
  const int n = nLammGrid;
  if (n < 2) return;
  const double m = Meniscus;
  const double b = Bottom;
  if (options.movingFrame) {
    BuildMovingFrameGrid(m, b, n, options.sGridValue < 0.0, pLammRadius);
  } else if (!options.staticGrid) {
    BuildCellCentredGrid(m, b, n, pLammRadius);
  } else if (gResolved && gResolvedScales.m == m && gResolvedScales.b == b &&
             BuildResolvedGrid(gResolvedScales, nullptr) == n) {
    BuildResolvedGrid(gResolvedScales, pLammRadius);
    bNonUniformStaticGrid = 1;
  } else if (options.twoZoneGrid && xUniformZoneStep > 0.0 && xUniformZoneEnd > m && xUniformZoneEnd < b) {
    if (BuildTwoZoneGrid(m, b, xUniformZoneEnd, xUniformZoneStep, n, nullptr) == n) {
      BuildTwoZoneGrid(m, b, xUniformZoneEnd, xUniformZoneStep, n, pLammRadius);
      bNonUniformStaticGrid = 1;
    } else {
      BuildUniformGrid(m, b, n, pLammRadius);  // a walk of another length would leave points undefined
    }
  } else {
    BuildUniformGrid(m, b, n, pLammRadius);
  }
}

int ResolveLammGrid(const ResolvedGridScales& scales, int lower, int upper) {
  return ResolveLammGrid(scales, lower, upper, StoredLammEngineOptions());
}

int ResolveLammGrid(const ResolvedGridScales& scales, int lower, int upper,
                    const LammEngineOptions& options) {
  if (lower < 3) lower = 3;
  if (upper < lower) upper = lower;
  int n;
  if (options.movingFrame) {
    gResolved = false;
    const double points = MovingFrameGridPoints(scales);
    // The negated comparison also catches NaN, and keeps values too large for int away from the
    // cast. With limits 100 and 1000, 812.7 gives 812, while NaN or 5e12 gives 1000.
    n = !(points <= upper) ? upper : std::max(lower, static_cast<int>(points));
  } else {
    gResolvedScales = scales;
    gResolvedScales.stretch = 1;
    n = BuildResolvedGrid(gResolvedScales, nullptr);
    // Within the limits by stretching (or shrinking) every spacing alike.
    for (int pass = 0; pass < 8 && (n > upper || n < lower); ++pass) {
      // Wider spacing means fewer points: 1500 points against an upper limit of 1000 multiplies
      // the stretch by 1.5, and 50 against a lower limit of 100 halves it. The count need not
      // follow in exact proportion, hence the repeated passes.
      gResolvedScales.stretch *= static_cast<double>(n) / (n > upper ? upper : lower);
      n = BuildResolvedGrid(gResolvedScales, nullptr);
    }
    gResolved = true;
  }
  // Without this, AllocWith would keep arrays that are large enough, along with their old
  // contents.
  FreeLammArrays();
  nLammGrid = n;
  return AllocLammArrays(options) ? nLammGrid : 0;
}

void ClearResolvedLammGrid() { gResolved = false; }

int AdaptStaticGridSize(float x) { return AdaptStaticGridSize(x, StoredLammEngineOptions()); }

int AdaptStaticGridSize(float x, const LammEngineOptions& options) {
  const float m = Meniscus;
  const float b = Bottom;
  if (m == 0.0f || b == 0.0f || x <= m || x >= b || nLammGrid < 50 || options.movingFrame ||
      !options.staticGrid) {
    ResizeLammArrays(nLammGrid, options);
    return nLammGrid;
  }
  // The step of a uniform grid of the current size: 6.0 to 7.2 cm with 601 points gives 0.002 cm.
  const double h = (static_cast<double>(b) - m) / (nLammGrid - 1);
  const int count = BuildTwoZoneGrid(m, b, x, h, nLammGrid, nullptr);
  if (nLammArraysAllocated) FreeLammArrays();
  // The two-zone grid is built for this allocation only: later rebuilds at this size are uniform.
  LammEngineOptions grid = options;
  if (count < 50) {
    nLammGrid = 50;
    grid.twoZoneGrid = false;
  } else {
    nLammGrid = count;
    grid.twoZoneGrid = true;
    // Must be set before AllocLammArrays below, since BuildLammGrid reads the zone from these
    // globals.
    xUniformZoneEnd = x;
    xUniformZoneStep = h;
  }
  AllocLammArrays(grid);
  return nLammGrid;
}

// Uses the parameters of the last refinement that succeeded, which are stored once its re-spacing
// is done.
double GridGrowthResidual(double g) {
  return GridGrowthResidualOf(Meniscus, Bottom, gRefinement.start, gRefinement.firstStep, gRefinementSteps,
                              g);
}

bool RefineStaticGridTowardBottom(double x) {
  if (!nLammArraysAllocated || !pLammRadius || bBackDiffusionNegligible || !bNonUniformStaticGrid)
    return false;
  GridRefinement refinement;
  if (!RefineGridTowardBottom(Meniscus, Bottom, nLammGrid, x, pLammRadius, &refinement)) return false;
  gRefinement = refinement;
  // The number of steps from the refinement's index to the bottom: 200 points and index 150 leave
  // 50.
  gRefinementSteps = nLammGrid - refinement.index;
  return true;
}

bool AllocCosoluteArrays() {
  const int points = gModel.cosoluteGrid ? gModel.cosoluteGrid() : 0;
  const bool nonideal = gModel.cosoluteNonideal && gModel.cosoluteNonideal();
  // Any change of size reallocates here, whereas the main arrays are remade only when the grid
  // outgrows them.
  if (bCosoluteArraysAllocated && nCosoluteArraysSize != points) FreeCosoluteArrays();
  // A single point would make the spacing below divide by zero.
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
  // Recomputed on each successful call, also for kept arrays, so the radii follow a changed
  // meniscus or bottom. Four points from 6.0 to 7.2 lie at 6.0, 6.4, 6.8 and 7.2.
  for (int i = 1; i <= points; ++i) pCosoluteRadius[i] = m + (i - 1) * (b - m) / (points - 1);
  bCosoluteArraysAllocated = 1;
  nCosoluteArraysSize = points;
  return true;
}

// Works from any state, including a half-finished allocation, because freeing null does nothing.
void FreeCosoluteArrays() {
  ReleaseBlock(gCosoluteBlock);
  ReleaseBlock(gCosoluteNonidealBlock);
  for (double*& p : ppCosoluteSet) p = nullptr;
  for (double*& p : ppCosoluteNonidealSet) p = nullptr;
  pCosoluteRadius = nullptr;
  bCosoluteArraysAllocated = 0;
  nCosoluteArraysSize = 0;
}
