#pragma once
// The boundary of a species that sediments without diffusion: a step at the radius the meniscus
// has moved to, with the radial dilution of the plateau.  It is the kernel of the ls-g*(s) grid
// points, the discrete evaluation's non-diffusing species and the ls-g*(s) extrapolation.
//
// Thread: GUI thread (reads the globals below).

// Writes into out[1..count] the signal at radii r[1..count] (cm, ascending) of a non-diffusing
// boundary of loading signal c0 at time t (s).  The rate k = xStepBoundaryRate (1/s: s·ω²·1e-13
// with s in S; for ls-g*(v) the velocity in cm/s) is set by the caller.
//   ls-g*(v) (bElectrophoresisLsG): boundary at Meniscus + k t, plateau c0, filled beyond it.
//   k > 0: boundary at m e^(kt), plateau c0 e^(-2kt), filled at and beyond it.
//   k <= 0 (flotation): boundary at Bottom e^(kt), filled at and inside it.
//   zone centrifugation: filled on [rb, e), e = (Meniscus + xZoneParam) e^(kt).
// With the scan-time correction (bSimulateTimeResolution and xScannerSpeed > 0, cm/min) each
// boundary is placed at the time the scanner reaches it from the meniscus and the plateau falls
// as e^(-2k(r - m)/v_s) with v_s the scanner speed in cm/s.
// In a compressible solvent (bInhomogeneousSolvent with bCompressibleSolvent) the boundary and
// plateau follow the closed-form characteristics of s(r) that falls with the pressure (species
// s xCurrentS, rotor speed of scan nScans); radii the boundary has not reached, and every radius
// when it has passed the last one, get 0.
// Profiles made for absorbance scans (absorbanceOptics; not intensity data) with simulated radial
// resolution are then averaged over xRadialConvolutionRange (AverageOverRadialResolution).
void CalculateStepBoundary(float c0, double t, const float* r, float* out, int count, bool absorbanceOptics);
