#pragma once
// The plots of equilibrium-run planning: the Fenk mode's time plot (difference to equilibrium and
// rotor speed against time) with its texts, the inset of the remaining difference against radius
// that the Fenk mode and the minimize-time command share, and that command's side plot of both
// approaches.
//
// Ownership: this module owns the time plot (an ad-hoc plot, pApproachEqPlot is its plot) and the
// inset's vectors and curves; each is replaced when made anew.  pSideInsetPlot is the inset's
// plot object: whoever drops it deletes it (FreeSidePlot does; a new inset deletes the old one).
// The side plot's arrays and curves are the side-plot globals (plot/globals.h).
//
// GUI thread only.

#include "platform/qt/dc.h"

class CApproachToEqSim;

// The Fenk mode's picture from its state (equilibrium/globals.h): a new time plot
// (pApproachEqPlot), a new inset plot from pConstSpeedSim when it exists, and the three texts.
// Nothing is simulated.  False, making nothing, without pFenkSim.
bool PaintFenkMode();

// Replaces pSideInsetPlot by the remaining difference c_eq(r) - scale scan(r) at the equilibrium
// output iEqRms against "radius (cm)": curve 0 of ref in refColor over its iLeftIndex ..
// iRightIndex, curve 1 of profile (when given) in RGB (255, 0, 255) over its own index range, or
// zeros over points 1 .. 2.  scale is 1, or for a step loading of the Fenk parameters (a step
// beyond the meniscus) LoadingIntegral(equilibrium) / LoadingIntegral(scan) of ref, for both.
// Placed at (top + 100, left + 500, bottom - 500, right - 50) of the data and residual panes.
void MakeApproachInsetPlot(const CApproachToEqSim& ref, const CApproachToEqSim* profile,
                           platform::COLORREF refColor);

// The side plot of a minimized time to equilibrium over the data and residual panes: the
// reference's rms difference against "elapsed time (h)" (grey), its final speed scaled by
// xPlotDiffMax / xPlotRpmMax over its times (light green), the optimized rms difference (magenta)
// and its rotor-speed course scaled the same way (blue), points connected; x from 0 to the
// reference's time to equilibrium, y from 0 to xPlotDiffMax (kept by the paint).  Then the inset
// of both (the reference grey).  Replaces any side plot.
void ShowMinimizeTimePlots(const CApproachToEqSim& ref, const CApproachToEqSim& opt);

// Drops the time plot and the inset with everything they hold (program end, tests).
void FreeFenkPlots();
