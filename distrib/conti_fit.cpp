#include "distrib/conti_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "distrib/conti_fit_display.h"
#include "distrib/conti_fit_local_model.h"
#include "distrib/conti_fit_params.h"
#include "distrib/conti_grid.h"
#include "distrib/conti_results.h"
#include "distrib/conti_run.h"
#include "distrib/fitted_curves.h"
#include "distrib/globals.h"
#include "distrib/kernel_reuse.h"
#include "fit/evaluation_hooks.h"
#include "fit/fit_driver.h"
#include "fit/fit_scope.h"
#include "fit/globals.h"
#include "fit/marquardt_levenberg.h"
#include "fit/nelder_mead.h"
#include "fit/nonlinear_detection.h"
#include "fit/rmsd.h"
#include "fit/simulated_annealing.h"
#include "lamm/globals.h"
#include "lamm/model_properties.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "numerics/text_format.h"
#include "platform/core/computation_state.h"
#include "platform/core/debug_log.h"
#include "platform/core/interrupt.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

std::function<bool()> pfnContiAnnealFit = ContiAnnealFit;
std::function<bool()> pfnMLContiFit = MLContiFit;

namespace {

constexpr float kAbortScore = 1e10f;
constexpr float kSpread = 0.1f;
constexpr float kSimplexTolerance = 0.005f;

bool AnnealingRuns() { return bSimulatedAnnealing && FitRun().xSATemperature > 0 && pfnContiAnnealFit; }
bool MarquardtLevenbergRuns() {
  return (bMarquardtLevenberg || (bSimulatedAnnealing && bSAFinalML && FitRun().xSATemperature == 0)) &&
         pfnMLContiFit;
}

// The points of the rmsd: the common grid's fit range in every scan.
double FitPointCount() {
  const double n = static_cast<double>(nGridFitLast - nGridFitFirst + 1) * nScans;
  return n > 0 ? n : 1;
}

void ShowEvaluationStatus() {
  const std::vector<FitInfoRow> rows = ComposeContiFitParamRows();
  platform::ShowStatusText(10, 30, rows.front().text);  // the search's counters
  // During Marquardt-Levenberg the engine's last curvature is shown, not this evaluation's rmsd.
  if (RunningContiSearch() == ContiSearch::MarquardtLevenberg)
    platform::ShowStatusText(10, 50,
                             StringPrintf("testrmsd=%f (n=%.0f,lambda=%.1e)     ", MarquardtRun().xMLTestRmsd,
                                          MarquardtRun().xMLPointCount, MarquardtRun().xMLLambda));
  else
    platform::ShowStatusText(10, 50, StringPrintf("testrmsd=%e             ", static_cast<double>(xRmsd)));
}

// While the search runs, each simplex iteration applies and shows its best vertex.
class BestVertexDisplayScope {
 public:
  BestVertexDisplayScope()
      : previous_(SetSimplexBestVertexDisplay([](float* best, int, float value) {
          xRmsd = value;
          ApplyAndDisplayContiParams(best);
        })) {}
  ~BestVertexDisplayScope() { SetSimplexBestVertexDisplay(std::move(previous_)); }
  BestVertexDisplayScope(const BestVertexDisplayScope&) = delete;
  BestVertexDisplayScope& operator=(const BestVertexDisplayScope&) = delete;

 private:
  SimplexBestVertexDisplay previous_;
};

// The kernels of a search's points are kept for the points it evaluates again (the best one,
// repeated by the regularized evaluation at its end) from its start to its end.
class KernelReuseScope {
 public:
  explicit KernelReuseScope(int n) { BeginKernelReuse(n); }
  ~KernelReuseScope() { EndKernelReuse(); }
  KernelReuseScope(const KernelReuseScope&) = delete;
  KernelReuseScope& operator=(const KernelReuseScope&) = delete;
};

// The points a simplex search has evaluated and their values, for the polish's local model of
// the rmsd (conti_fit_local_model.h); empty outside a simplex search.
struct EvaluationRecord {
  int n = 0;
  std::vector<EvaluatedPoint> points;
};
EvaluationRecord* recorded = nullptr;

class EvaluationRecordScope {
 public:
  explicit EvaluationRecordScope(int n) {
    record_.n = n;
    recorded = &record_;
  }
  ~EvaluationRecordScope() { recorded = nullptr; }
  EvaluationRecordScope(const EvaluationRecordScope&) = delete;
  EvaluationRecordScope& operator=(const EvaluationRecordScope&) = delete;

 private:
  EvaluationRecord record_;
};

ContiFitEvaluationCounts lastCounts;

// The simplex of one fit: n + 1 vertices of n coordinates, their values and the saved packed
// values of the restart test.
class ContiSimplex {
 public:
  explicit ContiSimplex(int n)
      : n_(n), p_(matrix(1, n + 1, 1, n)), y_(vector(1, n + 1)), saved_(vector(1, n)) {}
  ~ContiSimplex() {
    free_vector(saved_, 1, n_);
    free_vector(y_, 1, n_ + 1);
    free_matrix(p_, 1, n_ + 1, 1, n_);
  }
  ContiSimplex(const ContiSimplex&) = delete;
  ContiSimplex& operator=(const ContiSimplex&) = delete;

  float** p() { return p_; }
  float* y() { return y_; }
  float* saved() { return saved_; }

  // Every vertex but `center` drawn around vertex `center`, entry by entry.
  void Spread(int center, float spread = kSpread) {
    std::vector<float> sigma(n_ + 1);
    for (int i = 1; i <= n_; ++i) sigma[i] = ContiFitInitialStep(i) * spread * p_[center][i];
    Spread(center, sigma);
  }
  // The same with the standard deviation sigma[i] of entry i.
  void Spread(int center, const std::vector<float>& sigma) {
    for (int k = 1; k <= n_ + 1; ++k) {
      if (k == center) continue;
      for (int i = 1; i <= n_; ++i) p_[k][i] = p_[center][i] + gasdev(sigma[i]);
    }
  }
  // How far the vertices reach from vertex `center` in each entry.
  std::vector<float> Reach(int center) const {
    std::vector<float> reach(n_ + 1, 0.0f);
    for (int k = 1; k <= n_ + 1; ++k)
      for (int i = 1; i <= n_; ++i) reach[i] = std::max(reach[i], std::fabs(p_[k][i] - p_[center][i]));
    return reach;
  }
  void Evaluate(int from, int to, int step, int skip = 0) {
    for (int k = from; k != to + step; k += step)
      if (k != skip) y_[k] = ContiSimplexSim(p_[k]);
  }
  // The first vertex of the lowest value.
  int Best() const {
    int b = 1;
    for (int k = 2; k <= n_ + 1; ++k)
      if (y_[k] < y_[b]) b = k;
    return b;
  }
  // The restart test against the saved values of the previous best point.
  bool Converged(int best, float previous) const {
    const float tol = xFitTolerance;
    if (!(std::fabs(y_[best] - previous) / previous <= tol) && !(y_[best] == previous)) return false;
    for (int i = 1; i <= n_; ++i) {
      const float kept = saved_[i], now = p_[best][i];
      if (kept == 0) {
        if (now > tol) return false;
      } else if (!(std::fabs(kept - now) / kept <= tol)) {  // a negative kept value always passes
        return false;
      }
    }
    return true;
  }

 private:
  int n_;
  float** p_;
  float* y_;
  float* saved_;
};

void FinalSave() {
  if (IsSavedContiModel() && FitRun().bSaveFitParamsAllowed) SaveBestParams(false);
}

// The end of a search: a stop's state, the regularized evaluation of the best vertex, the saved
// values applied and the result shown as a Run shows it.
void EndSearch(float* best, float* saved) {
  if (FitRun().bAbortFit) {
    bUserInterrupted = 1;
    FitRun().bAbortFit = 0;
    SerialFitRun().bFitInterrupted = 1;
    SetupContiGrid();
    xContiSSR = 1e10;
  }
  FitRun().bFitInProgress = 0;
  bContiFitFinalRun = 1;
  ContiSimplexSim(best);
  UnpackContiFitParams(saved);
  RequestEvaluationRepaint();
  DisplayBestContiParams();
  if (hNeqBlock && ppMCDKernel) FinishContiRun();  // no solved system after a failed set-up
  // The fit ends with the rmsd of its fitted curves on the scans' own radii, as a Run shows it: the
  // search's rmsd is that of the data interpolated onto the common grid, which is lower when that
  // grid is finer than the scans.
  CalculateRmsd();
}

// The start of every search: grid, counters, the first display.  -1: refused (false to the Fit);
// 0: nothing floats, the model evaluated once as a Run does it (true); else the number of rows.
int StartSearch(bool resetStartRmsd) {
  bContiFitFinalRun = 0;
  szFitPolishReport.clear();
  if (!CheckFitPrerequisites()) return -1;
  if (ContiRunRefused()) return -1;
  if (!SetupContiGrid()) return -1;
  xContiSSR = 1e10;  // nothing solved on the new blocks yet
  // The global solvers' grid at the meniscus and bottom the search starts from; the evaluations
  // rebuild it only when these move (UnpackContiFitParams).
  if (nLammArraysAllocated) BuildLammGrid();
  xContiGridMeniscus = Meniscus;
  xContiGridBottom = Bottom;
  FitRun().bFitInProgress = 1;
  FitRun().nFitEvalCount = FitRun().nSimCount = 0;
  if (resetStartRmsd) FitRun().xStartRmsd = FitRun().xBestRmsd = 1e10f;
  DisplayBestContiParams();
  const int n = PackContiFitParams(0, nullptr);
  if (n == 0) {
    // Nothing to search: the model evaluated once, as its Run does, not the empty blocks just set up.
    FitRun().bFitInProgress = 0;
    RunContiSed();
    CalculateRmsd();
    RequestEvaluationRepaint();
    return n;
  }
  // The evaluations say what they are by their settings; the mark a Monte-Carlo run leaves on the
  // stored state ends with a search as with the next Run.
  bInContiSimplex = 0;
  return n;
}

// The restart test of the search is relative to the rmsd (xFitTolerance, 1 % by default), and the
// simplex's own test to 0.5 %; on noisy data both are coarser than the change of f/f0 or of the
// meniscus that the data still determine (a change of chi^2 by one noise variance moves the rmsd
// by 1 / (2 N) of itself, N the points), so that the search may end where it started.  After it,
// further restarts run at a tolerance of the noise, a twentieth of that change, until a restart
// no longer lowers the rmsd by more than that: the end is the least rmsd the objective resolves.
// A restart's vertices are drawn around the best one as the search draws them, a quarter as far.
constexpr float kRefineSpread = 0.25f * kSpread;
constexpr int kRefineRestarts = 6;

// The value of an evaluation whose run ended without a solution (xContiSSR left at 1e10).
float RefusedScore() { return 0.999f * static_cast<float>(std::sqrt(1e10 / FitPointCount())); }

// Not below what the float rmsd resolves.
float NoiseTolerance() { return static_cast<float>(std::max(1e-6, 1.0 / (40.0 * FitPointCount()))); }

ContiPolishPath polishPath = ContiPolishPath::LocalQuadraticModel;

// The restarts of the polish drawn as the search draws its own, a quarter as far (the first way).
void DrawAtQuarterSpread(ContiSimplex& s, int best, int n) {
  s.Spread(best, kRefineSpread);
  s.Evaluate(1, n + 1, 1, best);
}

// The search's last simplex has already taken the valley's shape and size near its end: the
// polish goes on from it at the finer tolerance instead of drawing a new one a quarter of the
// search's spread wide, which the simplex would first have to shrink again by two orders of
// magnitude.  Each restart that checks the end is drawn around the best vertex only as far as a
// few times the reach of the simplex that ended there (never farther than the quarter spread),
// where the values still differ by some tolerances, so that it settles in a few steps.
constexpr float kRestartReach = 4.0f;

void DrawFromTheSearchsSimplex(ContiSimplex& s, int best, int n, int round) {
  const std::vector<float> reach = s.Reach(best);
  bool spreadOut = false;
  for (int i = 1; i <= n; ++i) spreadOut = spreadOut || reach[i] > 0;
  if (round == 0 && spreadOut) return;
  std::vector<float> sigma(n + 1, 0.0f);
  for (int i = 1; i <= n; ++i) {
    const float quarter = std::fabs(ContiFitInitialStep(i) * kRefineSpread * s.p()[best][i]);
    sigma[i] = reach[i] > 0 ? std::min(quarter, kRestartReach * reach[i]) : quarter;
  }
  s.Spread(best, sigma);
  s.Evaluate(1, n + 1, 1, best);
}

// The polish by a local quadratic model of the rmsd (the default way).  The search's simplex ends
// by a tolerance far coarser than the noise's, and over its size the rmsd is not yet a quadratic:
// the model is fitted only to the points within a radius of the best one (scaled by the search's
// own spread of each entry), starting at the reach of that simplex.  The points the search
// evaluated there are used, and a stencil around the best point adds what the quadratic still
// lacks; its least value is evaluated, and the radius closes in on the step's length, so that
// the next model sees the bowl at the scale where the end is.  A step that does not lower the
// rmsd halves the radius.  Settled when a step from a model whose least value lies inside its
// radius changes the rmsd by no more than the tolerance tol of it (not the first model, whose
// points are the search's, at a scale too coarse to tell the end by): the end is then what the
// objective resolves, as for the simplex restarts.  More than kModelMaxFree free entries (a
// stencil of many points), a model that cannot be had, or steps that do not settle within
// kModelSteps: the simplex's own polish goes on from the lowest point reached.
constexpr int kModelSteps = 6;
constexpr int kModelMaxFree = 4;

// The search's spread of each entry (0 for an entry of 0, which never moves).
std::vector<double> SearchSpread(const float* point, int n) {
  std::vector<double> scale(static_cast<std::size_t>(n) + 1, 0.0);
  for (int i = 1; i <= n; ++i)
    scale[static_cast<std::size_t>(i)] = std::fabs(ContiFitInitialStep(i) * kSpread * point[i]);
  return scale;
}

double ScaledDistance(const float* a, const float* b, const std::vector<double>& scale, int n) {
  double d2 = 0;
  for (int i = 1; i <= n; ++i)
    if (scale[static_cast<std::size_t>(i)] > 0) {
      const double d = (static_cast<double>(a[i]) - b[i]) / scale[static_cast<std::size_t>(i)];
      d2 += d * d;
    }
  return std::sqrt(d2);
}

// The model's steps from vertex best; the lowest point reached replaces the simplex's worst vertex
// (and becomes best) when it is lower than the best vertex.  True when settled.
bool PolishByLocalModel(ContiSimplex& s, int& best, int n, float tol) {
  if (!recorded) return false;
  std::vector<float> x(s.p()[best], s.p()[best] + n + 1);
  float y = s.y()[best];
  const std::vector<double> scale = SearchSpread(x.data(), n);
  int freeCount = 0;
  for (int i = 1; i <= n; ++i) freeCount += scale[static_cast<std::size_t>(i)] > 0;
  if (freeCount < 1 || freeCount > kModelMaxFree) return false;
  double radius = 0;
  for (int k = 1; k <= n + 1; ++k) radius = std::max(radius, ScaledDistance(s.p()[k], x.data(), scale, n));
  if (!(radius > 0)) return false;
  FitRun().nFitStepCount += 1;
  FitRun().nFitEvalCount = 0;
  // Every evaluation of the polish: the lowest point is kept and shown.
  auto evaluate = [&](std::vector<float> point) {
    const float value = ContiSimplexSim(point.data());
    if (!FitRun().bAbortFit && value < y) {
      x = point;
      y = value;
      ShowSimplexBestVertex(x.data(), n, y);
    }
    return value;
  };
  bool settled = false;
  for (int step = 0; step < kModelSteps && !FitRun().bAbortFit; ++step) {
    const std::vector<float> centre = x;
    const float centreValue = y;
    LocalModelStep m = LocalQuadraticStep(recorded->points, centre, scale, radius);
    if (!m.ok) {
      for (const std::vector<float>& point : QuadraticStencil(centre, scale, 0.5 * radius)) {
        evaluate(point);
        if (FitRun().bAbortFit) break;
        m = LocalQuadraticStep(recorded->points, centre, scale, radius);
        if (m.ok) break;
      }
    }
    if (!m.ok || FitRun().bAbortFit) break;
    const bool inside = m.stepLength < 0.999 * radius;
    if (m.point == centre) {  // the model's least value is where the polish already is
      if (step > 0) {
        settled = true;
        break;
      }
      radius *= 0.5;  // the search's own points alone do not tell the end: a closer look
      continue;
    }
    const float value = evaluate(m.point);
    if (FitRun().bAbortFit) break;
    // The first model is fitted to the search's points, a scale too coarse to settle by.
    if (step > 0 && inside && std::fabs(centreValue - value) <= tol * centreValue) {
      settled = true;
      break;
    }
    radius = value < centreValue ? (inside ? std::max(2 * m.stepLength, 0.125 * radius) : 2 * radius)
                                 : 0.5 * radius;
  }
  if (y < s.y()[best]) {
    int worst = 1;
    for (int k = 2; k <= n + 1; ++k)
      if (s.y()[k] > s.y()[worst]) worst = k;
    for (int i = 1; i <= n; ++i) s.p()[worst][i] = x[static_cast<std::size_t>(i)];
    s.y()[worst] = y;
    best = worst;
  }
  return settled;
}

// Restarts the simplex at the tolerance tol, each drawn by the polish's way, until one no longer
// lowers the rmsd by more than tol of it (before: the rmsd the search ended at).
void RestartUntilSettled(ContiSimplex& s, int& best, int n, float tol, float before, int& counter) {
  float previous = before;
  for (int round = 0; round < kRefineRestarts && !FitRun().bAbortFit; ++round) {
    if (polishPath == ContiPolishPath::QuarterSpreadRestarts)
      DrawAtQuarterSpread(s, best, n);
    else
      DrawFromTheSearchsSimplex(s, best, n, round);
    NelderMead(s.p(), s.y(), n, tol, ContiSimplexSim, counter);
    best = s.Best();
    const float now = s.y()[best];
    const bool settled = !(previous - now > tol * previous);
    previous = std::min(previous, now);
    if (settled) break;
  }
}

// Refines the search's end, vertex best of the simplex; returns the best vertex.  The fit
// report's line says what it did.
int RefineAtNoiseTolerance(ContiSimplex& s, int best, int n, int& counter) {
  const float before = s.y()[best];
  const float tol = std::min(kSimplexTolerance, NoiseTolerance());
  const bool settled =
      polishPath == ContiPolishPath::LocalQuadraticModel && PolishByLocalModel(s, best, n, tol);
  if (!settled && !FitRun().bAbortFit) RestartUntilSettled(s, best, n, tol, before, counter);
  // The point applied is the best one found, also when a stop ended the polish.
  UnpackContiFitParams(s.p()[best]);
  PackContiFitParams(n, s.saved());
  if (FitRun().bAbortFit) return best;
  const float after = s.y()[best];
  szFitPolishReport =
      after < before ? StringPrintf("end point refined at the tolerance of the noise: rmsd %.6f -> %.6f",
                                    static_cast<double>(before), static_cast<double>(after))
                     : std::string("end point refined at the tolerance of the noise: no lower rmsd found");
  return best;
}

void SimplexSearch(int n) {
  KernelReuseScope reuse(n);
  EvaluationRecordScope record(n);
  ContiSimplex s(n);
  int counter = 0;
  lastCounts = {};
  auto since = [mark = 0]() mutable {
    const int now = FitRun().nSimCount, count = now - mark;
    mark = now;
    return count;
  };
  FitRun().bAbortFit = 0;
  PackContiFitParams(n, s.p()[1]);
  s.Spread(1);
  s.Evaluate(n + 1, 1, -1);
  lastCounts.start = since();
  BestVertexDisplayScope display;
  NelderMead(s.p(), s.y(), n, kSimplexTolerance, ContiSimplexSim, counter);
  lastCounts.firstRun = since();
  int best = s.Best();
  UnpackContiFitParams(s.p()[best]);
  PackContiFitParams(n, s.saved());
  float previous = s.y()[best];
  FitRun().xStartRmsd = FitRun().xBestRmsd = previous;
  FlatRestarts flat;
  while (!FitRun().bAbortFit) {
    s.Spread(best);
    s.Evaluate(1, n + 1, 1, best);
    NelderMead(s.p(), s.y(), n, kSimplexTolerance, ContiSimplexSim, counter);
    best = s.Best();
    UnpackContiFitParams(s.p()[best]);
    const bool converged = s.Converged(best, previous) || flat.StandStill(previous, s.y()[best]);
    PackContiFitParams(n, s.saved());
    previous = s.y()[best];
    if (converged) break;
    // No vertex has had a solution (each run refused for the values tried): restarts around the
    // refused values only wander, so the search ends here with what it had.
    if (!(previous < RefusedScore())) break;
  }
  lastCounts.restarts = since();
  if (!FitRun().bAbortFit) best = RefineAtNoiseTolerance(s, best, n, counter);
  lastCounts.polish = since();
  EndSearch(s.p()[best], s.saved());
  lastCounts.final = since();
}

}  // namespace

ContiFitEvaluationCounts LastContiFitEvaluationCounts() { return lastCounts; }

ContiPolishPath SetContiPolishPath(ContiPolishPath path) {
  std::swap(path, polishPath);
  return path;
}

ContiSearch RunningContiSearch() {
  if (AnnealingRuns()) return ContiSearch::Annealing;
  if (MarquardtLevenbergRuns()) return ContiSearch::MarquardtLevenberg;
  return ContiSearch::Simplex;
}

bool IsSavedContiModel() {
  const ModelProperties model = SelectedModelProperties();
  return model.Has(ModelProperty::SavesFitParameters) && !model.Has(ModelProperty::DropsSavedFitParameters) &&
         !bDLSData && !bEquilibriumData;
}

float ContiSimplexSim(float* v) {
  if (FitRun().bAbortFit) return kAbortScore;
  WriteDebugLog("\nEntering ContiSimplexSim");
  FitRun().nFitEvalCount += 1;
  UnpackContiFitParams(v);
  NoteKernelReusePoint(v);
  xContiSSR = 1e10;
  const bool stopPending = bStopRequest != 0;  // a key between evaluations is not lost by the run
  if (bZoneCentrifugation) DisplayBestContiParams();
  ContiRunSettings evaluation = ContiRunSettingsFromGlobals();
  evaluation.regularization.fitEvaluation = true;
  RunContiSed(evaluation);
  WriteDebugLog("\n start CalculateppAFit in ContiSimplexSim");
  CalculateppAFit();
  WriteDebugLog(" --> done");
  // A run that solves no Lamm equation polls nothing itself: the key is taken here.
  if (KeyWasPressed()) bStopRequest = 1;
  if (bStopRequest || stopPending) {
    bUserInterrupted = 1;
    SerialFitRun().bFitInterrupted = 1;
    bStopRequest = 0;
    FitRun().bAbortFit = 1;
  }
  // Residuals that are not a number score as a run that gave no solution.
  const double ssr = std::isfinite(xContiSSR) ? xContiSSR : 1e10;
  xRmsd = static_cast<float>(std::sqrt(ssr / FitPointCount()));
  if (bNonlinearDetection) xRmsd = GetUntransformedRmsd();
  NoteKernelReuseValue(xRmsd);
  if (recorded && !FitRun().bAbortFit && xRmsd < RefusedScore())
    recorded->points.push_back({std::vector<float>(v, v + recorded->n + 1), xRmsd});
  FitRun().nFitEvalCount += 1;
  FitRun().nSimCount += 1;
  WriteDebugLog("\n start info output  in ContiSimplexSim");
  ShowEvaluationStatus();
  WriteDebugLog(" --> done(1)");
  WriteDebugLog(" --> done(2)");
  WriteDebugLog("\nExit ContiSimplexSim");
  return xRmsd;
}

bool ContiSimplexFit() {
  if (AnnealingRuns()) return pfnContiAnnealFit();
  if (MarquardtLevenbergRuns()) return pfnMLContiFit();
  FitScope scope;
  const int n = StartSearch(true);
  if (n <= 0) return n == 0;
  SimplexSearch(n);
  FinalSave();
  DrawFitOverlay();  // the fitted curves and residuals at once, as the discrete fits leave them
  return true;
}

namespace {

enum class AnnealEnd { Refused, Done, Refine };

AnnealEnd AnnealSearch(float t0) {
  FitScope scope;
  RequestEvaluationRepaint();
  FitRun().bAbortFit = 0;
  const int n = StartSearch(false);
  if (n <= 0) return n == 0 ? AnnealEnd::Done : AnnealEnd::Refused;
  FitRun().xStartRmsd = FitRun().xBestRmsd = xRmsd;
  KernelReuseScope reuse(n);
  ContiSimplex s(n);
  PackContiFitParams(n, s.p()[1]);
  s.Spread(1);
  s.Evaluate(n + 1, 1, -1);
  const int b = s.Best();
  UnpackContiFitParams(s.p()[b]);
  std::vector<float> best(n + 1);
  PackContiFitParams(n, best.data());
  float bestValue = s.y()[b];
  FitRun().xStartRmsd = FitRun().xBestRmsd = bestValue;
  RestartAnnealingSequence();
  {
    BestVertexDisplayScope display;
    for (int k = 0; k < nSANumberOfTemps && !FitRun().bAbortFit; ++k) {
      FitRun().nFitStepCount += 1;
      FitRun().nFitEvalCount = 0;
      int budget = nSAItMax;
      FitRun().xSATemperature = AnnealingTemperature(t0, nSANumberOfTemps, k);
      NelderMeadAnneal(FitRun().xSATemperature, s.p(), s.y(), n, best.data(), bestValue, kSimplexTolerance,
                       ContiSimplexSim, budget);
      if (budget > 0) break;  // converged at this temperature with budget left
    }
  }
  const bool stopped = FitRun().bAbortFit != 0;
  // The point applied is the one evaluated and shown: the best point ever, regularized.
  EndSearch(best.data(), best.data());
  FitRun().xSATemperature = 0;
  if ((bSAFinalML || bSARefine) && !stopped) return AnnealEnd::Refine;
  FinalSave();
  DrawFitOverlay();
  return AnnealEnd::Done;
}

}  // namespace

bool ContiAnnealFit() {
  const float t0 = xSAStartTemp;
  FitRun().xSATemperature = t0;
  FitRun().nFitStepCount = 0;
  const AnnealEnd end = AnnealSearch(t0);
  if (end == AnnealEnd::Refine) ContiSimplexFit();  // at temperature 0: ML or the simplex
  FitRun().xSATemperature = t0;
  return end != AnnealEnd::Refused;
}

bool MLContiFit() {
  WriteDebugLog("\nEntering MLContiFit");
  FitScope scope;
  const int n = StartSearch(true);
  if (n <= 0) return n == 0;
  KernelReuseScope reuse(n);
  std::vector<float> p(n + 1, 0.0f);
  PackContiFitParams(n, p.data());
  auto duringSave = [] {
    if (bSaveBestParamsDuringFit) FinalSave();
  };
  MLEngine engine{ContiSimplexSim, true, LoadedScans()};
  bool first = true;
  const MLEnd end = RunMLSearch(engine, p.data(), n, FillContiDerivativeSteps, [&] {
    duringSave();
    if (!first) DisplayBestContiParams();
    first = false;
  });
  if (end == MLEnd::NoMemory) return false;
  const bool interrupted = end == MLEnd::Interrupted;
  EndSearch(p.data(), p.data());
  // The covariance of the fitted parameters, as the discrete fit writes it.
  if (!interrupted) WriteParameterTableOrReport(p.data(), MLCovariance(), n);
  FreeMLArrays();
  if (interrupted)
    duringSave();
  else
    FinalSave();
  DrawFitOverlay();
  if (!interrupted) WriteDebugLog(" --> MLContiFit done.");
  return !interrupted;
}
