#include "fit/engine_entries.h"

#include "fit/discrete_evaluation.h"
#include "fit/fit_driver.h"
#include "fit/fit_info.h"

// Filled as the engines are built.
std::function<void()> pfnRunDiscreteSed = RunDiscreteSed;
std::function<void()> pfnFitDiscreteModel = [] { FitDiscreteModel(); };
std::function<void()> pfnShowFitInfo = ShowFitInfo;
std::function<int(const SyntheticDataRequest&)> pfnGenerateSyntheticData;
std::function<void(const ErrorSurfaceRequest&)> pfnErrorSurfaceSM;
std::function<void(const ErrorSurfaceRequest&)> pfnErrorSurfaceS1S2;
std::function<void(const ErrorProfileRequest&)> pfnErrorProfileK;
