// Radial grids of the solver object: allocation of the grid and work arrays (one block per
// solution, never per time step), the geometric grid of the moving-hat engine, the uniform and
// the adapted (uniform, then growing spacing) grids of the static engine, and the refinement of
// an adapted grid toward the bottom with a growth factor found by Brent's method.

#include <cmath>
#include <new>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "numerics/globals.h"
#include "numerics/roots.h"

namespace {

// Arrays of n + 1 doubles carved from the block, in this order.
constexpr int kGridArrays = 38;

}  // namespace

bool CLammIdeal::AllocArrays() {
  if (CLnGrid <= 0) return false;
  if (!CLbArraysAllocated) {
    const int n = CLnGrid;
    const std::size_t stride = static_cast<std::size_t>(n) + 1;
    CLpArrayBlock.reset(new (std::nothrow) double[stride * kGridArrays]());
    if (!CLpArrayBlock) {
      FreeArrays();
      return false;
    }
    double* p = CLpArrayBlock.get();
    double** slots[kGridArrays] = {&CLpOutputProfile,
                                   &CLpC,
                                   &CLpR,
                                   &CLpCOld,
                                   &CLpRhs,
                                   &CLpGam,
                                   &CLpBet,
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
                                   nullptr};
    for (int k = 0; k < kGridArrays; ++k)
      if (slots[k]) *slots[k] = p + k * stride;
    CLnAllocatedGrid = n;
    CLbArraysAllocated = 1;
  }
  BuildGrid();
  return true;
}

void CLammIdeal::FreeArrays() {
  CLpArrayBlock.reset();
  CLpOutputProfile = CLpC = CLpR = CLpCOld = CLpRhs = CLpGam = CLpBet = CLpHatR = nullptr;
  CLpHatMSub = CLpHatMDiag = CLpHatMSuper = CLpHatSSub = CLpHatSDiag = CLpHatSSuper = nullptr;
  CLpHatQsSub = CLpHatQsDiag = CLpHatQsSuper = CLpHatCSub = CLpHatCDiag = CLpHatCSuper = nullptr;
  CLpLeftSub = CLpLeftDiag = CLpLeftSuper = CLpRightSub = CLpRightDiag = CLpRightSuper = nullptr;
  CLpPeriodPivot = CLpPeriodMult = CLpPeriodSub = nullptr;
  CLpStaticMSub = CLpStaticMDiag = CLpStaticMSuper = nullptr;
  CLpStaticASub = CLpStaticADiag = CLpStaticASuper = nullptr;
  CLpViscosityFactor = CLpBuoyancyFactor = nullptr;
  CLnAllocatedGrid = 0;
  CLbArraysAllocated = 0;
}

void CLammIdeal::FreeAllArrays() {
  FreeArrays();
  if (CLbSedimentingCosolute) FreeGradientArrays();
}

bool CLammIdeal::SetGridSize(int n) {
  if (CLbArraysAllocated) FreeArrays();
  CLnGrid = n;
  return AllocArrays();
}

namespace {

// The adapted static grid: uniform steps h from m to the first radius beyond x, then the spacing
// h sqrt((x/r)(r - m)/(x - m)), which keeps the relative resolution of a sedimentation boundary
// about constant, until the next radius would reach b (that point is b).  With r non-null the
// radii are written (at most n points; the index n is always the bottom).  Returns the index of
// the bottom point.
int AdaptedGrid(double m, double b, double x, double h, int n, double* r) {
  double last = m;
  if (r) r[1] = m;
  bool uniform = true;
  for (int i = 2;; ++i) {
    double next;
    if (uniform) {
      next = static_cast<float>(m + (i - 1) * static_cast<float>(h));
      if (next > x) uniform = false;
    } else {
      next = last + h * std::sqrt((x / last) * ((last - m) / (x - m)));
    }
    if (next >= b || (n > 0 && i >= n)) {
      if (r) r[i] = b;
      return i;
    }
    if (r) r[i] = next;
    last = next;
  }
}

}  // namespace

void CLammIdeal::BuildGrid() {
  CLbAdaptedGridDone = false;
  const double m = CLxMeniscus, b = CLxBottom;
  const int n = CLnGrid;
  double* r = CLpR;
  if (!r || n < 2) return;
  if (CLbMovingHat) {
    const double q = std::pow(b / m, 1.0 / (n - 1));
    r[1] = m;
    if (n > 2) r[2] = m * std::pow(b / m, (CLxAutoSGridValue >= 0 ? 0.5 : 1.5) / (n - 1));
    for (int i = 3; i <= n - 1; ++i) r[i] = q * r[i - 1];
    r[n] = b;
  } else if (!CLbClaverie) {
    const float step = static_cast<float>((b - m) / n);
    for (int i = 1; i <= n; ++i) r[i] = static_cast<float>(m + (i - 0.5f) * step);
  } else if (CLbAdaptedGrid) {
    AdaptedGrid(m, b, CLxAdaptRadius, CLxAdaptStep, n, r);
    CLbAdaptedGridDone = true;
  } else {
    // Radii in double precision: the uniform element formulas use the spacing (b - m)/(n - 1),
    // and only exactly spaced radii keep the amount of solute to round-off.
    const double step = (b - m) / (n - 1);
    for (int i = 1; i <= n; ++i) r[i] = m + (i - 1) * step;
    r[n] = b;
  }
}

int CLammIdeal::AdaptStaticGrid(float x) {
  const double m = CLxMeniscus, b = CLxBottom;
  if (m == 0 || b == 0 || x <= m || CLnGrid < 50 || !CLbClaverie || CLbMovingHat) {
    SetGridSize(CLnGrid);
    return CLnGrid;
  }
  const double h = (b - m) / (CLnGrid - 1);
  const int N = AdaptedGrid(m, b, x, h, 0, nullptr);
  FreeArrays();
  if (N < 50) {
    CLbAdaptedGrid = false;
    SetGridSize(50);
    return CLnGrid;
  }
  CLbAdaptedGrid = true;
  CLxAdaptRadius = x;
  CLxAdaptStep = h;
  SetGridSize(N);
  CLbAdaptedGrid = false;
  return CLnGrid;
}

bool CLammIdeal::RefineGridTowardBottom(double sigma) {
  if (!CLbArraysAllocated || CLbShutOffBackDiffusion || !CLbAdaptedGridDone) return false;
  const double m = CLxMeniscus, b = CLxBottom;
  const int n = CLnGrid;
  double* r = CLpR;
  const double floorStart = m + 0.1 * (b - m);
  double rs = floorStart;
  if (static_cast<float>(10.0 / b) * static_cast<float>(b) < static_cast<float>(sigma))
    rs = b * std::sqrt(1.0 - 10.0 / (sigma * b * b));
  if (rs < floorStart) rs = floorStart;

  // A failed search must leave the grid as it was.
  std::vector<double> saved(r, r + n + 1);
  int k = 0;
  for (int i = 2; i <= n; ++i) {
    r[i] = m + 1.1 * (r[i] - m);
    if (r[i] > rs) {
      k = i;
      break;
    }
  }
  if (k == 0) {
    std::copy(saved.begin(), saved.end(), r);
    return false;
  }
  CLnRefineIndex = k;
  CLxRefineStart = r[k];
  CLxRefineFirstStep = r[k] - r[k - 1];
  CLxRefineSigma = 0.1 * sigma;
  const double g = zbrent(0.0, 10.0, 1e-6);
  CLxRefineGrowth = g;
  bool ok = !CLbRootFailed && g > 0;
  if (ok) {
    double spacing = CLxRefineFirstStep;
    for (int i = k + 1; i <= n; ++i) {
      spacing *= g;
      r[i] = r[i - 1] + spacing;
    }
    r[n] = b;
    for (int i = 2; i <= n && ok; ++i) ok = r[i] > r[i - 1];
  }
  if (!ok) std::copy(saved.begin(), saved.end(), r);
  return ok;
}

double CLammIdeal::GrowthResidual(double g) const {
  double r = CLpR[CLnRefineIndex];
  double h = CLxRefineFirstStep;
  for (int i = CLnRefineIndex + 1; i <= CLnGrid; ++i) {
    h *= g;
    r += h;
  }
  return CLxBottom - r;
}

double CLammIdeal::zbrent(double x1, double x2, double tol) {
  int status = kRootOk;
  const double root = zbrentBound([this](double g) { return GrowthResidual(g); }, x1, x2, tol, &status);
  CLbRootFailed = status != kRootOk;
  return root;
}

bool CLammIdeal::AllocGradientArrays() {
  const int m = CLnCosoluteGrid;
  if (m <= 0) return false;
  FreeGradientArrays();
  CLpCosoluteR = new (std::nothrow) double[m + 1]();
  CLpCosoluteC = new (std::nothrow) double[m + 1]();
  if (!CLpCosoluteR || !CLpCosoluteC) {
    FreeGradientArrays();
    return false;
  }
  return true;
}

void CLammIdeal::FreeGradientArrays() {
  delete[] CLpCosoluteR;
  delete[] CLpCosoluteC;
  CLpCosoluteR = CLpCosoluteC = nullptr;
}
