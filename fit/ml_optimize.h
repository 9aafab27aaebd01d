#pragma once
// The discrete-model fit by Marquardt-Levenberg (marquardt_levenberg.h with SimplexSim as the
// objective): the Fit command's driver while bMarquardtLevenberg is set, and the refinement after
// simulated annealing while bSAFinalML is set.
//
// Thread: GUI thread; the fit blocks the caller, a key or bStopRequest ends it.

// False when the prerequisites fail (nothing allocated), the work arrays cannot be had, or a stop
// ended the search (the last accepted parameters are then applied and evaluated); true with
// nothing changed when nothing floats.  A normal end applies and evaluates the fitted parameters
// and writes the parameter table with their 1-sigma errors (WriteParameterTable); a table that
// cannot be written leaves the result standing and is reported in the error box (not during a
// batch fit).
bool MLOptimize();
