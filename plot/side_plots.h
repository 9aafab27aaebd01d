#pragma once
// Side plots: a plot that covers the data and residual panes for one paint (pSidePlot and its
// arrays, views and curves, plot/globals.h).  The window's paint shows it once and frees it; the
// picture stays on the screen until the window is painted again, and any key brings the panes
// back.  The tools below make one; the equilibrium tools make theirs the same way.
//
// GUI thread only.

// Frees the side plot: its arrays (1..nSidePoints), views, curves, the plot itself and the Fenk
// mode's inset plot pSideInsetPlot; clears every pointer, nSidePoints and bSidePlotFixedRange.
void FreeSidePlot();

// The scans' temperatures (deg C) or rotor speeds (rpm) against their elapsed times (s), in time
// order: x title "elapsed time (sec)", y title "temperature (C)" or "rpm", markers of style 6
// joined by lines, marker size 10 (5 from 100 scans on).  Replaces any side plot.  False, making
// nothing, without scans.
bool ShowTemperaturePlot();
bool ShowRotorSpeedPlot();

// The residual histogram (plot/residual_histogram.h) as a side plot: bars (style 21, grey) and the
// Gaussian (style 12, red) against "residual value", y title "frequency", points joined.  False,
// making nothing, without scans or for light-scattering data.
bool ShowHistogramSidePlot();

// Forgets the Fenk mode's approach-to-equilibrium plot after the paint has shown it
// (pApproachEqPlot = null); its maker keeps and deletes the object.
void ForgetAdHocPlots();
