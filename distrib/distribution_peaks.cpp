/*
 * Measures the peaks of the current distribution and turns them into label and information texts.
 * FillPeakTable takes the maxima from the curve, has FindPeakBounds walk down both flanks and
 * integrate between the edges, and stores the results in the global pPeak arrays. PeakInfoText
 * reads those arrays, so it needs a filled table. Masses are computed from s through the relation
 * of the active model, and the texts leave out f/f0 where the model has a mass relation of its
 * own.
 */
#include "distrib/distribution_peaks.h"

#include <algorithm>
#include <cstdio>

#include "distrib/globals.h"
#include "distrib/integrate_distribution.h"
#include "lamm/model_properties.h"
#include "numerics/ccurve.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/mofs_table.h"
#include "numerics/physics.h"
#include "numerics/rods.h"

namespace {

// Steps taken from the maximum p towards dir (-1 down, +1 up) before the flank ends.
int WalkFlank(int p, int dir, float height, float threshold) {
  const float* c = pMCDValues;
  const int end = dir < 0 ? 1 : nMCDGridPoints;
  int steps = 0;
  // Round j looks at the point j - 1 steps away from the maximum and decides whether step j may be
  // taken; steps holds the last one accepted.
  for (int j = 1;; ++j) {
    const int edge = p + dir * (j - 1);
    const float v = c[edge];
    // Below 1 % of the height the flank has reached the baseline.
    if (v / height < 0.01f) break;
    // Must come before the read of the next point, which would otherwise lie outside the grid.
    if (edge == end) break;
    // A rise can only have passed the test below near the top. With height 1 and threshold 0.9,
    // the values 1, 0.92, 0.93 allow two steps; then 0.93 > 0.92 takes one back and the edge is at
    // 0.92.
    if (j - 1 > 1 && v > c[edge - dir]) {  // the curve rises again: the previous point is the edge
      --steps;
      break;
    }
    const float next = c[edge + dir];
    // Goes on while the curve falls or is still above the threshold, so small ripples on the
    // summit do not end the walk. In the negated form a NaN also stops it.
    if (!(next > threshold * height || next < v)) break;
    steps = j;
  }
  return steps;
}

float Celsius() { return xTemperatureK - 273.15f; }

bool InBimodalInterval(float sw) {
  return (bCsBimodalFf0 || bCsBimodalFf0PlusDiscrete) && xBimodalSLow <= sw && sw <= xBimodalSHigh;
}

// The models whose molar mass comes from a relation of their own rather than from f/f0.
bool OwnMassRelation() { return SelectedModelHas(ModelProperty::OwnMassRelation); }

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

PeakBounds FindPeakBounds(int p, float threshold) {
  PeakBounds b;
  const int n = nMCDGridPoints;
  if (!pMCDGrid || !pMCDValues || p < 1 || p > n) return b;
  const float* c = pMCDValues;
  b.xLow = b.xHigh = pMCDGrid[p];
  b.edgeRatio = 1;
  // A maximum needs two neighbours on both sides and a rise from the left. Otherwise iLow and
  // iHigh stay as constructed, and MakeDiscreteSpeciesPrior passes over peaks whose bounds are 0.
  if (!(3 <= p && p <= n - 2 && c[p] > c[p - 1])) return b;
  const float height = c[p];
  b.iLow = b.iHigh = p;
  // A maximum of exactly 0 is possible after a negative value; it keeps its one-point range, as
  // WalkFlank divides by the height.
  if (height == 0) {
    b.edgeRatio = 0;
  } else {
    b.iLow = p - WalkFlank(p, -1, height, threshold);
    b.iHigh = p + WalkFlank(p, +1, height, threshold);
    // The higher edge counts: height 2 with edges 0.2 and 0.5 gives 0.25.
    b.edgeRatio = std::max(c[b.iLow], c[b.iHigh]) / height;
  }
  b.xLow = pMCDGrid[b.iLow];
  b.xHigh = pMCDGrid[b.iHigh];
  float total = 0;
  IntegrateDistribution(b.xLow, b.xHigh, &b.area, &b.sw, &total);
  b.fraction = total > 0 ? b.area / total : 0.0f;
  return b;
}

int FillPeakTable(const CCurve& curve, bool labelled[11], float heights[11]) {
  // Cleared before the early return, so a transformed distribution leaves an empty table rather
  // than the peaks of an earlier one.
  for (int k = 0; k <= 10; ++k) {
    labelled[k] = false;
    heights[k] = 0;
    pPeakSw[k] = pPeakArea[k] = pPeakFraction[k] = 0;
    pPeakIndex[k] = 0;
  }
  if (bMCDTransformed) return 0;
  float x[11] = {}, y[11] = {};
  int index[11] = {};
  const int found = curve.FindPeaks(x, y, index, 10, 2);
  for (int k = 1; k <= found; ++k) {
    // Position and height of the maximum are stored first and stay when the integration below
    // finds too little. An unlabelled peak therefore has its height in pPeakArea and a fraction of
    // 0.
    pPeakSw[k] = x[k];
    pPeakArea[k] = heights[k] = y[k];
    pPeakIndex[k] = index[k];
    const PeakBounds b = FindPeakBounds(index[k], 0.9f);
    // Peaks with no more than 0.01 % of the total area get no label.
    if (b.fraction > 0.0001f) {
      pPeakSw[k] = b.sw;
      pPeakArea[k] = b.area;
      pPeakFraction[k] = b.fraction;
      labelled[k] = true;
    }
  }
  return found;
}

bool PeakLabelsShowSw() {
  // The g*(s) models show s while the abscissa is in s, even if the model's properties provide for
  // a molar mass.
  if (bMCDinS && (bLsGStar || bLsGStarPlusDiscrete)) return true;
  return !SelectedModelHas(ModelProperty::MfReadout);
}

double PeakMolarMass(float sw) {
  const double m = CalculateM(sw);
  // The first matching relation wins. The bimodal interval is tested before the others, and
  // outside it the ordinary relation of the model applies.
  if (InBimodalInterval(sw)) return CalculateMff02(sw, xFf0Second);
  if (bCsScalingLaw) return MFromSPowerLaw(sw, xScalingKs, xScalingBs);
  if (bCsWormlikeChain) return CalculateMofSforWormLikeChain(sw);
  if (bCsWithMsTable) return MFromSTable(sw, Celsius());
  // Outside its s interval this variant falls through to the tests below and, if none applies, to
  // the mass from f/f0.
  if (bCsConformationalChange && xConfChangeSMin <= sw && sw <= xConfChangeSMax) return xConfChangeM;
  if (bCsInvariantD) return MFromSD(sw, xInvariantD * 1e-7f, Celsius());
  if (bCsLinearRods) return CalculateMofSforLinearRod(sw, xRodMassPerLength);
  return m;
}

std::string MolarMassLabel(double mass) {
  // The decimals shrink as the number grows: 1.5e7 gives 15.0 MDa, 2.5e6 gives 2.50 MDa and 150000
  // gives 150 kDa. The limits are strict, so exactly 100000 falls to the next line and reads 100.0
  // kDa.
  if (mass > 1e7) return Format("Mf~%.1f MDa", mass * 1e-6);
  if (mass > 1e6) return Format("Mf~%.2f MDa", mass * 1e-6);
  if (mass > 1e5) return Format("Mf~%.0f kDa", mass * 0.001);
  if (mass > 1e4) return Format("Mf~%.1f kDa", mass * 0.001);
  if (mass > 1e3) return Format("Mf~%.2f kDa", mass * 0.001);
  if (mass > 100) return Format("Mf~%.0f Da", mass);
  return Format("Mf~%.1f Da", mass);
}

std::string PeakLabelText(float sw) {
  if (PeakLabelsShowSw()) return Format("sw = %.3f S", sw);
  return MolarMassLabel(PeakMolarMass(sw));
}

std::string PeakInfoText(int k) {
  if (k < 1 || k > 10) return std::string();
  const float sw = pPeakSw[k];
  // The relative viscosity is made absolute again, and VBARRHO / VBAR gives back the solvent
  // density from the stored product.
  const double sw20w = ConvertSToS20w(sw, RELVISCOSITY * STANDARDVISCOSITY, VBARRHO / VBAR, VBAR, VBAR20);
  const double c = pPeakArea[k];
  const double percent = 100.0 * pPeakFraction[k];
  char text[1000];
  if (PeakLabelsShowSw()) {
    std::snprintf(text, sizeof text, "sw = %.3f S, sw(20,w) = %.3f S\n(c = %.4f, %.3f%% of total)",
                  static_cast<double>(sw), sw20w, c, percent);
    return text;
  }
  const double mass = PeakMolarMass(sw);
  const double vbar = VBAR;
  const double density = VBAR > 0 ? VBARRHO / VBAR : fBufferDensity;
  const double viscosity = RELVISCOSITY;
  const double hydration = HYDRATION;
  // A frictional ratio of 1 is a compact sphere, which gives the smallest mass that fits this s.
  const double minimum = CalculateMff02(sw, 1);
  // These models do not derive the mass from f/f0, so the text omits the ratio and the radius and
  // axial ratios shown with it.
  if (OwnMassRelation()) {
    std::snprintf(
        text, sizeof text,
        "sw = %.3f S, sw(20,w) = %.3f S\n(c = %.4f, %.3f%% of total)\nMw = %.0f Da \n(based on vbar = "
        "%.3f, vbar20 = %.3f, hydration = %.3f, buffer density = %.5f, rel. viscosity = "
        "%.4f)\nminimum Mw (for compact sphere) = %.0f Da",
        static_cast<double>(sw), sw20w, c, percent, mass, vbar, static_cast<double>(VBAR20), hydration,
        density, viscosity, minimum);
    return text;
  }
  // The same interval test as in PeakMolarMass, so the printed ratio is the one the printed mass
  // was computed with.
  const float ratio = InBimodalInterval(sw) ? xFf0Second : xFrictionalRatio;
  // The factor 1e9 turns metres into the nanometres of the text.
  const double radius = S20ToStokesRadius(static_cast<float>(sw20w), VBAR20) * 1e9;
  const double oblate = CalculateOblateRatio(ratio, VBAR, HYDRATION, static_cast<float>(density));
  const double prolate = CalculateProlateRatio(ratio, VBAR, HYDRATION, static_cast<float>(density));
  std::snprintf(
      text, sizeof text,
      "sw = %.3f S, sw(20,w) = %.3f S\n(c = %.4f, %.3f%% of total)\nwith best-fit friction ratio = "
      "%.3f: Mw = %.0f Da \n(based on vbar = %.3f, vbar20 = %.3f, hydration = %.3f, buffer density = "
      "%.5f, rel. viscosity = %.4f)\nminimum Mw (for compact sphere) = %.0f Da\nStokes Radius (20C) = "
      "%.2f nm, a/b(oblate)=%.2f, a/b(prolate)=%.2f",
      static_cast<double>(sw), sw20w, c, percent, static_cast<double>(ratio), mass, vbar,
      static_cast<double>(VBAR20), hydration, density, viscosity, minimum, radius, oblate, prolate);
  return text;
}
