// Integrals of products of linear hat functions, weighted by r (sector geometry), on a radial
// grid.  Every entry is assembled exactly from the one or two elements that carry both hat
// functions: on an element [a, b] the integrand is a polynomial in the two local shape functions
// phi_a = (b - r)/h and phi_b = (r - a)/h, and
//     integral of phi_a^alpha phi_b^beta dr = h alpha! beta! / (alpha + beta + 1)!,
// with r = a phi_a + b phi_b.  This covers the interior and the end rows alike, and grids of two
// or three points, without separate closed forms per case.

#include <cmath>

#include "lamm/lamm_ideal.h"

namespace {

constexpr double kFactorial[] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320};

// Integral of phi_a^alpha phi_b^beta over an element of length h.
inline double Beta(double h, int alpha, int beta) {
  return h * kFactorial[alpha] * kFactorial[beta] / kFactorial[alpha + beta + 1];
}

// Integral of r phi_a^alpha phi_b^beta.
inline double RInt(double a, double b, int alpha, int beta) {
  const double h = b - a;
  return a * Beta(h, alpha + 1, beta) + b * Beta(h, alpha, beta + 1);
}

// Integral of r^2 phi_a^alpha phi_b^beta.
inline double R2Int(double a, double b, int alpha, int beta) {
  const double h = b - a;
  return a * a * Beta(h, alpha + 2, beta) + 2 * a * b * Beta(h, alpha + 1, beta + 1) +
         b * b * Beta(h, alpha, beta + 2);
}

// Local position of node i in element k = [x_k, x_(k+1)]: 0 (left end, phi_a), 1 (right end).
inline int Local(int i, int k) { return i - k; }

// Derivative of the local shape function: -1/h for phi_a, +1/h for phi_b.
inline double Slope(int local, double h) { return local == 0 ? -1.0 / h : 1.0 / h; }

// The elements [k, k+1] (1 <= k <= n-1) that carry both nodes i and j.
template <class F>
double SumOverElements(int i, int j, int n, F element) {
  if (i < 1 || i > n || j < 1 || j > n || std::abs(i - j) > 1) return 0.0;
  double sum = 0.0;
  const int lo = (i > j ? i : j) - 1;
  const int hi = i < j ? i : j;
  for (int k = lo; k <= hi; ++k) {
    if (k < 1 || k > n - 1) continue;
    sum += element(k);
  }
  return sum;
}

// alpha / beta exponents for the product of the shape functions of two local nodes.
inline void Powers(int li, int lj, int* alpha, int* beta) {
  *alpha = (li == 0) + (lj == 0);
  *beta = (li == 1) + (lj == 1);
}

double Mass(const double* x, int n, int i, int j) {
  return SumOverElements(i, j, n, [&](int k) {
    int al, be;
    Powers(Local(i, k), Local(j, k), &al, &be);
    return RInt(x[k], x[k + 1], al, be);
  });
}

double Stiffness(const double* x, int n, int i, int j) {
  return SumOverElements(i, j, n, [&](int k) {
    const double a = x[k], b = x[k + 1], h = b - a;
    const double sign = (Local(i, k) == Local(j, k)) ? 1.0 : -1.0;
    return sign * (a + b) / (2.0 * h);
  });
}

// Q_ij = integral r^2 phi_i' phi_j.
double Sedimentation(const double* x, int n, int i, int j) {
  return SumOverElements(i, j, n, [&](int k) {
    const double a = x[k], b = x[k + 1], h = b - a;
    const int lj = Local(j, k);
    return Slope(Local(i, k), h) * R2Int(a, b, lj == 0, lj == 1);
  });
}

// G_ij = -integral r v phi_i phi_j' with v interpolated from the node velocities: r at interior
// nodes, 0 at the two end nodes (1 and last), which stay in place.
double GridMotion(const double* x, int n, int last, int i, int j) {
  return SumOverElements(i, j, n, [&](int k) {
    const double a = x[k], b = x[k + 1], h = b - a;
    const double va = (k == 1) ? 0.0 : a;
    const double vb = (k + 1 == last) ? 0.0 : b;
    const int li = Local(i, k);
    // integral r (va phi_a + vb phi_b) phi_i
    const double withA = RInt(a, b, 1 + (li == 0), li == 1);
    const double withB = RInt(a, b, li == 0, 1 + (li == 1));
    return -Slope(Local(j, k), h) * (va * withA + vb * withB);
  });
}

double NodeWeight(const double* x, int n, int i) {
  if (i < 1 || i > n) return 0.0;
  double w = 0.0;
  if (i > 1) w += RInt(x[i - 1], x[i], 0, 1);
  if (i < n) w += RInt(x[i], x[i + 1], 1, 0);
  return w;
}

// Linear coefficient kappa on element k evaluated as the product with the hat functions.
double KappaStiffness(const double* x, const double* kappa, int n, int i, int j) {
  return SumOverElements(i, j, n, [&](int k) {
    const double a = x[k], b = x[k + 1], h = b - a;
    const double slopes = Slope(Local(i, k), h) * Slope(Local(j, k), h);
    return slopes * (kappa[k] * RInt(a, b, 1, 0) + kappa[k + 1] * RInt(a, b, 0, 1));
  });
}

double KappaSigmaSedimentation(const double* x, const double* kappa, const double* sigma, int n, int i,
                               int j) {
  return SumOverElements(i, j, n, [&](int k) {
    const double a = x[k], b = x[k + 1], h = b - a;
    const int lj = Local(j, k);
    const int ja = lj == 0, jb = lj == 1;
    // kappa sigma = ka sa phi_a^2 + (ka sb + kb sa) phi_a phi_b + kb sb phi_b^2
    const double ka = kappa[k], kb = kappa[k + 1], sa = sigma[k], sb = sigma[k + 1];
    const double integral = ka * sa * R2Int(a, b, 2 + ja, jb) +
                            (ka * sb + kb * sa) * R2Int(a, b, 1 + ja, 1 + jb) +
                            kb * sb * R2Int(a, b, ja, 2 + jb);
    return Slope(Local(i, k), h) * integral;
  });
}

}  // namespace

// ---- moving-hat reference grid ----------------------------------------------------------------

double CLammIdeal::HatMass(int i, int j) const { return Mass(CLpHatR, CLnGrid, i, j); }

double CLammIdeal::HatStiffness(int i, int j) const {
  const int n = CLnGrid;
  if (CLbInhomogeneousSolvent && CLpViscosityFactor)
    return KappaStiffness(CLpHatR, CLpViscosityFactor, n, i, j);
  double v = Stiffness(CLpHatR, n, i, j);
  if (v == 0.0 || !CLbShutOffBackDiffusion || CLbInhomogeneousSolvent) return v;
  const double* x = CLpHatR;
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
    return KappaSigmaSedimentation(CLpHatR, CLpViscosityFactor, CLpBuoyancyFactor, n, i, j);
  double v = Sedimentation(CLpHatR, n, i, j);
  if (!CLbShutOffBackDiffusion || CLbInhomogeneousSolvent) return v;
  if (CLxS < 0 && i == 1 && j == 1) v += CLpHatR[1] * CLpHatR[1];
  if (CLxS > 0 && i == n && j == n) v -= CLpHatR[n] * CLpHatR[n];
  return v;
}

double CLammIdeal::HatGridMotion(int i, int j) const { return GridMotion(CLpHatR, CLnGrid, CLnGrid, i, j); }

double CLammIdeal::HatCoMoving(int i, int j) const {
  const int n = CLnGrid;
  double v = GridMotion(CLpHatR, n, n, i, j) - Sedimentation(CLpHatR, n, i, j);
  if (!CLbShutOffBackDiffusion || CLbInhomogeneousSolvent) return v;
  if (CLxS < 0 && i == 1 && j == 1) v -= CLpHatR[1] * CLpHatR[1];
  if (CLxS > 0 && i == n && j == n) v += CLpHatR[n] * CLpHatR[n];
  return v;
}

double CLammIdeal::HatNodeWeight(int i) const { return NodeWeight(CLpHatR, CLnGrid, i); }

// ---- static grid, cut at the window end n -----------------------------------------------------

double CLammIdeal::StaticMass(int i, int j, int n) const { return Mass(CLpR, n, i, j); }
double CLammIdeal::StaticStiffness(int i, int j, int n) const { return Stiffness(CLpR, n, i, j); }
double CLammIdeal::StaticSedimentation(int i, int j, int n) const { return Sedimentation(CLpR, n, i, j); }
double CLammIdeal::NodeVolumeWeight(int i, int n) const { return NodeWeight(CLpR, n, i); }

double CLammIdeal::VarStiffness(int i, int j, const double* grid, int n) const {
  return KappaStiffness(grid, CLpViscosityFactor, n, i, j);
}

double CLammIdeal::VarSedimentation(int i, int j, const double* grid, int n) const {
  return KappaSigmaSedimentation(grid, CLpViscosityFactor, CLpBuoyancyFactor, n, i, j);
}

void CLammIdeal::BuildStaticElementGeometry() {
  const int N = CLnGrid;
  CLpStaticElementGeometry.assign(static_cast<size_t>(kStaticElementTerms) * (N > 0 ? N : 1), 0.0);
  const double* x = CLpR;
  for (int k = 1; k < N; ++k) {
    const double a = x[k], b = x[k + 1], h = b - a;
    double* g = &CLpStaticElementGeometry[static_cast<size_t>(kStaticElementTerms) * k];
    g[0] = RInt(a, b, 1, 0) / (h * h);
    g[1] = RInt(a, b, 0, 1) / (h * h);
    for (int q = 0; q <= 3; ++q) g[2 + q] = R2Int(a, b, 3 - q, q) / h;
  }
  CLnStaticElementGrid = N;
}

double CLammIdeal::VarShutOffDiffusion(const double* grid, int n) const {
  return CLpViscosityFactor[n] * grid[n] / (grid[n] - grid[n - 1]);
}

double CLammIdeal::VarShutOffSedimentation(const double* grid, int n) const {
  return CLpViscosityFactor[n] * CLpBuoyancyFactor[n] * grid[n] * grid[n];
}

// ---- uniform grid of the concentration-dependent engine --------------------------------------

double CLammIdeal::MassIntegral(int i, int j) const {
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
  const int n = CLnGrid;
  auto inRange = [n](int q) { return q >= 1 && q <= n; };
  if (!inRange(i) || !inRange(j) || !inRange(k)) return 0.0;
  const double h = (CLxBottom - CLxMeniscus) / (n - 1);
  const double x = CLpR[i];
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
  const int n = CLnGrid;
  auto inRange = [n](int q) { return q >= 1 && q <= n; };
  if (!inRange(i) || !inRange(j) || !inRange(k)) return 0.0;
  const double h = (CLxBottom - CLxMeniscus) / (n - 1);
  const double x = CLpR[i];
  if (i == 1 && j == 1 && k == 1) return -(h * h + 5 * h * x + 10 * x * x) / 30;
  if (i == n && j == n && k == n) return (h * h - 5 * h * x + 10 * x * x) / 30;
  if (j == i - 1 && k == i - 1) return (6 * h * h - 15 * h * x + 10 * x * x) / 30;
  if ((j == i - 1 && k == i) || (j == i && k == i - 1)) return (3 * h * h - 10 * h * x + 10 * x * x) / 60;
  if (j == i && k == i) return -h * x / 3;
  if ((j == i && k == i + 1) || (j == i + 1 && k == i)) return -(3 * h * h + 10 * h * x + 10 * x * x) / 60;
  if (j == i + 1 && k == i + 1) return -(6 * h * h + 15 * h * x + 10 * x * x) / 30;
  return 0.0;
}
