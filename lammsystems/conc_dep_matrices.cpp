// Triple integrals per row, nodal stiffness and the change measure of the concentration-dependent
// solvers.

#include "lammsystems/conc_dep_matrices.h"

#include <algorithm>
#include <cmath>

#include "lammsystems/triple_elements.h"

void ConcDepTriples::Resize(int points) {
  n = points;
  for (int p = 0; p < kTriplePairs; ++p) {
    T[p].assign(static_cast<std::size_t>(points) + 2, 0.0);
    S[p].assign(static_cast<std::size_t>(points) + 2, 0.0);
  }
}

void ConcDepTriples::FillRow(const double* x, int i) {
  for (int p = 0; p < kTriplePairs; ++p) {
    const int j = i + kTripleColumn[p], k = i + kTripleNode[p];
    T[p][i] = TripleDiffusionOn(x, n, i, j, k);
    S[p][i] = TripleSedimentationOn(x, n, i, j, k);
  }
}

void ConcDepTriples::Fill(const double* x) {
  for (int i = 1; i <= n; ++i) FillRow(x, i);
}

void AssembleNodalStiffness(const ConcDepTriples& t, const double* sNodes, const double* D, double w2,
                            double diffusionFactor, BandTriple K, int n) {
  // Pair indices: 0 (i-1, i-1), 1 (i, i-1), 2 (i-1, i), 3 (i, i), 4 (i+1, i), 5 (i, i+1), 6 (i+1, i+1).
  const double f = diffusionFactor;
  auto s = [&](int i) { return w2 * sNodes[i]; };
  for (int i = 1; i <= n; ++i) {
    const double sp = i > 1 ? s(i - 1) : 0.0, sn = i < n ? s(i + 1) : 0.0, si = s(i);
    const double dp = i > 1 ? D[i - 1] : 0.0, dn = i < n ? D[i + 1] : 0.0;
    K.lower[i] = i > 1 ? sp * t.S[0][i] + si * t.S[2][i] - f * (dp * t.T[0][i] + D[i] * t.T[2][i]) : 0.0;
    K.diag[i] = sp * t.S[1][i] + si * t.S[3][i] + sn * t.S[5][i] -
                f * (dp * t.T[1][i] + D[i] * t.T[3][i] + dn * t.T[5][i]);
    K.upper[i] = i < n ? si * t.S[4][i] + sn * t.S[6][i] - f * (D[i] * t.T[4][i] + dn * t.T[6][i]) : 0.0;
  }
}

void AssembleNodalStiffnessParts(const ConcDepTriples& t, const double* s, const double* D, BandTriple sed,
                                 BandTriple diff, int n, int first, int last) {
  for (int i = first; i <= last; ++i) {
    const double sp = i > 1 ? s[i - 1] : 0.0, sn = i < n ? s[i + 1] : 0.0, si = s[i];
    const double dp = i > 1 ? D[i - 1] : 0.0, dn = i < n ? D[i + 1] : 0.0, di = D[i];
    sed.lower[i] = i > 1 ? sp * t.S[0][i] + si * t.S[2][i] : 0.0;
    sed.diag[i] = sp * t.S[1][i] + si * t.S[3][i] + sn * t.S[5][i];
    sed.upper[i] = i < n ? si * t.S[4][i] + sn * t.S[6][i] : 0.0;
    diff.lower[i] = i > 1 ? -(dp * t.T[0][i] + di * t.T[2][i]) : 0.0;
    diff.diag[i] = -(dp * t.T[1][i] + di * t.T[3][i] + dn * t.T[5][i]);
    diff.upper[i] = i < n ? -(di * t.T[4][i] + dn * t.T[6][i]) : 0.0;
  }
}

double ConcDepRelativeChange(const double* y, const double* z, int n, double negativeLimit, bool* negative) {
  *negative = false;
  const double level = 1e-4 * *std::max_element(y + 1, y + n + 1);
  double change = 0;
  if (y[n] > level && z[n] >= level) change = std::fabs((y[n] - z[n]) / z[n]);
  for (int i = n - 1; i >= 1; --i) {
    if (y[i] < -negativeLimit) {
      *negative = true;
      return 0;
    }
    const double d = y[i] - z[i];
    double candidate = 0;
    if (z[i] > level)
      candidate = std::fabs(d / z[i]);
    else if (d > level) {
      if (z[i + 1] > level)
        candidate = std::fabs(d / z[i + 1]);
      else if (i > 1 && z[i - 1] > level)
        candidate = std::fabs(d / z[i - 1]);
    }
    change = std::max(change, candidate);
  }
  return change;
}
