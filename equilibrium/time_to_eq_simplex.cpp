#include "equilibrium/time_to_eq_simplex.h"

#include <cmath>
#include <utility>

#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "platform/core/error_box.h"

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
  const float f1 = (1.0f - factor) / static_cast<float>(n);
  const float f2 = f1 - factor;
  for (int j = 1; j <= n; ++j) trial[j] = psum[j] * f1 - worst[j] * f2;
}

namespace {

// The ranking, collapse test and column sums of fit/nelder_mead.cpp, which the batch run must
// repeat exactly.
struct Ranking {
  int best = 1, worst = 2, secondWorst = 1;
};

Ranking Rank(const float* y, int n) {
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

bool Collapsed(float** p, int n, int best) {
  for (int j = 1; j <= n; ++j) {
    const float b = p[best][j];
    for (int i = 1; i <= n + 1; ++i) {
      if (b == 0) {
        if (std::fabs(p[i][j]) > 2e-6f) return false;
      } else if (std::fabs((p[i][j] - b) / b) > 2e-6f) {
        return false;
      }
    }
  }
  return true;
}

void SumColumns(float** p, int n, std::vector<float>& sums) {
  for (int j = 1; j <= n; ++j) {
    float s = 0;
    for (int i = 1; i <= n + 1; ++i) s += p[i][j];
    sums[j] = s;
  }
}

void SwapIntoFirstRow(float** p, float* y, int n, int best) {
  if (best == 1) return;
  std::swap(y[1], y[best]);
  for (int j = 1; j <= n; ++j) std::swap(p[1][j], p[best][j]);
}

// One step of the simplex with its evaluations through the batch.
class BatchRun {
 public:
  BatchRun(float** p, float* y, int n, SimplexBatch& batch)
      : p(p), y(y), n(n), batch(batch), psum(n + 1), trial(n + 1) {
    SumColumns(p, n, psum);
  }

  // NelderMeadTry through the batch.
  float Try(int worst, float factor) {
    SimplexTrialPoint(psum.data(), p[worst], n, factor, trial.data());
    const float value = batch.Take(trial.data());
    if (value < y[worst]) Accept(worst, value);
    return value;
  }

  // The points the step from this simplex may evaluate, computed at once: the reflection; without
  // its acceptance the contraction from here; after it the expansion and the contraction from the
  // reflected point.  With fewer threads the likelier points come first: in the planning's passes
  // about half of the steps contract from here, a tenth expand and fewer contract from the
  // reflected point.
  void ComputeAhead(int worst) {
    const int width = batch.Width();
    if (width < 2) return;
    std::vector<float> r(n + 1), sumsR(n + 1), e(n + 1), cOut(n + 1), cIn(n + 1);
    SimplexTrialPoint(psum.data(), p[worst], n, -1.0f, r.data());
    for (int j = 1; j <= n; ++j) sumsR[j] = psum[j] + (r[j] - p[worst][j]);
    SimplexTrialPoint(sumsR.data(), r.data(), n, 2.0f, e.data());
    SimplexTrialPoint(sumsR.data(), r.data(), n, 0.5f, cOut.data());
    SimplexTrialPoint(psum.data(), p[worst], n, 0.5f, cIn.data());
    std::vector<const float*> points = {r.data(), cIn.data(), e.data(), cOut.data()};
    if (static_cast<int>(points.size()) > width) points.resize(static_cast<std::size_t>(width));
    batch.Compute(points);
  }

  // Every vertex but the best halfway toward it, evaluated in the serial order.
  void Shrink(int best) {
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
    SumColumns(p, n, psum);
  }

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
  std::vector<float> psum, trial;
};

}  // namespace

void SimplexMinimize(float** p, float* y, int n, float ftol, SimplexBatch& batch, int& counter,
                     const OptimizerProgress& progress) {
  bSimplexCollapsed = 0;
  nFitStepCount += 1;
  nFitEvalCount = 0;
  counter = 0;
  if (n < 1) return;
  BatchRun run(p, y, n, batch);
  for (;;) {
    if (bAbortFit) break;
    const Ranking r = Rank(y, n);
    xBestValue = y[r.best];
    if (progress) progress(p[r.best], y[r.best]);
    const double worst = y[r.worst], best = y[r.best];
    const float rtol =
        static_cast<float>(2.0 * std::fabs(worst - best) / (std::fabs(worst) + std::fabs(best)));
    // A value that is not a number makes rtol not a number: the run ends here as well.
    if (!(rtol >= ftol)) {
      SwapIntoFirstRow(p, y, n, r.best);
      break;
    }
    if (counter >= kNelderMeadMaxEvaluations) {
      if (bSerialFitRunning)
        nSerialFitError = 10;
      else
        ErrorBox("Nelder-Mead not converged", 0);
      break;
    }
    if (Collapsed(p, n, r.best)) {
      bSimplexCollapsed = 1;
      break;
    }
    counter += 2;
    run.ComputeAhead(r.worst);
    float ytry = run.Try(r.worst, -1.0f);
    if (ytry <= y[r.best]) {
      run.Try(r.worst, 2.0f);
    } else if (ytry >= y[r.secondWorst]) {
      const float ysave = y[r.worst];
      ytry = run.Try(r.worst, 0.5f);
      if (ytry >= ysave) {
        batch.Drop();
        run.Shrink(r.best);
        counter += n;
      }
    } else {
      counter -= 1;
    }
    batch.Drop();
  }
  batch.Drop();
}
