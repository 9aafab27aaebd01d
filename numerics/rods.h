#pragma once
// Sedimentation of rigid rods and worm-like chains, and the inversions M(s) that the c(s) models
// for linear rods and for worm-like chains use to give every s of their grid a molar mass.  The
// continuous-distribution code, the export of peaks and the read-outs of the distribution pane
// call the inversions; the worm-like-chain model writes its M(s) pairs at the end of a run.
//
// Units: M in g/mol, s in S, mass per length in g/mol per nm, lengths in nm.  The relations read
// the solvent globals (VBAR, VBARRHO, RELVISCOSITY) and the shape globals of numerics/globals.h:
// xRodMassPerLength, xRodTargetS, xWlcCrossSection, xWlcPersistenceLength, xWlcMonomerMw,
// xWlcHydration, xWlcTargetS, bWlcBracketWarning.
//
// Threads: the inversions pass their target through globals to the root finders: GUI thread only.

// Rigid rod of mass per length xRodMassPerLength in the current solvent.  Length L = M/ML nm,
// diameter from the dry volume M vbar / NA, axial ratio p = L/d.  p < 1: the compact sphere of M.
// Otherwise s = (ln p + gamma) ML (1 - VBARRHO) / (3 pi eta NA) with the end correction
// gamma = 0.312 + 0.561/p + 0.1/p^2 below p = 10 and 0.386 from p = 10 on.  0 for M <= 1 or
// ML <= 1.
double SFromMLinearRod(double mass);
double LinearRodSResidual(double mass);  // SFromMLinearRod(M) - xRodTargetS
// M of the rod of mass per length massPerLength with sedimentation coefficient s (to 1 g/mol).
// Stores s in xRodTargetS and massPerLength in xRodMassPerLength.  Guards (box, 0):
// "VBAR <= 0 in function CalculateMofSforLinearRod",
// "STANDARDVISCOSITY*RELVISCOSITY <= 0 in function CalculateMofSforLinearRod",
// "mass per length <= 1 in function CalculateMofSforLinearRod" (such a rod does not sediment).
// s <= 0: 0, without a box.  An s that no rod below kMaxRodMass reaches (thin rods at high s)
// returns the first doubled bracket above kMaxRodMass, without a box.
inline constexpr double kMaxRodMass = 1e20;  // g/mol
double CalculateMofSforLinearRod(double s, double massPerLength);

// Worm-like cylinder (Yamakawa and Fujii) of molar mass M built from monomers of xWlcMonomerMw
// with cross-section xWlcCrossSection, persistence length xWlcPersistenceLength and hydration
// xWlcHydration; s in the current solvent.  0 below one monomer.  Contour lengths below a tenth
// of the Kuhn length are rigid rods: xRodMassPerLength is then set to the chain's mass per length.
float SFromMWormLikeChain(float mass);
float WormChainSResidual(float mass);  // xWlcTargetS - SFromMWormLikeChain(M)
// M of the chain with sedimentation coefficient s: the compact-sphere mass when that is below one
// monomer; the last lower bracket when it falls below one monomer; the last upper bracket beyond
// 1e20 g/mol; otherwise the root to 0.001 s.  Sets bWlcBracketWarning.
float CalculateMofSforWormLikeChain(float s);
// Writes the M(s) pairs of a worm-like-chain grid: per grid point i = 1..n one line
// "\t%f\t%f" with s20,w (grid[i] converted as S20wFromS does) and
// (1 - VBAR rho0) / (1 - VBARRHO) gridM[i] / 1000.  grid and gridM are 1-based (pMCDGrid,
// pMCDGridM of the distributions).  The file is szWormChainMofsFile, or
// platform::ProgramFolder() + "~WormChain_mofs.dat" while that is empty.
// Returns false after "\n\aAttention: could not open %s" when the file cannot be made.
bool WriteWormChainMofS(const float* grid, const float* gridM, int n);
