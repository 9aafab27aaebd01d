#pragma once
// Whether a species may be simulated on a static grid that ignores back-diffusion from the cell
// bottom: its sedimentation equilibrium leaves next to nothing at the right fit limit.  The
// global-solver evaluation asks it per species before it sizes and refines the grid.
//
// Reads the Lamm options bShutOffBackDiffusion and xBackDiffusionThreshold (lamm/globals.h), the
// cell Meniscus, Bottom and FitRightLim, and the temperature and rotor speed of the last scan in
// time order of the scans the caller hands (the evaluation's; without a view, the set loaded now,
// for the non-ideal c(s) kernels).  Thread: GUI thread.

class ScanSetView;

// s in S, D in cm^2/s.  False with the option off, s <= 0, D <= 0 or no scans.  With T the last
// scan's temperature (deg C + 273.15) and omega its speed (rpm 2 pi / 60): buoyant molar mass
// M_b = 1e-13 s T 8.31451e7 / D and sigma = M_b omega^2 / (T 166289440) (166289440 = 2R with
// R = 8.314472e7).  True for sigma > 100; otherwise true when the equilibrium profile
// c(r) ~ exp(sigma r^2), normalised to the loading between meniscus m and bottom b, is below
// xBackDiffusionThreshold at the right fit limit r_R:
//   c(r_R)/c0 = ((b^2 - m^2)/2) / q,  q = (exp(sigma (b^2 - r_R^2)) - exp(sigma (m^2 - r_R^2))) / (2 sigma).
bool CanShutOffBackDiffusion(const ScanSetView& scans, double s, double D);
// The same with the option given (a grid that must reach the bottom asks with it off).
bool CanShutOffBackDiffusion(const ScanSetView& scans, double s, double D, bool shutOffOption);
bool CanShutOffBackDiffusion(double s, double D, bool shutOffOption);
