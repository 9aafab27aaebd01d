/*
 * Solves symmetric systems by Cholesky, with LU as the second route. The exported float and double
 * functions share the templates Decompose and Substitute. The two solvers leave the caller's
 * matrix alone: SolveCopy factors a scratch copy, and dCholSolveReduced first gathers the rows
 * that hold something into a smaller system and spreads its solution back over x.
 */
#include "numerics/cholesky.h"

#include "numerics/cholesky_row.h"
#include "numerics/lu.h"
#include "numerics/nrutil.h"

namespace {

template <class T>
bool Decompose(T** a, int n, T* p) {
  // Rows go upwards because row j is built from the finished rows before it; the lambda is asked
  // only for r <= c, so filling the lower triangle does not disturb its input.
  for (int j = 1; j <= n; ++j)
    if (!numerics_detail::CholeskyRow(a, p, j, [a](int r, int c) { return a[r][c]; })) return false;
  return true;
}

template <class T>
void Substitute(T** a, int n, const T* p, const T* b, T* x) {
  for (int i = 1; i <= n; ++i) {
    T sum = b[i];
    for (int k = 1; k < i; ++k) sum -= a[i][k] * x[k];
    x[i] = sum / p[i];
  }
  // Reading a[k][i] down column i gives the transpose of L without storing it; step i needs only
  // the x[k] with k > i, which are already final.
  for (int i = n; i >= 1; --i) {
    T sum = x[i];
    for (int k = i + 1; k <= n; ++k) sum -= a[k][i] * x[k];
    x[i] = sum / p[i];
  }
}

void CopyInto(double** to, double** from, int n) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) to[i][j] = from[i][j];
}

// Cholesky on work (a copy of the system), else LU on it after restoring it from the original.
// x receives the solution.  Returns true for the Cholesky path; *status as in the header.
bool SolveCopy(double** original, double** work, const double* b, int n, double* x, double* p, int* status) {
  CopyInto(work, original, n);
  if (dcholdc(work, n, p)) {
    dcholsl(work, n, p, b, x);
    *status = kCholOk;
    return true;
  }
  // The failed attempt has overwritten part of the lower triangle, so LU needs a fresh copy; it
  // takes the right-hand side in x and leaves the solution there.
  CopyInto(work, original, n);
  for (int i = 1; i <= n; ++i) x[i] = b[i];
  const int lu = dLUSolve(work, x, n, false);
  if (lu != kLuOk) {
    for (int i = 1; i <= n; ++i) x[i] = 0.0;
    *status = lu == kLuSingular ? kCholSingular : kCholNoMemory;
  } else {
    *status = kCholOk;
  }
  return false;
}

void Fail(double* x, int n, int* status, int code) {
  for (int i = 1; i <= n; ++i) x[i] = 0.0;
  *status = code;
}

}  // namespace

bool choldc(float** a, int n, float* p) { return Decompose(a, n, p); }
bool dcholdc(double** a, int n, double* p) { return Decompose(a, n, p); }

void cholsl(float** a, int n, const float* p, const float* b, float* x) { Substitute(a, n, p, b, x); }
void dcholsl(double** a, int n, const double* p, const double* b, double* x) { Substitute(a, n, p, b, x); }

bool dCholSolve(double** a, const double* b, int n, double* x, double* p, int* status) {
  int ignored;
  if (!status) status = &ignored;
  double** work = dmatrix(1, n, 1, n);
  if (!work) {
    Fail(x, n, status, kCholNoMemory);
    return false;
  }
  const bool cholesky = SolveCopy(a, work, b, n, x, p, status);
  free_dmatrix(work, 1, n, 1, n);
  return cholesky;
}

bool dCholSolveReduced(double** a, const double* b, int n, double* x, double* p, int* status) {
  int ignored;
  if (!status) status = &ignored;
  // Variables whose row is all zero carry no information.
  int* kept = ivector(1, n);
  if (!kept) {
    Fail(x, n, status, kCholNoMemory);
    return false;
  }
  int m = 0;
  for (int i = 1; i <= n; ++i) {
    bool zero = true;
    for (int j = 1; j <= n && zero; ++j) zero = a[i][j] == 0.0;
    if (!zero) kept[++m] = i;
  }
  // With nothing removed the return value must tell Cholesky from LU, as dCholSolve does; below,
  // it tells only success from failure.
  if (m == n) {
    free_ivector(kept, 1, n);
    return dCholSolve(a, b, n, x, p, status);
  }

  bool ok = true;
  if (m > 0) {
    double** sub = dmatrix(1, m, 1, m);
    double** work = dmatrix(1, m, 1, m);
    double* rhs = dvector(1, m);
    double* solution = dvector(1, m);
    if (sub && work && rhs && solution) {
      // If row 2 of 3 is zero, kept is {1, 3} and m is 2, so sub[1][2] takes a[1][3] and
      // solution[2] ends up in x[3].
      for (int r = 1; r <= m; ++r) {
        rhs[r] = b[kept[r]];
        for (int c = 1; c <= m; ++c) sub[r][c] = a[kept[r]][kept[c]];
      }
      SolveCopy(sub, work, rhs, m, solution, p, status);
      ok = *status == kCholOk;
      if (ok) {
        for (int i = 1; i <= n; ++i) x[i] = 0.0;
        for (int r = 1; r <= m; ++r) x[kept[r]] = solution[r];
      }
    } else {
      *status = kCholNoMemory;
      ok = false;
    }
    free_dvector(solution, 1, m);
    free_dvector(rhs, 1, m);
    free_dmatrix(work, 1, m, 1, m);
    free_dmatrix(sub, 1, m, 1, m);
  } else {
    for (int i = 1; i <= n; ++i) x[i] = 0.0;
    *status = kCholOk;
  }
  free_ivector(kept, 1, n);
  if (!ok) Fail(x, n, status, *status);
  return ok;
}
