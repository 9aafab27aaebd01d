#pragma once
// The simplex of one restarted Nelder-Mead fit over the packed floating parameters
// (floating_parameters.h): its n + 1 vertices and values (1-based, nrutil.h), the best vertex
// applied to the model after each run, and the values compared by the restart test.  The simplex
// driver of the Fit command and the refits of the error surfaces share it.
//
// Thread: GUI thread.

#include <algorithm>
#include <cmath>
#include <vector>

#include "fit/evaluation_steps.h"
#include "fit/floating_parameters.h"
#include "fit/globals.h"
#include "fit/nelder_mead.h"
#include "fit/simplex_objective.h"
#include "numerics/nrutil.h"

// The simplex, its values and the compared values of the restart test, for one fit.
class SimplexRun {
 public:
  explicit SimplexRun(int n)
      : n_(n),
        p_(matrix(1, n + 1, 1, n)),
        y_(vector(1, n + 1)),
        best_(n + 1),
        bounds_(FloatingCoordinateBounds(n)) {}
  ~SimplexRun() {
    free_vector(y_, 1, n_ + 1);
    free_matrix(p_, 1, n_ + 1, 1, n_);
  }
  SimplexRun(const SimplexRun&) = delete;
  SimplexRun& operator=(const SimplexRun&) = delete;

  float** p() { return p_; }
  // Vertex 1 takes the current floating values (without the packing clamps; a bounded coordinate
  // outside its bounds at the bound where it is evaluated), and stands as the best point until a
  // vertex with a finite value is found.
  void StartAtCurrentValues() {
    std::vector<float> current(n_ + 1);
    ReadFloatingParameters(n_, current.data());
    const SimplexCoordinateBounds b = FloatingCoordinateBounds(n_);
    for (int j = 1; j <= n_; ++j) p_[1][j] = std::clamp(current[j], b.low[j], b.high[j]);
    KeepFirstVertex();
  }
  float* y() { return y_; }

  // The first Nelder-Mead run, from the current values, and each restart around vertex 1 (which holds
  // the best point whenever a run ended by its tolerance test); both return ApplyBest's value.
  float FirstRun(float ftol, int& counter) {
    StartAtCurrentValues();
    KeepRunStart();
    MakeInitialSimplex(n_, p_);
    Evaluate(n_ + 1, 1, -1);
    NelderMead(p_, y_, n_, ftol, SimplexSim, counter);
    return ApplyBest();
  }
  // A restart builds the usual start simplex around vertex 1, with two additions for long, gently
  // sloping valleys (two species whose s, D and loadings trade off against each other): each
  // coordinate spreads at least as far as it moved in the run before, and the last vertex
  // continues that run's step twice over.  A run stopped by its value tolerance partway down such a
  // valley then goes on at the pace it had instead of crawling back to 1 % simplexes.
  float Restart(float ftol, int& counter) {
    std::vector<float> step(n_ + 1, 0.0f), spread(n_ + 1, 0.0f);
    for (int j = 1; j <= n_; ++j) {
      step[j] = p_[1][j] - start_[j];
      spread[j] = std::fabs(step[j]);
    }
    KeepRunStart();
    MakeInitialSimplex(n_, p_, spread.data());
    bool moved = false;
    for (int j = 1; j <= n_; ++j) moved = moved || step[j] != 0;
    if (moved) {
      const SimplexCoordinateBounds b = FloatingCoordinateBounds(n_);
      for (int j = 1; j <= n_; ++j)
        p_[n_ + 1][j] = FoldIntoBounds(p_[1][j] + 2 * step[j], b.low[j], b.high[j]);
    }
    Evaluate(1, n_ + 1, 1);
    NelderMead(p_, y_, n_, ftol, SimplexSim, counter);
    return ApplyBest();
  }

  void Evaluate(int from, int to, int step) {
    for (int i = from; i != to + step; i += step) y_[i] = SimplexSim(p_[i]);
  }

  // The first vertex with the smallest value becomes the model's point; its value is returned.
  // Neither a value that is not a number nor a point the objective refused as outside the model's
  // domain (kOutsideDomainObjective) is ever chosen: with no other vertex nothing is applied, and
  // the value is kOutsideDomainObjective when some vertex was refused, else not a number.
  float ApplyBest() {
    int b = 0;
    bool refused = false;
    for (int i = 1; i <= n_ + 1; ++i) {
      if (y_[i] == kOutsideDomainObjective) {
        refused = true;
        continue;
      }
      if (!std::isnan(y_[i]) && (b == 0 || y_[i] < y_[b])) b = i;
    }
    if (b == 0) return refused ? kOutsideDomainObjective : std::nanf("");
    ApplyFloatingVertex(p_[b], n_);
    for (int j = 1; j <= n_; ++j) best_[j] = p_[b][j];
    return y_[b];
  }
  float* best() { return best_.data(); }
  // A run's value (ApplyBest's) that leaves it nothing to move from: every vertex gave no number
  // or was refused.  Restarts around such a run only wander; the drivers end them there.
  static bool Stuck(float value) { return std::isnan(value) || value == kOutsideDomainObjective; }
  // The starting point stands as the best until a vertex with a finite value is found.
  void KeepRunStart() { start_.assign(p_[1], p_[1] + n_ + 1); }
  void KeepFirstVertex() {
    for (int j = 1; j <= n_; ++j) best_[j] = p_[1][j];
  }

  // The scale of each compared value in the restart test (0: the value itself).
  std::vector<float> SnapshotScales() const {
    std::vector<float> s(nFitParams + n_ - FloatingEntryCount(), 0.0f);
    for (int e = 1; e <= nFitParams; ++e) s[e - 1] = RestartTestScale(e);
    return s;
  }

  // The compared values: the 34 entries of the fit vector and the floating extra parameters.
  std::vector<float> Snapshot() const {
    std::vector<float> s(pFitParams + 1, pFitParams + nFitParams + 1);
    const int extras = n_ - FloatingEntryCount();
    for (int j = 1; j <= extras; ++j) s.push_back(best_[j]);
    return s;
  }

 private:
  static int FloatingEntryCount() {
    int c = 0;
    for (int j = 1; j <= nFitParams; ++j) c += pbFitParams[j] != 0;
    return c;
  }
  int n_;
  float** p_;
  float* y_;
  std::vector<float> best_;
  std::vector<float> start_;  // vertex 1 when the last run began
  ScopedSimplexBounds bounds_;
};
