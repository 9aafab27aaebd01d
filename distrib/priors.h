#pragma once
// Prior probabilities of the regularization: the reference distribution on the grid that the
// Tikhonov penalty divides by and the maximum entropy measures against.
//
// Thread: GUI thread.

// Builds the prior arrays of the current grid: the abscissa pMCDPriorAbscissa (the s grid for the
// s-type models, light scattering in Rh and the boundary analyses; the second abscissa for all
// others) and the prior pMCDPrior, a flat 0.01 at every point (user-defined priors from files,
// peaks or discrete species are not offered yet).  Does nothing while the arrays do not exist.
// Returns true.
bool ReadMaxEntPriorFile();
