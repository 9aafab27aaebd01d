#pragma once
// A reference solver for the tests of the linear step: the least-squares solution of a dense
// system, written out in full, by Householder QR in double precision (independent of the normal
// equations, centring and NNLS of the program).

#include <vector>

namespace fittest {

// A dense m x n matrix, row-major.
struct DenseMatrix {
  int rows = 0, cols = 0;
  std::vector<double> a;
  DenseMatrix(int m, int n) : rows(m), cols(n), a(static_cast<std::size_t>(m) * n, 0.0) {}
  double& at(int i, int j) { return a[static_cast<std::size_t>(i) * cols + j]; }
};

// x minimising |A x - y|; A must have full column rank.
std::vector<double> DenseLeastSquares(DenseMatrix A, std::vector<double> y);

}  // namespace fittest
