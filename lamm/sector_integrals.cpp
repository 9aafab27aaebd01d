// Integrals of products of linear hat functions, weighted by r (sector geometry), on a radial
// grid.  Every entry is assembled exactly from the one or two elements that carry both hat
// functions: on an element [a, b] the integrand is a polynomial in the two local shape functions
// phi_a = (b - r)/h and phi_b = (r - a)/h, and
//     integral of phi_a^alpha phi_b^beta dr = h alpha! beta! / (alpha + beta + 1)!,
// with r = a phi_a + b phi_b.  This covers the interior and the end rows alike, and grids of two
// or three points, without separate closed forms per case.

#include "lamm/sector_integrals.h"

#include <cmath>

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

// The contributions of element k to the entries (i, j): one definition for the functions entry by
// entry and for the interior rows, so that both give the same bits.
inline double MassOnElement(const double* x, int i, int j, int k) {
  int al, be;
  Powers(Local(i, k), Local(j, k), &al, &be);
  return RInt(x[k], x[k + 1], al, be);
}

inline double StiffnessOnElement(const double* x, int i, int j, int k) {
  const double a = x[k], b = x[k + 1], h = b - a;
  const double sign = (Local(i, k) == Local(j, k)) ? 1.0 : -1.0;
  return sign * (a + b) / (2.0 * h);
}

// Q_ij = integral r^2 phi_i' phi_j.
inline double SedimentationOnElement(const double* x, int i, int j, int k) {
  const double a = x[k], b = x[k + 1], h = b - a;
  const int lj = Local(j, k);
  return Slope(Local(i, k), h) * R2Int(a, b, lj == 0, lj == 1);
}

}  // namespace

double SectorMass(const double* x, int n, int i, int j) {
  return SumOverElements(i, j, n, [&](int k) { return MassOnElement(x, i, j, k); });
}

double SectorStiffness(const double* x, int n, int i, int j) {
  return SumOverElements(i, j, n, [&](int k) { return StiffnessOnElement(x, i, j, k); });
}

double SectorSedimentation(const double* x, int n, int i, int j) {
  return SumOverElements(i, j, n, [&](int k) { return SedimentationOnElement(x, i, j, k); });
}

SectorRowIntegrals SectorInteriorRow(const double* x, int i) {
  // Each entry summed over its elements from 0 as SumOverElements sums them: (i, i-1) on element
  // i-1 alone, (i, i) on elements i-1 and i, (i, i+1) on element i alone.
  SectorRowIntegrals row;
  auto entries = [&](double* out, auto onElement) {
    out[0] = 0.0 + onElement(x, i, i - 1, i - 1);
    out[1] = 0.0 + onElement(x, i, i, i - 1) + onElement(x, i, i, i);
    out[2] = 0.0 + onElement(x, i, i + 1, i);
  };
  entries(row.mass, MassOnElement);
  entries(row.stiffness, StiffnessOnElement);
  entries(row.sedimentation, SedimentationOnElement);
  return row;
}

// G_ij = -integral r v phi_i phi_j' with v interpolated from the node velocities: r at interior
// nodes, 0 at the two end nodes (1 and last), which stay in place.
double SectorGridMotion(const double* x, int n, int last, int i, int j) {
  return SumOverElements(i, j, n, [&](int k) {
    const double a = x[k], b = x[k + 1], h = b - a;
    const double va = (k == 1 || k >= last) ? 0.0 : a;
    const double vb = (k + 1 >= last) ? 0.0 : b;
    const int li = Local(i, k);
    // integral r (va phi_a + vb phi_b) phi_i
    const double withA = RInt(a, b, 1 + (li == 0), li == 1);
    const double withB = RInt(a, b, li == 0, 1 + (li == 1));
    return -Slope(Local(j, k), h) * (va * withA + vb * withB);
  });
}

double SectorNodeWeight(const double* x, int n, int i) {
  if (i < 1 || i > n) return 0.0;
  double w = 0.0;
  if (i > 1) w += RInt(x[i - 1], x[i], 0, 1);
  if (i < n) w += RInt(x[i], x[i + 1], 1, 0);
  return w;
}

// Linear coefficient kappa on element k evaluated as the product with the hat functions.
double SectorVarStiffness(const double* x, const double* kappa, int n, int i, int j) {
  return SumOverElements(i, j, n, [&](int k) {
    const double a = x[k], b = x[k + 1], h = b - a;
    const double slopes = Slope(Local(i, k), h) * Slope(Local(j, k), h);
    return slopes * (kappa[k] * RInt(a, b, 1, 0) + kappa[k + 1] * RInt(a, b, 0, 1));
  });
}

double SectorVarSedimentation(const double* x, const double* kappa, const double* sigma, int n, int i,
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

double SectorMomentR(double a, double b, int alpha, int beta) { return RInt(a, b, alpha, beta); }

double SectorMomentR2(double a, double b, int alpha, int beta) { return R2Int(a, b, alpha, beta); }
