#pragma once
// The calibration of the scaling law s = ks M^kb of the f(M) and c(s) scaling-law models from a
// file of (s, M) pairs, one pair per line (s in S, M in g/mol, tab or blank between them): a
// straight line of log10 s against log10 M (numerics/straight_line.h), or, from a single pair, the
// line of an exponent the user enters.  The result is drawn at once as the side plot over the data
// and residual panes (plot/side_plots.h), stays until a key is pressed, then is offered for
// acceptance.
//
// GUI thread only.

class CommandWindow;

// Runs the calibration dialogue (the file is looked for in the data folder of the per-data-set
// parameter file, "calibration.dat" proposed).  Pairs with s or M not above 0 have no logarithm
// and are left out.  Returns 1 when the user accepted new values: ks goes into the concentration
// of component 3, fit-vector entry 11 and xScalingKs, kb into the fourth value of component 3,
// entry 18 and xScalingBs, the side plot is freed, bSidePlotShown set and a repaint requested.
// Returns 0, changing nothing, when the user declines (the side plot stays: the next paint shows
// it once more), cancels the file dialog,
// the file holds no usable pair, or all pairs have the same M ("all calibration points have the
// same molar mass ..." with the caption "C(M) POWERLAW": no line can be fitted).
int CalibrateCMPowerLaw(CommandWindow& window);
