#pragma once
// Start-up of the Fenk mode (the build that plans time-optimized equilibrium runs).
//
// GUI thread only.

// Called by the main window's constructor in the Fenk build, after the mode's menu, accelerators,
// icons and caption: reads the default Fenk parameter file (szFenkParamsFile; a missing or short
// file leaves the built-in values) and empties szParamFileName.  The approach-to-equilibrium
// simulation pFenkSim joins here once it exists; until then PaintFenkMode finds none.
void InitFenkMode();
