#pragma once
// The normal equations of a c(s) distribution of synthetic data, as a Run builds them: the scans
// installed, a c(s) grid set up, one Lamm kernel per grid point, the normal equations with TI and
// RI noise.  Test and benchmark support for the regularizations.

#include "tests/synthetic/synthetic_scans.h"

namespace synthetic {

// Grid of n points from smin to smax (S) with the global f/f0 (1.2 by default here), TI and RI
// noise, nMCDRegPoints = n.  False when any step fails.
bool BuildCsNormalEquations(const Settings& settings, int n, float smin, float smax,
                            float frictionalRatio = 1.2f);

}  // namespace synthetic
