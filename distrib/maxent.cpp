#include "distrib/maxent.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "distrib/globals.h"
#include "distrib/maxent_internal.h"
#include "distrib/nnls_normal.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "lamm/model_properties.h"
#include "numerics/cholesky.h"
#include "numerics/statistics.h"
#include "numerics/transpose8.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"
#include "platform/core/worker_pool.h"

namespace maxent_detail {

MaxEnt me;

Switches switches;

// The helpers of the dense kernels, for the length of one call (none: everything on this thread).
platform::ForkJoinPool* pool = nullptr;

// body(item) for every item in [0, count), over the pool's threads when there is one; joined on
// return.
void Parallel(int count, const std::function<void(int)>& body) {
  if (pool)
    pool->ForEach(count, body);
  else
    Serial(count, body);
}

void Serial(int count, const std::function<void(int)>& body) {
  for (int item = 0; item < count; ++item) body(item);
}

}  // namespace maxent_detail

namespace {

using namespace maxent_detail;

// The threads of the call: the program's thread count for the distributions.
int ThreadCount() { return bMultiThreading ? std::clamp(nThreads, 1, kMaxThreadCount) : 1; }

void SolveForAlpha() {
  double* x = pMCDSolution;
  std::copy(me.best.begin(), me.best.end(), x);
  for (int i = 1; i <= me.n; ++i)
    if (x[i] == 0) x[i] = 1e-7 * me.xbar;
  Marquardt();
}

double AlphaObjective(double u) {
  ++nMaxEntAlphaTrials;
  me.alpha = me.s * std::exp(std::min(u, 100.0));
  SolveForAlpha();
  return NormalEquationsChi2() / me.chi2Start - me.R;
}

double ReachedLevel(double g) { return 1 - FProbability(me.R + g, me.nu, me.nu); }

void Progress(bool first, double g) {
  if (bMonteCarloRunning || FitRun().bFitInProgress) return;
  char text[200];
  const double Pc = ReachedLevel(g);
  if (first)
    std::snprintf(text, sizeof text, "Regularization:  entropy = %f, alpha=%f, P = %f (please wait...)",
                  me.entropy, me.alpha, Pc);
  else if (me.P < 1)
    std::snprintf(text, sizeof text, "Regularization:  entropy = %f, alpha=%e, P = %f (please wait...)",
                  me.entropy, me.alpha, Pc);
  else
    std::snprintf(text, sizeof text,
                  "Regularization:  entropy = %f, alpha=%e, P = %f, F = %f (please wait...)", me.entropy,
                  me.alpha, Pc, me.R + g);
  platform::ShowStatusText(10, 70, text);
}

void KeepBest(double u, double g, double& ub, double& gb) {
  ub = u;
  gb = g;
  std::copy(pMCDSolution, pMCDSolution + me.n + 1, me.best.begin());
}

// The two failures that return the best point: its distribution back into x.
double FailWithBest(const char* format, double gb, double ub, bool attention) {
  char text[160];
  std::snprintf(text, sizeof text, format, ReachedLevel(gb));
  if (SerialFitRun().bSerialFitRunning)
    SerialFitRun().nSerialFitError = 6;
  else if (bMonteCarloRunning)
    ++nMCRegularizationFailures;  // the Monte-Carlo run reports them once at its end
  else if (attention)
    platform::MessageBox("ATTENTION", text);
  else
    ErrorBox(text, 0);
  std::copy(me.best.begin(), me.best.end(), pMCDSolution);
  return ub;
}

// Every step away from the best point (ub, gb), however short, came out worse: either it is a
// true local minimum, or gb is not what its alpha gives.  gb came from an iteration that started
// at the distribution of an earlier alpha, and the damped Newton iteration can end short of the
// minimum (it ends at rejected steps) - near the unregularized solution so far short that no alpha
// seems to reach the ratio yet.  The best point evaluated afresh from its own distribution tells
// the two apart: false when it gives gb again (within tol); otherwise true, with its fresh value
// and distribution the best point (u = ub, gv = gb).
bool Reevaluated(double (*g)(double), double tol, double u, double& gv, double& ub, double& gb) {
  gv = g(u);
  if (!(std::fabs(gv - gb) > tol)) return false;
  KeepBest(u, gv, ub, gb);
  return true;
}

double FindMaxEntAlpha(double (*g)(double), double u0, double h0, double tol, double dPtol) {
  const double hmax = 0.25;
  int k = 1;
  double u = u0, h = h0;
  double gv = g(u);
  Progress(true, gv);
  // The direction of the search: down when the misfit is too large (alpha must fall), up when it
  // is too small; none within the tolerance.
  bool down = false;
  auto direction = [&]() {
    if (gv > tol)
      down = true;
    else if (gv < -tol)
      down = false;
    else
      return false;
    return true;
  };
  if (!direction()) return u;
  double ub, gb;
  KeepBest(u, gv, ub, gb);
  me.eps = std::min(0.01 * tol, 1e-6);
  h = down ? -std::fabs(h) : std::fabs(h);
  bool halved = false;
  while (gv >= tol || gv <= -tol) {
    ++k;
    if (!direction()) return u;
    const double gprev = gv;
    u += h;
    gv = g(u);
    if (std::fabs(gv) < tol) return u;
    for (int inner = 1; gv == gprev; ++inner) {
      if (h < hmax) h *= 2;
      u += h;
      gv = g(u);
      Progress(false, gv);
      if (inner >= 102)  // the 102nd evaluation of this loop
        return FailWithBest("problem with regularization, caught at P = %f", gv, ub, false);
    }
    if (std::fabs(gv) <= std::fabs(gb) + tol && std::fabs(gv) > 0.02 && !halved) {
      h = gv < 0 ? hmax : -hmax;
      if (gv * gb < 0) {
        h /= 2;
        halved = true;
      }
      KeepBest(u, gv, ub, gb);
    } else if (std::fabs(gv) > std::fabs(gb) + tol) {
      u = ub;
      gv = gb;
      halved = false;
      h /= 2;
      const bool stuck = std::fabs(h) <= 1e-10;
      if (KeyWasPressed() || bStopRequest.load() || (stuck && !Reevaluated(g, tol, u, gv, ub, gb)))
        return FailWithBest("caught in local minimum or user interrupt at P = %f", gb, ub, true);
      if (stuck) {
        // The best point's value was out of line: the search starts again from it, as from its
        // first point.
        if (!direction()) return u;
        h = down ? -std::fabs(h0) : std::fabs(h0);
      }
    } else {
      if (std::fabs(gv) > 0.001) {
        if (gv < 0) {
          if (down) {
            h = 0.5 * std::fabs(h);
            halved = true;
          } else {
            h = std::min(2 * std::fabs(h), hmax);
          }
        } else {
          if (!down) {
            h = -0.3 * std::fabs(h);
            halved = true;
          } else {
            h = -1.7 * std::fabs(h);
            if (std::fabs(h) > 0.1) h = -hmax;
          }
        }
      } else if (gv * gb < 0) {
        const double us = ub - gb * (u - ub) / (gv - gb);
        h = us - u;
      }
      KeepBest(u, gv, ub, gb);
    }
    Progress(false, gv);
    if (me.P < 1 && std::fabs(ReachedLevel(gv) - me.P) < dPtol) return u;
    if (k > me.iterationLimit) {
      if (SerialFitRun().bSerialFitRunning)
        SerialFitRun().nSerialFitError = 8;
      else if (bMonteCarloRunning)
        ++nMCRegularizationFailures;
      else
        ErrorBox("too many iterations finding root", 0);
      return u;
    }
  }
  return u;
}

// Whether A[1..n][1..n] equals its transpose bit for bit; compared in blocks whose rows and
// columns stay in the cache together.
bool IsSymmetric(double* const* A, int n) {
  constexpr int kBlock = 32;
  for (int i0 = 1; i0 <= n; i0 += kBlock)
    for (int j0 = 1; j0 <= i0; j0 += kBlock)
      for (int i = i0; i < std::min(i0 + kBlock, n + 1); ++i)
        for (int j = j0; j < std::min(j0 + kBlock, i); ++j)
          if (std::memcmp(&A[i][j], &A[j][i], sizeof(double)) != 0) return false;
  return true;
}

// The reference, the set E and the work vectors of a call, from x0 = the current x.
void SetUp(int n) {
  // The two n x n work matrices keep their storage from call to call: clearing or faulting in
  // fresh pages of them took longer than the rest of the set-up.
  std::vector<double> H = std::move(me.H), Wt = std::move(me.Wt);
  me = MaxEnt();
  me.H = std::move(H);
  me.Wt = std::move(Wt);
  me.n = n;
  me.discrete = SelectedModelHas(ModelProperty::DiscreteComponent);
  me.usePrior = bUsePriorProbabilities && pMCDPrior;
  bMaxEntUsePrior = me.usePrior;
  me.suppress = bMaxEntSuppressBaseline != 0;
  me.iterationLimit = switches.iterationLimit > 0 ? switches.iterationLimit : 1000;
  double M = 0;
  for (int i = 1; i <= n; ++i)
    if (InE(i)) M += pMCDSolution[i];
  me.M = M;
  me.xbar = M / n;
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  me.best.assign(pMCDSolution, pMCDSolution + size);
  me.prev.assign(size, 0.0);
  me.cdiag.assign(size, 0.0);
  me.tbeta.assign(size, 0.0);
  me.tdiag.assign(size, 0.0);
  me.ldiag.assign(size, 0.0);
  me.rdiag.assign(size, 0.0);
  me.freeMark.assign(size, 0);
  me.active.assign(size, 0);
  me.position.assign(size, 0);
  me.removedMark.assign(size, 0);
  me.z.assign(size, 0.0);
  // Every element of H and Wt that a step reads it has written first: no clearing.
  if (me.H.size() < static_cast<std::size_t>(n) * n) me.H.resize(static_cast<std::size_t>(n) * n);
  if (me.Wt.size() < static_cast<std::size_t>(n) * n) me.Wt.resize(static_cast<std::size_t>(n) * n);
  me.rows.assign(size, nullptr);
  me.rowElement.assign(size, 0);
  for (auto* v : {&me.rowDiag, &me.rowZ, &me.rowStep, &me.rowColumn, &me.rowRhs}) v->assign(size, 0.0);
  me.hrow.assign(size, 0.0);
  for (auto* v :
       {&me.schur, &me.alone, &me.gnorm, &me.bound, &me.slack, &me.weight, &me.mark, &me.solvedOthers})
    v->assign(size, 0.0);
  me.slot.assign(size, 0);
  me.where.assign(size, 0);
  me.symmetric = IsSymmetric(ppNeqMatrix, n);
  me.referenceSolves = switches.referenceSolves;
  ChooseKernels();
  nMaxEntAlphaTrials = nMaxEntNewtonSteps = 0;
}

// The helpers of one call, made when the threaded path serves a problem large enough for them; no
// more threads than the processors that other work leaves free when the call starts.  The
// factorization's groups wait for each other many times per step, so a helper that loses its
// processor to another program holds up all the others: with every processor busy elsewhere, eight
// threads took two to three times as long as one.  The thread count changes only the time, never
// the bits.
class PoolScope {
 public:
  explicit PoolScope(int n) {
#ifdef RAVLEN_MAXENT_WIDE
    if (Dot != DotWide || n < kMinThreadedSize || ThreadCount() < 2) return;
    const int threads =
        switches.threadsFollowLoad ? std::min(ThreadCount(), platform::FreeProcessors()) : ThreadCount();
    if (threads > 1) {
      owned_ = std::make_unique<platform::ForkJoinPool>(threads);
      pool = owned_.get();
    }
#endif
  }
  ~PoolScope() { pool = nullptr; }
  PoolScope(const PoolScope&) = delete;
  PoolScope& operator=(const PoolScope&) = delete;

 private:
  std::unique_ptr<platform::ForkJoinPool> owned_;
};

}  // namespace

void SetMaxEntIterationLimit(int limit) { switches.iterationLimit = limit; }
void SetMaxEntReferenceSolves(bool on) { switches.referenceSolves = on; }
void SetMaxEntReferenceKernels(bool on) { switches.wideKernels = !on; }
void SetMaxEntTwoRowTiles(bool on) { switches.twoRowTiles = on; }
void SetMaxEntEightLanes(bool on) { switches.eightLanes = on; }
void SetMaxEntPlainLoads(bool on) { switches.plainLoads = on; }
void SetMaxEntThreadsFollowLoad(bool on) { switches.threadsFollowLoad = on; }
void SetMaxEntThreadedFactorFrom(int rows) {
  switches.minThreadedFactor = rows > 0 ? rows : kMinThreadedFactor;
}
int MaxEntDenseSolves() { return me.denseSolves; }
void SetMaxEntSettledCandidates(bool on) { switches.settledCandidates = on; }
namespace {
bool settledByRowsOverride = false;
}  // namespace

bool maxent_detail::SettledByRows() { return settledByRowsOverride; }
void SetMaxEntSettledByRows(bool on) { settledByRowsOverride = on; }
int MaxEntSettledSteps() { return me.settledSteps; }

void MaxEntMinimizeAtAlpha(double alpha, double eps) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  SetUp(n);
  const PoolScope threads(n);
  me.alpha = alpha;
  me.eps = eps;
  SolveForAlpha();
}

void MaxEntStepDirection(double alpha, double lambda, bool literal, double* delta, const char* held) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  SetUp(n);
  if (held) {
    me.hold = true;
    for (int i = 1; i <= n; ++i) me.freeMark[static_cast<std::size_t>(i)] = held[i] ? 0 : 1;
  }
  const PoolScope threads(n);
  me.alpha = alpha;
  me.referenceSolves = literal;
  Evaluate(pMCDSolution, pNeqWorkRhs, me.cdiag.data());
  Direction(lambda, pMCDSolution, pNeqGradient);
  std::copy(pNeqGradient + 1, pNeqGradient + n + 1, delta + 1);
}

double MaxEntObjective(double alpha, const double* x, double* entropy) {
  const double Q = EvaluateAt(alpha, x, nullptr, nullptr);
  if (entropy) *entropy = me.entropy;
  return Q;
}

void RegularizeMaxEnt(float nu) { RegularizeMaxEnt(nu, RegularizationAt(xRegConfidenceLevel)); }

void RegularizeMaxEnt(float nu, const RegularizationRequest& request) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  BuildRegularizedMatrix(0);
  if (NNLSOf(n) != kNeqNnlsOk) {
    for (int i = 1; i <= n; ++i) pMCDSolution[i] = 0;
    xContiSSR = xSumSqData;  // the chi^2 of what is left, not of an earlier run
    return;
  }
  RegularizeMaxEntFromUnregularized(nu, request, NormalEquationsChi2());
}

void RegularizeMaxEntFromUnregularized(float nu, const RegularizationRequest& request, double chi2) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  xChi2Unregularized = xContiSSR = chi2;
  SetUp(n);
  if (me.M == 0) return;
  double R;
  if (!RegularizationTargetRatio(n, nu, request, &R)) return;
  me.s = xRegAlphaScale = RegularizationAlphaScale(n);
  if (me.s == 0) return;
  xMaxEntTargetRatio = me.R = R;
  me.chi2Start = chi2;
  me.nu = nu;
  me.P = request.P;
  if (!bMonteCarloRunning) bStopRequest = 0;
  const PoolScope threads(n);
  FindMaxEntAlpha(AlphaObjective, std::log(0.0001), 0.01, 0.001 * (R - 1), 0.005);
  xContiSSR = NormalEquationsChi2();
  if (!bMonteCarloRunning) bStopRequest = 0;
}
