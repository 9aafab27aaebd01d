#pragma once
// Mass action of the reacting system A + B <-> AB in instantaneous local equilibrium.
//
// The model's loading signals, signal coefficients and association constant (lammsystems/
// globals.h, "A + B <-> AB") are copied from the fit vector's component arrays by the vector's
// model mapping (fit/model_parameters.h), which then asks this routine for the equilibrium
// complex at the loading concentrations.
//
// Thread: GUI thread only.

// K = 10^xReactLogK (single precision, into xReactK); with the total concentrations
// a = xReactSignalA / xReactExtA and b = xReactSignalB / xReactExtB the complex concentration
// c = (e - sqrt(e^2 - 4ab)) / 2 with e = a + b + 1/K, evaluated in extended precision, goes into
// xReactComplex0 (concentration units); xReactExtAB = xReactExtA + xReactExtB.  A constant so
// small that K underflows to 0 gives no complex (c = 0).  Setting the solver's uniform initial
// condition on the grid belongs to the reacting-system solver.
void EquilibrateReactingAB();
