/*
 * Computes the closed-form equilibrium signal of one species for the loaded scans and puts it
 * where a fit expects its model rows. CalculateSedEqProfiles checks the input, then MakeProfile
 * reduces a scan's speed, temperature and mass to three numbers, Fill evaluates them at the radii
 * and Transform applies the detection effects in place. StoreScan picks the destination from
 * global mode flags, so the caller must set these, and the current kernel or component,
 * beforehand. Radii and rows are 1-based.
 */
#include "equilibrium/sed_eq_profiles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "distrib/globals.h"
#include "fit/detection_transforms.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lamm/lamm_engine_options.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// 2R in erg/(mol K) as the profile takes it.
constexpr double kTwoR = 1.662902e8;
// The largest exponent evaluated: beyond the cell end where the profile is largest an extreme mass
// would overflow; the stored value is capped at the largest float anyway.
constexpr double kMaxExponent = 600;

// The profile of one scan: v(r) = factor exp(a (r^2 - ref2)).
struct ScanProfile {
  // Zero marks a flat profile: at() then returns factor alone and ref2 is not used.
  double a = 0;
  double ref2 = 0;
  double factor = 0;
  double at(double r) const {
    if (a == 0) return factor;
    // exp(600) is about 4e260, so the product with an ordinary factor stays finite in double until
    // the clamp brings it into float range. Both signs are clamped because loading may be
    // negative.
    const double v = factor * std::exp(std::min(a * (r * r - ref2), kMaxExponent));
    return std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
  }
};

ScanProfile MakeProfile(double buoyantMass, double loading, double rpm, double temperatureC, double m,
                        double b) {
  const double omega = rpm * 2 * PI / 60;
  const double k = omega * omega / (kTwoR * (temperatureC + 273.15));
  ScanProfile p;
  p.a = buoyantMass * k;
  const double span = b * b - m * m;
  // At rpm 0 or zero mass the formulas below would divide 0 by 0, so the profile is flat at the
  // loading signal.
  if (p.a == 0 || !std::isfinite(p.a)) {
    p.a = 0;
    p.factor = loading;
  } else if (p.a > 0) {
    // Reference at the bottom, where e is largest: e(b) = 1, e(m) = exp(a (m^2 - b^2)).
    p.ref2 = b * b;
    // expm1 keeps the digits that 1 - exp(-x) loses when x = a span is small. For a mass of 10000
    // at 10000 rpm and 20 deg C, a is about 0.225; with m = 6 and b = 7.2, x = 3.56, which gives
    // 3.67 loading at the bottom and 0.10 loading at the meniscus.
    p.factor = loading * p.a * span / -std::expm1(-p.a * span);
  } else {
    p.ref2 = m * m;
    p.factor = loading * p.a * span / std::expm1(p.a * span);
  }
  return p;
}

void Fill(const ScanProfile& p, const float* radii, float* out, int n) {
  for (int k = 1; k <= n; ++k) out[k] = static_cast<float>(p.at(radii[k]));
}

// The magnification and the detection transforms of one finished row; absorbanceOptics says the
// scans are absorbance data.
void Transform(const float* radii, float* row, int n, bool absorbanceOptics) {
  // With a factor of 1.02 the signal 0.5 cm beyond the meniscus is multiplied by 1.01.
  if (bRadialMagGradient)
    for (int k = 1; k <= n; ++k) row[k] *= 1 + (radii[k] - Meniscus) * (xRadialMagFactor - 1);
  if (bExcitationShadow) ApplyExcitationShadow(n, radii, row);
  if (absorbanceOptics && !bIntensityData && bSimulateRadialResolution)
    AverageOverRadialResolution(n, xRadialConvolutionRange, radii, row);
  else if (bRadialConvolution)
    ConvolveRadialGaussian(n, radii, row);
}

float* KernelRow(int scan) {
  if (!ppMCDKernel || nCurrentKernel < 1 || nCurrentKernel > nKernelBlockRows || scan > nKernelBlockScans)
    return nullptr;
  return ppMCDKernel[nCurrentKernel][scan];
}

void StoreScan(const ScanProfile& p, int scan, bool absorbanceOptics) {
  const ScanSetView scans = LoadedScans();
  if (bContinuousModel) {
    float* row = KernelRow(scan);
    if (!row) return;
    const bool own = bSyntheticDistribution != 0;
    const float* radii = own ? scans.Radius(scan) : pGridRadius;
    const int n = std::min(own ? scans.Header(scan).nPoints : nGridPoints, nKernelBlockRadii);
    Fill(p, radii, row, n);
    Transform(radii, row, n, absorbanceOptics);
    return;
  }
  if (bConcentrationsByNNLS || blocalFitTimeIndepNoise) {
    const int c = LammRun().nCurrentComponent;
    if (c < 1 || c > 4 || !ppComponentGridSignal[c] || !ppComponentGridSignal[c][scan]) return;
    const int n = std::min(nGridPoints, nNoiseWorkPoints);
    Fill(p, pGridRadius, ppComponentGridSignal[c][scan], n);
    Transform(pGridRadius, ppComponentGridSignal[c][scan], n, absorbanceOptics);
    return;
  }
  if (!ppScanFit || !ppScanFit[scan]) return;
  const int n = scans.Points(scan);
  // The row is transformed apart and then added, because ppScanFit may already hold other species
  // whose signal must not pass through the transforms again.
  std::vector<float> row(static_cast<std::size_t>(n) + 1, 0.0f);
  Fill(p, scans.Radius(scan), row.data(), n);
  Transform(scans.Radius(scan), row.data(), n, absorbanceOptics);
  for (int k = 1; k <= n; ++k) ppScanFit[scan][k] += row[static_cast<std::size_t>(k)];
}

}  // namespace

double SedEqProfileValue(double r, double buoyantMass, double loading, double rpm, double temperatureC,
                         double meniscus, double bottom) {
  return MakeProfile(buoyantMass, loading, rpm, temperatureC, meniscus, bottom).at(r);
}

int CalculateSedEqProfiles(double buoyantMass, double loading, const LammOutputOptions& output) {
  const ScanSetView scans = LoadedScans();
  if (nScans < 1 || !scans.HasHeaders() || !scans.HasOrder()) return kSedEqNoScans;
  // The negated comparison also refuses NaN.
  if (!(Meniscus < Bottom)) {
    ErrorBox("Meniscus must lie below Bottom for an equilibrium profile", 0);
    return kSedEqBadCell;
  }
  // Without this test MakeProfile would turn a non-finite mass into a plausible flat profile.
  if (!std::isfinite(buoyantMass) || !std::isfinite(loading)) {
    ErrorBox("the buoyant molar mass of an equilibrium profile is not a number (D = 0?)", 0);
    return kSedEqBadMass;
  }
  for (int i = 1; i <= nScans; ++i) {
    if (KeyWasPressed()) bStopRequest = 1;
    const int scan = scans.ByTime(i);
    const ScanHeader& h = scans.Header(scan);
    StoreScan(MakeProfile(buoyantMass, loading, h.fRpm, h.fTemperature, Meniscus, Bottom), scan,
              output.absorbanceOptics);
  }
  return kSedEqOk;
}
