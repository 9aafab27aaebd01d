/*
 * Evaluates the polynomial by building Neville's tableau one column at a time in two work arrays,
 * adding one correction per column to the ordinate nearest x. The outputs are written only after
 * the last column succeeds.
 */
#include "numerics/polint.h"

#include <cmath>

#include "numerics/nrutil.h"

int polint(const float* xa, const float* ya, int n, float x, float* y, float* dy) {
  if (n < 1) return 3;
  float* c = vector(1, n);
  float* d = vector(1, n);
  if (!c || !d) {
    free_vector(d, 1, n);
    free_vector(c, 1, n);
    return 2;
  }
  int ns = 1;
  float dif = std::fabs(x - xa[1]);
  for (int i = 1; i <= n; ++i) {
    const float dift = std::fabs(x - xa[i]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
    c[i] = ya[i];
    d[i] = ya[i];
  }
  // From here c[ns + 1] and d[ns] are the two neighbours of the path: with n = 3 and point 2
  // nearest, ns becomes 1, column 1 adds d[1] and column 2 adds c[1].
  float value = ya[ns--];
  float correction = 0.0f;
  int status = 0;
  for (int m = 1; m < n && status == 0; ++m) {
    for (int i = 1; i <= n - m; ++i) {
      const float ho = xa[i] - x;
      const float hp = xa[i + m] - x;
      const float w = c[i + 1] - d[i];
      // x cancels up to rounding, leaving xa[i] - xa[i + m].
      float den = ho - hp;
      if (den == 0.0f) {
        nrerror("Error in routine polint");
        status = 1;
        break;
      }
      den = w / den;
      d[i] = hp * den;
      c[i] = ho * den;
    }
    if (status) break;
    // Take the path through the tableau that stays closest to the middle.
    correction = 2 * ns < n - m ? c[ns + 1] : d[ns--];
    value += correction;
  }
  if (status == 0) {
    *y = value;
    *dy = correction;
  }
  free_vector(d, 1, n);
  free_vector(c, 1, n);
  return status;
}
