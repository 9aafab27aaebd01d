/*
 * Binds the function objects through which commands and fit loops reach the engines, unpacking
 * request structures into plain arguments; they are filled during static initialization, so a
 * static initializer elsewhere cannot rely on them.
 */
#include "fit/engine_entries.h"

#include "fit/discrete_evaluation.h"
#include "fit/error_surfaces.h"
#include "fit/fit_driver.h"
#include "fit/fit_info.h"

// Filled as the engines are built.
std::function<void()> pfnRunDiscreteSed = RunDiscreteSed;
std::function<void()> pfnFitDiscreteModel = [] { FitDiscreteModel(); };
std::function<void()> pfnShowFitInfo = [] { ShowFitInfo(); };
// The path pointer belongs to the request's string and is good only while the call lasts.
std::function<void(const ErrorSurfaceRequest&)> pfnErrorSurfaceSM = [](const ErrorSurfaceRequest& r) {
  ErrorSurfaceSM(r.path.c_str(), r.pMin, r.pMax, r.pStep, r.qMin, r.qMax, r.qStep, r.level, r.pStart,
                 r.qStart);
};
std::function<void(const ErrorSurfaceRequest&)> pfnErrorSurfaceS1S2 = [](const ErrorSurfaceRequest& r) {
  ErrorSurfaceS1S2(r.path.c_str(), r.pMin, r.pMax, r.pStep, r.qMin, r.qMax, r.qStep, r.level, r.pStart,
                   r.qStart);
};
std::function<void(const ErrorProfileRequest&)> pfnErrorProfileK = [](const ErrorProfileRequest& r) {
  ErrorProfileK(r.path.c_str(), r.kMin, r.kMax, r.kStep);
};
