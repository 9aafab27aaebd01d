/*
 * Judges from a species' equilibrium profile whether its grid may ignore back-diffusion; both
 * shorter overloads end in the four-argument one, the first filling in the stored option, the
 * second the loaded scans.
 */
#include "fit/back_diffusion.h"

#include <cmath>

#include "lamm/globals.h"
#include "numerics/globals.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

bool CanShutOffBackDiffusion(const ScanSetView& scans, double s, double D) {
  return CanShutOffBackDiffusion(scans, s, D, bShutOffBackDiffusion != 0);
}

bool CanShutOffBackDiffusion(double s, double D, bool shutOffOption) {
  return CanShutOffBackDiffusion(LoadedScans(), s, D, shutOffOption);
}

bool CanShutOffBackDiffusion(const ScanSetView& scans, double s, double D, bool shutOffOption) {
  // Written as !(s > 0) so that a NaN is refused along with zero and negative values.
  if (!shutOffOption || !(s > 0) || !(D > 0)) return false;
  if (scans.Count() < 1 || !scans.HasHeaders() || !scans.HasOrder()) return false;
  const ScanHeader& last = scans.Header(scans.ByTime(scans.Count()));
  const double T = last.fTemperature + 273.15;
  const double omega = last.fRpm * 2 * PI / 60;
  const double buoyantMass = 1e-13 * s * T * RGAS / D;
  const double sigma = buoyantMass * omega * omega / (T * (2 * RGAS_EQUILIBRIUM));
  if (sigma > 100) return true;
  const double m = Meniscus, b = Bottom, rR = FitRightLim;
  // q is the integral of r exp(sigma (r^2 - rR^2)) from m to b; that profile is 1 at rR, so
  // dividing the loading's integral by q gives c(rR)/c0.
  const double q = (std::exp(sigma * (b * b - rR * rR)) - std::exp(sigma * (m * m - rR * rR))) / (2 * sigma);
  const double relative = ((b * b - m * m) / 2) / q;
  return relative < xBackDiffusionThreshold;
}
