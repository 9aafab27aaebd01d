// The solver object's element integrals: the sector integrals of lamm/sector_integrals.h on its
// moving-hat and static grids (with the shut-off of back-diffusion where the engine asks for it),
// and the uniform closed forms of the concentration-dependent engine.

#include <cmath>

#include "lamm/lamm_ideal.h"
#include "lamm/sector_integrals.h"

// ---- moving-hat reference grid ----------------------------------------------------------------

double CLammIdeal::HatMass(int i, int j) const { return SectorMass(CLpHatR, CLnGrid, i, j); }

// Entry (i, j) of the stiffness matrix on CLpHatR. With the shut-off on, an end term t, the end
// radius divided by the width of the end element, is taken off the diagonal and given to the
// neighbour in the same row. The two changes cancel, so the row sum stays as it was. With x[1] =
// 6.0 and x[2] = 6.01, t is 600.
double CLammIdeal::HatStiffness(int i, int j) const {
  const int n = CLnGrid;
  // The variable integral returns at once, so no end term is applied to it here.
  if (CLbInhomogeneousSolvent && CLpViscosityFactor)
    return SectorVarStiffness(CLpHatR, CLpViscosityFactor, n, i, j);
  double v = SectorStiffness(CLpHatR, n, i, j);
  // A zero entry goes back unchanged, so the end terms reach only entries that the integral itself
  // fills.
  if (v == 0.0 || !CLbShutOffBackDiffusion || CLbInhomogeneousSolvent) return v;
  const double* x = CLpHatR;
  // The sign of CLxS picks the end toward which the species moves: node 1 for a floating species,
  // node n for a sinking one. With CLxS equal to 0 neither end is changed.
  if (CLxS < 0) {
    const double t = x[1] / (x[2] - x[1]);
    if (i == 1 && j == 1) v -= t;
    if (i == 1 && j == 2) v += t;
  } else if (CLxS > 0) {
    const double t = x[n] / (x[n] - x[n - 1]);
    if (i == n && j == n) v -= t;
    if (i == n && j == n - 1) v += t;
  }
  return v;
}

double CLammIdeal::HatSedimentation(int i, int j) const {
  const int n = CLnGrid;
  if (CLbInhomogeneousSolvent && CLpViscosityFactor && CLpBuoyancyFactor)
    return SectorVarSedimentation(CLpHatR, CLpViscosityFactor, CLpBuoyancyFactor, n, i, j);
  double v = SectorSedimentation(CLpHatR, n, i, j);
  if (!CLbShutOffBackDiffusion || CLbInhomogeneousSolvent) return v;
  // At the end node only the end hat is nonzero, with value 1, so the boundary term is the squared
  // radius and touches the diagonal alone. The signs at the two ends are opposite because r enters
  // as the lower limit at one and as the upper limit at the other.
  if (CLxS < 0 && i == 1 && j == 1) v += CLpHatR[1] * CLpHatR[1];
  if (CLxS > 0 && i == n && j == n) v -= CLpHatR[n] * CLpHatR[n];
  return v;
}

double CLammIdeal::HatGridMotion(int i, int j) const {
  return SectorGridMotion(CLpHatR, CLnGrid, CLnGrid, i, j);
}

double CLammIdeal::HatCoMoving(int i, int j) const {
  const int n = CLnGrid;
  // Grid motion minus sedimentation in one entry. The end terms below carry the opposite signs of
  // those in HatSedimentation, so for a homogeneous solvent the result equals HatGridMotion minus
  // HatSedimentation; change both methods together.
  double v = SectorGridMotion(CLpHatR, n, n, i, j) - SectorSedimentation(CLpHatR, n, i, j);
  if (!CLbShutOffBackDiffusion || CLbInhomogeneousSolvent) return v;
  if (CLxS < 0 && i == 1 && j == 1) v -= CLpHatR[1] * CLpHatR[1];
  if (CLxS > 0 && i == n && j == n) v += CLpHatR[n] * CLpHatR[n];
  return v;
}

double CLammIdeal::HatNodeWeight(int i) const { return SectorNodeWeight(CLpHatR, CLnGrid, i); }

// ---- static grid, cut at the window end n -----------------------------------------------------

double CLammIdeal::StaticMass(int i, int j, int n) const { return SectorMass(CLpR, n, i, j); }
double CLammIdeal::StaticStiffness(int i, int j, int n) const { return SectorStiffness(CLpR, n, i, j); }
double CLammIdeal::StaticSedimentation(int i, int j, int n) const {
  return SectorSedimentation(CLpR, n, i, j);
}
double CLammIdeal::NodeVolumeWeight(int i, int n) const { return SectorNodeWeight(CLpR, n, i); }

double CLammIdeal::VarStiffness(int i, int j, const double* grid, int n) const {
  return SectorVarStiffness(grid, CLpViscosityFactor, n, i, j);
}

double CLammIdeal::VarSedimentation(int i, int j, const double* grid, int n) const {
  return SectorVarSedimentation(grid, CLpViscosityFactor, CLpBuoyancyFactor, n, i, j);
}

// Tabulates the geometric factors of each static element k = 1..N-1, kStaticElementTerms values
// per element, from the radii now in CLpR. The table goes stale when the grid changes, and
// CLnStaticElementGrid records the size it was made for. Row 0 stays zero so that k indexes
// directly.
void CLammIdeal::BuildStaticElementGeometry() {
  const int N = CLnGrid;
  CLpStaticElementGeometry.assign(static_cast<size_t>(kStaticElementTerms) * (N > 0 ? N : 1), 0.0);
  const double* x = CLpR;
  for (int k = 1; k < N; ++k) {
    const double a = x[k], b = x[k + 1], h = b - a;
    double* g = &CLpStaticElementGeometry[static_cast<size_t>(kStaticElementTerms) * k];
    // A linear hat has slope 1/h, so terms with two slopes are divided by h squared and those with
    // one slope by h.
    g[0] = SectorMomentR(a, b, 1, 0) / (h * h);
    g[1] = SectorMomentR(a, b, 0, 1) / (h * h);
    // The exponent pairs run (3, 0), (2, 1), (1, 2), (0, 3), filling g[2] to g[5].
    for (int q = 0; q <= 3; ++q) g[2 + q] = SectorMomentR2(a, b, 3 - q, q) / h;
  }
  CLnStaticElementGrid = N;
}

// The bottom end term t of HatStiffness, scaled by the viscosity factor at node n. It needs
// grid[n] > grid[n - 1].
double CLammIdeal::VarShutOffDiffusion(const double* grid, int n) const {
  return CLpViscosityFactor[n] * grid[n] / (grid[n] - grid[n - 1]);
}

// The bottom end term of HatSedimentation scaled by both solvent factors at node n, returned
// without the minus sign used there.
double CLammIdeal::VarShutOffSedimentation(const double* grid, int n) const {
  return CLpViscosityFactor[n] * CLpBuoyancyFactor[n] * grid[n] * grid[n];
}

// ---- uniform grid of the concentration-dependent engine --------------------------------------

double CLammIdeal::MassIntegral(int i, int j) const {
  // Closed forms of the product of two hats weighted by r; they hold only for uniform spacing h
  // and need at least two nodes. An interior row sums to h * x: with h = 0.01 and x = 6 the three
  // entries are about 0.00999, 0.04 and 0.01001, together 0.06.
  const int n = CLnGrid;
  if (i < 1 || i > n || j < 1 || j > n || std::abs(i - j) > 1) return 0.0;
  const double h = (CLxBottom - CLxMeniscus) / (n - 1);
  const double x = CLpR[i];
  if (i == j) {
    if (i == 1) return h * (x + h / 4) / 3;
    if (i == n) return h * (x - h / 4) / 3;
    return 2 * h * x / 3;
  }
  return j > i ? h * (x + h / 2) / 6 : h * (x - h / 2) / 6;
}

double CLammIdeal::DiffusionTripleIntegral(int i, int j, int k) const {
  // Hats i and j enter by their slopes and hat k by its value. For fixed i and k the entries over
  // j sum to zero, so a uniform concentration gives no diffusion flux.
  const int n = CLnGrid;
  auto inRange = [n](int q) { return q >= 1 && q <= n; };
  if (!inRange(i) || !inRange(j) || !inRange(k)) return 0.0;
  const double h = (CLxBottom - CLxMeniscus) / (n - 1);
  const double x = CLpR[i];
  // The end nodes have one element instead of two, so these cases must be tested before the
  // general j == i && k == i.
  if (i == 1 && j == 1 && k == 1) return (h + 3 * x) / (6 * h);
  if (i == n && j == n && k == n) return (3 * x - h) / (6 * h);
  if (j == i - 1 && k == i - 1) return (2 * h - 3 * x) / (6 * h);
  if (j == i - 1 && k == i) return (h - 3 * x) / (6 * h);
  if (j == i && k == i - 1) return (3 * x - 2 * h) / (6 * h);
  if (j == i && k == i) return x / h;
  if (j == i && k == i + 1) return (2 * h + 3 * x) / (6 * h);
  if (j == i + 1 && k == i) return -(h + 3 * x) / (6 * h);
  if (j == i + 1 && k == i + 1) return -(2 * h + 3 * x) / (6 * h);
  return 0.0;
}

double CLammIdeal::SedimentationTripleIntegral(int i, int j, int k) const {
  // Here hat i enters by its slope and hats j and k by their values, weighted by r squared. The
  // result is symmetric in j and k, which is why mixed cases share a formula.
  const int n = CLnGrid;
  auto inRange = [n](int q) { return q >= 1 && q <= n; };
  if (!inRange(i) || !inRange(j) || !inRange(k)) return 0.0;
  const double h = (CLxBottom - CLxMeniscus) / (n - 1);
  const double x = CLpR[i];
  // At an interior node the two elements nearly cancel, at an end node nothing does: with h = 0.01
  // and x = 6 the interior value is -0.02 and the one at node n is about 11.99. The end cases must
  // therefore come first.
  if (i == 1 && j == 1 && k == 1) return -(h * h + 5 * h * x + 10 * x * x) / 30;
  if (i == n && j == n && k == n) return (h * h - 5 * h * x + 10 * x * x) / 30;
  if (j == i - 1 && k == i - 1) return (6 * h * h - 15 * h * x + 10 * x * x) / 30;
  if ((j == i - 1 && k == i) || (j == i && k == i - 1)) return (3 * h * h - 10 * h * x + 10 * x * x) / 60;
  if (j == i && k == i) return -h * x / 3;
  if ((j == i && k == i + 1) || (j == i + 1 && k == i)) return -(3 * h * h + 10 * h * x + 10 * x * x) / 60;
  if (j == i + 1 && k == i + 1) return -(6 * h * h + 15 * h * x + 10 * x * x) / 30;
  return 0.0;
}
