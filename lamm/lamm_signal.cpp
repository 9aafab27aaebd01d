// What the optics make of the computed concentrations: a signal that varies linearly with
// radius, a signal that drifts or decays with time, the shadow of a circular excitation beam cut
// by the cell bottom, and a Gaussian radial blur.  Applied to every output scan after a solution,
// in that order.

#include <algorithm>
#include <cmath>
#include <vector>

#include "lamm/excitation_shadow.h"
#include "lamm/lamm_ideal.h"
#include "numerics/gaussian_walk.h"
#include "numerics/globals.h"
#include "scandata/scan_header.h"

// RunEngine asks this once per run to skip the loop over the scans when no correction is switched
// on. The solutions without diffusion call CorrectScan directly, which tests each switch itself.
bool CLammIdeal::AnyScanCorrection() const {
  return CLbRadialSignalGradient || CLbExcitationShadow || CLbRadialConvolution || CLbSignalDrift;
}

// Fills CLpSignalFactor[1..n] with one common factor for the scan at time t and returns whether it
// has to be applied. The buffer only grows here, so it may be longer than n. Without drift it
// holds ones and the result is false.
bool CLammIdeal::ScanSignalFactor(double t, int n, const float* radii, double rpm, double s) {
  if (n <= 0 || !radii) return false;
  if (n > CLnSignalFactor) {
    delete[] CLpSignalFactor;
    CLpSignalFactor = new double[n + 1]();
    CLnSignalFactor = n;
  }
  if (!CLbSignalDrift) {
    std::fill(CLpSignalFactor + 1, CLpSignalFactor + n + 1, 1.0);
    return false;
  }
  const double f = CLbLinearSignalDrift ? 1.0 + CLxLinearDriftRate * t : 1.0;
  double base = 1.0;
  if (CLbExpSignalDecay) {
    // The decay starts at 1 for t = 0 and tends to CLxDecayPlateau. With a plateau of 0.2 and rate
    // times t equal to 1 it gives 0.2 + 0.368 * 0.8 = 0.494. The absolute value makes the sign of
    // the rate irrelevant.
    base = CLxDecayPlateau + std::exp(-std::fabs(CLxExpDecayRate) * t) * (1.0 - CLxDecayPlateau);
    if (base < 0) base = 0;
  }
  std::fill(CLpSignalFactor + 1, CLpSignalFactor + n + 1, f * base);
  return true;
}

void CLammIdeal::ApplyExcitationShadow(float* row, const float* radii, int n, float bottom, float R) {
  ShadeByExcitationBeam(row, radii, n, bottom, R);
}

// Sets CLnConvolutionGrid to 2 when the common radii are unevenly spaced and to 1 otherwise.
// Per-scan radii also give 1, but PrepareConvolutionKernel builds no kernel for them, so
// ConvolveScanRow walks the radii instead.
void CLammIdeal::TestEquidistantRadii() {
  CLnConvolutionGrid = -1;
  if (CLbPerScanRadii || !CLpCommonRadius || CLnCommonRadius < 2) {
    CLnConvolutionGrid = 1;
    return;
  }
  const float* r = CLpCommonRadius;
  const double delta = r[2] - r[1];
  CLnConvolutionGrid = 1;
  for (int i = 3; i <= CLnCommonRadius; ++i)
    if (std::fabs((r[i] - r[i - 1]) - delta) > 1e-5) {
      CLnConvolutionGrid = 2;
      break;
    }
}

// Has to run after TestEquidistantRadii, whose result it reads. A kernel from an earlier call is
// dropped first, so changed widths or radii take effect. Without a kernel ConvolveScanRow still
// works, by the slower path.
void CLammIdeal::PrepareConvolutionKernel() {
  if (CLnConvolutionGrid != 1 || CLpConvolutionKernel) {
    delete[] CLpConvolutionKernel;
    CLpConvolutionKernel = nullptr;
    CLnConvolutionKernel = 0;
  }
  CLnKernelFirst = CLnKernelLast = 0;
  if (CLnConvolutionGrid != 1 || CLbPerScanRadii || !CLpCommonRadius || CLnCommonRadius < 2) return;
  const float* r = CLpCommonRadius;
  const int n = CLnCommonRadius;
  const double h = (r[n] - r[1]) / (n - 1);
  if (h <= 0) return;
  const double reach = CLxConvolutionWidth * CLxConvolutionRange;
  const double points = std::min(kGaussianFloatWidths * CLxConvolutionWidth / h + 1, GaussianWalkPoints(n));
  const int limit = points >= 1 ? static_cast<int>(points) : 1;
  int k = 0;
  while (k < limit && k * h < reach) ++k;
  // The kernel covers the first point at or beyond the reach, plus one more. With a spacing of
  // 0.004 and a reach of 0.09, k stops at 23 and the length is 24, provided the limit is not
  // smaller.
  const int length = k + 1;
  CLpConvolutionKernel = new float[length + 1]();
  CLnConvolutionKernel = length;
  const float w2 = static_cast<float>(CLxConvolutionWidth * CLxConvolutionWidth);
  // Element i is the weight of a neighbour i points away; element 0 stays unused because the
  // centre point enters with weight 1. The exponent is x^2 / w^2 without a factor of 2, so the
  // width is the 1/e half-width, not the standard deviation.
  for (int i = 1; i <= length; ++i) {
    const float x = static_cast<float>(i * h);
    CLpConvolutionKernel[i] = std::exp(-(x * x) / w2);
  }
  // These two searches find the first and last points inside the cell. An index left at 0 means
  // there is none, which switches off the fast path.
  for (int i = 1; i <= n; ++i)
    if (r[i] >= static_cast<float>(CLxMeniscus)) {
      CLnKernelFirst = i;
      break;
    }
  for (int i = n; i >= 1; --i)
    if (r[i] <= static_cast<float>(CLxBottom)) {
      CLnKernelLast = i;
      break;
    }
}

// Each point becomes a weighted mean of its neighbours, collected in a separate buffer because
// later points still need the unblurred values. Positions outside the cell add to the weight but
// not to the sum, so the signal falls off toward meniscus and bottom.
void CLammIdeal::ConvolveScanRow(float* row, const float* radii, int n, float width, float range,
                                 float meniscus, float bottom) {
  if (n < 2 || width <= 0) return;
  std::vector<float> result(static_cast<std::size_t>(n) + 1);
  const double h = (static_cast<double>(radii[n]) - radii[1]) / (n - 1);
  // The stored kernel fits only the common radii it was built from, hence the comparison of
  // pointers and not of values.
  const bool fast = CLnConvolutionGrid == 1 && CLpConvolutionKernel && CLnKernelFirst > 0 &&
                    CLnKernelLast > 0 && !CLbPerScanRadii && radii == CLpCommonRadius;
  if (fast) {
    const double span = std::floor(static_cast<double>(width) * range / h);
    const int L = !(span > 0) ? 0 : span < CLnConvolutionKernel ? static_cast<int>(span) : CLnConvolutionKernel;
    for (int i = 1; i <= n; ++i) {
      double sum = row[i], weight = 1.0;
      for (int j = 1; j <= L; ++j) {
        const double k = CLpConvolutionKernel[j];
        weight += 2 * k;
        if (i + j >= CLnKernelFirst && i + j <= CLnKernelLast) sum += k * row[i + j];
        if (i - j >= CLnKernelFirst && i - j <= CLnKernelLast) sum += k * row[i - j];
      }
      result[i] = static_cast<float>(sum / weight);
    }
  } else {
    const double reach = std::min(static_cast<double>(width) * range, kGaussianDoubleWidths * width);
    const double w2 = static_cast<double>(width) * width;
    const double steps = GaussianWalkPoints(n);
    // Beyond either end the radii continue at the mean spacing, so that the weights there count as
    // if the grid went on.
    auto radiusAt = [&](int j) -> double {
      if (j < 1) return radii[1] + (j - 1) * h;
      if (j > n) return radii[n] + (j - n) * h;
      return radii[j];
    };
    for (int i = 1; i <= n; ++i) {
      const double ri = radii[i];
      double sum = row[i], weight = 1.0;
      for (int dir = -1; dir <= 1; dir += 2) {
        for (int j = i + dir;; j += dir) {
          const double rj = radiusAt(j);
          const double dr = rj - ri;
          // The walk ends at the reach or at the step limit. It also ends at the array ends if the
          // mean spacing is not positive, since the extended radii would then never move outward.
          if (std::fabs(dr) > reach || (h <= 0 && (j < 1 || j > n)) || std::abs(j - i) > steps) break;
          const double w = std::exp(-dr * dr / w2);
          weight += w;
          if (j >= 1 && j <= n && rj >= meniscus && rj <= bottom) sum += w * row[j];
        }
      }
      result[i] = static_cast<float>(sum / weight);
    }
  }
  std::copy(result.begin() + 1, result.end(), row + 1);
}

// The index is the scan number itself, not its position in time order. The factors are applied
// before shadow and blur, because the blur mixes neighbouring points and has to see the signal as
// it arrives.
void CLammIdeal::CorrectScan(int scan, float* row, const float* radii, int n) {
  if (!row || !radii || n <= 0) return;
  const ScanHeader& h = CLpScanHeaders[scan];
  const double t = CLxTimeOffset + h.dRecordedTime;
  if (CLbSignalDrift) CLbSignalFactorValid = ScanSignalFactor(t, n, radii, h.fRpm, CLxS);
  const bool drift = CLbSignalDrift && CLbSignalFactorValid;
  if (CLbRadialSignalGradient || drift) {
    for (int j = 1; j <= n; ++j) {
      double v = row[j];
      // The gradient is neutral at the meniscus. With a slope of 0.1 and a meniscus at 6.0 cm, the
      // signal at 7.0 cm is multiplied by 1.1.
      if (CLbRadialSignalGradient) v *= 1.0 + (radii[j] - CLxMeniscus) * CLxRadialSignalSlope;
      if (drift) v *= CLpSignalFactor[j];
      row[j] = static_cast<float>(v);
    }
  }
  if (CLbExcitationShadow)
    ApplyExcitationShadow(row, radii, n, static_cast<float>(CLxBottom), static_cast<float>(CLxShadowRadius));
  if (CLbRadialConvolution)
    ConvolveScanRow(row, radii, n, static_cast<float>(CLxConvolutionWidth),
                    static_cast<float>(CLxConvolutionRange), static_cast<float>(CLxMeniscus),
                    static_cast<float>(CLxBottom));
}
