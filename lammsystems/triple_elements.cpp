// Exact element integrals with three hat functions, from the element moments of lamm's sector
// integrals.

#include "lammsystems/triple_elements.h"

#include <algorithm>

#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/sector_integrals.h"

namespace {

// Sums f(a, b, role_i, role_j, role_k) over the elements [x_e, x_(e+1)] holding all three indices;
// a role is 0 for the element's left node, 1 for its right node.
template <class F>
double OverCommonElements(int n, int i, int j, int k, F f) {
  if (i < 1 || j < 1 || k < 1 || i > n || j > n || k > n) return 0.0;
  const int lo = std::min({i, j, k}), hi = std::max({i, j, k});
  if (hi - lo > 1) return 0.0;
  double sum = 0;
  for (int e = std::max(hi - 1, 1); e <= std::min(lo, n - 1); ++e) sum += f(e, i - e, j - e, k - e);
  return sum;
}

// Slope of the hat of role q on an element of length h.
double Slope(int q, double h) { return q == 0 ? -1 / h : 1 / h; }

// integral r (or r^2) of the product of the hats of the given roles.
double MomentR(double a, double b, std::initializer_list<int> roles) {
  int left = 0, right = 0;
  for (int q : roles) (q == 0 ? left : right) += 1;
  return SectorMomentR(a, b, left, right);
}
double MomentR2(double a, double b, std::initializer_list<int> roles) {
  int left = 0, right = 0;
  for (int q : roles) (q == 0 ? left : right) += 1;
  return SectorMomentR2(a, b, left, right);
}

const double* Frame() { return pLammFEWork; }

}  // namespace

double TripleMassOn(const double* x, int n, int i, int j, int k) {
  return OverCommonElements(n, i, j, k, [&](int e, int qi, int qj, int qk) {
    return MomentR(x[e], x[e + 1], {qi, qj, qk});
  });
}

double TripleDiffusionOn(const double* x, int n, int i, int j, int k) {
  return OverCommonElements(n, i, j, k, [&](int e, int qi, int qj, int qk) {
    const double a = x[e], b = x[e + 1], h = b - a;
    return Slope(qi, h) * Slope(qj, h) * MomentR(a, b, {qk});
  });
}

double TripleStiffnessOn(const double* x, int n, int i, int j, int k) {
  return TripleDiffusionOn(x, n, i, j, k) + TripleDiffusionOn(x, n, i, k, j);
}

double TripleSedimentationOn(const double* x, int n, int i, int j, int k) {
  return OverCommonElements(n, i, j, k, [&](int e, int qi, int qj, int qk) {
    const double a = x[e], b = x[e + 1], h = b - a;
    return Slope(qi, h) * MomentR2(a, b, {qj, qk});
  });
}

double TripleFrameMotionOn(const double* x, int n, int i, int j, int k) {
  return OverCommonElements(n, i, j, k, [&](int e, int qi, int qj, int qk) {
    const double a = x[e], b = x[e + 1], h = b - a;
    // w = wa phi_a + wb phi_b on the element; the fixed end nodes carry no velocity.
    const double wa = e == 1 ? 0.0 : a, wb = e + 1 == n ? 0.0 : b;
    auto withW = [&](int q1, int q2) {
      return wa * MomentR(a, b, {q1, q2, 0}) + wb * MomentR(a, b, {q1, q2, 1});
    };
    return -(Slope(qj, h) * withW(qi, qk) + Slope(qk, h) * withW(qi, qj));
  });
}

double ReactNodeWeight(int i) { return SectorNodeWeight(Frame(), GlobalGrid().points, i); }
double ReactMassElement(int i, int j) { return SectorMass(Frame(), GlobalGrid().points, i, j); }
double ReactStiffnessElement(int i, int j) { return SectorStiffness(Frame(), GlobalGrid().points, i, j); }
double ReactSedimentationElement(int i, int j) {
  return SectorSedimentation(Frame(), GlobalGrid().points, i, j);
}
double ReactFrameMotionElement(int i, int j) {
  return SectorGridMotion(Frame(), GlobalGrid().points, GlobalGrid().points, i, j);
}
double TripleMassElement(int i, int j, int k) { return TripleMassOn(Frame(), GlobalGrid().points, i, j, k); }
double TripleStiffnessElement(int i, int j, int k) {
  return TripleStiffnessOn(Frame(), GlobalGrid().points, i, j, k);
}
double TripleSedimentationElement(int i, int j, int k) {
  return TripleSedimentationOn(Frame(), GlobalGrid().points, i, j, k);
}
double TripleFrameMotionElement(int i, int j, int k) {
  return TripleFrameMotionOn(Frame(), GlobalGrid().points, i, j, k);
}
double TripleDiffusionElement(int i, int j, int k) {
  return TripleDiffusionOn(Frame(), GlobalGrid().points, i, j, k);
}
