#pragma once
// Exact integrals of products of linear hat functions over a sector-shaped cell (weights r and
// r^2 of the cell's cross-section and of the centrifugal field), on any radial grid x[1..n] cut at
// point n (the end row n has only the element on its left).  The solver object's engines and the
// global static-grid solver assemble their finite-element matrices from these.
//
// Index order: (i, j) with phi_i carrying the derivative where one is taken.  Pairs that share no
// element, and indices outside 1..n, give 0.  Coefficient arrays (kappa, sigma) are given at the
// grid points and taken linear on each element.
//
// Thread: any; no state.

// Moments of one element [a, b] with phi_a = 1 at a and phi_b = 1 at b:
// integral of r phi_a^alpha phi_b^beta dr, and of r^2 phi_a^alpha phi_b^beta dr (alpha + beta <= 5).
double SectorMomentR(double a, double b, int alpha, int beta);
double SectorMomentR2(double a, double b, int alpha, int beta);

// integral of r phi_i phi_j dr
double SectorMass(const double* x, int n, int i, int j);
// integral of r phi_i' phi_j' dr
double SectorStiffness(const double* x, int n, int i, int j);
// integral of r^2 phi_i' phi_j dr
double SectorSedimentation(const double* x, int n, int i, int j);
// -integral of r v phi_i phi_j' dr with the grid velocity v interpolated from r at the interior
// nodes and 0 at node 1 and at nodes `last` .. n (the moving frame's fixed ends: the bottom, or a
// bottom zone from node `last` on).
double SectorGridMotion(const double* x, int n, int last, int i, int j);
// integral of r phi_i dr
double SectorNodeWeight(const double* x, int n, int i);
// integral of kappa r phi_i' phi_j' dr
double SectorVarStiffness(const double* x, const double* kappa, int n, int i, int j);
// integral of kappa sigma r^2 phi_i' phi_j dr
double SectorVarSedimentation(const double* x, const double* kappa, const double* sigma, int n, int i, int j);

// The three entries (i, i-1), (i, i), (i, i+1) of an interior row 1 < i < n of the mass, stiffness
// and sedimentation integrals above, from the row's two elements at once: the same bits as the
// functions entry by entry, at a fraction of their cost.
struct SectorRowIntegrals {
  double mass[3], stiffness[3], sedimentation[3];
};
SectorRowIntegrals SectorInteriorRow(const double* x, int i);
