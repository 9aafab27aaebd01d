/*
 * Searches for the lowest rmsd with a Nelder-Mead simplex whose comparisons are blurred by random
 * amounts that shrink as the temperature falls. The driver builds and evaluates the simplex, then
 * carries the same vertices, values and best point from one temperature to the next. Vertices
 * store true values; the blur enters only while comparing, and the best point is kept apart
 * because the simplex may move uphill away from it. However the temperature loop ends, that best
 * point is put back into the model before any refinement by the ordinary fit.
 */
#include "fit/simulated_annealing.h"

#include <cmath>
#include <vector>

#include "fit/evaluation_hooks.h"
#include "fit/fit_driver.h"
#include "fit/fit_info.h"
#include "fit/fit_scope.h"
#include "fit/floating_parameters.h"
#include "fit/globals.h"
#include "fit/simplex_objective.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "platform/core/computation_state.h"

namespace {

constexpr float kAnnealTolerance = 0.0005f;

void SumColumns(float** p, int n, float* sums) {
  for (int j = 1; j <= n; ++j) {
    double s = 0;
    for (int i = 1; i <= n + 1; ++i) s += p[i][j];
    sums[j] = static_cast<float>(s);
  }
}

// For tt at or below 0 the result is never negative, since the logarithm is not positive: tt =
// -0.01 and a deviate of 0.5 give 0.0069.
float Fluctuation(float tt) { return tt * std::log(ran1(&FitRun().nAnnealSeed)); }

}  // namespace

// Falls quadratically and reaches 0 at the last step: t0 = 1 with five steps gives 1, 0.5625,
// 0.25, 0.0625 and 0.
float AnnealingTemperature(float t0, int count, int i) {
  if (count < 2) return t0;  // one step: at the start temperature (the formula divides 0 by 0)
  const double f = 1.0 - static_cast<double>(i) / (count - 1);
  return static_cast<float>(t0 * f * f);
}

void RestartAnnealingSequence() {
  // A negative seed makes ran1 start its sequence afresh, so each annealing begins with the same
  // series of deviates.
  FitRun().nAnnealSeed = -3;
  ran1(&FitRun().nAnnealSeed);
}

float NelderMeadAnnealTry(float tt, float** p, float* y, float* psum, int n, float* best, float& bestValue,
                          const SimplexObjective& objective, int worst, float& worstFluctuated, float factor,
                          float* trial) {
  const float f1 = (1.0f - factor) / static_cast<float>(n);
  const float f2 = f1 - factor;
  // psum includes the worst vertex, which the f2 term takes out again. For n = 2 and factor -1, f1
  // is 1 and f2 is 2, so the trial is psum - 2 p[worst], the reflection through the midpoint of
  // the other two.
  for (int j = 1; j <= n; ++j) trial[j] = psum[j] * f1 - p[worst][j] * f2;
  KeepInsideSimplexBounds(trial, n);
  const float v = objective(trial);
  if (v <= bestValue) {
    for (int j = 1; j <= n; ++j) best[j] = trial[j];
    bestValue = v;
  }
  // Subtracted here but added to the stored vertices, so a trial looks better than it is and an
  // uphill move can be accepted.
  const float fluctuated = v - Fluctuation(tt);
  if (fluctuated < worstFluctuated) {
    y[worst] = v;
    worstFluctuated = fluctuated;
    for (int j = 1; j <= n; ++j) {
      psum[j] += trial[j] - p[worst][j];
      p[worst][j] = trial[j];
    }
  }
  return fluctuated;
}

void NelderMeadAnneal(float temperature, float** p, float* y, int n, float* best, float& bestValue,
                      float ftol, const SimplexObjective& objective, int& budget) {
  FitRun().nFitEvalCount = 0;
  std::vector<float> psum(n + 1), trial(n + 1);
  SumColumns(p, n, psum.data());
  // Scales the temperature by the best rmsd on entry: temperature 2 and rmsd 0.005 give -0.01,
  // which then holds for the whole call.
  const float tt = -temperature * bestValue;
  for (;;) {
    if (FitRun().bAbortFit) return;
    int lo = 1, hi = 2;
    float ylo = y[1] + Fluctuation(tt);
    float yhi = y[2] + Fluctuation(tt);
    float ynhi = ylo;
    if (ylo > yhi) {
      std::swap(lo, hi);
      std::swap(ylo, yhi);
      ynhi = ylo;
    }
    for (int i = 3; i <= n + 1; ++i) {
      const float yt = y[i] + Fluctuation(tt);
      if (yt <= ylo) {
        lo = i;
        ylo = yt;
      }
      if (yt > yhi) {
        ynhi = yhi;
        hi = i;
        yhi = yt;
      } else if (yt > ynhi) {
        ynhi = yt;
      }
    }
    ShowSimplexBestVertex(p[lo], n, y[lo]);
    const float rtol =
        static_cast<float>(2.0 * std::fabs(static_cast<double>(yhi) - ylo) /
                           (std::fabs(static_cast<double>(yhi)) + std::fabs(static_cast<double>(ylo))));
    if (rtol < ftol || budget < 0) {
      std::swap(y[1], y[lo]);
      for (int j = 1; j <= n; ++j) std::swap(p[1][j], p[lo][j]);
      return;
    }
    // Pays for two evaluations in advance; a round that needs only the reflection gets one back
    // below, and a shrink is charged n more.
    budget -= 2;
    float ytry = NelderMeadAnnealTry(tt, p, y, psum.data(), n, best, bestValue, objective, hi, yhi, -1.0f,
                                     trial.data());
    if (ytry <= ylo) {
      NelderMeadAnnealTry(tt, p, y, psum.data(), n, best, bestValue, objective, hi, yhi, 2.0f, trial.data());
    } else if (ytry >= ynhi) {
      const float ysave = yhi;
      ytry = NelderMeadAnnealTry(tt, p, y, psum.data(), n, best, bestValue, objective, hi, yhi, 0.5f,
                                 trial.data());
      if (ytry >= ysave) {
        for (int i = 1; i <= n + 1; ++i) {
          if (i == lo) continue;
          for (int j = 1; j <= n; ++j) p[i][j] = 0.5f * (p[i][j] + p[lo][j]);
          y[i] = objective(p[i]);
        }
        budget -= n;
        // The shrink moved the vertices other than lo, so the running sums no longer match and are
        // taken anew.
        SumColumns(p, n, psum.data());
      }
    } else {
      budget += 1;
    }
  }
}

bool SimulatedAnnealingFit() {
  const float t0 = xSAStartTemp;
  FitRun().xSATemperature = t0;
  FitRun().nFitStepCount = 0;
  FitScope scope;
  auto leave = [t0](bool result) {
    FitRun().xSATemperature = t0;
    return result;
  };
  FitRun().bFitInProgress = 1;
  if (!StartDiscreteFit()) return leave(false);
  FitRun().xStartRmsd = FitRun().xBestRmsd = xRmsd;
  const int n = PackFloatingParameters(0, nullptr);
  if (n == 0) return leave(true);
  FitRun().xGridMemoMeniscus = 0;
  FitRun().xGridMemoBottom = 0;

  BeginFitRandomSequence();
  // Moves stay inside the bounds of every parameter, so that a hot walk never leaves the region
  // the data can tell apart (nor goes where one evaluation takes ever longer).
  const ScopedSimplexBounds bounds(AnnealingCoordinateBounds(n));
  float** p = matrix(1, n + 1, 1, n);
  float* y = vector(1, n + 1);
  std::vector<float> best(n + 1);
  PackFloatingParameters(n, p[1]);
  MakeInitialSimplex(n, p);
  for (int i = 1; i <= n + 1; ++i) KeepInsideSimplexBounds(p[i], n);
  for (int i = n + 1; i >= 1; --i) y[i] = SimplexSim(p[i]);
  int b = 1;
  for (int i = 2; i <= n + 1; ++i)
    if (y[i] < y[b]) b = i;
  float bestValue = y[b];
  UnpackFloatingParameters(p[b]);
  PackFloatingParameters(n, best.data());

  RestartAnnealingSequence();
  for (int i = 0; i < nSANumberOfTemps; ++i) {
    if (FitRun().bAbortFit) break;
    FitRun().nFitStepCount += 1;
    FitRun().nFitEvalCount = 0;
    int budget = nSAItMax;
    FitRun().xSATemperature = AnnealingTemperature(t0, nSANumberOfTemps, i);
    NelderMeadAnneal(FitRun().xSATemperature, p, y, n, best.data(), bestValue, kAnnealTolerance, SimplexSim,
                     budget);
    if (budget > 0) break;  // converged at this temperature with budget left
  }
  // Remembered before the flag is cleared, because a stopped fit skips the refinement. The
  // clearing must come before the final SimplexSim, which would otherwise return 1e10 without
  // simulating.
  const bool stopped = FitRun().bAbortFit != 0;
  FitRun().bFitInProgress = 0;
  FitRun().bAbortFit = 0;
  ApplyFloatingVertex(best.data(), n);
  SimplexSim(best.data());
  free_vector(y, 1, n + 1);
  free_matrix(p, 1, n + 1, 1, n);
  scope.End();
  if (bSaveBestParamsDuringFit && FitRun().bSaveFitParamsAllowed) SaveBestParams(false);
  FitRun().xSATemperature = 0;
  if ((bSAFinalML || bSARefine) && !stopped) {
    FitDiscreteModel();
  } else {
    RequestEvaluationRepaint();
    RedrawFitOverlay();
    ShowFloatedParametersOnBounds();
  }
  FitRun().xSATemperature = t0;
  return true;
}
