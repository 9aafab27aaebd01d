#include "fit/engine_entries.h"

// Filled as the engines are built.
std::function<void()> pfnRunDiscreteSed;
std::function<void()> pfnFitDiscreteModel;
std::function<void()> pfnShowFitInfo;
std::function<int(const SyntheticDataRequest&)> pfnGenerateSyntheticData;
