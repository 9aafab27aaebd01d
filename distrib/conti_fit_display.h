#pragma once
// What the main window shows of a running continuous fit (conti_fit.h): the parameter rows at
// x = 10, y = 70 ... 210, drawn through the status-text service (platform/core/status_text.h),
// and the distribution with its fitted curves, redrawn only when the rmsd improves.
//
// Thread: GUI thread.

#include <vector>

#include "fit/fit_info.h"

// The search whose progress the rows and the objective's status lines show.
enum class ContiSearch { Simplex, Annealing, MarquardtLevenberg };
ContiSearch RunningContiSearch();

// The eight rows, composed from the globals:
//   70  the search's counters: simplex "s%d, step #%d        " (nFitStepCount, nFitEvalCount);
//       annealing "sim #%d, SA step #%d, step #%d, T=%.3f        " (nSimCount, nFitStepCount,
//       nFitEvalCount, xSATemperature); Marquardt-Levenberg "sim #%d, ML step #%d, step #%d         "
//   90  "rmsd=%e             " (xRmsd)
//  110  the model: c(s,ff0) "ff0 min = %f, ff0 max = %f, nff0 = %f        "; empty for the
//       boundary analyses and ls-g*(s); else by the first variant that matches (invariant D,
//       c(M) with invariant D, bimodal f/f0, non-ideal discrete species, worm-like chain,
//       scaling law, fixed f/f0 with floating vbar) or "frict ratio = %f        ", which the model
//       with an M(s) table replaces by "M(s) as in %s" (szMofsFile)
//  130  "Lamella thickness = %f             " (entry 23) in zone centrifugation, else
//       "Bottom = %f             " (entry 14)
//  150  "Meniscus = %f           " (entry 13)
//  170  the discrete species (with D, or with M and, non-ideal, log ks and log kD) or the buffer
//       terms, each floating one marked "(fl)"
//  190  vbar, fixed or floating, with the apparent vbar of a sedimenting co-solute
//  210  the fluorescence terms, each "(floating)"/"(float)" or "(fix)"
std::vector<FitInfoRow> ComposeContiFitParamRows();

// Shows the state of the fit: when xRmsd is below both xStartRmsd and xBestRmsd and the blocks
// hold a solved system (xContiSSR below 1e10: the fit marks its fresh blocks so), xBestRmsd takes
// it and the fitted curves (CalculateppAFit), the distribution values of the solution in the blocks
// (as densities) and the distribution plot are renewed, and the panes chosen for updating during
// fits follow (UpdateDisplaysDuringFit).  Then the rows are drawn.  "\nStarting
// DisplayBestContiParams" and " --> DONE" go to the diagnostics log.
void DisplayBestContiParams();

// Applies a vector (UnpackContiFitParams, conti_fit_params.h) and shows it (DisplayBestContiParams):
// the display of the simplex's best vertex during a continuous fit, which sets xRmsd first.
void ApplyAndDisplayContiParams(float* vector);
