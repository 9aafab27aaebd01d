#include "equilibrium/time_to_eq_optimizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/fenk_runs.h"
#include "equilibrium/globals.h"
#include "equilibrium/speed_law.h"
#include "equilibrium/time_to_eq_simplex.h"
#include "fit/globals.h"
#include "fit/simulated_annealing.h"
#include "lamm/globals.h"
#include "lamm/lamm_live_view.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "numerics/text_format.h"
#include "platform/core/build_mode.h"
#include "platform/core/file_writing.h"
#include "platform/core/gui_thread.h"
#include "platform/core/interrupt.h"
#include "platform/core/program_paths.h"
#include "platform/core/status_text.h"
#include "platform/core/worker_thread.h"
#include "scandata/globals.h"

float xMaxSimTime = 0;
float xTeqConst = 0;

namespace {

long nEvaluations = 0;

OptimizerPlotDisplay& PlotDisplay() {
  static OptimizerPlotDisplay display;
  return display;
}

// The simulation of the lowest-scoring candidate of this pass (or of the one the progress display
// last showed) and its parameters, so that the display needs no second simulation of it.
struct BestTrial {
  std::unique_ptr<CApproachToEqSim> sim;
  std::vector<float> params;  // [0..n-1]
  float score = 0;
  void Forget() {
    sim.reset();
    params.clear();
  }
  bool Holds(const float* p, int n) const { return sim && params == std::vector<float>(p + 1, p + n + 1); }
  void Keep(const float* p, int n, const CApproachToEqSim& from, float value) {
    if (!sim) sim = std::make_unique<CApproachToEqSim>();
    sim->CopyFrom(from);
    params.assign(p + 1, p + n + 1);
    score = value;
  }
};
BestTrial& Best() {
  static BestTrial best;
  return best;
}

void WriteTrace(const float* p, int n) {
  const std::string path = szTempFolder + "AppEqSimplexSim.txt";
  std::string text;
  char number[64];
  for (int j = 1; j <= n; ++j) {
    std::snprintf(number, sizeof number, "%f\n", static_cast<double>(p[j]));
    text += number;
  }
  // The trace is a courtesy for watching the search: without a temp folder, or on a full disk,
  // there is none (the previous one stays whole) and the search goes on.
  (void)platform::ReplaceFileText(path, text);
}

void PollStop() {
  if (KeyWasPressed()) bStopRequest = 1;
  if (bStopRequest) {
    bStopRequest = 0;
    FitRun().bAbortFit = 1;
  }
}

// The row of the lowest value, ties to the first.
int BestRow(const float* y, int rows) {
  int best = 1;
  for (int i = 2; i <= rows; ++i)
    if (y[i] < y[best]) best = i;
  return best;
}

void EnsureSpeedParams() {
  if (!pSpeedParams) pSpeedParams = vector(1, nSpeedParams);
}

// ---- one evaluation of the objective, in three steps ------------------------------------------

void CountEvaluation() {
  ++FitRun().nFitEvalCount;
  ++nEvaluations;
}

// The candidate's simulation, set up with its steps and initial state and ready to run; null when
// the parameters give no steps; not set up (bSetUp false) when Setup refused it.
std::unique_ptr<CApproachToEqSim> PrepareTrial(const float* p) {
  EqOptimizerState& opt = EqOptimizer();
  const int n = nSpeedParams;
  const bool round = xRoundRpm > 1;
  SpeedSteps steps;
  if (!BuildSpeedSteps(p, &steps, round, round ? xRoundRpm : 1)) return nullptr;
  auto trial = std::make_unique<CApproachToEqSim>();
  CApproachToEqSim& sim = *trial;
  if (sim.Setup(GetLammLiveView(), PlannedRun(opt.xSimDuration / 3600, nSimSpecies, opt.pSimC0.data(),
                                              opt.pSimS.data(), opt.pSimD.data(), xVbar1))) {
    SetPlannedInitialState(sim);
    sim.SetSpeedSchedule(steps.n, steps.time.data(), steps.speed.data(), steps.accel.data(), 2);
    sim.bExponential = bExponentialLaw != 0;
    sim.pParams.assign(p, p + n + 1);
    sim.nParams = n;
  }
  return trial;
}

// The score of a solved simulation, h.
float Score(CApproachToEqSim& sim) {
  sim.EvaluateApproach(xEpsilon, xEpsilon);
  float score = sim.fTeqRms / 3600;
  if (EqOptimizer().bSimplexPenalties && sim.nOutputs >= 2) {
    const float atEq = sim.pRmsDiff[sim.iEqRms];
    score += 10 * atEq;
    const float beforeLast = sim.pRmsDiff[sim.nOutputs - 1];
    if (beforeLast > atEq) score += 1000 / (xEpsilon * xEpsilon) * (beforeLast - atEq) * (beforeLast - atEq);
  }
  const float over = sim.OverConcentration();
  if (xMaxOverConc > 0 && over > xMaxOverConc) score += 1000 * (over - xMaxOverConc) * (over - xMaxOverConc);
  return score;
}

// After the simulation (pOptimizerSim): the key poll, the best score, the best trial kept.
float Conclude(const float* p, float score) {
  PollStop();
  if (score < FitRun().xBestRmsd) FitRun().xBestRmsd = score;
  BestTrial& best = Best();
  if (score < kFailedCandidateScore && (!best.sim || score < best.score))
    best.Keep(p, nSpeedParams, *pOptimizerSim, score);
  return score;
}

// A key press seen while the workers run becomes a stop request; the window keeps repainting.
void PollWhileSolving() {
  if (!bStopRequest.load() && KeyWasPressed())
    bStopRequest = 1;
  else
    platform::PollEvents();
}

// The optimizer's evaluations in batches (SimplexBatch): the simulations of several candidates are
// prepared on the GUI thread in the order given, solved at once on up to nLammThreads worker
// threads (each solving whole simulations, its species one after the other), and kept until the
// simplex takes them.  Taking a candidate does what AppEqSimplexSim does after its simulation, so
// the optimizer's state follows the serial order of evaluations exactly.
class TrialBatch final : public SimplexBatch {
 public:
  int Width() const override { return std::max(1, nLammThreads); }

  void Compute(const std::vector<const float*>& points) override {
    const int n = nSpeedParams;
    std::vector<CApproachToEqSim*> toSolve;
    for (const float* p : points) {
      if (Find(p) != ahead.end()) continue;
      Ahead a;
      a.params.assign(static_cast<std::size_t>(n) + 1, 0.0f);
      std::copy(p + 1, p + n + 1, a.params.begin() + 1);
      a.sim = PrepareTrial(p);
      const bool refused = a.sim && !a.sim->bSetUp;
      if (a.sim && !refused && a.sim->BeginRun()) toSolve.push_back(a.sim.get());
      ahead.push_back(std::move(a));
      // Setup refuses every candidate of a run alike: it has shown its message for the first one,
      // and the others show theirs when the simplex asks for them.
      if (refused) break;
    }
    SolveAll(toSolve);
  }

  float Take(const float* p) override {
    auto it = Find(p);
    if (it == ahead.end()) {
      std::vector<float> copy(p, p + nSpeedParams + 1);
      return AppEqSimplexSim(copy.data());
    }
    Ahead a = std::move(*it);
    ahead.erase(it);
    WriteTrace(p, nSpeedParams);
    CountEvaluation();
    float score = kFailedCandidateScore;
    if (a.sim) {
      delete pOptimizerSim;
      pOptimizerSim = a.sim.release();
      if (pOptimizerSim->bSetUp && pOptimizerSim->EndRun()) score = Score(*pOptimizerSim);
    }
    return Conclude(p, score);
  }

  void Drop() override { ahead.clear(); }

 private:
  struct Ahead {
    std::vector<float> params;  // [0..n], entry 0 unused
    std::unique_ptr<CApproachToEqSim> sim;
  };

  std::vector<Ahead>::iterator Find(const float* p) {
    const int n = nSpeedParams;
    return std::find_if(ahead.begin(), ahead.end(), [&](const Ahead& a) {
      return std::memcmp(a.params.data() + 1, p + 1, sizeof(float) * static_cast<std::size_t>(n)) == 0;
    });
  }

  void SolveAll(const std::vector<CApproachToEqSim*>& sims) {
    const int count = static_cast<int>(sims.size());
    if (count == 0) return;
    const int threads = std::min(Width(), count);
    std::atomic<int> next{0};
    auto body = [&sims, &next, count] {
      for (int k = next++; k < count; k = next++) sims[static_cast<std::size_t>(k)]->SolveRun();
    };
    std::vector<std::unique_ptr<platform::WorkerThread>> workers;
    for (int i = 0; i < threads; ++i) {
      workers.push_back(std::make_unique<platform::WorkerThread>());
      workers.back()->Start(body);
    }
    for (auto& worker : workers) platform::JoinWhilePolling(*worker, PollWhileSolving);
    platform::DrainPosted();
  }

  std::vector<Ahead> ahead;
};

// A simplex of n + 1 vertices around pSpeedParams (vertex 1).
class OptimizerSimplex {
 public:
  explicit OptimizerSimplex(int n) : n(n), p(matrix(1, n + 1, 1, n)), y(vector(1, n + 1)) {}
  ~OptimizerSimplex() {
    free_matrix(p, 1, n + 1, 1, n);
    free_vector(y, 1, n + 1);
  }
  OptimizerSimplex(const OptimizerSimplex&) = delete;
  OptimizerSimplex& operator=(const OptimizerSimplex&) = delete;

  // Vertex 1 = pSpeedParams; every other coordinate scattered by 15 % (and by 0.15 more when it
  // would lie within 0.15 of 0), the first parameter at least kMinFirstParam.
  void Scatter() {
    for (int j = 1; j <= n; ++j) p[1][j] = pSpeedParams[j];
    for (int i = 2; i <= n + 1; ++i) {
      for (int j = 1; j <= n; ++j) {
        float v = p[1][j] + gasdev(0.15f * p[1][j]);
        if (std::fabs(v) < 0.15f) v += gasdev(0.15f);
        p[i][j] = v;
      }
      if (p[i][1] < kMinFirstParam) p[i][1] = kMinFirstParam;
    }
  }
  // Every vertex, from the last to the first (computed at once when threads are allowed).
  void EvaluateAll() {
    TrialBatch batch;
    if (batch.Width() > 1) {
      std::vector<const float*> points;
      for (int i = n + 1; i >= 1; --i) points.push_back(p[i]);
      batch.Compute(points);
    }
    for (int i = n + 1; i >= 1; --i) y[i] = batch.Take(p[i]);
  }
  const int n;
  float** p;
  float* y;
};

void Minimize(OptimizerSimplex& s, float ftol) {
  TrialBatch batch;
  SimplexMinimize(s.p, s.y, s.n, ftol, batch, EqOptimizer().nSimplexEvals,
                  [](const float* vertex, float value) { ShowOptimizerProgress(value, vertex); });
}

// Restarts in a row that leave the best score as it was (within 1e-5) after which a pass ends even
// though the parameters still move: with speeds rounded to 100 rpm the score is flat over regions of
// the parameters, and the simplex may settle anywhere on such a plateau.
constexpr int kMaxStalledRestarts = 5;

bool SameValue(float previousValue, float value) {
  return std::fabs(value - previousValue) <= 1e-5f * std::fabs(previousValue);
}

bool Converged(const float* previous, const float* now, int n, float previousValue, float value) {
  if (!SameValue(previousValue, value)) return false;
  for (int j = 1; j <= n; ++j) {
    if (now[j] == 0) {
      if (std::fabs(previous[j]) > 1e-4f) return false;
    } else if (!(std::fabs(now[j] - previous[j]) / std::fabs(now[j]) <= 1e-4f)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void SetPlannedInitialState(CApproachToEqSim& sim) {
  if (bContinueHistory) {
    const CRotorSpeedProfile* history = bFenkMode ? pHistoryProfile : pRotorSpeedProfile;
    sim.MakeInitialDistribution(xInitialRpm, history, xHistoryDuration, 0);
  } else if (xInitialRpm > 0) {
    sim.MakeInitialDistribution(xInitialRpm, nullptr, 0, 0);
  } else if (xMeniscus < xInitialStep) {
    sim.MakeInitialDistribution(xFinalRpm, nullptr, 0, xInitialStep);
  }
}

OptimizerPlotDisplay SetOptimizerPlotDisplay(OptimizerPlotDisplay display) {
  OptimizerPlotDisplay previous = std::move(PlotDisplay());
  PlotDisplay() = std::move(display);
  return previous;
}

void StoreOptimizerSpecies(float duration, int n, const float* c0, const float* s, const float* d) {
  EqOptimizerState& opt = EqOptimizer();
  opt.xSimDuration = duration;
  opt.pSimC0.assign(c0, c0 + n + 1);
  opt.pSimS.assign(s, s + n + 1);
  opt.pSimD.assign(d, d + n + 1);
  nSimSpecies = n;
  xBestValue = 0;
  EnsureSpeedParams();
}

float AppEqSimplexSim(float* p) {
  const int n = nSpeedParams;
  WriteTrace(p, n);
  CountEvaluation();
  float score = kFailedCandidateScore;
  if (std::unique_ptr<CApproachToEqSim> trial = PrepareTrial(p)) {
    delete pOptimizerSim;
    pOptimizerSim = trial.release();
    if (pOptimizerSim->bSetUp && pOptimizerSim->RunSimulation()) score = Score(*pOptimizerSim);
  }
  return Conclude(p, score);
}

long OptimizerEvaluationCount() { return nEvaluations; }

std::string OptimizerStatusText(float best, const float* p) {
  const int n = nSpeedParams;
  const bool round = xRoundRpm > 1;
  const double om0 = SpeedAtTime(p, 0, round, round ? xRoundRpm : 1);
  const bool annealing = !(xRoundRpm >= 100 || !bSimulatedAnnealing || FitRun().xSATemperature <= 0);
  const std::string head =
      annealing ? StringPrintf("(SA T = %f, %d) ", static_cast<double>(FitRun().xSATemperature),
                               FitRun().nFitStepCount)
                : StringPrintf("(%d) ", FitRun().nFitStepCount);
  const std::string lead = head + StringPrintf("%02d: %.3f h | om(0)=%.0f | ", EqOptimizer().nSimplexEvals,
                                               static_cast<double>(best), om0);
  auto q = [&](int j) { return j <= n ? static_cast<double>(p[j]) : 0.0; };
  if (!bExponentialLaw) return lead + StringPrintf("%f | ... | %f  ", q(2), q(n));
  const double decay = std::fabs(q(1)) * kDecayTimeScale;
  if (n == 7)
    return lead + StringPrintf("decay-time = %.1f h | %f | %f | %f | %f | %f | %f", decay, q(2), q(3), q(4),
                               q(5), q(6), q(7));
  return lead + StringPrintf("decay-time = %.1f h | %f | ... | %f", decay, q(2), q(n));
}

void ShowOptimizerProgress(float best, const float* p) {
  if (best <= FitRun().xBestRmsd) {
    const int n = nSpeedParams;
    BestTrial& stored = Best();
    if (stored.Holds(p, n)) {
      if (!pOptimizerSim) pOptimizerSim = new CApproachToEqSim;
      pOptimizerSim->CopyFrom(*stored.sim);
      WriteTrace(p, n);
    } else {
      std::vector<float> copy(p, p + n + 1);
      const float value = AppEqSimplexSim(copy.data());
      if (pOptimizerSim && value < kFailedCandidateScore) stored.Keep(p, n, *pOptimizerSim, value);
    }
    if (PlotDisplay() && pOptimizerSim) PlotDisplay()(*pOptimizerSim);
  }
  EqOptimizer().szOptimizerStatus = OptimizerStatusText(best, p);
  platform::ShowStatusText(50, 10, EqOptimizer().szOptimizerStatus);
  PollStop();
}

namespace {

// The simplex with restarts from pSpeedParams (OptimizeBySimplex without its choice of annealing):
// the pass itself, and the refinement that ends the annealing.
bool RestartedSimplexPass() {
  EqOptimizerState& opt = EqOptimizer();
  EnsureSpeedParams();
  const int n = nSpeedParams;
  Best().Forget();
  OptimizerSimplex s(n);
  s.Scatter();
  s.EvaluateAll();
  FitRun().bAbortFit = 0;
  FitRun().nFitStepCount = 0;
  FitRun().bFitInProgress = 1;
  FitRun().nFitEvalCount = 0;
  opt.bSimplexPenalties = 1;
  FitRun().xStartRmsd = FitRun().xBestRmsd = opt.xStartValue;
  Minimize(s, 1e-5f);
  int b = BestRow(s.y, n + 1);
  for (int j = 1; j <= n; ++j) pSpeedParams[j] = s.p[b][j];
  float previous = s.y[b];
  std::vector<float> before(n + 1);
  int stalled = 0;
  while (!FitRun().bAbortFit) {
    s.Scatter();
    s.EvaluateAll();
    Minimize(s, 1e-5f);
    b = BestRow(s.y, n + 1);
    for (int j = 1; j <= n; ++j) before[j] = pSpeedParams[j];
    const bool converged = Converged(before.data(), s.p[b], n, previous, s.y[b]);
    stalled = SameValue(previous, s.y[b]) ? stalled + 1 : 0;
    for (int j = 1; j <= n; ++j) pSpeedParams[j] = s.p[b][j];
    previous = s.y[b];
    if (converged || stalled >= kMaxStalledRestarts) break;
  }
  FitRun().bFitInProgress = 0;
  FitRun().bAbortFit = 0;
  opt.bSimplexPenalties = 0;
  xBestValue = AppEqSimplexSim(pSpeedParams);
  Best().Forget();
  return true;
}

}  // namespace

bool OptimizeBySimplex() {
  if (xRoundRpm < 100 && bSimulatedAnnealing && FitRun().xSATemperature > 0) return OptimizeByAnnealing();
  return RestartedSimplexPass();
}

bool OptimizeByAnnealing() {
  EnsureSpeedParams();
  const int n = nSpeedParams;
  Best().Forget();
  FitRun().xSATemperature = xSAStartTemp;
  const float tolerance = 0.0005f;
  FitRun().nFitStepCount = 0;
  FitRun().bAbortFit = 0;
  FitRun().nFitEvalCount = 0;
  FitRun().bFitInProgress = 1;
  FitRun().xStartRmsd = FitRun().xBestRmsd = EqOptimizer().xStartValue;
  OptimizerSimplex s(n);
  s.Scatter();
  s.EvaluateAll();
  const int b = BestRow(s.y, n + 1);
  float bestValue = s.y[b];
  std::vector<float> best(s.p[b], s.p[b] + n + 1);
  RestartAnnealingSequence();
  EqOptimizer().bSimplexPenalties = 1;
  const SimplexBestVertexDisplay previous = SetSimplexBestVertexDisplay([](float* vertex, int, float value) {
    xBestValue = value;
    ShowOptimizerProgress(value, vertex);
  });
  for (int i = 0; i < nSANumberOfTemps && !FitRun().bAbortFit; ++i) {
    FitRun().nFitStepCount += 1;
    FitRun().nFitEvalCount = 0;
    int budget = nSAItMax;
    FitRun().xSATemperature = AnnealingTemperature(xSAStartTemp, nSANumberOfTemps, i);
    NelderMeadAnneal(FitRun().xSATemperature, s.p, s.y, n, best.data(), bestValue, tolerance, AppEqSimplexSim,
                     budget);
    if (budget > 0) break;  // converged at this temperature
  }
  SetSimplexBestVertexDisplay(previous);
  FitRun().bFitInProgress = 0;
  FitRun().bAbortFit = 0;
  for (int j = 1; j <= n; ++j) pSpeedParams[j] = best[j];
  xBestValue = AppEqSimplexSim(pSpeedParams);
  // The refinement is the annealing at temperature 0, as its status lines show; the start
  // temperature is the annealing's again for the next pass.
  FitRun().xSATemperature = 0;
  RestartedSimplexPass();
  FitRun().xSATemperature = xSAStartTemp;
  return true;
}

void RunOptimizerPasses() {
  EnsureSpeedParams();
  for (int j = 1; j <= nSpeedParams; ++j) pSpeedParams[j] = 1.0f;
  if (!bExponentialLaw) pSpeedParams[1] = 1.5f;
  RunOptimizerPassesFromSpeedParams();
}

void RunOptimizerPassesFromSpeedParams() {
  xRoundRpm = 1;
  AppEqSimplexSim(pSpeedParams);
  xBestValue = EqOptimizer().xStartValue =
      pOptimizerSim ? pOptimizerSim->fTeqRms / 3600 : kFailedCandidateScore;
  ShowOptimizerProgress(xBestValue, pSpeedParams);
  for (float round : {1.0f, 100.0f}) {
    xRoundRpm = round;
    OptimizeBySimplex();
    FitRun().bAbortFit = 0;
    bStopRequest = 0;
  }
}
