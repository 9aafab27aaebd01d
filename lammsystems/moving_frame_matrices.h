#pragma once
// The finite-element matrices of the global moving-frame solver (moving_frame_solver.h) and of the
// concentration-dependent solvers that share its frame.
//
// The frame's nodes x_1 < ... < x_n (cm) are in pLammFEWork[1..nLammGrid]; the interior nodes sit
// at r_i = x_i E(t), E(t) = exp(k (t - t0)), k = xFrameRate, while the meniscus and the bottom stay
// in place, so that during a step x_1 = Meniscus/E and x_n = Bottom/E (between steps x_1 =
// Meniscus, x_n = Bottom).  In these coordinates the Lamm equation reads
//     M dc/dt = -(D/E^2) K c - C c,   C = k F - omega^2 s S,
// with, for the linear hat functions phi_i of the frame nodes,
//     M_ij = integral x phi_i phi_j             (MassElement)
//     K_ij = integral x phi_i' phi_j'           (StiffnessElement)
//     S_ij = integral x^2 phi_i' phi_j          (SedimentationElement, derivative on the row)
//     F_ij = -(1/k) integral x phi_i v phi_j'   (FrameMotionElement; v = k sum_(l=2..n-1) x_l phi_l,
//                                                 the velocity of the moving nodes)
//     G_ij = F_ij - S_ij                        (FrameNetConvectionElement: the frame moving with the
//                                                 species' own s, k = omega^2 s)
//     w_i  = integral x phi_i                   (NodeWeight)
// all exact (lamm/sector_integrals.h, which the solver object's moving-hat engine uses too).  An
// element routine takes (row i, column j) and gives 0 when i or j lies outside 1..n or
// |i - j| > 1.
//
// With the bottom's back-diffusion shut off (bBackDiffusionNegligible) and a homogeneous solvent,
// the flux through the bottom leaves the column: K_(n,n-1) += x_n/h_n and K_nn -= x_n/h_n (the
// last stiffness row becomes (1/2, -1/2)), S_nn -= x_n^2, G_nn += x_n^2.  In an inhomogeneous
// solvent (bInhomogeneousSolvent) K and S take the local factors on the frame nodes
// (DiffusionIntegralVarCoef, SedimentationIntegralVarCoef of static_grid_integrals.h) and no
// outflow term.
//
// Bands (row i holds the entries (i, i-1), (i, i), (i, i+1); (1, 0) and (n, n+1) are 0): M in
// pLammMassSub/Diag/Super, the stiffness K, the sedimentation B = xSedRate S and the net
// convection C in the moving-frame block (MovingFrameStiffness() ... below).  Interior rows never
// change within a solution; only the eight end entries (1,1), (1,2), (2,1), (2,2), (n-1,n-1),
// (n-1,n), (n,n-1), (n,n) follow the fixed meniscus and bottom.
//
// Reads xSedRate, xFrameRate (lammsystems/globals.h), FrameMovesWithSpecies(), bBackDiffusionNegligible,
// bAccelerating, bInhomogeneousSolvent, bApparentVbar.  Thread: GUI thread.

#include "lamm/band_solves.h"
#include "lamm/frame_reestablishment.h"

// ---- Element routines ---------------------------------------------------------------------------
double MassElement(int i, int j);
double StiffnessElement(int i, int j);
double SedimentationElement(int i, int j);
double FrameMotionElement(int i, int j);
double FrameNetConvectionElement(int i, int j);
double NodeWeight(int i);

// ---- Bands of the moving-frame block (null without the block) ---------------------------------
BandTriple MovingFrameStiffness();
BandTriple MovingFrameSedimentation();
BandTriple MovingFrameConvection();
BandTriple MovingFrameMass();
// The whole-period propagator: its implicit matrix with its elimination factors and pivots; its
// explicit matrix is pLammRightSub/Diag/Super.  A step of any other length forms its implicit side
// in pLammLeftSub/Diag/Super and its explicit side in pLammTransportSub/Diag/Super.
BandTriple MovingFramePeriodImplicit();
double* MovingFramePeriodGamma();
double* MovingFramePeriodPivot();

// The eight end entries of M, K, B (= xSedRate S) and C, in the order (1,1), (1,2), (2,1), (2,2),
// (n-1,n-1), (n-1,n), (n,n-1), (n,n), and of dM/dt, the rate at which the mass entries change as
// the fixed ends move through the frame (x_1 = m/E, x_n = b/E: dx/dt = -k x); the interior mass
// entries do not change.
struct FrameEndEntries {
  double mass[8], stiffness[8], sedimentation[8], convection[8], massRate[8];
};
// Row and column of end entry e (0..7) on n nodes.
void FrameEndEntry(int e, int n, int* row, int* column);
// The entries at the end of the step, set by EndElementMatricesAt and RebuildSpeedMatrices, and
// those at its start, set by EndElementMatricesNow.
FrameEndEntries& FrameEndOfStepEntries();
FrameEndEntries& FrameStartOfStepEntries();
// dM_ij/dt (1/s) for the current nodes (0 for the interior and outside the band).
double MassRateElement(int i, int j);

// Weights of the re-established grid (x_1 = m, x_n = b; lamm/frame_reestablishment.h), fixed for the
// whole solution.
const FrameEndWeights& MovingFrameEndWeights();

// ---- Assembly -----------------------------------------------------------------------------------
// Once per solution: the frame (BuildMovingFrameGrid, moving_frame_solver.h), then every row of
// K, B, M and C (C = xSedRate G for a frame that moves with the species, FrameMovesWithSpecies,
// in a homogeneous solvent, else xFrameRate F - B)
// and the fixed end weights.
void BuildMovingFrameMatrices();
// After a change of xCurrentRpm (or, with bApparentVbar, of the local factors): xSedRate anew,
// every row of B and C = k F - B (with bApparentVbar also K), and the end-of-step entries of B and
// C from the current geometry.
void RebuildSpeedMatrices();
// The eight end entries of M, K, B and C for the current nodes, written into the bands (C as
// xSedRate G with a frame that moves with the species, the rotor at speed and a homogeneous solvent, else k F
// - B), and with dM/dt into FrameStartOfStepEntries().
void EndElementMatricesNow();
// The same entries for the frame tau seconds after its start (x_1 = m/E, x_n = b/E, E =
// exp(k tau)) into FrameEndOfStepEntries(); the end nodes are then put back.
void EndElementMatricesAt(double tau);
