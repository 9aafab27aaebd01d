#pragma once
// The downhill simplex (Nelder-Mead) of every simplex fit: the discrete-model fit driver
// (fit_driver.h) and the refits of the error-surface tools use NelderMead; a search that drives
// its own loop uses NelderMeadTry for single trial points.
//
// Arrays are 1-based and belong to the caller: the simplex is a float matrix of n+1 vertices
// (rows 1..n+1) by n coordinates (columns 1..n), the values a float vector [1..n+1] that the
// caller fills with the objective at each vertex before the call.  The objective receives a
// 1-based vector of n coordinates, which it may correct in place (a clamp that the simplex then
// keeps), and returns the value to minimize.
//
// Besides minimizing, each iteration shows the best vertex: for the discrete models it is applied
// to the model (ApplyFloatingVertex, floating_parameters.h), xRmsd takes its value, the fit
// information is rewritten (UpdateFitInfo) and, while saving during fits is on, the data set's
// parameter file is written.  A fit of another kind installs its own display for its duration
// (SetSimplexBestVertexDisplay): the continuous fit applies and shows its parameters.
//
// Thread: GUI thread; a run blocks the caller, the window being updated by the display step.

#include <functional>
#include <vector>

using SimplexObjective = std::function<float(float* coordinates)>;

// How each iteration shows its best vertex (its coordinates, their count and its value).  Empty:
// the discrete models' display above.  Installing returns the previous display.
using SimplexBestVertexDisplay = std::function<void(float* best, int n, float value)>;
SimplexBestVertexDisplay SetSimplexBestVertexDisplay(SimplexBestVertexDisplay display);
// Shows a best vertex by the installed display (the annealing runs call it too).
void ShowSimplexBestVertex(float* best, int n, float value);

// Bounds of the coordinates (1-based, as many as the simplex has; -inf / +inf where a coordinate
// is free).  Every trial point of the simplex and annealing runs is folded into them by mirroring
// at the bound it crossed, so that vertices stay inside and never pile up on a bound where a
// clamping objective would be flat.  Empty vectors: no bounds.  Installing returns the previous
// bounds; a fit installs them for its duration (ScopedSimplexBounds).
struct SimplexCoordinateBounds {
  std::vector<float> low, high;
};
SimplexCoordinateBounds SetSimplexCoordinateBounds(SimplexCoordinateBounds bounds);
// Folds coordinates 1..n of a point into the installed bounds (nothing without bounds).
void KeepInsideSimplexBounds(float* point, int n);
// value mirrored at low and high until it lies in [low, high] (low itself when high <= low).
float FoldIntoBounds(float value, float low, float high);

class ScopedSimplexBounds {
 public:
  explicit ScopedSimplexBounds(SimplexCoordinateBounds bounds)
      : kept_(SetSimplexCoordinateBounds(std::move(bounds))) {}
  ~ScopedSimplexBounds() { SetSimplexCoordinateBounds(std::move(kept_)); }
  ScopedSimplexBounds(const ScopedSimplexBounds&) = delete;
  ScopedSimplexBounds& operator=(const ScopedSimplexBounds&) = delete;

 private:
  SimplexCoordinateBounds kept_;
};

// Evaluations a simplex run may count before it gives up ("Nelder-Mead not converged").
inline constexpr int kNelderMeadMaxEvaluations = 5000;

// One run to the relative tolerance ftol between the worst and the best value.  nFitStepCount
// += 1; nFitEvalCount and counter start at 0 (the objective counts its evaluations in
// nFitEvalCount, the run its counted steps in counter).  The run ends
//   - when bAbortFit is set (at the start of an iteration);
//   - by the tolerance test 2|worst - best| / (|worst| + |best|) < ftol, or a value that is not a
//     number: the best vertex and its value are then swapped into row 1;
//   - after kNelderMeadMaxEvaluations counted evaluations: "Nelder-Mead not converged" in the
//     error box, or nSerialFitError = 10 during a batch fit; the simplex stays unsorted;
//   - when every vertex coincides with the best one within 2e-6 relative (bSimplexCollapsed).
// Ties for the best value go to the later vertex.
void NelderMead(float** simplex, float* values, int n, float ftol, const SimplexObjective& objective,
                int& counter);

// The run of NelderMead with its evaluations left to the caller, for a search that computes its
// points its own way (several at once, say) and must still follow the serial run bit for bit.
// The run ranks, shows, tests and counts exactly as NelderMead; a step asks the steps object for
// its trial points and its shrink.  NelderMead is this run with steps that call the objective.
class NelderMeadSteps {
 public:
  virtual ~NelderMeadSteps() = default;
  // Shows the best vertex of the iteration (NelderMead: ShowSimplexBestVertex).
  virtual void Show(float* best, int n, float value) = 0;
  // A step from this simplex begins; worst is the vertex it will move.
  virtual void BeginStep(int worst) { (void)worst; }
  // NelderMeadTry from the worst vertex with factor; returns the trial point's value.
  virtual float Try(int worst, float factor) = 0;
  // Every vertex but the best halfway toward it, each evaluated in vertex order; the column sums
  // follow.
  virtual void Shrink(int best) = 0;
  // The step's trial points are done: before a shrink, after every step and when the run ends.
  virtual void EndStep() {}
};
void NelderMeadRun(float** simplex, float* values, int n, float ftol, NelderMeadSteps& steps, int& counter);

// The trial point of NelderMeadTry before the bounds fold it: the worst vertex reflected through
// the centroid of the others and scaled by factor, from the column sums.  trial [1..n].
void NelderMeadTrialPoint(const float* columnSums, const float* worst, int n, float factor, float* trial);
// The column sums of the simplex (sums[j] = sum over the n+1 vertices of coordinate j).
void NelderMeadColumnSums(float** simplex, int n, float* sums);

// One trial point: the worst vertex reflected through the centroid of the others and scaled by
// factor (-1 reflection, 2 expansion, 0.5 contraction), from the column sums of the simplex
// (columnSums[j] = sum over the vertices of coordinate j).  Accepted in place of the worst vertex
// (simplex row, value and column sums) when its value is below the worst value.  The trial point
// is first folded into the installed coordinate bounds.  Returns the value
// of the trial point, accepted or not.  trial is the caller's work vector [1..n].
float NelderMeadTry(float** simplex, float* values, float* columnSums, int n,
                    const SimplexObjective& objective, int worst, float factor, float* trial);

// Restarts whose best value is, to the bit, that of the run before.  On an objective that does not
// depend on the floating parameters (a model that computes nothing for the loaded data) every
// vertex ties, the best is any of them, and the parameters never settle for the restart test.
// After kLimit such restarts in a row the restarted searches end where they stand.  Used by every
// restarted simplex (the Fit, the error-surface refits, the continuous fit, the equilibrium
// analysis).
class FlatRestarts {
 public:
  // Counts this restart; true when the search has stood still long enough to end.
  bool StandStill(float previous, float current) {
    run_ = current == previous ? run_ + 1 : 0;
    return run_ >= kLimit;
  }
  static constexpr int kLimit = 5;

 private:
  int run_ = 0;
};
