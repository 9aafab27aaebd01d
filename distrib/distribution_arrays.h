#pragma once
// The arrays of one continuous distribution (distrib/globals.h, "Arrays of one distribution"):
// made by the grid set-up, released when a model is switched off or the next set-up begins.
//
// Thread: GUI thread.

#include "distrib/distribution_display.h"

// Makes pMCDGrid, pMCDGridAlt, pMCDValues, pMCDValues2 (float) and pMCDPrior, pMCDPriorAbscissa
// (double) for n points, zero-filled, and sets every prior value to 0.01; nMCDGridPoints = n.
// Releases the six first when they exist.  False (nothing of the six left) when one cannot be had.
bool AllocDistributionArrays(int n);
// The points the six arrays above were made for; 0 while they do not exist.  nMCDGridPoints is
// the grid of the model's settings and may run ahead of the arrays (an analysis that sets it before
// a grid set-up that then refuses, the equilibrium analysis that counts its scans there), so a view
// onto the arrays takes at most this many points.
int DistributionArrayPoints();
// Makes the per-point arrays of the 2-D models for points = nMCDsResolution2D points and the two
// per-f/f0 arrays for nFf0 values (releasing existing ones).  False (none left) on failure.
bool AllocTwoDimensionalArrays(int points, int nFf0);

// Releases every array of the distribution: the six of the grid, the 2-D arrays and the prior,
// after the installed display has released the plot that shows them (distribution_display.h: the
// panes return to the layout without the distribution pane, and are drawn again while
// bRelayoutOnFree is set; PaneRedraw::Later: the caller lays them out once, for what replaces the
// distribution).  Pointers are nulled; safe to call when nothing is allocated.
void FreeContiModelArrays(PaneRedraw redraw = PaneRedraw::Now);
