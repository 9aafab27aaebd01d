/*
 * Solves dense linear systems by LU decomposition, with one template body for float and double.
 * Decompose factors the matrix in place and records its row exchanges in index. Substitute needs
 * both results unaltered and turns a right-hand side into the solution, so it runs only after
 * Decompose has succeeded. Solve chains the two, on a copy if the caller wants its matrix kept,
 * and skips the substitution on failure so that b stays as it was.
 */
#include "numerics/lu.h"

#include <cmath>
#include <new>

#include "numerics/nrutil.h"

namespace {

template <class T>
int Decompose(T** a, int n, int* index, T* d) {
  constexpr T kTiny = static_cast<T>(1.0e-20);
  T* scale = new (std::nothrow) T[static_cast<std::size_t>(n) + 1];
  if (!scale) {
    nrerror("allocation failure in vector()");
    return kLuNoMemory;
  }
  *d = 1;
  for (int i = 1; i <= n; ++i) {
    T big = 0;
    for (int j = 1; j <= n; ++j) {
      const T t = std::fabs(a[i][j]);
      if (t > big) big = t;
    }
    if (big == 0) {
      delete[] scale;
      nrerror("Singular matrix in routine ludcmp");
      return kLuSingular;
    }
    // Scaling compares a pivot with the largest element of its own row: rows (1, 1000) and (1, 1)
    // tie in column 1, but the scaled sizes 0.001 and 1 pick the second.
    scale[i] = 1 / big;
  }
  for (int j = 1; j <= n; ++j) {
    // Rows must go downwards here: row i subtracts a[k][j] for k < i, which have to be finished
    // elements of U by then.
    for (int i = 1; i < j; ++i) {
      T sum = a[i][j];
      for (int k = 1; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    T big = 0;
    int imax = j;
    for (int i = j; i <= n; ++i) {
      T sum = a[i][j];
      for (int k = 1; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      const T dum = scale[i] * std::fabs(sum);
      if (dum >= big) {  // equal candidates: the later row wins
        big = dum;
        imax = i;
      }
    }
    if (j != imax) {
      for (int k = 1; k <= n; ++k) {
        const T dum = a[imax][k];
        a[imax][k] = a[j][k];
        a[j][k] = dum;
      }
      *d = -(*d);
      // Row j is finished after this pass and its scale is not read again, so a one-way copy is
      // enough.
      scale[imax] = scale[j];
    }
    index[j] = imax;
    // This also covers j == n, where nothing is divided here but Substitute still divides by
    // a[n][n].
    if (a[j][j] == 0) a[j][j] = kTiny;
    if (j != n) {
      const T dum = 1 / a[j][j];
      for (int i = j + 1; i <= n; ++i) a[i][j] *= dum;
    }
  }
  delete[] scale;
  return kLuOk;
}

template <class T>
void Substitute(T** a, int n, const int* index, T* b) {
  int ii = 0;
  for (int i = 1; i <= n; ++i) {
    const int ip = index[i];
    // Replays the row exchanges on b in the order Decompose made them, interleaved with the
    // forward substitution.
    T sum = b[ip];
    b[ip] = b[i];
    // ii is the first row with a nonzero sum; until then the products would all be zero. For
    // permuted b = (0, 0, 5) the inner loop first runs at row 4.
    if (ii) {
      for (int j = ii; j <= i - 1; ++j) sum -= a[i][j] * b[j];
    } else if (sum != 0) {
      ii = i;
    }
    b[i] = sum;
  }
  // Runs from the last row upwards because row i needs the solved b[j] of every j > i.
  for (int i = n; i >= 1; --i) {
    T sum = b[i];
    for (int j = i + 1; j <= n; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
}

template <class T>
int Solve(T** a, T* b, int n, bool keep, T** (*alloc)(long, long, long, long),
          void (*release)(T**, long, long, long, long)) {
  int* index = ivector(1, n);
  if (!index) return kLuNoMemory;
  // Without keep, work is the caller's own matrix and must not be released below.
  T** work = a;
  if (keep) {
    work = alloc(1, n, 1, n);
    if (!work) {
      free_ivector(index, 1, n);
      return kLuNoMemory;
    }
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) work[i][j] = a[i][j];
  }
  T d;
  const int status = Decompose(work, n, index, &d);
  if (status == kLuOk) Substitute(work, n, index, b);
  if (keep) release(work, 1, n, 1, n);
  free_ivector(index, 1, n);
  return status;
}

}  // namespace

int ludcmp(float** a, int n, int* index, float* d) { return Decompose(a, n, index, d); }
int dludcmp(double** a, int n, int* index, double* d) { return Decompose(a, n, index, d); }
void lubksb(float** a, int n, const int* index, float* b) { Substitute(a, n, index, b); }
void dlubksb(double** a, int n, const int* index, double* b) { Substitute(a, n, index, b); }
int LUSolve(float** a, float* b, int n, bool keep) { return Solve(a, b, n, keep, matrix, free_matrix); }
int dLUSolve(double** a, double* b, int n, bool keep) { return Solve(a, b, n, keep, dmatrix, free_dmatrix); }
