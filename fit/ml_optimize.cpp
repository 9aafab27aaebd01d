/*
 * Runs one Marquardt-Levenberg search on a packed copy of the floating parameters and leaves the
 * outcome in the model. Control passes from packing through RunMLSearch, which calls back for
 * saving and display, to applying and evaluating the final vector; completed and interrupted
 * searches share that ending.
 */
#include "fit/ml_optimize.h"

#include <vector>

#include "fit/evaluation_hooks.h"
#include "fit/fit_driver.h"
#include "fit/fit_info.h"
#include "fit/fit_scope.h"
#include "fit/floating_parameters.h"
#include "fit/globals.h"
#include "fit/marquardt_levenberg.h"
#include "fit/simplex_objective.h"
#include "platform/core/computation_state.h"
#include "platform/core/debug_log.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

bool MLOptimize() {
  WriteDebugLog("\nEnter MLOptimize");
  FitRun().nFitStepCount = 0;
  FitScope scope;
  if (!StartDiscreteFit()) return false;
  // The first call only yields the count that sizes p; the second fills p, whose extra element
  // allows for 1-based indexing.
  const int n = PackFloatingParameters(0, nullptr);
  if (n == 0) return true;
  FitRun().xGridMemoMeniscus = 0;
  FitRun().xGridMemoBottom = 0;
  std::vector<float> p(n + 1, 0.0f);
  PackFloatingParameters(n, p.data());
  FitRun().bFitInProgress = 1;
  auto save = [] {
    if (bSaveBestParamsDuringFit && FitRun().bSaveFitParamsAllowed) SaveBestParams(false);
  };
  MLEngine engine{SimplexSim, false, LoadedScans()};
  bool firstProgress = true;
  const MLEnd end = RunMLSearch(engine, p.data(), n, FillDerivativeSteps, [&] {
    save();
    if (!firstProgress) ShowFitInfo();
    firstProgress = false;
  });
  if (end == MLEnd::NoMemory) return false;
  const bool interrupted = end == MLEnd::Interrupted;
  if (interrupted) {
    // The stop request is consumed here so that it cannot end a later run; the two flags below
    // keep the record.
    FitRun().bAbortFit = 0;
    bUserInterrupted = 1;
    SerialFitRun().bFitInterrupted = 1;
  }
  FitRun().bFitInProgress = 0;
  ApplyFloatingVertex(p.data(), n);
  SimplexSim(p.data());
  if (!interrupted) WriteParameterTableOrReport(p.data(), MLCovariance(), n);
  // The table takes MLCovariance(), so the arrays are released only after it.
  FreeMLArrays();
  scope.End();
  save();
  RequestEvaluationRepaint();
  RedrawFitOverlay();
  ShowFloatedParametersOnBounds();
  if (!interrupted) WriteDebugLog(" --> MLOptimize DONE");
  return !interrupted;
}
