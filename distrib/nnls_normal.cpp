#include "distrib/nnls_normal.h"

#include <cmath>
#include <cstring>

#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "fit/globals.h"
#include "numerics/cholesky.h"
#include "platform/core/error_box.h"

int NeqSystemSize() {
  if (IsTwoDimensionalModel()) return nMCDsResolution2D;
  return bMCDFirstFixed ? nMCDGridPoints - 1 : nMCDGridPoints;
}

namespace {

double iterationLimit = 0;

// Shows a failure, or records its code while a batch fit runs.
void Report(const char* text, int code) {
  if (bSerialFitRunning)
    nSerialFitError = code;
  else
    ErrorBox(text, 0);
}

typedef double v2d __attribute__((vector_size(16)));

// sum_{k=1..count} a[k] b[k] in four lanes (deterministic, whatever the caller).
double Dot(const double* a, const double* b, int count) {
  v2d s0{0, 0}, s1{0, 0};
  int k = 1;
  for (; k + 3 <= count; k += 4) {
    v2d a0, a1, b0, b1;
    std::memcpy(&a0, a + k, 16);
    std::memcpy(&a1, a + k + 2, 16);
    std::memcpy(&b0, b + k, 16);
    std::memcpy(&b1, b + k + 2, 16);
    s0 += a0 * b0;
    s1 += a1 * b1;
  }
  double s = (s0[0] + s1[0]) + (s0[1] + s1[1]);
  for (; k <= count; ++k) s += a[k] * b[k];
  return s;
}

// Row r of the Cholesky factor of the passive system (lower triangle of L, diagonal in d): it
// depends only on the leading r passive indices, so a factor whose leading rows did not change
// keeps them and equals one computed from scratch.  False when the pivot is not positive.
bool FactorRow(double** B, const int* members, double** L, double* d, int r) {
  double* Lr = L[r];
  const double* Br = B[members[r]];
  for (int i = 1; i < r; ++i) Lr[i] = (Br[members[i]] - Dot(L[i], Lr, i - 1)) / d[i];
  const double s = Br[members[r]] - Dot(Lr, Lr, r - 1);
  if (!(s > 0)) return false;
  d[r] = std::sqrt(s);
  return true;
}

// The unconstrained solution of B x = b over 1..n (the fall-back after a failure).
void Unconstrained(int n) { dCholSolve(ppNeqRegMatrix, pNeqRhs, n, pMCDSolution, pNeqWorkDiag); }

}  // namespace

void SetNnlsIterationLimit(double limit) { iterationLimit = limit; }

int NNLS() { return NNLSOf(NeqSystemSize()); }

int NNLSOf(int n) {
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows || !pNeqPassiveList || !pNeqFactoredList)
    return kNeqNnlsNoSystem;
  double** B = ppNeqRegMatrix;
  const double* b = pNeqRhs;
  double* x = pMCDSolution;
  double* w = pNeqGradient;
  double** L = ppNeqWorkMatrix;
  double* d = pNeqWorkDiag;
  double* r = pNeqWorkRhs;
  double* z = pNeqWorkZ;
  double* zFull = pNeqTrial;
  int* passive = pNeqPassive;
  int* members = pNeqPassiveList;    // the passive indices p_1 < ... < p_m
  int* factored = pNeqFactoredList;  // the indices of the factor's valid rows
  int nFactored = 0;
  for (int i = 1; i <= nNeqBlockRows; ++i) {
    passive[i] = 0;
    x[i] = 0;
  }
  const double limit = iterationLimit > 0 ? iterationLimit : static_cast<double>(n) * n;
  double count = 0;
  for (;;) {
    count += 1;
    // w = b - Bx; x is zero outside the passive set, whose columns alone change the sums.
    int passiveCount = 0;
    for (int i = 1; i <= n; ++i)
      if (passive[i]) members[++passiveCount] = i;
    for (int i = 1; i <= n; ++i) {
      double sum = b[i];
      const double* Bi = B[i];
      for (int k = 1; k <= passiveCount; ++k) sum -= Bi[members[k]] * x[members[k]];
      w[i] = sum;
    }
    int t = 0;
    for (int i = 1; i <= n; ++i)
      if (!passive[i] && w[i] > 1e-10 && (t == 0 || w[i] > w[t])) t = i;
    if (t == 0) return kNeqNnlsOk;
    if (count > limit) {
      Report("max #iteration exceeded in NNLS", kNeqNnlsIterationLimit);
      Unconstrained(n);
      return kNeqNnlsIterationLimit;
    }
    passive[t] = 1;
    for (bool first = true;; first = false) {
      int m = 0;
      for (int i = 1; i <= n; ++i)
        if (passive[i]) members[++m] = i;
      // Rows of the factor before the first changed index stay valid (row k depends on the
      // leading k indices only), so the factor equals one computed from scratch.
      int q = 1;
      while (q <= m && q <= nFactored && factored[q] == members[q]) ++q;
      nFactored = q - 1;
      for (int k = q; k <= m; ++k) {
        if (!FactorRow(B, members, L, d, k)) {
          Report("matrix not positive definite in NNLS", kNeqNnlsNotPositive);
          Unconstrained(n);
          return kNeqNnlsNotPositive;
        }
        factored[k] = members[k];
        nFactored = k;
      }
      for (int k = 1; k <= m; ++k) r[k] = b[members[k]];
      for (int i = 1; i <= m; ++i) z[i] = (r[i] - Dot(L[i], z, i - 1)) / d[i];
      for (int i = m; i >= 1; --i) {
        double s = z[i];
        for (int k = i + 1; k <= m; ++k) s -= L[k][i] * z[k];
        z[i] = s / d[i];
      }
      for (int i = 1; i <= n; ++i) zFull[i] = 0;
      bool allNonNegative = true;
      for (int k = 1; k <= m; ++k) {
        zFull[members[k]] = z[k];
        if (z[k] < 0) allNonNegative = false;
      }
      if (first && zFull[t] <= 0) break;  // t stays passive at 0
      if (allNonNegative) {
        for (int i = 1; i <= n; ++i) x[i] = zFull[i];
        break;
      }
      // Step back towards z': as far as the first passive value reaches 0.  A value at 0 whose
      // trial value is 0 too sets no limit (its ratio would be 0/0).
      double a = 1;
      bool found = false;
      for (int k = 1; k <= m; ++k) {
        const int i = members[k];
        if (zFull[i] > 0) continue;
        const double gap = x[i] - zFull[i];
        if (gap == 0) continue;
        const double ratio = x[i] / gap;
        if (!found || ratio < a) a = ratio;
        found = true;
      }
      for (int i = 1; i <= n; ++i) x[i] += a * (zFull[i] - x[i]);
      for (int k = 1; k <= m; ++k) {
        const int i = members[k];
        if (x[i] < 1e-8 && x[i] > -1e-8) {
          x[i] = 0;
          passive[i] = 0;
        }
      }
      for (int i = 1; i <= n; ++i)
        if (x[i] < 0) {
          x[i] = 0;
          passive[i] = 0;
        }
    }
  }
}
