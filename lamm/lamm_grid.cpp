// Radial grids of the solver object: allocation of the grid and work arrays (one block per
// solution, never per time step), the geometric grid of the moving-hat engine, the uniform and
// the adapted (uniform, then growing spacing) grids of the static engine, and the refinement of
// an adapted grid toward the bottom with a growth factor found by Brent's method.

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "lamm/cosolute_gradient.h"
#include "lamm/lamm_ideal.h"
#include "lamm/radial_grids.h"
#include "numerics/globals.h"
#include "numerics/roots.h"

namespace {

// Arrays of n + 1 doubles carved from the block, in this order.
constexpr int kGridArrays = 39;

}  // namespace

// Carves the grid and work arrays out of one zeroed block, each with n + 1 places so that indices
// 1..n work directly. For n = 100 the stride is 101, the block holds 3939 doubles and CLpR starts
// at offset 202. If the arrays already exist, only the grid is rebuilt, so a new CLnGrid must go
// through SetGridSize.
bool CLammIdeal::AllocArrays() {
  if (CLnGrid <= 0) return false;
  if (!CLbArraysAllocated) {
    const int n = CLnGrid;
    const std::size_t stride = static_cast<std::size_t>(n) + 1;
    CLpArrayBlock.reset(new (std::nothrow) double[stride * kGridArrays]());
    if (!CLpArrayBlock) {
      // On failed allocation every array pointer is null and the allocated flag is off, so a later
      // call can try again.
      FreeArrays();
      return false;
    }
    double* p = CLpArrayBlock.get();
    // The list must have exactly kGridArrays entries. A new array needs an entry here, a larger
    // count and a reset in FreeArrays; the final null entry takes up a stretch that no pointer
    // names.
    double** slots[kGridArrays] = {&CLpOutputProfile,
                                   &CLpC,
                                   &CLpR,
                                   &CLpCOld,
                                   &CLpRhs,
                                   &CLpGam,
                                   &CLpHatR,
                                   &CLpHatMSub,
                                   &CLpHatMDiag,
                                   &CLpHatMSuper,
                                   &CLpHatSSub,
                                   &CLpHatSDiag,
                                   &CLpHatSSuper,
                                   &CLpHatQsSub,
                                   &CLpHatQsDiag,
                                   &CLpHatQsSuper,
                                   &CLpHatCSub,
                                   &CLpHatCDiag,
                                   &CLpHatCSuper,
                                   &CLpLeftSub,
                                   &CLpLeftDiag,
                                   &CLpLeftSuper,
                                   &CLpRightSub,
                                   &CLpRightDiag,
                                   &CLpRightSuper,
                                   &CLpPeriodPivot,
                                   &CLpPeriodMult,
                                   &CLpPeriodSub,
                                   &CLpStaticMSub,
                                   &CLpStaticMDiag,
                                   &CLpStaticMSuper,
                                   &CLpStaticASub,
                                   &CLpStaticADiag,
                                   &CLpStaticASuper,
                                   &CLpViscosityFactor,
                                   &CLpBuoyancyFactor,
                                   &CLpCHist1,
                                   &CLpCHist2,
                                   nullptr};
    for (int k = 0; k < kGridArrays; ++k)
      if (slots[k]) *slots[k] = p + k * stride;
    CLnAllocatedGrid = n;
    CLbArraysAllocated = 1;
  }
  // Runs on reused arrays too, so a changed meniscus or bottom reaches the radii.
  BuildGrid();
  return true;
}

void CLammIdeal::FreeArrays() {
  CLpArrayBlock.reset();
  // These pointers are views into the block and own nothing; they must be cleared with it or they
  // would dangle.
  CLpOutputProfile = CLpC = CLpR = CLpCOld = CLpRhs = CLpGam = CLpHatR = nullptr;
  CLpHatMSub = CLpHatMDiag = CLpHatMSuper = CLpHatSSub = CLpHatSDiag = CLpHatSSuper = nullptr;
  CLpHatQsSub = CLpHatQsDiag = CLpHatQsSuper = CLpHatCSub = CLpHatCDiag = CLpHatCSuper = nullptr;
  CLpLeftSub = CLpLeftDiag = CLpLeftSuper = CLpRightSub = CLpRightDiag = CLpRightSuper = nullptr;
  CLpPeriodPivot = CLpPeriodMult = CLpPeriodSub = nullptr;
  CLpStaticMSub = CLpStaticMDiag = CLpStaticMSuper = nullptr;
  CLpStaticASub = CLpStaticADiag = CLpStaticASuper = nullptr;
  CLpViscosityFactor = CLpBuoyancyFactor = nullptr;
  CLpCHist1 = CLpCHist2 = nullptr;
  CLnAllocatedGrid = 0;
  CLbArraysAllocated = 0;
}

void CLammIdeal::FreeAllArrays() {
  FreeArrays();
  if (CLbSedimentingCosolute) FreeGradientArrays();
}

// The old block has to go first, because AllocArrays keeps an existing one whatever its size.
bool CLammIdeal::SetGridSize(int n) {
  if (CLbArraysAllocated) FreeArrays();
  CLnGrid = n;
  return AllocArrays();
}

// Fills CLpR by the first flag that applies: moving hat, then not Claverie, then resolved, then
// adapted, else uniform. CLbAdaptedGridDone ends up true only for the resolved and two-zone grids,
// and RefineGridTowardBottom depends on it.
void CLammIdeal::BuildGrid() {
  CLbAdaptedGridDone = false;
  const double m = CLxMeniscus, b = CLxBottom;
  const int n = CLnGrid;
  double* r = CLpR;
  if (!r || n < 2) return;
  if (CLbMovingHat) {
    BuildMovingFrameGrid(m, b, n, CLxAutoSGridValue < 0, r);
  } else if (!CLbClaverie) {
    BuildCellCentredGrid(m, b, n, r);
  } else if (CLbResolvedGrid) {
    BuildResolvedGridOfSize(n, r);
    CLbAdaptedGridDone = true;
  } else if (CLbAdaptedGrid) {
    BuildTwoZoneGrid(m, b, CLxAdaptRadius, CLxAdaptStep, n, r);
    CLbAdaptedGridDone = true;
  } else {
    BuildUniformGrid(m, b, n, r);
  }
}

// Replaces the uniform static grid by one that keeps its spacing up to x and then grows, and
// returns the resulting number of points. Where that does not apply, the grid is only rebuilt at
// its present size.
int CLammIdeal::AdaptStaticGrid(float x) {
  const double m = CLxMeniscus, b = CLxBottom;
  if (m == 0 || b == 0 || x <= m || CLnGrid < 50 || !CLbClaverie || CLbMovingHat) {
    SetGridSize(CLnGrid);
    return CLnGrid;
  }
  // Spacing of the uniform grid: a cell from 6.0 to 7.2 with 1201 points gives 0.001.
  const double h = (b - m) / (CLnGrid - 1);
  // With no output array this call only yields the number of points, which the arrays must have
  // before the radii can be written.
  const int N = BuildTwoZoneGrid(m, b, x, h, 0, nullptr);
  FreeArrays();
  if (N < 50) {
    CLbAdaptedGrid = false;
    SetGridSize(50);
    return CLnGrid;
  }
  // BuildGrid, reached through SetGridSize, reads the flag, the radius and the step, so all three
  // are set first. The flag is dropped afterwards, so a later rebuild does not take the two-zone
  // branch on its account.
  CLbAdaptedGrid = true;
  CLxAdaptRadius = x;
  CLxAdaptStep = h;
  SetGridSize(N);
  CLbAdaptedGrid = false;
  return CLnGrid;
}

// Needs allocated arrays, an adapted or resolved grid and no back-diffusion shut-off. The
// refinement fields, which GrowthResidual reads, change only on success.
bool CLammIdeal::RefineGridTowardBottom(double sigma) {
  if (!CLbArraysAllocated || CLbShutOffBackDiffusion || !CLbAdaptedGridDone) return false;
  GridRefinement refinement;
  // The leading :: is needed: inside the class the plain name finds this method and hides the free
  // function.
  if (!::RefineGridTowardBottom(CLxMeniscus, CLxBottom, CLnGrid, sigma, CLpR, &refinement)) return false;
  CLnRefineIndex = refinement.index;
  CLxRefineStart = refinement.start;
  CLxRefineFirstStep = refinement.firstStep;
  CLxRefineGrowth = refinement.growth;
  CLxRefineSigma = 0.1 * sigma;
  return true;
}

// The last argument but one is the number of intervals from the refinement start to the bottom:
// 200 points refined from index 150 leave 50.
double CLammIdeal::GrowthResidual(double g) const {
  return GridGrowthResidualOf(CLxMeniscus, CLxBottom, CLpR[CLnRefineIndex], CLxRefineFirstStep,
                              CLnGrid - CLnRefineIndex, g);
}

// A root is returned even when the search fails, so callers must look at CLbRootFailed before
// using it.
double CLammIdeal::zbrent(double x1, double x2, double tol) {
  int status = kRootOk;
  const double root = zbrentBound([this](double g) { return GrowthResidual(g); }, x1, x2, tol, &status);
  CLbRootFailed = status != kRootOk;
  return root;
}

bool CLammIdeal::AllocGradientArrays() {
  FreeGradientArrays();
  // The new gradient stays in a local owner until Setup succeeds; on failure it is released there
  // and the member remains empty.
  auto gradient = std::unique_ptr<CosoluteGradient>(new (std::nothrow) CosoluteGradient);
  if (!gradient || gradient->Setup(CosoluteGridPoints(), CLxMeniscus, CLxBottom) != 0) return false;
  CLpCosolute = std::move(gradient);
  // Both pointers refer to storage inside CLpCosolute and are valid only as long as it lives.
  CLpCosoluteR = CLpCosolute->r.data();
  CLpCosoluteC = CLpCosolute->c.data();
  return true;
}

int CLammIdeal::CosoluteGridPoints(double atRpm) const {
  // The grid is sized for the highest speed involved. With atRpm 0, CLxOmegaStep 3000 and a
  // plateau of 50000 this is 50000 when the ramp is on and 3000 when it is off.
  const double rpm = std::max({atRpm, CLxOmegaStep, CLbRampOmega ? CLxPlateauRpm : 0.0});
  return CosoluteGridPointsFor(CLnCosoluteGrid, CosoluteLawsOf(), CLxCosoluteC0, rpm, CLxMeniscus, CLxBottom);
}

void CLammIdeal::FreeGradientArrays() {
  CLpCosolute.reset();
  CLpCosoluteR = CLpCosoluteC = nullptr;
}
