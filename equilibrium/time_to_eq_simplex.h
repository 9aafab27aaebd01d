#pragma once
// The downhill simplex of the time-to-equilibrium optimizer: the fit engine's Nelder-Mead run
// (fit/nelder_mead.h: reflection -1, expansion 2, contraction 0.5, shrink toward the best vertex,
// "Nelder-Mead not converged" after kNelderMeadMaxEvaluations counted evaluations, the collapse
// test, bAbortFit), showing each iteration's best vertex through the optimizer's progress display
// instead of the fit's: xBestValue takes its value, then progress(vertex, value) runs.
//
// Each evaluation of the optimizer is a whole simulation, so the run can hand its evaluations to a
// SimplexBatch, which computes several points at once: the n midpoints of a shrink, and at the
// start of every step the points the step may ask for (the reflection, the two contractions and the
// expansion that follow from it, as many as the batch is wide).  The step then takes the values of exactly the points the
// serial run evaluates, in its order; a point computed ahead and not asked for is dropped.  The
// batch run therefore gives the serial run's simplex, values, counter and sequence of evaluations
// bit for bit, only sooner.
//
// GUI thread only (a batch may use worker threads inside Compute).

#include <functional>
#include <vector>

#include "fit/nelder_mead.h"

using OptimizerProgress = std::function<void(const float* vertex, float value)>;

// simplex [1..n+1][1..n] and values [1..n+1] (filled by the caller), tolerance ftol on 2 |worst -
// best| / (|worst| + |best|).  On convergence the best vertex is moved to row 1.  counter: the
// counted evaluations of this run.
void SimplexMinimize(float** simplex, float* values, int n, float ftol, const SimplexObjective& objective,
                     int& counter, const OptimizerProgress& progress);

// Evaluations in batches.  Points are 1-based vectors [1..n] of the caller; the objective behind a
// batch must not change them and must give a point's value from the point alone (the run's
// settings being fixed while it lasts).
class SimplexBatch {
 public:
  virtual ~SimplexBatch() = default;
  // How many points are worth computing at once (1: each point when it is asked for).
  virtual int Width() const = 0;
  // Computes the values of the points ahead of their use; nothing counts as evaluated yet.
  virtual void Compute(const std::vector<const float*>& points) = 0;
  // Evaluates a point as the serial objective does, in this order (counters, best values, what the
  // objective leaves behind): from a value computed ahead for a bitwise equal point, or now.
  virtual float Take(const float* point) = 0;
  // Drops the values computed ahead that were not taken.
  virtual void Drop() = 0;
};

// The same run as above with the evaluations through batch.
void SimplexMinimize(float** simplex, float* values, int n, float ftol, SimplexBatch& batch, int& counter,
                     const OptimizerProgress& progress);

// One trial point of the simplex: the worst vertex reflected through the centroid of the others and
// scaled by factor, from the column sums (NelderMeadTry's point, to the bit).
void SimplexTrialPoint(const float* columnSums, const float* worst, int n, float factor, float* trial);
