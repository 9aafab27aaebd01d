#pragma once
// The finite-element matrices of the reacting system A + B <-> AB on its grid pLammFEWork
// (lamm/globals.h), and the band arithmetic of its step.
//
// The complex, K [A] [B], is the product of two finite-element functions, so it enters the
// equations through three-index integrals (triple_elements.h): for row i and the index pairs
// (j, k) = (i-1, i-1), (i-1, i), (i, i-1), (i, i), (i, i+1), (i+1, i), (i+1, i+1) (slots 0..6 of
// kReactPairs) the seven product-mass bands hold K integral phi_i phi_j phi_k r and the seven
// complex-transport bands K (D_AB integral phi_i' (phi_j phi_k)' r - w2 s_AB integral phi_i' phi_j
// phi_k r^2 + w2 s* (frame motion)).  Contracting a band family with a vector x over k gives the
// tridiagonal matrix T[x] (product mass) or C[x] (complex transport): entry (i, j) = sum_k band(j, k)
// x_k.  Then T[B] A is the weak form of K A B and C[B] A = C[A] B its transport.
//
// Matrices are three 1-based bands (lower, diag, upper) over rows 1..nLammGrid; lower[1] and
// upper[n] are 0.  Units: D in cm^2/s, s in S, w2 = xReactW2e13 = omega^2 1e-13.
//
// Thread: GUI thread (the global arrays).

#include "lamm/band_solves.h"

// The s (S) of the reacting system's frame, s*: its grid stays at rest, whatever frame the
// other global solvers are set to move with.
inline constexpr double kReactFrameS = 0;

// Fills, from the grid pLammFEWork and xReactW2e13, kReactFrameS, xReactK, the diffusion
// coefficients xReactMA, xReactMB, xReactMAB (cm^2/s during a solution) and xReactSA, xReactSB,
// xReactSAB: the mass bands pLammMassSub/Diag/Super, the operators of free A and free B
//   L_X = D_X stiffness - w2 s_X sedimentation + w2 s* frame motion
// (ppReactingSystemSet[kReactAOperator...], [kReactBOperator...]) and both seven-band families.
// Entries whose indices leave 1..n stay 0.  Needs the reacting-system arrays.
void AssembleReactMatrices();
// Halves the mass bands and both operators (the product and complex bands keep their value).
void HalveReactMatrices();

// The bands of the reacting system by role (null while its arrays do not exist).
BandTriple ReactMassBands();
BandTriple ReactOperatorBandsOf(int species);  // 1: free A, 2: free B
// Band slot p (0..6) of the product-mass (family 0) or complex-transport (family 1) bands.
double* ReactTripleBand(int family, int p);

// out = scale M + T[x] (the product-mass matrix P[x]; scale 2 restores the halved mass).
void ProductMassBands(ConstBandTriple mass, double scale, const double* x, BandTriple out, int n);
// out = scale L + C[x] + T[y] (the operator Q[x, y] of a species with operator L; no T without y).
void ReactOperatorBands(ConstBandTriple op, double scale, const double* x, const double* y, BandTriple out,
                        int n);
// Row i of T[y] x = the weak form of K x y: sum over j, k of K integral phi_i phi_j phi_k r x_j y_k.
double ProductMassRow(const double* x, const double* y, int i, int n);
// out = P + c Q, band by band.
void CombineBands(ConstBandTriple p, ConstBandTriple q, double c, BandTriple out, int n);
// rhs += (P + c Q) x.
void AddBandProduct(ConstBandTriple p, ConstBandTriple q, double c, const double* x, double* rhs, int n);
