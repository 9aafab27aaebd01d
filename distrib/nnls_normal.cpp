#include "distrib/nnls_normal.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "fit/globals.h"
#include "numerics/cholesky.h"
#include "platform/core/error_box.h"
#include "platform/core/large_blocks.h"

int NeqSystemSize() {
  if (IsTwoDimensionalModel()) return nMCDsResolution2D;
  return bMCDFirstFixed ? nMCDGridPoints - 1 : nMCDGridPoints;
}

namespace {

double iterationLimit = 0;

// Set on a thread that solves trials ahead of a search (NnlsQuietFailureScope).
thread_local bool quietFailures = false;

// Shows a failure, or records its code while a batch fit runs.
void Report(const char* text, int code) {
  if (quietFailures) return;
  if (SerialFitRun().bSerialFitRunning)
    SerialFitRun().nSerialFitError = code;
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
void Unconstrained(const NnlsArrays& a, int n) {
  if (!quietFailures) dCholSolve(a.B, a.b, n, a.x, a.d);
}

thread_local const NnlsArrays* threadArrays = nullptr;

}  // namespace

NnlsArrays StorageNnlsArrays() {
  NnlsArrays a;
  a.B = ppNeqRegMatrix;
  a.b = pNeqRhs;
  a.x = pMCDSolution;
  a.w = pNeqGradient;
  a.L = ppNeqWorkMatrix;
  a.d = pNeqWorkDiag;
  a.r = pNeqWorkRhs;
  a.z = pNeqWorkZ;
  a.zFull = pNeqTrial;
  a.passive = pNeqPassive;
  a.members = pNeqPassiveList;
  a.factored = pNeqFactoredList;
  a.rows = nNeqBlockRows;
  return a;
}

NnlsArrays CurrentNnlsArrays() { return threadArrays ? *threadArrays : StorageNnlsArrays(); }

NnlsArraysScope::NnlsArraysScope(const NnlsArrays& arrays) : previous_(threadArrays) {
  threadArrays = &arrays;
}

NnlsArraysScope::~NnlsArraysScope() { threadArrays = previous_; }

NnlsQuietFailureScope::NnlsQuietFailureScope() : previous_(quietFailures) { quietFailures = true; }

NnlsQuietFailureScope::~NnlsQuietFailureScope() { quietFailures = previous_; }

OwnedNnlsArrays::OwnedNnlsArrays(int n) {
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  // Reserved untouched and advised for large pages before the clearing touches it (a search's
  // arrays for a thousand variables are 16 MB).
  matrices_.reserve(2 * size * size);
  platform::AdviseLargePages(matrices_.data(), 2 * size * size * sizeof(double));
  matrices_.assign(2 * size * size, 0.0);
  vectors_.assign(7 * size, 0.0);
  marks_.assign(3 * size, 0);
  rowPointers_.resize(2 * size);
  for (std::size_t i = 0; i < 2 * size; ++i) rowPointers_[i] = matrices_.data() + i * size;
  auto vector = [&](int k) { return vectors_.data() + static_cast<std::size_t>(k) * size; };
  arrays_.B = rowPointers_.data();
  arrays_.L = rowPointers_.data() + size;
  arrays_.x = vector(0);
  arrays_.w = vector(1);
  arrays_.d = vector(2);
  arrays_.r = vector(3);
  arrays_.z = vector(4);
  arrays_.zFull = vector(5);
  arrays_.b = pNeqRhs;
  arrays_.passive = marks_.data();
  arrays_.members = marks_.data() + size;
  arrays_.factored = marks_.data() + 2 * size;
  arrays_.rows = n;
}

void SetNnlsIterationLimit(double limit) { iterationLimit = limit; }

int NNLS() { return NNLSOf(NeqSystemSize()); }

int NNLSOf(int n) {
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows || !pNeqPassiveList || !pNeqFactoredList)
    return kNeqNnlsNoSystem;
  return NNLSWith(CurrentNnlsArrays(), n);
}

int NNLSWith(const NnlsArrays& a, int n) {
  if (n < 1 || n > a.rows) return kNeqNnlsNoSystem;
  double** B = a.B;
  const double* b = a.b;
  double* x = a.x;
  double* w = a.w;
  double** L = a.L;
  double* d = a.d;
  double* r = a.r;
  double* z = a.z;
  double* zFull = a.zFull;
  int* passive = a.passive;
  int* members = a.members;    // the passive indices p_1 < ... < p_m
  int* factored = a.factored;  // the indices of the factor's valid rows
  int nFactored = 0;
  for (int i = 1; i <= a.rows; ++i) {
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
      Unconstrained(a, n);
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
          Unconstrained(a, n);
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
