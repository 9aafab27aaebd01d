/*
 * Fits a polynomial in the offset k to the window by least squares. The normal matrix is factored
 * and solved for one unit vector, and the solution, read as a polynomial in k, gives each offset's
 * weight.
 */
#include "numerics/savgol.h"

#include <algorithm>
#include <cmath>

#include "numerics/lu.h"
#include "numerics/nrutil.h"

int savgol(float* c, int np, int nl, int nr, int ld, int m) {
  if (np < nl + nr + 1 || nl < 0 || nr < 0 || ld > m || nl + nr < m) {
    nrerror("bad args in savgol");
    return 1;
  }
  int* index = ivector(1, m + 1);
  float** a = matrix(1, m + 1, 1, m + 1);
  float* b = vector(1, m + 1);
  if (!index || !a || !b) {
    free_vector(b, 1, m + 1);
    free_matrix(a, 1, m + 1, 1, m + 1);
    free_ivector(index, 1, m + 1);
    return 2;
  }
  // Normal matrix of the polynomial fit: element (i, j) holds the sum of k^(i+j-2) over the
  // window's offsets k.
  for (int ipj = 0; ipj <= (m << 1); ++ipj) {
    float sum = ipj ? 0.0f : 1.0f;
    for (int k = 1; k <= nr; ++k) sum += std::pow(static_cast<float>(k), static_cast<float>(ipj));
    for (int k = 1; k <= nl; ++k) sum += std::pow(static_cast<float>(-k), static_cast<float>(ipj));
    // Fills the antidiagonal whose elements share the power ipj. For m = 2 and ipj = 2 these are
    // a[1][3], a[2][2] and a[3][1].
    const int mm = std::min(ipj, 2 * m - ipj);
    for (int imj = -mm; imj <= mm; imj += 2) a[1 + (ipj + imj) / 2][1 + (ipj - imj) / 2] = sum;
  }
  float d;
  int status = ludcmp(a, m + 1, index, &d);
  if (status == 0) {
    for (int j = 1; j <= m + 1; ++j) b[j] = 0.0f;
    // The unit vector selects the fit's coefficient of k^ld.
    b[ld + 1] = 1.0f;
    lubksb(a, m + 1, index, b);
    for (int kk = 1; kk <= np; ++kk) c[kk] = 0.0f;
    for (int k = -nl; k <= nr; ++k) {
      float sum = b[1];
      float fac = 1.0f;
      for (int mm = 1; mm <= m; ++mm) sum += b[mm + 1] * (fac *= static_cast<float>(k));
      // With np = 10, offsets 0, -1 and 1 go to c[1], c[2] and c[10]; adding np keeps the
      // remainder from going negative.
      const int kk = ((np - k) % np) + 1;
      c[kk] = sum;
    }
  } else {
    status = 2;
  }
  free_vector(b, 1, m + 1);
  free_matrix(a, 1, m + 1, 1, m + 1);
  free_ivector(index, 1, m + 1);
  return status;
}
