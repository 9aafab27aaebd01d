#pragma once
// The species behind each grid point of a continuous distribution: its sedimentation coefficient
// s, diffusion coefficient D, molar mass M and partial specific volume, derived by the relation of
// the selected model (c(s) with the global f/f0, c(M), invariant D, scaling laws, worm-like
// chains, rods, two-dimensional s and f/f0, a discrete first point, non-diffusing ls-g*(s)
// species, light scattering).  The run derives every grid point before its kernels are computed.
//
// Thread: GUI thread (reads and writes the distribution's globals).

// The temperature (deg C) of the relations: the header temperature of the scan stored last in the
// scan set (index nScans, not time order), or for light-scattering data xTemperatureK - 273.15.
// 20 without scans.
float ContiRelationTemperature();

// Derives grid point i (1-based; up to nMCDsResolution2D for the 2-D models) at temperature T
// (deg C): s in S (for c(v) and ls-g*(v) the velocity), D in cm^2/s (0: a non-diffusing species)
// and vbar in ml/g.  Sets xCurrentM to the point's M and stores what the relation computes:
// M in pMCDGridAlt[i] and, for the one-dimensional models, s in pMCDGrid[i]; the 2-D models store
// D and the Stokes radius (nm) in pMCD2DD[i] and pMCD2DRh[i].  The c(M) model with prior
// knowledge vbar(M) also sets VBAR and VBARRHO to the point's values.  The arrays of the grid must
// exist (SetupContiGrid).
void DeriveKernelSpecies(int i, float T, double* s, double* D, double* vbar);
