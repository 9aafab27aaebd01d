#pragma once
// The Lamm equation of a small sedimenting co-solute (for example CsCl) on its own uniform radial
// grid, advanced in lockstep with a macromolecule's solution.
//
// Linear hat functions phi_i on the grid turn dc/dt = (1/r) d/dr [r D dc/dr - s w^2 r^2 c] (no flux
// at the ends) into M dc/dt = K c with M_ij = int r phi_i phi_j dr and
// K_ij = -int r D phi_i' phi_j' dr + w^2 1e-13 int r^2 s phi_i' phi_j dr, s and D interpolated
// linearly between their node values (constant for an ideal co-solute).  Every entry is integrated
// exactly (three-point Gauss-Legendre per element; the integrands are polynomials of degree <= 4).
// A step is Crank-Nicolson, (M - dt/2 K) c(t + dt) = (M + dt/2 K) c(t); the columns of K sum to
// zero, so the amount int r c dr = sum_i (M c)_i is kept to rounding.  A non-ideal co-solute takes
// a predictor with the coefficients of the old profile and a corrector with the mean of the old
// and predicted coefficients.
//
// The factorisation of an ideal co-solute is kept and reused while dt and the rotor speed stay
// the same.  Thread: one object per solution; no shared state.

#include <vector>

#include "lamm/solvent_laws.h"

// Where the co-solute's s and D come from.
struct CosoluteLaws {
  bool nonideal = false;
  bool csCl = false;  // the built-in CsCl relations (non-ideal)
  double csClMolarMass = kCsClMolarMass;
  double s = 0, D = 0;            // ideal co-solute (S, cm^2/s)
  const double* sCoef = nullptr;  // [1..nS] s(c) polynomial (non-ideal, not CsCl)
  int nS = 0;
  const double* dCoef = nullptr;  // [1..nD] D(c) polynomial
  int nD = 0;
};

// The co-solute's s (S) and D (cm^2/s) at concentration c by its laws (the constants of an ideal
// one); false when a non-ideal co-solute's laws are not all given.
bool CosoluteLawsAt(const CosoluteLaws& laws, double c, double* s, double* D);

// The points of a co-solute's grid from meniscus to bottom (cm) when `requested` are asked for: more
// where its layer at the bottom, D/(omega^2 s b) at the top speed rpm, would otherwise span fewer
// than four dozen cells (at most 4000, never fewer than requested).  The solver object sizes its
// co-solute so; the global solvers take the requested count.
int CosoluteGridPointsFor(int requested, const CosoluteLaws& laws, double c0, double rpm, double meniscus,
                          double bottom);

class CosoluteGradient {
 public:
  using Row = std::vector<double>;  // 1-based, [0] unused

  // Makes the uniform grid of m points from meniscus to bottom.  Returns 0, or 1 when m < 2,
  // 2 when the arrays cannot be allocated.
  int Setup(int m, double meniscus, double bottom);
  // Uniform c0, 0 on the nodes with r < meniscus + zoneWidth (a layered band holds no
  // co-solute); the next step factorises anew.
  void Load(double c0, double zoneWidth, const CosoluteLaws& laws);
  // Advances the profile by dt at rpm.  constantSpeed false (a ramp) forbids reusing a kept
  // factorisation.  Returns 0, or the band-solve status (kBandFirstPivot, kBandLaterPivot); after
  // a failed solve the profile is the one before the step.
  int Step(double dt, double rpm, bool constantSpeed, const CosoluteLaws& laws);

  // Profile value at radius x, linear between the nodes, the end values outside.
  double At(double x) const;
  // out[i] = At(x[i]) for i = 1..n.  With ahead > 0 the profile is first carried on along the
  // last step, by `ahead` times that step's change (not below 0): the profile expected that part
  // of a step later.
  void Sample(const double* x, int n, double* out, double ahead = 0) const;
  // sum_i (M c)_i = int r c dr of the profile.
  double Amount() const;

  int m = 0;
  double h = 0;
  Row r, c, old, pred, rhs;
  Row massSub, massDiag, massSuper;
  Row transSub, transDiag, transSuper;
  Row leftSub, leftDiag, leftSuper;
  Row rightSub, rightDiag, rightSuper;
  Row gam, bet;
  Row nodeS, nodeD;    // S, cm^2/s
  Row startS, startD;  // node values at the start of a non-ideal step
  double factorDt = 0;
  bool refactor = true;
  double assembledRpm = -1;  // speed of the transport matrix of an ideal co-solute
  // Per element k: int r phi_a, int r phi_b, int r^2 phi_a^2, int r^2 phi_a phi_b,
  // int r^2 phi_b^2 and 1/length, so that the transport matrix is a few products per element.
  static constexpr int kGeometryTerms = 6;
  Row geometry;
  // Sample's radii with their cells and weights.
  mutable Row sampleX, sampleT;
  mutable std::vector<int> sampleCell;

  // The ideal element matrices (constant s, D) and the mass matrix, exposed for the closed-form
  // checks.
  void AssembleTransport(double rpm);
  void NodeCoefficients(const Row& profile, const CosoluteLaws& laws);

 private:
  void AssembleMass();
  void AssembleGeometry();
  int Solve(double dt, Row& into, bool reuse);
};
