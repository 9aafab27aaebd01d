#pragma once
// One row of a Cholesky factor, for the decompositions that build their factor row by row
// (choldc and the passive-set factor of SolveNNLS).  Internal to numerics/.
//
// Row j of L depends only on the leading j×j block of the matrix and on rows 1..j-1 of L.  The
// sums are formed in exactly the order of the column-by-column formula
//   L[j][i] = (a[i][j] - Σ_{k=1..i-1} L[i][k]·L[j][k]) / p[i],  p[j] = √(a[j][j] - Σ_{k<j} L[j][k]²),
// so a factor built row by row is bit for bit the one built column by column, and a factor whose
// leading rows are unchanged can keep them.

#include <cmath>

namespace numerics_detail {

// upper(i, j), i <= j, yields element (i, j) of the matrix.  Writes L[j][1..j-1] and p[j];
// returns false (with p[j] = 0) when the diagonal sum is not positive.
template <class T, class Upper>
bool CholeskyRow(T** L, T* p, int j, Upper upper) {
  const T* Lj = L[j];
  for (int i = 1; i < j; ++i) {
    const T* Li = L[i];
    T sum = upper(i, j);
    for (int k = 1; k < i; ++k) sum -= Li[k] * Lj[k];
    L[j][i] = sum / p[i];
  }
  T sum = upper(j, j);
  for (int k = 1; k < j; ++k) sum -= Lj[k] * Lj[k];
  if (!(sum > 0)) {
    p[j] = 0;
    return false;
  }
  p[j] = std::sqrt(sum);
  return true;
}

}  // namespace numerics_detail
