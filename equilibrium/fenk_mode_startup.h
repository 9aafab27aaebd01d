#pragma once
// Start-up of the Fenk mode (the build that plans time-optimized equilibrium runs).
//
// GUI thread only.

// Called by the main window's constructor in the Fenk build, after the mode's menu, accelerators,
// icons and caption: reads the default Fenk parameter file (szFenkParamsFile; a missing or short
// file leaves the built-in values), empties szParamFileName and makes pFenkSim, the simulation the
// mode shows, when there is none; it lives until the program ends.
void InitFenkMode();
