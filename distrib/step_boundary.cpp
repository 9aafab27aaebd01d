/*
 * Evaluates a sharp moving boundary in closed form at a list of radii. CalculateStepBoundary picks
 * one of two solvers, for an ordinary or a compressible solvent, and may then smooth the profile
 * over radius. Rate, cell limits, scanner and optics settings are read from globals, so they must
 * be set before the call. Arrays are 1-based.
 */
#include "distrib/step_boundary.h"

#include <cmath>
#include <vector>

#include "distrib/globals.h"
#include "fit/detection_transforms.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/interpolation.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

bool ScanTimeCorrection() { return xScannerSpeed > 0 && bSimulateTimeResolution; }

void OrdinarySolvent(float c0, double t, const float* r, float* out, int count) {
  const double m = Meniscus, b = Bottom, k = xStepBoundaryRate;
  const bool corrected = ScanTimeCorrection();
  const double vs = xScannerSpeed / 60.0;  // cm/s
  double rb, c, e = 0;
  if (bElectrophoresisLsG) {
    rb = corrected ? m + k * (t + k * t / vs) : m + k * t;
    c = c0;
  } else if (k > 0) {
    // u is the scanner's travel time from the meniscus to where the boundary stands at t, taken in
    // one step without iterating. With m = 6, kt = 0.1 and 6 cm/min (vs = 0.1): (6.631 - 6) / 0.1
    // = 6.31 s.
    const double u = corrected ? (m * std::exp(k * t) - m) / vs : 0.0;
    rb = m * std::exp(k * (t + u));
    c = c0 * std::exp(-2 * k * (t + u));
  } else {
    // A rate of 0 also lands here: rb is then Bottom, so without a zone each radius up to it gets
    // c0.
    const double u = corrected ? (b * std::exp(k * t) - m) / vs : 0.0;
    rb = b * std::exp(k * (t + u));
    c = c0 * std::exp(-2 * k * (t + u));
  }
  const bool zone = bZoneCentrifugation != 0;
  if (zone) {
    const double edge = m + xZoneParam;
    const double u2 = corrected ? (edge * std::exp(k * t) - m) / vs : 0.0;
    e = edge * std::exp(k * (t + u2));
  }
  for (int j = 1; j <= count; ++j) {
    const double x = r[j];
    bool filled;
    if (zone)
      filled = rb <= x && x < e;
    else if (k > 0 || bElectrophoresisLsG)
      filled = x >= rb;
    else
      filled = x <= rb;
    double value = 0;
    if (filled) value = corrected ? c * std::exp(-2 * k * (x - m) / vs) : c;
    out[j] = static_cast<float>(value);
  }
}

// The characteristics of a compressible solvent in closed form (lengths in m inside, cm outside).
void CompressibleSolvent(float c0, double t, const float* r, float* out, int count) {
  const ScanSetView scans = LoadedScans();
  // Zeroed first, because the early returns below leave out as it stands.
  for (int j = 1; j <= count; ++j) out[j] = 0;
  if (count < 1 || nScans < 1 || !scans.HasHeaders()) return;
  const double m = Meniscus, k = xStepBoundaryRate;
  double tau = t;
  if (ScanTimeCorrection()) tau += (m * std::exp(k * t) - m) / (xScannerSpeed / 60.0);
  const double beta = 1e-6 * xCompressibility;
  const double rho = 1000.0 * xSolventDensity1atm;
  const double v = 0.001 * VBAR;
  const double sPrime = LammRun().xCurrentS * 1e-13 / xSolventRelViscosity *
                        (1 - VBAR * xSolventDensity1atm) / (1 - VBAR * STANDARDDENSITY);
  const double omega = scans.Header(nScans).fRpm * PI / 30.0;
  const double w2 = omega * omega;
  const double r0 = 0.01 * m;
  const double C = 1 - v * rho;
  const double A = w2 * sPrime / C;
  // With density rho (1 + beta P) and pressure P = rho w2 (x^2 - r0^2) / 2, the buoyancy term 1 -
  // v rho (1 + beta P) becomes P0 - B x^2.
  const double B = 0.5 * beta * rho * rho * v * w2;
  const double P0 = B * r0 * r0 + C;
  const double E = std::exp(2 * A * tau * P0);
  // Q comes from solving dx/dt = A x (P0 - B x^2). At tau = 0, E = 1 and Q = P0, so reached
  // returns the start radius in cm and the signal stays c0.
  auto Q = [&](double x) { return E * B * x * x + B * r0 * r0 - B * x * x + C; };
  auto reached = [&](double x) { return 100 * x * std::sqrt(P0) / std::sqrt(Q(x) / E); };
  const double rb = reached(r0);
  // The curve of the start radii that have not moved past the last radius (and the first that has).
  std::vector<float> curveR(1), curveC(1);
  bool beyond = false;
  for (int j = 1; j <= count && !beyond; ++j) {
    const double x = 0.01 * r[j];
    const double q = Q(x);
    const double R = reached(x);
    curveR.push_back(static_cast<float>(R));
    curveC.push_back(static_cast<float>(c0 * q * q / (P0 * P0 * E)));
    beyond = R > r[count] + 0.001;
  }
  if (!beyond) return;
  int first = 1;
  while (first <= count && r[first] < rb) ++first;
  if (first > count) return;
  // The shifted pointers make element 1 the first filled radius: count 5 and first 3 pass three
  // points starting at r[3]. Slot 0 of the curve is padding, hence size - 1.
  InterpolateCurve(count - first + 1, r + first - 1, out + first - 1, static_cast<int>(curveR.size()) - 1,
                   curveR.data(), curveC.data());
}

}  // namespace

void CalculateStepBoundary(float c0, double t, const float* r, float* out, int count, bool absorbanceOptics) {
  if (count < 1 || !r || !out) return;
  if (bInhomogeneousSolvent && bCompressibleSolvent)
    CompressibleSolvent(c0, t, r, out, count);
  else
    OrdinarySolvent(c0, t, r, out, count);
  if (absorbanceOptics && !bIntensityData && bSimulateRadialResolution)
    AverageOverRadialResolution(count, xRadialConvolutionRange, r, out);
}
