/*
 * Turns the current diffusion coefficient into correlation values, set by set. A Decay is first
 * built from the globals and one header's optics, as a plain exponential or with cumulant terms,
 * and is then evaluated at log10 lags. Distribution runs and linear-amplitude models overwrite a
 * row of their own, while other discrete models add to the fit rows. The caller therefore sets the
 * current species and kernel or component number before each call, and reads the result from the
 * shared arrays.
 */
#include "distrib/dls_kernels.h"

#include <algorithm>
#include <cmath>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// Decay rates of one species at one set's optics.
struct Decay {
  double amplitude = 1;
  double rate = 0;        // Gamma (1/s), of xCurrentD or the cumulant mean
  double m2 = 0, m3 = 0;  // cumulant terms (1/s^2, 1/s^3); 0 for the plain decay
  bool spike = false;     // xCurrentD <= 0
  // Lags are held as log10 seconds. With amplitude 1, rate 3486 and logLag -4, tau is 0.0001 s and
  // the value exp(-0.3486), about 0.706.
  double at(double logLag) const {
    const double tau = std::pow(10.0, logLag);
    double k = amplitude * std::exp(-rate * tau);
    if (m2 != 0 || m3 != 0) k *= 1 + m2 * tau * tau / 2 - m3 * tau * tau * tau / 6;
    return k;
  }
};

Decay PlainDecay(const DlsHeader& h) {
  Decay d;
  d.amplitude = DiscreteEval().xDlsAmplitude;
  d.spike = !(LammRun().xCurrentD > 0);
  d.rate = DlsDecayRate(LammRun().xCurrentD, ScatteringVectorSquared(h));
  return d;
}

Decay CumulantDecay(const DlsHeader& h) {
  // Amplitude and spike still come from the plain decay, so xCurrentD must be above 0 here too,
  // although the rate is then replaced by that of the mean.
  Decay d = PlainDecay(h);
  const double r = 1e-4 * ScatteringVectorSquared(h);  // cm^2/s -> 1/s
  d.rate = r * DiscreteEval().xCumulantMeanD;
  // A cumulant of order two in D scales with the square of the factor that turns D into a rate,
  // the third with its cube.
  d.m2 = DiscreteEval().xCumulantMu2 * r * r;
  d.m3 = DiscreteEval().xCumulantMu3 * r * r * r;
  return d;
}

// Writes the decay (or the spike) at lags x[1..n] into out[1..n].
void Fill(const Decay& d, const float* x, float* out, int n) {
  for (int k = 1; k <= n; ++k)
    out[k] = d.spike ? (k == 1 ? static_cast<float>(d.amplitude) : 0.0f) : static_cast<float>(d.at(x[k]));
}

bool RefuseIntensityForm(const DlsHeader& h) {
  if (h.bFieldACF) return false;
  ErrorBox("no field ACF in DLS distribution model", 0);
  return true;
}

float* KernelRow(int i) {
  // A kernel number outside the allocated block gives no row; both callers then skip the write
  // without reporting an error.
  if (!ppMCDKernel || nCurrentKernel < 1 || nCurrentKernel > nKernelBlockRows) return nullptr;
  return ppMCDKernel[nCurrentKernel][i];
}

int DistributionKernel(int i) {
  const ScanSetView scans = LoadedScans();
  const DlsHeader& h = pDLSHeaders[i];
  if (RefuseIntensityForm(h)) return 1;
  float* row = KernelRow(i);
  if (!row) return 0;
  if (bSyntheticDistribution) {
    // The shortest of the three lengths bounds the loop, so neither the lags of set 1 nor the row
    // is overrun.
    Fill(PlainDecay(h), scans.Radius(1), row, std::min({h.nPoints, scans.Points(1), nGridPoints}));
    return 0;
  }
  Fill(PlainDecay(h), pGridRadius, row, nGridPoints);
  return 0;
}

void DiscreteKernel(int i) {
  const ScanSetView scans = LoadedScans();
  const DlsHeader& h = pDLSHeaders[i];
  const Decay d = bCumulantAnalysis ? CumulantDecay(h) : PlainDecay(h);
  if (bConcentrationsByNNLS || blocalFitTimeIndepNoise) {
    const int c = LammRun().nCurrentComponent;
    if (c < 1 || c > 4 || !ppComponentGridSignal[c] || !ppComponentGridSignal[c][i]) return;
    Fill(d, pGridRadius, ppComponentGridSignal[c][i], std::min(nGridPoints, nNoiseWorkPoints));
    return;
  }
  float* fit = ppScanFit ? ppScanFit[i] : nullptr;
  if (!fit) return;
  const int n = scans.Points(i);
  for (int k = 1; k <= n; ++k) {
    if (d.spike) {
      if (k == 1) fit[k] += static_cast<float>(d.amplitude);
      continue;
    }
    // Species accumulate here, so the fit rows must be cleared before the first species of an
    // evaluation.
    fit[k] += static_cast<float>(d.at(scans.Radius(i)[k]));
  }
}

}  // namespace

double ScatteringVectorSquared(const DlsHeader& header) {
  const double theta = header.xAngle * 2 * PI / 360;
  // At 90 degrees, index 1.33 and 633e-9 m, q is about 1.867e7 and q^2 3.486e14; a D of 1e-7
  // cm^2/s then decays at about 3486 per second.
  const double q = 4 * PI * header.xRefractiveIndex * std::sin(theta / 2) / header.xWavelength;
  return q * q;
}

int CalculateDlsKernel() {
  // The headers belong to a light-scattering set, one per set; other data have none.
  if (!bDLSData || !pDLSHeaders || nScans < 1) return 1;
  const bool distribution = bDLSIRh || bDLSID;
  for (int i = 1; i <= nScans; ++i) {
    if (distribution) {
      if (DistributionKernel(i) != 0) return 1;
    } else {
      DiscreteKernel(i);
    }
  }
  return 0;
}

int CalculateDlsTimeWindowKernel() {
  if (!bDLSData || !pDLSHeaders || nScans < 1) return 1;
  const int first = std::max(1, nContiFirstScan), last = std::min(nScans, nContiLastScan);
  for (int i = first; i <= last; ++i) {
    // A key press only leaves the request behind; the loop still fills the remaining sets of the
    // window.
    if (KeyWasPressed()) bStopRequest = 1;
    const DlsHeader& h = pDLSHeaders[i];
    if (RefuseIntensityForm(h)) return 1;
    if (float* row = KernelRow(i)) Fill(PlainDecay(h), pGridRadius, row, nGridPoints);
  }
  return 0;
}
