/*
 * Runs a short Marquardt-Levenberg search on a private copy of the simplex's end point, then
 * evaluates the result once more inside the bounds. The caller's point and value are overwritten
 * only when that last rmsd is lower. Each way of ending has its own code, which the report text
 * puts into words.
 */
#include "fit/simplex_polish.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fit/floating_parameters.h"
#include "fit/globals.h"
#include "fit/marquardt_levenberg.h"
#include "fit/simplex_objective.h"
#include "numerics/text_format.h"
#include "scandata/scan_set_view.h"

PolishEnd PolishSimplexEndPoint(float* point, int n, float& value) {
  std::vector<float> q(point, point + n + 1);
  const int keptSteps = FitRun().nFitStepCount;
  const int keptEvaluations = FitRun().nFitEvalCount;
  int evaluations = 0;
  MLEngine engine{[&evaluations](float* v) {
                    // Counted here because the evaluation counter is set back to its kept value
                    // after the search, with this sum added to it.
                    ++evaluations;
                    return SimplexSim(v);
                  },
                  false, LoadedScans()};
  const MLEnd end = RunMLSearch(engine, q.data(), n, FillDerivativeSteps, nullptr, nPolishMaxIterations);
  FreeMLArrays();
  FitRun().nFitStepCount = keptSteps;
  FitRun().nFitEvalCount = keptEvaluations + evaluations;
  if (end == MLEnd::NoMemory) return PolishEnd::NoMemory;
  if (end == MLEnd::Interrupted || FitRun().bAbortFit) return PolishEnd::Interrupted;
  for (int j = 1; j <= n; ++j)
    if (!std::isfinite(q[j])) return PolishEnd::NotFinite;
  // The search's steps may cross a bound, where the objective evaluates the point at the bound:
  // the value found there belongs to the point inside the bounds, which is the one kept.
  const SimplexCoordinateBounds b = FloatingCoordinateBounds(n);
  for (int j = 1; j <= n; ++j) q[j] = std::clamp(q[j], b.low[j], b.high[j]);
  // SimplexSim may correct an extra parameter in the vector it is handed, so it gets a copy and q
  // stays as clamped.
  std::vector<float> taken(q);
  const float polished = SimplexSim(taken.data());
  FitRun().nFitEvalCount = keptEvaluations + evaluations + 1;
  if (FitRun().bAbortFit) return PolishEnd::Interrupted;
  // Written as a negated less-than so that a polished rmsd that is not a number is turned down
  // too, as is an equal one.
  if (!(polished < value)) return PolishEnd::NotLower;
  for (int j = 1; j <= n; ++j) point[j] = q[j];
  value = polished;
  return PolishEnd::Taken;
}

std::string PolishReportLine(PolishEnd end, float before, float after) {
  const char* why = nullptr;
  switch (end) {
    case PolishEnd::Taken:
      return StringPrintf("end point polished by Marquardt-Levenberg: rmsd %.6f -> %.6f",
                          static_cast<double>(before), static_cast<double>(after));
    case PolishEnd::NotLower:
      why = "it did not lower the rmsd";
      break;
    case PolishEnd::NotFinite:
      why = "it gave no finite point";
      break;
    case PolishEnd::Interrupted:
      why = "stopped";
      break;
    case PolishEnd::NoMemory:
      why = "no memory";
      break;
  }
  return StringPrintf("Marquardt-Levenberg polish of the end point not taken: %s", why);
}
