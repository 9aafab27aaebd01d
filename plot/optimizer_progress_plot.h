#pragma once
// The progress picture of the time-to-equilibrium optimizer: for the best simulation so far, the
// rms difference to equilibrium (magenta) and the rotor speed scaled by kPlotDiffMax / kPlotRpmMax
// (blue) against "time (h)", over the data and residual panes; x from 0 to the candidates'
// duration, y ("difference to eq") from 0 to kPlotDiffMax.  The optimizer's display draws it at
// once; it is not kept for repainting.
//
// Ownership: this module owns the plot, its vectors and curves; making a new one deletes the
// previous one.  GUI thread only.

class CApproachToEqSim;
class CWINPlot;

// Replaces the progress plot by one of sim, with the x axis up to durationH hours.
CWINPlot* MakeOptimizerProgressPlot(const CApproachToEqSim& sim, float durationH);
// The current progress plot, or null.
CWINPlot* OptimizerProgressPlot();
// Deletes the progress plot.
void FreeOptimizerProgressPlot();
