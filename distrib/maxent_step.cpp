// The damped Newton step of the maximum-entropy regularization: the objective Q with its
// gradient and curvature diagonal, the step with its positivity control (the blocked elements
// taken out on the step's one factorization, or the candidates' signs settled from a bound), and
// the iteration at one alpha.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "distrib/globals.h"
#include "distrib/maxent_internal.h"
#include "distrib/nnls_normal.h"
#include "fit/globals.h"
#include "numerics/cholesky.h"
#include "platform/core/interrupt.h"
#include "platform/core/worker_pool.h"

namespace maxent_detail {

void Poll() {
  const double now = platform::NowMs();
  if (now - me.lastPoll < 20) return;
  me.lastPoll = now;
  if (KeyWasPressed()) bStopRequest = 1;
}

// Q at x; the half gradient into beta and the curvature diagonal into diag (both optional).  The
// elements' own part goes over the call's threads when there are helpers and the problem is large
// enough; the sums of chi^2 and of the entropy stay on this thread, in element order.
double Evaluate(const double* x, double* beta, double* diag) { return EvaluateAt(me.alpha, x, beta, diag); }

double EvaluateAt(double alpha, const double* x, double* beta, double* diag) {
  Poll();
  const double h = alpha / 2;
  const int n = me.n;
  double* L = pNeqWorkZ;
  if (me.ax.size() < static_cast<std::size_t>(n) + 1) me.ax.resize(static_cast<std::size_t>(n) + 1);
  double* AX = me.ax.data();
  // Everything of one element: its logarithm, its row's product, its gradient and diagonal.
  const auto elements = [&](int from, int to) {
    const double ln1000 = std::log(1000.0);
    for (int i = from; i < to; ++i) {
      L[i] = me.usePrior ? std::log(x[i] / pMCDPrior[i]) : std::log(x[i] / me.M);
      if (me.suppress && i == 1) L[i] += ln1000;
    }
    RowProducts(x, AX, n, from, to);
    for (int i = from; i < to; ++i) {
      if (beta) beta[i] = pNeqRhs[i] - AX[i] - (InE(i) ? h * (L[i] + (me.usePrior ? 0.0 : 1.0)) : 0.0);
      if (diag) diag[i] = ppNeqMatrix[i][i] + (InE(i) ? h / x[i] : 0.0);
    }
  };
  if (pool && n >= kMinThreadedEvaluation) {
    constexpr int kRows = 16;
    Parallel((n + kRows - 1) / kRows,
             [&](int b) { elements(1 + b * kRows, std::min(n, (b + 1) * kRows) + 1); });
  } else {
    elements(1, n + 1);
  }
  // The sums in element order.
  double chi2 = xSumSqData, T = 0;
  for (int i = 1; i <= n; ++i) {
    chi2 += x[i] * (AX[i] - 2 * pNeqRhs[i]);
    if (InE(i)) {
      double t = x[i] * L[i];
      if (me.usePrior) {
        t += pMCDPrior[i] - x[i];
        if (me.suppress && i == 1) t -= 0.999 * pMCDPrior[1];
      }
      T += t;
    }
  }
  me.entropy = -T;
  return chi2 + alpha * T;
}

// H = S^-1 for the c candidates, S the Schur complement of the others in D, L_S its factor (the
// trailing block of the factor): H = W'W with W = L_S^-1 (Wt holds W transposed).
void InvertCandidateBlock() {
  double** F = ppNeqWorkMatrix;
  const int nf = me.nf, c = me.m - me.nf;
  double* Wt = me.Wt.data();
  double* H = me.H.data();
  const std::size_t C = static_cast<std::size_t>(c);
  for (int j = 0; j < c; ++j) {
    double* wj = Wt + j * C;
    for (int i = j; i < c; ++i) {
      const double* Li = F[nf + 1 + i] + nf;  // L_S row i, columns 0..i-1
      const double sum = i == j ? 1.0 : -Dot(Li + j, wj + j, i - j);
      wj[i] = sum * me.rdiag[nf + 1 + i];
    }
  }
  for (int j = 0; j < c; ++j)
    for (int l = j; l < c; ++l) {
      const int from = l;  // W is lower triangular: W_il = 0 for i < l
      H[j * C + l] = H[l * C + j] = Dot(Wt + j * C + from, Wt + l * C + from, c - from);
    }
}

// Takes the blocked elements out of the step one by one, the first blocked element each time,
// until none is blocked.  Only candidates can be blocked; taking candidate p out of the solution
// of S delta_C = r_C changes it by -(delta_p / H_pp) H_.p and H by its rank-one downdate, so the
// removals cost O(c^2) each on top of the step's one factorization.  H is kept compact: the slot
// of a removed candidate takes the last live one's row and column, so each downdate runs over the
// live candidates only (most of a step's candidates are removed).  The others' step follows from
// the factor at the end.  False (delta then undefined) when the downdate breaks down numerically;
// removed marks the elements taken out so far.
void SolveOthers(double* delta);

bool RemoveBlocked(const double* x, double* delta, std::vector<char>& removed) {
  const int n = me.n, nf = me.nf, c = me.m - me.nf;
  const std::size_t C = static_cast<std::size_t>(c);
  bool inverted = false, any = false;
  int live = c;  // H's leading live x live block belongs to the candidates me.slot[0..live-1]
  for (;;) {
    int blocked = 0;
    for (int i = 1; i <= n && !blocked; ++i)
      if (!removed[i] && delta[i] < 0 && Candidate(x, i)) blocked = i;
    if (!blocked) break;
    if (!inverted) {
      InvertCandidateBlock();
      for (int k = 0; k < c; ++k) me.slot[k] = me.where[k] = k;
      inverted = true;
    }
    removed[blocked] = 1;
    any = true;
    const int kp = me.where[me.position[blocked] - nf - 1];  // candidates are active: delta < 0
    double* H = me.H.data();
    double* u = me.hrow.data();
    std::copy(H + kp * C, H + kp * C + live, u);
    const double d = u[kp];
    if (!(d > 0)) return false;
    const double f = delta[blocked] / d;
    for (int k = 0; k < live; ++k) {
      delta[me.active[nf + 1 + me.slot[k]]] -= f * u[k];
      SubtractScaled(H + k * C, u, u[k] / d, live);
    }
    const int last = live - 1;
    if (kp != last) {
      std::copy(H + last * C, H + last * C + live, H + kp * C);
      for (int k = 0; k < live; ++k) H[k * C + kp] = H[k * C + last];
      me.slot[kp] = me.slot[last];
      me.where[me.slot[kp]] = kp;
    }
    live = last;
    delta[blocked] = 0;
  }
  if (!any) return true;
  SolveOthers(delta);
  return true;
}

// The step of the elements that are no candidates once the candidates' step is final:
// L_F' delta_F = z_F - L_CF' delta_C.
void SolveOthers(double* delta) {
  const int nf = me.nf, c = me.m - me.nf;
  double** F = ppNeqWorkMatrix;
  double* w = pNeqWorkDiag;
  std::copy(me.z.begin(), me.z.begin() + nf + 1, w);
  for (int k = 0; k < c; ++k) {
    const double v = delta[me.active[nf + 1 + k]];
    if (v == 0) continue;
    SubtractScaled(w + 1, F[nf + 1 + k], v, nf);
  }
  for (int a = nf; a >= 1; --a) {
    w[a] /= me.ldiag[a];
    SubtractScaled(w + 1, F[a], w[a], a - 1);
  }
  for (int a = 1; a <= nf; ++a) delta[me.active[a]] = w[a];
}
#ifdef RAVLEN_MAXENT_WIDE
// The removals of RemoveBlocked on the threaded path, on the step's factor itself.  The candidates
// are factored last in decreasing index order, so the first blocked element (the candidate of
// least index whose step is negative) is found by back substitution from the last row up, and the
// rows below it are only the few candidates of lesser index that stayed in.  A removal deletes its
// row and column from the factor: the rows below take a rank-one update (stable, it never breaks
// down) and their part of the forward solution is solved anew; nothing else changes.  Each removal
// thus costs the square of the rows below it instead of the square of all candidates.  Same
// contract as RemoveBlocked.
bool RemoveBlockedByDeletion(double* delta, std::vector<char>& removed) {
  const int m = me.m, nf = me.nf;
  std::vector<double*>& R = me.rows;
  std::vector<int>& elem = me.rowElement;
  double* ld = me.rowDiag.data();
  double* z = me.rowZ.data();
  double* dl = me.rowStep.data();
  double* l = me.rowColumn.data();
  double* rhs = me.rowRhs.data();
  for (int a = 0; a < m; ++a) {
    R[static_cast<std::size_t>(a)] = FRow(a);
    elem[static_cast<std::size_t>(a)] = me.active[a + 1];
    ld[a] = me.ldiag[a + 1];
    z[a] = me.z[a + 1];
  }
  int mc = m;  // rows left; rows nf..mc-1 are candidates
  bool any = false;
  for (;;) {
    // The candidates' step from the last row up, to the first that is negative.
    int P = -1;
    for (int a = mc - 1; a >= nf && P < 0; --a) {
      double s = z[a];
      for (int b = a + 1; b < mc; ++b) s -= R[static_cast<std::size_t>(b)][a] * dl[b];
      dl[a] = s / ld[a];
      if (dl[a] < 0) P = a;
    }
    if (P < 0) break;
    any = true;
    removed[elem[static_cast<std::size_t>(P)]] = 1;
    // Delete row and column P: the rows below lose column P (kept in l) and move up one.
    const int k = mc - P - 1;
    const double zP = z[P];
    for (int i = 0; i < k; ++i) {
      double* row = R[static_cast<std::size_t>(P + 1 + i)];
      l[i] = row[P];
      std::copy(row + P + 1, row + P + 1 + i, row + P);
    }
    for (int a = P; a < mc - 1; ++a) {
      R[static_cast<std::size_t>(a)] = R[static_cast<std::size_t>(a) + 1];
      elem[static_cast<std::size_t>(a)] = elem[static_cast<std::size_t>(a) + 1];
      ld[a] = ld[a + 1];
      z[a] = z[a + 1];
    }
    --mc;
    // The rows below now solve L33~ z3~ = L33 z3 + l zP with L33~ L33~' = L33 L33' + l l'.
    for (int i = 0; i < k; ++i) {
      const double* row = R[static_cast<std::size_t>(P + i)];
      double s = l[i] * zP + ld[P + i] * z[P + i];
      for (int j = 0; j < i; ++j) s += row[P + j] * z[P + j];
      rhs[i] = s;
    }
    for (int j = 0; j < k; ++j) {
      const int a = P + j;
      const double r = std::sqrt(ld[a] * ld[a] + l[j] * l[j]);
      const double c = r / ld[a], s = l[j] / ld[a];
      ld[a] = r;
      for (int i = j + 1; i < k; ++i) {
        double& Lij = R[static_cast<std::size_t>(P + i)][a];
        Lij = (Lij + s * l[i]) / c;
        l[i] = c * l[i] - s * Lij;
      }
    }
    for (int i = 0; i < k; ++i) {
      const double* row = R[static_cast<std::size_t>(P + i)];
      double s = rhs[i];
      for (int j = 0; j < i; ++j) s -= row[P + j] * z[P + j];
      z[P + i] = s / ld[P + i];
    }
  }
  if (!any) return true;
  // No candidate is blocked: the others' step follows the candidates' (all known now).
  double* w = pNeqWorkDiag;
  std::copy(z, z + nf, w);
  for (int b = nf; b < mc; ++b) SubtractScaled(w, R[static_cast<std::size_t>(b)], dl[b], nf);
  for (int a = nf - 1; a >= 0; --a) {
    dl[a] = w[a] / ld[a];
    SubtractScaled(w, R[static_cast<std::size_t>(a)], dl[a], a);
  }
  for (int a = 1; a <= m; ++a) delta[me.active[a]] = 0;
  for (int a = 0; a < mc; ++a) delta[elem[static_cast<std::size_t>(a)]] = dl[a];
  return true;
}
#endif

// Rows 1..nf of the factor of D (the elements that are no candidates) with their part of the
// forward solution, and the candidates' rows nf + 1..m over columns 0..nf - 1 only; false when the
// first nf rows are not positive definite.  The threaded path's blocks and tiles where it serves,
// its candidate rows by groups in the same loop over the pool.  rowsDone(first, count) takes the
// candidates' rows (from 0) once they and the forward solution are done, on whichever thread.
bool FactorOthersAndCandidateRows(double lambda, const double* rhs,
                                  const std::function<void(int, int)>& rowsDone) {
  const int m = me.m, nf = me.nf;
#ifdef RAVLEN_MAXENT_WIDE
  if (Dot == DotWide) {
    if (nf == 0) {
      Parallel((m + kRowsPerItem - 1) / kRowsPerItem,
               [&](int g) { rowsDone(g * kRowsPerItem, std::min(kRowsPerItem, m - g * kRowsPerItem)); });
      return true;
    }
    me.m = nf;
    const bool factored = FactorBlocked(lambda, rhs, m, &rowsDone);
    me.m = m;
    return factored;
  }
#endif
  for (int a = 1; a <= m; ++a) {
    FactorColumns(a, 1, std::min(a - 1, nf));
    if (a <= nf && !FactorDiagonal(a, lambda)) return false;
  }
  ForwardRows(rhs, 1, nf);
  rowsDone(nf, m - nf);
  return true;
}

// The step of a damped Newton step whose candidates are all at the floor (the hold flag clear),
// decided without factoring their rows whole.  Such a candidate's curvature h / x_i dwarfs every
// coupling, so its step in any system that keeps some of the candidates has the sign of its step
// alone, d_i = r_i / S_ii (r the candidates' right-hand side and S their Schur complement, both
// after eliminating the others, S_ii its diagonal).  With E = the off-diagonal part of S over its
// diagonal, each such step lies within sum_k>=1 (|E|^k |d|)_i of d_i, which is bounded from |A_ij|
// and the norms of the candidates' factor rows over the others (|S_ij| <= |A_ij| + |g_i| |g_j|).
// When every d_i clears twice its bound (and a generous allowance for round-off in r_i), the
// signs stand for every system the removals pass through: the blocked candidates are exactly
// those with d_i < 0, whatever the order of taking them out, so they all go and the step solves
// the system of the others and the candidates that stay, factored afresh.  Also the positivity
// control must certainly apply (some candidate certainly runs into zero).  False, with nothing
// decided, when any of this is in doubt: the step then takes the general way.
bool SettledCandidatesStep(double lambda, const double* x, double* delta) {
  if (me.hold || !(lambda > 0) || me.referenceSolves) return false;
  OrderActive(lambda, x);
  const int m = me.m, nf = me.nf, c = m - nf;
  if (c == 0) return false;
  double** F = ppNeqWorkMatrix;
  const double* rhs = pNeqWorkRhs;
  double* schur = me.schur.data();
  double* alone = me.alone.data();
  double* gnorm = me.gnorm.data();
  double* bound = me.bound.data();
  double* slack = me.slack.data();
  const double* z = me.z.data();
  // |d_t| widened by the round-off of r_t: a sum of nf + 1 terms whose magnitudes add up to at
  // most |rhs_i| + |g_t| |z|, with room for the factor's own round-off (dear when r cancels deeply).
  const double unit = 16 * (nf + 2) * std::numeric_limits<double>::epsilon();
  const int n = me.n;
  double* weight = me.weight.data();  // over all elements: |d| + slack for a candidate, else 0
  double* mark = me.mark.data();      // 1 for a candidate, else 0
  std::fill(weight, weight + n + 1, 0.0);
  std::fill(mark, mark + n + 1, 0.0);
  // Each candidate's own values as soon as its row and the others' forward solution are done, by
  // whichever thread made the row; what they add up stays in candidate order on this thread.
  std::atomic<bool> indefinite{false};
  const std::function<void(int, int)> ownValues = [&](int first, int count) {
    for (int t = first - nf; t < first - nf + count; ++t) {
      const int a = nf + 1 + t, i = me.active[a];
      const double g2 = Dot(F[a], F[a], nf);
      schur[t] = me.cdiag[i] * (1 + lambda) - g2;
      if (!(schur[t] > 0)) {
        indefinite.store(true, std::memory_order_relaxed);
        return;
      }
      gnorm[t] = std::sqrt(g2);
      alone[t] = (rhs[i] - Dot(F[a], z + 1, nf)) / schur[t];
    }
  };
  // The others' factor with their forward solution, and the candidates' rows over the others'
  // columns.
  if (!FactorOthersAndCandidateRows(lambda, rhs, ownValues)) return false;
  if (indefinite.load(std::memory_order_relaxed)) return false;
  const double zNorm = std::sqrt(Dot(z + 1, z + 1, nf));
  double largest = 0, ballSum = 0, gSum = 0;
  for (int t = 0; t < c; ++t) {
    const int i = me.active[nf + 1 + t];
    slack[t] = unit * (std::fabs(rhs[i]) + gnorm[t] * zNorm) / schur[t];
    weight[i] = std::fabs(alone[t]) + slack[t];
    mark[i] = 1;
    largest = std::max(largest, weight[i]);
    ballSum += gnorm[t] * weight[i];
    gSum += gnorm[t];
  }
  constexpr int kChunk = 16;  // candidates to an item of the pool
  const int chunks = (c + kChunk - 1) / kChunk;
  std::vector<double>& chunkMax = me.chunkMax;
  chunkMax.assign(static_cast<std::size_t>(chunks), 0.0);
  // bound_t = (|E| (|d| + slack))_t, and the largest row sum of |E|, with |S_tu| <= |A_iu| +
  // |g_t| |g_u|: the |A| parts over whole rows (the weights pick the candidates), the |g| parts
  // from the sums over all u, each less its u = t term.
  Parallel(chunks, [&](int k) {
    double most = 0;
    for (int t = k * kChunk; t < std::min(c, (k + 1) * kChunk); ++t) {
      const int i = me.active[nf + 1 + t];
      const double* Ai = ppNeqMatrix[i];
      const double own = std::fabs(Ai[i]), ownD = weight[i];
      double marked = 0, weighted = 0;
      AbsDotPair(Ai + 1, mark + 1, weight + 1, n, &marked, &weighted);
      const double row = marked - own + gnorm[t] * (gSum - gnorm[t]);
      const double sum = weighted - own * ownD + gnorm[t] * (ballSum - gnorm[t] * ownD);
      most = std::max(most, row / schur[t]);
      bound[t] = std::max(sum, 0.0) / schur[t];
    }
    chunkMax[static_cast<std::size_t>(k)] = most;
  });
  double eta = 0;
  for (double most : chunkMax) eta = std::max(eta, most);
  if (!(eta < 0.5)) return false;
  // The higher powers of |E|: at most eta^2 / (1 - eta) of the largest |d| + slack.
  const double tail = eta * eta / (1 - eta) * largest;
  bool applies = false;
  for (int t = 0; t < c; ++t) {
    const double margin = bound[t] + tail + slack[t];
    if (!(std::fabs(alone[t]) > 2 * margin)) return false;
    if (alone[t] + 2 * margin < -x[me.active[nf + 1 + t]]) applies = true;
  }
  if (!applies) return false;
  // The candidates that stay follow the others, in their order; their rows are factored on.  The
  // others (delta 0) are taken out.
  int kept = nf;
  for (int t = 0; t < c; ++t) {
    const int a = nf + 1 + t;
    if (alone[t] < 0) continue;
    ++kept;
    if (kept != a) {
      std::copy(F[a], F[a] + nf, F[kept]);
      me.active[kept] = me.active[a];
    }
    FactorColumns(kept, nf + 1, kept - 1);
    if (!FactorDiagonal(kept, lambda)) return false;
  }
  me.m = kept;
  ForwardRows(rhs, nf + 1, kept);
  me.forwardSolved = true;
  SolveFactored(rhs, delta);
  for (int a = nf + 1; a <= kept; ++a)
    if (delta[me.active[a]] < 0) return false;  // the bound was not enough after all
  ++me.settledSteps;
  return true;
}

#ifdef RAVLEN_MAXENT_WIDE
// SettledCandidatesStep without the candidates' factor rows over the others, which cost most of
// such a step and serve only its decision (but for the few candidates that stay).  With A
// positive semi-definite and D_FF = A_FF plus a non-negative diagonal, the Schur complement of
// the others in [A_FF + diag, a_t; a_t', A_tt] is non-negative, so |g_t|^2 = a_t' D_FF^-1 a_t
// <= A_tt: gamma_t = sqrt(2 A_tt) bounds |g_t| with room for the rounding of A (0 when there are
// no others).  Each S_tt then lies in [D_tt - gamma_t^2, D_tt], and r_t = rhs_t - g_t.z equals
// rhs_t - a_t.y with y = D_FF^-1 r_F from the others' factor; the allowance rho_t for its rounding
// is the row path's (unit times the magnitudes the sum runs through), four times over for the
// second triangular solve.  So d_t = r_t / S_tt has the sign of r_t where |r_t| > rho_t, and its
// magnitude lies in [(|r_t| - rho_t) / D_tt, (|r_t| + rho_t) / (D_tt - gamma_t^2)]; the bound on
// the couplings is SettledCandidatesStep's with gamma for |g| and the lower Schur diagonal, and
// the test of each sign takes the least magnitude.  Every bound is at least the row path's, so
// this settles no step that the row path leaves in doubt beyond its own margins, and where it
// settles, the blocked candidates and the system solved are the row path's: the candidates that
// stay take their rows from the same kernels in the same groups as there, and the step has the
// same bits.  False with nothing decided in the same cases.
bool SettledByBounds(double lambda, const double* x, double* delta) {
  if (me.hold || !(lambda > 0) || me.referenceSolves) return false;
  OrderActive(lambda, x);
  const int m = me.m, nf = me.nf, c = m - nf;
  if (c == 0) return false;
  double** F = ppNeqWorkMatrix;
  const double* rhs = pNeqWorkRhs;
  if (nf > 0) {
    me.m = nf;
    const bool factored = FactorBlocked(lambda, rhs);
    me.m = m;
    if (!factored) return false;
  }
  // y = D_FF^-1 r_F by back substitution from the forward solution z.
  double* y = me.solvedOthers.data();
  std::copy(me.z.begin(), me.z.begin() + nf + 1, y);
  for (int a = nf; a >= 1; --a) {
    y[a] /= me.ldiag[a];
    SubtractScaled(y + 1, F[a], y[a], a - 1);
  }
  const double* z = me.z.data();
  const double zNorm = nf > 0 ? std::sqrt(Dot(z + 1, z + 1, nf)) : 0.0;
  const double unit = 16 * (nf + 2) * std::numeric_limits<double>::epsilon();
  const int n = me.n;
  double* low = me.schur.data();    // the lower bound on S_tt
  double* least = me.alone.data();  // the least |d_t|, with the sign of d_t
  double* gamma = me.gnorm.data();
  double* bound = me.bound.data();
  double* weight = me.weight.data();  // over all elements: the largest |d_t| of a candidate, else 0
  double* mark = me.mark.data();      // 1 for a candidate, else 0
  std::fill(weight, weight + n + 1, 0.0);
  std::fill(mark, mark + n + 1, 0.0);
  // The least eigenvalue of D_FF is at least the least of what its diagonal adds to A_FF's, less
  // room for the rounding of those differences and of A.
  double mu = std::numeric_limits<double>::infinity(), largestA = 0;
  for (int f = 1; f <= nf; ++f) {
    const int i = me.active[f];
    const double Df = me.cdiag[i] * (1 + lambda);
    mu = std::min(mu, Df - ppNeqMatrix[i][i] - 4 * std::numeric_limits<double>::epsilon() * Df);
    largestA = std::max(largestA, std::fabs(ppNeqMatrix[i][i]));
  }
  mu -= 1e-10 * largestA;
  // Each candidate's own values, then its coupling bound, which takes every candidate's own
  // values: one loop over the pool, its first half the own values by groups of candidates, its
  // second half the bounds.  The item that finishes the first half last adds up what the bounds
  // take in candidate order, and the items of the second half wait for it (they come after every
  // item of the first half, so those are running or done).  Any candidate in doubt decides the
  // step, whichever it is: the others' values are then left unused.
  constexpr int kChunk = 16;  // candidates to an item of the pool
  const int chunks = (c + kChunk - 1) / kChunk;
  std::vector<double>& chunkMax = me.chunkMax;
  chunkMax.assign(static_cast<std::size_t>(chunks), 0.0);
  double largest = 0, ballSum = 0, gSum = 0;
  std::atomic<bool> doubt{false}, summed{false};
  std::atomic<int> ownDone{0};
  const auto ownValues = [&](int from, int to) {
    constexpr int K = 4;  // candidates side by side, each on its own chains of additions
    for (int t0 = from; t0 < to; t0 += K) {
      const int k = std::min(K, to - t0);
      const double* rows[K];
      double ay[K], magnitudes[K], a2[K];
      for (int q = 0; q < K; ++q) {
        const int i = me.active[nf + 1 + t0 + std::min(q, k - 1)];
        rows[q] = ppNeqMatrix[i];
        ay[q] = 0;
        magnitudes[q] = std::fabs(rhs[i]);
        a2[q] = 0;
      }
      // The sums of each candidate in the order f = 1..nf, as one candidate alone takes them.
      for (int f = 1; f <= nf; ++f) {
        const int j = me.active[f];
        const double yf = y[f];
#pragma GCC unroll 4
        for (int q = 0; q < K; ++q) {
          const double a = rows[q][j], v = a * yf;
          ay[q] += v;
          magnitudes[q] += std::fabs(v);
          a2[q] += a * a;
        }
      }
      for (int q = 0; q < k; ++q) {
        const int t = t0 + q, i = me.active[nf + 1 + t];
        const double* Ai = rows[q];
        const double Dt = me.cdiag[i] * (1 + lambda);
        // |g_t|^2 <= A_tt (twice, for room), and <= |a_t|^2 / mu where mu serves.
        double g2 = 2 * std::max(Ai[i], 0.0);
        if (mu > 0) g2 = std::min(g2, 2 * a2[q] / mu);
        gamma[t] = std::sqrt(g2);
        low[t] = Dt - g2;
        if (!(low[t] > 0)) {
          doubt.store(true, std::memory_order_relaxed);
          return;
        }
        const double m = magnitudes[q] + gamma[t] * zNorm;
        const double r = rhs[i] - ay[q], rho = 4 * unit * m;
        if (!(std::fabs(r) > rho)) {
          doubt.store(true, std::memory_order_relaxed);
          return;
        }
        least[t] = std::copysign((std::fabs(r) - rho) / Dt, r);
        weight[i] = (std::fabs(r) + rho) / low[t];
        mark[i] = 1;
      }
    }
  };
  Parallel(2 * chunks, [&](int item) {
    if (item < chunks) {
      if (!doubt.load(std::memory_order_relaxed)) ownValues(item * kChunk, std::min(c, (item + 1) * kChunk));
      if (ownDone.fetch_add(1, std::memory_order_acq_rel) + 1 < chunks) return;
      if (!doubt.load(std::memory_order_relaxed))
        for (int t = 0; t < c; ++t) {
          const double most = weight[me.active[nf + 1 + t]];
          largest = std::max(largest, most);
          ballSum += gamma[t] * most;
          gSum += gamma[t];
        }
      summed.store(true, std::memory_order_release);
      return;
    }
    for (int spins = 0; !summed.load(std::memory_order_acquire);) platform::Relax(spins);
    if (doubt.load(std::memory_order_relaxed)) return;
    const int k = item - chunks;
    double most = 0;
    for (int t = k * kChunk; t < std::min(c, (k + 1) * kChunk); ++t) {
      const int i = me.active[nf + 1 + t];
      const double* Ai = ppNeqMatrix[i];
      const double own = std::fabs(Ai[i]), ownD = weight[i];
      double marked = 0, weighted = 0;
      AbsDotPair(Ai + 1, mark + 1, weight + 1, n, &marked, &weighted);
      const double row = marked - own + gamma[t] * (gSum - gamma[t]);
      const double sum = weighted - own * ownD + gamma[t] * (ballSum - gamma[t] * ownD);
      most = std::max(most, row / low[t]);
      bound[t] = std::max(sum, 0.0) / low[t];
    }
    chunkMax[static_cast<std::size_t>(k)] = most;
  });
  if (doubt.load(std::memory_order_relaxed)) return false;
  double eta = 0;
  for (double most : chunkMax) eta = std::max(eta, most);
  if (!(eta < 0.5)) return false;
  const double tail = eta * eta / (1 - eta) * largest;
  bool applies = false;
  for (int t = 0; t < c; ++t) {
    const double margin = bound[t] + tail;
    if (!(std::fabs(least[t]) > 2 * margin)) return false;
    if (least[t] + 2 * margin < -x[me.active[nf + 1 + t]]) applies = true;
  }
  if (!applies) return false;
  // The rows of the candidates that stay, made by the groups that made them on the row path.
  if (nf > 0)
    for (int t = 0; t < c; ++t) {
      if (least[t] < 0) continue;
      const int g = t / kRowsPerItem;
      FactorRowsBelow(nf, nf + g * kRowsPerItem, std::min(kRowsPerItem, c - g * kRowsPerItem));
      t = (g + 1) * kRowsPerItem - 1;  // the group's other candidates have their rows now
    }
  int kept = nf;
  for (int t = 0; t < c; ++t) {
    const int a = nf + 1 + t;
    if (least[t] < 0) continue;
    ++kept;
    if (kept != a) {
      std::copy(F[a], F[a] + nf, F[kept]);
      me.active[kept] = me.active[a];
    }
    FactorColumns(kept, nf + 1, kept - 1);
    if (!FactorDiagonal(kept, lambda)) return false;
  }
  me.m = kept;
  ForwardRows(rhs, nf + 1, kept);
  me.forwardSolved = true;
  SolveFactored(rhs, delta);
  for (int a = nf + 1; a <= kept; ++a)
    if (delta[me.active[a]] < 0) return false;
  ++me.settledSteps;
  return true;
}
#endif

// The general solver on a dense copy of D without the removed elements (D not positive definite:
// rare).
void DenseStep(double lambda, const std::vector<char>& removed, double* delta) {
  const int n = me.n;
  ++me.denseSolves;
  double** D = ppNeqRegMatrix;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) D[i][j] = removed[i] || removed[j] ? 0.0 : ppNeqMatrix[i][j];
    D[i][i] = removed[i] ? 0.0 : me.cdiag[i] * (1 + lambda);
    pNeqMaxEntWork[i] = removed[i] ? 0.0 : pNeqWorkRhs[i];
  }
  dCholSolveReduced(D, pNeqMaxEntWork, n, delta, pNeqWorkDiag);
}

// The step delta of D delta = beta at x.  When some element would reach zero or the hold flag is
// set (true: the positivity control applies), the blocked elements are taken out one by one, the
// first blocked element each time, until none is blocked: on the step's factorization, or (D not
// positive definite, the update broke down, or the literal procedure asked for) by solving each
// reduced system afresh.  lambda = 0 only solves.
bool Direction(double lambda, const double* x, double* delta) {
  const int n = me.n;
  if (switches.settledCandidates) {
#ifdef RAVLEN_MAXENT_WIDE
    const bool byBounds = Dot == DotWide && !SettledByRows();
#else
    const bool byBounds = false;
#endif
#ifdef RAVLEN_MAXENT_WIDE
    if (byBounds && SettledByBounds(lambda, x, delta)) return true;
#endif
    if (!byBounds && SettledCandidatesStep(lambda, x, delta)) return true;
  }
  std::vector<char>& removed = me.removedMark;
  std::fill(removed.begin(), removed.end(), 0);
  const bool factored = FactorCurvature(lambda, x, pNeqWorkRhs);
#ifdef RAVLEN_MAXENT_WIDE
  // With the hold flag set the removals below run whatever the step, from the factor and its
  // forward solution: the whole solution is needed only when they take nothing out.
  const bool deletesAtOnce = factored && lambda != 0 && me.hold && !me.referenceSolves && Dot == DotWide;
#else
  const bool deletesAtOnce = false;
#endif
  if (!factored)
    DenseStep(lambda, removed, delta);
  else if (deletesAtOnce)
    std::fill(delta + 1, delta + n + 1, 0.0);  // the elements left out of the factor do not move
  else
    SolveFactored(pNeqWorkRhs, delta);
  if (lambda == 0) return false;
  bool any = me.hold;
  for (int i = 1; i <= n && !any; ++i) any = x[i] + delta[i] <= 0;
  if (!any) return false;
  bool fast = false;
  if (factored && !me.referenceSolves) {
#ifdef RAVLEN_MAXENT_WIDE
    if (Dot == DotWide)
      fast = RemoveBlockedByDeletion(delta, removed);
    else
#endif
      fast = RemoveBlocked(x, delta, removed);
  }
  const auto anyRemoved = [&] {
    return std::any_of(removed.begin(), removed.end(), [](char r) { return r != 0; });
  };
  // Nothing deleted: the factor is still whole.
  if (deletesAtOnce && !anyRemoved()) SolveFactored(pNeqWorkRhs, delta);
  if (fast) return true;
  if (anyRemoved()) DenseStep(lambda, removed, delta);
  for (;;) {
    int blocked = 0;
    for (int i = 1; i <= n && !blocked; ++i)
      if (!removed[i] && delta[i] < 0 && Candidate(x, i)) blocked = i;
    if (!blocked) break;
    removed[blocked] = 1;
    DenseStep(lambda, removed, delta);
  }
  return true;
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
  const bool controlled = Direction(lambda, x, delta);
  if (lambda == 0) return;  // solve only
  if (controlled) {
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
  // A closing solve-only step (lambda = 0) would change neither x nor anything read later.
}

}  // namespace maxent_detail
