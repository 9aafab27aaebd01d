#pragma once
// The Faxen approximation of a sedimentation boundary: the closed-form c(r, t) of a species that
// sediments and diffuses in a sector-shaped cell far from the bottom, used instead of a Lamm
// solution while the Faxen mode is on.  With its single-precision complementary error function.
//
// Thread: GUI thread (reads the data kind and the radial-resolution options).

// erfc(x) by the Chebyshev fit of fractional error below 1.2e-7: z = |x|, t = 1/(1 + z/2),
// erfc = t exp(-z^2 - 1.26551223 + t (1.00002368 + t (0.37409196 + ... + t 0.17087277))), and
// 2 - erfc for x < 0.  Computed in double, the result in single precision.
float ErfcCheb(float x);

// Writes the boundary c(r, t) at radii r[1..n] (cm) into out[1..n]: loading c0, time t (s),
// sOmega2 = s omega^2 (1/s, s in seconds), D (cm^2/s), meniscus m (cm).  With tau = 2 sOmega2 t,
// dilution exp(-tau), eps = 2 D / (sOmega2 m^2) and x = 2 ln(r/m):
//   out = c0/2 dilution ErfcCheb((tau - x) / (2 sqrt(eps tau))).
// Absorbance data (not intensity data) with simulated radial resolution are then averaged over
// xRadialConvolutionRange (detection_transforms.h).
void SimulateFaxen(float c0, double t, const float* r, float* out, int n, float sOmega2, float D, float m,
                   bool absorbanceOptics);
