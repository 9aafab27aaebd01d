// The refit behind every point of the confidence limits, error surfaces and the log K profile.

#include <cmath>
#include <vector>

#include "fit/engine_entries.h"
#include "fit/error_surfaces.h"
#include "fit/evaluation_hooks.h"
#include "fit/fit_driver.h"
#include "fit/fit_info.h"
#include "fit/globals.h"
#include "fit/nelder_mead.h"
#include "fit/rmsd.h"
#include "fit/simplex_run.h"
#include "lamm/globals.h"
#include "platform/core/interrupt.h"

std::function<float(float)> pfnRefitForErrorSurface = RefitForErrorSurface;

namespace {

constexpr float kRefitSimplexTolerance = 0.0005f;

// The refits' restart test.  The divisor of an entry is its kept value with its sign, so a
// negative kept value passes through the "at or below 0.001" rule.
bool RefitConverged(float tol, float previous, float current, const std::vector<float>& kept,
                    const std::vector<float>& now) {
  if (!(previous == 0 && current == 0) && !(std::fabs(current - previous) / previous <= tol)) return false;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i] == 0) {
      if (now[i] > tol) return false;
    } else if (kept[i] <= 0.001f || std::fabs(kept[i] - now[i]) <= 0.001f) {
      continue;
    } else if (!(std::fabs(kept[i] - now[i]) / kept[i] <= tol)) {
      return false;
    }
  }
  return true;
}

std::vector<float> FitVectorEntries() {
  return std::vector<float>(pFitParams + 1, pFitParams + nFitParams + 1);
}

}  // namespace

float RefitForErrorSurface(float tolerance) {
  if (FitRun().bAbortFit) return -1;
  FitRun().nFitStepCount = 0;
  if (!CheckFitPrerequisites()) return 0;
  FitRun().bAbortFit = 0;
  FitRun().nFitEvalCount = 0;
  int counter = 0;
  ShowFitInfo();
  const int n = PackFloatingParameters(0, nullptr);
  if (n == 0) {
    if (pfnRunDiscreteSed) pfnRunDiscreteSed();
    if (bStopRequest) {
      bStopRequest = 0;
      FitRun().bAbortFit = 1;
    }
    return CalculateRmsd();
  }
  // Meniscus and bottom may float: the objective builds the global grid once at the start.
  FitRun().xGridMemoMeniscus = 0;
  FitRun().xGridMemoBottom = 0;

  SimplexRun run(n);
  float previous = run.FirstRun(kRefitSimplexTolerance, counter);
  std::vector<float> kept = FitVectorEntries();
  // A stuck run ends the restarts: the best finite point (at first the starting point) stands.
  FlatRestarts flat;
  while (!FitRun().bAbortFit && !SimplexRun::Stuck(previous)) {
    const float current = run.Restart(kRefitSimplexTolerance, counter);
    if (SimplexRun::Stuck(current)) break;
    std::vector<float> now = FitVectorEntries();
    const bool done =
        RefitConverged(tolerance, previous, current, kept, now) || flat.StandStill(previous, current);
    previous = current;
    kept = std::move(now);
    if (done) break;
  }
  SimplexSim(run.best());
  if (FitRun().bSaveFitParamsAllowed) SaveBestParams(false);
  return previous;
}
