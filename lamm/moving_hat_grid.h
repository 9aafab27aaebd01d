#pragma once
// The number of points of the moving-hat engine's grid (CLammIdeal::SetupGrid, lamm_solve.cpp).
//
// The moving grid is geometric, with the spacing r ln(b/m)/(n - 1) at radius r, and its step is
// one grid period, which shrinks as 1/(n - 1): a run costs about n^2, so the count has to be no
// larger than the features the scans see ask for.  Two features set it, each with the spacing
// that keeps its own error (largest difference from the converged solution inside the fit limits,
// in units of the loading) near a few 1e-4 at six points per width:
//   - the boundary at the first scan, at the starting end of the column (the meniscus; the bottom
//     for flotation), with the width sqrt(D t): pointsPerWidth points across it leave about
//     0.01 (6/pointsPerWidth)^2;
//   - the pile-up at the other end where it reaches the fit limit on that side (back-diffusion
//     matters): its equilibrium length L = D/(omega^2 s r), its value above the plateau there at
//     the last scan, excess ~ (solute delivered to the end)/L exp(-distance/L), and an error of
//     about 0.09 (1 + 2.5 L^2/(D t)) (h/L)^2 excess (the second factor: a pile-up still forming
//     is off by more for the same spacing); and, for the amount of solute, which the end
//     elements' steps let drift where most of it has piled up, at most 0.29 L;
//   - the depleted layer at the starting end, D/(omega^2 s r): at most a dozen of its thicknesses
//     per cell (only the largest species at the highest speeds reach that).
//
// Pure function of its arguments; any thread.

#include "lamm/radial_grids.h"

// scales: the species' resolved-grid scales (radial_grids.h: m, b, D, w2s, flotation, tShift, tFirst,
// tLast, pointsPerWidth; pileUpLength 0 when back-diffusion is negligible), fitLimit: the fit limit
// on the pile-up's side (cm; the right one, the left one for flotation).  Returns the number of points
// (at least 2, not clamped to the grid limits), 0 without sedimentation or diffusion.
double MovingHatGridPoints(const ResolvedGridScales& scales, double fitLimit);
