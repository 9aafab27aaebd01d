#include "numerics/nnls.h"

#include <algorithm>
#include <cmath>

#include "numerics/cholesky.h"
#include "numerics/cholesky_row.h"
#include "numerics/lu.h"
#include "numerics/nrutil.h"

int NnlsPassLimit(int n) { return std::max(3 * n, 30); }

NnlsWorkspace::NnlsWorkspace(int size)
    : capacity(size),
      n(size),
      passive(ivector(1, size)),
      members(ivector(1, size)),
      factored(ivector(1, size)),
      w(vector(1, size)),
      x(vector(1, size)),
      z(vector(1, size)),
      diag(vector(1, size)),
      rhs(vector(1, size)),
      solution(vector(1, size)),
      L(matrix(1, size, 1, size)) {}

NnlsWorkspace::~NnlsWorkspace() {
  const int m = capacity;
  free_matrix(L, 1, m, 1, m);
  free_vector(solution, 1, m);
  free_vector(rhs, 1, m);
  free_vector(diag, 1, m);
  free_vector(z, 1, m);
  free_vector(x, 1, m);
  free_vector(w, 1, m);
  free_ivector(factored, 1, m);
  free_ivector(members, 1, m);
  free_ivector(passive, 1, m);
}

bool NnlsWorkspace::complete() const {
  return passive && members && factored && w && x && z && diag && rhs && solution && L;
}

namespace {

// w = b - a·x.  x is 0 outside the passive set, and subtracting a zero product leaves a float
// sum as it is, so only the passive columns are visited.
void Gradient(float** a, const float* b, NnlsWorkspace& s, int k) {
  for (int i = 1; i <= s.n; ++i) {
    float sum = b[i];
    const float* ai = a[i];
    for (int r = 1; r <= k; ++r) {
      const int j = s.members[r];
      sum -= ai[j] * s.x[j];
    }
    s.w[i] = sum;
  }
}

int CollectPassive(NnlsWorkspace& s) {
  int k = 0;
  for (int i = 1; i <= s.n; ++i)
    if (s.passive[i]) s.members[++k] = i;
  return k;
}

// Cholesky factor of the passive sub-system.  Row r of the factor depends only on the leading r
// passive indices, so the rows before the first index that changed since the last factorisation
// are kept as they are; the factor equals one computed from scratch bit for bit.
bool FactorPassive(float** a, NnlsWorkspace& s, int k) {
  int q = 1;
  while (q <= k && q <= s.nFactored && s.factored[q] == s.members[q]) ++q;
  s.nFactored = q - 1;
  const int* m = s.members;
  for (int r = q; r <= k; ++r) {
    if (!numerics_detail::CholeskyRow(s.L, s.diag, r, [a, m](int i, int j) { return a[m[i]][m[j]]; }))
      return false;
    s.factored[r] = m[r];
    s.nFactored = r;
  }
  return true;
}

void CopyOut(const NnlsWorkspace& s, float* b) {
  for (int i = 1; i <= s.n; ++i) b[i] = s.x[i];
}

}  // namespace

int SolveNNLS(float** a, float* b, int n, bool keep) {
  if (n < 1) return kNnlsOk;
  NnlsWorkspace work(n);
  return SolveNNLS(a, b, n, keep, work);
}

int SolveNNLS(float** a, float* b, int n, bool keep, NnlsWorkspace& s) {
  if (n < 1) return kNnlsOk;
  if (!s.complete() || n > s.capacity) return kNnlsNoMemory;  // the allocator has reported it
  s.n = n;
  s.nFactored = 0;
  for (int i = 1; i <= n; ++i) {
    s.passive[i] = 0;
    s.x[i] = 0.0f;
  }
  const int limit = NnlsPassLimit(n);
  int outerPasses = 0, cutBacks = 0;
  int k = 0;
  for (;;) {
    Gradient(a, b, s, k);
    // The inactive index of the largest positive gradient, the lowest one on ties.
    int t = 0;
    for (int i = 1; i <= n; ++i)
      if (!s.passive[i] && s.w[i] > 0.0f && (t == 0 || s.w[i] > s.w[t])) t = i;
    if (t == 0) break;
    if (++outerPasses > limit) {
      nrerror("no convergence in SolveNNLS");
      CopyOut(s, b);
      return kNnlsNoConvergence;
    }
    s.passive[t] = 1;

    for (bool firstPass = true;; firstPass = false) {
      k = CollectPassive(s);
      if (!FactorPassive(a, s, k)) {
        // Not positive definite: the unconstrained solution of the whole system instead.
        const int lu = LUSolve(a, b, n, keep);
        if (lu == kLuOk) return kNnlsUnconstrained;
        CopyOut(s, b);
        return lu == kLuSingular ? kNnlsSingular : kNnlsNoMemory;
      }
      for (int r = 1; r <= k; ++r) s.rhs[r] = b[s.members[r]];
      cholsl(s.L, k, s.diag, s.rhs, s.solution);
      bool allPositive = true;
      for (int r = 1; r <= k; ++r) {
        s.z[s.members[r]] = s.solution[r];
        if (!(s.solution[r] > 0.0f)) allPositive = false;
      }
      // A newcomer that the sub-system would not make positive stays passive at 0.
      if (firstPass && s.z[t] <= 0.0f) break;
      if (allPositive) {
        for (int r = 1; r <= k; ++r) s.x[s.members[r]] = s.z[s.members[r]];
        break;
      }
      // Step from x towards z as far as every passive value stays >= 0.  A value at 0 whose
      // trial value is 0 too sets no limit (its ratio would be 0/0); the step never exceeds z.
      float alpha = 1.0f;
      for (int r = 1; r <= k; ++r) {
        const int i = s.members[r];
        if (s.z[i] > 0.0f) continue;
        const float d = s.x[i] - s.z[i];
        if (d > 0.0f) alpha = std::min(alpha, s.x[i] / d);
      }
      for (int r = 1; r <= k; ++r) {
        const int i = s.members[r];
        s.x[i] = s.x[i] + alpha * (s.z[i] - s.x[i]);
        if (std::fabs(s.x[i]) < 1e-8 || s.x[i] < 0.0f) {
          s.x[i] = 0.0f;
          s.passive[i] = 0;
        }
      }
      if (++cutBacks > limit) {
        nrerror("no convergence in SolveNNLS");
        CopyOut(s, b);
        return kNnlsNoConvergence;
      }
    }
  }
  CopyOut(s, b);
  return kNnlsOk;
}
