/*
 * Picks the sharp peaks out of the current distribution, stores them as a prior curve and as delta
 * entries of the peak table, and later reports how much signal a new run placed in them.
 * MakeDiscreteSpeciesPrior comes first; its species list is handed to DiscreteSpeciesReport once
 * the new distribution stands in pMCDValues. The ranges are kept as s values rather than indices,
 * so the report can integrate them on the new result.
 */
#include "distrib/discrete_species_prior.h"

#include <cmath>

#include "distrib/distribution_peaks.h"
#include "distrib/globals.h"
#include "distrib/integrate_distribution.h"
#include "distrib/priors.h"
#include "numerics/ccurve.h"
#include "numerics/text_format.h"

bool MakeDiscreteSpeciesPrior(const CCurve& distribution, bool forDialog,
                              std::vector<DiscreteSpecies>* species) {
  species->clear();
  const int n = nMCDGridPoints;
  const float* g = pMCDGrid;
  const float* c = pMCDValues;
  ReplacePriorCurve(n);
  nPriorDialogPeaks = 0;
  // Peaks are numbered from 1, so ten of them need eleven slots and slot 0 stays unused.
  float px[11] = {}, py[11] = {};
  int index[11] = {};
  // Missing arrays count as a distribution without peaks and take the same exit.
  const int found = g && c ? distribution.FindPeaks(px, py, index, 10, 2) : 0;
  if (found == 0) {
    ReleasePriorCurve();
    bPriorFromDiscreteSpecies = 0;
    if (forDialog) ClearPriorPeak(1);
    return false;
  }
  bPriorFromDiscreteSpecies = 1;
  bDiscretePriorOneShot = 0;
  bUsePriorProbabilities = 1;
  for (int i = 1; i <= n; ++i) {
    pPriorCurveX[i] = g[i];
    pPriorCurveY[i] = 0.001;
  }
  for (int j = 1; j <= found; ++j) {
    const int p = index[j];
    const PeakBounds b = FindPeakBounds(p, 0.9f);
    if (b.iLow == 0 || b.iHigh == 0) continue;  // no peak in the bounds' sense
    // For a peak of height 1.0, edges at 0.4 and 0.3 pass, while an edge at 0.6 means it overlaps
    // a neighbour or sits on a broad background.
    if (!(2 * c[b.iLow] <= c[p] && 2 * c[b.iHigh] <= c[p] && b.fraction > 0.01f)) continue;
    DiscreteSpecies s;
    s.sw = b.sw;
    s.area = b.area;
    if (!forDialog) {
      const DeltaSplit split = SplitDeltaPeakSingle(g, n, b.sw, b.area, b.iLow, DeltaHeight::Tent);
      if (split.k != 0) {
        pPriorCurveY[split.k] = split.atK;
        pPriorCurveY[split.k + 1] = split.atK1;
        s.hasRange = true;
        // The interval k to k+1 widened by one grid point on both sides: k = 40 gives the range
        // from point 39 to point 42.
        s.rangeLow = g[split.k - 1];
        s.rangeHigh = g[split.k + 2];
      }
    }
    const int entry = ++nPriorDialogPeaks;
    aPriorPeakLocation[entry] = b.sw;
    aPriorPeakWidth[entry] = 0;
    aPriorPeakAmplitude[entry] = b.area;
    // Entry 10 is the last one, so a full table has no following entry to clear.
    if (entry < 10) ClearPriorPeak(entry + 1);
    species->push_back(s);
  }
  // True means that maxima were found, not that one qualified: species can be empty, and the prior
  // is then flat at 0.001.
  return true;
}

std::string DiscreteSpeciesReport(const std::vector<DiscreteSpecies>& species) {
  const int n = nMCDGridPoints;
  float T = 0, wT = 0, whole = 0;
  if (pMCDGrid && n >= 3) IntegrateDistribution(pMCDGrid[2], pMCDGrid[n - 1], &T, &wT, &whole);
  const auto percent = [T](double part) { return T != 0 ? 100.0 * part / T : 0.0; };
  std::string text;
  double listed = 0, listedMoment = 0;
  int j = 0;
  for (const DiscreteSpecies& s : species) {
    // Counted before the skip, so the printed number is the position in the list even when earlier
    // species have no range.
    ++j;
    if (!s.hasRange || !(s.rangeLow > 0) || !(s.rangeHigh > 0)) continue;
    float area = 0, mean = 0, total = 0;
    IntegrateDistribution(s.rangeLow, s.rangeHigh, &area, &mean, &total);
    listed += area;
    // Mean times area is the first moment, which can be summed and subtracted, unlike the means
    // themselves.
    listedMoment += static_cast<double>(mean) * area;
    text += StringPrintf("peak #%d: from %.2f - %.2fS, sw = %.3f, signal = %.3f (%.2f%%)\n", j,
                         static_cast<double>(s.rangeLow), static_cast<double>(s.rangeHigh),
                         static_cast<double>(mean), static_cast<double>(area), percent(area));
  }
  const double left = T - listed;
  // With a total of 10 at sw 5 and a listed area of 4 at sw 6, the rest is 6 at (50 - 24) / 6 =
  // 4.33. The relative limit keeps a mere rounding remainder from being used as a divisor.
  const double otherSw = left > 1e-6 * std::fabs(static_cast<double>(T)) && left > 0
                             ? (static_cast<double>(wT) * T - listedMoment) / left
                             : 0.0;
  text += StringPrintf("\nOTHER MATERIAL:  %.2f%% (sw=%.2f)", percent(left), otherSw);
  return text;
}
