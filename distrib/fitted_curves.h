#pragma once
// The systematic noise and the fitted curves of a solved distribution: from the solution x
// (pMCDSolution) and the means that the assembly left in the normal-equation block (normal_
// equations.h), the TI noise t(r) on every radius of the common grid (pTINoise), the RI noise u(j)
// of every scan (pRINoise), the baseline (xBaseline, fit-vector entry 15) and the fitted curve of
// every scan on the scan's own radii (ppScanFit, all points, also outside the fit range).
//
// Thread: GUI thread.

#include "distrib/normal_equations.h"
#include "scandata/scan_set_view.h"

// For the noise model of the options (SelectedNoiseModel(noise); the form without arguments: of
// the stored options, on the loaded scans): TI and RI: baseline 0,
// t(r) = ybar(.,r) - ybar - sum_i x_i (Kbar_i(.,r) - Kbar_i), u(j) = ybar(j,.) - sum_i x_i Kbar_i(j,.);
// TI: u = 0, t(r) = ybar(.,r) - sum_i x_i Kbar_i(.,r); RI: t = 0, u(j) = ybar(j,.) - sum_i x_i
// Kbar_i(j,.); baseline option: xBaseline = ybar - sum_i x_i Kbar_i; none: xBaseline as it is.
// Fit of scan j = t (interpolated onto its radii) or xBaseline, + u(j), + sum_i x_i K_i(j)
// interpolated onto its radii.  In the fixed-component form (bMCDFirstFixed) the sums run over
// i = 2..n and the first kernel enters every fit with weight 1.  Last, the fit reaches both
// versions of the nonlinear detection (TransformModelNonlinearDetection).  Returns 0, or -1 when
// no solved system exists.
int CalculateppAFit(const NeqSettings& noise, const ScanSetView& scans);
int CalculateppAFit();

// The light-scattering time course: xBaseline = ybar - sum_i x_i Kbar_i (fit-vector entry 15) and
// the fits of the scans nContiFirstScan..nContiLastScan.
void CalculateScanRangeFit();
