#pragma once
// The downhill simplex of the time-to-equilibrium optimizer: the fit engine's Nelder-Mead run
// (fit/nelder_mead.h: reflection -1, expansion 2, contraction 0.5, shrink toward the best vertex,
// "Nelder-Mead not converged" after kNelderMeadMaxEvaluations counted evaluations, the collapse
// test, bAbortFit), showing each iteration's best vertex through the optimizer's progress display
// instead of the fit's: xBestValue takes its value, then progress(vertex, value) runs.
//
// GUI thread only.

#include <functional>

#include "fit/nelder_mead.h"

using OptimizerProgress = std::function<void(const float* vertex, float value)>;

// simplex [1..n+1][1..n] and values [1..n+1] (filled by the caller), tolerance ftol on 2 |worst -
// best| / (|worst| + |best|).  On convergence the best vertex is moved to row 1.  counter: the
// counted evaluations of this run.
void SimplexMinimize(float** simplex, float* values, int n, float ftol, const SimplexObjective& objective,
                     int& counter, const OptimizerProgress& progress);
