/*
 * Evaluates a moving, spreading boundary in closed form, radius by radius: ErfcCheb gives the
 * shape of the step, and an optional pass then averages the finished curve over the optical
 * resolution.
 */
#include "fit/faxen_boundary.h"

#include <cmath>

#include "fit/detection_transforms.h"
#include "lamm/globals.h"
#include "scandata/globals.h"

float ErfcCheb(float x) {
  // In double: the exponent reaches -17 on [-4, 4], where single precision alone would lose six
  // digits of the fit's seven.
  const double z = std::fabs(static_cast<double>(x));
  const double t = 1.0 / (1.0 + 0.5 * z);
  const double poly =
      -z * z - 1.26551223 +
      t * (1.00002368 +
           t * (0.37409196 +
                t * (0.09678418 +
                     t * (-0.18628806 +
                          t * (0.27886807 +
                               t * (-1.13520398 + t * (1.48851587 + t * (-0.82215223 + t * 0.17087277))))))));
  const double erfc = t * std::exp(poly);
  return static_cast<float>(x >= 0 ? erfc : 2.0 - erfc);
}

void SimulateFaxen(float c0, double t, const float* r, float* out, int n, float sOmega2, float D, float m,
                   bool absorbanceOptics) {
  if (n < 1 || !r || !out) return;
  const double tau = 2.0 * sOmega2 * t;
  const double dilution = std::exp(-tau);
  const double eps = 2.0 * D / (static_cast<double>(sOmega2) * m * m);
  // eps * tau reduces to 4 D t / m^2, so the width is 4 sqrt(D t) / m, whatever the sedimentation
  // rate.
  const double width = 2.0 * std::sqrt(eps * tau);
  for (int i = 1; i <= n; ++i) {
    const double x = 2.0 * std::log(r[i] / static_cast<double>(m));
    // At x = tau, that is r = m exp(sOmega2 t), erfc is 1 and the signal is half the diluted
    // plateau; far outside it erfc nears 2, giving c0 * dilution.
    out[i] = static_cast<float>(0.5 * c0 * dilution * ErfcCheb(static_cast<float>((tau - x) / width)));
  }
  if (absorbanceOptics && !bIntensityData && bSimulateRadialResolution)
    AverageOverRadialResolution(n, xRadialConvolutionRange, r, out);
}
