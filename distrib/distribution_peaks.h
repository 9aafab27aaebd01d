#pragma once
// The peaks of the computed distribution (pMCDValues over pMCDGrid): the bounds and area of a
// peak, the peak table that the labels of the distribution plot show (pPeakSw, pPeakArea,
// pPeakFraction, pPeakIndex of distrib/globals.h), the molar mass a peak stands for in the
// selected model, and the texts of the labels and of a peak's information box.  The labels
// themselves are window objects (app/distribution_tools.h).  The distribution is only read.
//
// Units: s in S, M in g/mol.  GUI thread.

#include <string>

class CCurve;

struct PeakBounds {
  float xLow = 0, xHigh = 0;  // abscissa (pMCDGrid) at the bounds
  float sw = 0;               // weight-average abscissa inside them
  int iLow = 0, iHigh = 0;    // grid indices of the bounds; 0 when p is no peak
  float edgeRatio = 0;        // the larger edge value over the peak height
  float fraction = 0;         // area over the total area (0 when the total is not positive)
  float area = 0;             // area between the bounds
};

// The bounds of the peak whose maximum is grid point p (n = nMCDGridPoints, c = pMCDValues,
// P = c(p)).  p is a peak when 3 <= p <= n - 2 and c(p) > c(p - 1); otherwise both bounds are
// g(p), iLow = iHigh = 0, edgeRatio 1 and the area 0.  A peak of height 0 keeps both bounds at p
// (edgeRatio 0).  Otherwise each flank is walked from p outwards while the next point is above
// threshold * P or below the current edge (still falling); the walk stops on an edge below 1 % of P,
// at grid point 1 or n (which is then included), and steps back by one where, after more than one
// step, the curve rises again.  The area, sw and fraction come from IntegrateDistribution between
// the bounds.  Every caller passes threshold 0.9.
PeakBounds FindPeakBounds(int p, float threshold);

// The peak table from the distribution curve (its points are grid points 1..n): at most 10 local
// maxima above their two neighbours on each side, highest first, with the abscissa and height of
// each maximum (also in heights[k]) and its grid index.  A peak holding more than 0.01 % of the
// total area then gets its sw, area and fraction in the table and labelled[k] set.  Returns the
// number of maxima, slots 1..10 of the arrays; nothing (0) while bMCDTransformed is set.
int FillPeakTable(const CCurve& curve, bool labelled[11], float heights[11]);

// Whether the models' peak labels show sw rather than a molar mass: the ls-g*(s) models and every
// model without an s-to-M relation of its own.
bool PeakLabelsShowSw();
// The molar mass of a peak at sw in the selected model: CalculateM(sw), or the model's own
// relation (bimodal f/f0 inside its interval, scaling law, worm-like chain, M(s) table,
// conformational change inside its interval, invariant D, linear rods).
double PeakMolarMass(float sw);
// The label of a peak: "sw = %.3f S", or "Mf~..." with the molar mass in MDa, kDa or Da.
std::string PeakLabelText(float sw);
std::string MolarMassLabel(double mass);
// The text of the information box of peak k of the table (1..10).
std::string PeakInfoText(int k);
