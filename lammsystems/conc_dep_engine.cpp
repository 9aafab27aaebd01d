// The concentration-dependent engine of CLammIdeal: per-solution state, predictor-corrector
// steps with adaptive length, acceptance and the time loop.

#include "lammsystems/conc_dep_engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lamm/band_solves.h"
#include "lamm/lamm_ideal.h"
#include "lamm/sector_integrals.h"
#include "lammsystems/conc_dep_matrices.h"
#include "lammsystems/step_length.h"

namespace {

// The same bound serves three places: the negative-value test in Measure, the meniscus repair in
// Advance and the object's truncation level set by Run.
constexpr double kNegativeTolerance = 1e-6;
constexpr double kResolvedStepTargets = 0.5;

using Doubles = std::vector<double>;

// c is the newest accepted profile, old the one the running step starts from, pred the predictor's
// result. The profiles hold concentrations; the weight w enters only in SumSignal.
struct Species {
  double s0 = 0, D0 = 0, w = 1;
  Doubles c, old, pred;  // [1..n]
  Doubles gamma;         // elimination work of the species' solve
};

// Run prepares coefficients, grid matrices and species, then repeats Step until a flag stops it.
// Step predicts, measures the change, shrinks and predicts again if needed, then corrects and
// advances the clock. Correct relies on the node coefficients and step length left by the latest
// Predict, so no other assembly may come between the two.
class Engine {
 public:
  explicit Engine(CLammIdeal& L) : L_(L), n_(L.CLnGrid) {}
  void Run();

 private:
  double Step();
  void Predict(double dt);
  void Correct();
  void Advance(double dt, bool landed);
  double Measure();
  // Node coefficients from the concentrations (old: the predict form, else averaged in).
  void SingleRule(const double* c, bool average);
  void MultiFactors(bool fromPred, bool average);
  // The step of length dt from `from` into `to` with the node arrays; false on a zero pivot.
  bool Solve(double dt, const double* s, const double* D, const double* from, double* to);
  // Every species with the stiffness K = w2 s0 sed + D0 diff of the shared parts, from its old
  // profile into its predicted one (pred) or its new one.
  void SolveAllSpecies(double dt, bool pred);
  void AssembleSharedParts();
  bool SolveWithStiffness(double dt, const double* from, double* to);
  void SumSignal(bool pred);
  bool Overflows() const;
  void SetSpeed(double rpm) {
    const double omega = rpm * M_PI / 30;
    w2_ = omega * omega * 1e-13;
  }

  CLammIdeal& L_;
  int n_;
  bool multi_ = false;
  // predictorDt_ keeps the length of the latest Predict, so that Correct repeats exactly that step
  // with better coefficients.
  double ks_ = 0, kd_ = 0, w2_ = 0, predictorDt_ = 0;
  int negativeEvents_ = 0;
  ConcDepTriples triples_;
  // The prefixes m, k, l and r stand for mass, stiffness, left side and right side of the
  // Crank-Nicolson system. The mass bands depend on the grid alone and are filled once per run;
  // the others are overwritten by each solve.
  Doubles mLo_, mDi_, mUp_, kLo_, kDi_, kUp_, lLo_, lDi_, lUp_, rLo_, rDi_, rUp_, rhs_, gamma_;
  Doubles nodeS_, nodeD_, pred_, fs_, fd_;
  Doubles sedLo_, sedDi_, sedUp_, difLo_, difDi_, difUp_;
  std::vector<Species> species_;
  std::vector<SharedPartsSpecies> systems_;
};

// With ks_ = 0.1 and c = 2 the node gets s = 0.8 s0. When averaging, the arrays must still hold
// the values of the old profile, since they are both input and output. Unlike MultiFactors, this
// rule doesn't clamp at zero.
void Engine::SingleRule(const double* c, bool average) {
  const double s0 = L_.CLxConcDepS, D0 = L_.CLxConcDepD;
  for (int i = 1; i <= n_; ++i) {
    const double s = s0 * (1 - ks_ * c[i]), D = D0 * (1 + kd_ * c[i]);
    nodeS_[i] = average ? 0.5 * (nodeS_[i] + s) : s;
    nodeD_[i] = average ? 0.5 * (nodeD_[i] + D) : D;
  }
}

// Computes factors without s0 and D0, so one pair of arrays serves all species. The total is
// unweighted: the signal weights don't matter for the interaction. With ks_ = 0.5 and a total of
// 3, 1 - 1.5 is clamped to 0 and sedimentation halts at that node rather than reversing.
void Engine::MultiFactors(bool fromPred, bool average) {
  for (int i = 1; i <= n_; ++i) {
    double total = 0;
    for (const Species& k : species_) total += fromPred ? k.pred[i] : k.old[i];
    const double fs = std::max(0.0, 1 - ks_ * total), fd = std::max(0.0, 1 + kd_ * total);
    fs_[i] = average ? 0.5 * (fs_[i] + fs) : fs;
    fd_[i] = average ? 0.5 * (fd_[i] + fd) : fd;
  }
}

bool Engine::Solve(double dt, const double* s, const double* D, const double* from, double* to) {
  AssembleNodalStiffness(triples_, s, D, w2_, 1.0, {kLo_.data(), kDi_.data(), kUp_.data()}, n_);
  return SolveWithStiffness(dt, from, to);
}

void Engine::AssembleSharedParts() {
  AssembleNodalStiffnessParts(triples_, fs_.data(), fd_.data(), {sedLo_.data(), sedDi_.data(), sedUp_.data()},
                              {difLo_.data(), difDi_.data(), difUp_.data()}, n_, 1, n_);
}

// The descriptors are rebuilt on each call because the scales follow the current speed and the
// target alternates between pred and c. They only point into species_, which must not be resized
// while they are in use.
void Engine::SolveAllSpecies(double dt, bool pred) {
  systems_.resize(species_.size());
  for (std::size_t k = 0; k < species_.size(); ++k) {
    Species& sp = species_[k];
    SharedPartsSpecies& s = systems_[k];
    s.sedScale = w2_ * sp.s0;
    s.difScale = sp.D0;
    s.from = sp.old.data();
    s.to = pred ? sp.pred.data() : sp.c.data();
    s.gamma = sp.gamma.data();
  }
  const int failed = SolveSharedPartsSpecies({mLo_.data(), mDi_.data(), mUp_.data()},
                                             {sedLo_.data(), sedDi_.data(), sedUp_.data()},
                                             {difLo_.data(), difDi_.data(), difUp_.data()}, dt,
                                             systems_.data(), static_cast<int>(systems_.size()), n_);
  // One failed species is enough to end the run. Its target then holds its old profile, while the
  // other species keep their solutions.
  if (failed > 0) L_.CLnSingular = 1;
}

bool Engine::SolveWithStiffness(double dt, const double* from, double* to) {
  CrankNicolsonBands({mLo_.data(), mDi_.data(), mUp_.data()}, {kLo_.data(), kDi_.data(), kUp_.data()}, dt,
                     {lLo_.data(), lDi_.data(), lUp_.data()}, {rLo_.data(), rDi_.data(), rUp_.data()}, n_);
  TridiagProduct(rLo_.data(), rDi_.data(), rUp_.data(), from, rhs_.data(), n_);
  if (TridiagSolve(lLo_.data(), lDi_.data(), lUp_.data(), rhs_.data(), to, gamma_.data(), n_) == kBandSolved)
    return true;
  L_.CLnSingular = 1;
  // The old profile is copied so that the target stays defined after a failed solve; the caller
  // learns of the failure through CLnSingular.
  std::copy(from + 1, from + n_ + 1, to + 1);
  return false;
}

void Engine::SumSignal(bool pred) {
  double* out = pred ? pred_.data() : L_.CLpC;
  for (int i = 1; i <= n_; ++i) {
    double sum = 0;
    for (const Species& k : species_) sum += k.w * (pred ? k.pred[i] : k.c[i]);
    out[i] = sum;
  }
}

// Can run several times within one Step with ever smaller dt. Each call restarts from the old
// profile and recomputes the coefficients, so nothing of a rejected attempt enters the next one.
void Engine::Predict(double dt) {
  predictorDt_ = dt;
  if ((L_.CLbRampOmega || L_.CLbSpeedSchedule) && L_.CLbAccelerating) {
    // During acceleration the speed belongs to the step length, so it is evaluated again for each
    // shortened attempt, before the stiffness that uses w2_ is assembled.
    L_.CLxOmegaStep = L_.StepOmega(L_.CLxT, dt);
    SetSpeed(L_.CLxOmegaStep);
  }
  if (!multi_) {
    SingleRule(L_.CLpCOld, false);
    Solve(dt, nodeS_.data(), nodeD_.data(), L_.CLpCOld, pred_.data());
    return;
  }
  MultiFactors(false, false);
  AssembleSharedParts();
  SolveAllSpecies(dt, true);
  SumSignal(true);
}

// Repeats the step from the old profile, not from the predicted one, with averaged coefficients.
// For ks_ = 0.1, an old value of 1 and a predicted 0.8 give factors 0.9 and 0.92, so the corrector
// uses 0.91. A second call without a new Predict would average again and shift the coefficients.
void Engine::Correct() {
  if (!multi_) {
    SingleRule(pred_.data(), true);
    Solve(predictorDt_, nodeS_.data(), nodeD_.data(), L_.CLpCOld, L_.CLpC);
    return;
  }
  MultiFactors(true, true);
  AssembleSharedParts();
  SolveAllSpecies(predictorDt_, false);
  SumSignal(false);
}

// Compares predicted with old profiles and returns the largest relative change over all species.
// This happens before the corrector, so a rejected step costs only one solve per species.
double Engine::Measure() {
  bool negative = false;
  double change = 0;
  if (!multi_) {
    change = ConcDepRelativeChange(pred_.data(), L_.CLpCOld, n_, kNegativeTolerance, &negative);
  } else {
    for (const Species& k : species_) {
      change = std::max(
          change, ConcDepRelativeChange(k.pred.data(), k.old.data(), n_, kNegativeTolerance, &negative));
      if (negative) break;
    }
  }
  if (!negative) return change;
  // The tighter limits stay in force for the rest of the run. Returning twice the new limit makes
  // the loop in Step reject the attempt: a limit of 0.1 becomes 0.05 and the returned 0.1 exceeds
  // it.
  L_.CLxDtMaxIncrease *= 0.5;
  L_.CLxDtWindowLow *= 0.5;
  L_.CLxDtWindowHigh *= 0.5;
  ++negativeEvents_;
  return 2 * L_.CLxDtMaxIncrease;
}

// The comparison is written in negated form so that NaN, for which it is false, counts as overflow
// too.
bool Engine::Overflows() const {
  auto bad = [this](const Doubles& v) {
    for (int i = 1; i <= n_; ++i)
      if (!(std::fabs(v[i]) <= 1e100)) return true;
    return false;
  };
  if (bad(pred_)) return true;
  for (const Species& k : species_)
    if (bad(k.pred)) return true;
  return false;
}

// Runs after Correct, because the meniscus repair and the total amount work on the newly accepted
// CLpC.
void Engine::Advance(double dt, bool landed) {
  CLammIdeal& L = L_;
  ++L.CLnSteps;
  L.CLxT += dt;
  // Adding dt can miss the output time by a rounding error. Snapping to it keeps later comparisons
  // with CLxNextCheckTime exact.
  if (landed && std::fabs(L.CLxT - L.CLxNextCheckTime) <= 1e-12 * std::max(1.0, L.CLxNextCheckTime))
    L.CLxT = L.CLxNextCheckTime;
  // The speed is set one last time at the end of acceleration; with the flag cleared, Predict
  // leaves w2_ alone afterwards.
  if (L.CLxT >= L.CLxAccelDuration && L.CLbAccelerating) {
    L.CLxOmegaStep = L.StepOmega(L.CLxT, dt);
    SetSpeed(L.CLxOmegaStep);
    L.CLbAccelerating = false;
  }
  if (L.CLbSpeedSchedule && !L.CLbScheduleEnded) {
    if (L.CLbAccelerating) {
      L.CLxOmegaStep = L.StepOmega(L.CLxT, dt);
      SetSpeed(L.CLxOmegaStep);
    }
    L.UpdateSpeedStep(L.CLxT);
  }
  // Only slightly negative meniscus values within the tolerance are repaired, and only for one
  // species, where CLpC is itself the solved profile and not a sum.
  if (!multi_ && -kNegativeTolerance < L.CLpC[1] && L.CLpC[1] < 0) L.FixMeniscusValue();
  if (L.CLbTrackTotalAmount) L.CLxTotalAmount = L.TotalAmountStatic();
}

// Makes one accepted step and proposes the next length in CLxDt. The result is usually the
// measured change, but 1 for a landing step or a step without positive length, dt for an
// unmeasured first step, and 0 together with CLnGridError on failure.
double Engine::Step() {
  CLammIdeal& L = L_;
  L.CLxPrevDt = 1;
  if (multi_) {
    for (Species& k : species_) std::copy(k.c.begin(), k.c.end(), k.old.begin());
  }
  std::copy(L.CLpC + 1, L.CLpC + n_ + 1, L.CLpCOld + 1);
  double dt = L.CLxDt;
  L.CLbEventMark = false;
  dt = L.LimitStepToEvents(dt);
  bool landed = false;
  // At time 95 with dt = 10 and an output due at 100, the step is cut to 5 and marked as landing.
  if (L.CLbOutputDue && L.CLxT + dt > L.CLxNextCheckTime) {
    L.CLbOutputDue = false;
    dt = L.CLxNextCheckTime - L.CLxT;
    landed = true;
  }
  // The negated test also catches a NaN length. Neither profile nor clock moves; the next call
  // starts again with length 1.
  if (!(dt > 0)) {
    L.CLxDt = 1;
    return 1;
  }
  Predict(dt);
  if (Overflows()) {
    L.CLnGridError = 1;
    return 0;
  }
  // Captures dt and landed by reference, so it uses the values left by the shrinking loop below.
  auto accept = [&](double result) {
    Correct();
    L.CLxDt = dt;
    Advance(dt, landed);
    return result;
  };
  if (landed && L.CLnSteps != 0) return accept(1.0);
  // A first step is accepted unmeasured only while the meniscus concentration is positive;
  // otherwise it goes through the measurement like later steps.
  if (L.CLnSteps == 0 && L.CLpCOld[1] > 0) return accept(dt);
  StepLengthRule rule;
  rule.target = L.CLxDtWindowHigh;
  rule.factor = L.CLxStepFactorA;
  rule.weight = L.CLxStepFactorB;
  rule.maxDt = L.CLxMaxDt;
  double change = Measure();
  while (change > L.CLxDtMaxIncrease) {
    // Counts negative events over the whole run, not per step, so repeated trouble in different
    // steps also adds up to the limit.
    if (negativeEvents_ > 10) {
      L.CLnGridError = 1;
      return 0;
    }
    // After a zero pivot the prediction is the old profile, so shrinking on its basis is
    // pointless. The step is still closed by accept, and Run then stops on the flag.
    if (L.CLnSingular) break;
    const double old = dt;
    // Measure may just have halved the window, so the target is read afresh before each shrink.
    rule.target = L.CLxDtWindowHigh;
    dt = ShrunkStepLength(dt, change, rule);
    L.CLxPrevDt = old;
    dt = L.LimitStepToEvents(dt);
    // The shortened step no longer reaches the output time. The due flag is restored so that a
    // later step can land on it.
    if (landed && dt < old) {
      landed = false;
      L.CLbOutputDue = true;
    }
    Predict(dt);
    if (Overflows()) {
      L.CLnGridError = 1;
      return 0;
    }
    change = Measure();
  }
  accept(change);
  rule.target = L.CLxDtWindowHigh;
  double next = dt;
  // A zero change gives the growth rule nothing to scale by, so the length is first multiplied by
  // ten; maxDt in the rule is the object's 1000 s ceiling.
  if (change == 0) next *= 10;
  if (change < L.CLxDtWindowLow) next = GrownStepLength(next, change, rule);
  // The proposal is trimmed to the output time beforehand, so the next step needn't be cut there.
  if (L.CLbOutputDue && L.CLxT + next > L.CLxNextCheckTime) next = L.CLxNextCheckTime - L.CLxT;
  L.CLbEventMark = false;
  L.CLxDt = L.LimitStepToEvents(next);
  return change;
}

void Engine::Run() {
  CLammIdeal& L = L_;
  const int n = n_;
  // A log of -2 and a scale of 2 give 0.005. With CLbKsNegative clear ks_ becomes -0.005, and
  // since the rule is 1 - ks c, s then rises with concentration.
  double ks = std::pow(10.0, static_cast<double>(L.CLxLog10Ks));
  double kd = std::pow(10.0, static_cast<double>(L.CLxLog10Kd));
  if (!L.CLbKsNegative) ks = -ks;
  if (!L.CLbKdNegative) kd = -kd;
  const double scale = L.CLxNonIdealScale != 0 ? L.CLxNonIdealScale : 1.0;
  ks_ = L.CLxKs = ks / scale;
  kd_ = L.CLxKd = kd / scale;
  L.CLnSingular = L.CLnGridError = 0;
  negativeEvents_ = 0;
  L.CLxTruncateLevel = kNegativeTolerance;
  // On the resolved grid the spacing no longer hides the time error: the step targets are halved
  // (the measured error at the bottom falls with both).
  if (L.CLbConcDepAutoGrid && L.CLbAdaptedGridDone && !L.CLbRetryMode) {
    L.CLxDtMaxIncrease *= kResolvedStepTargets;
    L.CLxDtWindowLow *= kResolvedStepTargets;
    L.CLxDtWindowHigh *= kResolvedStepTargets;
  }

  // The arrays are 1-based with one spare entry at each end, hence n + 2.
  for (Doubles* v : {&mLo_, &mDi_,   &mUp_,   &kLo_,   &kDi_,   &kUp_,   &lLo_,   &lDi_,  &lUp_,
                     &rLo_, &rDi_,   &rUp_,   &rhs_,   &gamma_, &nodeS_, &nodeD_, &pred_, &fs_,
                     &fd_,  &sedLo_, &sedDi_, &sedUp_, &difLo_, &difDi_, &difUp_})
    v->assign(n + 2, 0.0);
  const double* r = L.CLpR;
  for (int i = 1; i <= n; ++i) {
    mLo_[i] = SectorMass(r, n, i, i - 1);
    mDi_[i] = SectorMass(r, n, i, i);
    mUp_[i] = SectorMass(r, n, i, i + 1);
  }
  triples_.Resize(n);
  triples_.Fill(r);
  SetSpeed(L.CLxOmegaStep);

  // All three conditions are needed; if one is missing the run falls back to the single-species
  // path on CLpC.
  multi_ = L.CLbMultiComponent && L.CLnComponents > 0 && L.CLppComponentProfile;
  species_.clear();
  // One species is loaded at the model's concentration, which its s and D follow; the object's
  // loading amplitude only shapes the profile.
  if (!multi_ && L.CLxConcDepC0 > 0 && L.CLxC0 > 0 && L.CLxConcDepC0 != L.CLxC0) {
    // Scaling happens before CLpC is copied to CLpCOld, so the first step sees the model's
    // concentration. A loading amplitude of 1 and a model value of 0.5 halve the whole profile.
    const double scale = L.CLxConcDepC0 / L.CLxC0;
    for (int i = 1; i <= n; ++i) L.CLpC[i] *= scale;
  }
  if (multi_) {
    species_.resize(L.CLnComponents);
    for (int k = 1; k <= L.CLnComponents; ++k) {
      Species& sp = species_[k - 1];
      sp.s0 = L.CLpComponentS[k];
      sp.D0 = L.CLpComponentD[k];
      sp.w = L.CLpComponentWeight[k];
      // The object's component arrays count from 1, species_ from 0; the profiles keep 1-based
      // nodes. A species with zero weight has no signal to divide, so it starts uniformly at
      // CLpComponentC0.
      sp.c.assign(n + 1, 0.0);
      sp.old.assign(n + 1, 0.0);
      sp.pred.assign(n + 1, 0.0);
      sp.gamma.assign(n + 2, 0.0);
      // The loaded signal profile over the species' weight is its concentration.
      for (int i = 1; i <= n; ++i)
        sp.c[i] = sp.w != 0 ? L.CLppComponentProfile[k][i] / sp.w : L.CLpComponentC0[k];
    }
    SumSignal(false);
  }
  std::copy(L.CLpC + 1, L.CLpC + n + 1, L.CLpCOld + 1);

  L.CLxMaxDt = 1000;
  L.InitDepletionStop();
  L.CLbStoppedEarly = false;
  L.CLQuietSteps.Reset();
  // The singular and grid flags are tested again right after Step, so a failed step is neither
  // output nor checked for equilibrium.
  while (L.CLbRunning && !L.CLnSingular && !L.CLnGridError) {
    const double prev = L.CLxDt != 0 ? L.CLxDt : 1.0;
    const double change = Step();
    L.CLxStepChange = static_cast<float>(change);
    if (L.CLnSingular || L.CLnGridError) break;
    L.CLEachIterationOutput(change);
    if (!L.CLbBandLoading && L.DepletionReached()) L.CLbRunning = false;
    if (L.EquilibriumReached(prev, change)) L.CLbRunning = false;
  }
}

}  // namespace

// Does nothing unless the arrays exist and the grid has at least three points. The engine is a
// temporary, so its work arrays are released when the run ends.
void SolveConcDepEngine(CLammIdeal& L) {
  if (!L.CLbArraysAllocated || L.CLnGrid < 3 || !L.CLpC || !L.CLpR || !L.CLpCOld) return;
  Engine(L).Run();
}
