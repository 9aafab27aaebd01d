#pragma once
// The prior made from the discrete species of the current distribution (pMCDValues over pMCDGrid,
// shown as a curve whose points are grid points 1..n) and the report of the run made with it.
// The main window's command "Prior Knowledge of Discrete Species" decides when it applies, runs
// the model again with the prior and writes the report; the dialog of the priors uses it to fill
// the peak table only.  The distribution is only read.
//
// Units: s in S.  GUI thread.

#include <string>
#include <vector>

class CCurve;

struct DiscreteSpecies {
  float sw = 0;    // weight-average s of the peak (S)
  float area = 0;  // its area
  // The range the report integrates, g(k-1)..g(k+2) around the split's interval k; none when the
  // split found no interval.
  bool hasRange = false;
  float rangeLow = 0, rangeHigh = 0;
};

// Turns the sharp peaks of the distribution into a prior.  A maximum (at most 10, two neighbours
// on each side, highest first) is a species when its peak bounds (threshold 0.9) end at no more
// than half its height on both sides and it holds more than 1 % of the area.
//  - Without a maximum: the stored prior curve is released, bPriorFromDiscreteSpecies cleared
//    (forDialog: entry 1 of the peak table too); returns false.
//  - Otherwise: the prior is switched on from the stored curve (bPriorFromDiscreteSpecies set,
//    bDiscretePriorOneShot cleared), which holds 0.001 on the grid plus, unless forDialog, each
//    species' area split centroid-true over the two grid points around its sw (tent height, single
//    precision); each species becomes a delta entry (sw, width 0, area) of the peak table, counted
//    in nPriorDialogPeaks, the entry after the last cleared.  species receives them; true.
bool MakeDiscreteSpeciesPrior(const CCurve& distribution, bool forDialog,
                              std::vector<DiscreteSpecies>* species);

// The report of a run with that prior, on the distribution now computed: per species with a
// range, "peak #%d: from %.2f - %.2fS, sw = %.3f, signal = %.3f (%.2f%%)\n", then
// "\nOTHER MATERIAL:  %.2f%% (sw=%.2f)" with the share and weight-average s of what lies outside
// the species (total over g(2)..g(n-1)); percentages 0 when the total is 0, sw 0 when nothing is
// left.
std::string DiscreteSpeciesReport(const std::vector<DiscreteSpecies>& species);
