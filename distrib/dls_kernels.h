#pragma once
// The light-scattering kernels: the field autocorrelation of one species of diffusion
// coefficient D at the lags of every loaded data set (scandata's pDLSHeaders, the lags held as
// log10 s), a single exponential decay
//   K(tau) = A exp(-Gamma tau),  Gamma = 1e-4 D q^2 (s^-1, D in cm^2/s),
//   q = 4 pi n sin(theta / 2) / lambda (m^-1)
// from each set's refractive index n, angle theta (degrees) and wavelength lambda (m).  The
// cumulant model multiplies the decay of the mean D by (1 + m2 tau^2 / 2 - m3 tau^3 / 6), m2 and m3
// being the second and third cumulants of D turned into rates.  D <= 0 gives the spike A, 0, 0, ...
//
// Callers: the distribution run (conti_run.h) for every grid point of I(Rh) and I(D), and of the
// time course (CalculateDlsTimeWindowKernel); the discrete evaluation's global path for the
// discrete Stokes radii and the cumulant analysis (installed as its calculateDlsKernel routine).
// Inputs are globals: xCurrentD (cm^2/s), xDlsAmplitude, xCumulantMeanD, xCumulantMu2 ((cm^2/s)^2),
// xCumulantMu3 ((cm^2/s)^3), nCurrentKernel, nCurrentComponent, the model flags.
//
// Thread: GUI thread.

#include "scandata/scan_header.h"

// q^2 (m^-2) of a data set's optics.
double ScatteringVectorSquared(const DlsHeader& header);
// The decay rate (1/s) of D (cm^2/s) at q^2 (m^-2).
inline double DlsDecayRate(double D, double q2) { return 1e-4 * D * q2; }

// The kernel of the current D for every loaded data set:
//  - I(Rh), I(D) (bDLSIRh, bDLSID): into kernel row ppMCDKernel[nCurrentKernel][i] over the common
//    grid (pGridRadius, nGridPoints); while synthetic data are made from a distribution, over the
//    first nPoints lags of data set 1.  A set held as g(2)-1 shows the error box "no field ACF in
//    DLS distribution model" and ends the computation (that set and later ones get no kernel).
//  - discrete models with linear amplitudes (bConcentrationsByNNLS or blocalFitTimeIndepNoise): into
//    the current component's rows ppComponentGridSignal[nCurrentComponent][i] on the common grid;
//  - other discrete models: added into ppScanFit[i] at the set's own lags.
// The discrete forms take the cumulant decay when bCumulantAnalysis is set.
// Returns 0, or 1 when the computation ended on a set held as g(2)-1 (or no light-scattering set is
// loaded).
int CalculateDlsKernel();

// The kernel of the current D over the data sets nContiFirstScan..nContiLastScan (the time
// course's window) into ppMCDKernel[nCurrentKernel] on the common grid.  Polls the keyboard once
// per set (a key press sets bStopRequest).  Returns 0, or 1 on a set held as g(2)-1 (its box as
// above).
int CalculateDlsTimeWindowKernel();
