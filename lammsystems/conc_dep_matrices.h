#pragma once
// The finite-element pieces every concentration-dependent solver shares (the global static-grid
// and moving-frame solvers and the engine of CLammIdeal): the three-index integrals of a grid
// stored per row, the stiffness assembled from nodal s and D, and the relative change of a
// predicted profile that drives the adaptive step.
//
// With s(r) = sum_k s_k phi_k and D(r) = sum_k D_k phi_k the weak form of the Lamm equation gives
// M dc/dt = K c, K_ij = w2 sum_k s_k S(i, j, k) - sum_k D_k T(i, j, k), S(i, j, k) = integral r^2
// phi_i' phi_j phi_k, T(i, j, k) = integral r phi_i' phi_j' phi_k (triple_elements.h), w2 = omega^2
// 1e-13 (s in S).  Row i keeps the seven pairs (j, k) that can be non-zero.
//
// Arrays 1-based over 1..n.  Thread: any (no state; the caller owns every array).

#include <vector>

#include "lamm/band_solves.h"

// The pairs (j, k) of row i: (i-1, i-1), (i, i-1), (i-1, i), (i, i), (i+1, i), (i, i+1), (i+1, i+1).
inline constexpr int kTriplePairs = 7;
inline constexpr int kTripleColumn[kTriplePairs] = {-1, 0, -1, 0, 1, 0, 1};
inline constexpr int kTripleNode[kTriplePairs] = {-1, -1, 0, 0, 0, 1, 1};

struct ConcDepTriples {
  std::vector<double> T[kTriplePairs];  // diffusion, [1..n]
  std::vector<double> S[kTriplePairs];  // sedimentation (without w2), [1..n]
  int n = 0;
  void Resize(int points);
  // Row i on the grid x[1..n].
  void FillRow(const double* x, int i);
  void Fill(const double* x);  // every row
};

// K over rows 1..n: lower (i, i-1), diag, upper (i, i+1), with the sedimentation scaled by w2
// (omega^2 1e-13 at the step's speed) and the diffusion by diffusionFactor (the moving frame's
// 1/E^2, else 1).  K lower[1] and upper[n] are 0.
void AssembleNodalStiffness(const ConcDepTriples& t, const double* s, const double* D, double w2,
                            double diffusionFactor, BandTriple K, int n);

// The two parts of K separately, over rows first..last: sed = sum_k s_k S(i, j, k) (without w2) and
// diff = -sum_k D_k T(i, j, k), so that K = w2 sed + diff (AssembleNodalStiffness) or, for species
// that share relative coefficients (s_k = s0 f_k, D_k = D0 g_k), K = w2 s0 sed + D0 diff from one
// assembly with s = f and D = g.
void AssembleNodalStiffnessParts(const ConcDepTriples& t, const double* s, const double* D, BandTriple sed,
                                 BandTriple diff, int n, int first, int last);

// The relative change between a predicted profile y and the profile z it started from:
// level = 1e-4 max y; the bottom point |(y_n - z_n)/z_n| when y_n > level and z_n >= level; the
// others from n - 1 down to 1: |d/z_i| when z_i > level, else for d > level the neighbour's old value
// z_(i+1) (or z_(i-1)) above the level as denominator.  A value below -negativeLimit stops the
// measure: *negative is set and the result is 0.
double ConcDepRelativeChange(const double* y, const double* z, int n, double negativeLimit, bool* negative);

// One Crank-Nicolson step of several species whose stiffness shares its two parts (the several-
// species model: K_k = sedScale_k sed + difScale_k diff, sed and diff from
// AssembleNodalStiffnessParts): left_k = M - (dt/2) K_k, right_k = M + (dt/2) K_k, and left_k to_k =
// right_k from_k solved by the Thomas algorithm.  The species' rows are formed and eliminated side by
// side, so that the elimination chains of the species overlap; each species sees exactly the
// operations of CrankNicolsonBands, TridiagProduct and TridiagSolve (lamm/band_solves.h) on its own
// bands, and its result equals theirs bit for bit.  gamma is each species' elimination work (n + 1
// long); from and to must not alias.  A zero or non-finite pivot marks the species failed and leaves
// to = from.  Returns the number of failed species.  n >= 2; arrays 1-based.
struct SharedPartsSpecies {
  double sedScale = 0;  // w2 s0 of the species
  double difScale = 0;  // D0 of the species
  const double* from = nullptr;
  double* to = nullptr;
  double* gamma = nullptr;
  bool failed = false;
};
int SolveSharedPartsSpecies(ConstBandTriple mass, ConstBandTriple sed, ConstBandTriple diff, double dt,
                            SharedPartsSpecies* species, int count, int n);

// One theta step of the moving frame's conservative form, formed and solved in one sweep: with
// N(f) = 2 a M + R + w2 S + f D - a F per band (M mass, R mass rate, S sedimentation part, D
// diffusion part, F frame motion), the explicit side is right = M + wRight N(fRight) and the implicit
// side left = eLeft (M + wLeft N(fLeft)); rows 3..n-2 of both are formed from the arrays here,
// rows 1, 2, n - 1 and n (the rows of the moving end elements) are read from `right` and `left`,
// which the caller formed.  Then left to = right from by the Thomas algorithm with gamma as work.
// Every value is computed by the expressions, in the order, of forming the bands, TridiagProduct and
// TridiagSolve one after the other, so the result is theirs bit for bit; only the interior rows of
// the bands are not stored.  Returns the status of lamm/band_solves.h (to then holds the partial
// forward solution).  n >= 4; arrays 1-based; from and to must not alias.
struct FrameSideArrays {
  ConstBandTriple mass, massRate, sed, diff, frame;
  double a = 0;   // frame rate, 1/s
  double w2 = 0;  // omega^2 1e-13 of the step
};
int SolveFrameSides(const FrameSideArrays& arrays, double fRight, double wRight, double fLeft, double wLeft,
                    double eLeft, ConstBandTriple right, ConstBandTriple left, const double* from, double* to,
                    double* gamma, int n);

// The same step with the interior rows' stiffness parts formed inside the sweep from the nodal
// coefficients, so that no pass over the grid stores them first.  A frame's interior rows (3..n-2)
// do not see its moving ends, so their element integrals and the terms of N that neither the
// coefficients nor the step change (2 a M + R and a F) are packed once per solution, two rows
// side by side (lane 0 row i, lane 1 row i + 1), so that both rows are formed by the same packed
// operations; the elimination then takes them one after the other.
using FrameLanes = double __attribute__((vector_size(16)));
struct FrameInteriorPair {
  FrameLanes S[kTriplePairs];  // sedimentation triples (without w2)
  FrameLanes T[kTriplePairs];  // diffusion triples
  FrameLanes mass[3];          // M: lower, diag, upper
  FrameLanes massTerm[3];      // 2 a M + R
  FrameLanes frameTerm[3];     // a F
};
struct FrameInteriorRows {
  std::vector<FrameInteriorPair> pairs;  // pair q: rows 3 + 2q and 4 + 2q (an odd last row alone)
  int n = 0;
};
// The pairs of rows 3..n-2 from the triples and the bands of `arrays` (its sed and diff unused).
void PackFrameInteriorRows(const ConcDepTriples& t, const FrameSideArrays& arrays, int n,
                           FrameInteriorRows* rows);
// As SolveFrameSides with arrays.sed and arrays.diff of rows 3..n-2 taken as
// AssembleNodalStiffnessParts(t, s, D, ...) would store them: every value is computed by the same
// expressions in the same order (each lane of a packed operation is the scalar operation), so the
// result equals SolveFrameSides' bit for bit.  s and D are the nodal coefficients (1..n), w2 =
// omega^2 1e-13 of the step; rows packed for this n.
int SolveFrameSidesNodal(const FrameInteriorRows& rows, const double* s, const double* D, double w2,
                         double fRight, double wRight, double fLeft, double wLeft, double eLeft,
                         ConstBandTriple right, ConstBandTriple left, const double* from, double* to,
                         double* gamma, int n);

// The same step, eliminated from both ends at once: rows 1..p downward and rows n..p+1 upward
// (p = n / 2), the two unknowns of the middle from the two reduced rows, then both halves
// substituted outward.  The two elimination chains are independent, so the processor runs them
// side by side and the elimination takes about the time of half a sweep; every row is formed as in
// SolveFrameSidesNodal.  Not the arithmetic of the Thomas algorithm: the result agrees with it to
// round-off for the frame's diagonally dominant systems.  A zero or non-finite pivot returns
// kBandFirstPivot in row 1 and kBandLaterPivot elsewhere (to is then partly written).  gamma holds
// the factors of both halves (n + 1 long).  Rows packed for fewer points than n (rows.n < n: a
// frame whose nodes from rows.n on stay in place, a bottom zone) serve rows 3..rows.n - 2; the rows
// from rows.n - 1 on are read from `right` and `left` like the end rows.
int SolveFrameSidesNodalFromBothEnds(const FrameInteriorRows& rows, const double* s, const double* D,
                                     double w2, double fRight, double wRight, double fLeft, double wLeft,
                                     double eLeft, ConstBandTriple right, ConstBandTriple left,
                                     const double* from, double* to, double* gamma, int n);
