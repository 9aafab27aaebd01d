#pragma once

class ScanSetView;
// The van Holde-Weischet analysis: every boundary (scan) is cut into N fractions of equal signal
// increment between the baseline and its plateau, each fraction's mean radius gives an apparent
// sedimentation coefficient s* = ln(R / r_ref) / (omega^2 t), and each fraction's s* is
// extrapolated linearly against 1/sqrt(t) to infinite time, where diffusion no longer spreads the
// boundary.  The intercepts with the boundary fractions j / (N + 1) form the integral
// distribution G(s) (pMCDGrid, pMCDValues); a staircase rebuilt from the lines is the scans' fit.
//
// r_ref is the meniscus for sedimentation and the bottom for flotation (bVhwFlotation), whose s*
// are negative; omega is that of scan 1.  Scans are taken by index.  The loaded scans are only
// read; the analysis arrays (boundary_analysis.h) stay allocated after a run.
//
// Thread: GUI thread.

// The Run of the mode.  False without a result: no scans; "set Meniscus and Bottom first"; a single
// scan ("at least two scans are needed for the van Holde-Weischet analysis"); the arrays not
// allocated; empty fractions down to fewer than 5 fractions (no message).  A resolution lowered to
// avoid empty fractions stays lowered in xMCDResolution and is reported.
bool RunVanHoldeWeischet(const ScanSetView& scans);

// The mean signal over w cm at the cleared end of the last scan in time order (from the first fit
// point outward for sedimentation, from the last inward for flotation).
float VhwBaseline(const ScanSetView& scans, float w);
// pScanPlateau[i]: the mean signal over w cm at the plateau end of scan i's fit range, minus
// xBaseline.
void VhwPlateaus(const ScanSetView& scans, float w);
// ppFractionRadius[i][j]: the mean radius of scan i's fit-range points in fraction j's band
// [(j - 0.5) h, (j + 0.5) h] above xBaseline, h = pScanPlateau[i] / (N + 1), a point going to the
// first band it lies in.  An empty first band takes the first (flotation: last) fit point's
// radius; any other empty band gives false.  N = nVhwFractions.
bool DivideBoundaryFractions(const ScanSetView& scans);
// ppFractionWork[i][j]: the apparent s (S) of fraction j in scan i, with the time the scanner
// needs from the meniscus to the fraction added while the scan-time correction is on.
void VhwApparentS(const ScanSetView& scans);
// pFractionIntercept, pFractionSlope: each fraction's s* against 1/sqrt(t) over all scans.
void ExtrapolateVhwFractions(const ScanSetView& scans);
// The staircase fit of every scan from the extrapolation lines, then CalculateRmsd.
void VhwBoundaryModel(const ScanSetView& scans);
