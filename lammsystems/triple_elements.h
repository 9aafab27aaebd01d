#pragma once
// Element integrals of linear hat functions in the sector-shaped cell (weight r; sedimentation
// r^2) with a third hat function: a nodal coefficient (s or D) interpolated linearly between the
// grid points, or the second factor of a product of two finite-element functions.  The
// concentration-dependent solvers assemble their stiffness from these; the reacting system
// A + B <-> AB its product matrices.
//
// The grid forms take any grid x[1..n]; the named forms read the frame grid pLammFEWork[1..nLammGrid]
// (lamm/globals.h) at the moment of the call, so a caller that moves the end nodes gets integrals for
// the moved ends.  i is the row (test function) throughout.  Every value is the exact sum over the
// one or two elements the indices share; an index outside 1..n, or indices that share no element
// (for example (i, i-1, i+1)), give 0.
//
// Frame velocity profile of the frame-motion integrals: w(r) = sum of x_m phi_m over the interior
// nodes m = 2..n-1 (the meniscus and bottom nodes do not move with the frame).
//
// Radii in cm.  Thread: any for the grid forms; the named forms read the global frame grid.

// ---- Any grid ---------------------------------------------------------------------------------------
double TripleMassOn(const double* x, int n, int i, int j, int k);       // integral phi_i phi_j phi_k r
double TripleStiffnessOn(const double* x, int n, int i, int j, int k);  // integral phi_i' (phi_j phi_k)' r
double TripleSedimentationOn(const double* x, int n, int i, int j, int k);  // integral phi_i' phi_j phi_k r^2
double TripleFrameMotionOn(const double* x, int n, int i, int j,
                           int k);                                      // -integral phi_i (phi_j phi_k)' w r
double TripleDiffusionOn(const double* x, int n, int i, int j, int k);  // integral phi_i' phi_j' phi_k r

// ---- The frame grid pLammFEWork --------------------------------------------------------------------
double ReactNodeWeight(int i);                   // integral phi_i r
double ReactMassElement(int i, int j);           // integral phi_i phi_j r
double ReactStiffnessElement(int i, int j);      // integral phi_i' phi_j' r
double ReactSedimentationElement(int i, int j);  // integral phi_i' phi_j r^2
double ReactFrameMotionElement(int i, int j);    // -integral phi_i phi_j' w r
double TripleMassElement(int i, int j, int k);
double TripleStiffnessElement(int i, int j, int k);
double TripleSedimentationElement(int i, int j, int k);
double TripleFrameMotionElement(int i, int j, int k);
double TripleDiffusionElement(int i, int j, int k);  // i and j carry the derivatives, k the coefficient
