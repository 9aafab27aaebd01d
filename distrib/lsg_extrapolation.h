#pragma once
// The ls-g*(s) extrapolation: diffusion taken out of apparent sedimentation coefficients the van
// Holde-Weischet way, but on least-squares g*(s) distributions instead of raw boundaries.
//
// The scans (in time order) are cut into sets of m scans (consecutive blocks, or a window sliding
// by one scan: LayOutScanSets).  For each set an ls-g*(s) distribution is computed: a Tikhonov-
// regularized superposition of non-diffusing step boundaries on the s grid (MCDsmin..MCDsmax,
// nMCDGridPoints points), with the systematic noise of the model's options eliminated over the
// set's scans only, regularized with the set's own degrees of freedom nu = M m - n (M radii in the
// fit range, n grid points).  Grid s whose boundary lies beyond the outer fit limit at the set's
// first scan get zero; the distribution is normalized to area = its total amplitude and cut into K
// (nBoundaryFractions) fractions of equal area.  Each fraction's s, against 1/sqrt of the sets'
// mean times, is fitted by a straight line; the intercepts with the cumulative amounts form the
// integral distribution G(s): pMCDGrid[j] = intercept_j, pMCDValues[j] = j xLoadingConc / (K + 1),
// grid points after K repeating the K-th pair.  The scans' fit is the model of K moving step
// boundaries of those lines (EvaluateFractionBoundaryModel), optionally refined line by line by
// simplex fits (bFitBoundaryFractions).
//
// The loaded scans are only read.  Thread: GUI thread; a key press (KeyWasPressed) sets bAbortFit,
// which ends the sets and the refinement.

#include "distrib/tikhonov.h"
#include "scandata/scan_set_view.h"

// The whole analysis (the Run of the mode).  False when it did not run (no scans; "set Meniscus and
// Bottom first"; fewer than two sets: "at least two sets of scans are needed for the
// extrapolation (%d scans, %d scans per set)"; the grid refused; the arrays not allocated) or was
// stopped.  bFitAvailable is set only on success.
//
// The settings are one value read once from the stored state (LsgExtrapolationSettingsFromGlobals)
// after the unpacking of the fit entries; the form without them unpacks and reads them, the form
// with them computes with them alone.  Results: the set distributions, the fractions' lines, the
// boundary model and its fit, nMCDGridPoints = gridPoints and nBoundaryFractions = the fractions
// used (at most the grid points), which the analysis plot and the tables read, bLsGStar and, with
// the analysis plot, bShowAnalysisPlot.
struct LsgExtrapolationSettings {
  RegularizationRequest regularization{0.68f, false};  // P of every set's regularization (entry 2)
  ScanSetView scans;                                   // the loaded scans, in time order
  bool absorbanceOptics = false;                       // they are absorbance data (bAbsorbanceData)
  int scansPerSet = 2;                                 // m (nScansPerSet)
  bool separateSets = true;   // consecutive blocks, else a window sliding by one scan (bSeparateScanSets)
  int gridPoints = 100;       // n of the s grid (xMCDResolution)
  int fractions = 20;         // K (nBoundaryFractions)
  bool fitFractions = false;  // refine the lines by fits of the scans (bFitBoundaryFractions)
  bool analysisPlot = false;  // make the analysis plot (bWantAnalysisPlot)
};
LsgExtrapolationSettings LsgExtrapolationSettingsFromGlobals();
bool RunLsgExtrapolation(const LsgExtrapolationSettings& settings);
bool RunLsgExtrapolation();

// The normalized ls-g*(s) of the scans at time-order positions first..last into pMCDValues.  False
// when stopped (bAbortFit) or when the normal equations could not be built.
// The boundaries are detected as absorbance scans when absorbanceOptics.
bool ComputeSetLsgDistribution(int first, int last, const RegularizationRequest& regularization,
                               const ScanSetView& scans, bool absorbanceOptics);
// At the stored level, of the loaded scans.
bool ComputeSetLsgDistribution(int first, int last);

// Cuts the set distribution in pMCDValues (over pMCDGrid) into K fractions of equal area: row
// `set` of setFractionS[1..][1..K] gets the s at which the cumulative area reaches the centre of
// each fraction.  Returns the distribution's area.
float LocateAreaFractions(int set, float** setFractionS, int K);

// The rmsd of the model of K = nAnalysisFractions step boundaries moving along the lines
// s_j(t) = intercepts[j] + slopes[j] / sqrt(t) (arrays 1..K), each of amplitude xLoadingConc / K
// with radial dilution, its loading and the noise of the model's options solved linearly; the
// scans' fit (ppScanFit) shows it; xLoadingConc becomes the fitted loading.  Fills ppFractionWork
// (omega^2 integral, the logarithmic position) and ppModelFractionRadius per scan and fraction.
float EvaluateFractionBoundaryModel(const ScanSetView& scans, const float* slopes, const float* intercepts);

// Refines every fraction's line (pFractionIntercept, pFractionSlope) by simplex fits of the scans,
// one fraction at a time, two passes.  True (the lines so far are kept after a stop).
bool FitLsgExtrapolation(const ScanSetView& scans);

// The status lines of the extrapolation fit: counts, rmsd, loading and the runs test.
void ShowLsgExtrapolationStatus(const ScanSetView& scans);
// The short form shown at each new best point of a simplex run (value: its rmsd).
void ShowExtrapolationFitStatus(float value);
