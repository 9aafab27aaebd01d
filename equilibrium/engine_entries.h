#pragma once
// The entries through which the main window's Run and Fit commands reach the engines of this
// library: the test of the approach to equilibrium and the equilibrium analysis.
//
// An entry is empty until its engine is built; the engine's own file then fills it (the
// definition in equilibrium/engine_entries.cpp names the routine).  The main window binds a
// command only when an entry it reaches is filled, and tells the user which computation is
// missing when the selected model's entry is empty.  Tests install recording entries in their
// place.
//
// Every entry runs on the GUI thread, with the model and data globals as its input; each engine
// reports its own errors.

#include <functional>

// The test of the approach to equilibrium: Run and Fit both go there while bApproachToEqTest is
// set.
extern std::function<void()> pfnTestEquilibriumApproach;
// Run and Fit of the equilibrium analysis (bEquilibriumAnalysis and its A + B <-> AB preset).
extern std::function<void()> pfnRunEquilibriumAnalysis;
extern std::function<void()> pfnFitEquilibriumAnalysis;
