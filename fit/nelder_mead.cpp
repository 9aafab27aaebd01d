/*
 * Minimizes an objective by moving a simplex of n+1 vertices, and holds the replaceable display
 * and coordinate bounds that its searches share. NelderMeadRun decides each move from the ranked
 * values and asks a steps object to carry it out; SerialSteps does so by calling the objective at
 * once. The simplex and its values are changed in place, and the column sums must follow every
 * accepted vertex, because the trial points are computed from them.
 */
#include "fit/nelder_mead.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fit/evaluation_hooks.h"
#include "fit/fit_info.h"
#include "fit/floating_parameters.h"
#include "fit/globals.h"
#include "platform/core/error_box.h"

namespace {

void SumColumns(float** p, int n, float* sums) {
  for (int j = 1; j <= n; ++j) {
    float s = 0;
    for (int i = 1; i <= n + 1; ++i) s += p[i][j];
    sums[j] = s;
  }
}

struct Ranking {
  int best = 1, worst = 2, secondWorst = 1;
};

// Ties for the best go to the later vertex (<=); the worst is the first of equal values.
Ranking Rank(const float* y, int n) {
  // Vertices 1 and 2 seed the two worst places, and the index test below stops one vertex from
  // taking both. Values 3, 1, 2 give worst 1, secondWorst first 2 and then 3, and best 2.
  Ranking r;
  if (y[1] > y[2]) {
    r.worst = 1;
    r.secondWorst = 2;
  }
  for (int i = 1; i <= n + 1; ++i) {
    if (y[i] <= y[r.best]) r.best = i;
    if (y[i] > y[r.worst]) {
      r.secondWorst = r.worst;
      r.worst = i;
    } else if (y[i] > y[r.secondWorst] && i != r.worst) {
      r.secondWorst = i;
    }
  }
  return r;
}

SimplexBestVertexDisplay& InstalledDisplay() {
  static SimplexBestVertexDisplay display;
  return display;
}

}  // namespace

void ShowSimplexBestVertex(float* best, int n, float value) {
  if (const SimplexBestVertexDisplay& display = InstalledDisplay()) return display(best, n, value);
  ApplyFloatingVertex(best, n);
  xRmsd = value;
  UpdateFitInfo();
  if (bSaveBestParamsDuringFit && FitRun().bSaveFitParamsAllowed) SaveBestParams(true);
}

namespace {

bool Collapsed(float** p, int n, int best) {
  for (int j = 1; j <= n; ++j) {
    const float b = p[best][j];
    for (int i = 1; i <= n + 1; ++i) {
      // A zero coordinate allows no relative difference, so 2e-6 then serves as an absolute limit.
      if (b == 0) {
        if (std::fabs(p[i][j]) > 2e-6f) return false;
      } else if (std::fabs((p[i][j] - b) / b) > 2e-6f) {
        return false;
      }
    }
  }
  return true;
}

// Swaps instead of copying, so that the simplex keeps all its distinct vertices and each value
// stays with its row.
void SwapIntoFirstRow(float** p, float* y, int n, int best) {
  if (best == 1) return;
  std::swap(y[1], y[best]);
  for (int j = 1; j <= n; ++j) std::swap(p[1][j], p[best][j]);
}

}  // namespace

namespace {

SimplexCoordinateBounds& InstalledBounds() {
  static SimplexCoordinateBounds bounds;
  return bounds;
}

}  // namespace

SimplexCoordinateBounds SetSimplexCoordinateBounds(SimplexCoordinateBounds bounds) {
  std::swap(bounds, InstalledBounds());
  return bounds;
}

float FoldIntoBounds(float value, float low, float high) {
  if (std::isnan(value) || (value >= low && value <= high)) return value;
  if (!(high > low)) return low;
  // With one side open a single reflection is enough, as nothing lies opposite to cross.
  if (std::isinf(low)) return 2 * high - value;
  if (std::isinf(high)) return 2 * low - value;
  // A triangle wave of period 2 (high - low): continuous, and the identity inside the bounds.
  const double width = static_cast<double>(high) - low;
  // For bounds 1 and 3 the width is 2: value 3.5 gives x = 2.5, mirrored to 1.5, hence 2.5; value
  // 0.5 gives -0.5, then 3.5, then 0.5, hence 1.5. The final clamp catches rounding at the ends.
  double x = std::fmod(static_cast<double>(value) - low, 2 * width);
  if (x < 0) x += 2 * width;
  if (x > width) x = 2 * width - x;
  return static_cast<float>(std::clamp(low + x, static_cast<double>(low), static_cast<double>(high)));
}

void KeepInsideSimplexBounds(float* point, int n) {
  const SimplexCoordinateBounds& b = InstalledBounds();
  // Element 0 is unused, hence the minus one; empty bounds give -1 and the loop does not run.
  const int m = std::min<int>(n, static_cast<int>(b.low.size()) - 1);
  for (int j = 1; j <= m && j < static_cast<int>(b.high.size()); ++j)
    point[j] = FoldIntoBounds(point[j], b.low[j], b.high[j]);
}

SimplexBestVertexDisplay SetSimplexBestVertexDisplay(SimplexBestVertexDisplay display) {
  std::swap(display, InstalledDisplay());
  return display;
}

// The sums include the worst vertex, and f2 takes it out again. With n = 2, coordinates 0, 1 and
// worst 5, factor -1 gives f1 = 1, f2 = 2 and 6 - 10 = -4, which is 5 mirrored at the centroid
// 0.5.
void NelderMeadTrialPoint(const float* psum, const float* worst, int n, float factor, float* trial) {
  const float f1 = (1.0f - factor) / static_cast<float>(n);
  const float f2 = f1 - factor;
  for (int j = 1; j <= n; ++j) trial[j] = psum[j] * f1 - worst[j] * f2;
}

void NelderMeadColumnSums(float** p, int n, float* sums) { SumColumns(p, n, sums); }

float NelderMeadTry(float** p, float* y, float* psum, int n, const SimplexObjective& objective, int worst,
                    float factor, float* trial) {
  NelderMeadTrialPoint(psum, p[worst], n, factor, trial);
  KeepInsideSimplexBounds(trial, n);
  const float value = objective(trial);
  if (value < y[worst]) {
    y[worst] = value;
    for (int j = 1; j <= n; ++j) {
      // Uses the old coordinate, so it must precede the overwrite. The trial is read after the
      // objective ran, which keeps any correction made there.
      psum[j] += trial[j] - p[worst][j];
      p[worst][j] = trial[j];
    }
  }
  return value;
}

namespace {

// The steps of the serial run: each point evaluated by the objective when it is asked for.
class SerialSteps final : public NelderMeadSteps {
 public:
  SerialSteps(float** p, float* y, int n, const SimplexObjective& objective)
      : p(p),
        y(y),
        n(n),
        objective(objective),
        psum(static_cast<std::size_t>(std::max(n, 0)) + 1),
        trial(psum.size()) {
    if (n >= 1) SumColumns(p, n, psum.data());
  }

  void Show(float* best, int m, float value) override { ShowSimplexBestVertex(best, m, value); }
  float Try(int worst, float factor) override {
    return NelderMeadTry(p, y, psum.data(), n, objective, worst, factor, trial.data());
  }
  void Shrink(int best) override {
    for (int i = 1; i <= n + 1; ++i) {
      if (i == best) continue;
      for (int j = 1; j <= n; ++j) p[i][j] = trial[j] = 0.5f * (p[i][j] + p[best][j]);
      y[i] = objective(trial.data());  // the vertex keeps the midpoint, whatever the objective corrects
    }
    // Nearly every row has moved, so the sums are rebuilt instead of adjusted.
    SumColumns(p, n, psum.data());
  }

 private:
  float** p;
  float* y;
  const int n;
  const SimplexObjective& objective;
  std::vector<float> psum, trial;
};

}  // namespace

void NelderMead(float** p, float* y, int n, float ftol, const SimplexObjective& objective, int& counter) {
  SerialSteps steps(p, y, n, objective);
  NelderMeadRun(p, y, n, ftol, steps, counter);
}

void NelderMeadRun(float** p, float* y, int n, float ftol, NelderMeadSteps& steps, int& counter) {
  FitRun().bSimplexCollapsed = 0;
  FitRun().nFitStepCount += 1;
  FitRun().nFitEvalCount = 0;
  counter = 0;
  if (n < 1) return;
  for (;;) {
    if (FitRun().bAbortFit) break;
    const Ranking r = Rank(y, n);
    steps.Show(p[r.best], n, y[r.best]);
    const double worst = y[r.worst], best = y[r.best];
    // Values 1.002 and 0.998 give 0.004. If both are 0 the quotient is 0/0, which also ends the
    // run below.
    const float rtol =
        static_cast<float>(2.0 * std::fabs(worst - best) / (std::fabs(worst) + std::fabs(best)));
    // A value that is not a number makes rtol not a number: the run ends here as well.
    if (!(rtol >= ftol)) {
      SwapIntoFirstRow(p, y, n, r.best);
      break;
    }
    if (counter >= kNelderMeadMaxEvaluations) {
      if (SerialFitRun().bSerialFitRunning)
        SerialFitRun().nSerialFitError = 10;
      else
        ErrorBox("Nelder-Mead not converged", 0);
      break;
    }
    // Leaves the rows unsorted, unlike the tolerance exit, so the best vertex may be in any row.
    if (Collapsed(p, n, r.best)) {
      FitRun().bSimplexCollapsed = 1;
      break;
    }
    // Charges two evaluations in advance: the reflection and an expansion or contraction. A
    // reflection that needs neither gives one back, and a shrink adds n.
    counter += 2;
    steps.BeginStep(r.worst);
    float ytry = steps.Try(r.worst, -1.0f);
    if (ytry <= y[r.best]) {
      // An accepted reflection already occupies the worst row, so factor 2 doubles its distance
      // from the centroid; if that is no better, the reflected point stays.
      steps.Try(r.worst, 2.0f);
    } else if (ytry >= y[r.secondWorst]) {
      // Read after the reflection: if that was accepted, the contraction starts from the reflected
      // point and has to beat its value.
      const float ysave = y[r.worst];
      ytry = steps.Try(r.worst, 0.5f);
      if (ytry >= ysave) {
        steps.EndStep();
        steps.Shrink(r.best);
        counter += n;
      }
    } else {
      counter -= 1;
    }
    steps.EndStep();
  }
  // Serves the breaks out of the loop. EndStep can therefore arrive twice in a row or without a
  // BeginStep, and implementations must tolerate that.
  steps.EndStep();
}
