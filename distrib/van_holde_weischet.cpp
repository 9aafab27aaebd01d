/*
 * Cuts each scan's boundary into fractions, turns their radii into apparent s values and
 * extrapolates these to infinite time, leaving everything in the program's global arrays.
 * RunVanHoldeWeischet drives the stages in a fixed order: baseline, plateaus, division, apparent
 * s, extrapolation, stored distribution, model boundary. Each stage reads globals that an earlier
 * one filled, such as xBaseline, pScanPlateau, ppFractionRadius and ppFractionWork, so a stage
 * called out of turn works on stale values. nVhwFractions has to match the N the arrays were
 * allocated for. Scan, point and fraction indices start at 1.
 */
#include "distrib/van_holde_weischet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "distrib/boundary_analysis.h"
#include "distrib/distribution_arrays.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/rmsd.h"
#include "lamm/globals.h"
#include "lamm/model_properties.h"
#include "numerics/physical_constants.h"
#include "platform/core/dialog_host.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

constexpr const char* kCaption = "Van Holde Weischet Analysis";

// Converts rpm to rad/s and squares it: 60000 rpm is 6283.2 rad/s, which gives about 3.948e7.
double Omega2(const ScanSetView& scans) {
  const double omega = scans.Header(1).fRpm * 2 * PI / 60;
  return omega * omega;
}

// Used as a divisor in VhwApparentS; RunVanHoldeWeischet refuses a zero meniscus or bottom before
// that point is reached.
double ReferenceRadius() { return bVhwFlotation ? Bottom : Meniscus; }

// The mean signal of scan i walking from point `from` by `step` while the radius stays within w of
// the start (stopping at the scan's ends).
float MeanOverWindow(const ScanSetView& scans, int i, int from, int step, float w) {
  const float* r = scans.Radius(i);
  const float* y = scans.Signal(i);
  // Read before the loop checks any bounds, so `from` must already be a valid index of the scan.
  const float start = r[from];
  double sum = 0;
  int count = 0;
  // The absolute distance lets the same loop walk outward (step 1) or inward (step -1).
  for (int p = from; p >= 1 && p <= scans.Points(i) && std::fabs(r[p] - start) <= w; p += step) {
    sum += y[p];
    ++count;
  }
  return count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

// The distribution arrays, its plot and the analysis arrays for N fractions.
bool PrepareVhwDistribution(const ScanSetView& scans, int N) {
  // Runs again for every lowered N, because the tables are sized by the number of fractions.
  FreeContiModelArrays();
  if (!AllocDistributionArrays(N)) return false;
  MakeDistributionDisplay();
  ShowDistributionResultAsPoints(4);
  return AllocBoundaryAnalysisArrays(scans.Count(), N);
}

void StoreVhwResult() {
  for (int j = 1; j <= nVhwFractions; ++j) {
    pMCDGrid[j] = pFractionIntercept[j];
    // With a resolution of 20 the values run from 1/21 = 0.048 to 20/21 = 0.952, so neither 0 nor
    // 1 occurs. The grid keeps the order of the fractions and is not sorted by s.
    pMCDValues[j] = static_cast<float>(j) / (xMCDResolution + 1);
  }
}

// The time (s) the scanner, moving from the meniscus, needs to reach R; 0 without the correction.
double ScannerDelay(double R) {
  if (!(xScannerSpeed > 0) || !bSimulateTimeResolution) return 0;
  // The speed is per minute: at 3 cm/min (0.05 cm/s) a fraction 0.5 cm beyond the meniscus is
  // reached after 10 s.
  return (R - Meniscus) / (xScannerSpeed / 60.0);
}

}  // namespace

float VhwBaseline(const ScanSetView& scans, float w) {
  // ByTime turns the last place in time order into a scan index; the scans themselves need not be
  // stored in that order.
  const int i = scans.ByTime(scans.Count());
  return bVhwFlotation ? MeanOverWindow(scans, i, scans.FitLast(i), -1, w)
                       : MeanOverWindow(scans, i, scans.FitFirst(i), 1, w);
}

// Takes the opposite end of the fit range from VhwBaseline. xBaseline must be set first, since it
// is subtracted here.
void VhwPlateaus(const ScanSetView& scans, float w) {
  for (int i = 1; i <= scans.Count(); ++i)
    pScanPlateau[i] = (bVhwFlotation ? MeanOverWindow(scans, i, scans.FitFirst(i), 1, w)
                                     : MeanOverWindow(scans, i, scans.FitLast(i), -1, w)) -
                      xBaseline;
}

bool DivideBoundaryFractions(const ScanSetView& scans) {
  const int N = nVhwFractions;
  char text[80];
  std::snprintf(text, sizeof text, "dividing data in %d boundary fractions       ", N);
  platform::ShowStatusText(10, 50, text);
  std::vector<double> sum(static_cast<std::size_t>(N) + 1);
  std::vector<int> count(static_cast<std::size_t>(N) + 1);
  for (int i = 1; i <= scans.Count(); ++i) {
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(count.begin(), count.end(), 0);
    // A plateau of 1.05 with N = 20 gives h = 0.05, so band 1 covers 0.025 to 0.075. A point 0.11
    // above the baseline gives ceil(2.2 - 0.5) = 2, the band from 0.075 to 0.125.
    const double h = pScanPlateau[i] / (N + 1.0);
    // A plateau at or below the baseline makes h non-positive; no point is counted then, and with
    // N > 1 the division fails at band 2.
    for (int p = scans.FitFirst(i); p <= scans.FitLast(i) && h > 0; ++p) {
      const double d = scans.Signal(i)[p] - static_cast<double>(xBaseline);
      // The first band whose upper edge reaches d; its lower edge lies below d then.  A point beyond
      // every band (or a signal that is not a number) belongs to none.
      const double band = std::ceil(d / h - 0.5);
      // Tested before the cast, because converting a NaN or an oversized double to int is
      // undefined.
      if (!(band <= N)) continue;
      const int j = static_cast<int>(std::max(band, 1.0));
      // The clamp to 1 also catches signals near the baseline. With h = 0.05, a point at 0.01
      // lands in band 1 and is dropped here, as it lies below 0.025.
      if (d < (j - 0.5) * h) continue;
      sum[static_cast<std::size_t>(j)] += scans.Radius(i)[p];
      ++count[static_cast<std::size_t>(j)];
    }
    for (int j = 1; j <= N; ++j) {
      if (count[static_cast<std::size_t>(j)] > 0) {
        ppFractionRadius[i][j] =
            static_cast<float>(sum[static_cast<std::size_t>(j)] / count[static_cast<std::size_t>(j)]);
      } else if (j == 1) {
        ppFractionRadius[i][j] = scans.Radius(i)[bVhwFlotation ? scans.FitLast(i) : scans.FitFirst(i)];
      } else {
        // Scans before this one already have their radii written, so after false the table is only
        // partly filled and must not be used.
        return false;
      }
    }
  }
  return true;
}

void VhwApparentS(const ScanSetView& scans) {
  const double w2 = Omega2(scans), ref = ReferenceRadius();
  for (int i = 1; i <= scans.Count(); ++i)
    for (int j = 1; j <= nVhwFractions; ++j) {
      // For R = 6.5, a reference of 6.0, 60000 rpm and t = 3600 s, ln(6.5 / 6.0) = 0.0800 gives s*
      // = 5.63 S; the factor 1e13 converts seconds to svedbergs. In flotation R lies below the
      // reference, so the logarithm is negative.
      const double R = ppFractionRadius[i][j];
      // The delay depends on R, so fractions of one scan can have different times.
      const double t = BoundaryAnalysisTime(scans, i, w2) + ScannerDelay(R);
      ppFractionWork[i][j] = static_cast<float>(std::log(R / ref) * 1e13 / (t * w2));
    }
}

void ExtrapolateVhwFractions(const ScanSetView& scans) {
  const int count = scans.Count();
  std::vector<float> x(static_cast<std::size_t>(count) + 1), y(x.size());
  const double w2 = Omega2(scans);
  // One abscissa per scan, shared by all fractions and without the scanner delay. 3600 s gives
  // 0.0167 and 14400 s gives 0.0083; x = 0 stands for infinite time, which is why the intercept is
  // the wanted s.
  for (int i = 1; i <= count; ++i)
    x[static_cast<std::size_t>(i)] = static_cast<float>(1.0 / std::sqrt(BoundaryAnalysisTime(scans, i, w2)));
  for (int j = 1; j <= nVhwFractions; ++j) {
    for (int i = 1; i <= count; ++i) y[static_cast<std::size_t>(i)] = ppFractionWork[i][j];
    FitExtrapolationLine(x.data(), y.data(), count, &pFractionIntercept[j], &pFractionSlope[j]);
  }
}

// Inverts the formula of VhwApparentS: the line gives s* at the scan's time, and the exponential
// turns it back into a radius, here without the scanner delay.
void VhwBoundaryModel(const ScanSetView& scans) {
  const int N = nVhwFractions;
  const double w2 = Omega2(scans), ref = ReferenceRadius();
  for (int i = 1; i <= scans.Count(); ++i) {
    const double t = BoundaryAnalysisTime(scans, i, w2);
    for (int j = 1; j <= N; ++j)
      ppModelFractionRadius[i][j] = static_cast<float>(
          ref * std::exp((pFractionSlope[j] / std::sqrt(t) + pFractionIntercept[j]) * w2 * t * 1e-13));
    const float* r = scans.Radius(i);
    float* fit = ppScanFit[i];
    const float* R = ppModelFractionRadius[i];
    const float h = pScanPlateau[i] / static_cast<float>(N + 1);
    const int n = scans.Points(i);
    if (!bVhwFlotation) {
      // p carries on from loop to loop, so each point is written once. Where extrapolated lines
      // cross and R[k] does not exceed R[k - 1], the inner loop finds no points and that step
      // vanishes.
      int p = 1;
      for (; p <= n && (p <= scans.FitFirst(i) || r[p] <= R[1]); ++p) fit[p] = xBaseline;
      // Between R[k - 1] and R[k] the model sits on the edge shared by the two bands. With N = 20
      // and a plateau of 1.05 the steps run from 0.075 to 0.975 above the baseline, then jump to
      // 1.05.
      for (int k = 2; k <= N; ++k)
        for (; p <= n && r[p] <= R[k]; ++p) fit[p] = xBaseline + (static_cast<float>(k) - 0.5f) * h;
      for (; p <= n; ++p) fit[p] = xBaseline + pScanPlateau[i];
    } else {
      // The mirror image: fraction radii fall as k rises, so the walk starts at the outer end.
      int p = n;
      for (; p >= 1 && (p >= scans.FitLast(i) || r[p] >= R[1]); --p) fit[p] = xBaseline;
      for (int k = 2; k <= N; ++k)
        for (; p >= 1 && r[p] >= R[k]; --p) fit[p] = xBaseline + (static_cast<float>(k) - 0.5f) * h;
      for (; p >= 1; --p) fit[p] = xBaseline + pScanPlateau[i];
    }
  }
  CalculateRmsd();
}

bool RunVanHoldeWeischet(const ScanSetView& scans) {
  const int count = scans.Count();
  if (count < 1 || !scans.HasHeaders() || !scans.HasOrder() || !ppScanFit) return false;
  if (Meniscus == 0 || Bottom == 0) {
    platform::MessageBox("", "set Meniscus and Bottom first", platform::Icon::None, platform::Buttons::OK,
                         true);
    return false;
  }
  if (count < 2) {
    // The extrapolation against 1/sqrt(t) needs two times.
    platform::MessageBox(kCaption, "at least two scans are needed for the van Holde-Weischet analysis",
                         platform::Icon::None, platform::Buttons::OK, true);
    return false;
  }
  // The plot of an earlier run goes with its tables.
  ReleaseAnalysisPlot();
  MarkModelRun(ModelRunMark::AnalysisPlotReleased);
  // A fractional resolution is rounded down: 20.7 gives 20 fractions.
  int N = static_cast<int>(std::floor(xMCDResolution));
  nVhwFractions = N;
  auto noResult = [](const char* why) {
    platform::MessageBox(kCaption, why, platform::Icon::None, platform::Buttons::OK, true);
    return false;
  };
  if (N < 1)
    return noResult("no van Holde-Weischet result: the number of boundary fractions must be at least 1");
  if (!PrepareVhwDistribution(scans, N)) return false;
  xBaseline = VhwBaseline(scans, 0.05f);
  VhwPlateaus(scans, 0.05f);
  bool lowered = false;
  while (!DivideBoundaryFractions(scans)) {
    // Freed before N changes; the exit below therefore leaves no analysis arrays behind.
    FreeBoundaryAnalysisArrays();
    // N = 4 is the last count reached by lowering, since a failure at 5 still leads to one more
    // try. A run that starts below 5 gets a single attempt.
    if (N < 5)
      return noResult(
          "no van Holde-Weischet result: too few boundary fractions remain without an empty "
          "one\n(check the meniscus, the fit limits and the plateaus of the scans)");
    --N;
    // The global goes down together with N because StoreVhwResult divides by it. It stays lowered
    // on the failing exits too.
    xMCDResolution -= 1;
    nVhwFractions = N;
    lowered = true;
    if (!PrepareVhwDistribution(scans, N)) return false;
    // The plateaus are filled again after the reallocation. xBaseline does not depend on N and
    // keeps its value.
    VhwPlateaus(scans, 0.05f);
  }
  bVhwResolutionLowered = lowered ? 1 : 0;
  if (lowered) {
    char text[120];
    std::snprintf(text, sizeof text, "to avoid empty fractions, resolution was reduced to %.0f",
                  static_cast<double>(xMCDResolution));
    platform::MessageBox(kCaption, text, platform::Icon::None, platform::Buttons::OK, false);
  }
  for (int i = 1; i <= count; ++i)
    std::copy(ppFractionRadius[i] + 1, ppFractionRadius[i] + N + 1, ppModelFractionRadius[i] + 1);
  VhwApparentS(scans);
  ExtrapolateVhwFractions(scans);
  StoreVhwResult();
  VhwBoundaryModel(scans);
  if (bWantAnalysisPlot) {
    MarkModelRun(ModelRunMark::AnalysisPlotShown);
    nBoundaryFractions = N;
    std::vector<float> times(static_cast<std::size_t>(count) + 1);
    const double w2 = Omega2(scans);
    for (int i = 1; i <= count; ++i)
      times[static_cast<std::size_t>(i)] = static_cast<float>(BoundaryAnalysisTime(scans, i, w2));
    // Without the tables the plot is skipped, but the run still counts as successful.
    if (MakeExtrapolationTables(times.data(), ppFractionWork, count, N, pFractionIntercept, pFractionSlope))
      MakeAnalysisPlot();
  }
  // Set only after the model boundary and its RMSD are in place.
  bFitAvailable = 1;
  RedrawDistributionDisplay();
  return true;
}
