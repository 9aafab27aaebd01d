#include "distrib/engine_entries.h"

#include "distrib/conti_fit.h"
#include "distrib/conti_run.h"
#include "distrib/dls_time_course.h"
#include "distrib/gs_boundary_model.h"
#include "distrib/lsg_extrapolation.h"
#include "distrib/synthetic_data.h"
#include "distrib/time_dependent_sm.h"
#include "distrib/van_holde_weischet.h"
#include "fit/engine_entries.h"
#include "scandata/scan_set_view.h"

// Filled as the engines are built.  An entry that takes the scans hands its engine the view of the
// set loaded when the command runs, once for the whole run.
std::function<void()> pfnRunContiSed = [] { RunContiSed(); };
std::function<void()> pfnRunContiModel = [] { RunContiModel(); };
std::function<void()> pfnContiSimplexFit = [] { ContiSimplexFit(); };
std::function<void()> pfnRunLsgExtrapolation = [] { RunLsgExtrapolation(); };
std::function<void()> pfnRunVanHoldeWeischet = [] { RunVanHoldeWeischet(LoadedScans()); };
std::function<int(float**, int, int)> pfnMakeBoundaryModelFromGsStar = MakeBoundaryModelFromGsStar;
std::function<bool()> pfnFitTimeDepMovingSets = FitTimeDepMovingSets;
std::function<bool()> pfnFitTimeDepIncreasingSets = FitTimeDepIncreasingSets;
// Declared with the other entries of the Generate commands (fit/engine_entries.h); the generator
// lives here because it simulates the continuous models too.
std::function<int(const SyntheticDataRequest&)> pfnGenerateSyntheticData = GenerateSyntheticData;
