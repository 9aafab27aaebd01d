#include "equilibrium/time_to_eq_simplex.h"

#include <algorithm>
#include <vector>

#include "equilibrium/globals.h"
#include "fit/globals.h"

void SimplexMinimize(float** simplex, float* values, int n, float ftol, const SimplexObjective& objective,
                     int& counter, const OptimizerProgress& progress) {
  const SimplexBestVertexDisplay previous =
      SetSimplexBestVertexDisplay([&progress](float* best, int, float value) {
        xBestValue = value;
        if (progress) progress(best, value);
      });
  NelderMead(simplex, values, n, ftol, objective, counter);
  SetSimplexBestVertexDisplay(previous);
}

void SimplexTrialPoint(const float* psum, const float* worst, int n, float factor, float* trial) {
  NelderMeadTrialPoint(psum, worst, n, factor, trial);
}

namespace {

// The steps of the simplex run (NelderMeadRun) with their evaluations through the batch.
class BatchSteps final : public NelderMeadSteps {
 public:
  BatchSteps(float** p, float* y, int n, SimplexBatch& batch, const OptimizerProgress& progress)
      : p(p), y(y), n(n), batch(batch), progress(progress), psum(n + 1), trial(n + 1) {
    NelderMeadColumnSums(p, n, psum.data());
  }

  void Show(float* best, int, float value) override {
    xBestValue = value;
    if (progress) progress(best, value);
  }

  // NelderMeadTry through the batch.
  float Try(int worst, float factor) override {
    NelderMeadTrialPoint(psum.data(), p[worst], n, factor, trial.data());
    KeepInsideSimplexBounds(trial.data(), n);
    const float value = batch.Take(trial.data());
    if (value < y[worst]) Accept(worst, value);
    return value;
  }

  // The points the step from this simplex may evaluate, computed at once: the reflection; without
  // its acceptance the contraction from here; after it the expansion and the contraction from the
  // reflected point.  With fewer threads the likelier points come first: in the planning's passes
  // about half of the steps contract from here, a tenth expand and fewer contract from the
  // reflected point.
  void BeginStep(int worst) override {
    const int width = batch.Width();
    if (width < 2) return;
    std::vector<float> r(n + 1), sumsR(n + 1), e(n + 1), cOut(n + 1), cIn(n + 1);
    NelderMeadTrialPoint(psum.data(), p[worst], n, -1.0f, r.data());
    for (int j = 1; j <= n; ++j) sumsR[j] = psum[j] + (r[j] - p[worst][j]);
    NelderMeadTrialPoint(sumsR.data(), r.data(), n, 2.0f, e.data());
    NelderMeadTrialPoint(sumsR.data(), r.data(), n, 0.5f, cOut.data());
    NelderMeadTrialPoint(psum.data(), p[worst], n, 0.5f, cIn.data());
    std::vector<const float*> points = {r.data(), cIn.data(), e.data(), cOut.data()};
    if (static_cast<int>(points.size()) > width) points.resize(static_cast<std::size_t>(width));
    batch.Compute(points);
  }

  // Every vertex but the best halfway toward it, evaluated in the serial order.
  void Shrink(int best) override {
    std::vector<std::vector<float>> mid(static_cast<std::size_t>(n) + 2, std::vector<float>(n + 1));
    std::vector<const float*> points;
    for (int i = 1; i <= n + 1; ++i) {
      if (i == best) continue;
      for (int j = 1; j <= n; ++j) mid[i][j] = 0.5f * (p[i][j] + p[best][j]);
      points.push_back(mid[i].data());
    }
    if (batch.Width() > 1) batch.Compute(points);
    for (int i = 1; i <= n + 1; ++i) {
      if (i == best) continue;
      for (int j = 1; j <= n; ++j) p[i][j] = mid[i][j];
      y[i] = batch.Take(mid[i].data());
    }
    NelderMeadColumnSums(p, n, psum.data());
  }

  void EndStep() override { batch.Drop(); }

 private:
  void Accept(int worst, float value) {
    y[worst] = value;
    for (int j = 1; j <= n; ++j) {
      psum[j] += trial[j] - p[worst][j];
      p[worst][j] = trial[j];
    }
  }

  float** p;
  float* y;
  const int n;
  SimplexBatch& batch;
  const OptimizerProgress& progress;
  std::vector<float> psum, trial;
};

}  // namespace

void SimplexMinimize(float** p, float* y, int n, float ftol, SimplexBatch& batch, int& counter,
                     const OptimizerProgress& progress) {
  BatchSteps steps(p, y, std::max(n, 0), batch, progress);
  NelderMeadRun(p, y, n, ftol, steps, counter);
}
