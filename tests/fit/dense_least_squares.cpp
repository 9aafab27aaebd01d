/*
 * Householder reflections reduce A to an upper triangle and are applied to y alongside; back
 * substitution then yields x from the last unknown to the first. Both arguments are copies, so the
 * caller's data stay unchanged.
 */
#include "tests/fit/dense_least_squares.h"

#include <cmath>

namespace fittest {

std::vector<double> DenseLeastSquares(DenseMatrix A, std::vector<double> y) {
  const int m = A.rows, n = A.cols;
  std::vector<double> diag(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    double norm = 0;
    for (int i = k; i < m; ++i) norm += A.at(i, k) * A.at(i, k);
    norm = std::sqrt(norm);
    // The sign opposes a_kk so that the subtraction below cannot cancel: column (3, 4) gives alpha
    // -5 and v = (8, 4).
    const double alpha = A.at(k, k) > 0 ? -norm : norm;
    // v = column below the diagonal with v_k = a_kk - alpha; H = I - 2 v v^T / v^T v.
    A.at(k, k) -= alpha;
    double vv = 0;
    for (int i = k; i < m; ++i) vv += A.at(i, k) * A.at(i, k);
    // The triangle's diagonal is kept here because v occupies its place in A.
    diag[k] = alpha;
    if (vv == 0) continue;
    for (int j = k + 1; j < n; ++j) {
      double dot = 0;
      for (int i = k; i < m; ++i) dot += A.at(i, k) * A.at(i, j);
      const double f = 2 * dot / vv;
      for (int i = k; i < m; ++i) A.at(i, j) -= f * A.at(i, k);
    }
    double dot = 0;
    for (int i = k; i < m; ++i) dot += A.at(i, k) * y[i];
    const double f = 2 * dot / vv;
    for (int i = k; i < m; ++i) y[i] -= f * A.at(i, k);
  }
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int k = n - 1; k >= 0; --k) {
    double sum = y[k];
    for (int j = k + 1; j < n; ++j) sum -= A.at(k, j) * x[j];
    x[k] = sum / diag[k];
  }
  return x;
}

}  // namespace fittest
