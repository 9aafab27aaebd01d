#include "equilibrium/engine_entries.h"

#include "equilibrium/equilibrium_analysis.h"
#include "equilibrium/mode_exits.h"

// Filled as the engines are built.

// The test's pass asks questions and draws, so its body is the window's (pfnEqTestWindowPass).
std::function<void()> pfnTestEquilibriumApproach = [] {
  if (pfnEqTestWindowPass) pfnEqTestWindowPass();
};
std::function<void()> pfnRunEquilibriumAnalysis = [] { RunEquilibriumAnalysis(); };
std::function<void()> pfnFitEquilibriumAnalysis = [] { FitEquilibriumAnalysis(); };
