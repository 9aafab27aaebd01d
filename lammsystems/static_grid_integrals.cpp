// Element integrals of the global static-grid solver: the sector family over lamm's exact
// integrator, the special geometries in closed form or by Romberg integration.

#include "lammsystems/static_grid_integrals.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/sector_integrals.h"
#include "lammsystems/globals.h"
#include "numerics/nrutil.h"
#include "scandata/globals.h"

// Shared state of the loading cell: UpdateLoadingCellInterface derives both values from
// xOilVolume, and they go stale when the volume or the grid changes until it runs again.
double xOilHeight = 0;
double xLoadingInterfaceRadius = xLoadingTaperLength;

namespace {

// Only the upper side is clipped; an end below 1 passes through unchanged.
int Clip(int e) { return std::min(e, GlobalGrid().points); }
const double* R() { return pLammRadius; }

// ---- the geometry weight and the two hats of a numerical integral -------------------------------
Integrand gWeight = UnitGeometryWeight;

// A hat function on the element [lo, mid] or [mid, hi] being integrated: its value and slope are
// the element's own (one-sided at the nodes, where the hat has its kink), 0 off its support.
struct Hat {
  double lo = 0, mid = 0, hi = 0;
  double Value(double r) const {
    if (r < lo || r > hi) return 0.0;
    // The side is chosen by the element being integrated, not by r, because r = mid belongs to
    // both sides. With nodes 6.0, 6.1, 6.2 the slope at 6.1 is 10 on the left element and -10 on
    // the right one.
    return gBelow(*this) ? (r - lo) / (mid - lo) : (hi - r) / (hi - mid);
  }
  double Slope(double r) const {
    // The limits are inclusive, so at r = hi the slope is still that of the chosen side.
    // PairInterval therefore hands out only elements that both hats share.
    if (r < lo || r > hi) return 0.0;
    return gBelow(*this) ? 1.0 / (mid - lo) : -1.0 / (hi - mid);
  }
  // A pointer, because the test needs gElementMid, which is declared only after this type.
  static bool (*gBelow)(const Hat&);
};
// The element being integrated; a hat lies on its rising side when the element is below its node.
double gElementMid = 0;
// Valid only once IntegrateElements has set gElementMid for the current element; evaluating a hat
// outside that loop uses the side of the last element.
bool ElementBelow(const Hat& h) { return gElementMid < h.mid; }
bool (*Hat::gBelow)(const Hat&) = ElementBelow;
// The two hats are module state because an Integrand receives nothing but r. Each numerical
// integral overwrites what it needs, so integrals cannot be nested or run in parallel.
Hat gColumn, gRow;

// Node k with the virtual nodes 0.1 cm beyond both ends.
double Node(int k) {
  // The virtual nodes give the outer hats a side of nonzero width. Their 0.1 cm never enters a
  // result, since integration stays on the elements between nodes 1 and n.
  const int n = GlobalGrid().points;
  if (k < 1) return R()[1] - 0.1;
  if (k > n) return R()[n] + 0.1;
  return R()[k];
}
Hat HatOf(int k) { return Hat{Node(k - 1), Node(k), Node(k + 1)}; }

// The interval of the pair (column i, row j); false when the hats share no element.
bool PairInterval(int i, int j, double* a, double* b) {
  const int n = GlobalGrid().points;
  if (i < 1 || i > n || j < 1 || j > n) return false;
  // The end nodes have a single element inside the grid, so the diagonal pair (1, 1) and the
  // neighbours (1, 2) and (2, 1) all get [r_1, r_2]. The general cases below would read past the
  // ends.
  if (i == 1 || j == 1) {
    if (std::abs(i - j) > 1) return false;
    *a = R()[1], *b = R()[2];
  } else if (i == n || j == n) {
    if (std::abs(i - j) > 1) return false;
    *a = R()[n - 1], *b = R()[n];
  } else if (i == j) {
    *a = R()[j - 1], *b = R()[j + 1];
  } else if (i == j + 1) {
    *a = R()[j], *b = R()[j + 1];
  } else if (i == j - 1) {
    *a = R()[j - 1], *b = R()[j];
  } else {
    return false;
  }
  return true;
}

// Integrates element by element, where the integrand is smooth; a hat without support on an
// element contributes nothing there.
double IntegrateElements(Integrand f, double a, double b) {
  double sum = 0;
  const int n = GlobalGrid().points;
  // upper_bound finds the first node beyond a, and the node before it starts the element holding
  // a: for a = r_3 it finds node 4 and the loop starts at 3. Elements are integrated whole and
  // never cut at a or b, so both limits must be grid nodes.
  const int start = std::max<int>(1, static_cast<int>(std::upper_bound(R() + 1, R() + n + 1, a) - R()) - 1);
  for (int k = start; k < n && R()[k] < b; ++k) {
    const double lo = R()[k], hi = R()[k + 1];
    if (hi <= a || lo >= b) continue;
    // Must precede qromb: it fixes which side of each hat the integrand uses, including at the two
    // end points, where trapzd evaluates the kinks.
    gElementMid = 0.5 * (lo + hi);
    sum += qromb(f, lo, hi);
  }
  return sum;
}

// Sets the hats first, then integrates over their common elements; pairs without one return before
// the module state is touched.
double NumericPair(int i, int j, Integrand f) {
  double a, b;
  if (!PairInterval(i, j, &a, &b)) return 0.0;
  gColumn = HatOf(i);
  gRow = HatOf(j);
  return IntegrateElements(f, a, b);
}

// Length of the element [k, k+1], 0 outside the grid.
double Element(int k) { return k >= 1 && k < GlobalGrid().points ? R()[k + 1] - R()[k] : 0.0; }

// The loading cell's closed form applies to the pair when the taper is full or both hats end
// above the interface.
// The taper is full from V_t on, compared in the precision the volume is entered in.
bool TaperFull() { return xOilVolume >= static_cast<float>(xLoadingTaperVolume); }

// With a full taper the interface lies at or beyond the bottom, so the weight is 1 on the whole
// grid and the constant cross-section is exact.
bool LoadingClosedForm(int i, int j) {
  const int n = GlobalGrid().points;
  if (TaperFull()) return true;
  // Hat i reaches up to r_(i+1), so that node, not r_i, must lie below the interface. The tests
  // against n come first and keep the index on the grid; pairs with the last node go to the
  // numerical form.
  return i < n && j < n && R()[i + 1] < xLoadingInterfaceRadius && R()[j + 1] < xLoadingInterfaceRadius;
}

}  // namespace

// ---- Sector geometry ------------------------------------------------------------------------------

double MassWeightIntegral(int k, int e) { return SectorNodeWeight(R(), Clip(e), k); }
double MassIntegral(int row, int column, int e) { return SectorMass(R(), Clip(e), row, column); }
double DiffusionIntegral(int row, int column, int e) { return SectorStiffness(R(), Clip(e), row, column); }
double SedimentationIntegral(int row, int column, int e) {
  return SectorSedimentation(R(), Clip(e), row, column);
}

// Integrates on the radii passed in, but the end is clipped to the global point count. The radii
// and both local factors share the same 1-based index and must reach up to e.
double DiffusionIntegralVarCoef(int row, int column, const double* radii, int e) {
  return SectorVarStiffness(radii, CosoluteRun().pLocalViscosityFactor.data(), Clip(e), row, column);
}

double SedimentationIntegralVarCoef(int row, int column, const double* radii, int e) {
  return SectorVarSedimentation(radii, CosoluteRun().pLocalViscosityFactor.data(),
                                CosoluteRun().pLocalBuoyancyFactor.data(), Clip(e), row, column);
}

// Needs e of at least 2, because it divides by the length of the last element.
double BottomDiffusionOutflowVarCoef(const double* radii, int e) {
  e = Clip(e);
  return radii[e] * CosoluteRun().pLocalViscosityFactor[e] / (radii[e] - radii[e - 1]);
}

double BottomSedimentationOutflowVarCoef(const double* radii, int e) {
  e = Clip(e);
  return CosoluteRun().pLocalViscosityFactor[e] * CosoluteRun().pLocalBuoyancyFactor[e] * radii[e] * radii[e];
}

// ---- Constant cross-section ---------------------------------------------------------------------

double LinearMassIntegral(int i, int j) {
  const int n = GlobalGrid().points;
  if (i < 1 || i > n || j < 1 || j > n) return 0.0;
  if (i == j) {
    // An end node has one element, an inner node two, each giving a third of its length. With a
    // step of 0.03 the inner diagonal is 0.02 and each neighbour 0.005, so an inner row sums to
    // the step. The ends are taken from Meniscus and Bottom, which must coincide with the first
    // and last grid radius.
    if (j == 1) return (R()[2] - Meniscus) / 3;
    if (j == n) return (Bottom - R()[n - 1]) / 3;
    return (R()[j + 1] - R()[j - 1]) / 3;
  }
  if (std::abs(i - j) == 1) return Element(std::min(i, j)) / 6;
  return 0.0;
}

// On the elements' own lengths: on the uniform grid these are the steps (Bottom - Meniscus)/(n - 1).
double LinearDiffusionIntegral(int i, int j) {
  const int n = GlobalGrid().points;
  if (i < 1 || i > n || j < 1 || j > n) return 0.0;
  if (i == j) {
    // Each element adds 1/h to the diagonal of both its nodes and -1/h to their coupling, so every
    // row sums to zero and a flat profile does not diffuse. The tests on j also keep Element from
    // returning 0 as a divisor.
    double v = 0;
    if (j > 1) v += 1 / Element(j - 1);
    if (j < n) v += 1 / Element(j);
    return v;
  }
  if (std::abs(i - j) == 1) return -1 / Element(std::min(i, j));
  return 0.0;
}

double LinearSedimentationIntegral(int i, int j) {
  const int n = GlobalGrid().points;
  if (i < 1 || i > n || j < 1 || j > n || std::abs(i - j) > 1) return 0.0;
  // Per element [a, b] = [r_k, r_(k+1)], row first: (k, k) -(2a + b)/6, (k, k+1) -(a + 2b)/6,
  // (k+1, k) (2a + b)/6, (k+1, k+1) (a + 2b)/6.
  double v = 0;
  // For the diagonal this visits elements j - 1 and j; for neighbours both limits coincide: i = 4,
  // j = 3 gives k = 3 only. Elements beyond the ends are skipped.
  for (int k = std::max(i, j) - 1; k <= std::min(i, j); ++k) {
    if (k < 1 || k >= n) continue;
    const double a = R()[k], b = R()[k + 1];
    const bool rowLeft = j == k, columnLeft = i == k;
    // The column picks the magnitude and the row only the sign, so the two rows of an element
    // cancel in each column and drift moves material without creating any. For a = 6, b = 7 the
    // magnitudes are 19/6 and 20/6.
    const double magnitude = columnLeft ? (2 * a + b) / 6 : (a + 2 * b) / 6;
    v += rowLeft ? -magnitude : magnitude;
  }
  return v;
}

double ElectrophoresisDriftIntegral(int i, int j) {
  const int n = GlobalGrid().points;
  if (i < 1 || i > n || j < 1 || j > n) return 0.0;
  // The slope of a hat cancels the element length, so each element gives 1/2 in magnitude whatever
  // its size. At inner nodes the left +1/2 and the right -1/2 cancel; an end node keeps one of
  // them.
  if (i == j) return j == 1 ? -0.5 : (j == n ? 0.5 : 0.0);
  if (i == j - 1) return 0.5;
  if (i == j + 1) return -0.5;
  return 0.0;
}

double LinearMassWeight(int k) {
  if (k < 1 || k > GlobalGrid().points) return 0.0;
  return k == 1 || k == GlobalGrid().points ? 0.5 : 1.0;
}

// ---- Loading cell -----------------------------------------------------------------------------------

void UpdateLoadingCellInterface() {
  const double L = xLoadingTaperLength, f = xLoadingTaperNarrowing, Vt = xLoadingTaperVolume;
  const double area = xLoadingCellWidth * xLoadingCellPath;
  // For V = 0.006 the root is x = 0.0202, which puts the interface 0.0171 cm above the bottom. In
  // the full branch the maximum with 0 matters because TaperFull compares in float: a volume a
  // rounding below V_t must not give a height under L.
  const double V = xOilVolume;
  if (V <= 0)
    xOilHeight = 0;
  else if (TaperFull())
    xOilHeight = L + std::max(0.0, V - Vt) / area;
  else
    xOilHeight = (std::sqrt((1 - f) * (1 - f) + 2 * f * V / (L * area)) + f - 1) * L / f;
  // Without a grid there is no bottom to measure from, and the result is simply the oil height.
  xLoadingInterfaceRadius = pLammRadius && GlobalGrid().points >= 1
                                ? pLammRadius[GlobalGrid().points] - (L - xOilHeight)
                                : L - (L - xOilHeight);
}

double UnitGeometryWeight(double) { return 1.0; }

// Continuous at the interface, where both forms give 1. With no oil the taper spans its whole
// length and the weight falls to 1 - f = 0.689 at the bottom.
double LoadingCellWeight(double r) {
  if (r < xLoadingInterfaceRadius) return 1.0;
  return 1.0 - (xLoadingTaperNarrowing / xLoadingTaperLength) * (r - xLoadingInterfaceRadius);
}

// Must run before any numerical integral of a new geometry, because the Numeric functions use
// whichever weight was selected last. The flags are tested in the order of the Special functions
// below, so weight and closed form agree.
void SelectGeometryWeight() {
  if (bLinearLammEquation || bElectrophoresis) {
    gWeight = UnitGeometryWeight;
  } else if (bExternalLoadingCell) {
    UpdateLoadingCellInterface();
    gWeight = LoadingCellWeight;
  } else {
    gWeight = UnitGeometryWeight;
  }
}

// The choice is made pair by pair, so one band can hold closed-form rows near the meniscus and
// numerical rows near the taper.
double LoadingCellMassIntegral(int i, int j) {
  return LoadingClosedForm(i, j) ? LinearMassIntegral(i, j) : NumericMassIntegral(i, j);
}
double LoadingCellDiffusionIntegral(int i, int j) {
  return LoadingClosedForm(i, j) ? LinearDiffusionIntegral(i, j) : NumericDiffusionIntegral(i, j);
}
double LoadingCellSedimentationIntegral(int i, int j) {
  return LoadingClosedForm(i, j) ? LinearSedimentationIntegral(i, j) : NumericSedimentationIntegral(i, j);
}
double LoadingCellMassWeight(int k) {
  const bool closed = TaperFull() || (k < GlobalGrid().points && R()[k + 1] < xLoadingInterfaceRadius);
  return closed ? LinearMassWeight(k) : NumericMassWeight(k);
}

// ---- Dispatch -------------------------------------------------------------------------------------

double SpecialMassIntegral(int i, int j) {
  if (bLinearLammEquation || bElectrophoresis) return LinearMassIntegral(i, j);
  if (bExternalLoadingCell) return LoadingCellMassIntegral(i, j);
  return NumericMassIntegral(i, j);
}
double SpecialDiffusionIntegral(int i, int j) {
  if (bLinearLammEquation || bElectrophoresis) return LinearDiffusionIntegral(i, j);
  if (bExternalLoadingCell) return LoadingCellDiffusionIntegral(i, j);
  return NumericDiffusionIntegral(i, j);
}
// Electrophoresis has its own branch here because its drift does not grow with radius; mass and
// diffusion share the linear forms.
double SpecialSedimentationIntegral(int i, int j) {
  if (bLinearLammEquation) return LinearSedimentationIntegral(i, j);
  if (bElectrophoresis) return ElectrophoresisDriftIntegral(i, j);
  if (bExternalLoadingCell) return LoadingCellSedimentationIntegral(i, j);
  return NumericSedimentationIntegral(i, j);
}
double SpecialMassWeight(int k) {
  if (bLinearLammEquation || bElectrophoresis) return LinearMassWeight(k);
  if (bExternalLoadingCell) return LoadingCellMassWeight(k);
  return NumericMassWeight(k);
}

// ---- Numerical integrals --------------------------------------------------------------------------

double MassIntegrand(double r) { return gWeight(r) * gColumn.Value(r) * gRow.Value(r); }
double DiffusionIntegrand(double r) { return gWeight(r) * gColumn.Slope(r) * gRow.Slope(r); }
// The value belongs to the column and the slope to the row; swapping them gives the transposed
// matrix.
double SedimentationIntegrand(double r) { return gWeight(r) * r * gColumn.Value(r) * gRow.Slope(r); }
double MassWeightIntegrand(double r) { return gWeight(r) * gRow.Value(r); }

double NumericMassIntegral(int i, int j) { return NumericPair(i, j, MassIntegrand); }
double NumericDiffusionIntegral(int i, int j) { return NumericPair(i, j, DiffusionIntegrand); }
double NumericSedimentationIntegral(int i, int j) { return NumericPair(i, j, SedimentationIntegrand); }

double NumericMassWeight(int k) {
  const int n = GlobalGrid().points;
  if (k < 1 || k > n) return 0.0;
  gRow = HatOf(k);
  // End nodes integrate only the half of their hat that lies inside the grid.
  const double a = R()[k == 1 ? 1 : k - 1], b = R()[k == n ? n : k + 1];
  return IntegrateElements(MassWeightIntegrand, a, b);
}

// Levels must be called in the order 1, 2, 3 with the same sum, since each adds only the new
// midpoints and averages them with the previous result. For r^2 on [0, 1] the levels give 0.5,
// 0.375 and 0.34375, approaching 1/3.
double trapzd(Integrand f, double a, double b, int level, double& sum) {
  if (level == 1) return sum = 0.5 * (b - a) * (f(a) + f(b));
  const long points = 1L << (level - 2);
  const double step = (b - a) / static_cast<double>(points);
  double x = a + 0.5 * step, total = 0;
  for (long j = 0; j < points; ++j, x += step) total += f(x);
  return sum = 0.5 * (sum + (b - a) * total / static_cast<double>(points));
}

double qromb(Integrand f, double a, double b) {
  // The arrays are used from index 1, and h[j + 1] is still written at the last level, hence two
  // spare places.
  constexpr int kLevels = 20, kOrder = 5;
  double s[kLevels + 2], h[kLevels + 2];
  double running = 0, ss = 0, dss = 0;
  h[1] = 1.0;
  for (int j = 1; j <= kLevels; ++j) {
    s[j] = trapzd(f, a, b, j, running);
    ss = s[j];
    if (j >= kOrder) {
      // The shifted pointers make the last five levels elements 1 to 5 of dpolint: at j = 5 these
      // are levels 1 to 5.
      if (dpolint(&h[j - kOrder], &s[j - kOrder], kOrder, 0.0, &ss, &dss) != 0) return s[j];
      // The relative test is strict and can never pass for a zero integral, so the absolute one
      // ends that case.
      if (std::fabs(dss) < 3e-6 * std::fabs(ss) || std::fabs(dss) <= 1e-15 * std::fabs(b - a)) return ss;
    }
    // h is the square of the relative step. The trapezoid error runs in even powers of the step,
    // so halving the step quarters h and the extrapolation to h = 0 is a polynomial one.
    h[j + 1] = 0.25 * h[j];
  }
  return ss;
}

int dpolint(const double* xa, const double* ya, int n, double x, double* y, double* dy) {
  if (n < 1) return 3;
  // The arrays are 1-based, but element 0 is copied along, so it must be readable. c and d hold
  // the upward and downward corrections of the tableau.
  std::vector<double> c(ya, ya + n + 1), d(ya, ya + n + 1);
  int ns = 1;
  double dif = std::fabs(x - xa[1]);
  for (int i = 2; i <= n; ++i) {
    const double dift = std::fabs(x - xa[i]);
    if (dift < dif) ns = i, dif = dift;
  }
  // Starts from the ordinate whose abscissa is nearest to x; the corrections added below then stay
  // small.
  double value = ya[ns--], last = 0;
  for (int m = 1; m < n; ++m) {
    for (int i = 1; i <= n - m; ++i) {
      const double ho = xa[i] - x, hp = xa[i + m] - x, w = c[i + 1] - d[i];
      const double den = ho - hp;
      if (den == 0.0) {
        nrerror("Error in routine polint");
        LammRun().nLammError = 1;
        return 1;
      }
      d[i] = hp * w / den;
      c[i] = ho * w / den;
    }
    // Picks the correction that keeps the path centred on x as the tableau narrows; near the end
    // of the table it follows d. The last one added serves as the error estimate.
    last = 2 * ns < n - m ? c[ns + 1] : d[ns--];
    value += last;
  }
  *y = value;
  *dy = last;
  return 0;
}
