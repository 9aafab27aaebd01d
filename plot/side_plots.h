#pragma once
// Side plots: a plot that covers the data and residual panes for one paint (pSidePlot,
// plot/globals.h, and its arrays, views and curves, SidePlotArrays() below).  The window's paint shows it
// once and frees it; the picture stays on the screen until the window is painted again, and any key brings
// the panes back.  The tools below make one; the equilibrium tools make theirs the same way.
//
// GUI thread only.

struct EqRotorSpeedPlan;
class CVector;
class CCurve;

// The side plot's data: the abscissa pSideX1 and up to nine ordinates pSideY[1..9] of nSidePoints
// values (1-based vector() arrays), views onto them and up to nine curves pSideCurve[1..9]; null
// while unused.  One object (defined in plot/globals.cpp); FreeSidePlot empties it.
struct SidePlotData {
  int nSidePoints = 0;
  float* pSideX1 = nullptr;
  float* pSideY[10] = {};
  CVector* pSideVecX1 = nullptr;
  CVector* pSideVecY[10] = {};
  CCurve* pSideCurve[10] = {};
};
SidePlotData& SidePlotArrays();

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

// The equilibrium profiles of a rotor-speed plan (equilibrium/eq_rotor_speeds.h) against "radius",
// y title "signal": its nine curves in the plan's order over its 100 radii, the highest mass red
// and the lowest blue (dashed, style 14), their averages black (bold lines, style 12); x fixed
// from the meniscus to the bottom, y from 0 to 5 (points above 5 are left out).  Replaces any
// side plot.
void ShowEqRotorSpeedPlot(const EqRotorSpeedPlan& plan);

// The calibration of the c(M) scaling law s = ks M^kb: the pairs (log10 M, log10 s) of rows
// 1..rows as markers (style 6, marker size 10, nMarkSize 15) and the fitted line y = slope x +
// intercept (style -1).  The line runs from a tenth of the first-to-last distance before the
// first row's x through the x of the inner rows to a tenth beyond the last row's; a single row is
// drawn twice, its line from 0.7 to 1.3 times its x.  x title "log10(M)", y title "log10(s)", x
// range that of the line, y range that of the line widened by 5 % of its span at both ends (kept
// by the paint, bSidePlotFixedRange, unless it has no extent), the caption with offset -10.
// Replaces any side plot.  False, making nothing, without a row.
bool ShowPowerLawCalibrationPlot(const float* logM, const float* logS, int rows, float intercept, float slope,
                                 const char* caption);

// The extrapolation of boundary-element diffusion coefficients to an infinitely fine triangulation:
// the models (x[k] = 1/N, D[k] in cm^2/s, k = 1..n, x ascending) as markers in units of 1e-7 cm^2/s
// ("F"; style 6, marker size 10, nMarkSize 15), and the fitted line (slope x + d0) 1e7 (style -1)
// through x = 0, the inner models' x and 1.1 x[n].  x title "1/n", y title "D (F)"; x range 0 to
// 1.1 x[n], y range 0.99 times the lower to 1.01 times the upper end of the line (kept by the
// paint, bSidePlotFixedRange).  Replaces any side plot.  False, making nothing, without a model.
bool ShowBoundaryElementExtrapolationPlot(const float* x, const float* d, int n, float slope, float d0);

// Forgets the Fenk mode's approach-to-equilibrium plot after the paint has shown it
// (pApproachEqPlot = null); its maker keeps and deletes the object.
void ForgetAdHocPlots();
