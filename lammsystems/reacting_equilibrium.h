#pragma once
// Mass action of the reacting system A + B <-> AB in instantaneous local equilibrium.
//
// The model's loading signals, signal coefficients and association constant (lammsystems/
// globals.h, "A + B <-> AB") are copied from the fit vector's component arrays by the vector's
// model mapping (fit/model_parameters.h), which then asks this routine for the equilibrium
// complex at the loading concentrations; the reacting-system solver asks it for its initial
// condition.
//
// Thread: GUI thread only.

// K = 10^xReactLogK (single precision, into xReactK); with the total concentrations
// a = xReactSignalA / xReactExtA and b = xReactSignalB / xReactExtB the complex concentration
// c = (e - sqrt(e^2 - 4ab)) / 2, e = a + b + 1/K, evaluated in extended precision in the equal form
// 2ab / (e + sqrt(e^2 - 4ab)), which stays exact for a tiny K, goes into xReactComplex0
// (concentration units); xReactExtAB = xReactExtA + xReactExtB.  A constant so small that K
// underflows to 0 gives no complex (c = 0).  xReactLastDt = 0.  With the reacting-system arrays
// allocated, the uniform initial condition: free A = a - c and free B = b - c at every grid point
// (also as the profiles at the start of the step and before it), pReactAB and pLammConc
// (UpdateReactingSignal, reacting_solver.h).
void EquilibrateReactingAB();
