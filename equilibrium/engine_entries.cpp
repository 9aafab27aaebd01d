#include "equilibrium/engine_entries.h"

#include "equilibrium/equilibrium_analysis.h"

// Filled as the engines are built.
std::function<void()> pfnTestEquilibriumApproach;
std::function<void()> pfnRunEquilibriumAnalysis = [] { RunEquilibriumAnalysis(); };
std::function<void()> pfnFitEquilibriumAnalysis = [] { FitEquilibriumAnalysis(); };
