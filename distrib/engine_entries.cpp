#include "distrib/engine_entries.h"

#include "distrib/conti_fit.h"
#include "distrib/conti_run.h"
#include "distrib/dls_time_course.h"

// Filled as the engines are built.
std::function<void()> pfnRunContiSed = RunContiSed;
std::function<void()> pfnRunContiModel = [] { RunContiModel(); };
std::function<void()> pfnContiSimplexFit = [] { ContiSimplexFit(); };
std::function<void()> pfnRunLsgExtrapolation;
std::function<void()> pfnRunVanHoldeWeischet;
std::function<void(float**, int, int)> pfnMakeBoundaryModelFromGsStar;
std::function<bool()> pfnFitTimeDepMovingSets;
std::function<bool()> pfnFitTimeDepIncreasingSets;
