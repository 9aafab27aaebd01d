#include "distrib/maxent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "distrib/globals.h"
#include "distrib/nnls_normal.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "numerics/cholesky.h"
#include "numerics/statistics.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"

namespace {

typedef double v2d __attribute__((vector_size(16)));

// The step with the elements of the removed set R held at 0: delta = G beta + G_R mu, G = D^-1,
// mu = -G_RR^-1 (G beta)_R, which solves D_KK delta_K = beta_K on the others.  Each removal adds
// one column of G and one row to the Cholesky factor of G_RR, so a step costs one factorization
// of D however many elements are blocked.
struct RemovedSet {
  int r = 0;
  std::vector<int> index;       // [0..r)
  std::vector<double> columns;  // column k of G at columns[k * (n + 1) ..]
  std::vector<double> factor;   // Cholesky factor of G_RR, row k at factor[k * n ..]
  std::vector<double> fdiag, mu;
};

// The state of one regularization (reset by every call).
struct MaxEnt {
  int n = 0;
  bool discrete = false;  // element 1 carries no entropy
  bool usePrior = false;
  bool suppress = false;  // element 1 referred to a thousandth of the reference
  double M = 0;           // reference total (sum over E of x0)
  double xbar = 0;
  double alpha = 0, h = 0;
  double eps = 1e-6;
  bool hold = false;
  double entropy = 0;
  double chi2Start = 0, R = 0, s = 0;
  float nu = 0, P = 0;
  int iterationLimit = 1000;
  double lastPoll = -1e300;
  // Work vectors of the call: the best distribution so far, the one before the last step, the
  // curvature diagonal at x, the trial's gradient and diagonal, marks, the active rows of a solve.
  std::vector<double> best, prev, cdiag, tbeta, tdiag, ldiag;
  std::vector<int> freeMark, active, position;
  std::vector<char> removedMark;
  std::vector<double> base;
  RemovedSet removed;
  int m = 0;  // active elements of the factor
  double lambda = 0;
  bool referenceSolves = false;
  double bestQ = 0;
} me;

int iterationLimitOverride = 0;
bool referenceSolvesOverride = false;

bool InE(int i) { return !(me.discrete && i == 1); }

void Poll() {
  const double now = platform::NowMs();
  if (now - me.lastPoll < 20) return;
  me.lastPoll = now;
  if (KeyWasPressed()) bStopRequest = 1;
}

// Q at x; the half gradient into beta and the curvature diagonal into diag (both optional).
double Evaluate(const double* x, double* beta, double* diag) {
  Poll();
  const int n = me.n;
  double* L = pNeqWorkZ;
  const double ln1000 = std::log(1000.0);
  for (int i = 1; i <= n; ++i) {
    L[i] = me.usePrior ? std::log(x[i] / pMCDPrior[i]) : std::log(x[i] / me.M);
    if (me.suppress && i == 1) L[i] += ln1000;
  }
  double chi2 = xSumSqData, T = 0;
  for (int i = 1; i <= n; ++i) {
    const double* Ai = ppNeqMatrix[i];
    double ax = 0;
    for (int j = 1; j <= n; ++j) ax += Ai[j] * x[j];
    chi2 += x[i] * (ax - 2 * pNeqRhs[i]);
    if (InE(i)) {
      double t = x[i] * L[i];
      if (me.usePrior) {
        t += pMCDPrior[i] - x[i];
        if (me.suppress && i == 1) t -= 0.999 * pMCDPrior[1];
      }
      T += t;
    }
    if (beta) beta[i] = pNeqRhs[i] - ax - (InE(i) ? me.h * (L[i] + (me.usePrior ? 0.0 : 1.0)) : 0.0);
    if (diag) diag[i] = Ai[i] + (InE(i) ? me.h / x[i] : 0.0);
  }
  me.entropy = -T;
  return chi2 + me.alpha * T;
}

double Dot(const double* a, const double* b, int count) {
  v2d s0{0, 0}, s1{0, 0};
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    v2d a0, a1, b0, b1;
    __builtin_memcpy(&a0, a + k, 16);
    __builtin_memcpy(&a1, a + k + 2, 16);
    __builtin_memcpy(&b0, b + k, 16);
    __builtin_memcpy(&b1, b + k + 2, 16);
    s0 += a0 * b0;
    s1 += a1 * b1;
  }
  double s = (s0[0] + s1[0]) + (s0[1] + s1[1]);
  for (; k < count; ++k) s += a[k] * b[k];
  return s;
}

// The damped curvature D = A off the diagonal and cdiag (1 + lambda) on it, over the active
// elements (rows that are entirely zero carry no information: their step is 0).  Factors D of the
// active elements into ppNeqWorkMatrix (row a holds L[a][0..a-1]) once per step; false when D is
// not positive definite.
bool FactorCurvature(double lambda) {
  const int n = me.n;
  int m = 0;
  for (int i = 1; i <= n; ++i) {
    me.position[i] = 0;
    const double d = me.cdiag[i] * (1 + lambda);
    bool zero = d == 0;
    for (int j = 1; j <= n && zero; ++j) zero = j == i || ppNeqMatrix[i][j] == 0;
    if (zero) continue;
    me.active[++m] = i;
    me.position[i] = m;
  }
  me.m = m;
  me.lambda = lambda;
  double** F = ppNeqWorkMatrix;
  for (int a = 1; a <= m; ++a) {
    const int i = me.active[a];
    double* Fa = F[a];
    for (int b = 1; b < a; ++b)
      Fa[b - 1] = (ppNeqMatrix[i][me.active[b]] - Dot(Fa, F[b], b - 1)) / me.ldiag[b];
    const double s = me.cdiag[i] * (1 + lambda) - Dot(Fa, Fa, a - 1);
    if (!(s > 0)) return false;
    me.ldiag[a] = std::sqrt(s);
  }
  return true;
}

// y = D^-1 rhs over the active elements with the factor (rhs and y indexed 1..n, y = 0 elsewhere).
void SolveFactored(const double* rhs, double* y) {
  double** F = ppNeqWorkMatrix;
  double* z = pNeqWorkDiag;
  const int m = me.m;
  for (int a = 1; a <= m; ++a) z[a] = (rhs[me.active[a]] - Dot(F[a], z + 1, a - 1)) / me.ldiag[a];
  for (int a = m; a >= 1; --a) {
    z[a] /= me.ldiag[a];
    const double v = z[a];
    const double* Fa = F[a];
    for (int b = 1; b < a; ++b) z[b] -= Fa[b - 1] * v;
  }
  for (int i = 1; i <= me.n; ++i) y[i] = 0;
  for (int a = 1; a <= m; ++a) y[me.active[a]] = z[a];
}

// Adds element i to R; false when G_RR would not be positive definite (numerically).
bool RemoveElement(RemovedSet& R, int i) {
  const int n = me.n;
  const std::size_t stride = static_cast<std::size_t>(n) + 1;
  double* unit = pNeqMaxEntWork;
  for (int j = 1; j <= n; ++j) unit[j] = 0;
  unit[i] = 1;
  double* g = &R.columns[static_cast<std::size_t>(R.r) * stride];
  SolveFactored(unit, g);
  double* row = &R.factor[static_cast<std::size_t>(R.r) * n];
  for (int k = 0; k < R.r; ++k) {
    double s = g[R.index[k]];
    const double* rk = &R.factor[static_cast<std::size_t>(k) * n];
    for (int l = 0; l < k; ++l) s -= row[l] * rk[l];
    row[k] = s / R.fdiag[k];
  }
  double s = g[i];
  for (int l = 0; l < R.r; ++l) s -= row[l] * row[l];
  if (!(s > 0)) return false;
  R.fdiag[R.r] = std::sqrt(s);
  R.index[R.r++] = i;
  return true;
}

// delta = base + sum_k g_k mu_k with G_RR mu = -base_R.
void StepWithoutRemoved(const RemovedSet& R, const double* base, double* delta) {
  const int n = me.n;
  std::vector<double>& mu = const_cast<RemovedSet&>(R).mu;
  for (int k = 0; k < R.r; ++k) {
    double s = -base[R.index[k]];
    const double* rk = &R.factor[static_cast<std::size_t>(k) * n];
    for (int l = 0; l < k; ++l) s -= rk[l] * mu[l];
    mu[k] = s / R.fdiag[k];
  }
  for (int k = R.r - 1; k >= 0; --k) {
    double s = mu[k];
    for (int l = k + 1; l < R.r; ++l) s -= R.factor[static_cast<std::size_t>(l) * n + k] * mu[l];
    mu[k] = s / R.fdiag[k];
  }
  const std::size_t stride = static_cast<std::size_t>(n) + 1;
  for (int i = 1; i <= n; ++i) delta[i] = base[i];
  for (int k = 0; k < R.r; ++k) {
    const double* g = &R.columns[static_cast<std::size_t>(k) * stride];
    for (int i = 1; i <= n; ++i) delta[i] += g[i] * mu[k];
  }
  for (int k = 0; k < R.r; ++k) delta[R.index[k]] = 0;
}

// The general solver on a dense copy of D without the removed elements (D not positive definite:
// rare).
void DenseStep(double lambda, const std::vector<char>& removed, double* delta) {
  const int n = me.n;
  double** D = ppNeqRegMatrix;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) D[i][j] = removed[i] || removed[j] ? 0.0 : ppNeqMatrix[i][j];
    D[i][i] = removed[i] ? 0.0 : me.cdiag[i] * (1 + lambda);
    pNeqMaxEntWork[i] = removed[i] ? 0.0 : pNeqWorkRhs[i];
  }
  dCholSolveReduced(D, pNeqMaxEntWork, n, delta, pNeqWorkDiag);
}

// One damped Newton step with positivity control (lambda < 0 starts a sequence, lambda = 0 only
// solves).  Q is the best value of the sequence afterwards.
void Step(double& Q, double& lambda) {
  ++nMaxEntNewtonSteps;
  Poll();
  const int n = me.n;
  double* x = pMCDSolution;
  double* beta = pNeqWorkRhs;
  double* delta = pNeqGradient;
  double* xt = pNeqTrial;
  if (lambda > 1e70) {
    lambda = 0;
    return;
  }
  if (lambda < 0) {
    lambda = 0.001;
    Q = me.bestQ = Evaluate(x, beta, me.cdiag.data());
  }
  const bool factored = FactorCurvature(lambda);
  std::vector<char>& removed = me.removedMark;
  std::fill(removed.begin(), removed.end(), 0);
  if (factored)
    SolveFactored(beta, delta);
  else
    DenseStep(lambda, removed, delta);
  if (lambda == 0) return;
  bool any = me.hold;
  for (int i = 1; i <= n && !any; ++i) any = x[i] + delta[i] <= 0;
  if (any) {
    // Elements that would run into zero are taken out of the step one by one, the first blocked
    // element each time, until none is blocked.
    std::vector<double>& base = me.base;
    std::copy(delta, delta + n + 1, base.begin());
    bool fast = factored;
    me.removed.r = 0;
    for (;;) {
      int blocked = 0;
      for (int i = 1; i <= n && !blocked; ++i)
        if (!removed[i] && delta[i] < 0 && (x[i] <= 1e-14 || (me.hold && !me.freeMark[i]))) blocked = i;
      if (!blocked) break;
      removed[blocked] = 1;
      if (fast && !me.referenceSolves && me.position[blocked] && RemoveElement(me.removed, blocked)) {
        StepWithoutRemoved(me.removed, base.data(), delta);
      } else if (!me.referenceSolves && fast && !me.position[blocked]) {
        delta[blocked] = 0;  // an inactive element already has no step
      } else {
        fast = false;
        DenseStep(lambda, removed, delta);
      }
    }
    double t = 1;
    for (int i = 1; i <= n; ++i) {
      if (!me.hold) me.freeMark[i] = 1;
      if (x[i] + delta[i] > 0) continue;
      if (x[i] < 0) return;
      const double r = std::fabs(x[i] / delta[i]);
      if (r < 0.01) {
        me.freeMark[i] = 0;
        me.hold = true;
      }
      t = std::min(t, r);
    }
    if (t > 0.01)
      me.hold = false;
    else
      t *= 0.9;
    for (int i = 1; i <= n; ++i) xt[i] = x[i] + t * delta[i];
  } else {
    for (int i = 1; i <= n; ++i) xt[i] = x[i] + delta[i];
  }
  for (int i = 1; i <= n; ++i)
    if (xt[i] < 1e-20) xt[i] = 1e-20;
  const double Qt = Evaluate(xt, me.tbeta.data(), me.tdiag.data());
  if (Qt < me.bestQ) {
    lambda *= 0.1;
    me.bestQ = Qt;
    std::copy(me.tdiag.begin(), me.tdiag.end(), me.cdiag.begin());
    std::copy(me.tbeta.begin(), me.tbeta.end(), beta);
    std::copy(xt, xt + n + 1, x);
  } else {
    lambda *= 10;
  }
  Q = me.bestQ;
}

// The damped Newton iteration at the current alpha from the current x.
void Marquardt() {
  const int n = me.n;
  double* x = pMCDSolution;
  double Q = 0, lambda = -1;
  Step(Q, lambda);
  std::copy(x, x + n + 1, me.prev.begin());
  bool convergedOnce = false, done = false;
  for (int k = 0; !done && k < 200;) {
    Poll();
    ++k;
    const double Qold = Q;
    std::copy(x, x + n + 1, me.prev.begin());
    Step(Q, lambda);
    if (Q <= Qold && std::fabs((Qold - Q) / Qold) < me.eps) {
      double sum = 0;
      for (int i = 1; i <= n; ++i) sum += x[i];
      me.xbar = sum / n;
      bool c1 = false, c2 = false;
      for (int i = 1; i <= n; ++i) {
        if (!(x[i] > 1e-14)) continue;
        if (std::fabs(pNeqWorkRhs[i] * me.xbar / Qold) > me.eps) c1 = true;
        if (std::fabs((x[i] - me.prev[i]) / me.prev[i]) > me.eps) c2 = true;
      }
      if (c1 && c2) {
        lambda *= 10;
      } else if (convergedOnce) {
        done = true;
      } else {
        convergedOnce = true;
        lambda = -1;
        Step(Q, lambda);
        std::copy(x, x + n + 1, me.prev.begin());
      }
    }
  }
}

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
  me.h = me.alpha / 2;
  SolveForAlpha();
  return NormalEquationsChi2() / me.chi2Start - me.R;
}

double ReachedLevel(double g) { return 1 - FProbability(me.R + g, me.nu, me.nu); }

void Progress(bool first, double g) {
  if (bMonteCarloRunning || bFitInProgress) return;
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
  if (bSerialFitRunning)
    nSerialFitError = 6;
  else if (bMonteCarloRunning)
    ++nMCRegularizationFailures;  // the Monte-Carlo run reports them once at its end
  else if (attention)
    platform::MessageBox("ATTENTION", text);
  else
    ErrorBox(text, 0);
  std::copy(me.best.begin(), me.best.end(), pMCDSolution);
  return ub;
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
      if (std::fabs(h) <= 1e-10 || KeyWasPressed() || bStopRequest.load())
        return FailWithBest("caught in local minimum or user interrupt at P = %f", gb, ub, true);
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
      if (bSerialFitRunning)
        nSerialFitError = 8;
      else if (bMonteCarloRunning)
        ++nMCRegularizationFailures;
      else
        ErrorBox("too many iterations finding root", 0);
      return u;
    }
  }
  return u;
}

// The reference, the set E and the work vectors of a call, from x0 = the current x.
void SetUp(int n) {
  me = MaxEnt();
  me.n = n;
  me.discrete = bLsGStarPlusDiscrete || bCsPlusDiscrete || bCsPlusDiscreteD || bCsPlusNonidealDiscrete ||
                bCsWithMsTable;
  me.usePrior = bUsePriorProbabilities && pMCDPrior;
  bMaxEntUsePrior = me.usePrior;
  me.suppress = bMaxEntSuppressBaseline != 0;
  me.iterationLimit = iterationLimitOverride > 0 ? iterationLimitOverride : 1000;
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
  me.freeMark.assign(size, 0);
  me.active.assign(size, 0);
  me.position.assign(size, 0);
  me.removedMark.assign(size, 0);
  me.base.assign(size, 0.0);
  me.removed.index.assign(size, 0);
  me.removed.columns.assign(size * size, 0.0);
  me.removed.factor.assign(size * static_cast<std::size_t>(n), 0.0);
  me.removed.fdiag.assign(size, 0.0);
  me.removed.mu.assign(size, 0.0);
  me.referenceSolves = referenceSolvesOverride;
  nMaxEntAlphaTrials = nMaxEntNewtonSteps = 0;
}

}  // namespace

void SetMaxEntIterationLimit(int limit) { iterationLimitOverride = limit; }
void SetMaxEntReferenceSolves(bool on) { referenceSolvesOverride = on; }

void MaxEntMinimizeAtAlpha(double alpha, double eps) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  SetUp(n);
  me.alpha = alpha;
  me.h = alpha / 2;
  me.eps = eps;
  SolveForAlpha();
}

double MaxEntObjective(double alpha, const double* x, double* entropy) {
  const double savedAlpha = me.alpha, savedH = me.h;
  me.alpha = alpha;
  me.h = alpha / 2;
  const double Q = Evaluate(x, nullptr, nullptr);
  if (entropy) *entropy = me.entropy;
  me.alpha = savedAlpha;
  me.h = savedH;
  return Q;
}

void RegularizeMaxEnt(float nu) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  BuildRegularizedMatrix(0);
  if (NNLSOf(n) != kNeqNnlsOk) {
    for (int i = 1; i <= n; ++i) pMCDSolution[i] = 0;
    return;
  }
  const double chi2 = NormalEquationsChi2();
  xChi2Unregularized = xContiSSR = chi2;
  SetUp(n);
  if (me.M == 0) return;
  const float P = xRegConfidenceLevel;
  double R;
  if (!RegularizationTargetRatio(n, nu, &R)) return;
  me.s = xRegAlphaScale = RegularizationAlphaScale(n);
  if (me.s == 0) return;
  xMaxEntTargetRatio = me.R = R;
  me.chi2Start = chi2;
  me.nu = nu;
  me.P = P;
  if (!bMonteCarloRunning) bStopRequest = 0;
  FindMaxEntAlpha(AlphaObjective, std::log(0.0001), 0.01, 0.001 * (R - 1), 0.005);
  xContiSSR = NormalEquationsChi2();
  if (!bMonteCarloRunning) bStopRequest = 0;
}
