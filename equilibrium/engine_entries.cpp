#include "equilibrium/engine_entries.h"

// Filled as the engines are built.
std::function<void()> pfnTestEquilibriumApproach;
std::function<void()> pfnRunEquilibriumAnalysis;
std::function<void()> pfnFitEquilibriumAnalysis;
