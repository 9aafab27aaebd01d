#pragma once
// Prior probabilities of the regularization: the reference distribution on the grid that the
// Tikhonov penalty divides by and the maximum entropy measures against, and for the c(s,f/f0)
// models the weights of the f/f0 direction of the penalty.
//
// The prior's state lives in distrib/globals.h ("Prior probabilities"): the file prior in use and
// the remembered one, the stored prior curve, the peak table and the f/f0 Gaussians.  The user
// defines it through the prior dialog and the two prior commands of the main window; the grid
// set-up turns it into the arrays pMCDPriorAbscissa, pMCDPrior and pMCDff0Aux here.
//
// Units: the prior abscissa is s in S for the s-type models (light scattering: log10 Rh), the
// second grid abscissa (M in g/mol, D) for the others.  All arrays are 1-based.
//
// Thread: GUI thread.

#include <string>

// Builds the prior arrays of the current grid (does nothing while they do not exist):
//  - the abscissa pMCDPriorAbscissa: pMCDGrid for the s-type models, light scattering in Rh and
//    the boundary analyses; pMCDGridAlt for every other model;
//  - while bUsePriorProbabilities is set, pMCDPrior from the first source that applies: the file
//    prior in use (two columns, abscissa and value, interpolated onto the abscissa; a file that
//    cannot be read shows its reader's message, then "Could Not Open MaxEnt Prior File" outside
//    batch fits, switches the prior off and leaves pMCDPrior as it was); the stored prior curve
//    while bPriorFromDiscreteSpecies or bBoundaryPriorImported is set; otherwise 0.001 plus the
//    usable entries of the peak table (a Gaussian A exp(-(L - x)^2 / w^2) / (1.772 w), a delta
//    peak A split centroid-true over its two neighbouring grid points, h = A / (x(k+1) - x(k)));
//    a file or curve with fewer than 5 points, or off the grid, leaves pMCDPrior as it was;
//  - for c(s,f/f0) with bUseFf0Prior, pMCDff0Aux = 0.001 plus the usable f/f0 Gaussians
//    E exp(-(L - f)^2 / hw^2) / (1.772 hw) over pMCDff0Grid (single precision).
// Returns true.
bool ReadMaxEntPriorFile();

// ---- The prior's tables ---------------------------------------------------------------------

// Entry k (1..10) of the peak table is usable when its location is not 0, its width not -1 and
// its amplitude not 0.  Clearing writes 0, -1, 0; freeing sets the width to -1.
bool PriorPeakUsable(int k);
void ClearPriorPeak(int k);
// Every entry whose amplitude is not positive becomes free.
void FreeNonPositivePriorPeaks();
// Entry k of the f/f0 Gaussians is usable when location, half-width and enhancement are all
// non-zero; clearing writes zeros.
bool Ff0PriorUsable(int k);
void ClearFf0Prior(int k);

// The file prior: put aside (szPriorFileName emptied, the remembered file kept), chosen (in use
// and remembered), or the remembered one taken into use again (nothing when none was chosen).
void PutPriorFileAside();
void ChoosePriorFile(const std::string& path);
void TakeRememberedPriorFileIntoUse();

// The stored prior curve: replaced by n points (zero-filled) or released.
void ReplacePriorCurve(int n);
void ReleasePriorCurve();

// ---- Delta peaks on a grid ------------------------------------------------------------------

// A delta peak of area A at L stands on the grid as two values at the grid points k and k+1 that
// bracket it (x(k) <= L < x(k+1), searched upward from start, k at most n - 2), chosen so that
// the tent through (x(k-1), 0), (x(k), h + r), (x(k+1), h - r), (x(k+2), 0) has its centroid at
// L: 2h and 0 when L = x(k), otherwise r from a root search in [-h, h] (tolerance 1e-4; when it
// fails it reports and r is 0).  No interval, or k = 1: nothing (k = 0).
enum class DeltaHeight {
  Interval,  // h = A / (x(k+1) - x(k))
  Tent,      // h = 2A / ((x(k+1) - x(k-1)) + (x(k+2) - x(k))): the tent's area is A when r = 0
};
struct DeltaSplit {
  int k = 0;  // 0: no interval
  double atK = 0, atK1 = 0;
};
// In double precision (the prior set-up).
DeltaSplit SplitDeltaPeak(const double* x, int n, double L, double A, int start, DeltaHeight height);
// The tent abscissae, h and r in single precision (the discrete species and the boundary import).
DeltaSplit SplitDeltaPeakSingle(const float* x, int n, float L, float A, int start, DeltaHeight height);
// The root-search function of the split: the centroid of the tent with heights h + r and h - r
// less L (L when the tent has no area).  Reads the split's module state, set by the split.
double DeltaCentroidObjective(double r);

// ---- Boundary-table prior -------------------------------------------------------------------

// Reads the file prior in use (szPriorFileName) as a boundary table: lines 1..N-2 a boundary
// curve (s, value) by decreasing s, line N-1 a discrete species (S1, A1), line N the boundary
// component as a whole (S2, A2).  On the prior abscissa x (n points) the species is split at S1;
// the grid points inside the curve's range take the curve (interpolated), or, when none lies
// inside, the whole boundary is split at S2; pMCDPrior gets these values (0 elsewhere) and the
// stored curve the same plus 0.01 A2.  Refused with an error box and false: before the c(s) grid
// exists, for a model other than the c(s) kind (2-D, ls-g*(s), boundary analyses), a file that
// cannot be read or has fewer than three lines ("Could Not Open MaxEnt Prior File"), a curve
// outside x(3)..x(n-2) or a split point outside the grid; pMCDPrior and the stored curve are then
// left as they were.
bool ImportBoundaryPrior();
